// The channel window whose content is a grid with one live row per code of
// its channel. The view keeps the rows in step with the channel: codes that
// join get a row and a row observer, codes that leave lose them, and codes
// that only moved keep their row's cells. A concrete view supplies the
// columns, the first cells of a row and the observer that keeps a row live;
// this base adds printing, CSV export, the search bar, saved grid views and
// the window's layout sections.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qv_orbisk/channels/code_table.h"
#include "qv_orbisk/listviews/channel_frame.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

class wxComboBox;

namespace qv2 {

class CChannelListView : public CChannelFrame, public widget::ReportCellEventListener {
 public:
  enum Command : int {
    kDefaultView = 3119,
    kSecondView = 3085,
    kThirdView = 3040,
    kPageSetup = 3104,
    kExport = 3138,
    kPrint = 3132,
    kToggleSearch = 3130,
    kSpreadsheetExport = 3111,
    kSpreadsheetChannelExport = 3112,
  };
  static constexpr int kReportId = 100;
  static constexpr int kSearchBar = 121;
  static constexpr int kFindBox = 20822;
  // The toolbar resource of the search bar.
  static constexpr int kSearchBarResource = 121;
  static constexpr int kFindBoxWidth = 180;  // at 96 dpi

  using Row = widget::ReportDataModel::Row;
  using ObserverTable = std::map<std::string, std::shared_ptr<AttachableObserver>>;
  // Where an export goes; nothing chosen cancels it (tests answer it).
  using ExportFileChooser = std::function<std::optional<std::string>(const std::string&)>;

  // What the row observers wrote so far: the row writes that changed at least
  // one cell, and the cells they changed.
  struct ObservedChanges {
    std::uint64_t rows = 0;
    std::uint64_t cells = 0;
  };
  // Told of each such write: the row and its changed cells [first, end).
  using CellChangeHandler = std::function<void(std::size_t row, int first_cell, int end_cell)>;

  // `code_cell` is the cell that holds a row's code.
  CChannelListView(kit::MdiTabHost& host, std::string settings_name, int cells_per_row,
                   int code_cell = 0);
  ~CChannelListView() override;

  std::size_t GetRowCount() const { return model_.row_count(); }
  const ObservedChanges& GetObservedChanges() const { return observed_; }
  void SetCellChangeHandler(CellChangeHandler handler) { on_cells_changed_ = std::move(handler); }
  // The rows that show the code, in row order (a code listed twice has two).
  // The index follows the row inserts, removals and swaps: it is built again
  // once after they changed the rows, not searched per lookup.
  const std::vector<std::size_t>& RowsOfCode(const std::string& code);

  // The codes of the rows, in the given order; rows that do not exist are
  // left out.
  std::deque<std::string> GetCodesOfRows(const std::vector<int>& rows) const;
  // The focused row's code; empty when no row is focused.
  std::string GetFocusedCode() const;

  widget::ReportDataModel& GetModel() { return model_; }
  widget::ReportCtrl& GetReport() { return report_; }
  const ObserverTable& GetObservers() const { return observers_; }

  // Drops every row and observer attachment and forgets the kept codes, so
  // that the next contents of a channel arrive as pure insertions.
  virtual void ReloadChannelContent();

  // True with a channel of kinds 1 to 5 (what the spreadsheet link exports).
  bool IsChannelExportable() const;

  // What the spreadsheet commands run: with the view's channel (3112), or
  // with none for a whole market (3111). The spreadsheet link's layer sets
  // it; until then both commands are disabled.
  using SpreadsheetExporter =
      std::function<void(const std::shared_ptr<qv::channels::ChannelObject>& channel)>;
  static void SetSpreadsheetExporter(SpreadsheetExporter exporter);
  static bool HasSpreadsheetExporter();
  bool IsCommandEnabled(int id) const;

  void ToggleSearchBar();
  bool IsSearchBarShown();
  wxComboBox* GetFindBox() const { return find_box_; }
  // Selects the rows with a cell that contains the "Find" text.
  void FindFromSearchBar();

  void SetExportFileChooser(ExportFileChooser chooser) { export_chooser_ = std::move(chooser); }

  // "&Export...", "&Print...", the two spreadsheet exports and a separator
  // before the frame's entries.
  void BuildSystemMenu(wxMenu& menu) override;
  void OnSystemCommand(int command) override;
  bool OnCommand(int id) override;

  // "MainList" (the grid), "PaneLayout" (the docking layout) and
  // "CommandBars" (which bars are shown).
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // Grid lines, the kept selection and the frozen columns from the
  // appearance settings.
  void refresh() override;

  void on_contents_changed(const qv::channels::CodeList& codes) override;
  void on_contents_diff(const std::vector<qv::channels::ContentChange>& changes) override;
  void on_contents_diff_of(const qv::channels::CodeList& kept,
                           const qv::channels::CodeList& next) override;
  void on_code_removed(const std::string& code) override;
  void on_code_added(const std::string& code) override;
  // A run of codes subscribes (unsubscribes) in one go: the data cache's
  // queries of the run leave together once every code of it is handled.
  void on_codes_added(const std::vector<std::string>& codes) override;
  void on_codes_removed(const std::vector<std::string>& codes) override;

