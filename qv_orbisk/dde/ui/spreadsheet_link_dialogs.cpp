/*
 * Exports the instruments of a channel, or of a whole market, to a spreadsheet that is kept up to
 * date. The export command checks the user's right, runs a modal setup dialog that fills a job
 * held by reference, adds the instrument codes and hands the job to a status window. That window
 * owns either an export into LibreOffice Calc, when Calc is available, or a link that rewrites a
 * workbook file, and a sink carries progress and the end back to it. The two file pages read their
 * last values from one settings section when created and write them back when destroyed; columns,
 * header, market and type go through templates instead.
 */
#include "qv_orbisk/dde/ui/spreadsheet_link_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/standard_folders.h"
#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/dde/dde_item_table.h"
#include "qv_orbisk/dde/qv_dde_server.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {
namespace {

// Both notebook pages share this section. Their keys differ (DDE_NEW... against DDE_OLD... and
// DDE_SHEETINDEX), so neither page overwrites what the other stored.
constexpr const char* kTabSection = "OldExcelTabSetting";
constexpr const char* kApplicationName = "Quorvex Orbisk";
constexpr const char* kDefaultFileName = "SampleDDE.xlsx";
constexpr const char* kDefaultSheetName = "Sample";

// The text is the row shown in the type list; the code goes into the job and from there into the
// query for a market's instruments.
struct InstrumentType {
  const char* text;
  const char* code;
};
// The order matters: the type list is filled from this table row by row and TryOK uses the
// selected row as an index into it, so row 2 means "Warrants" and yields "W". Templates store the
// row number too, so a reordered table changes what a saved template selects.
constexpr InstrumentType kInstrumentTypes[] = {
    {"All Instruments", "UN"}, {"Stocks", "S"}, {"Warrants", "W"}, {"Indices", "I"}};

// Used when no "Default" template is saved.
constexpr const char* kDefaultColumns[] = {"Code", "ShortName", "Last", "Open",
                                           "High", "Low",       "PrevClose", "Volume"};

std::string Utf8(const wxString& text) { return text.utf8_string(); }
wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// Gives null both when no child has the id and when the child is of another class, so a changed
// resource shows up as a null pointer that the Create methods can test.
template <class T>
T* Child(wxWindow& parent, int id) {
  return dynamic_cast<T*>(parent.FindWindow(id));
}

// The user's desktop folder (kit::FolderKind::Desktop); empty where no home
// is known.
constexpr const char* kBadSheetNameText =
    " up to 31 characters, none of [ ] : * ? / \\ and no ' at either end.";

// Where a new workbook goes at first: the desktop's folder, made when it is
// one of the program's own home; else the user's documents, else the home.
// The first OK then finds a folder that exists.
std::string DefaultWorkbookFolder() {
  // The error_code overloads report failure as a plain false instead of throwing. The try block is
  // for the folder lookups and path building, whose failure leads on to HOME.
  std::error_code ec;
  try {
    const std::filesystem::path desktop = kit::GetStandardFolder(kit::FolderKind::Desktop);
    const char* own = std::getenv("ORBISK_HOME");
    if (own != nullptr && *own != 0 && !std::filesystem::is_directory(desktop, ec)) {
      // Tells whether the desktop lies below ORBISK_HOME by comparing path text alone. With a home
      // of /srv/ob, /srv/ob/Desktop gives "Desktop" and is created, while /home/a/Desktop gives
      // "../../home/a/Desktop" and is left alone. An empty result means that the two paths cannot
      // be related.
      const std::filesystem::path inside = desktop.lexically_relative(own);
      if (!inside.empty() && *inside.begin() != "..") std::filesystem::create_directories(desktop, ec);
    }
    // Asked again because the folder may just have been made. A failed creation is not reported;
    // it merely sends the search on to the documents folder.
    if (std::filesystem::is_directory(desktop, ec)) return desktop.string();
    const std::filesystem::path documents = kit::GetStandardFolder(kit::FolderKind::Documents);
    if (std::filesystem::is_directory(documents, ec)) return documents.string();
  } catch (const std::exception&) {
  }
  const char* home = std::getenv("HOME");
  // Without HOME the folder stays empty, and TryOK refuses an empty folder until the user chooses
  // one.
  return home != nullptr ? home : "";
}

// Opens the shared section for reading or writing. Null tells the pages to go on with their
// defaults, or to skip saving. The pages save from their destructors, where an exception escaping
// from here would end the program.
std::unique_ptr<kit::PropExchange> TabSettings(bool loading) {
  try {
    return kit::ApplicationSettings().OpenSection(kTabSection, loading);
  } catch (...) {
    return nullptr;  // no settings store: nothing kept
  }
}

// Enter within a page is the setup dialog's OK, with all its checks (a path
// typed and Enter pressed goes on as the button does); Escape stays in the
// page and does not end the dialog.
void EnterIsOkEscapeStays(wxWindow& page) {
  page.Bind(wxEVT_CHAR_HOOK, [&page](wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
      wxWindow* dialog = wxGetTopLevelParent(&page);
      if (wxWindow* ok = dialog ? dialog->FindWindow(wxID_OK) : nullptr) {
        // The press is queued rather than handled here, so the key handler has returned before the
        // checks open message boxes or the dialog ends. As a command event it travels from the
        // button up to the dialog, where the OK handler is bound.
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        press.SetEventObject(ok);
        ok->GetEventHandler()->AddPendingEvent(press);
      }
      // Returning without Skip consumes the key, so Enter has no second effect in the focused
      // control.
      return;
    }
    if (key != WXK_ESCAPE) event.Skip();
  });
}

// Gives the local time of day as HH:MM:SS, which takes 9 of the 16 bytes with the closing null.
std::string TimeText(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buffer[16];
  std::strftime(buffer, sizeof(buffer), "%H:%M:%S", &local);
  return buffer;
}

