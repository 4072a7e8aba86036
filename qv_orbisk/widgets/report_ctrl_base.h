// The core of every report grid, without a window: the columns and their
// prototype items, the building of records from model rows, the change queue
// that takes the model's change records and applies them on the grid's own
// message 4850, the choice between repopulating (re-sorting) and redrawing,
// the redraw timer 22800, the top-row rule, summary rows, the search and the
// per-cell metrics hook. What the toolkit does (rows, sorting, scrolling,
// drawing, posting window messages and timers) is behind ReportRecordBackend;
// the window half implements it over the kit's window messages and the grid
// control.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/report_items.h"

class TemplateList;

namespace widget {

class ReportWindowBackend;
class WindowRecord;

// The prototype items of a grid's columns by item index (null for a gap in
// the indices), shared with the records whose items are still to be made
// from them.
using ReportPrototypes = std::vector<std::unique_ptr<CDyncReportItem>>;

// One grid record: its items by column item index, and the child records
// folded under it (the grid shows them behind an expander). Children are
// given before the record goes into the grid, or later through the window
// backend, which keeps its rows in step.
//
// A grid's record may hold its row's cells instead of items: each item is
// made from its column's prototype and cell the first time it is asked for.
// A re-filled list then makes only the items it shows or sorts by, not one
// per cell of every row.
class ReportRecord {
 public:
  ReportRecord() = default;
  ReportRecord(const ReportRecord&) = delete;
  ReportRecord& operator=(const ReportRecord&) = delete;

  void AddItem(std::unique_ptr<CDyncReportItem> item) { items_.push_back(std::move(item)); }
  void ReserveItems(std::size_t count) { items_.reserve(count); }
  std::size_t GetItemCount() const { return items_.size(); }
  // Null past the last item. An item still to be made is made now.
  CDyncReportItem* GetItem(std::size_t index) const {
    if (index >= items_.size()) return nullptr;
    if (IsItemUnmade(index)) MakeItem(index);
    return items_[index].get();
  }
  // The record's items become those of `row` (its cells are swapped in; `row`
  // gets the record's spare storage): item i is made when first asked for,
  // as Clone() of prototype i, or a CEmptyReportItem for a gap, given cell i
  // (a default cell past the row's end). An item the record holds already is
  // reset to the prototype instead where its class can (see
  // CDyncReportItem::ResetTo). The record keeps `prototypes` until the last
  // item is made.
  void TakeCells(std::shared_ptr<const ReportPrototypes> prototypes, std::vector<CellValue>& row);
  // As TakeCells, with `row` copied into the record's own storage (kept from
  // its last row: a reused record allocates nothing for its cells).
  void CopyCells(std::shared_ptr<const ReportPrototypes> prototypes,
                 const std::vector<CellValue>& row);
  // The cell of item `index`, still to be made, becomes `value` (the cells
  // grow to reach it); nothing for an item made already.
  void SetUnmadeCell(std::size_t index, CellValue value);
  // A change of the cell of item `index`: written into the cell, with no
  // item made, while the item is still to be made from a prototype that
  // keeps only its value (CDyncReportItem::KeepsOnlyItsValue). False, with
  // nothing written, otherwise.
  bool UpdateUnmadeCell(std::size_t index, const CellValue& value);
  // What item `index`, still to be made, will sort by, read from its cell
  // where its prototype knows it so (CDyncReportItem::SortValueOfCell): the
  // sort then makes no item. False, with nothing made, otherwise.
  bool UnmadeSortValue(std::size_t index, kit::ReportSortValue& value) const;
  // How many items are still to be made, and whether item `index` is.
  std::size_t GetUnmadeItemCount() const { return unmade_count_; }
  bool IsItemUnmade(std::size_t index) const {
    if (unmade_count_ == 0) return false;
    if (index < kInlineFlags) return (unmade_first_ >> index) & 1u;
    const std::size_t word = index / kInlineFlags - 1;
    return word < unmade_rest_.size() && ((unmade_rest_[word] >> (index % kInlineFlags)) & 1u);
  }

