#include "qv_orbisk/common/ui/options_prop_shts.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "kit/wx/resource_bundle.h"

COptionsPropShts::COptionsPropShts(const std::string& caption, wxWindow* parent, unsigned firstPage)
    : firstPage_(firstPage) {
  Create(parent, wxID_ANY, wxString::FromUTF8(caption));
  // The button row, in the system's order, closed up at the right.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  for (wxWindowID id : {wxID_OK, wxID_CANCEL, wxID_APPLY}) {
    row->Add(new wxButton(this, id), 0, wxLEFT, 6);
  }
  FindWindow(wxID_OK)->SetFocus();
  static_cast<wxButton*>(FindWindow(wxID_OK))->SetDefault();
  FindWindow(wxID_APPLY)->Disable();
  GetInnerSizer()->Add(row, 0, wxEXPAND | wxALL, 6);
}

COptionsPropShts::COptionsPropShts(int captionId, wxWindow* parent, unsigned firstPage)
    : COptionsPropShts(kit::LoadResourceString(captionId), parent, firstPage) {}

void COptionsPropShts::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  LayoutDialog();
  wxBookCtrlBase* book = GetBookCtrl();
  if (book && firstPage_ < book->GetPageCount()) book->SetSelection(firstPage_);
}

int COptionsPropShts::ShowModal() {
  Prepare();
  return wxPropertySheetDialog::ShowModal();
}

bool COptionsPropShts::Show(bool show) {
  if (show) Prepare();
  return wxPropertySheetDialog::Show(show);
}

void COptionsPropShts::SetModified(bool changed) { FindWindow(wxID_APPLY)->Enable(changed); }