// An empty path, or one that cannot be examined, counts as missing; nothing is thrown.
bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

}  // namespace

const char* const CDDESetupDlg::kWarningText =
    "Exporting the whole market may not work correctly. We strongly recommend you to use the "
    "\u201c" "Export Active Channel" "\u201d function to reduce the number of rows to export.";

// --- CProgressBarDlg ---

class CProgressBarDlg::Status : public SpreadsheetLink::Sink {
 public:
  // Holds a plain reference, so this sink must not be used once the dialog is gone. The dialog's
  // destructor stops the link before it drops the sink.
  explicit Status(CProgressBarDlg& dialog) : dialog_(dialog) {}
  void on_link_written(const SpreadsheetLink& link) override {
    const double seconds = std::chrono::duration<double>(link.refresh()).count();
    char every[32];
    // %g drops trailing zeros: 5 seconds is shown as "5" and 2.5 seconds as "2.5".
    std::snprintf(every, sizeof(every), "%g", seconds);
    dialog_.SetPos(100);
    // Replaces the text on each write, so the row count, the time of the last write and the
    // interval are those of the link as it is now.
    dialog_.SetMessageText("Linked to " + link.job().file_path + ", sheet \"" + link.sheet_name() +
                           "\": " + std::to_string(link.job().codes.size()) + " rows.\nLast written at " +
                           TimeText(link.last_write()) + "; written again every " +
                           every + " s while this window is open.");
  }
  void on_link_stopped(const std::string& caption, const std::string& text) override {
    // The caption alone decides the icon: the error caption gets the error icon, any other caption
    // the warning icon.
    kit::MessageBox(text, caption, wxOK | (caption == kit::kErrorCaption ? wxICON_ERROR : wxICON_WARNING));
    // The link that tells this is the window's own: the window goes after.
    dialog_.CallAfter([dialog = &dialog_] { dialog->Destroy(); });
  }

 private:
  CProgressBarDlg& dialog_;
};

namespace {

// A road run's view of the last export into Calc: the status window is gone
// by the time it is looked at, so the probe shows the terminal's own window.
struct CalcRoadRecord {
  // Finished text, put together while the job still exists; the probe reads it after the status
  // window and its export have gone.
  std::string report;
  RoadProbeRegistration probe;
};
CalcRoadRecord& LastCalcExport() {
  // Kept to the end: its probe must not leave the registry after it.
  static CalcRoadRecord* const record = new CalcRoadRecord;
  return *record;
}

}  // namespace

// Passes the progress of a Calc export to the gauge and ends the window when the export is done,
// whether it worked or not. Unlike the file link, a finished export leaves nothing for the window
// to keep running.
class CProgressBarDlg::CalcStatus : public CalcExport::Sink {
 public:
  explicit CalcStatus(CProgressBarDlg& dialog) : dialog_(dialog) {}
  void on_calc_progress(int percent) override { dialog_.SetPos(percent); }
  void on_calc_done(bool ok, const std::string& text, const std::string& notice) override {
    // Only a successful export is recorded, so the record keeps describing the last one that
    // worked. The text must be built here, since the job belongs to the export that the dialog
    // owns and goes with it.
    if (ok && dialog_.calc_export()) {
      const CalcExport& done = *dialog_.calc_export();
      const ExcelExportJob& job = done.job();
      CalcRoadRecord& record = LastCalcExport();
      record.report = "spreadsheet link in LibreOffice Calc: " + std::to_string(job.codes.size()) +
                      " rows of " + std::to_string(job.columns.size()) + " columns live in " +
                      job.file_path + ", sheet \"" + done.sheet_name() + "\", first row " +
                      (job.codes.empty() ? std::string("none") : job.codes.front());
      // The probe is ready at once because the sheet already exists. Its functions capture nothing
      // and read the kept record, so they do not depend on the dialog that is about to be
      // destroyed.
      record.probe = AddRoadProbe({"calc-live-link", [] { return true; },
                                   [] { return LastCalcExport().report; },
                                   wxTheApp ? wxTheApp->GetTopWindow() : nullptr});
    }
    // A failure shows its own detail and drops the notice; a success speaks up only when there is
    // a notice. The message box comes before the deferred Destroy, so the window is still there
    // while the user reads it.
    if (!ok) {
      kit::MessageBox("Exporting to LibreOffice Calc failed. It might be due to the following "
                      "reasons:\n\n1. The specific folder/file does not exist.\n2. The specific "
                      "file is read-only.\n3. The worksheet name is not unique.\n\n Detail: " + text,
                      kit::kErrorCaption, wxOK | wxICON_ERROR);
    } else if (!notice.empty()) {
      kit::MessageBox(notice, kit::kWarningCaption, wxOK | wxICON_WARNING);
    }
    // Done: Calc shows the sheet and keeps it live by itself.
    dialog_.CallAfter([dialog = &dialog_] { dialog->Destroy(); });
  }

 private:
  CProgressBarDlg& dialog_;
};

// The order matters: the link is stopped while its sink still exists, then the sink is released,
// and the link last. Closing the window is therefore what ends the rewriting of the workbook.
CProgressBarDlg::~CProgressBarDlg() {
  if (link_) link_->Stop();
  status_.reset();
  link_.reset();
}

// Loaded without a parent, so the window stands by itself beside the terminal's main window. A
// missing gauge or text is not a failure here; the setters and getters below test for null.
bool CProgressBarDlg::Create() {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, nullptr, kResource)) return false;
  gauge_ = Child<wxGauge>(*this, kProgress);
  message_ = Child<wxStaticText>(*this, kMessage);
  Centre();
  return true;
}

