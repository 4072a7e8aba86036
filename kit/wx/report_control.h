// The kit's report grid: a header over a scrolled body that draws only the
// rows in view, through the drawing layer (so the same drawing can go into an
// off-screen image). Its records are the owner's: each answers for the cells
// of its item indices (caption, order, drawing, what it shows now). Changes
// reach the screen cell by cell: a changed cell invalidates its rectangle,
// and every invalidation waits for the next paint tick, so that however many
// changes arrive in between, the body is painted at most once per tick.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "kit/report_sort.h"
#include "kit/wx/canvas.h"

class wxCheckListBox;
class wxCommandEvent;
class wxHeaderCtrlEvent;
class wxWindowDestroyEvent;

namespace kit {

class PropExchange;

enum class ReportAlignment { Left = 0, Center = 1, Right = 2 };

// What a column's cells are: text, a check box the user ticks (a click
// anywhere in the cell, or Space on the focused row), or an image of the
// grid's image list.
enum class ReportCellKind { Text = 0, CheckBox = 1, Icon = 2 };

// How one cell is drawn; the metrics hook may change any of it.
struct ReportCellMetrics {
  wxColour text;
  wxColour background;
  bool bold = false;
  // The hook chose the text colour: it wins over the item's own.
  bool text_chosen = false;
};

// One cell being drawn.
struct ReportItemDraw {
  Canvas& canvas;
  wxRect rect;  // the cell, grid line excluded
  int item = 0;
  ReportAlignment alignment = ReportAlignment::Left;
  const ReportCellMetrics& metrics;
  const wxFont& font;
  bool selected = false;
  double scale = 1.0;  // screen pixels per 96-dpi pixel
  ReportCellKind kind = ReportCellKind::Text;
  const std::vector<wxBitmap>* icons = nullptr;  // the grid's image list
};

// What the records of a control share with it: the base of their numbers
// (see ReportRecord) and whether the rows still show them as the last
// Populate left them, apart from records put on top since.
struct ReportListState {
  int base = 0;
  bool rows_in_step = true;
};

// One record: the cells of a row, by the columns' item indices. A record may
// hold child records, shown as rows under it while it is expanded, behind an
// expander in the tree column; children may hold children of their own.
class ReportRecord {
 public:
  virtual ~ReportRecord() = default;
  virtual std::string GetCaption(int item) const = 0;
  // What the cell sorts by (see ReportSortValue), read once per cell before
  // a sort; for a Caption value the caption goes into `caption`. The base
  // sorts by the caption.
  virtual ReportSortValue GetSortValue(int item, std::string& caption) const;
  // Draws the cell over its background; the base draws the caption.
  virtual void DrawItem(const ReportItemDraw& draw) const;
  // Appends what the cell shows now to `key`: a cell whose key changed since
  // it was last looked at is repainted. The base appends the caption.
  virtual void AppendPaintKey(int item, std::string& key) const;
  // The width the cell's content needs, in screen pixels; the base measures
  // the caption.
  virtual int MeasureItem(int item, Canvas& canvas) const;
  // A check-box cell: whether it is ticked, and the user's tick or untick
  // (records whose owner keeps the state elsewhere leave it to the owner,
  // who hears of it through on_check_toggled). The base: never ticked.
  virtual bool IsChecked(int item) const;
  virtual void SetChecked(int item, bool checked);
  // An icon cell: the index into the grid's image list, -1 for none (the
  // base).
  virtual int GetIcon(int item) const;

  // The record's position in its parent's child list, or in the control's
  // record list for a top-level record; -1 when in none.
  int GetIndex() const { return list_ ? index_ - list_->base : index_; }

  // --- child records ---
  // Children given here (before the record goes into the control, or while
  // it is there) show at the control's next Populate; removing, replacing
  // and moving go through the control, which keeps its rows in step.
  void AddChild(std::unique_ptr<ReportRecord> child);
  void InsertChild(int index, std::unique_ptr<ReportRecord> child);
  int GetChildCount() const { return static_cast<int>(children_.size()); }
  bool HasChildren() const { return !children_.empty(); }
  ReportRecord& GetChild(int index) { return *children_[static_cast<std::size_t>(index)]; }
  const ReportRecord& GetChild(int index) const {
    return *children_[static_cast<std::size_t>(index)];
  }
  // Null for a top-level record.
  ReportRecord* GetParent() const { return parent_; }
  // 0 for a top-level record, 1 for its children, and so on.
  int GetDepth() const;
  // Whether its children are shown (set through the control once it holds
  // the record; before, the record starts so).
  bool IsExpanded() const { return expanded_; }
  void SetExpandedBeforeInsert(bool expanded) { expanded_ = expanded; }

