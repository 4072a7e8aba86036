// The filter scanner: a market-scanner channel's window. The result grid is
// an instrument list; above it the condition list and the condition editor;
// "Scan Now!" asks the channel for the instruments the active conditions
// match, ranked by the chosen sort and cut at the row limit.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/timer_service.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/listviews/generated_menu_button.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/scanner/filter_editing.h"
#include "qv_orbisk/scanner/scan_request.h"
#include "qv_orbisk/scanner/ui/conditions_dialog.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class CRangeSlider;
class ChildDlgBase;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

namespace qv::channels {
class CChannelManager;
class SubscribableChannel;
}

namespace qv2 {

// The conditions of the scan, one row each: its Active box, its text and
// its description. It changes the scan's composite in place; conditions come
// from the picker, which it opens.
class CFilterListCtrl : public widget::ReportCtrl,
                        public widget::ReportCellEventListener,
                        public widget::ReportFocusedRowListener,
                        public ConditionListener {
 public:
  static constexpr const char* kSettingsName = "FilterList";
  enum Cell : int { kIndex = 0, kActive = 1, kText = 2, kDescription = 3 };
  static constexpr int kAddConditions = 3145;
  static constexpr int kDeleteConditions = 3142;

  CFilterListCtrl();
  ~CFilterListCtrl() override;
  bool OnInitControl() override;

  void SetFilter(std::shared_ptr<CCompositeFilter> filter);
  void UpdateFilterRow(const CFilterBase* filter);
  // The unit the picker's "Volume" counts in (the market's).
  void SetVolumeScale(int scale) { volume_scale_ = scale > 0 ? scale : 1; }
  int GetVolumeScale() const { return volume_scale_; }
  // The picker, modal; what the user picks meanwhile is added.
  void AddConditions();
  void DeleteConditions();
  void on_condition_selected(FilterPtr condition) override;
  const FilterListModel& Model() const { return model_; }
  const widget::ReportDataModel& Rows() const { return rows_; }
  // Told the filter of the newly focused row (empty for none).
  std::function<void(FilterPtr)> on_selected;

  void on_cell_check(int row, int column) override;
  void on_cell_right_click(int row, int column) override;
  void on_focused_row_changed(int row) override;
  void NotifyItemMetrics(int record_index, int column_item_index, int child_index,
                         widget::ReportItemMetrics& metrics) override;

 private:
  void RefreshRows();
  widget::ReportDataModel::Row BuildRow(int index, const CFilterBase& filter) const;

  FilterListModel model_;
  widget::ReportDataModel rows_{4};
  int volume_scale_ = 1;
};

// The editor of the selected condition: a range's bounds and inversion, a
// selection's choice, a text's search string; a notice for anything else.
// Loading a filter never counts as an edit.
class CFilterEditor : public wxPanel {
 public:
  CFilterEditor() = default;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  void SetFilter(const FilterPtr& filter);
  // Writes the shown values into the filter; the message when a bound is no
  // number (the filter then keeps its values).
  std::string ApplyToFilter(CFilterBase& filter);
  FilterEditorKind CurrentKind() const { return kind_; }
  std::function<void()> on_edited;

  wxTextCtrl* LowerEdit() const { return lower_; }
  wxTextCtrl* UpperEdit() const { return upper_; }
  wxCheckBox* InvertBox() const { return invert_; }
  wxStaticText* Caption() const { return caption_; }
  wxStaticText* Notice() const { return notice_; }
  wxListBox* Choices() const { return choices_; }
  wxStaticText* Problem() const { return problem_; }
  CRangeSlider* Slider() const { return slider_; }
  // Shows why the last edit was refused (empty clears it).
  void ShowProblem(const std::string& text);

 private:
  void ShowKind(FilterEditorKind kind);
  void RefreshRangeLabels();
  // The slider's markers from the edits; a scale around them so that the
  // user can drag them (kept while a drag runs).
  void RefreshSlider(const RangeEditState& state);
  // The user moved the slider: its markers into the edits.
  void OnSliderMoved();
  void Edited();

  FilterEditorKind kind_ = FilterEditorKind::kNone;
  bool loading_ = false;
  int precision_ = 3;
  wxStaticText* caption_ = nullptr;
  ChildDlgBase* range_ = nullptr;
  ChildDlgBase* selection_ = nullptr;
  ChildDlgBase* search_ = nullptr;
  ChildDlgBase* none_ = nullptr;
  CRangeSlider* slider_ = nullptr;
  wxTextCtrl* lower_ = nullptr;
  wxTextCtrl* upper_ = nullptr;
  wxStaticText* lower_label_ = nullptr;
  wxStaticText* upper_label_ = nullptr;
  wxStaticText* lower_posfix_ = nullptr;
  wxStaticText* upper_posfix_ = nullptr;
  wxCheckBox* invert_ = nullptr;
  wxListBox* choices_ = nullptr;
  wxTextCtrl* search_text_ = nullptr;
  wxStaticText* notice_ = nullptr;
  wxStaticText* problem_ = nullptr;
};

// The panes' windows: each holds its control filling it.
class CFilterListPane : public wxPanel {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  CFilterListCtrl& List() { return list_; }

