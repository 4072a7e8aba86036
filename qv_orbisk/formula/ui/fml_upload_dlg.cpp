/*
 * Puts a window over one BatchUploadRun, which holds the chosen scripts, the users and the log.
 * The buttons and the typed text of a road run change that run, and RefreshControls then copies
 * its three texts into the boxes, so the boxes hold no state of their own. Create must succeed
 * before the handlers are used, because it makes the window and finds the boxes.
 * RunFmlUploadDialog does these steps in order for the program.
 */
#include "qv_orbisk/formula/ui/fml_upload_dlg.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"

namespace qv2 {
namespace {

constexpr const char* kNoScriptsText = "Cannot find fml files, please select a new folder";
constexpr const char* kProgramCaption = "Quorvex Orbisk";

// Asks for one or more files; a cancelled dialog gives an empty list, which OnBrowse takes as
// nothing chosen.
std::vector<std::string> PickScripts(wxWindow* owner) {
  wxFileDialog dialog(owner, "Choose Script Files", wxEmptyString, wxEmptyString,
                      "Script files (*.fml)|*.fml;*.FML|All files (*.*)|*.*",
                      wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return {};
  wxArrayString paths;
  dialog.GetPaths(paths);
  std::vector<std::string> chosen;
  for (const wxString& path : paths) chosen.push_back(path.utf8_string());
  return chosen;
}

std::string PickUserList(wxWindow* owner) {
  wxFileDialog dialog(owner, "Import Users", wxEmptyString, wxEmptyString,
                      "Document(*.csv)|*.csv|All files (*.*)|*.*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

// Shows a text whole, the caret after its end, as a log reads; the lists'
// line ends are the toolkit's.
void ShowText(wxTextCtrl* control, const std::string& text) {
  if (!control) return;
  wxString shown = wxString::FromUTF8(text);
  shown.Replace("\r\n", "\n");
  // An unchanged text is left alone, so a refresh does not move the caret or scroll a box the user
  // is reading. The comparison comes after the line ends are made "\n", or a text with "\r\n"
  // could differ each time.
  if (control->GetValue() == shown) return;
  // ChangeValue, unlike SetValue, sends no text event.
  control->ChangeValue(shown);
  control->SetInsertionPointEnd();
  control->ShowPosition(control->GetLastPosition());
}

}  // namespace

// A run handed in decides the mode by itself; uploadMode counts only when the run is made here.
CFmlUploadDlg::CFmlUploadDlg(bool uploadMode, std::unique_ptr<BatchUploadRun> run)
    : run_(run ? std::move(run)
               : std::make_unique<BatchUploadRun>(uploadMode, FormulaLibrary::instance(),
                                                  imported_script_store(), user_script_store())) {}

CFmlUploadDlg::~CFmlUploadDlg() = default;

bool CFmlUploadDlg::Create(wxWindow* parent) {
  const auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  log_ = dynamic_cast<wxTextCtrl*>(FindWindow(kLog));
  users_ = dynamic_cast<wxTextCtrl*>(FindWindow(kUsers));
  files_ = dynamic_cast<wxTextCtrl*>(FindWindow(kFiles));
  // The three boxes are required, while the Run button's label below is changed only if the button
  // is found.
  if (!log_ || !users_ || !files_) return false;
  if (!run_->UploadMode()) {
    SetTitle(kDeleteCaption);
    if (auto* button = dynamic_cast<wxButton*>(FindWindow(kRun))) button->SetLabel("Delete");
  }
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, kBrowse);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnImportUsers(); }, kImportUsers);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnRun(); }, kRun);
  RefreshControls();
  Layout();
  Fit();
  Centre();
  AnnounceToRoadRun();
  return true;
}

// Describes the dialog's state to a road run and accepts its typed text. OnRun calls this a second
// time, and the new registration then takes the place of the one in probe_.
void CFmlUploadDlg::AnnounceToRoadRun() {
  RoadProbe probe{
      "formula-upload", [this] { return IsShownOnScreen(); },
      [this] {
        // Log entries are counted by their line ends: one file, two users and the log "a\nb\n"
        // read "script upload: 1 files, 2 users, 2 log entries".
        return std::string(run_->UploadMode() ? "script upload" : "script delete") + ": " +
               std::to_string(run_->FileNames().size()) + " files, " +
               std::to_string(run_->UserIds().size()) + " users, " +
               std::to_string(std::count(run_->LogText().begin(), run_->LogText().end(), '\n')) +
               " log entries";
      },
      this};
  probe.type = [this](const std::string& text) { return TakeTyped(text); };
  probe_ = AddRoadProbe(std::move(probe));
}

void CFmlUploadDlg::RefreshControls() {
  ShowText(files_, run_->FileListText());
  ShowText(users_, run_->UserListText());
  ShowText(log_, run_->LogText());
}

void CFmlUploadDlg::OnBrowse() {
  const std::vector<std::string> paths =
      pickers_.scripts ? pickers_.scripts(this) : PickScripts(this);
  // Paths are taken one by one, so those before a refused one stay chosen and those after it are
  // not tried.
  for (const std::string& path : paths) {
    if (run_->ChoosePath(path) == BatchUploadRun::Choice::kNoScripts) {
      kit::MessageBox(kNoScriptsText, kProgramCaption, wxOK, this);
      break;
    }
  }
  RefreshControls();
}

void CFmlUploadDlg::OnImportUsers() {
  const std::string path = pickers_.userList ? pickers_.userList(this) : PickUserList(this);
  if (!path.empty()) {
    wxBusyCursor busy;
    run_->ImportUsers(path);
  }
  RefreshControls();
}

void CFmlUploadDlg::OnRun() {
  // OK is disabled for the length of the run and enabled again once the boxes show the final
  // state.
  wxWindow* ok = FindWindow(wxID_OK);
  if (ok) ok->Disable();
  {
    wxBusyCursor busy;
    run_->Run([this] { RefreshControls(); });
  }
  RefreshControls();
  if (ok) ok->Enable();
  // A road run that pressed Run waits for the window with the run's outcome.
  AnnounceToRoadRun();
}

bool CFmlUploadDlg::TakeTyped(const std::string& text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    // For "a.fml|users.csv" the first piece is characters 0 to 4 and start becomes 6; the second
    // find meets no "|", so end is the length, 15, and start 16 ends the loop. An empty text still
    // gives one pass with an empty path.
    const std::size_t end = std::min(text.find('|', start), text.size());
    const std::string path = text.substr(start, end - start);
    if (path.size() > 4 && path.ends_with(".csv"))
      run_->ImportUsers(path);
    else if (run_->ChoosePath(path) == BatchUploadRun::Choice::kNoScripts)
      return false;
    start = end + 1;
  }
  RefreshControls();
  return true;
}

void RunFmlUploadDialog(bool uploadMode) {
  CFmlUploadDlg dialog(uploadMode);
  if (!dialog.Create()) {
    kit::ShowError("The script upload dialog could not be made (layout 1348 is missing).");
    return;
  }
  dialog.ShowModal();
}

}  // namespace qv2