 private:
  friend class ReportControl;
  void RenumberChildren(std::size_t from);
  // A top-level record keeps its position plus the control's base, so that
  // records put on top of the list move every other one down without
  // touching them.
  int index_ = -1;
  ReportListState* list_ = nullptr;
  ReportRecord* parent_ = nullptr;
  bool expanded_ = false;
  std::vector<std::unique_ptr<ReportRecord>> children_;
};

// One cell of the strip below a grid's rows: filled with `background`, the
// text centred in `text_colour` when the cell less a margin each side (5
// 96-dpi pixels) leaves the text at least 20 wide, then framed in `frame`
// one pixel outside it left, right and below, so that neighbouring cells
// share their borders.
void DrawStripCell(Canvas& canvas, const wxRect& cell, const std::string& text,
                   const wxColour& text_colour, const wxColour& background, const wxColour& frame,
                   const wxFont& font, double scale);

// The base draws a caption in a cell the way every item does: aligned,
// vertically centred, clipped, with a small indent.
void DrawReportCaption(const ReportItemDraw& draw, const std::string& caption, const wxRect& rect,
                       const wxColour& colour);
// Every check box and cell image of the grids is drawn by these: the box
// (13 pixels at most, shrunk to the cell) placed by the alignment, ticked or
// not; the image placed the same way, nothing for an index outside the list.
wxRect ReportCheckBoxRect(const wxRect& cell, ReportAlignment alignment, double scale);
void DrawReportCheckBox(Canvas& canvas, const wxRect& cell, ReportAlignment alignment, bool checked,
                        double scale);
void DrawReportIcon(Canvas& canvas, const wxRect& cell, ReportAlignment alignment,
                    const std::vector<wxBitmap>& icons, int index, double scale);

struct ReportColumnInfo {
  int item = 0;
  std::string caption;
  int width = 80;  // 96-dpi pixels
  bool auto_size = true;
  bool sortable = true;
  bool visible = true;
  bool in_menu = true;
  ReportAlignment alignment = ReportAlignment::Left;
  std::string tooltip;
  std::string menu_name;  // the column chooser's name when it differs
  ReportCellKind kind = ReportCellKind::Text;
  // The user may edit the column's text cells in place (see EditCell);
  // with choices, the editor is a drop-down list of them instead of a text
  // box.
  bool editable = false;
  std::vector<std::string> choices;
};

// What the user may do with the columns through the header: hide them (its
// right-click menu, which is the way to the column chooser, and the field
// chooser list), drag them into another order, resize them, sort by them.
struct ReportHeaderPermissions {
  bool remove = true;
  bool reorder = true;
  bool resize = true;
  bool sort = true;
};

struct ReportSortKey {
  int item = 0;
  bool ascending = true;
  friend bool operator==(const ReportSortKey&, const ReportSortKey&) = default;
};

struct ReportColours {
  wxColour background{255, 255, 255};  // odd rows and the empty body
  wxColour alternate{245, 247, 250};   // even rows
  wxColour text{0, 0, 0};
  wxColour selection{51, 153, 255};
  wxColour selection_text{255, 255, 255};
  wxColour grid_line{220, 224, 230};
  wxColour group_background{232, 236, 242};
  wxColour group_text{0, 0, 0};
};

// What painting cost so far: body paints, cells drawn in all of them, and
// the cells of the last paint. Exposes are the paints no paint tick asked
// for (the window shown or uncovered, also when the toolkit merged such an
// area into a tick's paint; a focus, selection or column change); they are
// counted in the totals too.
struct ReportPaintCounters {
  std::uint64_t paints = 0;
  std::uint64_t cells_drawn = 0;
  std::uint64_t last_paint_cells = 0;
  std::uint64_t expose_paints = 0;
  std::uint64_t expose_cells = 0;
};

class ReportControl : public wxWindow {
 public:
  // The period every report grid waits at most between a change and its
  // paint (100 ms unless set).
  static std::chrono::milliseconds PaintTick();
  static void SetPaintTick(std::chrono::milliseconds tick);

  ReportControl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
  ~ReportControl() override;

