#pragma once
// The spreadsheet link's windows: the setup dialog that chooses the workbook,
// the fields and their order (dialog 1310, its pages 1300 and 1299), the
// link's status window (1288), and the export command of the channel list
// views that runs the one and opens the other.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/dde/calc_workbook.h"
#include "qv_orbisk/dde/spreadsheet_link.h"
#include "qv_orbisk/listviews/pop_out_dialogs.h"

class wxCheckBox;
class wxChoice;
class wxGauge;
class wxListBox;
class wxNotebook;
class wxStaticText;
class wxTextCtrl;

namespace qv::channels {
class ChannelObject;
}

namespace qv2 {

// The link's status window: what it wrote last. Closing it stops the link.
class CProgressBarDlg : public CPopOutDialog {
 public:
  static constexpr int kResource = 1288;
  static constexpr int kProgress = 2071;
  static constexpr int kMessage = 2154;

  CProgressBarDlg() = default;
  ~CProgressBarDlg() override;
  bool Create();

  // Each does nothing once the window is gone.
  void SetMessageText(const std::string& text);
  void SetRange(int low, int high);
  void SetPos(int position);
  std::string GetMessageText() const;
  int GetPos() const;

  // The window keeps the link; the link sees the window only weakly.
  void RunLink(std::unique_ptr<SpreadsheetLink> link);
  SpreadsheetLink* link() const { return link_.get(); }
  // The same for an export into Calc: the window shows its progress and
  // closes once the sheet is written and shown (a failure is said in a box).
  void RunCalcExport(std::unique_ptr<CalcExport> exporter);
  CalcExport* calc_export() const { return calc_.get(); }

 private:
  class Status;
  class CalcStatus;
  std::unique_ptr<CalcExport> calc_;
  std::shared_ptr<CalcStatus> calc_status_;
  std::unique_ptr<SpreadsheetLink> link_;
  std::shared_ptr<Status> status_;
  wxGauge* gauge_ = nullptr;
  wxStaticText* message_ = nullptr;
  RoadProbeRegistration probe_;
};

// A modeless status window with no parent, the program's main window its owner.
CProgressBarDlg* create_progress_dialog();

// The "New Excel File" page: folder, file name and sheet; its entries are
// kept in the settings section "OldExcelTabSetting".
class CNewExcelTab : public wxPanel {
 public:
  static constexpr int kResource = 1300;
  static constexpr int kDirectory = 2086, kFileName = 2085, kSheetName = 2084, kBrowse = 2088;
  bool Create(wxWindow* parent);
  ~CNewExcelTab() override;

  std::string GetDirectory() const;
  std::string GetFileName() const;
  std::string GetSheetName() const;
  void SetValues(const std::string& directory, const std::string& file, const std::string& sheet);
  // Where Browse asks for the folder (tests answer it).
  using FolderChooser = std::function<std::string(const std::string& start)>;
  void SetFolderChooser(FolderChooser chooser) { choose_folder_ = std::move(chooser); }

 private:
  void Store() const;
  wxTextCtrl* directory_ = nullptr;
  wxTextCtrl* file_ = nullptr;
  wxTextCtrl* sheet_ = nullptr;
  FolderChooser choose_folder_;
};

// The "Existing Excel File" page: the workbook, its sheets ("Create New ..."
// first) and the new sheet's name.
class COldExcelTab : public wxPanel {
 public:
  static constexpr int kResource = 1299;
  static constexpr int kPath = 2082, kBrowse = 2083, kSheets = 2081, kSheetName = 2080;
  static constexpr const char* kCreateNew = "Create New ...";
  bool Create(wxWindow* parent);
  ~COldExcelTab() override;

  std::string GetPath() const;
  std::string GetSheetName() const;
  int GetSheetIndex() const;
  // Whether the sheet list holds the name, in any case.
  bool SheetNameExists(const std::string& name) const;
  // Empties the sheet list and lists the workbook's sheets after "Create
  // New ...", selecting `index`; a path that names nothing is cleared.
  void FillSheetList(int index);
  void SetPath(const std::string& path);
  void SelectSheet(int index);
  void SetSheetName(const std::string& name);
  bool IsSheetNameEnabled() const;

  using FileChooser = std::function<std::string(const std::string& start)>;
  void SetFileChooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