  void AddChild(std::unique_ptr<ReportRecord> child) {
    if (child) children_.push_back(std::move(child));
  }
  // At `index` (clamped to the end).
  void InsertChild(std::size_t index, std::unique_ptr<ReportRecord> child) {
    if (!child) return;
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  }
  std::size_t GetChildCount() const { return children_.size(); }
  // Null past the last child.
  ReportRecord* GetChild(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
  }
  std::vector<const ReportRecord*> GetChildren() const {
    std::vector<const ReportRecord*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    return out;
  }

 private:
  void MakeItem(std::size_t index) const;
  void MarkMade(std::size_t index) const;
  // Items [0, count) are still to be made.
  void MarkAllUnmade(std::size_t count);

  // Items are made on first use, also through the const accessors.
  mutable std::vector<std::unique_ptr<CDyncReportItem>> items_;
  std::vector<std::unique_ptr<ReportRecord>> children_;
  // The cells of the items still to be made, and the prototypes they are
  // made from. Which items are still to be made is a bit each: those of the
  // first 64 items in the record itself, read without a look elsewhere (a
  // re-fill asks it of every row it renumbers or sorts), the rest in words
  // of 64 beside it.
  static constexpr std::size_t kInlineFlags = 64;
  mutable std::vector<CellValue> cells_;
  mutable std::uint64_t unmade_first_ = 0;
  mutable std::vector<std::uint64_t> unmade_rest_;
  mutable std::size_t unmade_count_ = 0;
  mutable std::shared_ptr<const ReportPrototypes> prototypes_;
  // The window backend's row of the record while a grid window holds it:
  // found without a lookup.
  friend class ReportWindowBackend;
  WindowRecord* wrapper_ = nullptr;
};

// A column: its prototype item and how the header shows it.
struct ReportColumn {
  ReportColumn(std::unique_ptr<CDyncReportItem> prototype, int item_index, std::string caption,
               int width, bool auto_size = true, int icon_id = -1, bool sortable = true,
               bool visible = true, bool listed_in_menu = true)
      : prototype(std::move(prototype)),
        item_index(item_index),
        caption(std::move(caption)),
        width(width),
        auto_size(auto_size),
        icon_id(icon_id),
        sortable(sortable),
        visible(visible),
        listed_in_menu(listed_in_menu) {}

  std::unique_ptr<CDyncReportItem> prototype;  // moves to the control
  int item_index;
  std::string caption;  // the header text
  int width;            // 96-dpi pixels
  bool auto_size;
  int icon_id;
  bool sortable;
  bool visible;
  bool listed_in_menu;
  bool summary = false;
  int alignment = kAlignLeft;
  std::string menu_name;  // the name in the header menu when it differs
  CellKind cell_kind = kTextCell;  // the prototype's
  // The user edits the column's cells in place; with choices, through a
  // drop-down list of them. The grid tells the new text to the cell
  // listeners; the owner stores it.
  bool editable = false;
  std::vector<std::string> choices;
};

// What the core asks of the toolkit grid and its window.
class ReportRecordBackend {
 public:
  virtual ~ReportRecordBackend() = default;

  // The window: whether it exists, its numbered messages and its timers.
  virtual bool HasWindow() const = 0;
  virtual bool PostMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam) = 0;
  virtual bool SetTimer(unsigned id, std::chrono::milliseconds period) = 0;

  // Columns as the header shows them (the control keeps the prototypes).
  virtual void AddColumn(const ReportColumn& column) = 0;