  // --- columns ---
  // Adds a column (or replaces the one of the same item); returns its index.
  // A new column starts at least as wide as the header needs to show its
  // caption whole; a replacing one keeps the width it brings.
  int AddColumn(ReportColumnInfo column);
  int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  // By column index (the order of adding), or by item; null for none.
  const ReportColumnInfo* GetColumn(int index) const;
  const ReportColumnInfo* FindColumn(int item) const;
  // Column indices in display order, hidden ones included.
  const std::vector<int>& GetColumnOrder() const { return order_; }
  void SetColumnOrder(std::vector<int> order);
  void SetColumnVisible(int item, bool visible);
  // Width in 96-dpi pixels, taken as it is (the user's, a saved view's).
  void SetColumnWidth(int item, int width);
  // A width the column starts at, before the user or a saved view chose
  // one: widened where it would cut the caption.
  void SetColumnDefaultWidth(int item, int width);
  // What the header needs to show the column's caption whole (the caption
  // in the header's font, the header's margins and the room of the sort
  // arrow), in 96-dpi pixels; 0 for a blank caption.
  int GetCaptionWidth(int item) const;
  // The cells' and the header's alignment.
  void SetColumnAlignment(int item, ReportAlignment alignment);
  // The screen width of a column now (after fit into view).
  int GetColumnScreenWidth(int item) const;
  // The control's width, in screen pixels, that shows every shown column at
  // its own width beside the vertical scroll bar: what a pane holding the
  // grid needs so that no column sits past its right edge.
  int GetWholeColumnsWidth() const;
  // The shown columns whose caption the header cuts now (narrower on screen
  // than the caption needs), by item, in the columns' order.
  std::vector<int> GetCutCaptionColumns() const;
  // Best fit: the column becomes as wide as its widest caption (header
  // included) plus `indent` screen pixels.
  void BestFit(int item);
  // A hook for the width best fit measures, given the kit's own.
  std::function<int(int item, int width)> best_fit_width;
  // The drop-down choices of an editable column's editor, from its next
  // edit on (an open editor keeps those it offers).
  void SetColumnChoices(int item, std::vector<std::string> choices);
  // A grid of fixed columns (a settings page's) switches some off.
  void SetHeaderPermissions(const ReportHeaderPermissions& permissions);
  const ReportHeaderPermissions& GetHeaderPermissions() const { return permissions_; }
  // Auto-size columns share what is left of the client width.
  void SetFitIntoView(bool fit);
  bool IsFitIntoView() const { return fit_into_view_; }
  void SetFrozenColumns(int count);
  int GetFrozenColumns() const { return frozen_; }
  // The first shown column past the frozen ones: horizontal scrolling is by
  // whole columns, so the header never needs an offset.
  void SetLeftColumn(int position);
  // The first scrollable column in view (0: none scrolled away).
  int GetLeftColumn() const { return left_column_; }
  // Scrolls sideways the least that brings the columns of `first_item` to
  // `last_item` (in display order) into view; where they are wider than the
  // view, the last of them stays in view. Frozen columns need no scrolling.
  void EnsureColumnsVisible(int first_item, int last_item);
  // The column chooser: the in-menu columns with their shown names.
  std::vector<std::pair<int, std::string>> GetChooserColumns() const;
  // The field chooser list: the in-menu columns with check boxes, checked
  // while shown, kept in step with the columns; a toggle shows or hides its
  // column at once and tells on_columns_changed. The list stays the caller's
  // window; null (or the list's destruction) ends the link.
  void SetSubListCtrl(wxCheckListBox* list);
  wxCheckListBox* GetSubListCtrl() const { return sub_list_; }

  // --- records and rows ---
  int GetRecordCount() const { return static_cast<int>(records_.size()); }
  ReportRecord& GetRecord(int index) { return *records_[static_cast<std::size_t>(index)]; }
  const ReportRecord& GetRecord(int index) const {
    return *records_[static_cast<std::size_t>(index)];
  }
  void InsertRecord(int index, std::unique_ptr<ReportRecord> record);
  // The records go in at `index` in their order, with one shift of the
  // list; `records` is left empty.
  void InsertRecords(int index, std::vector<std::unique_ptr<ReportRecord>>& records);
  std::unique_ptr<ReportRecord> RemoveRecordAt(int index);
  // Takes `count` records out from `index` on (fewer past the end) with one
  // shift of the list and one pass over the rows; hands them back in order.
  std::vector<std::unique_ptr<ReportRecord>> RemoveRecords(int index, int count);
  void RemoveAllRecords();
  // Takes every top-level record out (with its children) and hands them
  // back in their order, as RemoveAllRecords empties the control: an owner
  // that shows a changing choice of records it keeps re-inserts them.
  std::vector<std::unique_ptr<ReportRecord>> ReleaseAllRecords();
  // Empties the control as RemoveAllRecords does (an edit under way is
  // cancelled), handing the records back in their order instead of deleting
  // them: an owner that refills the control at once reuses what they hold.
  std::vector<std::unique_ptr<ReportRecord>> TakeAllRecords();

  // In-place replacement: `record` takes the place of `old` (top level or a
  // child, wherever it sits), with old's children, expanded state, selection
  // and focus, and shows in old's row at once. Returns old (without its
  // children), null when old is not in the control.
  std::unique_ptr<ReportRecord> ReplaceRecord(const ReportRecord& old,
                                              std::unique_ptr<ReportRecord> record);
  // Removes a child of `parent` (with its own children); its rows go at once.
  std::unique_ptr<ReportRecord> RemoveChildAt(ReportRecord& parent, int index);
  // Re-parenting: moves a record that the control holds, with its children,
  // under `new_parent` (null: the top level) at `index` (clamped). False when
  // it would go under itself or one of its own children. Rows follow at the
  // next Populate.
  bool MoveRecord(ReportRecord& record, ReportRecord* new_parent, int index);