 private:
  void ApplySheetNameRule();
  void Store() const;
  wxTextCtrl* path_ = nullptr;
  wxChoice* sheets_ = nullptr;
  wxTextCtrl* sheet_name_ = nullptr;
  FileChooser choose_file_;
};

class CDDESetupDlg : public wxDialog, public SerializableUI {
 public:
  static constexpr int kResource = 1310;
  static constexpr int kTabs = 2009, kHeader = 2045, kMarketLabel = 2090, kMarket = 2091,
                       kTypeLabel = 2104, kType = 2103, kAvailable = 2155, kSelected = 2172,
                       kChannelLabel = 2253, kWarning = 2251, kAdd = 2160, kRemove = 2157,
                       kClear = 2156, kUp = 2158, kDown = 2159, kTemplates = 3193;
  // Says what the dialog does here: it writes a workbook (or fills Calc).
  static constexpr const char* kCaption = "Spreadsheet Export Setup";
  static constexpr const char* kTemplateKind = "DDESetting";
  static constexpr const char* kDefaultTemplate = "Default";
  enum TemplateCommand : int { kSaveDefault = 50000, kSaveAs = 50001, kOrganize = 50002, kFirstTemplate = 50003 };
  // The toolkit's menus take ids below 32767: a command's entry has this id.
  static constexpr int MenuIdOf(int command) { return command - 30000; }
  static constexpr int CommandOfMenuId(int id) { return id + 30000; }
  static const char* const kWarningText;

  CDDESetupDlg(std::vector<DdeFieldInfo> fields, ExcelExportJob& job, std::string channel_caption,
               bool whole_market, wxWindow* parent = nullptr);
  ~CDDESetupDlg() override;
  // Loads the layout and fills the controls; false when the layout is missing.
  bool Create();
  int DoModal();

  // The named settings ("ShowHeader", "ExportMarket", "ExportInstType", "Column").
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // The template "Default" when there is one, else the default columns.
  void LoadDefaultColumns();

  // OK's checks and the job filled; false, with the reason shown, when refused.
  bool TryOK();

  // The templates menu, as the user would see it, and its commands.
  wxMenu* BuildTemplateMenu();
  void OnTemplateCommand(int command);
  using MenuChooser = std::function<int(wxMenu& menu)>;
  void SetTemplateMenuChooser(MenuChooser chooser) { choose_menu_ = std::move(chooser); }

  CNewExcelTab& new_tab() { return *new_tab_; }
  COldExcelTab& old_tab() { return *old_tab_; }
  wxNotebook& tabs() { return *tabs_; }
  std::vector<std::string> SelectedCaptions() const;
  std::vector<std::string> AvailableCaptions() const;
  // What the dialog says of a Calc that is not installed; empty where it is.
  std::string CalcNote() const;

  // The list handlers (the buttons' and the double clicks').
  void OnAdd(bool from_button);
  void OnRemove();
  void OnClear();
  void OnMove(int by);
  void UpdateButtons();

 private:
  void AddSelected(int field_id);
  const DdeFieldInfo* FieldOf(int field_id) const;
  // A refused entry: the box names the field, which takes the focus.
  bool Refuse(wxWindow* field, const std::string& text);

  std::vector<DdeFieldInfo> fields_;
  ExcelExportJob& job_;
  std::string caption_;
  bool whole_market_;
  wxWindow* parent_;
  wxNotebook* tabs_ = nullptr;
  CNewExcelTab* new_tab_ = nullptr;
  COldExcelTab* old_tab_ = nullptr;
  wxCheckBox* header_ = nullptr;
  wxChoice* market_ = nullptr;
  wxChoice* type_ = nullptr;
  wxListBox* available_ = nullptr;
  wxListBox* selected_ = nullptr;
  wxStaticText* calc_note_ = nullptr;
  std::vector<int> market_ids_;
  MenuChooser choose_menu_;
  RoadProbeRegistration probe_;
};

// The channel list views' export: with a channel, its codes; without, a
// whole market. Checks the user's right (else the "No Access" notice), runs
// the setup dialog, then starts the link with its status window.
void export_channel_to_excel(const std::shared_ptr<qv::channels::ChannelObject>& channel);

// Gives the channel list views their two export commands.
void InstallSpreadsheetLink();

}  // namespace qv2
