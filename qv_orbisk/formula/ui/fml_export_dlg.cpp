/*
 * Builds the export form from nested sizers and wires its Export and Browse buttons to the class's
 * methods. The methods meet in the two text fields: OnBrowseLocation puts a picked folder in the
 * location field, and OnExport reads both fields when pressed and hands them with the formula to
 * export_script_file. The answer is kept in last_, so LastResult can still be asked after the
 * window has closed.
 */
#include "qv_orbisk/formula/ui/fml_export_dlg.h"

#include <utility>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"

CFmlExportDlg::CFmlExportDlg(FormulaDefinition definition, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Export Formula"), definition_(std::move(definition)) {
  auto* grid = new wxFlexGridSizer(3, FromDIP(6), FromDIP(6));
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(this, wxID_ANY, "File name:"), 0, wxALIGN_CENTER_VERTICAL);
  fileName_ =
      new wxTextCtrl(this, kFileNameId, wxString(), wxDefaultPosition, FromDIP(wxSize(280, -1)));
  grid->Add(fileName_, 1, wxEXPAND);
  // The grid has three columns, so this empty cell fills the place beside the file name and lets
  // the location row start on a new line.
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(this, wxID_ANY, "Location:"), 0, wxALIGN_CENTER_VERTICAL);
  location_ = new wxTextCtrl(this, kLocationId);
  grid->Add(location_, 1, wxEXPAND);
  grid->Add(new wxButton(this, kBrowseId, "Browse..."));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "Export"), 0, wxRIGHT, FromDIP(6));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(
      new wxStaticText(this, wxID_ANY,
                       wxString::FromUTF8(definition_.fullName + " (" + definition_.name + ")")),
      0, wxALL, FromDIP(8));
  outer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
  outer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
  SetSizerAndFit(outer);
  // The event is not skipped, so wxDialog's own OK handling does not run and OnExport alone
  // decides whether the window ends.
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, wxID_OK);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseLocation(); }, kBrowseId);
}

void CFmlExportDlg::OnBrowseLocation() {
  wxDirDialog chooser(this, "Select Your Directory", location_->GetValue(),
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (chooser.ShowModal() == wxID_OK) location_->SetValue(chooser.GetPath());
}

bool CFmlExportDlg::OnExport() {
  // The name is read from its field each time: a name given ".fml" once is
  // not given it twice.
  last_ =
      export_script_file(definition_, fileName_->GetValue().utf8_string(),
                         location_->GetValue().utf8_string(), [this](const std::string& question) {
                           // An answer other than Yes goes back to export_script_file as false.
                           return kit::MessageBox(question, "Confirm Save As",
                                                  wxYES_NO | wxICON_WARNING, this) == wxID_YES;
                         });
  if (!last_.message.empty())
    kit::MessageBox(
        last_.message, last_.caption,
        wxOK | (last_.outcome == ScriptExportResult::kSaveFailed ? wxICON_ERROR : wxICON_WARNING),
        this);
  if (last_.outcome != ScriptExportResult::kWritten) return false;
  // EndModal is valid only inside a modal loop; a dialog opened with Show is hidden instead.
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
  return true;
}