  // Rebuilds the rows: the records in sort order (stable), the children of
  // expanded ones under them in the same order, then the group rows appended
  // since are dropped. Invalidates the body.
  void Populate();

  // --- the row hierarchy ---
  // The column whose cells carry the expanders and the children's indent;
  // -1 (the start): the first shown column.
  void SetTreeColumn(int item);
  int GetTreeColumn() const { return tree_item_; }
  // The item of the column the expanders are in now, -1 for none shown.
  int GetShownTreeColumn() const;
  // Shows or hides the children of a record the control holds, in place (no
  // re-sort). Focus and selection on a row that folds away go to the record.
  void Expand(ReportRecord& record, bool expanded);
  // Every record with children, at every depth.
  void ExpandAll(bool expanded);
  // The depth of a row's record (0 for a top-level record or a group row).
  int GetRowDepth(int row) const;
  // The expander of a row in body coordinates (empty for a row whose record
  // has no children, or out of view).
  wxRect GetExpanderRect(int row) const;
  // Told after a record was expanded or collapsed by the user.
  std::function<void(const ReportRecord& record)> on_expanded_changed;
  // Appends a group row with its caption and one child row (a summary row).
  void AddGroupRow(const std::string& caption, std::unique_ptr<ReportRecord> child);
  // The record of the n-th group row that has one (in adding order since the
  // last Populate); null past them.
  ReportRecord* GetGroupChild(std::size_t n) const {
    return n < group_children_.size() ? group_children_[n].get() : nullptr;
  }

  // --- grouping by a column ---
  // Rows in groups: a caption row per caption of the first item's cells (in
  // the order the values first show in the sorted rows), its records under
  // it one level down (with their own children) while the group is expanded.
  // Empty: no groups. Rows follow at the next Populate.
  void SetGroupOrder(std::vector<int> items);
  const std::vector<int>& GetGroupOrder() const { return group_order_; }
  // Groups start expanded; a click on a group's caption row folds it or
  // opens it again (on_group_expanded_changed tells).
  void ExpandGroup(const std::string& caption, bool expanded);
  bool IsGroupExpanded(const std::string& caption) const;
  // What a group is known by when its caption shows figures that change
  // (a group's name and its proceeds at the last price): a folded group
  // stays folded as they change. Unset: the caption itself.
  std::function<std::string(const std::string& caption)> group_identity;
  // A group-by caption row (not a summary row's).
  bool IsGroupByRow(int row) const;
  std::function<void(const std::string& caption)> on_group_expanded_changed;
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  // The record of a row (a group row's caption row has none).
  const ReportRecord* GetRowRecord(int row) const;
  bool IsGroupRow(int row) const;
  // The records of the top-level data rows in display order (child rows and
  // group rows left out).
  std::vector<const ReportRecord*> GetDataRecords() const;

  // --- sorting ---
  const std::vector<ReportSortKey>& GetSortOrder() const { return sort_; }
  void SetSortOrder(std::vector<ReportSortKey> order);
  // What a click on a column header does: a sortable column becomes the only
  // key (or turns round when it is already the first); with `add` it is
  // added as the next key (or turns round when it is one).
  void SortByColumn(int item, bool add);

  // --- focus, selection, scrolling ---
  int GetFocusedRow() const;
  void SetFocusedRow(int row);
  const ReportRecord* GetFocusedRecord() const { return focused_; }
  bool IsRowSelected(int row) const;
  std::vector<int> GetSelectedRows() const;
  void SelectRows(const std::vector<int>& rows);
  // No row selected or focused; the owner is not told (it asked).
  void ClearSelection();
  void SetMultipleSelection(bool multiple) { multiple_selection_ = multiple; }
  void SetHideSelectionWhenUnfocused(bool hide) { hide_selection_unfocused_ = hide; }
  int GetTopRow() const { return top_row_; }
  void SetTopRow(int row);
  // Rows that fit in the body.
  int GetVisibleRowCount() const;
  void EnsureVisible(int row);
  // The row at a point of the body, -1 for none; the column's item too.
  int HitTestRow(wxPoint body_point) const;
  int HitTestItem(wxPoint body_point) const;
  // The screen rectangle of a cell in the body, empty when it is not in view.
  wxRect GetCellRect(int row, int item) const;

  // --- check boxes and images ---
  // The images of the icon cells, by index (one list per grid).
  void SetIcons(std::vector<wxBitmap> icons);
  std::vector<wxBitmap>& Icons() { return icons_; }
  const std::vector<wxBitmap>& Icons() const { return icons_; }
  // The user's tick: the record's SetChecked with the other state, the cell
  // repainted, then on_check_toggled. False for a row without a record or
  // an item that is not a check-box column.
  bool ToggleCheck(int row, int item);
  // After a click in a check-box cell or Space on the focused row (the
  // first shown check-box column), before on_click and on_key_down.
  std::function<void(int row, int item)> on_check_toggled;