  // The record list, in model order.
  virtual int GetRecordCount() const = 0;
  virtual ReportRecord& GetRecord(int position) = 0;
  virtual void InsertRecord(int position, std::unique_ptr<ReportRecord> record) = 0;
  // The records go in at `position` in their order, which is left empty of
  // them; one shift of the list for all of them where the backend can.
  virtual void InsertRecords(int position, std::vector<std::unique_ptr<ReportRecord>>& records) {
    for (auto& record : records) InsertRecord(position++, std::move(record));
    records.clear();
  }
  virtual std::unique_ptr<ReportRecord> RemoveRecordAt(int position) = 0;
  // Drops `count` records from `position` on (fewer past the end); one shift
  // of the list for all of them where the backend can.
  virtual void RemoveRecords(int position, int count) {
    for (; count > 0 && position < GetRecordCount(); --count) RemoveRecordAt(position);
  }
  virtual void RemoveAllRecords() = 0;
  // As RemoveAllRecords, handing the records to `out` where the backend can,
  // for records made in the same tick to reuse.
  virtual void TakeAllRecords(std::vector<std::unique_ptr<ReportRecord>>& /*out*/) {
    RemoveAllRecords();
  }
  // As RemoveRecords, handing the dropped records to `out` in their order,
  // for records made in the same tick to reuse.
  virtual void TakeRecords(int position, int count,
                           std::vector<std::unique_ptr<ReportRecord>>& out) {
    for (; count > 0 && position < GetRecordCount(); --count) {
      if (std::unique_ptr<ReportRecord> record = RemoveRecordAt(position))
        out.push_back(std::move(record));
    }
  }
  // The position of the record in the record list, -1 for none.
  virtual int GetRecordIndex(const ReportRecord* record) const = 0;

  // The displayed rows: the toolkit's rebuild (sort and regroup) and redraw.
  virtual void Populate() = 0;
  virtual void RedrawControl() = 0;
  virtual void AdjustScrollBars() = 0;
  virtual int GetRowCount() const = 0;
  virtual int GetTopRowIndex() const = 0;
  virtual void SetTopRow(int index) = 0;
  // The records of the data rows in display order (group rows left out).
  virtual std::vector<const ReportRecord*> GetDisplayedRecords() const = 0;
  // The record of summary row n as added since the last Populate; null when
  // there is none.
  virtual ReportRecord* GetSummaryRecord(std::size_t /*n*/) { return nullptr; }
  // Appends a summary row (a group row with one child row) after the rows.
  virtual void AddSummaryRow(const std::string& caption, std::unique_ptr<ReportRecord> record) = 0;

  // The item indices of the sort order, primary first.
  virtual const std::vector<int>& GetSortOrder() const = 0;

  // Focus and selection, by record position (-1 for none).
  virtual int GetFocusedRecordIndex() const = 0;
  virtual std::vector<int> GetSelectedRecordIndices() const = 0;
  // Selects exactly the rows of these records.
  virtual void SelectRecords(const std::vector<int>& positions) = 0;
  // The focused row by display position (-1 for none), and moving it.
  virtual int GetFocusedRowPosition() const = 0;
  virtual void SetFocusedRowPosition(int position) = 0;
  // No row selected and none focused.
  virtual void ClearSelection() = 0;
  // The record shown at a client point, -1 when no row is there.
  virtual int HitTestRecordIndex(CellPoint point) const = 0;

  // The mouse: whether the primary button (the left one, or the right one
  // when the buttons are swapped) is down now, and the cursor in client
  // coordinates.
  virtual bool IsPrimaryButtonDown() const = 0;
  virtual CellPoint GetCursorClientPosition() const = 0;
};

// The grid's look from the appearance colour table, for a text height in
// pixels.
struct ReportAppearance {
  ThemeColor selection_background;  // highlighted and selected rows
  ThemeColor selection_text;
  ThemeColor even_row_background;
  ThemeColor odd_row_background;  // also the control's background
  ThemeColor text;
  int row_height;
  int header_height;  // and the footer's
};
ReportAppearance GetReportAppearance(int text_height);

// How one cell is to be drawn beyond its item's own drawing.
struct ReportItemMetrics {
  bool has_text_color = false;
  ThemeColor text_color = 0;
  bool has_background = false;
  ThemeColor background = 0;
  bool bold = false;
};

