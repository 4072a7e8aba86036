/*
 * Joins the grid core, which knows records, items and paint operations, to the kit's report
 * window. Each core record put into the grid gets a WindowRecord wrapper, which the kit sorts,
 * draws and moves, and the core record keeps a pointer back to it, so a lookup in either direction
 * needs no search. ReportWindowBackend carries the core's calls to the control and hands records
 * back out. ReportCtrl makes the window, binds its events to the core's handlers and looks after
 * appearance, columns and settings. The backend must be attached before the wiring, which uses the
 * message map made by Attach.
 */
#include "qv_orbisk/widgets/ui/report_ctrl.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "kit/memory_prop_exchange.h"
#include "kit/prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/change_arrow.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/widgets/report_views.h"
#include "qv_orbisk/widgets/ui/report_header_handler.h"

namespace widget {

namespace {

wxRect ToWx(const CellRect& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }
// The right and bottom of a CellRect lie one past the last pixel: x 10 with width 20 gives left 10
// and right 30.
CellRect ToCell(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// The kit's columns in collection order and its sort, as the layout sees
// them.
std::vector<LayoutColumn> LayoutColumnsOf(const kit::ReportControl& control) {
  // Hidden columns are listed too, since a layout may turn them visible.
  std::vector<LayoutColumn> columns;
  for (int i = 0; i < control.GetColumnCount(); ++i) {
    const kit::ReportColumnInfo& c = *control.GetColumn(i);
    columns.push_back({c.item, c.visible, c.width});
  }
  return columns;
}

std::vector<LayoutSortKey> LayoutSortOf(const kit::ReportControl& control) {
  std::vector<LayoutSortKey> sort;
  for (const kit::ReportSortKey& k : control.GetSortOrder()) sort.push_back({k.item, k.ascending});
  return sort;
}

// One font for the whole process, made at first use, when wx is running. The reference is not
// const so that SetReportFont can replace the font in place.
wxFont& ReportFont() {
  static wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  return font;
}

// `beside_texts`: the frame overlaps no text waiting to be drawn.
void Frame(kit::Canvas& canvas, const wxRect& r, const wxColour& c, bool beside_texts) {
  if (r.width <= 0 || r.height <= 0) return;
  const auto fill = [&](const wxRect& line) {
    if (beside_texts)
      canvas.FillRectBesideTexts(line, c);
    else
      canvas.FillRect(line, c);
  };
  fill(wxRect(r.x, r.y, r.width, 1));
  // GetBottom and GetRight give the last pixel inside, so the lines stay within the rectangle: y
  // 10 with height 5 puts the bottom line at 14.
  fill(wxRect(r.x, r.GetBottom(), r.width, 1));
  fill(wxRect(r.x, r.y, 1, r.height));
  fill(wxRect(r.GetRight(), r.y, 1, r.height));
}

// Whether the operation draws only inside the cell whatever clip there is:
// a fill or frame of a rectangle within it (an empty one draws nothing), a
// change mark of a kind that draws nothing.
bool DrawsInside(const PaintOp& op, const CellRect& cell) {
  if (op.kind == PaintOp::kArrow) return !ChangeArrow::Draws(op.arrow_kind);
  // Lines, icons and check boxes are taken to reach past the cell without a look at their size, so
  // one of them brings the clip.
  if (op.kind != PaintOp::kFill && op.kind != PaintOp::kFrame) return false;
  const CellRect& r = op.rect;
  if (r.Width() <= 0 || r.Height() <= 0) return true;
  // Right and bottom are exclusive on both sides, so a fill exactly as large as the cell still
  // counts as inside.
  return r.left >= cell.left && r.top >= cell.top && r.right <= cell.right &&
         r.bottom <= cell.bottom;
}

}  // namespace

// --- drawing ---

wxColour ThemeColour(ThemeColor color) {
  // Every cell of a grid asks for one of a few colours at every paint, and
  // a colour made anew costs an allocation: the made ones are shared.
  static thread_local std::vector<std::pair<ThemeColor, wxColour>> made;
  for (const auto& [known, colour] : made) {
    if (known == color) return colour;
  }
  // Callers hold copies, so dropping the whole list takes no colour away from them; the 65th
  // colour simply starts a new list.
  if (made.size() >= 64) made.clear();
  made.emplace_back(color, colorref_to_colour(color));
  return made.back().second;
}

// Plays the operations in list order, later ones over earlier ones, and hands over the caption
// last, once the clip is gone. A valid `text` replaces the item's own text colour.
void DrawCellPaint(kit::Canvas& canvas, const CellPaint& paint, const kit::ReportItemDraw& draw,
                   const std::vector<wxBitmap>& icons, const wxColour& text) {
  // The cell's own drawing stays in the cell: clipped to it where an
  // operation may reach past it. Most cells have no operations, and most of
  // the others only fills inside the cell (a changed price's flash), which
  // need no clip (a clip costs about as much as the cell's text) and reach
  // no other cell's text: the texts waiting to be drawn keep waiting.
  const CellRect cell = ToCell(draw.rect);
  // An empty list passes all_of, so a cell without operations gets no clip. A single operation
  // that may leave the cell clips all of them.
  const bool clipped = !std::all_of(paint.ops.begin(), paint.ops.end(),
                                    [&](const PaintOp& op) { return DrawsInside(op, cell); });
  if (clipped) canvas.Clip(draw.rect);
  for (const PaintOp& op : paint.ops) {
    const wxRect r = ToWx(op.rect);
    switch (op.kind) {
      case PaintOp::kFill:
        if (clipped)
          canvas.FillRect(r, ThemeColour(op.color));
        else
          canvas.FillRectBesideTexts(r, ThemeColour(op.color));
        break;
      case PaintOp::kFrame:
        Frame(canvas, r, ThemeColour(op.color), !clipped);
        break;
      case PaintOp::kArrow:
        ChangeArrow(r, op.arrow_kind).Draw(canvas);
        break;
      case PaintOp::kPolyline: {
        // A single point makes no line.
        if (op.points.size() < 2) break;
        std::vector<wxPoint> points;
        points.reserve(op.points.size());
        for (const CellPoint& p : op.points) points.emplace_back(p.x, p.y);
        // A pen width of 0 or less is drawn as 1.
        canvas.SetPen(ThemeColour(op.color), std::max(1, op.pen_width));
        canvas.Polyline(points);
        break;
      }
      // An icon number outside the list draws nothing.
      case PaintOp::kIcon:
        // The item placed the image: centred in the rectangle it gave.
        if (op.icon >= 0 && op.icon < static_cast<std::int64_t>(icons.size())) {
          kit::DrawReportIcon(canvas, r, kit::ReportAlignment::Center, icons,
                              static_cast<int>(op.icon), draw.scale);
        }
        break;
      case PaintOp::kCheckBox:
        kit::DrawReportCheckBox(canvas, r, draw.alignment, op.checked, draw.scale);
        break;
    }
  }
  if (clipped) canvas.ResetClip();
  if (paint.draw_text && !paint.caption.empty()) {
    kit::DrawReportCaption(draw, paint.caption, ToWx(paint.text_rect),
                           text.IsOk() ? text : ThemeColour(paint.text_color));
  }
}

// Negative item numbers must be caught before the cast, which would turn -1 into a huge index.
// Callers have to expect null.
const CDyncReportItem* WindowRecord::Item(int item) const {
  return item >= 0 ? record_->GetItem(static_cast<std::size_t>(item)) : nullptr;
}

std::string WindowRecord::GetCaption(int item) const {
  const CDyncReportItem* i = Item(item);
  return i ? i->GetCaption() : std::string();
}

// `caption` is handed on only to report_sort_value: when the record answers from its unmade cells,
// it comes back untouched.
kit::ReportSortValue WindowRecord::GetSortValue(int item, std::string& caption) const {
  // A re-fill's new rows are sorted by their cells, not by items made for it.
  kit::ReportSortValue value;
  if (item >= 0 && record_->UnmadeSortValue(static_cast<std::size_t>(item), value)) return value;
  return report_sort_value(Item(item), caption);
}

// The item never sees the canvas: it describes its look in a CellPaint, which DrawCellPaint then
// plays. An unset wxColour passed as the text colour means the item's own.
void WindowRecord::DrawItem(const kit::ReportItemDraw& draw) const {
  const CDyncReportItem* item = Item(draw.item);
  if (!item) return;
  CellDrawArgs args;
  args.rect = ToCell(draw.rect);
  args.alignment = static_cast<int>(draw.alignment);
  args.scale_x = args.scale_y = draw.scale;
  CellPaint paint;
  item->OnDrawCaption(args, paint);
  // Selected rows and cells whose owner chose a colour draw their text in
  // it; every other cell in the item's own colour.
  const wxColour text = draw.selected || draw.metrics.text_chosen ? draw.metrics.text : wxColour();
  DrawCellPaint(draw.canvas, paint, draw, backend_.Icons(), text);
}

// A dynamic_cast of null gives null, so a missing item and an item of another kind both count as
// unchecked. GetIcon relies on the same and answers -1.
bool WindowRecord::IsChecked(int item) const {
  const auto* box = dynamic_cast<const CCheckBoxRecordItem*>(Item(item));
  return box && box->IsChecked();
}

int WindowRecord::GetIcon(int item) const {
  const auto* icon = dynamic_cast<const CIconRecordItem*>(Item(item));
  return icon ? static_cast<int>(icon->GetIconIndex()) : -1;
}

// A cell without an item adds nothing to the key.
void WindowRecord::AppendPaintKey(int item, std::string& key) const {
  if (const CDyncReportItem* i = Item(item)) i->AppendLookKey(key);
}

// --- the backend ---

ReportWindowBackend::~ReportWindowBackend() { Detach(); }

// The backend keeps a plain pointer and does not own the window. Columns and icons given before
// there was a window are handed over here, the columns in the order they were added.
void ReportWindowBackend::Attach(kit::ReportControl& control) {
  control_ = &control;
  messages_ = std::make_unique<kit::WindowMessageMap>(control);
  for (kit::ReportColumnInfo& c : pending_columns_) control.AddColumn(std::move(c));
  pending_columns_.clear();
  if (!icons_.empty()) control.SetIcons(std::move(icons_));
  // After the move the content is not to be relied on, so the list is emptied explicitly.
  icons_.clear();
}

// May run more than once for one window, as both lines only reset to null: the destroy event, a
// failed Create and the destructors lead here. Posting messages and setting timers answer false
// from then on.
void ReportWindowBackend::Detach() {
  messages_.reset();
  control_ = nullptr;
}

// The cast is unchecked. It relies on the control holding WindowRecords, the type that the insert
// methods here make.
const widget::ReportRecord* ReportWindowBackend::CoreOf(const kit::ReportRecord* record) {
  return record ? &static_cast<const WindowRecord*>(record)->Core() : nullptr;
}

kit::ReportRecord* ReportWindowBackend::WrapperOf(const widget::ReportRecord* record) const {
  return Find(record);
}

// A core record may still be linked to the wrapper of another window, which IsOf turns down.
// Without a control the stored pointer is not followed at all, since the wrapper may have gone
// with the window.
WindowRecord* ReportWindowBackend::Find(const widget::ReportRecord* core) const {
  WindowRecord* wrapper = core && control_ ? core->wrapper_ : nullptr;
  return wrapper && wrapper->IsOf(*this) ? wrapper : nullptr;
}

// The link is bookkeeping of the window side, so it is set even on a const record. ForgetCore is
// the counterpart and has to clear it before a core record outlives its wrapper.
void ReportWindowBackend::Wrapped(const widget::ReportRecord& core, WindowRecord& wrapper) {
  const_cast<widget::ReportRecord&>(core).wrapper_ = &wrapper;
}

bool ReportWindowBackend::PostMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam) {
  return messages_ && messages_->PostMessage(id, wParam, lParam);
}

bool ReportWindowBackend::SetTimer(unsigned id, std::chrono::milliseconds period) {
  return messages_ && messages_->SetTimer(id, period);
}

void ReportWindowBackend::AddColumn(const ReportColumn& column) {
  kit::ReportColumnInfo info;
  info.item = column.item_index;
  info.caption = column.caption;
  info.width = column.width;
  info.auto_size = column.auto_size;
  info.sortable = column.sortable;
  info.visible = column.visible;
  info.in_menu = column.listed_in_menu;
  // A value outside 0 to 2 is pulled to the nearer end before the cast: 5 becomes 2 and -1 becomes
  // 0. The cell kind below is treated the same way.
  info.alignment = static_cast<kit::ReportAlignment>(std::clamp(column.alignment, 0, 2));
  info.menu_name = column.menu_name;
  info.kind = static_cast<kit::ReportCellKind>(std::clamp(static_cast<int>(column.cell_kind), 0, 2));
  info.tooltip = column.menu_name.empty() ? column.caption : column.menu_name;
  info.editable = column.editable;
  info.choices = column.choices;
  if (control_) {
    control_->AddColumn(std::move(info));
  } else {
    // Waits here until Attach adds it to the window.
    pending_columns_.push_back(std::move(info));
  }
}

int ReportWindowBackend::GetRecordCount() const {
  return control_ ? control_->GetRecordCount() : 0;
}

// Needs an attached control and a valid position: a reference leaves no way to answer "none".
widget::ReportRecord& ReportWindowBackend::GetRecord(int position) {
  return static_cast<WindowRecord&>(control_->GetRecord(position)).Core();
}

// The argument owns the record, so with no window attached the record is destroyed on return.
void ReportWindowBackend::InsertRecord(int position, std::unique_ptr<widget::ReportRecord> record) {
  if (!control_ || !record) return;
  // Taken before the move below empties `record`. It stays valid, because the wrapper then owns
  // the same object.
  const widget::ReportRecord* core = record.get();
  auto wrapper = std::make_unique<WindowRecord>(std::move(record), *this);
  Wrapped(*core, *wrapper);
  WrapChildren(*wrapper);
  control_->InsertRecord(position, std::move(wrapper));
}

// Null entries are skipped, so {a, null, b} makes two wrappers. The caller's vector comes back
// empty, except without a window, when it is left as it was.
void ReportWindowBackend::InsertRecords(
    int position, std::vector<std::unique_ptr<widget::ReportRecord>>& records) {
  if (!control_) return;
  // A member rather than a local, so that its storage can serve the next batch.
  wrapping_.clear();
  wrapping_.reserve(records.size());
  for (auto& record : records) {
    if (!record) continue;
    const widget::ReportRecord* core = record.get();
    auto wrapper = std::make_unique<WindowRecord>(std::move(record), *this);
    Wrapped(*core, *wrapper);
    WrapChildren(*wrapper);
    wrapping_.push_back(std::move(wrapper));
  }
  records.clear();
  control_->InsertRecords(position, wrapping_);
}

// Children are wrapped by reference: their core parent goes on owning them, while a top-level
// wrapper owns its core record. The recursion links every level below.
void ReportWindowBackend::WrapChildren(WindowRecord& wrapper) {
  const widget::ReportRecord& core = wrapper.Core();
  for (std::size_t i = 0; i < core.GetChildCount(); ++i) {
    auto child = std::make_unique<WindowRecord>(*core.GetChild(i), *this);
    Wrapped(*core.GetChild(i), *child);
    WrapChildren(*child);
    wrapper.AddChild(std::move(child));
  }
}

// Clears the links of the record and its whole subtree. Without this, a record taken out of the
// grid would keep pointing at a destroyed wrapper, and Find would follow it.
void ReportWindowBackend::ForgetCore(const widget::ReportRecord& core) {
  const_cast<widget::ReportRecord&>(core).wrapper_ = nullptr;
  for (std::size_t i = 0; i < core.GetChildCount(); ++i) ForgetCore(*core.GetChild(i));
}

// Climbs to the outermost ancestor, so a grandchild of record 4 answers 4. Null gives -1.
int ReportWindowBackend::TopLevelIndex(const kit::ReportRecord* record) {
  if (!record) return -1;
  while (record->GetParent()) record = record->GetParent();
  return record->GetIndex();
}

// Extends the core tree and the wrapper tree in step. The checks come before either is touched, so
// on false the parent is unchanged and the child is destroyed with the argument.
bool ReportWindowBackend::AppendChildRecord(widget::ReportRecord& parent,
                                            std::unique_ptr<widget::ReportRecord> child) {
  WindowRecord* const parent_wrapper = Find(&parent);
  if (!control_ || !child || !parent_wrapper) return false;
  // The reference outlives the move below, as the parent then owns the same object.
  widget::ReportRecord& core = *child;
  parent.AddChild(std::move(child));
  auto wrapper = std::make_unique<WindowRecord>(core, *this);
  Wrapped(core, *wrapper);
  WrapChildren(*wrapper);
  parent_wrapper->AddChild(std::move(wrapper));
  return true;
}

bool ReportWindowBackend::MoveRecordUnder(widget::ReportRecord& top, widget::ReportRecord& parent,
                                          int index) {
  WindowRecord* const from = Find(&top);
  WindowRecord* const to = Find(&parent);
  if (!control_ || !from || !to) return false;
  WindowRecord& wrapper = *from;
  // A child's core record belongs to its core parent, not to the wrapper, so there would be
  // nothing to release to the new parent.
  if (wrapper.GetParent() != nullptr) return false;
  // The kit refuses a move under the record itself or its own children;
  // only then does the core record change hands, to the new parent.
  if (!control_->MoveRecord(wrapper, to, index)) return false;
  // The same wrapper goes on standing for the record, so the links from the core stay right and
  // nothing is wrapped again. On the core side a negative index such as -1 inserts at the front.
  parent.InsertChild(static_cast<std::size_t>(std::max(0, index)), wrapper.Release());
  return true;
}

std::unique_ptr<widget::ReportRecord> ReportWindowBackend::RemoveRecordAt(int position) {
  if (!control_) return nullptr;
  std::unique_ptr<kit::ReportRecord> removed = control_->RemoveRecordAt(position);
  if (!removed) return nullptr;
  auto& wrapper = static_cast<WindowRecord&>(*removed);
  // Has to come before the return, when `removed` takes the wrapper with it while the core record
  // lives on with the caller.
  ForgetCore(wrapper.Core());
  return wrapper.Release();
}

void ReportWindowBackend::RemoveRecords(int position, int count) {
  if (!control_) return;
  // The list returned by the control owns the wrappers and, through them, the core records; both
  // go when the loop ends. TakeRecords is the way to keep the cores.
  for (auto& removed : control_->RemoveRecords(position, count)) {
    auto& wrapper = static_cast<WindowRecord&>(*removed);
    ForgetCore(wrapper.Core());
  }
}

void ReportWindowBackend::TakeRecords(int position, int count,
                                      std::vector<std::unique_ptr<widget::ReportRecord>>& out) {
  if (control_) TakeCores(control_->RemoveRecords(position, count), out);
}

// Adds to `out` without clearing it. A wrapper whose Release gives null adds nothing.
void ReportWindowBackend::TakeCores(std::vector<std::unique_ptr<kit::ReportRecord>> removed,
                                    std::vector<std::unique_ptr<widget::ReportRecord>>& out) {
  for (auto& record : removed) {
    auto& wrapper = static_cast<WindowRecord&>(*record);
    ForgetCore(wrapper.Core());
    if (std::unique_ptr<widget::ReportRecord> core = wrapper.Release())
      out.push_back(std::move(core));
  }
}

std::vector<std::unique_ptr<widget::ReportRecord>> ReportWindowBackend::ReleaseAllRecords() {
  std::vector<std::unique_ptr<widget::ReportRecord>> cores;
  if (!control_) return cores;
  std::vector<std::unique_ptr<kit::ReportRecord>> released = control_->ReleaseAllRecords();
  cores.reserve(released.size());
  for (auto& record : released) {
    auto& wrapper = static_cast<WindowRecord&>(*record);
    ForgetCore(wrapper.Core());
    // One entry for each wrapper, whatever Release gives, so positions match the control's list;
    // TakeCores leaves nulls out instead.
    cores.push_back(wrapper.Release());
  }
  return cores;
}

void ReportWindowBackend::RemoveAllRecords() {
  if (control_) control_->RemoveAllRecords();
}

void ReportWindowBackend::TakeAllRecords(std::vector<std::unique_ptr<widget::ReportRecord>>& out) {
  if (control_) TakeCores(control_->TakeAllRecords(), out);
}

// For a child record this is its place among its parent's children, not a position in the grid. A
// record that this window does not hold gives -1.
int ReportWindowBackend::GetRecordIndex(const widget::ReportRecord* record) const {
  const WindowRecord* wrapper = Find(record);
  return wrapper ? wrapper->GetIndex() : -1;
}

void ReportWindowBackend::Populate() {
  if (control_) control_->Populate();
}

void ReportWindowBackend::RedrawControl() {
  // The core redraws after every applied change and on quiet ticks: only
  // the cells in view that look different now are painted again.
  if (control_) control_->RedrawChangedItems();
}

int ReportWindowBackend::GetRowCount() const { return control_ ? control_->GetRowCount() : 0; }
int ReportWindowBackend::GetTopRowIndex() const { return control_ ? control_->GetTopRow() : 0; }
void ReportWindowBackend::SetTopRow(int index) {
  if (control_) control_->SetTopRow(index);
}

std::vector<const widget::ReportRecord*> ReportWindowBackend::GetDisplayedRecords() const {
  std::vector<const widget::ReportRecord*> out;
  if (!control_) return out;
  for (const kit::ReportRecord* r : control_->GetDataRecords()) out.push_back(CoreOf(r));
  return out;
}

// The core record gets no link to this wrapper, so lookups through Find do not reach it;
// GetSummaryRecord does.
void ReportWindowBackend::AddSummaryRow(const std::string& caption,
                                        std::unique_ptr<widget::ReportRecord> record) {
  if (!control_) return;
  control_->AddGroupRow(
      caption, record ? std::make_unique<WindowRecord>(std::move(record), *this) : nullptr);
}

widget::ReportRecord* ReportWindowBackend::GetSummaryRecord(std::size_t n) {
  auto* record = control_ ? static_cast<WindowRecord*>(control_->GetGroupChild(n)) : nullptr;
  return record ? &record->Core() : nullptr;
}

// Refills one member list at each call and returns a reference to it, so a caller who needs the
// result past the next call must copy it. Sort directions are left out.
const std::vector<int>& ReportWindowBackend::GetSortOrder() const {
  sort_items_.clear();
  if (control_) {
    for (const kit::ReportSortKey& k : control_->GetSortOrder()) sort_items_.push_back(k.item);
  }
  return sort_items_;
}

// Rows and records differ once the grid is sorted or has child rows. A child row answers with its
// top-level record and a group row with -1, which the handlers set in Wire pass on as it is.
int ReportWindowBackend::RecordOfRow(int row) const {
  if (!control_ || control_->IsGroupRow(row)) return -1;
  return TopLevelIndex(control_->GetRowRecord(row));
}

int ReportWindowBackend::GetFocusedRecordIndex() const {
  return TopLevelIndex(control_ ? control_->GetFocusedRecord() : nullptr);
}

std::vector<int> ReportWindowBackend::GetSelectedRecordIndices() const {
  std::vector<int> out;
  if (!control_) return out;
  // A selected child row counts as its top-level record, once.
  std::unordered_set<int> seen;
  for (int row : control_->GetSelectedRows()) {
    const int record = RecordOfRow(row);
    // insert tells whether the number is new: selected rows 5 and 6, both children of record 2,
    // give just {2}. The order of first appearance is kept.
    if (record >= 0 && seen.insert(record).second) out.push_back(record);
  }
  return out;
}

void ReportWindowBackend::SelectRecords(const std::vector<int>& positions) {
  if (!control_) return;
  const std::unordered_set<int> wanted(positions.begin(), positions.end());
  std::vector<int> rows;
  for (int row = 0; row < control_->GetRowCount(); ++row) {
    const int record = RecordOfRow(row);
    // The depth test keeps child rows out: RecordOfRow gives them their parent's position too, so
    // they would be selected along with it.
    if (record >= 0 && control_->GetRowDepth(row) == 0 && wanted.count(record)) {
      rows.push_back(row);
    }
  }
  control_->SelectRows(rows);
}

int ReportWindowBackend::GetFocusedRowPosition() const {
  return control_ ? control_->GetFocusedRow() : -1;
}

void ReportWindowBackend::SetFocusedRowPosition(int position) {
  if (control_) control_->SetFocusedRow(position);
}

void ReportWindowBackend::ClearSelection() {
  if (control_) control_->ClearSelection();
}

int ReportWindowBackend::HitTestRecordIndex(CellPoint point) const {
  return control_ ? RecordOfRow(control_->HitTestRow(wxPoint(point.x, point.y))) : -1;
}

// Asks for the mouse state of this moment instead of following events, so a release outside the
// window counts too.
bool ReportWindowBackend::IsPrimaryButtonDown() const { return wxGetMouseState().LeftIsDown(); }

CellPoint ReportWindowBackend::GetCursorClientPosition() const {
  if (!control_) return {};
  // Relative to the grid's body, not to the control around it.
  const wxPoint p = control_->GetBody()->ScreenToClient(wxGetMousePosition());
  return {p.x, p.y};
}

// --- the control ---

ReportCtrl::ReportCtrl(std::string settings_name)
    : ReportCtrlBase(std::move(settings_name), window_backend),
      header_handler_(std::make_unique<ReportHeaderHandler>(*this)) {}

// Detach comes before Destroy, so that whatever the destruction sets off finds no window in the
// backend. If the parent took the window first, the handler bound in Wire has detached it already
// and nothing is destroyed twice.
ReportCtrl::~ReportCtrl() {
  header_handler_.reset();  // its dialog goes before the control
  if (kit::ReportControl* control = GetControl()) {
    window_backend.Detach();
    control->Destroy();
  }
}

// Makes one window at most: a second call while one exists is refused. If OnInitControl fails, the
// window is taken down again and the backend is left detached, ready for another try.
bool ReportCtrl::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                        long style) {
  if (!parent || GetControl()) return false;
  auto* control = new kit::ReportControl(parent, id, pos, size, style);
  window_backend.Attach(*control);
  Wire();
  RefreshAppearance();
  // A model joined before the window: none of its rows reached the grid.
  const ReportDataModel* listened = GetListenedModel();
  bool ok = false;
  try {
    ok = OnInitControl();
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    window_backend.Detach();
    control->Destroy();
    return false;
  }
  // Rows are fetched only for a model joined before the window and still in place. One that
  // OnInitControl joined already had a grid to fill.
  if (listened && listened == GetListenedModel()) TakeListenedRows();
  return true;
}