 protected:
  // A concrete view adds its columns, applies and captures its default
  // layout, then calls this last.
  virtual void SetupReport();
  // The complete first cells of a row for a code shown for the first time.
  virtual void BuildRowValues(Row& row, const std::string& code) = 0;
  // The observer that keeps the row of the code live, starting from `cells`,
  // the row BuildRowValues just built for it (the grid's row takes the same
  // cells, so a new row is built once).
  virtual std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code,
                                                                const Row& cells) = 0;
  // A code that comes back finds the observer it had, detached and held by
  // nobody else: a view that can start it again from `cells` (as a new one
  // from CreateRowObserver would start) does so and answers true, and the
  // observer is attached again instead of a new one being made. By default
  // a new one is made.
  virtual bool RestartRowObserver(AttachableObserver& /*observer*/, const std::string& /*code*/,
                                  const Row& /*cells*/) {
    return false;
  }
  // After each non-empty list of changes.
  virtual void RenumberRows() {}
  // The cell of a row's 1-based number, which RenumberRows keeps; -1 for
  // rows without one. The rows a new list as a whole brings in are numbered
  // as they are placed, so that renumbering writes only the rows that stayed
  // and now stand higher or lower.
  virtual int RowNumberCell() const { return -1; }
  virtual void GetDefaultColumnLayout(widget::ColumnLayout& /*layout*/) {}
  // A row observer's cells for one row: only the cells that differ reach the
  // grid, and they count as observed changes.
  void WriteObservedRow(std::size_t row, const Row& cells);

  int pre_install_panes() override;
  bool post_install_panes() override;
  void detach() override;

 private:
  // The rows follow one change of the contents, by its change list or (none
  // given) by the plan of the whole list being applied; rows that do not
  // fit it are built again. Nothing when `unchanged`.
  void FollowContentChange(bool unchanged, const std::vector<qv::channels::ContentChange>* changes);
  void ApplyContentChanges(const std::vector<qv::channels::ContentChange>& changes);
  // The rows of `kept` made the rows of `next` by qv::channels::plan_rows.
  void ApplyRowPlan(const qv::channels::CodeList& kept, const qv::channels::CodeList& next);
  // The rows of `codes`, each from BuildRowValues.
  void RebuildRows(const qv::channels::CodeList& codes);
  // The row of a code: the one built when the code was added, or a new one.
  Row MakeRow(const std::string& code);
  // An empty row for BuildRowValues, in the storage of a row dropped
  // earlier when there is one.
  Row TakeSpareRow();
  // After a change: the rows it built or took out that no row took become
  // spare rows, of which the view keeps no more than the model has rows.
  void SpareLeftoverRows() noexcept;
  void CreateSearchBar();
  void PutReportFirst();

  // Watches the model: row moves make the code index stale, and the updates
  // of observed writes are counted.
  class ModelWatch : public widget::ReportDataModel::ChangeListener {
   public:
    explicit ModelWatch(CChannelListView& view) : view_(view) {}
    void on_data_changed(const widget::ReportDataModel& model,
                         const widget::ReportDataModel::Changes& changes) override;

   private:
    CChannelListView& view_;
  };

  widget::ReportDataModel model_;
  widget::ReportCtrl report_;
  ModelWatch watch_{*this};
  int code_cell_;
  std::unordered_map<std::string, std::vector<std::size_t>> code_rows_;
  bool code_rows_stale_ = true;
  bool writing_observed_ = false;
  ObservedChanges observed_;
  CellChangeHandler on_cells_changed_;
  ObserverTable observers_;
  // The entries of observers_ by a hash of their code: a new scan looks up
  // a thousand codes that come and a thousand that go. Entries of the table
  // are only added (and all dropped with it), so an open table serves,
  // keyed by views of the map's own keys.
  qv::channels::CodeTable<ObserverTable::iterator> observer_index_{0};
  ObserverTable::iterator FindObserver(const std::string& code);
  // The rows built for the codes added by the change being told, until the
  // change has been applied; `uses` counts the rows still to take them.
  // Entries [0, fresh_count_) are the change's; the deque keeps them where
  // they are, so that the index can view their codes, and keeps the later
  // ones for the next change's codes.
  struct FreshRow {
    std::string code;
    Row cells;
    int uses = 0;
  };
  std::deque<FreshRow> fresh_rows_;
  std::size_t fresh_count_ = 0;
  qv::channels::CodeTable<std::size_t> fresh_index_{0};
  // Rows the model dropped, whose storage (cells and texts) the next rows
  // built take instead of allocating their own: a new scan drops a thousand
  // rows and makes a thousand.
  std::vector<Row> spare_rows_;
  // The rows a new list takes out, until each has moved back in or become
  // spare, and where each removed row went among them.
  std::vector<Row> taken_rows_;
  std::vector<std::size_t> taken_slot_;
  wxComboBox* find_box_ = nullptr;
  ExportFileChooser export_chooser_;
  // The list being applied, while a whole-list change is told.
  const qv::channels::CodeList* applying_ = nullptr;
  bool clearing_ = false;
};

}  // namespace qv2