  // --- editing in place ---
  // Opens the editor over a cell of an editable column (a text box, or a
  // drop-down list of the column's choices) holding the cell's caption, or
  // `initial` in its place (the character typed that began the edit). The
  // row is focused and scrolled into view first. False for a group row, a
  // column that is not editable or hidden, or a cell can_edit refuses.
  // F2 edits the focused row, typing a character does so starting from that
  // character, and a double click edits the cell clicked; in the focused
  // row the column last clicked is edited, else the first editable one
  // shown. Enter, or the editor losing the focus, commits; Esc cancels.
  bool EditCell(int row, int item, const std::string* initial = nullptr);
  bool IsEditing() const { return editor_ != nullptr; }
  wxWindow* GetEditor() const { return editor_; }
  // The cell being edited (-1 when none).
  int GetEditRow() const;
  int GetEditItem() const { return editor_ ? edit_item_ : -1; }
  // Closes the editor; a commit tells on_value_changed when the text
  // differs from the cell's caption. Focus goes back to the grid, on the
  // edited record's row.
  void CommitEdit();
  void CancelEdit();
  // Whether a cell of an editable column may be edited now (none: all).
  std::function<bool(const ReportRecord& record, int item)> can_edit;
  // A cell's own drop-down choices, asked as its edit opens; empty (or no
  // hook) leaves the column's.
  std::function<std::vector<std::string>(const ReportRecord& record, int item)> cell_choices;
  // The user's new text for a cell. The record is told by reference, so an
  // edit begun from the keyboard names the row it was begun in, whatever
  // was last clicked; the owner stores the value (or refuses it) and may
  // repopulate in here.
  std::function<void(ReportRecord& record, int item, const std::string& text)> on_value_changed;

  // --- look ---
  void SetRowHeight(int pixels);
  int GetRowHeight() const { return row_height_; }
  void SetHeaderHeight(int pixels);
  void SetColours(const ReportColours& colours);
  const ReportColours& GetColours() const { return colours_; }
  void SetGridFont(const wxFont& font);
  const wxFont& GetGridFont() const { return font_; }
  void SetGridLines(bool on) { SetGridLines(on, on); }
  // Lines between columns and between rows, each on or off.
  void SetGridLines(bool vertical, bool horizontal);
  bool HasVerticalGridLines() const { return vertical_lines_; }
  bool HasHorizontalGridLines() const { return horizontal_lines_; }
  void SetAlternateRows(bool on);
  // Called for each cell about to be drawn with the record, the record of
  // its group (null for a data row) and its item.
  std::function<void(const ReportRecord& record, const ReportRecord* group, int item,
                     ReportCellMetrics& metrics)>
      metrics_hook;

  // Drawn over the cells at the end of every body paint (and into the images
  // of DrawBody and DrawPendingPaint): an owner's marks on top of the rows,
  // such as the line where dragged rows would land. The toolkit draws only
  // in paint, so an owner never draws on the window; it asks for the
  // places its mark leaves and takes with RedrawOverlay.
  std::function<void(Canvas& canvas)> overlay_painter;
  // The body's rectangle repainted now, cells and overlay (nothing for an
  // empty one).
  void RedrawOverlay(const wxRect& rect);

  // --- repainting ---
  // Whole body at the next tick.
  void RedrawControl();
  // One cell at the next tick (nothing when it is not in view).
  void RedrawItem(int row, int item);
  // At the next tick, compares what each cell in view shows with what it
  // showed when last looked at and repaints the cells that changed.
  void RedrawChangedItems();
  const ReportPaintCounters& GetPaintCounters() const { return counters_; }
  // A tick is due or its paint has not come yet.
  bool IsRepaintPending() const { return tick_.IsRunning() || awaiting_paint_; }
  // Draws the body as it is now into an image of the body's size.
  void DrawBody(OffscreenImage& image);
  // Runs the paint tick now, but draws what it asks for into an image of the
  // body's size instead of the window: the changed cells it finds, the
  // pieces invalidated or the whole body, as the window's paint would (the
  // image keeps its other pixels). False when nothing was pending.
  bool DrawPendingPaint(OffscreenImage& image);
  wxWindow* GetBody() const;
  wxWindow* GetHeader() const;