// Position, minimum size and sizer place are all read before the placeholder is destroyed. It goes
// before the new window is made, so the two never share the id, and it stays gone if Create then
// fails.
bool ReportCtrl::CreateFromPlaceholder(int id, wxWindow* parent, long style) {
  if (!parent) return false;
  wxWindow* placeholder = parent->FindWindow(id);
  // FindWindow may return the window it is called on when the id matches.
  if (!placeholder || placeholder == parent) return false;
  // The search goes down several levels, so the placeholder's own parent may be deeper than
  // `parent`.
  wxWindow* host = placeholder->GetParent();
  const wxRect rect = placeholder->GetRect();
  // The grid takes the placeholder's place in its sizer too, at least as
  // large as the layout made the placeholder, so the window still lays out
  // when it grows.
  wxSize min = placeholder->GetMinSize();
  // A negative side means no minimum was set: a placeholder of 200 by 100 with a minimum of (-1,
  // 40) gives (200, 40).
  if (min.x < 0) min.x = rect.width;
  if (min.y < 0) min.y = rect.height;
  wxSizer* sizer = placeholder->GetContainingSizer();
  int index = -1, proportion = 0, flag = 0, border = 0;
  if (sizer) {
    for (std::size_t i = 0; i < sizer->GetItemCount(); ++i) {
      const wxSizerItem* item = sizer->GetItem(i);
      if (item->GetWindow() != placeholder) continue;
      index = static_cast<int>(i);
      proportion = item->GetProportion();
      flag = item->GetFlag();
      border = item->GetBorder();
    }
    sizer->Detach(placeholder);
  }
  placeholder->Destroy();
  if (!Create(host, id, rect.GetPosition(), rect.GetSize(), style)) return false;
  kit::ReportControl* control = GetControl();
  control->SetMinSize(min);
  // The index was noted before the placeholder was detached, so inserting there puts the grid in
  // the same slot.
  if (sizer && index >= 0)
    sizer->Insert(static_cast<std::size_t>(index), control, proportion, flag, border);
  return true;
}

