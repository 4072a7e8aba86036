/*
 * Runs a tabbed settings sheet and tells its pages when they are shown, asked, applied or
 * cancelled. AddPage links a page to the sheet, showing the sheet prepares it once, and button
 * clicks first ask the pages through Refused. OK then reaches the pages through EndModal, while
 * Apply calls the changed ones directly. The modified flags of the pages decide whether the Apply
 * button is enabled.
 */
#include "qv_orbisk/common/ui/options_prop_shts.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include "kit/wx/resource_bundle.h"

// --- COptionsPropPage ---

COptionsPropPage::COptionsPropPage(COptionsPropShts& sheet) : wxPanel(sheet.GetBookCtrl()) {}

// A page may be marked before it joins a sheet: the flag is kept, and AddPage brings the Apply
// button up to date.
void COptionsPropPage::SetModified(bool changed) {
  modified_ = changed;
  if (sheet_) sheet_->UpdateApply();
}

// --- COptionsPropShts ---

COptionsPropShts::COptionsPropShts(const std::string& caption, wxWindow* parent, unsigned firstPage)
    : firstPage_(firstPage) {
  // The page book exists only after Create, and everything below as well as the pages' constructor
  // relies on it.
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
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &COptionsPropShts::OnPageChanged, this);
  Bind(wxEVT_BUTTON, &COptionsPropShts::OnOk, this, wxID_OK);
  Bind(wxEVT_BUTTON, &COptionsPropShts::OnApplyButton, this, wxID_APPLY);
}

COptionsPropShts::COptionsPropShts(int captionId, wxWindow* parent, unsigned firstPage)
    : COptionsPropShts(kit::LoadResourceString(captionId), parent, firstPage) {}

void COptionsPropShts::AddPage(COptionsPropPage* page, const std::string& title) {
  page->sheet_ = this;
  pages_.push_back(page);
  GetBookCtrl()->AddPage(page, wxString::FromUTF8(title));
  UpdateApply();
}

void COptionsPropShts::Prepare() {
  if (prepared_) return;
  // Set before the selection changes, since OnPageChanged ignores changes until then. Activate
  // drops a repeated index, so the first page is still told only once.
  prepared_ = true;
  LayoutDialog();
  wxBookCtrlBase* book = GetBookCtrl();
  // A first page beyond the last one leaves the book's own selection.
  if (book && firstPage_ < book->GetPageCount()) book->SetSelection(firstPage_);
  // The first page shown is told so, whether or not the book sent a change.
  if (book) Activate(book->GetSelection());
}

int COptionsPropShts::ShowModal() {
  Prepare();
  // Lets the same sheet run again, with one apply or cancel notice for that run too.
  ended_ = false;
  return wxPropertySheetDialog::ShowModal();
}

bool COptionsPropShts::Show(bool show) {
  if (show) Prepare();
  return wxPropertySheetDialog::Show(show);
}

void COptionsPropShts::EndModal(int retCode) {
  if (!ended_) {
    // Set before the pages are called, so an EndModal from within a page's notice does not notify
    // them a second time.
    ended_ = true;
    if (retCode == wxID_OK) {
      for (COptionsPropPage* page : pages_) page->OnApply();
      // The flags are cleared after all pages have applied, which also drops a mark that a page
      // sets during OnApply.
      for (COptionsPropPage* page : pages_) page->modified_ = false;
      UpdateApply();
    } else {
      for (COptionsPropPage* page : pages_) page->OnCancel();
    }
  }
  wxPropertySheetDialog::EndModal(retCode);
}

void COptionsPropShts::Activate(int index) {
  // A book without a selection gives -1, which is ignored.
  if (index == active_ || index < 0) return;
  active_ = index;
  wxWindow* shown = GetBookCtrl()->GetPage(static_cast<std::size_t>(index));
  const auto it = std::find(pages_.begin(), pages_.end(), shown);
  // A window put into the book without AddPage is not in pages_ and gets no notice.
  if (it != pages_.end()) (*it)->OnSetActive();
}

void COptionsPropShts::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  // Pages added before the sheet shows are not shown yet.
  if (prepared_) Activate(event.GetSelection());
}

// Pages are asked in the order they were added, up to the first refusal; later ones are not asked.
// Selecting the refusing page also sends it OnSetActive if another page was shown.
bool COptionsPropShts::Refused(bool modifiedOnly) {
  wxBookCtrlBase* book = GetBookCtrl();
  for (COptionsPropPage* page : pages_) {
    if (modifiedOnly && !page->IsModified()) continue;
    if (page->CanApply()) continue;
    const int index = book->FindPage(page);
    if (index != wxNOT_FOUND) book->SetSelection(static_cast<std::size_t>(index));
    return true;
  }
  return false;
}

void COptionsPropShts::OnOk(wxCommandEvent& event) {
  // OK asks unchanged pages too, since EndModal applies them all.
  if (Refused(false)) return;
  // The dialog's own handler closes it, and EndModal applies the pages.
  event.Skip();
}

void COptionsPropShts::OnApplyButton(wxCommandEvent&) {
  // All changed pages are asked before the first one applies, so a refusal leaves none of them
  // applied.
  if (Refused(true)) return;
  for (COptionsPropPage* page : pages_) {
    if (!page->IsModified()) continue;
    page->OnApply();
    page->modified_ = false;
  }
  UpdateApply();
}

void COptionsPropShts::UpdateApply() {
  const bool any = std::any_of(pages_.begin(), pages_.end(),
                               [](const COptionsPropPage* page) { return page->IsModified(); });
  if (wxWindow* apply = FindWindow(wxID_APPLY)) apply->Enable(any);
}
