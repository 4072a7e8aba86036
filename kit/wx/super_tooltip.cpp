#include "kit/wx/super_tooltip.h"

#include <wx/bmpbndl.h>
#include <wx/richtooltip.h>
#include <wx/settings.h>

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

wxColour SuperTooltip::PlainBackground() const {
  return style_.plain_background.IsOk() ? style_.plain_background
                                        : wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
}

bool SuperTooltip::Show(const wxRect* rect) {
  if (!owner_ || content_.empty() || !owner_->IsShownOnScreen()) return false;
  if (form_ == SuperTooltipForm::kPlain && content_.body.empty()) return false;
  const bool titled = form_ == SuperTooltipForm::kTitled;
  wxRichToolTip tip(titled ? wxString::FromUTF8(content_.title) : wxString(),
                    wxString::FromUTF8(content_.body));
  tip.SetIcon(wxICON_NONE);
  // The toolkit's balloon takes two colours: the titled one runs from its
  // top colour to its bottom one.
  if (titled)
    tip.SetBackgroundColour(style_.gradient_top, style_.gradient_bottom);
  else
    tip.SetBackgroundColour(PlainBackground());
  if (titled && content_.icon_id != 0) {
    if (auto bundle = ResourceBundle::Current()) {
      const wxImage picture = bundle->Picture(content_.icon_id);
      if (picture.IsOk()) tip.SetIcon(wxBitmapBundle(wxBitmap(picture)));
    }
  }
  tip.SetTimeout(static_cast<unsigned>(style_.display_time.count()));
  if (!rect && bounds_) rect = &*bounds_;
  tip.ShowFor(owner_, rect);
  ++shows_;
  return true;
}

}  // namespace kit