// Needs the backend attached. The handlers hold `this`, and mouse handlers turn the kit's rows
// into record positions before the core sees them.
void ReportCtrl::Wire() {
  kit::ReportControl& c = *GetControl();
  kit::WindowMessageMap& messages = *window_backend.Messages();
  messages.On(kApplyChangesMessage, [this](std::uintptr_t w, std::intptr_t l) -> long {
    OnWindowMessage(kApplyChangesMessage, w, l);
    return 0;
  });
  messages.OnTimer([this](unsigned id) { OnTimer(id); });
  c.on_tick = [this] { OnPaintTick(); };
  c.Bind(wxEVT_DESTROY, [this, &c](wxWindowDestroyEvent& e) {
    e.Skip();
    // Destroy events climb from child windows to their parents, so only the one sent by the
    // control itself may detach.
    if (e.GetEventObject() == &c) window_backend.Detach();
  });
  ReportWindowBackend& b = window_backend;
  c.on_click = [this, &b](int row, int item) { OnReportClick(b.RecordOfRow(row), item); };
  c.on_right_click = [this, &b](int row, int item) { OnReportRClick(b.RecordOfRow(row), item); };
  c.on_double_click = [this, &b](int row, int item) { OnReportDblClick(b.RecordOfRow(row), item); };
  c.on_check_toggled = [this, &b](int row, int item) { OnReportCheck(b.RecordOfRow(row), item); };
  // Edits arrive with a record instead of a row; one in a child row is reported under its
  // top-level record.
  c.on_value_changed = [this](kit::ReportRecord& record, int item, const std::string& text) {
    OnReportValueChanged(ReportWindowBackend::TopLevelIndex(&record), item, text);
  };
  c.can_edit = [this](const kit::ReportRecord& record, int item) {
    return CanEditCell(ReportWindowBackend::TopLevelIndex(&record), item);
  };
  c.on_key_down = [this](int key) {
    if (key == WXK_RETURN) key = 13;
    OnKeyDown(key);
  };
  c.on_kill_focus = [this] { OnKillFocus(); };
  c.on_left_down = [this](unsigned f, wxPoint p) { OnLeftButtonDown(f, {p.x, p.y}); };
  c.on_left_up = [this](unsigned f, wxPoint p) { OnLeftButtonUp(f, {p.x, p.y}); };
  c.on_mouse_move = [this](unsigned f, wxPoint p) { OnMouseMove(f, {p.x, p.y}); };
  c.on_focused_row_changed = [this] { NotifyFocusedRow(); };
  c.on_sort_changed = [this] { Populate(); };
  c.on_header_right_click = [this](int item) { header_handler_->OnHeaderContextMenu(item); };
  c.on_columns_changed = [this] {
    Populate();
    OnColumnsChanged();
  };
  c.GetBody()->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
    e.Skip();  // the owner's own menu, if any, comes after
    header_handler_->OnContextMenu(e.GetPosition());
  });
  c.best_fit_width = [this](int item, int width) { return OnGetItemsCaptionMaxWidth(item, width); };
  c.metrics_hook = [this](const kit::ReportRecord& record, const kit::ReportRecord* group, int item,
                          kit::ReportCellMetrics& metrics) {
    if (group) return;  // summary rows have no model row
    ReportItemMetrics m;
    // A child row asks with its parent's position and its own among the
    // parent's children.
    const kit::ReportRecord* parent = record.GetParent();
    const widget::ReportRecord* core = ReportWindowBackend::CoreOf(&record);
    // The third child of record 7 asks with 2 and parent 7; record 7 itself asks with 7 and parent
    // -1.
    QueryItemMetricsAt(record.GetIndex(), parent ? parent->GetIndex() : -1, item, m);
    // An item may ask for the bold font itself.
    if (const CDyncReportItem* i = item >= 0 ? core->GetItem(static_cast<std::size_t>(item)) : nullptr;
        i && i->IsBold())
      m.bold = true;
    if (m.has_text_color) {
      metrics.text = ThemeColour(m.text_color);
      // Makes DrawItem prefer this colour to the item's own.
      metrics.text_chosen = true;
    }
    if (m.has_background) metrics.background = ThemeColour(m.background);
    // Bold is only added: a cell the kit already made bold stays so.
    metrics.bold = metrics.bold || m.bold;
  };
}