void CProgressBarDlg::SetMessageText(const std::string& text) {
  if (!message_) return;
  const int width = FromDIP(420);
  // The full label is set anew before wrapping because Wrap puts line breaks into the label
  // itself. GetMessageText therefore returns the text with those breaks.
  message_->SetLabel(Wx(text));
  message_->Wrap(width);
  // As tall as the wrapped lines need, however many they are.
  message_->SetMinSize(wxSize(width, message_->GetBestSize().y));
  // The size hints are taken again after each text so that the window can grow or shrink with the
  // number of lines.
  GetSizer()->SetSizeHints(this);
  Fit();
  Layout();
}

void CProgressBarDlg::SetRange(int low, int high) {
  // The gauge counts from 0, so just the span is kept: 0 to 100 gives 100, and equal bounds give 1
  // rather than an empty range.
  if (gauge_) gauge_->SetRange(std::max(1, high - low));
}

void CProgressBarDlg::SetPos(int position) {
  // Positions outside the gauge are pulled to its ends: with a range of 100, 130 shows as 100 and
  // -5 as 0.
  if (gauge_) gauge_->SetValue(std::clamp(position, 0, gauge_->GetRange()));
}

std::string CProgressBarDlg::GetMessageText() const { return message_ ? Utf8(message_->GetLabel()) : ""; }
int CProgressBarDlg::GetPos() const { return gauge_ ? gauge_->GetValue() : 0; }

// Takes ownership of a link that the caller has already started, then attaches the sink. The probe
// counts as ready after the first write, since before that there is no workbook to look at.
void CProgressBarDlg::RunLink(std::unique_ptr<SpreadsheetLink> link) {
  link_ = std::move(link);
  status_ = std::make_shared<Status>(*this);
  link_->SetSink(status_);
  probe_ = AddRoadProbe({"dde_link", [this] { return link_ && link_->writes() > 0; },
                         [this] {
                           const ExcelExportJob& job = link_->job();
                           return "spreadsheet link: " + std::to_string(job.codes.size()) + " rows of " +
                                  std::to_string(job.columns.size()) + " columns written to " +
                                  job.file_path + ", sheet \"" + link_->sheet_name() + "\"";
                         },
                         this});
}

// Takes ownership and attaches the sink but does not start the export. The caller calls Start
// afterwards, so progress reported from the start on has somewhere to go.
void CProgressBarDlg::RunCalcExport(std::unique_ptr<CalcExport> exporter) {
  calc_ = std::move(exporter);
  calc_status_ = std::make_shared<CalcStatus>(*this);
  calc_->SetSink(calc_status_);
}

// Makes the window on the heap because it is shown without blocking and outlives the export
// command. It is removed later through Destroy, by a sink or by the command itself; if its
// resource does not load, it is deleted here and the caller gets null.
CProgressBarDlg* create_progress_dialog() {
  auto* dialog = new CProgressBarDlg();
  if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  return dialog;
}

// --- CNewExcelTab ---

bool CNewExcelTab::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadPanel(*this, parent, kResource)) return false;
  directory_ = Child<wxTextCtrl>(*this, kDirectory);
  file_ = Child<wxTextCtrl>(*this, kFileName);
  sheet_ = Child<wxTextCtrl>(*this, kSheetName);
  if (!directory_ || !file_ || !sheet_) return false;
  std::string directory = DefaultWorkbookFolder(), file = kDefaultFileName, sheet = kDefaultSheetName;
  if (auto px = TabSettings(true)) {
    // The folder found above serves as value and default alike, so it stays when nothing was
    // stored.
    px->Exchange("DDE_NEWDIRECTORY", directory, directory);
    px->Exchange("DDE_NEWFILENAME", file, kDefaultFileName);
    px->Exchange("DDE_NEWSHEETNAME", sheet, kDefaultSheetName);
  }
  SetValues(directory, file, sheet);
  EnterIsOkEscapeStays(*this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    const std::string start = GetDirectory();
    std::string chosen;
    // A chooser set in choose_folder_ takes the place of the folder dialog. In both cases an empty
    // answer means that nothing was chosen, and the text stays as it was.
    if (choose_folder_) {
      chosen = choose_folder_(start);
    } else {
      wxDirDialog dialog(this, "Select Your Directory", Wx(start));
      if (dialog.ShowModal() == wxID_OK) chosen = Utf8(dialog.GetPath());
    }
    if (!chosen.empty()) directory_->ChangeValue(Wx(chosen));
  }, kBrowse);
  return true;
}

// Saving on destruction keeps the entries however the setup dialog was closed, by Cancel as well
// as by OK. The text controls can still be read here, because wxWidgets destroys child windows
// later, in the base class destructor.
CNewExcelTab::~CNewExcelTab() { Store(); }

void CNewExcelTab::Store() const {
  if (!directory_) return;
  if (auto px = TabSettings(false)) {
    // Exchange works on variables it can write to, in both directions, so the texts are copied
    // into locals first.
    std::string directory = GetDirectory(), file = GetFileName(), sheet = GetSheetName();
    px->Exchange("DDE_NEWDIRECTORY", directory);
    px->Exchange("DDE_NEWFILENAME", file);
    px->Exchange("DDE_NEWSHEETNAME", sheet);
  }
}

std::string CNewExcelTab::GetDirectory() const { return Utf8(directory_->GetValue()); }
std::string CNewExcelTab::GetFileName() const { return Utf8(file_->GetValue()); }
std::string CNewExcelTab::GetSheetName() const { return Utf8(sheet_->GetValue()); }

void CNewExcelTab::SetValues(const std::string& directory, const std::string& file,
                             const std::string& sheet) {
  directory_->ChangeValue(Wx(directory));
  file_->ChangeValue(Wx(file));
  sheet_->ChangeValue(Wx(sheet));
}

// --- COldExcelTab ---

