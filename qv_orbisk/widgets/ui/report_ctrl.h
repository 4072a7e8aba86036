// The window half of every report grid: the grid core (ReportCtrlBase) on
// the kit's report grid. The core's record list, rows, sorting, focus,
// selection, messages and timers become the kit control's and its window's;
// the control's clicks, keys, mouse and focus loss go back to the core; and
// every record item is drawn from the paint description it gives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>

#include "kit/wx/report_control.h"
#include "kit/wx/window_messages.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/widgets/column_layout.h"
#include "qv_orbisk/widgets/report_ctrl_base.h"

namespace widget {

class ReportWindowBackend;
class ReportHeaderHandler;

// A grid row's record as the kit control holds it: the core's record. A
// top-level one owns its core record; a child's stands for a child of its
// parent's core record, which keeps owning it.
class WindowRecord : public kit::ReportRecord {
 public:
  WindowRecord(std::unique_ptr<widget::ReportRecord> record, const ReportWindowBackend& backend)
      : owned_(std::move(record)), record_(owned_.get()), backend_(backend) {}
  WindowRecord(widget::ReportRecord& child, const ReportWindowBackend& backend)
      : record_(&child), backend_(backend) {}
  widget::ReportRecord& Core() const { return *record_; }
  bool IsOf(const ReportWindowBackend& backend) const { return &backend_ == &backend; }
  // The owned core record (null for a child's).
  std::unique_ptr<widget::ReportRecord> Release() { return std::move(owned_); }

  std::string GetCaption(int item) const override;
  kit::ReportSortValue GetSortValue(int item, std::string& caption) const override;
  void DrawItem(const kit::ReportItemDraw& draw) const override;
  void AppendPaintKey(int item, std::string& key) const override;
  bool IsChecked(int item) const override;
  int GetIcon(int item) const override;

 private:
  const CDyncReportItem* Item(int item) const;
  std::unique_ptr<widget::ReportRecord> owned_;
  widget::ReportRecord* record_;
  const ReportWindowBackend& backend_;
};

// A colour of the appearance table (0x00BBGGRR) for drawing. (The common
// window code has the same conversion for its own colour table, whose header
// cannot sit beside the appearance manager's.)
wxColour ThemeColour(ThemeColor color);

// Replays an item's paint description on a canvas: its operations, then the
// caption. `text` replaces the item's text colour when valid.
void DrawCellPaint(kit::Canvas& canvas, const CellPaint& paint, const kit::ReportItemDraw& draw,
                   const std::vector<wxBitmap>& icons, const wxColour& text);

// ReportRecordBackend over a kit::ReportControl and its window's messages.
class ReportWindowBackend : public ReportRecordBackend {
 public:
  ReportWindowBackend() = default;
  ~ReportWindowBackend() override;

  void Attach(kit::ReportControl& control);
  void Detach();
  kit::ReportControl* Control() const { return control_; }
  kit::WindowMessageMap* Messages() const { return messages_.get(); }
  // The grid's image list: the kit control's once attached (images given
  // before wait here and move over).
  std::vector<wxBitmap>& Icons() { return control_ ? control_->Icons() : icons_; }
  const std::vector<wxBitmap>& Icons() const { return control_ ? control_->Icons() : icons_; }
  // The core record of a kit record (null for none), and the kit record of
  // a core record the grid holds (null for none).
  static const widget::ReportRecord* CoreOf(const kit::ReportRecord* record);
  kit::ReportRecord* WrapperOf(const widget::ReportRecord* record) const;

  bool HasWindow() const override { return control_ != nullptr; }
  bool PostMessage(unsigned id, std::uintptr_t wParam, std::intptr_t lParam) override;
  bool SetTimer(unsigned id, std::chrono::milliseconds period) override;
  void AddColumn(const ReportColumn& column) override;
  int GetRecordCount() const override;
  widget::ReportRecord& GetRecord(int position) override;
  void InsertRecord(int position, std::unique_ptr<widget::ReportRecord> record) override;
  void InsertRecords(int position,
                     std::vector<std::unique_ptr<widget::ReportRecord>>& records) override;
  std::unique_ptr<widget::ReportRecord> RemoveRecordAt(int position) override;
  void RemoveRecords(int position, int count) override;
  void TakeRecords(int position, int count,
                   std::vector<std::unique_ptr<widget::ReportRecord>>& out) override;
  void RemoveAllRecords() override;
  void TakeAllRecords(std::vector<std::unique_ptr<widget::ReportRecord>>& out) override;
  // Child rows of records the grid holds, shown from the next Populate: a
  // child appended to `parent` (top level or a child), and a top-level
  // record moved with its children under `parent` at `index` (clamped).
  // False when a record is not the grid's, or `top` is not top-level or
  // would go under itself.
  bool AppendChildRecord(widget::ReportRecord& parent, std::unique_ptr<widget::ReportRecord> child);
  bool MoveRecordUnder(widget::ReportRecord& top, widget::ReportRecord& parent, int index);
  // The core records back from the control, in their order (see
  // kit::ReportControl::ReleaseAllRecords).
  std::vector<std::unique_ptr<widget::ReportRecord>> ReleaseAllRecords();
  int GetRecordIndex(const widget::ReportRecord* record) const override;
  void Populate() override;
  void RedrawControl() override;
  void AdjustScrollBars() override {}
  int GetRowCount() const override;
  int GetTopRowIndex() const override;
  void SetTopRow(int index) override;
  std::vector<const widget::ReportRecord*> GetDisplayedRecords() const override;
  void AddSummaryRow(const std::string& caption,
                     std::unique_ptr<widget::ReportRecord> record) override;
  widget::ReportRecord* GetSummaryRecord(std::size_t n) override;
  const std::vector<int>& GetSortOrder() const override;
  int GetFocusedRecordIndex() const override;
  std::vector<int> GetSelectedRecordIndices() const override;
  void SelectRecords(const std::vector<int>& positions) override;
  int GetFocusedRowPosition() const override;
  void SetFocusedRowPosition(int position) override;
  void ClearSelection() override;
  int HitTestRecordIndex(CellPoint point) const override;
  bool IsPrimaryButtonDown() const override;
  CellPoint GetCursorClientPosition() const override;