// Can be called again at any time, for instance after SetReportFont, which does not reach open
// grids by itself.
void ReportCtrl::RefreshAppearance() {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  const wxFont& font = GetReportFont();
  c->SetGridFont(font);
  wxScreenDC dc;
  dc.SetFont(font);
  // Line height depends on the font and not on the text, so measuring one space is enough.
  const int h = dc.GetTextExtent(" ").GetHeight();
  const ReportAppearance a = GetReportAppearance(h);
  c->SetRowHeight(a.row_height);
  c->SetHeaderHeight(a.header_height);
  // Starts from the colours in force, so those not set below keep their values.
  kit::ReportColours colours = c->GetColours();
  colours.selection = ThemeColour(a.selection_background);
  colours.selection_text = ThemeColour(a.selection_text);
  colours.alternate = ThemeColour(a.even_row_background);
  colours.background = ThemeColour(a.odd_row_background);
  colours.text = ThemeColour(a.text);
  c->SetColours(colours);
  c->SetHideSelectionWhenUnfocused(true);
  c->SetAlternateRows(true);
}

// Adds the caption indent to the width measured for a best fit: 80 with an indent of 16 becomes
// 96.
int ReportCtrl::OnGetItemsCaptionMaxWidth(int, int width) const {
  return width + GetCaptionIndent();
}