bool COldExcelTab::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadPanel(*this, parent, kResource)) return false;
  path_ = Child<wxTextCtrl>(*this, kPath);
  sheets_ = Child<wxChoice>(*this, kSheets);
  sheet_name_ = Child<wxTextCtrl>(*this, kSheetName);
  if (!path_ || !sheets_ || !sheet_name_) return false;
  std::string path, sheet;
  int index = 0;
  if (auto px = TabSettings(true)) {
    px->Exchange("DDE_OLDFILENAME", path);
    px->Exchange("DDE_OLDSHEETNAME", sheet);
    px->Exchange("DDE_SHEETINDEX", index, 0);
  }
  // The path must be in its control before FillSheetList, which reads it from there. The sheet
  // name goes in before as well, because the rule applied at the end of the filling clears it when
  // an existing sheet is selected.
  path_->ChangeValue(Wx(path));
  sheet_name_->ChangeValue(Wx(sheet));
  FillSheetList(index);
  EnterIsOkEscapeStays(*this);
  Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplySheetNameRule(); }, kSheets);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    std::string chosen;
    if (choose_file_) {
      // As on the other page, a set chooser replaces the file dialog, and an empty answer changes
      // nothing.
      chosen = choose_file_(GetPath());
    } else {
      wxFileDialog dialog(this, "Open", "", "", "Excel Files (*.xlsx)|*.xlsx|All Files (*.*)|*.*",
                          wxFD_OPEN | wxFD_FILE_MUST_EXIST);
      if (dialog.ShowModal() == wxID_OK) chosen = Utf8(dialog.GetPath());
    }
    if (chosen.empty()) return;
    path_->ChangeValue(Wx(chosen));
    // A newly chosen workbook starts on entry 0, the new sheet, since the former index belonged to
    // another file.
    FillSheetList(0);
  }, kBrowse);
  return true;
}

// Saves as the other page does, while the child controls still exist. The list index is stored
// with the path and has meaning just for that workbook.
COldExcelTab::~COldExcelTab() { Store(); }

void COldExcelTab::Store() const {
  if (!path_) return;
  if (auto px = TabSettings(false)) {
    std::string path = GetPath(), sheet = GetSheetName();
    int index = GetSheetIndex();
    px->Exchange("DDE_OLDFILENAME", path);
    px->Exchange("DDE_OLDSHEETNAME", sheet);
    px->Exchange("DDE_SHEETINDEX", index);
  }
}

std::string COldExcelTab::GetPath() const { return Utf8(path_->GetValue()); }
std::string COldExcelTab::GetSheetName() const { return Utf8(sheet_name_->GetValue()); }
// Entry 0 stands for a new sheet, so the workbook's own sheets count from 1.
int COldExcelTab::GetSheetIndex() const { return sheets_->GetSelection(); }
bool COldExcelTab::IsSheetNameEnabled() const { return sheet_name_->IsEnabled(); }

// Compares without regard to case, because spreadsheet programs treat "Data" and "data" as the
// same sheet name.
bool COldExcelTab::SheetNameExists(const std::string& name) const {
  for (unsigned i = 0; i < sheets_->GetCount(); ++i)
    if (equal_ignoring_case(Utf8(sheets_->GetString(i)), name)) return true;
  return false;
}

// Rebuilds the list from the path now in the text control and selects the given entry. A workbook
// with sheets A and B gives entry 0 for a new sheet, 1 for A and 2 for B; index 2 selects B, and
// index 3 selects nothing. A path that does not exist is cleared, which leaves the new sheet as
// the one entry.
void COldExcelTab::FillSheetList(int index) {
  sheets_->Clear();
  sheets_->Append(kCreateNew);
  const std::string path = GetPath();
  if (Exists(path)) {
    std::vector<std::string> names;
    std::string problem;
    // A Calc that runs reads any workbook it opens; a workbook other than
    // .xlsx needs Calc, started for the moment; else the file's own parts.
    bool read = false;
    if (calc_available_by_default()) {
      const bool xlsx = equal_ignoring_case(std::filesystem::path(path).extension().string(), ".xlsx");
      problem = read_calc_sheet_names(CalcSetup::Default(), path, names, xlsx, &read);
    }
    // The result here replaces whatever problem Calc reported, so the user hears of a failure only
    // when the last way tried has failed.
    if (!read) problem = read_workbook_sheet_names(path, names);
    if (!problem.empty()) {
      kit::MessageBox("Error in retrieving worksheet information: " + problem +
                          ".\n\nMake sure the file is a workbook (.xlsx) and can be read.",
                      kit::kErrorCaption, wxOK | wxICON_ERROR);
    }
    for (const std::string& name : names) sheets_->Append(Wx(name));
    // An index beyond the sheets selects nothing.
    sheets_->SetSelection(index >= 0 && index < static_cast<int>(sheets_->GetCount()) ? index : wxNOT_FOUND);
  } else {
    path_->ChangeValue("");
    sheets_->SetSelection(0);
  }
  ApplySheetNameRule();
}

// Changes the text alone. The sheet list still shows the former workbook until FillSheetList runs.
void COldExcelTab::SetPath(const std::string& path) { path_->ChangeValue(Wx(path)); }

void COldExcelTab::SelectSheet(int index) {
  sheets_->SetSelection(index);
  // Selecting from code sends no choice event in wxWidgets, so the rule bound to that event is
  // applied by hand.
  ApplySheetNameRule();
}

void COldExcelTab::SetSheetName(const std::string& name) { sheet_name_->ChangeValue(Wx(name)); }

// A name can be typed only for a new sheet. For another entry, or none, the box is disabled and
// emptied, so a name typed earlier is lost when the user switches to an existing sheet and back.
void COldExcelTab::ApplySheetNameRule() {
  const bool create = sheets_->GetSelection() == 0;
  sheet_name_->Enable(create);
  if (!create) sheet_name_->ChangeValue("");
}

// --- CDDESetupDlg ---