class ReportCellEventListener : public LinkableObject<0> {
 public:
  virtual ~ReportCellEventListener() = default;
  virtual void on_cell_click(int /*row*/, int /*column*/) {}
  virtual void on_cell_right_click(int /*row*/, int /*column*/) {}
  virtual void on_cell_double_click(int /*row*/, int /*column*/) {}
  virtual void on_row_enter(int /*row*/) {}
  // The user ticked or unticked a check-box cell (a click in it, or Space
  // on the focused row); the owner changes the value, the grid does not.
  virtual void on_cell_check(int /*row*/, int /*column*/) {}
  // The user's new text for a cell of an editable column, by record
  // position: the row the edit was begun in, by whatever means.
  virtual void on_cell_value_changed(int /*row*/, int /*column*/, const std::string& /*text*/) {}
};

class ReportFocusedRowListener : public LinkableObject<0> {
 public:
  virtual ~ReportFocusedRowListener() = default;
  virtual void on_focused_row_changed(int /*row*/) {}
};

class ReportMouseListener : public LinkableObject<0> {
 public:
  virtual ~ReportMouseListener() = default;
  virtual void on_left_button_down(unsigned /*flags*/, CellPoint /*point*/) {}
  virtual void on_left_button_up(unsigned /*flags*/, CellPoint /*point*/) {}
  virtual void on_mouse_move(unsigned /*flags*/, CellPoint /*point*/) {}
};

class ReportMetricsListener : public LinkableObject<0> {
 public:
  virtual ~ReportMetricsListener() = default;
  virtual void on_item_metrics(int /*record*/, int /*column*/, int /*child*/,
                               ReportItemMetrics& /*metrics*/) {}
};