void ReportCtrl::FitColumnsToContent(const std::vector<int>& items, bool widen_only) {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  const bool summary = IsSummaryRowShown();
  // The summary row is taken out while measuring, so its texts do not widen the columns, and is
  // put back at the end.
  if (summary) ShowSummaryRow(false);
  for (int item : items) {
    const kit::ReportColumnInfo* column = c->FindColumn(item);
    if (!column || !column->visible) continue;
    const int before = column->width;
    c->BestFit(item);
    // `column` points into the control, so its width is now the fitted one. With `widen_only`, a
    // column of 120 fitted to 90 goes back to 120.
    if (widen_only && column->width < before) c->SetColumnWidth(item, before);
  }
  if (summary) ShowSummaryRow(true);
}

int ReportCtrl::GetShownColumnsWidth() const {
  const kit::ReportControl* c = GetControl();
  if (!c) return 0;
  int sum = 0;
  for (int i = 0; i < c->GetColumnCount(); ++i) {
    const kit::ReportColumnInfo& column = *c->GetColumn(i);
    if (column.visible) sum += c->GetColumnScreenWidth(column.item);
  }
  return sum;
}

const wxFont& ReportCtrl::GetReportFont() { return ReportFont(); }
void ReportCtrl::SetReportFont(const wxFont& font) {
  // A font that is not valid is ignored and the present one stays.
  if (font.IsOk()) ReportFont() = font;
}
int ReportCtrl::GetCaptionIndent() {
  // Scaled once, at the first call: on Windows 16 stays 16 at 100 % and becomes 24 at 150 %.
  static const int indent = wxWindow::FromDIP(16, nullptr);
  return indent;
}