CDDESetupDlg::CDDESetupDlg(std::vector<DdeFieldInfo> fields, ExcelExportJob& job,
                           std::string channel_caption, bool whole_market, wxWindow* parent)
    : fields_(std::move(fields)),
      job_(job),
      caption_(std::move(channel_caption)),
      whole_market_(whole_market),
      parent_(parent) {}

CDDESetupDlg::~CDDESetupDlg() = default;

bool CDDESetupDlg::Create() {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent_, kResource)) return false;
  tabs_ = Child<wxNotebook>(*this, kTabs);
  header_ = Child<wxCheckBox>(*this, kHeader);
  market_ = Child<wxChoice>(*this, kMarket);
  type_ = Child<wxChoice>(*this, kType);
  available_ = Child<wxListBox>(*this, kAvailable);
  selected_ = Child<wxListBox>(*this, kSelected);
  // The code below uses these controls without further tests, so a resource that lacks one of them
  // ends the creation here.
  if (!tabs_ || !header_ || !market_ || !type_ || !available_ || !selected_) return false;
  SetTitle(kCaption);

  // Where Calc is missing the link writes a workbook file instead: said
  // above everything else.
  std::string missing;
  // The call also fills in why Calc cannot be used, and that reason becomes part of the sentence
  // shown.
  if (!calc_available_by_default(&missing) && GetSizer()) {
    calc_note_ = new wxStaticText(
        this, wxID_ANY,
        Wx("Live cells need LibreOffice Calc, and " + missing +
           ". The link writes a workbook file instead and rewrites it every few seconds while "
           "its window is open."));
    calc_note_->Wrap(FromDIP(520));
    GetSizer()->Insert(0, calc_note_, 0, wxALL | wxEXPAND, FromDIP(6));
  }

  // A channel export has no warning and no market choice; it names the channel.
  auto* warning = Child<wxStaticText>(*this, kWarning);
  auto* channel = Child<wxStaticText>(*this, kChannelLabel);
  if (warning) {
    warning->SetLabel(wxString::FromUTF8(kWarningText));
    warning->Wrap(FromDIP(520));
    warning->Show(whole_market_);
  }
  if (!caption_.empty()) {
    // Labels are hidden together with their lists. The hidden lists are still filled below and
    // still take part in templates.
    for (int id : {kMarket, kMarketLabel, kType, kTypeLabel})
      if (wxWindow* w = FindWindow(id)) w->Hide();
    if (channel) channel->SetLabel(Wx("Channel Selected: \"" + caption_ + "\""));
  } else if (channel) {
    channel->Hide();
  }

  // Row n of this list is fields_[n]. OnAdd relies on that, so the list must stay unsorted and
  // fields_ unchanged while the dialog lives.
  for (const DdeFieldInfo& field : fields_) available_->Append(Wx(field.caption));
  for (const MarketInfo& market : MarketSettings::instance().get_active_markets()) {
    // A market the user may not view gets neither a row nor an id, which keeps market_ids_ in step
    // with the rows. TryOK turns the selected row into an id through it.
    if (!UserPrivileges::instance().CanViewMarket(market.get_id())) continue;
    market_->Append(Wx(market.get_short_name()));
    market_ids_.push_back(market.get_id());
  }
  for (const InstrumentType& type : kInstrumentTypes) type_->Append(type.text);
  // Both start on a value; stored settings may choose others.
  if (market_->GetCount() > 0) market_->SetSelection(0);
  if (type_->GetCount() > 0) type_->SetSelection(0);

  // The pages become children of the notebook, so wxWidgets deletes them with it, and their
  // destructors then store the entries.
  new_tab_ = new CNewExcelTab();
  old_tab_ = new COldExcelTab();
  if (!new_tab_->Create(tabs_) || !old_tab_->Create(tabs_)) return false;
  tabs_->AddPage(new_tab_, "New Excel File", true);
  tabs_->AddPage(old_tab_, "Existing Excel File", false);
  // The tabs as tall as the taller page needs.
  wxSize page = new_tab_->GetBestSize();
  page.IncTo(old_tab_->GetBestSize());
  tabs_->SetMinSize(tabs_->CalcSizeFromPage(page));
  header_->SetValue(true);
  // Comes after the market and type lists are filled, because stored selections are checked
  // against the number of rows.
  LoadDefaultColumns();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(true); }, kAdd);
  // A double-click adds the field but leaves the highlight where it is; the button moves it on to
  // the next field.
  Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnAdd(false); }, kAvailable);
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); }, kAvailable);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kRemove);
  Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnRemove(); }, kSelected);
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); }, kSelected);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, kClear);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(-1); }, kUp);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(1); }, kDown);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The menu is built anew for each press, so a template saved a moment ago is listed. The
    // pointer frees it when the handler ends.
    std::unique_ptr<wxMenu> menu(BuildTemplateMenu());
    int chosen = 0;
    if (choose_menu_) {
      chosen = choose_menu_(*menu);
    } else if (wxWindow* button = FindWindow(kTemplates)) {
      // Opens the menu at the upper right corner of the button. A menu closed without a choice
      // answers wxID_NONE, which becomes 0, the value for doing nothing.
      const int answer = GetPopupMenuSelectionFromUser(*menu, button->GetPosition() +
                                                                  wxPoint(button->GetSize().x, 0));
      chosen = answer == wxID_NONE ? 0 : answer;
    }
    if (chosen != 0) OnTemplateCommand(CommandOfMenuId(chosen));
  }, kTemplates);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The event is not skipped, so the dialog's own OK handling does not close it; after a refused
    // entry it stays open for correction.
    if (TryOK()) EndModal(wxID_OK);
  }, wxID_OK);
  UpdateButtons();
  // Measured last, since the note, the hidden controls and the page sizes have changed what the
  // dialog needs.
  GetSizer()->SetSizeHints(this);
  Fit();
  Centre();
  probe_ = AddRoadProbe({"dde_setup", [this] { return IsShownOnScreen(); },
                         [this] {
                           return std::string("spreadsheet link setup: ") +
                                  (caption_.empty() ? "a whole market" : "channel \"" + caption_ + "\"") +
                                  ", " + std::to_string(selected_->GetCount()) + " columns";
                         },
                         this});
  return true;
}

