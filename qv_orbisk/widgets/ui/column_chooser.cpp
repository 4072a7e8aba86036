/*
 * Gives a report grid a modeless dialog with a check list and connects that list to the grid when
 * it is shown. One dialog serves one grid at a time; dialog_ is a weak reference that turns null
 * when the window goes, so the next Show makes a new one.
 */
#include "qv_orbisk/widgets/ui/column_chooser.h"

#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"

namespace widget {

ColumnChooser::~ColumnChooser() {
  if (dialog_) dialog_->Destroy();
}

wxCheckListBox* ColumnChooser::GetList() const {
  return dialog_ ? dynamic_cast<wxCheckListBox*>(dialog_->FindWindow(kListId)) : nullptr;
}

void ColumnChooser::Make(kit::ReportControl& control) {
  auto* dialog = new wxDialog;
  const auto bundle = kit::ResourceBundle::Current();
  if (bundle && bundle->LoadDialog(*dialog, &control, kDialogId)) {
    if (dynamic_cast<wxCheckListBox*>(dialog->FindWindow(kListId))) {
      dialog_ = dialog;
      dialog->CentreOnParent();
      return;
    }
    dialog->Destroy();  // a layout without the list is of no use
    dialog = new wxDialog;
  }
  // Reached without a bundle and after a failed load too. The list gets the same id, so GetList
  // finds it either way.
  dialog->Create(&control, wxID_ANY, "Field Chooser", wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
  auto* list =
      new wxCheckListBox(dialog, kListId, wxDefaultPosition, dialog->FromDIP(wxSize(170, 240)));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(list, 1, wxEXPAND | wxALL, dialog->FromDIP(4));
  dialog->SetSizerAndFit(sizer);
  dialog->CentreOnParent();
  dialog_ = dialog;
}

void ColumnChooser::Show(kit::ReportControl& control) {
  // The dialog is a child of its grid, so another grid needs a new one.
  if (dialog_ && dialog_->GetParent() != &control) {
    dialog_->Destroy();
    dialog_ = nullptr;
  }
  if (!dialog_) Make(control);
  wxCheckListBox* list = GetList();
  if (list && control.GetSubListCtrl() != list) control.SetSubListCtrl(list);
  dialog_->Show();
  dialog_->Raise();
}

}  // namespace widget