  // The record position of a displayed row (a child row's: its top-level
  // record's), -1 for a group row or none.
  int RecordOfRow(int row) const;
  // The position of a kit record's top-level record, -1 for none.
  static int TopLevelIndex(const kit::ReportRecord* record);

 private:
  // Wraps the core record's children (and theirs) as the kit record's.
  void WrapChildren(WindowRecord& wrapper);
  void ForgetCore(const widget::ReportRecord& core);
  // The core records of records taken out of the control, each forgotten.
  void TakeCores(std::vector<std::unique_ptr<kit::ReportRecord>> removed,
                 std::vector<std::unique_ptr<widget::ReportRecord>>& out);
  // The wrapper of a core record this grid holds, null for none.
  WindowRecord* Find(const widget::ReportRecord* core) const;
  // The core record is held through `wrapper` from now on.
  static void Wrapped(const widget::ReportRecord& core, WindowRecord& wrapper);
  kit::ReportControl* control_ = nullptr;
  std::unique_ptr<kit::WindowMessageMap> messages_;
  std::vector<kit::ReportColumnInfo> pending_columns_;        // added before the window
  std::vector<std::unique_ptr<kit::ReportRecord>> wrapping_;  // kept for its storage
  mutable std::vector<int> sort_items_;
  std::vector<wxBitmap> icons_;  // until attached
};

namespace detail {
// Built before the core, which keeps a reference to it.
struct ReportBackendHolder {
  ReportWindowBackend window_backend;
};
}  // namespace detail

class ReportCtrl : private detail::ReportBackendHolder,
                   public ReportCtrlBase,
                   public SerializableUI {
 public:
  explicit ReportCtrl(std::string settings_name);
  ~ReportCtrl() override;

  // Makes the window, then OnInitControl; false (and no window) when either
  // fails.
  bool Create(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
  // Takes the place of the parent's child `id` (a placeholder of a dialog
  // layout): its rectangle, id and place in its sizer (its proportion, flags
  // and border, at least its size); false when there is no parent or child.
  bool CreateFromPlaceholder(int id, wxWindow* parent, long style = 0);
  // Called once the window exists: subclasses add columns, start the timer.
  virtual bool OnInitControl() { return true; }

  kit::ReportControl* GetControl() const { return window_backend.Control(); }
  ReportWindowBackend& GetWindowBackend() { return window_backend; }
  // The images of icon columns, by index.
  void SetIcons(std::vector<wxBitmap> icons) { window_backend.Icons() = std::move(icons); }

  // Fonts, row and header heights and colours from the appearance settings.
  void RefreshAppearance();
  // Best fit: the kit's width plus the caption indent.
  virtual int OnGetItemsCaptionMaxWidth(int item, int width) const;
  // Best fit of the shown columns among `items` to the rows they hold now
  // (summary rows do not count); with `widen_only` a column only grows, so
  // a width chosen wider than its content stays.
  void FitColumnsToContent(const std::vector<int>& items, bool widen_only);
  // The screen width the shown columns take side by side.
  int GetShownColumnsWidth() const;

  // The font every grid uses, and the indent before captions (16 pixels at
  // 96 dpi).
  static const wxFont& GetReportFont();
  static void SetReportFont(const wxFont& font);
  static int GetCaptionIndent();

  // The grid's settings: section "ReportCtrl" with "HScrollBar" (the
  // columns fitted into the view), "SummaryRow" and the kit control's
  // column state. A saved view (mode 1) loads without changing the sort.
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  // The default layout: the visible columns now, with widths and sort.
  // Owners capture it after adding their columns, before loading a view.
  void CaptureColumnLayout();
  const ColumnLayout& GetDefaultLayout() const { return default_layout_; }
  // Shows the layout's columns with their widths and sort, hides the rest,
  // then OnColumnsChanged and Populate; an empty layout changes nothing.
  // A saved view's widths are taken as they are; the owner's own defaults
  // (`defaults`) are widened where they would cut a caption.
  void ApplyColumnLayout(const ColumnLayout& layout, bool defaults = false);
  // Loads saved view n (0 is "Default"); when none loads and `fallback`
  // is set, the default layout instead. True when the view loaded.
  bool LoadTemplateView(std::size_t n, bool fallback);
  // Makes the columns again by `add_columns`, so that their items carry the
  // instrument's decimals, keeping the layout the user chose. The first
  // time, the default layout is captured and the saved view loaded.
  void RebuildColumns(const std::function<void()>& add_columns);
  // The grid's caption from string resource `resource` (`fallback` where
  // the bundle has none) and the resource's picture as its icon; returns
  // the caption, which exports and prints take as their title.
  std::string LoadTitle(int resource, const char* fallback);

  // The header's right-click menu, its commands and the column chooser.
  ReportHeaderHandler& GetHeaderHandler() { return *header_handler_; }

 private:
  void Wire();

  ColumnLayout default_layout_;
  std::unique_ptr<ReportHeaderHandler> header_handler_;
};

}  // namespace widget