int CDDESetupDlg::DoModal() {
  // A dialog that cannot be built counts as cancelled, so the caller needs no separate case for
  // it.
  if (!Create()) return wxID_CANCEL;
  return ShowModal();
}

const DdeFieldInfo* CDDESetupDlg::FieldOf(int field_id) const {
  for (const DdeFieldInfo& field : fields_)
    if (field.field_id == field_id) return &field;
  return nullptr;
}

// Skips an id that is not in the field table and a caption that is already listed, so a field
// appears once at most even if a template names it twice.
void CDDESetupDlg::AddSelected(int field_id) {
  const DdeFieldInfo* field = FieldOf(field_id);
  if (!field || selected_->FindString(Wx(field->caption), true) != wxNOT_FOUND) return;
  // The id itself is stored in the client data pointer. It points to no memory, so there is
  // nothing to free; readers cast it back to an int.
  selected_->Append(Wx(field->caption), reinterpret_cast<void*>(static_cast<std::intptr_t>(field_id)));
}

// Serves loading and saving alike. The variables start with the state of the controls, which is
// what a save writes; on loading they are replaced and put back into the controls. Market and type
// are kept as row numbers, and a stored row beyond the present list leaves the current selection
// alone.
void CDDESetupDlg::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  bool header = header_->GetValue();
  int market = market_->GetSelection();
  int type = type_->GetSelection();
  px.Exchange("ShowHeader", header, true);
  px.Exchange("ExportMarket", market, 0);
  px.Exchange("ExportInstType", type, 0);
  auto columns = px.GetEnumerator("Column");
  if (px.IsLoading()) {
    header_->SetValue(header);
    if (market >= 0 && market < static_cast<int>(market_->GetCount())) market_->SetSelection(market);
    if (type >= 0 && type < static_cast<int>(type_->GetCount())) type_->SetSelection(type);
    // The loaded columns replace the present ones instead of being added to them, and they keep
    // their stored order.
    selected_->Clear();
    const std::size_t count = columns.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      int id = 255;
      columns.Item(i)->Exchange("Field", id, 255);
      AddSelected(id);  // an id the table lacks is skipped
    }
    UpdateButtons();
    return;
  }
  // When saving, the number of columns is given first, then each item is filled by its position.
  columns.Begin(selected_->GetCount());
  for (unsigned i = 0; i < selected_->GetCount(); ++i) {
    int id = static_cast<int>(reinterpret_cast<std::intptr_t>(selected_->GetClientData(i)));
    columns.Item(i)->Exchange("Field", id, 255);
  }
}

void CDDESetupDlg::LoadDefaultColumns() {
  selected_->Clear();
  TemplateList list(kTemplateKind);
  CTemplateGroupHelper group(&list, "", get_template_extension());
  group.Enumerate();
  const auto it = list.Find(kDefaultTemplate);
  if (it == list.items.end() || !(*it)->Load(this)) {
    // Cleared again because a load that failed midway may have left some columns behind.
    selected_->Clear();
    // The outer loop runs over the keys, so the columns follow the order of kDefaultColumns and
    // not that of the field table. A key without a field is left out.
    for (const char* key : kDefaultColumns) {
      for (const DdeFieldInfo& field : fields_)
        if (field.key == key) AddSelected(field.field_id);
    }
  }
  UpdateButtons();
}

// The caller owns the menu returned. Each template's command is kFirstTemplate plus its place in
// the list, and OnTemplateCommand finds the template again by that place.
wxMenu* CDDESetupDlg::BuildTemplateMenu() {
  auto* menu = new wxMenu;
  menu->Append(MenuIdOf(kSaveDefault), "Save as Default");
  // Naming and organising templates go through the template dialog.
  menu->Append(MenuIdOf(kSaveAs), "Save as...")->Enable(HasTemplateDialog());
  menu->Append(MenuIdOf(kOrganize), "Organize...")->Enable(HasTemplateDialog());
  TemplateList list(kTemplateKind);
  CTemplateGroupHelper group(&list, "", get_template_extension());
  group.Enumerate();
  if (!list.items.empty()) menu->AppendSeparator();
  int i = 0;
  for (const auto& item : list.items) {
    // The number after "&" is a keyboard shortcut: the first template reads "&1" followed by its
    // name.
    menu->Append(MenuIdOf(kFirstTemplate + i), Wx("&" + std::to_string(i + 1) + " " + item->GetName()));
    ++i;
  }
  return menu;
}

void CDDESetupDlg::OnTemplateCommand(int command) {
  TemplateList list(kTemplateKind);
  CTemplateGroupHelper group(&list, "", get_template_extension());
  // The list is read again rather than kept from the menu, so both readings must give the same
  // order for a command to reach the template the user saw.
  group.Enumerate();
  if (command == kSaveDefault) {
    if (!group.SaveAs(this, kDefaultTemplate))
      kit::MessageBox("The settings could not be saved as the template \"Default\".",
                      kit::kErrorCaption, wxOK | wxICON_ERROR, this);
    return;
  }
  if (command == kSaveAs) {
    group.SaveAsDialog(this);
    return;
  }
  if (command == kOrganize) {
    group.Organize();
    return;
  }
  // kFirstTemplate + 2 gives index 2, the third template. An index outside the list, as when
  // templates have gone since the menu was built, does nothing.
  const int index = command - kFirstTemplate;
  if (index >= 0 && index < static_cast<int>(list.items.size()))
    list.items[static_cast<std::size_t>(index)]->Load(this);
}

