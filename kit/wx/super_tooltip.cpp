#include "kit/wx/super_tooltip.h"

#include <wx/bmpbndl.h>
#include <wx/richtooltip.h>

#include "kit/wx/resource_bundle.h"

namespace kit {

SuperTooltip::~SuperTooltip() {
  if (owner_) owner_->Unbind(wxEVT_ENTER_WINDOW, &SuperTooltip::OnEnter, this);
}

bool SuperTooltip::Create(wxWindow* owner) {
  if (!owner || owner_) return false;
  owner_ = owner;
  owner->Bind(wxEVT_ENTER_WINDOW, &SuperTooltip::OnEnter, this);
  return true;
}

void SuperTooltip::OnEnter(wxMouseEvent& event) {
  event.Skip();  // the owner sees the pointer too
  Show();
}

bool SuperTooltip::Show(const wxRect* rect) {
  if (!owner_ || content_.empty() || !owner_->IsShownOnScreen()) return false;
  wxRichToolTip tip(wxString::FromUTF8(content_.title), wxString::FromUTF8(content_.body));
  tip.SetIcon(wxICON_NONE);
  if (content_.icon_id != 0) {
    if (auto bundle = ResourceBundle::Current()) {
      const wxImage picture = bundle->Picture(content_.icon_id);
      if (picture.IsOk()) tip.SetIcon(wxBitmapBundle(wxBitmap(picture)));
    }
  }
  tip.SetTimeout(static_cast<unsigned>(kDisplayTime.count()));
  tip.ShowFor(owner_, rect);
  ++shows_;
  return true;
}

}  // namespace kit