// --- settings and layouts ---

void ReportCtrl::DoPropExchange(kit::PropExchange& px, int mode) {
  kit::ReportControl* c = GetControl();
  // Loading a template changes the columns but not the order of the rows: the sort in force is
  // noted here and put back after the column state is read.
  const bool keep_sort = mode == kTemplateMode && px.IsLoading();
  const std::vector<kit::ReportSortKey> sort =
      c && keep_sort ? c->GetSortOrder() : std::vector<kit::ReportSortKey>();
  std::unique_ptr<kit::PropExchange> section = px.GetSection("ReportCtrl");
  // Both start from the present state, which is what a save writes; a load replaces them.
  bool fit = c && c->IsFitIntoView();
  bool summary = IsSummaryRowShown();
  section->Exchange("HScrollBar", fit, false);
  section->Exchange("SummaryRow", summary, false);
  if (c) {
    c->SetFitIntoView(fit);
    c->ExchangeColumnState(*section);
    if (keep_sort) c->SetSortOrder(sort);
  }
  // Populates with the summary rows as loaded.
  if (px.IsLoading()) ShowSummaryRow(summary);
}

// Whatever stands in the grid now becomes the layout that LoadTemplateView can fall back to, so
// call it before a template or the user changes the columns.
void ReportCtrl::CaptureColumnLayout() {
  if (const kit::ReportControl* c = GetControl()) {
    default_layout_ = widget::CaptureColumnLayout(LayoutColumnsOf(*c), LayoutSortOf(*c));
  }
}