std::string CDDESetupDlg::CalcNote() const { return calc_note_ ? Utf8(calc_note_->GetLabel()) : ""; }

std::vector<std::string> CDDESetupDlg::SelectedCaptions() const {
  std::vector<std::string> captions;
  for (unsigned i = 0; i < selected_->GetCount(); ++i) captions.push_back(Utf8(selected_->GetString(i)));
  return captions;
}

std::vector<std::string> CDDESetupDlg::AvailableCaptions() const {
  std::vector<std::string> captions;
  for (unsigned i = 0; i < available_->GetCount(); ++i) captions.push_back(Utf8(available_->GetString(i)));
  return captions;
}

void CDDESetupDlg::OnAdd(bool from_button) {
  const int at = available_->GetSelection();
  if (at == wxNOT_FOUND || at >= static_cast<int>(fields_.size())) return;
  AddSelected(fields_[static_cast<std::size_t>(at)].field_id);
  // Moving the highlight on lets repeated presses add one field after another. It moves even when
  // the field was already selected, and stays put on the last row.
  if (from_button && at + 1 < static_cast<int>(available_->GetCount())) available_->SetSelection(at + 1);
  UpdateButtons();
}

void CDDESetupDlg::OnRemove() {
  const int at = selected_->GetSelection();
  if (at == wxNOT_FOUND) return;
  selected_->Delete(static_cast<unsigned>(at));
  // The row after the removed one has slid into its place and is highlighted, so repeated presses
  // remove a run of columns. With A, B, C, removing B highlights C; removing the last row leaves
  // nothing selected.
  if (at < static_cast<int>(selected_->GetCount())) selected_->SetSelection(at);
  UpdateButtons();
}

void CDDESetupDlg::OnClear() {
  selected_->Clear();
  UpdateButtons();
}

void CDDESetupDlg::OnMove(int by) {
  const int at = selected_->GetSelection();
  const int to = at + by;
  // The first test is needed by itself: with nothing selected, at is -1, and moving down would
  // give 0, which looks like a valid target.
  if (at == wxNOT_FOUND || to < 0 || to >= static_cast<int>(selected_->GetCount())) return;
  const wxString text = selected_->GetString(static_cast<unsigned>(at));
  // Text and id are copied before Delete, which discards both. The target needs no correction for
  // the missing row: moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
  void* data = selected_->GetClientData(static_cast<unsigned>(at));
  selected_->Delete(static_cast<unsigned>(at));
  selected_->Insert(text, static_cast<unsigned>(to), data);
  selected_->SetSelection(to);
  UpdateButtons();
}

// Derives the button states from the highlighted rows alone. Changes made from code send no list
// events, so the methods that alter the lists call this themselves. With three rows, row 0
// disables Up and row 2 disables Down.
void CDDESetupDlg::UpdateButtons() {
  const int at = selected_->GetSelection();
  const int count = static_cast<int>(selected_->GetCount());
  const auto enable = [this](int id, bool on) {
    if (wxWindow* w = FindWindow(id)) w->Enable(on);
  };
  enable(kAdd, available_->GetSelection() != wxNOT_FOUND);
  enable(kRemove, at != wxNOT_FOUND);
  enable(kClear, at != wxNOT_FOUND);
  enable(kUp, at != wxNOT_FOUND && at > 0);
  enable(kDown, at != wxNOT_FOUND && at + 1 < count);
}

// Returns false so that a check can warn, put the focus on the faulty field and leave TryOK in one
// statement. A null field just leaves the focus where it is.
bool CDDESetupDlg::Refuse(wxWindow* field, const std::string& text) {
  kit::MessageBox(text, kApplicationName, wxOK | wxICON_WARNING, this);
  if (field) field->SetFocus();
  return false;
}