  // --- the strip below the rows ---
  // Up to a few bars below the body (the owner's summaries of what the grid
  // shows), each as high as a row, so the strip follows the rows' height;
  // `painter` draws them into the strip's rectangle. No bars, no painter or
  // no rows: the strip takes no room.
  void SetStripBars(int bars);
  int GetStripBars() const { return strip_bars_; }
  std::function<void(Canvas& canvas, const wxRect& strip)> strip_painter;
  // The strip's height now, in screen pixels.
  int GetStripHeight() const;
  // Repaints the strip at the next paint tick.
  void RedrawStrip();
  wxWindow* GetStrip() const;
  // Draws the strip as it is now into an image of its size.
  void DrawStrip(OffscreenImage& image);
  std::uint64_t GetStripPaintCount() const { return strip_paints_; }

  // --- the footer row ---
  // One row pinned below the rows, above the strip, so that it never scrolls
  // with them: a text merged over all columns, centred and wrapped to the
  // grid's width, as many lines high as the text needs (one row at least).
  // An empty text takes the row away.
  void SetFooterText(std::string text);
  const std::string& GetFooterText() const { return footer_text_; }
  // The footer's height now, in screen pixels (0 without a text).
  int GetFooterHeight() const { return footer_height_; }
  // The footer's lines as they are drawn at a width of the grid (screen
  // pixels).
  std::vector<std::string> GetFooterLines(int width) const;
  wxWindow* GetFooter() const;
  // Draws the footer as it is now into an image of its size.
  void DrawFooter(OffscreenImage& image);

  // --- printing: the same cells on a page, in the page's units ---
  // The shown columns' items in display order (hidden ones left out;
  // horizontal scrolling does not apply to paper).
  std::vector<int> GetPrintColumns() const;
  // A column's width on a page `total_width` wide: with fit into view the
  // auto-size columns share what the others leave, as on screen; otherwise
  // its own width.
  int GetColumnPrintWidth(int item, int total_width) const;
  // Heights in 96-dpi pixels.
  int GetPrintHeaderHeight() const;
  int GetPrintRowHeight() const;
  // The column headers across the rectangle, and the cells of one row (a
  // group row: its caption across). Selection and focus are not printed.
  void PrintHeader(Canvas& canvas, const wxRect& rect) const;
  void PrintRow(Canvas& canvas, int row, const wxRect& rect) const;

  // --- column state (widths, order, visibility, sort) ---
  void ExchangeColumnState(PropExchange& exchange);

  // --- what the owner hears ---
  std::function<void(int row, int item)> on_click, on_right_click, on_double_click;
  std::function<void(int item)> on_header_right_click;
  std::function<void()> on_focused_row_changed;
  // The sort order changed at a header click; the owner rebuilds the rows
  // (Populate), which the control does itself when no one listens, so that
  // a click sorts once.
  std::function<void()> on_sort_changed;
  // The user showed or hid a column through the field chooser list.
  std::function<void()> on_columns_changed;
  // After the control handled them.
  std::function<void(int key)> on_key_down;
  std::function<void()> on_kill_focus;
  // At each paint tick, before the changed cells are taken: what an owner
  // shows once per tick (a folder's totals) is brought up to date here.
  std::function<void()> on_tick;
  // The flags the three mouse handlers are given.
  static constexpr unsigned kLeftButtonFlag = 0x1;
  static constexpr unsigned kShiftFlag = 0x4;
  static constexpr unsigned kControlFlag = 0x8;
  static constexpr unsigned kAltFlag = 0x20;
  std::function<void(unsigned flags, wxPoint point)> on_left_down, on_left_up, on_mouse_move;

 private:
  class Body;
  class Header;
  class Strip;
  class Footer;
  void UpdateStrip();
  void UpdateFooter();
  // The footer's margin left and right of its text, in screen pixels.
  int FooterMargin() const;
  void PaintFooter(Canvas& canvas, const wxRect& rect) const;
  struct Row {
    ReportRecord* record = nullptr;       // null for a group caption row
    const ReportRecord* group = nullptr;  // a group's child: the group's child record itself
    std::string caption;
    int depth = 0;          // of a child record
    bool group_by = false;  // the caption row of a group of the group order
  };
  struct ColumnGeometry {
    int item;
    int left;
    int width;
    ReportAlignment alignment;
    ReportCellKind kind = ReportCellKind::Text;
  };