 private:
  CFilterListCtrl list_;
};

// The "Customised Scans" popup: "Export/Import Templates", "Save as...",
// "Organize..." and one entry per saved scan, made again at every opening
// from the templates on disk.
class CScannerTemplateControlButton : public CGeneratedMenuButton {
 public:
  static constexpr int kButtonId = 9837;
  // The button in `menu` at `placeholder` (an item of `menu`).
  CScannerTemplateControlButton(wxMenu& menu, wxMenuItem* placeholder);

 private:
  void Generate() override;
};

class CQVMarketScannerView : public CInstrumentListViewBase {
 public:
  static constexpr const char* kSettingsName = "MarketScannerView";
  static constexpr int kMainBar = 1229;
  static constexpr int kCustomResultBar = 1230;
  static constexpr int kCustomisedScans = 3042;
  static constexpr int kSaveSelection = 3123;
  static constexpr int kScanNow = 3144;
  static constexpr int kSortField = 3129;
  static constexpr int kSortDirection = 3128;
  static constexpr int kMaxRows = 3137;
  static constexpr int kListPaneId = 3733;
  static constexpr int kEditorPaneId = 2833;

  explicit CQVMarketScannerView(kit::MdiTabHost& host);
  ~CQVMarketScannerView() override;

  const std::shared_ptr<CCompositeFilter>& GetFilterTree() const { return tree_; }
  CFilterListCtrl* GetFilterList() const;
  CFilterEditor* GetFilterEditor() const;
  const ScanCountdown& Countdown() const { return countdown_; }
  int GetMaxRows() const { return max_rows_; }
  void SetMaxRows(int rows);
  // The "Sort By:" index and direction of the next scan.
  void SetSort(int index, bool descending);
  // What "Scan Now!" does; false when no active, valid condition asks for
  // anything (nothing is sent, nothing locks).
  bool ScanNow();
  // As a user types "LOW-HIGH": "Last Done Price" selected in the list, its
  // bounds typed into the editor, the result ranked by it, falling, and the
  // scan sent. A condition's name instead ("Historical PE"): its row clicked,
  // the editor showing it. False when the text is neither or nothing was
  // scanned.
  bool TypeLastDoneBounds(const std::string& text);
  // The last message of a refused bound (empty when none).
  const std::string& LastEditError() const { return edit_error_; }

  // The scanner templates' commands; a load scans unless the lock runs.
  void OnTemplateSaveAs();
  void OnTemplateOrganize();
  bool OnTemplateLoad(int command);
  // Copies to and from a folder the user picks (`folder` given: that one,
  // as if picked); nothing when the picker is cancelled.
  int OnTemplateExport(const std::string& folder = {});
  int OnTemplateImport(const std::string& folder = {});
  // "Save Selection to...": the watchlists at the cursor; the selected rows'
  // codes go to the one chosen. `chosen` stands for the user's choice in
  // tests (0: dismissed).
  void OnSaveSelection(std::optional<int> chosen = std::nullopt);
  // The "Customised Scans" popup's menu (null before the bars).
  wxMenu* TemplatesMenu() const;
  // Docks "Custom Result" beside "Main" where both fit the view's width,
  // else in the row below.
  void ArrangeToolBars();

  bool OnCommand(int id) override;
  // Brought to the front (the channel opened again): a road run that sent
  // the opening command finds the window by a probe added now.
  void activate() override;
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void attach(const std::string& code) override;

  static widget::ColumnLayout ScannerLayout(bool featured_broker);
  // The result column that shows a "Sort By:" field's values (-1 for none):
  // a scan ranked by the field is shown ranked by that column.
  static int ResultSortCell(int field);

 protected:
  void SetupReport() override;
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
  int pre_install_panes() override;
  bool post_install_panes() override;

 private:
  void OnFilterSelected(FilterPtr filter);
  void OnFilterEdited();
  void Tick();
  void UpdateScanButton();
  // The grid ranks the rows as the scan did: by the sort field's column (shown
  // if hidden), in the scan's direction; without a sort field the grid keeps
  // its own.
  void ShowScanRanking();
  void AddProbe();
  // For a road run: the bounds of an active "Last Done Price" that the rows
  // are reported against; true when they were just scanned.
  bool NoteLastDoneBounds();
  // For a road run: the first rows selected and saved to the first watchlist.
  void SaveFirstRowsForRoad();

  std::shared_ptr<CCompositeFilter> tree_;
  FilterPtr current_;
  PaneletPtr list_pane_;
  PaneletPtr editor_pane_;
  int max_rows_ = kDefaultScanRows;
  int sort_index_ = 0;
  bool descending_ = false;
  ScanCountdown countdown_;
  kit::TimerService::TimerId timer_ = 0;
  std::string edit_error_;
  wxChoice* sort_box_ = nullptr;
  wxChoice* direction_box_ = nullptr;
  wxSpinCtrl* rows_box_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<CScannerTemplateControlButton> templates_button_;
  // "Main" shows its buttons' pictures only; its width with the captions.
  bool compact_bar_ = false;
  int main_full_width_ = 0;
  bool scanned_ = false;
  double probe_low_ = 0;
  double probe_high_ = 0;
  bool save_pending_ = false;
  bool command_pending_ = false;  // a road run's command not yet run
  std::shared_ptr<qv::channels::SubscribableChannel> saved_to_;
  std::vector<std::string> saved_codes_;
  RoadProbeRegistration probe_;
};

// The market-scanner channels' window as the manager's view factory.
void RegisterScannerViews(qv::channels::CChannelManager& manager);

}  // namespace qv2