// Checks the entries in turn and stops at the first problem. The job is filled after the last
// check, so a refusal leaves no half-written job behind.
bool CDDESetupDlg::TryOK() {
  std::string path, sheet;
  int sheet_index = 0;
  // Page 1 is the existing workbook; any other answer, including no selection, is taken as a new
  // file.
  const bool new_file = tabs_->GetSelection() != 1;
  if (new_file) {
    const std::string directory = new_tab_->GetDirectory();
    const std::string file = new_tab_->GetFileName();
    sheet = new_tab_->GetSheetName();
    std::error_code ec;
    if (directory.empty() || !std::filesystem::is_directory(directory, ec)) {
      return Refuse(new_tab_->FindWindow(CNewExcelTab::kDirectory),
                    "Folder: the folder \"" + directory +
                        "\" does not exist. Choose one with the button beside it.");
    }
    // A slash would let the name leave the chosen folder: joining "/data" with "/a.xlsx" gives
    // "/a.xlsx" and drops the folder altogether.
    if (file.empty() || file.find('/') != std::string::npos) {
      return Refuse(new_tab_->FindWindow(CNewExcelTab::kFileName),
                    "File name: enter a name without \"/\" for the workbook.");
    }
    if (!valid_sheet_name(sheet)) {
      return Refuse(new_tab_->FindWindow(CNewExcelTab::kSheetName),
                    std::string("Sheet name:") + kBadSheetNameText);
    }
    path = (std::filesystem::path(directory) / with_workbook_extension(file)).string();
  } else {
    path = old_tab_->GetPath();
    sheet_index = old_tab_->GetSheetIndex();
    sheet = old_tab_->GetSheetName();
    if (!Exists(path)) {
      return Refuse(old_tab_->FindWindow(COldExcelTab::kPath),
                    "Workbook: the file \"" + path + "\" does not exist.");
    }
    // The name is checked for entry 0 alone, because for an existing sheet the name box has been
    // emptied and the index says which sheet is meant.
    if (sheet_index == 0 && !valid_sheet_name(sheet)) {
      return Refuse(old_tab_->FindWindow(COldExcelTab::kSheetName),
                    std::string("New sheet name:") + kBadSheetNameText);
    }
    if (sheet_index == 0 && old_tab_->SheetNameExists(sheet)) {
      return Refuse(old_tab_->FindWindow(COldExcelTab::kSheetName),
                    "New sheet name: the workbook has a sheet \"" + sheet + "\" already.");
    }
  }
  // The file link only ever replaces a workbook that it wrote itself; Calc
  // saves the workbook it has open as the user would.
  std::string reason;
  if (!calc_available_by_default() &&
      !may_write_workbook(LinkRecordStore(LinkRecordStore::DefaultFolder()), path, reason)) {
    kit::MessageBox(reason, kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    return false;
  }
  if (selected_->GetCount() == 0) {
    kit::MessageBox("No columns selected.", kit::kErrorCaption, wxOK | wxICON_ERROR, this);
    return false;
  }
  const int market = market_->GetSelection();
  const int type = type_->GetSelection();
  // Market and type are required for a whole market only; a channel export hides both lists and
  // brings its own codes.
  if (whole_market_ && (market < 0 || market_ids_.empty()))
    return Refuse(market_, "Market: choose the market to export.");
  if (whole_market_ && type < 0) return Refuse(type_, "Instrument type: choose the instruments to export.");
  // The lower bound of 0 serves channel exports, whose selection was not checked above: -1 becomes
  // row 0. With no market listed, the id is 0.
  job_.market = market_ids_.empty() ? 0 : market_ids_[static_cast<std::size_t>(std::max(market, 0))];
  job_.instrument_type = kInstrumentTypes[std::max(type, 0)].code;
  job_.columns.clear();
  // Read in list order, so the arrangement made with Up and Down is the order of the job's
  // columns.
  for (unsigned i = 0; i < selected_->GetCount(); ++i) {
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(selected_->GetClientData(i)));
    if (const DdeFieldInfo* field = FieldOf(id)) job_.columns.push_back(*field);
  }
  job_.show_header = header_->GetValue();
  job_.new_file = new_file;
  // Made absolute so that the path no longer depends on the working directory, and tidied as text:
  // /a/./b/../x.xlsx becomes /a/x.xlsx.
  job_.file_path = std::filesystem::absolute(path).lexically_normal().string();
  job_.sheet_name = sheet;
  job_.sheet_index = new_file ? 0 : sheet_index;
  return true;
}

// --- the export command ---

void export_channel_to_excel(const std::shared_ptr<qv::channels::ChannelObject>& channel) {
  UserPrivileges& rights = UserPrivileges::instance();
  if (!rights.HasDdePrivilege()) {
    CUserSubscribeDlg notice(AccountMessage::kNoAccess, 0, nullptr, rights);
    notice.ShowModal();
    return;
  }
  CQvDDEServer& service = CQvDDEServer::instance();
  ExcelExportJob job;
  {
    // The inner block destroys the dialog before the export begins, so the pages have stored their
    // entries and the reference to the job is gone before the job is moved.
    CDDESetupDlg dialog(service.item_table().fields(), job, channel ? channel->caption() : "",
                        !channel, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (dialog.DoModal() != wxID_OK) return;
  }
  if (channel) {
    // The codes are taken once, here; instruments added to the channel afterwards are not part of
    // this job.
    job.codes = channel->contents();
  } else {
    job.codes = CDataMediator::instance().instrument_engine().get_codes_of_market(job.market,
                                                                                job.instrument_type);
  }
  CProgressBarDlg* progress = create_progress_dialog();
  if (!progress) return;
  progress->SetTitle(CDDESetupDlg::kCaption);
  if (calc_available_by_default()) {
    // Calc keeps the cells live through its add-in; the window goes once
    // the sheet is written.
    progress->SetMessageText("Loading the workbook " + job.file_path +
                             " into LibreOffice Calc. Please wait ...");
    progress->SetRange(0, 100);
    progress->SetPos(0);
    auto exporter = std::make_unique<CalcExport>(std::move(job), CalcSetup::Default());
    // Ownership passes to the window on the next line, so a plain pointer is kept to call Start
    // after the sink is attached and the window is shown.
    CalcExport* started = exporter.get();
    progress->RunCalcExport(std::move(exporter));
    progress->Show();
    if (!started->Start()) {
      // The window owns the exporter, so destroying it disposes of both.
      progress->Destroy();
      kit::MessageBox("The export to LibreOffice Calc could not be started.", kit::kErrorCaption,
                      wxOK | wxICON_ERROR);
    }
    return;
  }
  progress->SetMessageText("Writing the workbook " + job.file_path + ". Please wait ...");
  progress->SetRange(0, 100);
  progress->SetPos(0);
  SpreadsheetLink::Options options;
  options.refresh = SpreadsheetLink::RefreshSetting();
  // A road run looks at the file itself: the desktop's spreadsheet program
  // is not started with the user's own profile.
  options.open_after_first_write = !RoadProbesArmed();
  auto link = std::make_unique<SpreadsheetLink>(std::move(job), service, options);
  std::string reason;
  // The link is started before the window takes it over. When it refuses, the window is destroyed
  // unshown, and the link, still owned here, ends with this function.
  if (!link->Start(reason)) {
    progress->Destroy();
    kit::MessageBox(reason, kit::kWarningCaption, wxOK | wxICON_WARNING);
    return;
  }
  progress->RunLink(std::move(link));
  progress->Show();
}

// Gives the channel list view a function to call for its export, so the view needs no knowledge of
// these dialogs. It has to run before the view can export through this code.
void InstallSpreadsheetLink() {
  CChannelListView::SetSpreadsheetExporter(
      [](const std::shared_ptr<qv::channels::ChannelObject>& channel) { export_channel_to_excel(channel); });
}

}  // namespace qv2