  void Renumber(std::size_t from);
  // The order rows show a list of sibling records in.
  std::vector<std::uint32_t> SortedOrder(const std::vector<std::unique_ptr<ReportRecord>>& list,
                                         ReportRowSorter& sorter) const;
  // Appends the rows of the children of `record` (expanded ones' children
  // too) to `out`.
  template <class Rows>
  void AppendChildRows(ReportRecord& record, int depth, Rows& out);
  // Populate's short way: records were only put on top since the last one.
  bool PopulateFront();
  // Drops the rows, selection and focus of a record and its children.
  void ForgetSubtree(const ReportRecord& record);
  int FindRow(const ReportRecord* record) const;
  int ExpanderWidth() const;
  void ToggleAt(int row, wxPoint body_point);
  // The first shown check-box column's item, -1 for none.
  int FirstCheckBoxItem() const;
  void UpdateHeader();
  void UpdateScrollBars();
  // What a scroll bar was last set to (-1: unknown).
  struct ScrollBarState {
    int position = -1;
    int thumb = -1;
    int range = -1;
    friend bool operator==(const ScrollBarState&, const ScrollBarState&) = default;
  };
  ScrollBarState vertical_bar_, horizontal_bar_;
  std::vector<ColumnGeometry> ShownColumns() const;
  int ShownPosition(int column_index) const;  // -1 when scrolled away or hidden
  // Whether column `c` at `position` of the order is shown (not hidden, not
  // scrolled away).
  bool ShownAt(const ReportColumnInfo& c, int position) const {
    return c.visible && !(position >= frozen_ && position < frozen_ + left_column_);
  }
  int ScreenWidth(const ReportColumnInfo& column) const;
  // Every column's screen width, by index in columns_ (one pass for all:
  // fit into view shares the room among the auto-size columns together).
  std::vector<int> ScreenWidths() const;
  // GetCaptionWidth of a caption, in screen pixels and in 96-dpi pixels.
  int CaptionScreenWidth(const std::string& caption) const;
  int CaptionWidth(const std::string& caption) const;
  void Paint(Canvas& canvas, const wxRegion* update);
  std::vector<ColumnGeometry> PrintColumns(const wxRect& rect) const;
  void DrawGroupRow(Canvas& canvas, const Row& r, const wxRect& rect, double scale) const;
  // How a cell of a data row looks: the row's colours, then the hook's.
  ReportCellMetrics CellMetrics(const Row& r, int row, int item, bool selected) const;
  // A whole cell with its grid lines, as a page prints it.
  void DrawCell(Canvas& canvas, const Row& r, int row, const wxRect& cell,
                const ColumnGeometry& column, bool selected, double scale, int tree_column) const;
  // What a cell shows over its background: the expander's room in the
  // tree column, then the record's drawing.
  static void AddGridLine(std::vector<wxRect>& lines, const wxRect& line);
  void FillGridLines(Canvas& canvas);
  void AddFill(const wxRect& rect, const wxColour& colour);
  void FillBackgrounds(Canvas& canvas);
  void DrawCellContent(Canvas& canvas, const Row& r, wxRect inner, const ColumnGeometry& column,
                       const ReportCellMetrics& metrics, bool selected, double scale,
                       int tree_column) const;
  void InvalidateRect(const wxRect& rect);
  void InvalidateBody();
  void ScheduleTick();
  // The tick's work before the toolkit is asked to paint: the changed cells
  // found, what to paint put in painting_ (empty: the whole body). False
  // when nothing is to be painted.
  bool TakeTickPaint();
  // Joins pieces of the same columns in neighbouring rows.
  static void JoinColumnPieces(std::vector<wxRect>& pieces);
  void OnTick();
  // Appends what decides a cell's look to `key`: the record's paint key,
  // the colours and font the row and the hook give it, selection and focus,
  // the tree column's expander; a group row's caption.
  // `metrics` as CellMetrics gives them (none for a group row).
  void AppendLookKey(const Row& r, const ColumnGeometry& column, const ReportCellMetrics* metrics,
                     bool selected, std::string& key) const;
  // A colour as it goes into a look key.
  std::uint32_t KeyColour(const wxColour& colour) const;
  // The cells whose looks are kept: the shown columns that reach into the
  // body, and the row slots from the top row.
  std::vector<ColumnGeometry> LookColumns() const;
  int LookSlots() const;
  // Compares what each cell in view shows now with its kept look and
  // invalidates the cells that changed; with no kept looks (or another
  // count of cells) it asks for a whole paint, which records them.
  void CheckChangedCells();
  // Takes the look of each cell in view into keys_ (of their count),
  // invalidating those whose look changed when asked to.
  void LookAtCellsInView(const std::vector<ColumnGeometry>& columns, int slots, bool invalidate);
  void MoveFocus(int row, bool extend, bool toggle);
  void OnHeaderClick(wxHeaderCtrlEvent& event);
  void OnHeaderRightClick(wxHeaderCtrlEvent& event);
  void OnHeaderResize(wxHeaderCtrlEvent& event);
  void OnHeaderReorder(wxHeaderCtrlEvent& event);
  void OnBodyKey(wxKeyEvent& event);
  void OnBodyMouse(wxMouseEvent& event);
  void OnBodyScroll(wxScrollWinEvent& event);
  void OnBodySize(wxSizeEvent& event);
  void NotifyFocus();
  void SyncSubList();
  void OnSubListToggle(wxCommandEvent& event);
  void OnSubListDestroy(wxWindowDestroyEvent& event);
  void OnBodyChar(wxKeyEvent& event);
  // The column an edit of the row starts in: the last clicked one when it
  // is editable in that row, else the first editable one shown (-1: none).
  int EditItemOf(int row) const;
  std::vector<std::string> ChoicesOf(const ReportRecord& record,
                                     const ReportColumnInfo& column) const;
  void CloseEditor(bool commit);
  void PlaceEditor();