// Carries the state of the old columns over to the new ones through an exchange held in memory. On
// the first build there is no state to keep, so the new columns become the default layout and
// template 0 is loaded.
void ReportCtrl::RebuildColumns(const std::function<void()>& add_columns) {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  kit::MemoryPropExchange keep(std::make_shared<kit::PropNode>(), false);
  const bool had_columns = c->GetColumnCount() > 0;
  if (had_columns) c->ExchangeColumnState(keep);
  add_columns();
  if (had_columns) {
    // Opens the node filled above for reading.
    kit::MemoryPropExchange load(keep.GetNode(), true);
    c->ExchangeColumnState(load);
    return;
  }
  // Has to come before the template, which would otherwise end up in the default layout.
  CaptureColumnLayout();
  LoadTemplateView(0, false);
}

// The same number names the title text and the picture. A missing text gives `fallback`, which
// must not be null, and a missing picture leaves the icons as they are.
std::string ReportCtrl::LoadTitle(int resource, const char* fallback) {
  std::string title = kit::LoadResourceString(resource);
  if (title.empty()) title = fallback;
  if (kit::ReportControl* c = GetControl()) c->SetLabel(wxString::FromUTF8(title));
  if (auto bundle = kit::ResourceBundle::Current()) {
    const wxImage icon = bundle->Picture(resource);
    if (icon.IsOk()) SetIcons({wxBitmap(icon)});
  }
  return title;
}