class ReportCtrlBase : public ReportDataModel::ChangeListener,
                       public SubjectSourceImpl<ReportCellEventListener>,
                       public SubjectSourceImpl<ReportFocusedRowListener>,
                       public SubjectSourceImpl<ReportMouseListener>,
                       public SubjectSourceImpl<ReportMetricsListener> {
 public:
  static constexpr unsigned kApplyChangesMessage = 4850;
  static constexpr unsigned kRefreshTimer = 22800;

  using SummaryFunction = std::function<void(std::vector<CellValue>&)>;
  struct SummaryRowDefinition {
    std::string caption;
    SummaryFunction values;
  };
  struct ChangeQueueEntry {
    ReportChangeRecord change;
    // Inserts: the inserted rows. Updates: the cells of [first_cell, end
    // column) of each row (the cells before are not needed).
    std::vector<ReportDataModel::Row> rows;
    std::uint32_t first_cell = 0;
    // An update of rows that all hold its span: instead of `rows`, the
    // span's cells of each row one after the other, `flat_width` a row.
    std::vector<CellValue> cells;
    std::uint32_t flat_width = 0;
    // An insert whose rows are read from `source` when it is applied, not
    // copied when it is queued: where they are in the model now, and each
    // cell the model wrote since, with the value it had when inserted (for
    // a cell written twice, the older value counts).
    struct SavedCell {
      std::uint32_t row;  // from the insert's first row
      std::uint32_t cell;
      CellValue value;
    };
    const ReportDataModel* source = nullptr;
    std::uint32_t source_first = 0;
    std::vector<SavedCell> saved;
  };

  ReportCtrlBase(std::string settings_name, ReportRecordBackend& backend);
  ~ReportCtrlBase() override;
  ReportCtrlBase(const ReportCtrlBase&) = delete;
  ReportCtrlBase& operator=(const ReportCtrlBase&) = delete;

  // Listeners of each kind attach and detach by their type.
  using SubjectSourceImpl<ReportCellEventListener>::attach;
  using SubjectSourceImpl<ReportFocusedRowListener>::attach;
  using SubjectSourceImpl<ReportMouseListener>::attach;
  using SubjectSourceImpl<ReportMetricsListener>::attach;
  using SubjectSourceImpl<ReportCellEventListener>::detach;
  using SubjectSourceImpl<ReportFocusedRowListener>::detach;
  using SubjectSourceImpl<ReportMouseListener>::detach;
  using SubjectSourceImpl<ReportMetricsListener>::detach;

  const std::string& GetSettingsName() const { return settings_name_; }

  // Setup. A caption with a "#" is split there: the header shows the part
  // before, the header menu the part after (" #Arrow").
  void AddColumn(ReportColumn column, int alignment, bool summary);
  const ReportColumn* GetColumn(int item_index) const;
  std::size_t GetPrototypeCount() const { return prototypes_->size(); }
  void SetKeepSelection(bool keep) { keep_selection_ = keep; }
  bool GetKeepSelection() const { return keep_selection_; }
  void SetKeepFocusedRow(bool keep) { keep_focused_row_ = keep; }
  void ShowSummaryRow(bool show);
  bool IsSummaryRowShown() const { return show_summary_rows_; }
  void StartRefreshTimer(std::chrono::milliseconds period);
  // Runs at each paint tick before the summary rows are brought up to date
  // (an owner's strip of totals).
  void SetPaintTickHandler(std::function<void()> handler) { tick_handler_ = std::move(handler); }
  // The paint tick: the handler, then the summary rows' values when rows
  // changed since the last tick, written into the summary records in place
  // (computed once per tick however many rows changed).
  void OnPaintTick();
  // How many times the summary rows' values were computed.
  std::uint64_t GetSummaryComputations() const { return summary_computations_; }
  // An empty function stands for CalcSummaryValues; a position of an
  // existing definition replaces it, any other appends.
  void AddSummaryRow(std::string caption, SummaryFunction values, std::size_t position);
  const std::vector<SummaryRowDefinition>& GetSummaryRows() const { return summary_rows_; }

  // Queries.
  bool HasSummaryRows() const { return show_summary_rows_ && !summary_rows_.empty(); }
  int GetFirstOrderedColumnIndex() const;
  int GetFocusedRowIndex() const { return backend_.GetFocusedRecordIndex(); }
  std::vector<int> GetSelectedRowIndices() const;
  int GetRowIndexOfRecord(const ReportRecord* record) const {
    return backend_.GetRecordIndex(record);
  }
  int HitTestRowIndex(CellPoint point) const { return backend_.HitTestRecordIndex(point); }
  bool IsPointOffRows(CellPoint point) const { return HitTestRowIndex(point) < 0; }
  std::size_t GetQueuedChangeCount() const { return queue_end_ - queue_head_; }
  bool IsQuietSinceLastTick() const { return quiet_since_last_tick_; }

  // The model's changes: queued, one message 4850 per call. An update of a
  // row whose last update still waits joins it; a queue far longer than the
  // model's rows becomes one re-fill: the queue stays bounded by what the
  // grid shows however far the interface falls behind.
  void on_data_changed(const ReportDataModel& model,
                       const ReportDataModel::Changes& changes) override;
  // Inserted rows still to be read from the model are kept as they were
  // inserted: a change about to move them is the moment to copy them, one
  // about to write their cells to keep the cells' values.
  void on_data_changing(const ReportDataModel& model, const ReportChangeRecord& change) override;
  void on_listening_ends() override;
  // A grid that joins a model holding rows shows them (in place of any
  // records it held), as one change applied at the next message 4850.
  void on_listening_starts(const ReportDataModel& model) override;
  // The model the grid listens to, null for none.
  const ReportDataModel* GetListenedModel() const { return listened_; }
  // The rows of the model listened to, in place of the records the grid
  // holds: for a grid whose window came after it joined its model (its
  // changes until then were not queued). Nothing without a window or rows.
  void TakeListenedRows();
  void OnDataChanged(const ReportDataModel& model, const ReportDataModel::Changes& changes) {
    on_data_changed(model, changes);
  }
  // Message 4850: applies the whole queue.
  void OnApplyDataChanges();
  // The window's numbered messages and timers. False for those that are not
  // the control's (they go to the toolkit). Nothing escapes: a failure is
  // logged.
  bool OnWindowMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam);
  bool OnTimer(unsigned id);

  // The toolkit's rebuild, then the summary rows and the top-row rule.
  virtual void Populate();

  std::unique_ptr<ReportRecord> BuildRecord(const ReportDataModel::Row& row) const;
  // Items [first, end) of the record get the cells of `row`, which starts at
  // item `row_offset`.
  static void UpdateRecordItems(ReportRecord& record, const ReportDataModel::Row& row,
                                std::size_t first, std::size_t end, std::size_t row_offset = 0);
  static void UpdateRecordItems(ReportRecord& record, std::span<const CellValue> row,
                                std::size_t first, std::size_t end, std::size_t row_offset = 0);

  // Selects the records with a text cell that contains `text`, ignoring case.
  void FindAndSelect(const std::string& text);

  // The toolkit asks how to draw a cell: record position in its list, the
  // parent row's index for a child row (-1 for none), the column. Only while
  // no change is queued (positions and model rows agree only then).
  void QueryItemMetrics(const ReportRecord* record, int parent_row_index, int column_item_index,
                        ReportItemMetrics& metrics);
  // The same for a record whose position the caller knows (-1 for none):
  // the grid asks for every cell in view at every paint.
  void QueryItemMetricsAt(int position, int parent_row_index, int column_item_index,
                          ReportItemMetrics& metrics);
  virtual void NotifyItemMetrics(int record_index, int column_item_index, int child_index,
                                 ReportItemMetrics& metrics);
  void NotifyFocusedRow();

  // Keys after the toolkit handled them: Enter tells the cell listeners of
  // the focused row; Space does too and then moves the focus to the next
  // row, from the last one back to the first.
  void OnKeyDown(int key);
  // The grid lost the keyboard focus: unless the selection is kept, nothing
  // stays selected or focused, and the focused-row listeners hear of it
  // when a row was focused.
  void OnKillFocus();
  // Mouse events after the toolkit handled them. When the toolkit consumed
  // the release of a press (the button is up again by the time the press is
  // handled), the release is told too, at the cursor's position, so that
  // listeners always see one.
  void OnLeftButtonDown(unsigned flags, CellPoint point);
  void OnLeftButtonUp(unsigned flags, CellPoint point);
  void OnMouseMove(unsigned flags, CellPoint point);
  // Clicks on a cell: record position and column item index, -1 for none.
  void OnReportClick(int row, int column);
  void OnReportRClick(int row, int column);
  void OnReportDblClick(int row, int column);
  void OnReportCheck(int row, int column);
  void OnReportValueChanged(int row, int column, const std::string& text);
  // Whether a cell of an editable column may be edited now (all, unless an
  // owner locks some).
  virtual bool CanEditCell(int /*row*/, int /*column*/) const { return true; }

  // The default value function of summary rows: sums the summary columns
  // over the displayed rows. A column whose cells cannot be summed (mixed
  // alternatives) is left out; its summary cell shows empty.
  virtual void CalcSummaryValues(std::vector<CellValue>& cells);
  void RebuildSummaryRows();
  // The cells of one summary row by its value function; false (logged) when
  // the function failed.
  bool ComputeSummaryRow(const SummaryRowDefinition& definition, std::vector<CellValue>& cells);
  std::unique_ptr<ReportRecord> BuildSummaryRecord(const std::vector<CellValue>& cells) const;

  // Re-stores every item's value, so that items re-format with changed
  // settings, then repopulates.
  void RefreshItemValues();

  // The grid's saved views (kind = settings name), "Default" first.
  virtual void GetTemplateGroup(TemplateList& list);
  // After the set of visible columns or the column layout changed.
  virtual void OnColumnsChanged() {}

 protected:
  ReportRecordBackend& backend() { return backend_; }

 private:
  // `last`: the last record of its call, so that the model's rows are where
  // the record says (an insert is then read from the model when applied).
  void Queue(const ReportDataModel& model, const ReportChangeRecord& change, bool last);
  // The entry takes the change and the cells it carries (n rows) from the
  // model.
  void FillEntry(ChangeQueueEntry& entry, const ReportDataModel& model,
                 const ReportChangeRecord& change, std::size_t n);
  // The queued update of that one row that no later queued change passes
  // over, or null.
  ChangeQueueEntry* PendingUpdateOf(std::uint32_t row);
  // The whole queue becomes one removal of every record and one insert of
  // the model's rows.
  void CollapseQueue(const ReportDataModel& model);
  // An insert read from the model gets its rows copied now, as they were
  // inserted.
  void CopyInsertedRows(ChangeQueueEntry& entry);
  // The cells an update entry holds for its row k.
  static std::span<const CellValue> UpdatedCells(const ChangeQueueEntry& entry, int k);
  void ForgetSource(ChangeQueueEntry& entry);
  // An insert's rows go into its records: the entry is spent.
  void ApplyEntry(ChangeQueueEntry& entry, bool& need_populate, bool& rows_removed);
  // Drops the records of [first, end) in one go.
  void RemoveSpan(int first, int end, bool& need_populate, bool& rows_removed);
  ChangeQueueEntry& NextQueueEntry();
  void ResetQueue();
  bool IsQueueEmpty() const { return queue_head_ == queue_end_; }

  std::string settings_name_;
  ReportRecordBackend& backend_;
  // Shared with the records whose items are still to be made: a column
  // added then changes a copy, and those records keep the prototypes they
  // were given, as records whose items were made keep their items.
  std::shared_ptr<ReportPrototypes> prototypes_ = std::make_shared<ReportPrototypes>();
  // The records dropped while a tick's changes are applied, for the rows
  // added in the same tick; the rest go when the tick's changes are done.
  std::vector<std::unique_ptr<ReportRecord>> spare_records_;
  // The records of an insert on their way into the grid (kept for its
  // storage: a re-fill inserts a thousand at once).
  std::vector<std::unique_ptr<ReportRecord>> inserting_;
  std::vector<ReportColumn> columns_;  // their prototypes moved into prototypes_
  std::vector<int> column_of_item_;    // item index -> position in columns_, -1
  bool show_summary_rows_ = false;
  bool summary_stale_ = false;
  std::uint64_t summary_computations_ = 0;
  std::function<void()> tick_handler_;
  bool keep_selection_ = true;
  bool keep_focused_row_ = true;
  bool quiet_since_last_tick_ = true;
  std::vector<SummaryRowDefinition> summary_rows_;
  // The change queue: entries [queue_head_, queue_end_) wait, in order.
  // The entries past them are applied ones kept for their row storage, which
  // the next changes reuse, so that queuing allocates nothing once warm. A
  // deque: appending keeps references to the entries valid.
  std::deque<ChangeQueueEntry> queue_;
  std::size_t queue_head_ = 0;
  std::size_t queue_end_ = 0;
  // How many queued inserts are still to be read from their model.
  std::size_t unread_inserts_ = 0;
  const ReportDataModel* listened_ = nullptr;
  // By model row, the queued update of that row alone that a later update
  // of it joins; valid only in the current generation, which every other
  // queued change (and every emptying of the queue) ends.
  struct PendingRow {
    std::uint64_t generation = 0;
    std::size_t entry = 0;
  };
  std::vector<PendingRow> pending_rows_;
  std::uint64_t pending_generation_ = 1;
  // Columns whose summary failed in the current computation, and those
  // whose failure was already logged.
  std::vector<bool> summary_failed_;
  std::set<int> summary_failure_logged_;
};

}  // namespace widget