  Header* header_ = nullptr;
  Body* body_ = nullptr;
  Strip* strip_ = nullptr;
  Footer* footer_ = nullptr;
  std::string footer_text_;
  int footer_height_ = 0;
  int strip_bars_ = 0;
  int strip_height_ = 0;
  bool strip_dirty_ = false;
  std::uint64_t strip_paints_ = 0;
  std::vector<ReportColumnInfo> columns_;
  std::vector<int> order_;
  std::vector<wxBitmap> icons_;
  std::deque<std::unique_ptr<ReportRecord>> records_;
  // The rows show the records as the last Populate left them, but for
  // `front_pending_` records put on top since (the short way of Populate),
  // while list_.rows_in_step holds and the last Populate had no sort.
  ReportListState list_;
  std::size_t front_pending_ = 0;
  bool populated_unsorted_ = true;
  std::vector<std::unique_ptr<ReportRecord>> group_children_;
  std::deque<Row> rows_;
  std::vector<ReportRecord*> flat_records_;  // Populate's copy of records_, kept for its storage
  std::vector<ReportSortKey> sort_;
  ReportRowSorter sorter_;
  ReportRowSorter child_sorter_;
  int tree_item_ = -1;
  std::vector<int> group_order_;
  std::set<std::string> collapsed_groups_;
  // Puts the rows built into groups of the group order.
  void GroupRows();
  bool has_hierarchy_ = false;  // some record has children: the tree column keeps their room
  const ReportRecord* focused_ = nullptr;
  std::unordered_set<const ReportRecord*> selected_;
  int anchor_row_ = -1;
  bool multiple_selection_ = true;
  bool hide_selection_unfocused_ = true;
  int top_row_ = 0;
  int left_column_ = 0;
  int frozen_ = 0;
  bool fit_into_view_ = false;
  // Caption widths in screen pixels by caption text: the renderer's answer
  // is costly and fit into view asks on every layout. Forgotten when the
  // header's font or the DPI changes.
  mutable std::unordered_map<std::string, int> caption_screen_widths_;
  wxCheckListBox* sub_list_ = nullptr;
  ReportHeaderPermissions permissions_;
  wxWindow* editor_ = nullptr;
  ReportRecord* edit_record_ = nullptr;
  int edit_item_ = -1;
  bool closing_editor_ = false;
  int clicked_item_ = -1;
  int row_height_ = 18;
  bool vertical_lines_ = true;
  bool horizontal_lines_ = true;
  bool alternate_rows_ = true;
  ReportColours colours_;
  wxFont font_;
  wxFont bold_font_;
  ReportPaintCounters counters_;
  // Invalidations waiting for the tick.
  wxTimer tick_;
  std::vector<wxRect> dirty_;
  // What the last tick asked to paint (empty: the whole body).
  std::vector<wxRect> painting_;
  bool body_dirty_ = false;
  bool check_changes_ = false;
  bool awaiting_paint_ = false;
  bool whole_body_asked_ = false;  // the tick asked for the whole body
  // What the cells in view showed when last looked at: by row slot from the
  // top row, then by shown column.
  std::vector<std::string> keys_;
  bool keys_valid_ = false;
  // The next paint of the body records the looks (RecordLooks).
  bool looks_from_paint_ = false;
  std::string key_scratch_;
  struct KeyedColour {
    wxColour colour;
    std::uint32_t rgba = 0;
  };
  mutable std::array<KeyedColour, 4> key_colours_;
  mutable std::size_t next_key_colour_ = 0;
  // The cells of the row being painted, kept for their storage.
  // A cell of a paint (a group row's when without a column) and a fill.
  struct PaintCell {
    const ColumnGeometry* column;
    wxRect cell;
    ReportCellMetrics metrics;
    const Row* row;
    bool selected;
  };
  struct PaintFill {
    wxRect rect;
    wxColour colour;
    std::uint32_t rgba;  // the colour's, to sort and group by
  };
  std::vector<PaintCell> paint_cells_;
  // Keeps what each cell in view shows now: from `drawn` where it is every
  // cell in view as a whole paint drew them, else asked of each cell.
  void RecordLooks(std::span<const PaintCell> drawn);
  std::vector<PaintFill> paint_fills_;
  std::vector<wxRect> paint_fill_rects_;  // the fills of one colour
  std::vector<wxRect> row_pieces_;        // the tick's pieces in the row being painted
  // Grid lines of the cells painted, joined and filled after the rows.
  std::vector<wxRect> paint_horizontal_lines_, paint_vertical_lines_;
};

}  // namespace kit