void ReportCtrl::ApplyColumnLayout(const ColumnLayout& layout, bool defaults) {
  kit::ReportControl* c = GetControl();
  if (!c) return;
  std::vector<LayoutColumn> columns = LayoutColumnsOf(*c);
  std::vector<LayoutSortKey> sort = LayoutSortOf(*c);
  // Works on the copies, so when it answers false the grid has not been touched.
  if (!widget::ApplyColumnLayout(layout, columns, sort)) return;
  for (const LayoutColumn& column : columns) {
    c->SetColumnVisible(column.item_index, column.visible);
    // A hidden column keeps the width it had.
    if (!column.visible) continue;
    if (defaults) {
      c->SetColumnDefaultWidth(column.item_index, column.width);
    } else {
      c->SetColumnWidth(column.item_index, column.width);
    }
  }
  std::vector<kit::ReportSortKey> keys;
  for (const LayoutSortKey& k : sort) keys.push_back({k.item_index, k.ascending});
  c->SetSortOrder(std::move(keys));
  OnColumnsChanged();
  Populate();
}

bool ReportCtrl::LoadTemplateView(std::size_t n, bool fallback) {
  TemplateList list(GetSettingsName());
  GetTemplateGroup(list);
  std::function<void()> restore;
  // Without `fallback` the function stays empty, so no way back to the default layout is passed
  // on.
  if (fallback) restore = [this] { ApplyColumnLayout(default_layout_); };
  return widget::LoadTemplateView(list, n, *this, restore);
}

}  // namespace widget
