#include "kit/wx/report_control.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/headerctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "kit/prop_exchange.h"
#include "kit/wx/part_tooltip.h"
#include "kit/wx/scroll_bars.h"

namespace kit {

namespace {

// A set of addresses for one question asked many times (is this row's
// record among those that went?): open addressing by the address's
// multiplied high bits, twice as many slots as addresses, no node each.
class AddressTable {
 public:
  void Fill(const std::vector<const ReportRecord*>& addresses) {
    int bits = 4;
    while ((std::size_t{1} << bits) < addresses.size() * 2) ++bits;
    shift_ = 64 - bits;
    slots_.assign(std::size_t{1} << bits, nullptr);
    const std::size_t mask = slots_.size() - 1;
    for (const ReportRecord* address : addresses) {
      std::size_t i = Slot(address);
      while (slots_[i] && slots_[i] != address) i = (i + 1) & mask;
      slots_[i] = address;
    }
  }
  bool Contains(const ReportRecord* address) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Slot(address); slots_[i]; i = (i + 1) & mask) {
      if (slots_[i] == address) return true;
    }
    return false;
  }

 private:
  std::size_t Slot(const ReportRecord* address) const {
    return static_cast<std::size_t>(
        (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address)) *
         0x9E3779B97F4A7C15ull) >>
        shift_);
  }
  std::vector<const ReportRecord*> slots_;
  int shift_ = 60;
};

// Fit into view's share of `room` among auto-size columns: each in
// proportion to the width it wants, but never below its floor (what its
// caption needs). Columns that their share would squeeze under the floor
// take the floor and the others share what is left (a water-fill). When the
// floors alone need more than the room, every column takes its floor and the
// grid scrolls sideways.
std::vector<int> ShareFittedRoom(const std::vector<int>& wants, const std::vector<int>& floors,
                                 int room) {
  std::vector<int> widths = floors;
  std::vector<bool> pinned(wants.size(), false);
  for (;;) {
    long long left = room;
    long long weight = 0;
    for (std::size_t i = 0; i < wants.size(); ++i) {
      if (pinned[i]) {
        left -= floors[i];
      } else {
        weight += wants[i];
      }
    }
    if (weight <= 0 || left <= 0) return widths;
    bool pinned_more = false;
    for (std::size_t i = 0; i < wants.size(); ++i) {
      if (!pinned[i] && wants[i] * left / weight < floors[i]) pinned[i] = pinned_more = true;
    }
    if (pinned_more) continue;
    for (std::size_t i = 0; i < wants.size(); ++i) {
      if (!pinned[i]) widths[i] = std::max(floors[i], static_cast<int>(wants[i] * left / weight));
    }
    return widths;
  }
}

std::chrono::milliseconds g_paint_tick{100};

// Invalidations past this many rectangles repaint the whole body instead:
// one big paint is cheaper than a region of hundreds of pieces.
constexpr std::size_t kDirtyRectLimit = 512;

// The widest a column may be, in 96-dpi pixels.
constexpr int kMaxColumnWidth = 4000;

wxAlignment ToWx(ReportAlignment a) {
  switch (a) {
    case ReportAlignment::Center:
      return wxALIGN_CENTER;
    case ReportAlignment::Right:
      return wxALIGN_RIGHT;
    default:
      return wxALIGN_LEFT;
  }
}

}  // namespace

std::chrono::milliseconds ReportControl::PaintTick() { return g_paint_tick; }
void ReportControl::SetPaintTick(std::chrono::milliseconds tick) {
  g_paint_tick = std::max(tick, std::chrono::milliseconds(1));
}

ReportSortValue ReportRecord::GetSortValue(int item, std::string& caption) const {
  caption = GetCaption(item);
  return ReportSortValue::OfCaption();
}

void ReportRecord::DrawItem(const ReportItemDraw& draw) const {
  switch (draw.kind) {
    case ReportCellKind::CheckBox:
      DrawReportCheckBox(draw.canvas, draw.rect, draw.alignment, IsChecked(draw.item), draw.scale);
      break;
    case ReportCellKind::Icon:
      if (draw.icons) {
        DrawReportIcon(draw.canvas, draw.rect, draw.alignment, *draw.icons, GetIcon(draw.item),
                       draw.scale);
      }
      break;
    case ReportCellKind::Text:
      DrawReportCaption(draw, GetCaption(draw.item), draw.rect, draw.metrics.text);
      break;
  }
}

bool ReportRecord::IsChecked(int) const { return false; }
void ReportRecord::SetChecked(int, bool) {}
int ReportRecord::GetIcon(int) const { return -1; }

void ReportRecord::AppendPaintKey(int item, std::string& key) const { key += GetCaption(item); }

int ReportRecord::MeasureItem(int item, Canvas& canvas) const {
  return canvas.TextExtent(GetCaption(item)).GetWidth();
}

void ReportRecord::AddChild(std::unique_ptr<ReportRecord> child) {
  InsertChild(GetChildCount(), std::move(child));
}

void ReportRecord::InsertChild(int index, std::unique_ptr<ReportRecord> child) {
  if (!child || child.get() == this) return;
  // A record the control holds: its rows are built again at the next Populate.
  const ReportRecord* top = this;
  while (top->parent_) top = top->parent_;
  if (top->list_) top->list_->rows_in_step = false;
  child->list_ = nullptr;
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, GetChildCount()));
  child->parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
  RenumberChildren(at);
}

void ReportRecord::RenumberChildren(std::size_t from) {
  for (std::size_t i = from; i < children_.size(); ++i) children_[i]->index_ = static_cast<int>(i);
}

int ReportRecord::GetDepth() const {
  int depth = 0;
  for (const ReportRecord* p = parent_; p; p = p->parent_) ++depth;
  return depth;
}

void DrawReportCaption(const ReportItemDraw& draw, const std::string& caption, const wxRect& rect,
                       const wxColour& colour) {
  if (caption.empty() || rect.IsEmpty()) return;
  Canvas& canvas = draw.canvas;
  canvas.SetFont(draw.font, colour);
  const wxSize extent = canvas.TextExtent(caption);
  const int indent = std::max(1, static_cast<int>(3 * draw.scale + 0.5));
  int x = rect.x + indent;
  if (draw.alignment == ReportAlignment::Right) {
    x = rect.GetRight() + 1 - indent - extent.GetWidth();
  } else if (draw.alignment == ReportAlignment::Center) {
    x = rect.x + (rect.width - extent.GetWidth()) / 2;
  }
  const int y = rect.y + (rect.height - extent.GetHeight()) / 2;
  const bool clip = extent.GetWidth() + 2 * indent > rect.width;
  if (clip) canvas.Clip(rect);
  canvas.Text(caption, std::max(x, rect.x + (clip ? indent : 0)), y);
  if (clip) canvas.ResetClip();
}

namespace {

// The left edge of something `width` wide in a cell by the alignment, with
// the caption's indent at either side.
int AlignedLeft(const wxRect& cell, ReportAlignment alignment, int width, double scale) {
  const int indent = std::max(1, static_cast<int>(3 * scale + 0.5));
  switch (alignment) {
    case ReportAlignment::Center:
      return cell.x + (cell.width - width) / 2;
    case ReportAlignment::Right:
      return std::max(cell.x, cell.GetRight() + 1 - indent - width);
    case ReportAlignment::Left:
      break;
  }
  return cell.x + std::min(indent, std::max(0, cell.width - width));
}

}  // namespace

wxRect ReportCheckBoxRect(const wxRect& cell, ReportAlignment alignment, double scale) {
  const int side = std::min({cell.width, cell.height, static_cast<int>(13 * scale + 0.5)});
  if (side <= 0) return {};
  return wxRect(AlignedLeft(cell, alignment, side, scale), cell.y + (cell.height - side) / 2, side,
                side);
}

void DrawReportCheckBox(Canvas& canvas, const wxRect& cell, ReportAlignment alignment, bool checked,
                        double scale) {
  const wxRect box = ReportCheckBoxRect(cell, alignment, scale);
  if (box.width < 5) return;
  const int side = box.width;
  const wxColour edge(112, 112, 112);
  canvas.FillRect(box, *wxWHITE);
  canvas.FillRect(wxRect(box.x, box.y, side, 1), edge);
  canvas.FillRect(wxRect(box.x, box.GetBottom(), side, 1), edge);
  canvas.FillRect(wxRect(box.x, box.y, 1, side), edge);
  canvas.FillRect(wxRect(box.GetRight(), box.y, 1, side), edge);
  if (!checked) return;
  canvas.SetPen(wxColour(32, 32, 32), std::max(2, static_cast<int>(2 * scale + 0.5)));
  canvas.Polyline({{box.x + side / 4, box.y + side / 2},
                   {box.x + side / 2 - 1, box.GetBottom() - side / 4},
                   {box.GetRight() - side / 5, box.y + side / 4}});
}

void DrawReportIcon(Canvas& canvas, const wxRect& cell, ReportAlignment alignment,
                    const std::vector<wxBitmap>& icons, int index, double scale) {
  if (index < 0 || static_cast<std::size_t>(index) >= icons.size()) return;
  const wxBitmap& image = icons[static_cast<std::size_t>(index)];
  if (!image.IsOk()) return;
  canvas.Clip(cell);
  canvas.Image(image, AlignedLeft(cell, alignment, image.GetWidth(), scale),
               cell.y + (cell.height - image.GetHeight()) / 2);
  canvas.ResetClip();
}

// --- the header: our columns as the header control shows them ---

class ReportControl::Header : public wxHeaderCtrl {
 public:
  Header(wxWindow* parent)
      : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHD_ALLOW_REORDER) {}
  std::vector<wxHeaderColumnSimple> columns;

  const wxHeaderColumn& GetColumn(unsigned int idx) const override { return columns[idx]; }
};

// --- the body: the rows in view ---

class ReportControl::Body : public FitsItsScrollBars<wxWindow> {
 public:
  explicit Body(ReportControl& owner)
      : FitsItsScrollBars(&owner, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxVSCROLL | wxHSCROLL | wxWANTS_CHARS | wxBORDER_NONE),
        owner_(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Bars of their own (FitsItsScrollBars): the toolkit's overlay bars show
    // only while the pointer is at the grid's edge, and a wide list's columns
    // to the right would be reached only by chance.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      WindowPaint paint(*this);
      const wxRegion update = GetUpdateRegion();
      owner_.Paint(paint.canvas(), &update);
    });
  }

 private:
  ReportControl& owner_;
};

// --- the strip: bars below the rows ---

class ReportControl::Strip : public wxWindow {
 public:
  explicit Strip(ReportControl& owner)
      : wxWindow(&owner, wxID_ANY, wxDefaultPosition, wxSize(-1, 0), wxBORDER_NONE), owner_(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      Canvas canvas(dc);
      owner_.strip_dirty_ = false;
      ++owner_.strip_paints_;
      const wxRect rect(wxPoint(0, 0), GetClientSize());
      canvas.FillRect(rect, owner_.colours_.background);
      if (owner_.strip_painter) owner_.strip_painter(canvas, rect);
    });
  }

 private:
  ReportControl& owner_;
};

// --- the footer: one merged row pinned below the rows ---

class ReportControl::Footer : public wxWindow {
 public:
  explicit Footer(ReportControl& owner)
      : wxWindow(&owner, wxID_ANY, wxDefaultPosition, wxSize(-1, 0), wxBORDER_NONE), owner_(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      Canvas canvas(dc);
      owner_.PaintFooter(canvas, wxRect(wxPoint(0, 0), GetClientSize()));
    });
  }

 private:
  ReportControl& owner_;
};

void DrawStripCell(Canvas& canvas, const wxRect& cell, const std::string& text,
                   const wxColour& text_colour, const wxColour& background, const wxColour& frame,
                   const wxFont& font, double scale) {
  if (cell.width <= 0 || cell.height <= 0) return;
  canvas.FillRect(cell, background);
  const int margin = static_cast<int>(5 * scale + 0.5);
  const int least = static_cast<int>(20 * scale + 0.5);
  const wxRect inner(cell.x + margin, cell.y, cell.width - 2 * margin, cell.height);
  if (inner.width > least && !text.empty()) {
    canvas.SetFont(font, text_colour);
    const wxSize extent = canvas.TextExtent(text);
    // Centred in the margins; a text wider than they leave may use them
    // rather than lose its last characters.
    const int x = extent.GetWidth() <= inner.width
                      ? inner.x + (inner.width - extent.GetWidth()) / 2
                      : std::max(cell.x + 1, cell.x + (cell.width - extent.GetWidth()) / 2);
    canvas.Clip(cell);
    canvas.Text(text, x, inner.y + (inner.height - extent.GetHeight()) / 2);
    canvas.ResetClip();
  }
  const int grow_x = std::max(1, static_cast<int>(scale + 0.5));
  const int grow_y = grow_x;
  const wxRect box(cell.x - grow_x, cell.y, cell.width + 2 * grow_x, cell.height + grow_y);
  canvas.FillRect(wxRect(box.x, box.y, box.width, 1), frame);
  canvas.FillRect(wxRect(box.x, box.GetBottom() - grow_y + 1, box.width, 1), frame);
  canvas.FillRect(wxRect(box.x, box.y, 1, box.height), frame);
  canvas.FillRect(wxRect(box.GetRight(), box.y, 1, box.height), frame);
}

ReportControl::ReportControl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style | wxTAB_TRAVERSAL), tick_(this) {
  // The header, body, footer and strip cover the control and draw it all;
  // the control itself draws nothing, so the toolkit need not erase it each
  // time a part under it repaints.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  font_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  bold_font_ = font_.Bold();
  header_ = new Header(this);
  body_ = new Body(*this);
  footer_ = new Footer(*this);
  footer_->Hide();
  strip_ = new Strip(*this);
  strip_->Hide();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(header_, 0, wxEXPAND);
  sizer->Add(body_, 1, wxEXPAND);
  sizer->Add(footer_, 0, wxEXPAND);
  sizer->Add(strip_, 0, wxEXPAND);
  SetSizer(sizer);
  SetHeaderHeight(20);
  // A new width wraps the footer's text anew, before the sizer lays out.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    UpdateFooter();
    e.Skip();
  });
  // Captions measure anew at another DPI.
  Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& e) {
    caption_screen_widths_.clear();
    UpdateHeader();
    e.Skip();
  });

  Bind(
      wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); }, tick_.GetId());
  header_->Bind(wxEVT_HEADER_CLICK, &ReportControl::OnHeaderClick, this);
  header_->Bind(wxEVT_HEADER_RIGHT_CLICK, &ReportControl::OnHeaderRightClick, this);
  header_->Bind(wxEVT_HEADER_RESIZING, &ReportControl::OnHeaderResize, this);
  header_->Bind(wxEVT_HEADER_END_RESIZE, &ReportControl::OnHeaderResize, this);
  header_->Bind(wxEVT_HEADER_END_REORDER, &ReportControl::OnHeaderReorder, this);
  header_->Bind(wxEVT_HEADER_BEGIN_RESIZE, [this](wxHeaderCtrlEvent& e) {
    if (!permissions_.resize) e.Veto();
  });
  header_->Bind(wxEVT_HEADER_BEGIN_REORDER, [this](wxHeaderCtrlEvent& e) {
    if (!permissions_.reorder) e.Veto();
  });
  header_->Bind(wxEVT_HEADER_SEPARATOR_DCLICK, [this](wxHeaderCtrlEvent& e) {
    if (!permissions_.resize) return;
    if (const ReportColumnInfo* c = GetColumn(e.GetColumn())) BestFit(c->item);
  });
  // The header's tooltip is the one of the column under the pointer, and
  // stays only while the pointer is over that column.
  const auto column_at = [this](int x) -> std::optional<ColumnGeometry> {
    for (const ColumnGeometry& g : ShownColumns())
      if (x >= g.left && x < g.left + g.width) return g;
    return std::nullopt;
  };
  header_->Bind(wxEVT_MOTION, [this, column_at](wxMouseEvent& e) {
    e.Skip();
    const std::optional<ColumnGeometry> g = column_at(e.GetX());
    if (!g) return;
    const ReportColumnInfo* c = FindColumn(g->item);
    const wxString tip = c ? wxString::FromUTF8(c->tooltip) : wxString();
    if (header_->GetToolTipText() != tip) header_->SetToolTip(tip);
  });
  SetToolTipParts(*header_, [this, column_at](const wxPoint& at) {
    const std::optional<ColumnGeometry> g = column_at(at.x);
    return g ? wxRect(g->left, 0, g->width, header_->GetClientSize().y) : wxRect();
  });
  body_->Bind(wxEVT_KEY_DOWN, &ReportControl::OnBodyKey, this);
  body_->Bind(wxEVT_CHAR, &ReportControl::OnBodyChar, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN,
                    wxEVT_MOTION, wxEVT_MOUSEWHEEL}) {
    body_->Bind(type, &ReportControl::OnBodyMouse, this);
  }
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                    wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                    wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
    body_->Bind(type, &ReportControl::OnBodyScroll, this);
  }
  body_->Bind(wxEVT_SIZE, &ReportControl::OnBodySize, this);
  body_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    if (hide_selection_unfocused_) body_->Refresh();
  });
  body_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    if (hide_selection_unfocused_) body_->Refresh();
    keys_valid_ = false;
    if (on_kill_focus) on_kill_focus();
  });
}

ReportControl::~ReportControl() {
  // The editor goes with the body; nothing is committed on the way out.
  editor_ = nullptr;
  tick_.Stop();
  SetSubListCtrl(nullptr);
}

wxWindow* ReportControl::GetHeader() const { return header_; }
wxWindow* ReportControl::GetFooter() const { return footer_; }

void ReportControl::SetFooterText(std::string text) {
  if (text == footer_text_) return;
  footer_text_ = std::move(text);
  UpdateFooter();
  if (footer_ && footer_->IsShown()) footer_->Refresh(false);
}

int ReportControl::FooterMargin() const { return FromDIP(5); }

std::vector<std::string> ReportControl::GetFooterLines(int width) const {
  if (footer_text_.empty()) return {};
  std::vector<std::string> lines;
  OffscreenImage scratch({1, 1}, colours_.background);
  scratch.Draw([&](Canvas& canvas) {
    canvas.SetFont(font_, colours_.text);
    lines = WrapText(canvas, footer_text_, std::max(1, width - 2 * FooterMargin()));
  });
  return lines;
}

void ReportControl::UpdateFooter() {
  if (!footer_) return;
  int height = 0;
  if (!footer_text_.empty()) {
    const std::vector<std::string> lines = GetFooterLines(GetClientSize().GetWidth());
    int line_height = 0;
    OffscreenImage scratch({1, 1}, colours_.background);
    scratch.Draw([&](Canvas& canvas) {
      canvas.SetFont(font_, colours_.text);
      line_height = canvas.TextExtent("Ag").GetHeight();
    });
    // Each line more adds a line to what a row holds.
    const int lines_height =
        static_cast<int>(lines.size()) * line_height + std::max(0, row_height_ - line_height);
    height = std::max(row_height_, lines_height);
  }
  if (height == footer_height_) return;
  footer_height_ = height;
  footer_->SetMinSize(wxSize(-1, height));
  footer_->Show(height > 0);
  Layout();
  footer_->Refresh(false);
}

void ReportControl::PaintFooter(Canvas& canvas, const wxRect& rect) const {
  canvas.FillRect(rect, colours_.background);
  if (footer_text_.empty() || rect.IsEmpty()) return;
  // The row's grid lines: one above it (the last row's bottom line may be
  // scrolled away) and one below.
  canvas.FillRect(wxRect(rect.x, rect.y, rect.width, 1), colours_.grid_line);
  canvas.FillRect(wxRect(rect.x, rect.GetBottom(), rect.width, 1), colours_.grid_line);
  canvas.SetFont(font_, colours_.text);
  const std::vector<std::string> lines =
      WrapText(canvas, footer_text_, std::max(1, rect.width - 2 * FooterMargin()));
  if (lines.empty()) return;
  const int line_height = canvas.TextExtent("Ag").GetHeight();
  int y = rect.y + (rect.height - static_cast<int>(lines.size()) * line_height) / 2;
  canvas.Clip(rect);
  for (const std::string& line : lines) {
    const int width = canvas.TextExtent(line).GetWidth();
    canvas.Text(line, rect.x + (rect.width - width) / 2, y);
    y += line_height;
  }
  canvas.ResetClip();
}

void ReportControl::DrawFooter(OffscreenImage& image) {
  image.Draw(
      [this, &image](Canvas& canvas) { PaintFooter(canvas, wxRect(wxPoint(0, 0), image.Size())); });
}
wxWindow* ReportControl::GetStrip() const { return strip_; }

void ReportControl::SetStripBars(int bars) {
  strip_bars_ = std::clamp(bars, 0, 8);
  UpdateStrip();
}

int ReportControl::GetStripHeight() const { return strip_height_; }

void ReportControl::UpdateStrip() {
  if (!strip_) return;
  const int height =
      strip_bars_ > 0 && strip_painter && GetRowCount() > 0 ? strip_bars_ * row_height_ : 0;
  if (height == strip_height_) return;
  strip_height_ = height;
  strip_->SetMinSize(wxSize(-1, height));
  strip_->Show(height > 0);
  Layout();
  strip_->Refresh(false);
}

void ReportControl::RedrawStrip() {
  UpdateStrip();
  if (strip_height_ <= 0 || strip_dirty_) return;
  strip_dirty_ = true;
  ScheduleTick();
}

void ReportControl::DrawStrip(OffscreenImage& image) {
  image.Draw([this, &image](Canvas& canvas) {
    const wxRect rect(wxPoint(0, 0), image.Size());
    canvas.FillRect(rect, colours_.background);
    if (strip_painter) strip_painter(canvas, rect);
  });
}
wxWindow* ReportControl::GetBody() const { return body_; }

// --- columns ---

int ReportControl::AddColumn(ReportColumnInfo column) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].item == column.item) {
      columns_[i] = std::move(column);
      UpdateHeader();
      return static_cast<int>(i);
    }
  }
  // A new column starts wide enough for its caption; a width set later (the
  // user's, a saved view's, the settings') is taken as it is.
  column.width = std::max(column.width, CaptionWidth(column.caption));
  columns_.push_back(std::move(column));
  order_.push_back(static_cast<int>(columns_.size() - 1));
  UpdateHeader();
  InvalidateBody();
  return static_cast<int>(columns_.size() - 1);
}

const ReportColumnInfo* ReportControl::GetColumn(int index) const {
  return index >= 0 && index < GetColumnCount() ? &columns_[static_cast<std::size_t>(index)]
                                                : nullptr;
}

const ReportColumnInfo* ReportControl::FindColumn(int item) const {
  for (const ReportColumnInfo& c : columns_) {
    if (c.item == item) return &c;
  }
  return nullptr;
}

void ReportControl::SetColumnOrder(std::vector<int> order) {
  // Only a permutation of the columns is taken; anything else would lose
  // columns from view.
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != static_cast<int>(i)) return;
  }
  if (sorted.size() != columns_.size()) return;
  order_ = std::move(order);
  UpdateHeader();
  InvalidateBody();
}

void ReportControl::SetColumnVisible(int item, bool visible) {
  for (ReportColumnInfo& c : columns_) {
    if (c.item == item) c.visible = visible;
  }
  UpdateHeader();
  InvalidateBody();
}

void ReportControl::SetColumnAlignment(int item, ReportAlignment alignment) {
  for (ReportColumnInfo& c : columns_) {
    if (c.item == item) c.alignment = alignment;
  }
  UpdateHeader();
  InvalidateBody();
}

void ReportControl::SetColumnWidth(int item, int width) {
  for (ReportColumnInfo& c : columns_) {
    if (c.item == item) c.width = std::max(width, 4);
  }
  UpdateHeader();
  InvalidateBody();
}

void ReportControl::SetColumnDefaultWidth(int item, int width) {
  SetColumnWidth(item, std::max(width, GetCaptionWidth(item)));
}

int ReportControl::GetCaptionWidth(int item) const {
  const ReportColumnInfo* c = FindColumn(item);
  return c ? CaptionWidth(c->caption) : 0;
}

int ReportControl::ScreenWidth(const ReportColumnInfo& column) const {
  return ScreenWidths()[static_cast<std::size_t>(&column - columns_.data())];
}

std::vector<int> ReportControl::ScreenWidths() const {
  std::vector<int> widths;
  widths.reserve(columns_.size());
  for (const ReportColumnInfo& c : columns_) widths.push_back(FromDIP(c.width));
  const int client = body_ ? body_->GetClientSize().GetWidth() : 0;
  if (!fit_into_view_ || client <= 0) return widths;
  int fixed = 0;
  std::vector<std::size_t> autos;
  std::vector<int> wants;
  std::vector<int> floors;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const ReportColumnInfo& c = columns_[i];
    if (!c.visible) continue;
    if (!c.auto_size) {
      fixed += widths[i];
      continue;
    }
    autos.push_back(i);
    wants.push_back(widths[i]);
    floors.push_back(std::max(4, CaptionScreenWidth(c.caption)));
  }
  const std::vector<int> shared = ShareFittedRoom(wants, floors, client - fixed);
  for (std::size_t k = 0; k < autos.size(); ++k) widths[autos[k]] = shared[k];
  return widths;
}

int ReportControl::CaptionScreenWidth(const std::string& caption) const {
  // A blank caption (a column of pictures) has nothing to cut.
  if (caption.find_first_not_of(' ') == std::string::npos) return 0;
  if (const auto known = caption_screen_widths_.find(caption);
      known != caption_screen_widths_.end())
    return known->second;
  // The header's renderer answers what it needs to draw a label whole: the
  // caption in the header's font, its margins and the room of the sort
  // arrow, which any column may show. The drawing itself goes to a scratch
  // bitmap; the rectangle is wide enough that nothing is abbreviated.
  wxBitmap scratch(1, 1);
  wxMemoryDC dc(scratch);
  wxHeaderButtonParams params;
  params.m_labelText = wxString::FromUTF8(caption);
  const wxRect room(0, 0, FromDIP(kMaxColumnWidth), header_->GetSize().GetHeight());
  const int width =
      wxRendererNative::Get().DrawHeaderButton(header_, dc, room, 0, wxHDR_SORT_ICON_UP, &params);
  caption_screen_widths_.emplace(caption, width);
  return width;
}

int ReportControl::CaptionWidth(const std::string& caption) const {
  const int pixels = CaptionScreenWidth(caption);
  // Rounded up, so that the width on screen is never a pixel short.
  int width = ToDIP(pixels);
  while (FromDIP(width) < pixels) ++width;
  return width;
}

int ReportControl::GetColumnScreenWidth(int item) const {
  const ReportColumnInfo* c = FindColumn(item);
  return c ? ScreenWidth(*c) : 0;
}

int ReportControl::GetWholeColumnsWidth() const {
  int width = 0;
  for (const ReportColumnInfo& c : columns_)
    if (c.visible) width += FromDIP(c.width);
  // The bar takes its room once the rows outgrow the view, which a list of
  // trades does within seconds; the frame is what the control keeps round
  // its body.
  const int bar = body_ ? std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, body_),
                                   body_->GetSize().GetWidth() - body_->GetClientSize().GetWidth())
                        : 0;
  const int frame = body_ ? GetSize().GetWidth() - body_->GetSize().GetWidth() : 0;
  return width + std::max(bar, 0) + std::max(frame, 0);
}

std::vector<int> ReportControl::GetCutCaptionColumns() const {
  std::vector<int> cut;
  const std::vector<int> widths = ScreenWidths();
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].visible && widths[i] < CaptionScreenWidth(columns_[i].caption))
      cut.push_back(columns_[i].item);
  return cut;
}

void ReportControl::BestFit(int item) {
  ReportColumnInfo* column = nullptr;
  for (ReportColumnInfo& c : columns_) {
    if (c.item == item) column = &c;
  }
  if (!column) return;
  OffscreenImage scratch(wxSize(1, 1), *wxWHITE);
  int width = 0;
  scratch.Draw([&](Canvas& canvas) {
    canvas.SetFont(font_, colours_.text);
    for (const Row& row : rows_) {
      if (row.record) width = std::max(width, row.record->MeasureItem(item, canvas));
    }
  });
  width = std::max(width + FromDIP(8), CaptionScreenWidth(column->caption));
  if (best_fit_width) width = best_fit_width(item, width);
  column->width = std::max(4, ToDIP(width));
  UpdateHeader();
  InvalidateBody();
}

void ReportControl::SetFitIntoView(bool fit) {
  fit_into_view_ = fit;
  UpdateHeader();
  InvalidateBody();
}

void ReportControl::SetFrozenColumns(int count) {
  frozen_ = std::max(0, count);
  UpdateHeader();
  UpdateScrollBars();
  InvalidateBody();
}

void ReportControl::SetLeftColumn(int position) {
  const int scrollable = std::max(0, GetColumnCount() - frozen_);
  position = std::clamp(position, 0, std::max(0, scrollable - 1));
  if (position == left_column_) return;
  left_column_ = position;
  UpdateHeader();
  UpdateScrollBars();
  keys_valid_ = false;
  body_->Refresh();
}

void ReportControl::EnsureColumnsVisible(int first_item, int last_item) {
  const auto position_of = [this](int item) {
    for (std::size_t position = 0; position < order_.size(); ++position) {
      if (columns_[static_cast<std::size_t>(order_[position])].item == item)
        return static_cast<int>(position);
    }
    return -1;
  };
  const int first = position_of(first_item);
  const int last = position_of(last_item);
  if (first < frozen_ || last < first || !body_) return;
  const std::vector<int> widths = ScreenWidths();
  const auto width_at = [&](int position) {
    const ReportColumnInfo& c = columns_[static_cast<std::size_t>(order_[position])];
    return c.visible ? widths[static_cast<std::size_t>(order_[position])] : 0;
  };
  int frozen_width = 0;
  for (int position = 0; position < frozen_; ++position) frozen_width += width_at(position);
  // The right edge of the last column with `left` scrolled away.
  const auto right_edge = [&](int left) {
    int x = frozen_width;
    for (int position = frozen_ + left; position <= last; ++position) x += width_at(position);
    return x;
  };
  const int view = body_->GetClientSize().GetWidth();
  int left = std::min(left_column_, first - frozen_);
  while (left < last - frozen_ && right_edge(left) > view) ++left;
  SetLeftColumn(left);
}

int ReportControl::ShownPosition(int column_index) const {
  const ReportColumnInfo& c = columns_[static_cast<std::size_t>(column_index)];
  if (!c.visible) return -1;
  const auto it = std::find(order_.begin(), order_.end(), column_index);
  const int position = static_cast<int>(it - order_.begin());
  return ShownAt(c, position) ? position : -1;
}

std::vector<ReportControl::ColumnGeometry> ReportControl::ShownColumns() const {
  std::vector<ColumnGeometry> shown;
  shown.reserve(order_.size());
  const std::vector<int> widths = ScreenWidths();
  int x = 0;
  // The order is a permutation of the columns: each one's position is its
  // place in it, taken here without ShownPosition's search a column, since
  // every tick and paint asks.
  for (std::size_t position = 0; position < order_.size(); ++position) {
    const int index = order_[position];
    const ReportColumnInfo& c = columns_[static_cast<std::size_t>(index)];
    if (!ShownAt(c, static_cast<int>(position))) continue;
    const int w = widths[static_cast<std::size_t>(index)];
    shown.push_back({c.item, x, w, c.alignment, c.kind});
    x += w;
  }
  return shown;
}

std::vector<std::pair<int, std::string>> ReportControl::GetChooserColumns() const {
  std::vector<std::pair<int, std::string>> list;
  for (const ReportColumnInfo& c : columns_) {
    if (c.in_menu) list.emplace_back(c.item, c.menu_name.empty() ? c.caption : c.menu_name);
  }
  return list;
}

void ReportControl::SetSubListCtrl(wxCheckListBox* list) {
  if (sub_list_) {
    sub_list_->Unbind(wxEVT_CHECKLISTBOX, &ReportControl::OnSubListToggle, this);
    sub_list_->Unbind(wxEVT_DESTROY, &ReportControl::OnSubListDestroy, this);
  }
  sub_list_ = list;
  if (!list) return;
  list->Bind(wxEVT_CHECKLISTBOX, &ReportControl::OnSubListToggle, this);
  list->Bind(wxEVT_DESTROY, &ReportControl::OnSubListDestroy, this);
  list->Clear();
  SyncSubList();
}

void ReportControl::SyncSubList() {
  if (!sub_list_) return;
  const auto entries = GetChooserColumns();
  bool same = sub_list_->GetCount() == entries.size();
  for (std::size_t i = 0; same && i < entries.size(); ++i) {
    same = sub_list_->GetString(static_cast<unsigned>(i)) == wxString::FromUTF8(entries[i].second);
  }
  if (!same) {
    wxArrayString names;
    for (const auto& e : entries) names.Add(wxString::FromUTF8(e.second));
    sub_list_->Set(names);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ReportColumnInfo* c = FindColumn(entries[i].first);
    const bool shown = c && c->visible;
    const auto n = static_cast<unsigned>(i);
    if (sub_list_->IsChecked(n) != shown) sub_list_->Check(n, shown);
  }
}

void ReportControl::OnSubListToggle(wxCommandEvent& event) {
  const auto entries = GetChooserColumns();
  const auto i = static_cast<std::size_t>(event.GetInt());
  if (!sub_list_ || i >= entries.size()) return;
  if (!permissions_.remove && !sub_list_->IsChecked(static_cast<unsigned>(i))) {
    sub_list_->Check(static_cast<unsigned>(i), true);  // hiding is not the user's here
    return;
  }
  SetColumnVisible(entries[i].first, sub_list_->IsChecked(static_cast<unsigned>(i)));
  if (on_columns_changed) on_columns_changed();
}

void ReportControl::OnSubListDestroy(wxWindowDestroyEvent& event) {
  event.Skip();
  if (event.GetEventObject() == sub_list_) sub_list_ = nullptr;
}

void ReportControl::SetColumnChoices(int item, std::vector<std::string> choices) {
  for (ReportColumnInfo& c : columns_) {
    if (c.item == item) c.choices = std::move(choices);
  }
}

void ReportControl::SetHeaderPermissions(const ReportHeaderPermissions& permissions) {
  permissions_ = permissions;
  UpdateHeader();
}

void ReportControl::UpdateHeader() {
  if (!header_) return;
  std::vector<wxHeaderColumnSimple> shown;
  shown.reserve(columns_.size());
  const std::vector<int> widths = ScreenWidths();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const ReportColumnInfo& c = columns_[i];
    int flags = 0;
    if (permissions_.resize) flags |= wxCOL_RESIZABLE;
    if (permissions_.reorder) flags |= wxCOL_REORDERABLE;
    if (c.sortable && permissions_.sort) flags |= wxCOL_SORTABLE;
    if (ShownPosition(static_cast<int>(i)) < 0) flags |= wxCOL_HIDDEN;
    wxHeaderColumnSimple column(wxString::FromUTF8(c.caption), widths[i], ToWx(c.alignment), flags);
    if (!sort_.empty() && sort_.front().item == c.item)
      column.SetSortOrder(sort_.front().ascending);
    shown.push_back(column);
  }
  header_->columns = std::move(shown);
  header_->SetColumnCount(static_cast<unsigned>(columns_.size()));
  if (!order_.empty()) header_->SetColumnsOrder(wxArrayInt(order_.begin(), order_.end()));
  header_->Refresh();
  SyncSubList();
  UpdateScrollBars();
}

// --- records and rows ---

void ReportControl::Renumber(std::size_t from) {
  for (std::size_t i = from; i < records_.size(); ++i) {
    records_[i]->index_ = static_cast<int>(i) + list_.base;
    records_[i]->list_ = &list_;
    records_[i]->parent_ = nullptr;
  }
}

void ReportControl::InsertRecord(int index, std::unique_ptr<ReportRecord> record) {
  if (!record) return;
  std::vector<std::unique_ptr<ReportRecord>> one;
  one.push_back(std::move(record));
  InsertRecords(index, one);
}

void ReportControl::InsertRecords(int index, std::vector<std::unique_ptr<ReportRecord>>& records) {
  std::erase_if(records, [](const auto& r) { return !r; });
  if (records.empty()) return;
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, GetRecordCount()));
  const std::size_t count = records.size();
  records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at),
                  std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  records.clear();
  if (at == 0) {
    // On top: the base moves, so the records below keep their numbers, and
    // the next Populate only adds the new rows.
    list_.base -= static_cast<int>(count);
    for (std::size_t i = 0; i < count; ++i) {
      records_[i]->index_ = static_cast<int>(i) + list_.base;
      records_[i]->list_ = &list_;
      records_[i]->parent_ = nullptr;
    }
    front_pending_ += count;
  } else {
    Renumber(at);
    list_.rows_in_step = false;
  }
}

std::unique_ptr<ReportRecord> ReportControl::RemoveRecordAt(int index) {
  if (index < 0 || index >= GetRecordCount()) return nullptr;
  const auto at = static_cast<std::size_t>(index);
  std::unique_ptr<ReportRecord> record = std::move(records_[at]);
  records_.erase(records_.begin() + index);
  Renumber(at);
  record->index_ = -1;
  record->list_ = nullptr;
  list_.rows_in_step = false;
  // The rows still point at it (and its children) until the next Populate:
  // they must not.
  ForgetSubtree(*record);
  InvalidateBody();
  return record;
}

std::vector<std::unique_ptr<ReportRecord>> ReportControl::RemoveRecords(int index, int count) {
  std::vector<std::unique_ptr<ReportRecord>> removed;
  if (index < 0 || index >= GetRecordCount() || count <= 0) return removed;
  if (count == 1) {
    removed.push_back(RemoveRecordAt(index));
    return removed;
  }
  const auto at = static_cast<std::size_t>(index);
  const std::size_t end = std::min(records_.size(), at + static_cast<std::size_t>(count));
  const auto first_it = records_.begin() + static_cast<std::ptrdiff_t>(at);
  const auto end_it = records_.begin() + static_cast<std::ptrdiff_t>(end);
  removed.assign(std::make_move_iterator(first_it), std::make_move_iterator(end_it));
  records_.erase(first_it, end_it);
  Renumber(at);
  list_.rows_in_step = false;
  // As for one record: no row, selection, focus or edit may keep pointing at
  // any of them or their children.
  std::vector<const ReportRecord*> gone;
  gone.reserve(removed.size());
  for (auto& record : removed) {
    record->index_ = -1;
    record->list_ = nullptr;
    gone.push_back(record.get());
  }
  for (std::size_t k = 0; k < gone.size(); ++k) {
    for (const auto& c : gone[k]->children_) gone.push_back(c.get());
  }
  // Told by their addresses alone, in an open table kept for its storage: a
  // re-filled list drops a thousand records at once, which a sorted list
  // would first sort and a hashed set give a node each.
  static thread_local AddressTable table;
  table.Fill(gone);
  const auto is_gone = [](const ReportRecord* r) { return table.Contains(r); };
  std::erase_if(rows_, [&](const Row& r) { return r.record && is_gone(r.record); });
  if (!selected_.empty()) {
    for (const ReportRecord* r : gone) selected_.erase(r);
  }
  if (focused_ && is_gone(focused_)) focused_ = nullptr;
  if (editor_ && is_gone(edit_record_)) CancelEdit();
  InvalidateBody();
  return removed;
}

std::vector<std::unique_ptr<ReportRecord>> ReportControl::ReleaseAllRecords() {
  std::vector<std::unique_ptr<ReportRecord>> released(std::make_move_iterator(records_.begin()),
                                                      std::make_move_iterator(records_.end()));
  records_.clear();
  for (auto& record : released) record->index_ = -1;
  RemoveAllRecords();
  return released;
}

std::vector<std::unique_ptr<ReportRecord>> ReportControl::TakeAllRecords() {
  if (editor_ && !records_.empty()) CancelEdit();
  return ReleaseAllRecords();
}

void ReportControl::RemoveAllRecords() {
  // Records released to their owner keep their edit; deleted ones do not.
  if (editor_ && !records_.empty()) CancelEdit();
  rows_.clear();
  list_.base = 0;
  list_.rows_in_step = true;
  has_hierarchy_ = false;
  front_pending_ = 0;
  UpdateStrip();
  group_children_.clear();
  selected_.clear();
  focused_ = nullptr;
  records_.clear();
  top_row_ = 0;
  UpdateScrollBars();
  InvalidateBody();
}

std::vector<std::uint32_t> ReportControl::SortedOrder(
    const std::vector<std::unique_ptr<ReportRecord>>& list, ReportRowSorter& sorter) const {
  std::vector<std::uint32_t> order;
  if (sort_.empty()) {
    order.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    return order;
  }
  // A record without the cell sorts before those with it.
  sorter.Begin(list.size());
  for (const ReportSortKey& key : sort_) {
    sorter.AddColumn(
        key.ascending, ReportRowSorter::MissingCell::First,
        [&list, &key](std::size_t row, std::string& caption) {
          return list[row]->GetSortValue(key.item, caption);
        },
        [&list, &key](std::size_t row) { return list[row]->GetCaption(key.item); });
  }
  order = sorter.Sort();
  return order;
}

template <class Rows>
void ReportControl::AppendChildRows(ReportRecord& record, int depth, Rows& out) {
  if (!record.expanded_ || record.children_.empty()) return;
  // Siblings sort by the same keys as the top level; the order is copied
  // before deeper levels reuse the sorter.
  for (const std::uint32_t i : SortedOrder(record.children_, child_sorter_)) {
    ReportRecord& child = *record.children_[i];
    out.push_back({&child, nullptr, {}, depth});
    AppendChildRows(child, depth + 1, out);
  }
}

bool ReportControl::PopulateFront() {
  // Only plain rows take records put on top in place: sorted or grouped rows
  // are built again.
  if (!sort_.empty() || !populated_unsorted_ || !list_.rows_in_step || !group_children_.empty() ||
      !group_order_.empty())
    return false;
  if (front_pending_ > records_.size()) return false;
  std::deque<Row> added;
  for (std::size_t i = 0; i < front_pending_; ++i) {
    ReportRecord& record = *records_[i];
    has_hierarchy_ = has_hierarchy_ || record.HasChildren();
    added.push_back({&record, nullptr, {}, 0});
    if (has_hierarchy_) AppendChildRows(record, 1, added);
  }
  rows_.insert(rows_.begin(), std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  front_pending_ = 0;
  return true;
}

void ReportControl::Populate() {
  if (PopulateFront()) {
    SetTopRow(top_row_);
    UpdateScrollBars();
    // The rows in view moved down: only the cells that look different now
    // are painted again (a batch of quotes mostly repeats prices, blanks and
    // kinds from row to row).
    RedrawChangedItems();
    UpdateStrip();
    return;
  }
  group_children_.clear();
  list_.rows_in_step = true;
  populated_unsorted_ = sort_.empty();
  front_pending_ = 0;
  // The records side by side, read by the sort without a hop through the
  // deque's blocks.
  flat_records_.clear();
  has_hierarchy_ = false;
  for (const auto& r : records_) {
    flat_records_.push_back(r.get());
    has_hierarchy_ = has_hierarchy_ || r->HasChildren();
  }
  // Records without children are a row each: the rows there are are written
  // over in place (a header click on a long list rebuilds no row).
  const bool row_per_record = !has_hierarchy_;
  if (row_per_record) {
    rows_.resize(records_.size());
  } else {
    rows_.clear();
  }
  const auto put_rows = [&](auto&& record_at) {
    if (row_per_record) {
      auto out = rows_.begin();
      for (std::size_t k = 0; k < flat_records_.size(); ++k, ++out) {
        out->record = record_at(k);
        out->group = nullptr;
        out->caption.clear();
        out->depth = 0;
        out->group_by = false;
      }
      return;
    }
    for (std::size_t k = 0; k < flat_records_.size(); ++k) {
      ReportRecord* record = record_at(k);
      rows_.push_back({record, nullptr, {}, 0});
      AppendChildRows(*record, 1, rows_);
    }
  };
  if (sort_.empty()) {
    put_rows([this](std::size_t k) { return flat_records_[k]; });
  } else {
    // A record without the cell sorts before those with it.
    sorter_.Begin(flat_records_.size());
    for (const ReportSortKey& key : sort_) {
      sorter_.AddColumn(
          key.ascending, ReportRowSorter::MissingCell::First,
          [this, &key](std::size_t row, std::string& caption) {
            return flat_records_[row]->GetSortValue(key.item, caption);
          },
          [this, &key](std::size_t row) { return flat_records_[row]->GetCaption(key.item); });
    }
    const std::vector<std::uint32_t>& order = sorter_.Sort();
    put_rows([this, &order](std::size_t k) { return flat_records_[order[k]]; });
  }
  if (!group_order_.empty()) GroupRows();
  SetTopRow(top_row_);
  UpdateScrollBars();
  InvalidateBody();
  UpdateStrip();
  PlaceEditor();
}

int ReportControl::FindRow(const ReportRecord* record) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].record == record) return static_cast<int>(i);
  }
  return -1;
}

void ReportControl::ForgetSubtree(const ReportRecord& record) {
  if (record.children_.empty()) {
    // A record alone (the usual case, once per row a list drops): no set to
    // build for it.
    std::erase_if(rows_, [&](const Row& r) { return r.record == &record; });
    selected_.erase(&record);
    if (focused_ == &record) focused_ = nullptr;
    if (editor_ && edit_record_ == &record) CancelEdit();
    return;
  }
  std::vector<const ReportRecord*> gone{&record};
  for (std::size_t k = 0; k < gone.size(); ++k) {
    for (const auto& c : gone[k]->children_) gone.push_back(c.get());
  }
  const std::unordered_set<const ReportRecord*> set(gone.begin(), gone.end());
  std::erase_if(rows_, [&](const Row& r) { return r.record && set.count(r.record); });
  for (const ReportRecord* r : gone) selected_.erase(r);
  if (focused_ && set.count(focused_)) focused_ = nullptr;
  if (editor_ && set.count(edit_record_)) CancelEdit();
}

std::unique_ptr<ReportRecord> ReportControl::ReplaceRecord(const ReportRecord& old,
                                                           std::unique_ptr<ReportRecord> record) {
  if (!record) return nullptr;
  const int index = old.GetIndex();
  std::unique_ptr<ReportRecord>* place = nullptr;
  if (old.parent_) {
    auto& siblings = old.parent_->children_;
    if (index >= 0 && index < static_cast<int>(siblings.size())) {
      place = &siblings[static_cast<std::size_t>(index)];
    }
  } else if (old.list_ == &list_ && index >= 0 && index < GetRecordCount()) {
    place = &records_[static_cast<std::size_t>(index)];
  }
  if (!place || place->get() != &old) return nullptr;
  std::unique_ptr<ReportRecord> previous = std::move(*place);
  // The place keeps its children, its folding, its selection and focus.
  for (auto& child : record->children_) previous->children_.push_back(std::move(child));
  record->children_ = std::move(previous->children_);
  previous->children_.clear();
  for (auto& child : record->children_) child->parent_ = record.get();
  record->RenumberChildren(0);
  record->expanded_ = previous->expanded_;
  record->parent_ = previous->parent_;
  record->index_ = previous->index_;
  record->list_ = previous->list_;
  previous->parent_ = nullptr;
  previous->index_ = -1;
  previous->list_ = nullptr;
  ReportRecord* now = record.get();
  *place = std::move(record);
  for (Row& r : rows_) {
    if (r.record == previous.get()) r.record = now;
  }
  if (selected_.erase(previous.get())) selected_.insert(now);
  if (focused_ == previous.get()) focused_ = now;
  InvalidateBody();
  return previous;
}

std::unique_ptr<ReportRecord> ReportControl::RemoveChildAt(ReportRecord& parent, int index) {
  if (index < 0 || index >= parent.GetChildCount()) return nullptr;
  const auto at = static_cast<std::size_t>(index);
  ForgetSubtree(*parent.children_[at]);
  std::unique_ptr<ReportRecord> child = std::move(parent.children_[at]);
  parent.children_.erase(parent.children_.begin() + index);
  parent.RenumberChildren(at);
  child->parent_ = nullptr;
  child->index_ = -1;
  InvalidateBody();
  return child;
}

bool ReportControl::MoveRecord(ReportRecord& record, ReportRecord* new_parent, int index) {
  for (const ReportRecord* p = new_parent; p; p = p->parent_) {
    if (p == &record) return false;
  }
  std::unique_ptr<ReportRecord> moving;
  if (record.parent_) {
    moving = RemoveChildAt(*record.parent_, record.GetIndex());
  } else if (record.list_ == &list_ && record.GetIndex() >= 0 &&
             record.GetIndex() < GetRecordCount() &&
             records_[static_cast<std::size_t>(record.GetIndex())].get() == &record) {
    moving = RemoveRecordAt(record.GetIndex());
  }
  if (!moving) return false;
  if (new_parent) {
    new_parent->InsertChild(index, std::move(moving));
  } else {
    InsertRecord(index, std::move(moving));
  }
  return true;
}

void ReportControl::SetTreeColumn(int item) {
  tree_item_ = item;
  InvalidateBody();
}

int ReportControl::GetShownTreeColumn() const {
  if (tree_item_ >= 0) {
    const ReportColumnInfo* c = FindColumn(tree_item_);
    return c && c->visible ? tree_item_ : -1;
  }
  const std::vector<ColumnGeometry> shown = ShownColumns();
  return shown.empty() ? -1 : shown.front().item;
}

void ReportControl::Expand(ReportRecord& record, bool expanded) {
  if (record.expanded_ == expanded) return;
  record.expanded_ = expanded;
  const int row = FindRow(&record);
  if (row < 0) return;  // folded away itself: shows as it is when its parent opens
  const auto at = static_cast<std::size_t>(row) + 1;
  if (expanded) {
    std::deque<Row> children;
    AppendChildRows(record, rows_[static_cast<std::size_t>(row)].depth + 1, children);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), children.begin(), children.end());
  } else {
    const int depth = rows_[static_cast<std::size_t>(row)].depth;
    std::size_t end = at;
    bool moved_focus = false;
    while (end < rows_.size() && rows_[end].record && rows_[end].depth > depth) {
      if (selected_.erase(rows_[end].record)) selected_.insert(&record);
      if (focused_ == rows_[end].record) {
        focused_ = &record;
        moved_focus = true;
      }
      ++end;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                rows_.begin() + static_cast<std::ptrdiff_t>(end));
    if (moved_focus) NotifyFocus();
  }
  SetTopRow(top_row_);
  UpdateScrollBars();
  InvalidateBody();
}

void ReportControl::ExpandAll(bool expanded) {
  std::vector<ReportRecord*> all;
  for (const auto& r : records_) all.push_back(r.get());
  for (std::size_t k = 0; k < all.size(); ++k) {
    all[k]->expanded_ = expanded && all[k]->HasChildren();
    for (const auto& c : all[k]->children_) all.push_back(c.get());
  }
  list_.rows_in_step = false;
  if (!expanded && focused_ && focused_->parent_) {
    const ReportRecord* top = focused_;
    while (top->parent_) top = top->parent_;
    focused_ = top;
  }
  Populate();
}

int ReportControl::GetRowDepth(int row) const {
  return row >= 0 && row < GetRowCount() ? rows_[static_cast<std::size_t>(row)].depth : 0;
}

int ReportControl::ExpanderWidth() const { return FromDIP(14); }

wxRect ReportControl::GetExpanderRect(int row) const {
  const ReportRecord* record = GetRowRecord(row);
  if (!record || !record->HasChildren()) return {};
  const wxRect cell = GetCellRect(row, GetShownTreeColumn());
  if (cell.IsEmpty()) return {};
  const int w = ExpanderWidth();
  return wxRect(cell.x + GetRowDepth(row) * (w / 2), cell.y, std::min(w, cell.width), cell.height);
}

void ReportControl::SetGroupOrder(std::vector<int> items) {
  group_order_ = std::move(items);
  list_.rows_in_step = false;
}

void ReportControl::ExpandGroup(const std::string& caption, bool expanded) {
  if (expanded == IsGroupExpanded(caption)) return;
  const std::string group = group_identity ? group_identity(caption) : caption;
  if (expanded)
    collapsed_groups_.erase(group);
  else
    collapsed_groups_.insert(group);
  list_.rows_in_step = false;
  if (!group_order_.empty()) Populate();
}

bool ReportControl::IsGroupExpanded(const std::string& caption) const {
  if (collapsed_groups_.empty()) return true;
  return collapsed_groups_.count(group_identity ? group_identity(caption) : caption) == 0;
}

bool ReportControl::IsGroupByRow(int row) const {
  return row >= 0 && row < GetRowCount() && rows_[static_cast<std::size_t>(row)].group_by;
}

void ReportControl::GroupRows() {
  // Blocks of a top-level record's row and its children's rows, by the
  // caption of the group item, the groups in the order they first show.
  const int item = group_order_.front();
  std::vector<std::string> captions;
  std::vector<std::vector<Row>> groups;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    if (!row.record || row.depth > 0) continue;
    const std::string caption = row.record->GetCaption(item);
    auto at = std::find(captions.begin(), captions.end(), caption);
    if (at == captions.end()) {
      captions.push_back(caption);
      groups.emplace_back();
      at = captions.end() - 1;
    }
    std::vector<Row>& group = groups[static_cast<std::size_t>(at - captions.begin())];
    group.push_back(row);
    for (std::size_t j = i + 1; j < rows_.size() && rows_[j].depth > 0; ++j)
      group.push_back(rows_[j]);
  }
  rows_.clear();
  // The records' rows sit one level down: the tree column keeps the room.
  has_hierarchy_ = true;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Row caption_row;
    caption_row.caption = captions[g];
    caption_row.group_by = true;
    rows_.push_back(caption_row);
    if (!IsGroupExpanded(captions[g])) continue;
    for (Row& row : groups[g]) {
      ++row.depth;
      rows_.push_back(row);
    }
  }
  // Rows that fold away take their focus and selection with them.
  if (focused_ && FindRow(focused_) < 0) focused_ = nullptr;
}

void ReportControl::ToggleAt(int row, wxPoint body_point) {
  if (IsGroupByRow(row)) {
    const std::string caption = rows_[static_cast<std::size_t>(row)].caption;
    ExpandGroup(caption, !IsGroupExpanded(caption));
    if (on_group_expanded_changed) on_group_expanded_changed(caption);
    return;
  }
  if (!GetExpanderRect(row).Contains(body_point)) return;
  ReportRecord* record = rows_[static_cast<std::size_t>(row)].record;
  Expand(*record, !record->expanded_);
  if (on_expanded_changed) on_expanded_changed(*record);
}

int ReportControl::FirstCheckBoxItem() const {
  for (int index : order_) {
    const ReportColumnInfo& c = columns_[static_cast<std::size_t>(index)];
    if (c.visible && c.kind == ReportCellKind::CheckBox) return c.item;
  }
  return -1;
}

void ReportControl::SetIcons(std::vector<wxBitmap> icons) {
  icons_ = std::move(icons);
  RedrawControl();
}

bool ReportControl::ToggleCheck(int row, int item) {
  if (row < 0 || row >= GetRowCount()) return false;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  const ReportColumnInfo* column = FindColumn(item);
  // Summary rows (a group's own child) carry no state of their own.
  if (!r.record || r.group || !column || column->kind != ReportCellKind::CheckBox) return false;
  r.record->SetChecked(item, !r.record->IsChecked(item));
  RedrawItem(row, item);
  if (on_check_toggled) on_check_toggled(row, item);
  return true;
}

void ReportControl::AddGroupRow(const std::string& caption, std::unique_ptr<ReportRecord> child) {
  list_.rows_in_step = false;
  rows_.push_back({nullptr, nullptr, caption});
  if (child) {
    rows_.push_back({child.get(), child.get(), {}});
    group_children_.push_back(std::move(child));
  }
  UpdateScrollBars();
  InvalidateBody();
}

const ReportRecord* ReportControl::GetRowRecord(int row) const {
  return row >= 0 && row < GetRowCount() ? rows_[static_cast<std::size_t>(row)].record : nullptr;
}

bool ReportControl::IsGroupRow(int row) const {
  return row >= 0 && row < GetRowCount() && !rows_[static_cast<std::size_t>(row)].record;
}

std::vector<const ReportRecord*> ReportControl::GetDataRecords() const {
  std::vector<const ReportRecord*> records;
  records.reserve(records_.size());
  for (const Row& r : rows_) {
    if (r.record && !r.group && !r.record->GetParent()) records.push_back(r.record);
  }
  return records;
}

// --- sorting ---

void ReportControl::SetSortOrder(std::vector<ReportSortKey> order) {
  sort_ = std::move(order);
  list_.rows_in_step = false;
  UpdateHeader();
}

void ReportControl::SortByColumn(int item, bool add) {
  const ReportColumnInfo* column = FindColumn(item);
  if (!column || !column->sortable) return;
  auto it = std::find_if(sort_.begin(), sort_.end(),
                         [item](const ReportSortKey& k) { return k.item == item; });
  if (add) {
    if (it != sort_.end()) {
      it->ascending = !it->ascending;
    } else {
      sort_.push_back({item, true});
    }
  } else if (it == sort_.begin() && it != sort_.end()) {
    sort_ = {{item, !it->ascending}};
  } else {
    sort_ = {{item, true}};
  }
  UpdateHeader();
  if (on_sort_changed) {
    on_sort_changed();
  } else {
    Populate();
  }
}

// --- focus, selection, scrolling ---

int ReportControl::GetFocusedRow() const {
  if (!focused_) return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].record == focused_) return static_cast<int>(i);
  }
  return -1;
}

void ReportControl::SetFocusedRow(int row) {
  const ReportRecord* record = GetRowRecord(row);
  if (record == focused_) return;
  focused_ = record;
  if (row >= 0) EnsureVisible(row);
  body_->Refresh();
  NotifyFocus();
}

void ReportControl::NotifyFocus() {
  if (on_focused_row_changed) on_focused_row_changed();
}

bool ReportControl::IsRowSelected(int row) const {
  const ReportRecord* record = GetRowRecord(row);
  return record && selected_.count(record) > 0;
}

std::vector<int> ReportControl::GetSelectedRows() const {
  std::vector<int> rows;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].record && selected_.count(rows_[i].record)) rows.push_back(static_cast<int>(i));
  }
  return rows;
}

void ReportControl::SelectRows(const std::vector<int>& rows) {
  selected_.clear();
  for (int row : rows) {
    if (const ReportRecord* r = GetRowRecord(row)) selected_.insert(r);
  }
  body_->Refresh();
}

void ReportControl::ClearSelection() {
  selected_.clear();
  focused_ = nullptr;
  anchor_row_ = -1;
  body_->Refresh();
}

int ReportControl::GetVisibleRowCount() const {
  return std::max(1, body_->GetClientSize().GetHeight() / std::max(1, row_height_));
}

void ReportControl::SetTopRow(int row) {
  const int max_top = std::max(0, GetRowCount() - GetVisibleRowCount());
  row = std::clamp(row, 0, max_top);
  if (row == top_row_) return;
  top_row_ = row;
  keys_valid_ = false;
  UpdateScrollBars();
  body_->Refresh();
}

void ReportControl::EnsureVisible(int row) {
  if (row < top_row_) {
    SetTopRow(row);
  } else if (row >= top_row_ + GetVisibleRowCount()) {
    SetTopRow(row - GetVisibleRowCount() + 1);
  }
}

int ReportControl::HitTestRow(wxPoint p) const {
  if (p.y < 0 || p.x < 0) return -1;
  const int row = top_row_ + p.y / std::max(1, row_height_);
  return row < GetRowCount() ? row : -1;
}

int ReportControl::HitTestItem(wxPoint p) const {
  for (const ColumnGeometry& g : ShownColumns()) {
    if (p.x >= g.left && p.x < g.left + g.width) return g.item;
  }
  return -1;
}

wxRect ReportControl::GetCellRect(int row, int item) const {
  if (row < top_row_ || row >= top_row_ + GetVisibleRowCount() + 1 || row >= GetRowCount()) {
    return {};
  }
  for (const ColumnGeometry& g : ShownColumns()) {
    if (g.item == item) return wxRect(g.left, (row - top_row_) * row_height_, g.width, row_height_);
  }
  return {};
}

void ReportControl::UpdateScrollBars() {
  if (!body_) return;
  // The toolkit reconfigures a bar and tells its listeners at every call,
  // and rows arriving ask again and again for what a bar already shows.
  auto set = [this](int orientation, ScrollBarState& shown, const ScrollBarState& wanted) {
    if (shown == wanted) return;
    shown = wanted;
    body_->SetScrollbar(orientation, wanted.position, wanted.thumb, wanted.range);
  };
  set(wxVERTICAL, vertical_bar_, {top_row_, GetVisibleRowCount(), GetRowCount()});
  // No sideways bar while every column is in view: it would only take a
  // row's height and offer nothing to scroll to.
  int columns_width = 0;
  const std::vector<int> widths = ScreenWidths();
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].visible) columns_width += widths[i];
  const bool all_in_view = left_column_ == 0 && columns_width <= body_->GetClientSize().x;
  const int scrollable = all_in_view ? 0 : std::max(0, GetColumnCount() - frozen_);
  set(wxHORIZONTAL, horizontal_bar_, {left_column_, 1, scrollable > 1 ? scrollable : 0});
}

// --- look ---

void ReportControl::SetRowHeight(int pixels) {
  row_height_ = std::max(1, pixels);
  UpdateStrip();
  UpdateFooter();
  UpdateScrollBars();
  InvalidateBody();
}

void ReportControl::SetHeaderHeight(int pixels) {
  header_->SetMinSize(wxSize(-1, pixels));
  header_->SetSize(wxSize(header_->GetSize().GetWidth(), pixels));
  Layout();
}

void ReportControl::SetColours(const ReportColours& colours) {
  colours_ = colours;
  if (footer_->IsShown()) footer_->Refresh(false);
  InvalidateBody();
}

void ReportControl::SetGridFont(const wxFont& font) {
  if (!font.IsOk()) return;
  font_ = font;
  bold_font_ = font.Bold();
  header_->SetFont(font);
  caption_screen_widths_.clear();
  UpdateHeader();
  UpdateFooter();
  if (footer_->IsShown()) footer_->Refresh(false);
  InvalidateBody();
}

void ReportControl::SetGridLines(bool vertical, bool horizontal) {
  vertical_lines_ = vertical;
  horizontal_lines_ = horizontal;
  InvalidateBody();
}

void ReportControl::SetAlternateRows(bool on) {
  alternate_rows_ = on;
  InvalidateBody();
}

// --- painting ---

void ReportControl::Paint(Canvas& canvas, const wxRegion* update) {
  const wxSize client = body_->GetClientSize();
  const std::vector<ColumnGeometry> columns = ShownColumns();
  const int rows = std::min(GetRowCount() - top_row_, client.GetHeight() / row_height_ + 1);
  std::uint64_t drawn = 0;
  // The tick's pieces filter the cells only when this paint is theirs: an
  // expose reaching beyond them (a window moved away) draws all it covers.
  if (update && !painting_.empty()) {
    wxRect box = painting_.front();
    for (const wxRect& r : painting_) box.Union(r);
    if (!box.Contains(update->GetBox())) painting_.clear();
  }
  const bool tick_paint = update && (!painting_.empty() || whole_body_asked_);
  const int tree_column = has_hierarchy_ ? GetShownTreeColumn() : -1;
  // A paint of every cell in view (no group rows among them) draws the grid
  // lines a row and a column at a time: two fills fewer a cell.
  const bool covers_body = !update || update->Contains(wxRect(client)) == wxInRegion;
  bool whole = covers_body && painting_.empty();
  for (int slot = 0; slot < rows && whole; ++slot) {
    if (!rows_[static_cast<std::size_t>(top_row_ + slot)].record) whole = false;
  }
  // Whether an area is to be drawn: in the update region and, in a paint of
  // the tick's pieces, in one of the pieces of its row (the toolkit may hand
  // over the bounding box of the pieces: only the cells the tick asked for
  // are drawn again).
  const bool pieces = update && !painting_.empty();
  // Rectangles of positive size that share a pixel (asked for every cell in
  // view: the toolkit's test is a call a piece).
  auto meet = [](const wxRect& a, const wxRect& b) {
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
           b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  auto asked = [&](const wxRect& area) {
    if (!update) return true;
    // The tick's pieces are what the toolkit was asked to paint: the region
    // it hands over holds them.
    if (pieces) {
      return std::any_of(row_pieces_.begin(), row_pieces_.end(),
                         [&](const wxRect& piece) { return meet(piece, area); });
    }
    // A region over the whole body holds every area in it: no call a cell.
    return covers_body || update->Contains(area) != wxOutRegion;
  };
  auto pieces_of = [&](const wxRect& band) {
    row_pieces_.clear();
    for (const wxRect& piece : painting_) {
      if (meet(piece, band)) row_pieces_.push_back(piece);
    }
  };
  const wxRect* focus = nullptr;
  wxRect focus_rect;
  // Backgrounds first, for every row, then what the cells show: fills of a
  // column's cells in neighbouring rows join, and the texts of one face and
  // colour go to the canvas together (texts of cells never overlap: one
  // wider than its cell is clipped to it). Nothing of a cell reaches past it.
  paint_cells_.clear();
  paint_fills_.clear();
  for (int slot = 0; slot < rows; ++slot) {
    const int row = top_row_ + slot;
    const int y = slot * row_height_;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (pieces) pieces_of(wxRect(0, y, client.GetWidth(), row_height_));
    if (!r.record) {
      // A group row spans the width with its caption.
      const wxRect rect(0, y, client.GetWidth(), row_height_);
      if (!asked(rect)) continue;
      paint_cells_.push_back({nullptr, rect, {}, &r, false});
      continue;
    }
    const bool selected =
        selected_.count(r.record) > 0 && (!hide_selection_unfocused_ || body_->HasFocus());
    const std::size_t first = paint_cells_.size();
    for (const ColumnGeometry& g : columns) {
      if (g.left >= client.GetWidth()) break;  // past the body's right edge
      const wxRect cell(g.left, y, g.width, row_height_);
      if (!asked(cell)) continue;
      paint_cells_.push_back({&g, cell, CellMetrics(r, row, g.item, selected), &r, selected});
    }
    // Neighbouring cells of one background take one fill: a fill costs
    // about as much as a cell's text.
    for (std::size_t i = first; i < paint_cells_.size();) {
      std::size_t j = i + 1;
      while (j < paint_cells_.size() &&
             paint_cells_[j].cell.x == paint_cells_[j - 1].cell.GetRight() + 1 &&
             paint_cells_[j].metrics.background == paint_cells_[i].metrics.background) {
        ++j;
      }
      wxRect run = paint_cells_[i].cell;
      run.SetRight(paint_cells_[j - 1].cell.GetRight());
      if (vertical_lines_) run.width -= 1;
      if (horizontal_lines_) run.height -= 1;
      AddFill(run, paint_cells_[i].metrics.background);
      if (!whole) {
        // A paint of some cells draws their grid lines with them, gathered
        // and joined where they meet and filled after the rows: nothing of
        // a cell covers its grid lines.
        if (horizontal_lines_) {
          AddGridLine(paint_horizontal_lines_,
                      wxRect(run.x, run.GetBottom() + 1, run.width + (vertical_lines_ ? 1 : 0), 1));
        }
        for (std::size_t k = i; vertical_lines_ && k < j; ++k) {
          const wxRect& c = paint_cells_[k].cell;
          AddGridLine(paint_vertical_lines_, wxRect(c.GetRight(), c.y, 1, c.height));
        }
      }
      i = j;
    }
    if (focused_ == r.record && body_->HasFocus() && !columns.empty()) {
      const wxRect row_rect(0, y, columns.back().left + columns.back().width, row_height_);
      if (!update || update->Contains(row_rect) != wxOutRegion) {
        // Over the grid lines, drawn below.
        focus_rect = row_rect;
        focus = &focus_rect;
      }
    }
  }
  FillBackgrounds(canvas);
  const double scale = GetDPIScaleFactor();
  {
    Canvas::TextRun texts(canvas, Canvas::TextOrder::Apart);
    for (const PaintCell& c : paint_cells_) {
      if (!c.column) {
        DrawGroupRow(canvas, *c.row, c.cell, scale);
      } else {
        wxRect inner = c.cell;
        if (vertical_lines_) inner.width -= 1;
        if (horizontal_lines_) inner.height -= 1;
        DrawCellContent(canvas, *c.row, inner, *c.column, c.metrics, c.selected, scale,
                        tree_column);
      }
      ++drawn;
    }
  }
  // What lies past the last row and column is background.
  const int right = columns.empty() ? 0 : columns.back().left + columns.back().width;
  const int bottom = std::max(0, rows) * row_height_;
  if (whole && rows > 0) {
    // A line a row and a column, filled together with the others.
    if (horizontal_lines_) {
      for (int slot = 0; slot < rows; ++slot) {
        paint_horizontal_lines_.emplace_back(0, (slot + 1) * row_height_ - 1, right, 1);
      }
    }
    if (vertical_lines_) {
      for (const ColumnGeometry& g : columns) {
        paint_vertical_lines_.emplace_back(g.left + g.width - 1, 0, 1, bottom);
      }
    }
  }
  FillGridLines(canvas);
  if (focus) canvas.FocusRect(*focus);
  // A paint of some cells leaves the rest as it is.
  if (pieces) pieces_of(wxRect(wxPoint(0, 0), client));
  if (const wxRect beside(right, 0, client.GetWidth() - right, client.GetHeight());
      right < client.GetWidth() && asked(beside)) {
    canvas.FillRect(beside, colours_.background);
  }
  if (const wxRect below(0, bottom, client.GetWidth(), client.GetHeight() - bottom);
      bottom < client.GetHeight() && asked(below)) {
    canvas.FillRect(below, colours_.background);
  }
  if (overlay_painter) overlay_painter(canvas);
  if (update && looks_from_paint_) {
    // What each cell in view shows, for the tick's next check: from the
    // cells drawn where this paint drew them all.
    RecordLooks(whole && !pieces ? std::span<const PaintCell>(paint_cells_)
                                 : std::span<const PaintCell>());
    looks_from_paint_ = false;
  }
  if (update) {
    if (!tick_paint) {
      ++counters_.expose_paints;
      counters_.expose_cells += drawn;
    }
    whole_body_asked_ = false;
    painting_.clear();
    awaiting_paint_ = false;
    ++counters_.paints;
    counters_.cells_drawn += drawn;
    counters_.last_paint_cells = drawn;
  }
}

void ReportControl::DrawGroupRow(Canvas& canvas, const Row& r, const wxRect& rect,
                                 double scale) const {
  canvas.FillRect(rect, colours_.group_background);
  ReportCellMetrics metrics{colours_.group_text, colours_.group_background, true, true};
  ReportItemDraw draw{canvas, rect, -1, ReportAlignment::Left, metrics, bold_font_, false, scale};
  // A group of the group order shows whether it is open.
  const std::string caption =
      r.group_by ? (IsGroupExpanded(r.caption) ? "\u2212 " : "+ ") + r.caption : r.caption;
  DrawReportCaption(draw, caption, rect, colours_.group_text);
}

ReportCellMetrics ReportControl::CellMetrics(const Row& r, int row, int item, bool selected) const {
  ReportCellMetrics metrics;
  metrics.background = selected                            ? colours_.selection
                       : (alternate_rows_ && row % 2 == 1) ? colours_.alternate
                                                           : colours_.background;
  metrics.text = selected ? colours_.selection_text : colours_.text;
  if (metrics_hook) metrics_hook(*r.record, r.group, item, metrics);
  return metrics;
}

void ReportControl::DrawCell(Canvas& canvas, const Row& r, int row, const wxRect& cell,
                             const ColumnGeometry& column, bool selected, double scale,
                             int tree_column) const {
  const ReportCellMetrics metrics = CellMetrics(r, row, column.item, selected);
  wxRect inner = cell;
  if (vertical_lines_) {
    inner.width -= 1;
    canvas.FillRect(wxRect(cell.GetRight(), cell.y, 1, cell.height), colours_.grid_line);
  }
  if (horizontal_lines_) {
    inner.height -= 1;
    canvas.FillRect(wxRect(cell.x, cell.GetBottom(), cell.width, 1), colours_.grid_line);
  }
  canvas.FillRect(inner, metrics.background);
  DrawCellContent(canvas, r, inner, column, metrics, selected, scale, tree_column);
}

void ReportControl::AddGridLine(std::vector<wxRect>& lines, const wxRect& line) {
  // Rows are painted top down and cells left to right: a line continuing
  // one gathered before (a horizontal one to its right, a vertical one
  // below it) joins it.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    wxRect& kept = *it;
    if (line.height == 1 && kept.height == 1 && kept.y == line.y && kept.GetRight() + 1 >= line.x &&
        kept.x <= line.x) {
      kept.SetRight(std::max(kept.GetRight(), line.GetRight()));
      return;
    }
    if (line.width == 1 && kept.width == 1 && kept.x == line.x && kept.GetBottom() + 1 == line.y) {
      kept.SetBottom(line.GetBottom());
      return;
    }
    // Lines of rows further up cannot be continued.
    if (kept.GetBottom() + 1 < line.y) break;
  }
  lines.push_back(line);
}

void ReportControl::AddFill(const wxRect& rect, const wxColour& colour) {
  // A fill right below one of the same colour and columns (the grid line
  // between them filled again after the rows) joins it. Only opaque ones:
  // the line's pixels are covered twice.
  const bool opaque =
      colour.Alpha() == wxALPHA_OPAQUE && colours_.grid_line.Alpha() == wxALPHA_OPAQUE;
  const int gap = horizontal_lines_ ? 1 : 0;
  const std::uint32_t rgba = colour.IsOk() ? colour.GetRGBA() : 0;
  for (auto it = paint_fills_.rbegin(); opaque && it != paint_fills_.rend(); ++it) {
    wxRect& kept = it->rect;
    if (kept.GetBottom() + 1 + gap < rect.y) break;  // rows further up
    if (kept.x == rect.x && kept.width == rect.width && kept.GetBottom() + 1 + gap == rect.y &&
        it->rgba == rgba && it->colour == colour) {
      kept.SetBottom(rect.GetBottom());
      return;
    }
  }
  paint_fills_.push_back({rect, colour, rgba});
}

void ReportControl::FillBackgrounds(Canvas& canvas) {
  // The fills do not overlap: those of one colour go to the canvas at once,
  // which writes opaque ones straight into an image's pixels.
  std::sort(paint_fills_.begin(), paint_fills_.end(),
            [](const PaintFill& a, const PaintFill& b) { return a.rgba < b.rgba; });
  for (std::size_t i = 0; i < paint_fills_.size();) {
    paint_fill_rects_.clear();
    std::size_t j = i;
    for (; j < paint_fills_.size() && paint_fills_[j].rgba == paint_fills_[i].rgba &&
           paint_fills_[j].colour == paint_fills_[i].colour;
         ++j) {
      paint_fill_rects_.push_back(paint_fills_[j].rect);
    }
    canvas.FillRects(paint_fill_rects_, paint_fills_[i].colour);
    i = j;
  }
}

void ReportControl::FillGridLines(Canvas& canvas) {
  for (std::vector<wxRect>* lines : {&paint_horizontal_lines_, &paint_vertical_lines_}) {
    if (!lines->empty()) canvas.FillRects(*lines, colours_.grid_line);
    lines->clear();
  }
}

void ReportControl::DrawCellContent(Canvas& canvas, const Row& r, wxRect inner,
                                    const ColumnGeometry& column, const ReportCellMetrics& metrics,
                                    bool selected, double scale, int tree_column) const {
  if (has_hierarchy_ && !r.group && column.item == tree_column) {
    // The tree column: the indent of the row's depth, then the expander's
    // room (a box with + or - where the record has children), then the cell.
    // Each level indents by half the expander's room, so that a child's
    // cell keeps most of the column's width.
    const int w = std::max(1, static_cast<int>(14 * scale + 0.5));
    const int indent = r.depth * (w / 2);
    const int left = std::min(inner.width, indent + w);
    if (r.record->HasChildren()) {
      const int side = std::min({w - static_cast<int>(4 * scale), inner.height - 4, 9});
      if (side >= 5) {
        const wxRect box(inner.x + indent + (w - side) / 2, inner.y + (inner.height - side) / 2,
                         side, side);
        canvas.FillRect(box, colours_.background);
        const wxColour edge(128, 128, 128);
        canvas.FillRect(wxRect(box.x, box.y, side, 1), edge);
        canvas.FillRect(wxRect(box.x, box.GetBottom(), side, 1), edge);
        canvas.FillRect(wxRect(box.x, box.y, 1, side), edge);
        canvas.FillRect(wxRect(box.GetRight(), box.y, 1, side), edge);
        const int mid = side / 2;
        canvas.FillRect(wxRect(box.x + 2, box.y + mid, side - 4, 1), colours_.text);
        if (!r.record->IsExpanded()) {
          canvas.FillRect(wxRect(box.x + mid, box.y + 2, 1, side - 4), colours_.text);
        }
      }
    }
    inner.x += left;
    inner.width -= left;
  }
  ReportItemDraw draw{canvas,           inner,   column.item,
                      column.alignment, metrics, metrics.bold ? bold_font_ : font_,
                      selected,         scale,   r.group ? ReportCellKind::Text : column.kind,
                      &icons_};
  r.record->DrawItem(draw);
}

// --- printing ---

std::vector<int> ReportControl::GetPrintColumns() const {
  std::vector<int> items;
  for (int index : order_) {
    const ReportColumnInfo& c = columns_[static_cast<std::size_t>(index)];
    if (c.visible) items.push_back(c.item);
  }
  return items;
}

int ReportControl::GetColumnPrintWidth(int item, int total_width) const {
  const ReportColumnInfo* column = FindColumn(item);
  if (!column || !column->visible) return 0;
  if (!fit_into_view_ || !column->auto_size) return column->width;
  int fixed = 0;
  std::size_t mine = 0;
  std::vector<int> wants;
  std::vector<int> floors;
  int captions = 0;
  for (const ReportColumnInfo& c : columns_) {
    if (!c.visible) continue;
    if (!c.auto_size) {
      fixed += c.width;
      continue;
    }
    if (&c == column) mine = wants.size();
    wants.push_back(c.width);
    floors.push_back(std::max(4, CaptionWidth(c.caption)));
    captions += floors.back();
  }
  const int room = total_width - fixed;
  if (room <= 0) return column->width;
  // Paper does not scroll: when the captions alone are wider than the page
  // the columns share it in proportion, cut captions and all.
  if (captions > room) std::fill(floors.begin(), floors.end(), 4);
  return ShareFittedRoom(wants, floors, room)[mine];
}

int ReportControl::GetPrintHeaderHeight() const { return ToDIP(header_->GetSize().GetHeight()); }
int ReportControl::GetPrintRowHeight() const { return std::max(1, ToDIP(row_height_)); }

std::vector<ReportControl::ColumnGeometry> ReportControl::PrintColumns(const wxRect& rect) const {
  std::vector<ColumnGeometry> shown;
  int x = rect.x;
  for (int item : GetPrintColumns()) {
    const int w = GetColumnPrintWidth(item, rect.width);
    const ReportColumnInfo& c = *FindColumn(item);
    shown.push_back({item, x, w, c.alignment, c.kind});
    x += w;
  }
  return shown;
}

void ReportControl::PrintHeader(Canvas& canvas, const wxRect& rect) const {
  const wxColour face(236, 236, 236);
  const wxColour edge(128, 128, 128);  // dark enough to stay in black and white
  canvas.FillRect(rect, face);
  canvas.Clip(rect);
  for (const ColumnGeometry& g : PrintColumns(rect)) {
    const wxRect cell(g.left, rect.y, g.width, rect.height);
    ReportCellMetrics metrics{colours_.text, face, false, true};
    ReportItemDraw draw{canvas, cell, g.item, g.alignment, metrics, font_, false, 1.0};
    DrawReportCaption(draw, FindColumn(g.item)->caption, cell, colours_.text);
    canvas.FillRect(wxRect(cell.GetRight(), cell.y, 1, cell.height), edge);
  }
  canvas.FillRect(wxRect(rect.x, rect.GetBottom(), rect.width, 1), edge);
  canvas.ResetClip();
}

void ReportControl::PrintRow(Canvas& canvas, int row, const wxRect& rect) const {
  if (row < 0 || row >= GetRowCount()) return;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  canvas.Clip(rect);
  if (!r.record) {
    DrawGroupRow(canvas, r, rect, 1.0);
  } else {
    const int tree_column = has_hierarchy_ ? GetShownTreeColumn() : -1;
    for (const ColumnGeometry& g : PrintColumns(rect)) {
      DrawCell(canvas, r, row, wxRect(g.left, rect.y, g.width, rect.height), g, false, 1.0,
               tree_column);
    }
  }
  canvas.ResetClip();
}

void ReportControl::RedrawOverlay(const wxRect& rect) {
  if (body_ && !rect.IsEmpty()) body_->RefreshRect(rect, false);
}

void ReportControl::DrawBody(OffscreenImage& image) {
  image.Draw([this](Canvas& canvas) { Paint(canvas, nullptr); });
}

// --- repainting on the tick ---

void ReportControl::ScheduleTick() {
  if (!tick_.IsRunning()) tick_.StartOnce(static_cast<int>(g_paint_tick.count()));
}

void ReportControl::InvalidateRect(const wxRect& rect) {
  if (body_dirty_ || rect.IsEmpty()) return;
  // The cells of a row that changed side by side are one piece.
  if (!dirty_.empty() && dirty_.back().y == rect.y && dirty_.back().height == rect.height &&
      dirty_.back().GetRight() + 1 == rect.x) {
    dirty_.back().width += rect.width;
    ScheduleTick();
    return;
  }
  if (dirty_.size() >= kDirtyRectLimit) {
    InvalidateBody();
    return;
  }
  dirty_.push_back(rect);
  ScheduleTick();
}

void ReportControl::InvalidateBody() {
  body_dirty_ = true;
  dirty_.clear();
  keys_valid_ = false;
  ScheduleTick();
}

void ReportControl::RedrawControl() { InvalidateBody(); }

void ReportControl::RedrawItem(int row, int item) { InvalidateRect(GetCellRect(row, item)); }

void ReportControl::RedrawChangedItems() {
  check_changes_ = true;
  ScheduleTick();
}

void ReportControl::AppendLookKey(const Row& r, const ColumnGeometry& column,
                                  const ReportCellMetrics* metrics, bool selected,
                                  std::string& key) const {
  if (!r.record) {
    // A group row's caption, and whether its group is open.
    key += r.caption;
    if (r.group_by) key += IsGroupExpanded(r.caption) ? "\x1e+" : "\x1e-";
    return;
  }
  r.record->AppendPaintKey(column.item, key);
  // The look the row and the hook give it: a selected row's colours, a
  // cell the owner tints, bold text.
  key += '\x1e';
  const std::uint32_t colours[2] = {KeyColour(metrics->background), KeyColour(metrics->text)};
  key.append(reinterpret_cast<const char*>(colours), sizeof colours);
  key += static_cast<char>((metrics->bold ? 1 : 0) | (metrics->text_chosen ? 2 : 0) |
                           (selected ? 4 : 0) | (focused_ == r.record ? 8 : 0));
  if (has_hierarchy_ && column.item == GetShownTreeColumn()) {
    // The tree column's indent and expander.
    key += static_cast<char>(r.depth);
    key += r.record->HasChildren() ? (r.record->IsExpanded() ? '-' : '+') : ' ';
  }
}

std::uint32_t ReportControl::KeyColour(const wxColour& colour) const {
  // A grid's cells take a few colours, most of them copies of the colour
  // objects the control or the owner's theme keeps: those share their data
  // with a colour seen before, where the colour's parts are four calls.
  for (const KeyedColour& known : key_colours_) {
    if (known.colour.GetRefData() == colour.GetRefData()) return known.rgba;
  }
  KeyedColour& slot = key_colours_[next_key_colour_];
  next_key_colour_ = (next_key_colour_ + 1) % key_colours_.size();
  slot.colour = colour;
  slot.rgba = colour.IsOk() ? colour.GetRGBA() : 0;
  return slot.rgba;
}

std::vector<ReportControl::ColumnGeometry> ReportControl::LookColumns() const {
  // Columns past the body's right edge are never drawn. A body made wider
  // shows more of them, and a new count of cells starts the looks afresh.
  std::vector<ColumnGeometry> columns = ShownColumns();
  const int width = body_->GetClientSize().GetWidth();
  columns.erase(std::find_if(columns.begin(), columns.end(),
                             [width](const ColumnGeometry& g) { return g.left >= width; }),
                columns.end());
  return columns;
}

int ReportControl::LookSlots() const {
  return std::max(0, std::min(GetRowCount() - top_row_, GetVisibleRowCount() + 1));
}

void ReportControl::RecordLooks(std::span<const PaintCell> drawn) {
  const std::vector<ColumnGeometry> columns = LookColumns();
  const int slots = LookSlots();
  const std::size_t count = static_cast<std::size_t>(slots) * columns.size();
  // Strings kept from the last looks keep their storage.
  keys_.resize(count);
  keys_valid_ = true;
  if (drawn.size() == count) {
    // A paint of every cell in view drew them row by row in the order of
    // the columns, as the looks are kept, with the metrics it drew.
    for (std::size_t k = 0; k < count; ++k) {
      const PaintCell& c = drawn[k];
      key_scratch_.clear();
      AppendLookKey(*c.row, *c.column, &c.metrics, c.selected, key_scratch_);
      keys_[k].swap(key_scratch_);
    }
    return;
  }
  LookAtCellsInView(columns, slots, false);
}

void ReportControl::CheckChangedCells() {
  const std::vector<ColumnGeometry> columns = LookColumns();
  const int slots = LookSlots();
  const std::size_t count = static_cast<std::size_t>(slots) * columns.size();
  if (!keys_valid_ || keys_.size() != count) {
    // Unknown earlier looks: every cell counts as changed, and the paint of
    // them all records what each shows as it draws it.
    body_dirty_ = true;
    dirty_.clear();
    looks_from_paint_ = true;
    return;
  }
  LookAtCellsInView(columns, slots, true);
}

void ReportControl::LookAtCellsInView(const std::vector<ColumnGeometry>& columns, int slots,
                                      bool invalidate) {
  const bool focused = body_->HasFocus();
  std::size_t k = 0;
  for (int slot = 0; slot < slots; ++slot) {
    const int row = top_row_ + slot;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    const bool selected =
        r.record && selected_.count(r.record) > 0 && (!hide_selection_unfocused_ || focused);
    for (const ColumnGeometry& g : columns) {
      std::string& key = keys_[k++];
      key_scratch_.clear();
      const ReportCellMetrics metrics =
          r.record ? CellMetrics(r, row, g.item, selected) : ReportCellMetrics{};
      AppendLookKey(r, g, &metrics, selected, key_scratch_);
      if (key_scratch_ == key) continue;
      key.swap(key_scratch_);
      if (invalidate) InvalidateRect(wxRect(g.left, slot * row_height_, g.width, row_height_));
    }
  }
}

void ReportControl::JoinColumnPieces(std::vector<wxRect>& pieces) {
  // Pieces come row by row from the top: one right below a kept piece of the
  // same columns continues it. Joining is only a saving, so the search ends
  // at the first piece above the row before.
  std::size_t kept = 0;
  for (const wxRect& piece : pieces) {
    bool joined = false;
    for (std::size_t k = kept; k-- > 0;) {
      wxRect& above = pieces[k];
      if (above.GetBottom() + 1 < piece.y) break;
      if (above.x == piece.x && above.width == piece.width && above.GetBottom() + 1 == piece.y) {
        above.height += piece.height;
        joined = true;
        break;
      }
    }
    if (!joined) pieces[kept++] = piece;
  }
  pieces.resize(kept);
}

bool ReportControl::TakeTickPaint() {
  if (on_tick) on_tick();
  if (check_changes_ || body_dirty_) {
    // A whole repaint takes what each cell shows as it draws it, so that
    // the next check compares with what that paint drew; the check is for
    // a body painted before.
    if (body_dirty_)
      looks_from_paint_ = true;
    else
      CheckChangedCells();
    check_changes_ = false;
    tick_.Stop();  // the check's own invalidations belong to this tick
  }
  painting_.clear();
  const bool asked = body_dirty_ || !dirty_.empty();
  if (body_dirty_) {
    whole_body_asked_ = true;
  } else {
    // The window's update region and the paint's filter take a piece at a
    // time: a column's changed cells in neighbouring rows are one.
    JoinColumnPieces(dirty_);
    painting_ = dirty_;
  }
  body_dirty_ = false;
  dirty_.clear();
  return asked;
}

void ReportControl::OnTick() {
  if (strip_dirty_ && strip_ && strip_->IsShown()) strip_->Refresh(false);
  if (!TakeTickPaint()) return;
  if (painting_.empty()) {
    body_->Refresh(false);
  } else {
    for (const wxRect& r : painting_) body_->RefreshRect(r, false);
  }
  awaiting_paint_ = true;
}

bool ReportControl::DrawPendingPaint(OffscreenImage& image) {
  tick_.Stop();
  if (!TakeTickPaint()) return false;
  wxRegion update;
  if (painting_.empty()) {
    update = wxRegion(wxRect(wxPoint(0, 0), body_->GetClientSize()));
  } else {
    for (const wxRect& r : painting_) update.Union(r);
  }
  image.Draw([&](Canvas& canvas) { Paint(canvas, &update); });
  return true;
}

// --- editing in place ---

int ReportControl::EditItemOf(int row) const {
  if (row < 0 || row >= GetRowCount()) return -1;
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (!r.record || r.group) return -1;
  auto editable = [&](int item) {
    const ReportColumnInfo* c = FindColumn(item);
    return c && c->editable && c->visible && c->kind == ReportCellKind::Text &&
           (!can_edit || can_edit(*r.record, item));
  };
  if (clicked_item_ >= 0 && editable(clicked_item_)) return clicked_item_;
  for (const ColumnGeometry& g : ShownColumns()) {
    if (editable(g.item)) return g.item;
  }
  return -1;
}

std::vector<std::string> ReportControl::ChoicesOf(const ReportRecord& record,
                                                  const ReportColumnInfo& column) const {
  if (cell_choices) {
    std::vector<std::string> own = cell_choices(record, column.item);
    if (!own.empty()) return own;
  }
  return column.choices;
}

bool ReportControl::EditCell(int row, int item, const std::string* initial) {
  if (item < 0 || EditItemOf(row) < 0) return false;
  const ReportColumnInfo* column = FindColumn(item);
  ReportRecord* record = rows_[static_cast<std::size_t>(row)].record;
  if (!column->editable || !column->visible || column->kind != ReportCellKind::Text ||
      (can_edit && !can_edit(*record, item))) {
    return false;
  }
  if (editor_) {
    // The owner may repopulate on the commit: find the row again.
    CommitEdit();
    row = FindRow(record);
    if (row < 0) return false;
  }
  MoveFocus(row, false, false);
  const wxRect cell = GetCellRect(row, item);
  if (cell.IsEmpty()) return false;  // scrolled away sideways
  const wxString text = wxString::FromUTF8(initial ? *initial : record->GetCaption(item));
  wxWindow* editor = nullptr;
  const std::vector<std::string> offered = ChoicesOf(*record, *column);
  if (!offered.empty()) {
    wxArrayString choices;
    for (const std::string& c : offered) choices.Add(wxString::FromUTF8(c));
    auto* choice = new wxChoice(body_, wxID_ANY, cell.GetPosition(), cell.GetSize(), choices);
    choice->SetStringSelection(text);
    // A pick from the list is the user's answer.
    choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { CommitEdit(); });
    editor = choice;
  } else {
    auto* box = new wxTextCtrl(body_, wxID_ANY, text, cell.GetPosition(), cell.GetSize(),
                               wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    box->SetFont(font_);
    if (initial) {
      box->SetInsertionPointEnd();
    } else {
      box->SelectAll();
    }
    box->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CommitEdit(); });
    editor = box;
  }
  // Enter and Esc end the edit before a dialog around the grid sees them
  // (the hook comes first) and takes them for its own buttons.
  const auto end_keys = [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (key == WXK_ESCAPE) {
      CancelEdit();
    } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
      CommitEdit();
    } else {
      e.Skip();
    }
  };
  editor->Bind(wxEVT_CHAR_HOOK, end_keys);
  editor->Bind(wxEVT_KEY_DOWN, end_keys);
  editor->Bind(wxEVT_KILL_FOCUS, [this, editor](wxFocusEvent& e) {
    e.Skip();
    // After the focus settled: a drop-down's open list takes the focus out
    // of the program's windows for a while, which is no leaving.
    CallAfter([this, editor] {
      if (editor_ != editor) return;
      const wxWindow* focus = wxWindow::FindFocus();
      if (focus == editor || (focus && focus->GetParent() == editor)) return;
      if (!focus && dynamic_cast<wxChoice*>(editor)) return;
      CommitEdit();
    });
  });
  editor_ = editor;
  edit_record_ = record;
  edit_item_ = item;
  editor->SetFocus();
  return true;
}

int ReportControl::GetEditRow() const { return editor_ ? FindRow(edit_record_) : -1; }

void ReportControl::PlaceEditor() {
  if (!editor_) return;
  const wxRect cell = GetCellRect(FindRow(edit_record_), edit_item_);
  if (cell.IsEmpty()) {
    editor_->Hide();
  } else {
    editor_->SetSize(cell);
    editor_->Show();
  }
}

void ReportControl::CommitEdit() { CloseEditor(true); }
void ReportControl::CancelEdit() { CloseEditor(false); }

void ReportControl::CloseEditor(bool commit) {
  if (!editor_ || closing_editor_) return;
  closing_editor_ = true;
  wxWindow* editor = editor_;
  ReportRecord* record = edit_record_;
  const int item = edit_item_;
  std::string text;
  if (const auto* box = dynamic_cast<wxTextCtrl*>(editor)) {
    text = box->GetValue().utf8_string();
  } else if (const auto* choice = dynamic_cast<wxChoice*>(editor)) {
    text = choice->GetStringSelection().utf8_string();
  }
  editor_ = nullptr;
  edit_record_ = nullptr;
  edit_item_ = -1;
  const int row = FindRow(record);
  if (body_->IsShownOnScreen()) body_->SetFocus();
  editor->Hide();
  // Not deleted here: this may run inside one of the editor's own handlers.
  // Should the grid go first, the call goes with it and the body takes its
  // child along.
  CallAfter([editor] { editor->Destroy(); });
  if (row >= 0) {
    if (commit && on_value_changed && text != record->GetCaption(item)) {
      on_value_changed(*record, item, text);
    }
    // The edited row keeps the focus, wherever a repopulation put it.
    const int after = FindRow(record);
    if (after >= 0) {
      if (focused_ != record) MoveFocus(after, false, false);
      RedrawItem(after, item);
    } else if (!focused_ && GetRowCount() > 0) {
      MoveFocus(std::min(row, GetRowCount() - 1), false, false);
    }
  }
  closing_editor_ = false;
}

void ReportControl::OnBodyChar(wxKeyEvent& event) {
  const int focused = GetFocusedRow();
  const wxChar c = event.GetUnicodeKey();
  if (focused >= 0 && c > ' ' && c != 127 && !event.ControlDown() && !event.AltDown()) {
    const int item = EditItemOf(focused);
    const ReportColumnInfo* column = item >= 0 ? FindColumn(item) : nullptr;
    // Typing into a text cell starts its edit with the character typed.
    const ReportRecord* record = rows_[static_cast<std::size_t>(focused)].record;
    if (column && record && ChoicesOf(*record, *column).empty()) {
      const std::string typed = wxString(c).utf8_string();
      if (EditCell(focused, item, &typed)) return;
    }
  }
  event.Skip();
}

// --- input ---

void ReportControl::MoveFocus(int row, bool extend, bool toggle) {
  if (GetRowCount() == 0) return;
  row = std::clamp(row, 0, GetRowCount() - 1);
  const ReportRecord* record = GetRowRecord(row);
  if (!multiple_selection_) extend = toggle = false;
  if (extend && anchor_row_ >= 0) {
    selected_.clear();
    for (int i = std::min(anchor_row_, row); i <= std::max(anchor_row_, row); ++i) {
      if (const ReportRecord* r = GetRowRecord(i)) selected_.insert(r);
    }
  } else if (toggle) {
    if (record && !selected_.erase(record)) selected_.insert(record);
    anchor_row_ = row;
  } else {
    selected_.clear();
    if (record) selected_.insert(record);
    anchor_row_ = row;
  }
  const bool changed = focused_ != record;
  focused_ = record;
  EnsureVisible(row);
  body_->Refresh();
  if (changed) NotifyFocus();
}

void ReportControl::OnBodyKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int focused = GetFocusedRow();
  const int page = GetVisibleRowCount();
  const bool shift = event.ShiftDown();
  const bool ctrl = event.ControlDown();
  switch (key) {
    case WXK_UP:
      MoveFocus(focused < 0 ? 0 : focused - 1, shift, false);
      break;
    case WXK_DOWN:
      MoveFocus(focused < 0 ? 0 : focused + 1, shift, false);
      break;
    case WXK_PAGEUP:
      MoveFocus(focused - page, shift, false);
      break;
    case WXK_PAGEDOWN:
      MoveFocus(focused < 0 ? page - 1 : focused + page, shift, false);
      break;
    case WXK_HOME:
      // The first row, and the first column again.
      SetLeftColumn(0);
      MoveFocus(0, shift, false);
      break;
    case WXK_END:
      MoveFocus(GetRowCount() - 1, shift, false);
      break;
    case WXK_LEFT:
      SetLeftColumn(left_column_ - 1);
      break;
    case WXK_RIGHT:
      SetLeftColumn(left_column_ + 1);
      break;
    case WXK_F2:
      if (focused >= 0) EditCell(focused, EditItemOf(focused));
      break;
    default:
      if (ctrl && (key == 'A' || key == 'a') && multiple_selection_) {
        selected_.clear();
        for (const Row& r : rows_) {
          if (r.record) selected_.insert(r.record);
        }
        body_->Refresh();
      } else if ((key == '+' || key == WXK_ADD || key == WXK_NUMPAD_ADD || key == '-' ||
                  key == WXK_SUBTRACT || key == WXK_NUMPAD_SUBTRACT) &&
                 focused >= 0 && rows_[static_cast<std::size_t>(focused)].record->HasChildren()) {
        // + and - open and fold the focused row's children.
        ReportRecord& record = *rows_[static_cast<std::size_t>(focused)].record;
        const bool open = key == '+' || key == WXK_ADD || key == WXK_NUMPAD_ADD;
        if (record.expanded_ != open) {
          Expand(record, open);
          if (on_expanded_changed) on_expanded_changed(record);
        }
      } else if (key == WXK_SPACE && focused >= 0 && !ctrl) {
        ToggleCheck(focused, FirstCheckBoxItem());
      } else if (key != WXK_RETURN && key != WXK_SPACE && key != WXK_NUMPAD_ENTER) {
        event.Skip();
      }
      break;
  }
  if (on_key_down) on_key_down(key == WXK_NUMPAD_ENTER ? WXK_RETURN : key);
}

void ReportControl::OnBodyMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const wxEventType type = event.GetEventType();
  unsigned flags = 0;
  if (event.ShiftDown()) flags |= kShiftFlag;
  if (event.ControlDown()) flags |= kControlFlag;
  if (event.AltDown()) flags |= kAltFlag;
  if (event.LeftIsDown()) flags |= kLeftButtonFlag;
  if (type == wxEVT_MOUSEWHEEL) {
    const int notches = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
    if (editor_) CommitEdit();
    // Sideways a column a notch: the horizontal wheel (to the right when
    // positive), or Shift with the wheel (down is to the right).
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL) {
      SetLeftColumn(left_column_ + notches);
    } else if (event.ShiftDown()) {
      SetLeftColumn(left_column_ - notches);
    } else {
      SetTopRow(top_row_ - notches * std::max(1, event.GetLinesPerAction()));
    }
    return;
  }
  if (type == wxEVT_MOTION) {
    if (on_mouse_move) on_mouse_move(flags, p);
    event.Skip();
    return;
  }
  const int row = HitTestRow(p);
  const int item = HitTestItem(p);
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN) {
    if (editor_) CommitEdit();
    if (type == wxEVT_LEFT_DOWN) clicked_item_ = item;
    body_->SetFocus();
    if (type == wxEVT_LEFT_DOWN && row >= 0) ToggleAt(row, p);
    if (row >= 0 && GetRowRecord(row)) {
      if (type == wxEVT_LEFT_DOWN || !IsRowSelected(row)) {
        MoveFocus(row, event.ShiftDown(), event.ControlDown());
      }
    }
    if (type == wxEVT_LEFT_DOWN) {
      if (on_left_down) on_left_down(flags, p);
      // Anywhere in a check-box cell ticks it: the box is small, the cell
      // is the target.
      if (row >= 0 && !event.ShiftDown() && !event.ControlDown()) ToggleCheck(row, item);
      if (on_click) on_click(row, item);
    } else if (on_right_click) {
      on_right_click(row, item);
    }
  } else if (type == wxEVT_LEFT_UP) {
    if (on_left_up) on_left_up(flags, p);
  } else if (type == wxEVT_LEFT_DCLICK) {
    if (on_double_click) on_double_click(row, item);
    if (row >= 0) EditCell(row, item);
  }
  event.Skip();
}

void ReportControl::OnBodyScroll(wxScrollWinEvent& event) {
  if (editor_) CommitEdit();
  const bool vertical = event.GetOrientation() == wxVERTICAL;
  // The user moved the bar: what it shows is the toolkit's now.
  (vertical ? vertical_bar_ : horizontal_bar_) = ScrollBarState{};
  const int current = vertical ? top_row_ : left_column_;
  const int page = vertical ? GetVisibleRowCount() : 1;
  int target = current;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_TOP)
    target = 0;
  else if (type == wxEVT_SCROLLWIN_BOTTOM)
    target = 1 << 30;
  else if (type == wxEVT_SCROLLWIN_LINEUP)
    target = current - 1;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN)
    target = current + 1;
  else if (type == wxEVT_SCROLLWIN_PAGEUP)
    target = current - page;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
    target = current + page;
  else
    target = event.GetPosition();
  if (vertical) {
    SetTopRow(target);
  } else {
    SetLeftColumn(target);
  }
}

void ReportControl::OnBodySize(wxSizeEvent& event) {
  event.Skip();
  SetTopRow(top_row_);
  PlaceEditor();
  UpdateScrollBars();
  if (fit_into_view_) UpdateHeader();
  keys_valid_ = false;
  body_->Refresh(false);
}

void ReportControl::OnHeaderClick(wxHeaderCtrlEvent& event) {
  if (!permissions_.sort) return;
  if (const ReportColumnInfo* c = GetColumn(event.GetColumn())) {
    SortByColumn(c->item, wxGetKeyState(WXK_SHIFT));
  }
}

void ReportControl::OnHeaderRightClick(wxHeaderCtrlEvent& event) {
  if (!permissions_.remove) return;
  const ReportColumnInfo* c = GetColumn(event.GetColumn());
  if (on_header_right_click) on_header_right_click(c ? c->item : -1);
}

void ReportControl::OnHeaderResize(wxHeaderCtrlEvent& event) {
  if (!permissions_.resize) return;
  if (ReportColumnInfo* c = const_cast<ReportColumnInfo*>(GetColumn(event.GetColumn()))) {
    c->width = std::max(4, ToDIP(event.GetWidth()));
    c->auto_size = c->auto_size && !fit_into_view_;
    UpdateHeader();
    keys_valid_ = false;
    body_->Refresh(false);
  }
}

void ReportControl::OnHeaderReorder(wxHeaderCtrlEvent& event) {
  if (!permissions_.reorder) return;
  const int column = event.GetColumn();
  const auto position = static_cast<std::size_t>(event.GetNewOrder());
  auto it = std::find(order_.begin(), order_.end(), column);
  if (it == order_.end() || position >= order_.size()) return;
  order_.erase(it);
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position), column);
  CallAfter([this] {
    UpdateHeader();
    keys_valid_ = false;
    body_->Refresh(false);
  });
}

// --- column state ---

void ReportControl::ExchangeColumnState(PropExchange& exchange) {
  std::unique_ptr<PropExchange> section = exchange.GetSection("Columns");
  std::vector<std::pair<int, int>> positions;  // (stored position, column index)
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    ReportColumnInfo& c = columns_[i];
    std::unique_ptr<PropExchange> s = section->GetSection("Column" + std::to_string(c.item));
    int position = static_cast<int>(std::find(order_.begin(), order_.end(), static_cast<int>(i)) -
                                    order_.begin());
    const int width = c.width;
    s->Exchange("Width", c.width, width);
    s->Exchange("Visible", c.visible, c.visible);
    s->Exchange("Position", position, position);
    // A width the user set in a fitted grid stays out of the sharing.
    s->Exchange("AutoSize", c.auto_size, c.auto_size);
    c.width = std::clamp(c.width, 4, kMaxColumnWidth);
    positions.emplace_back(position, static_cast<int>(i));
  }
  int sort_count = static_cast<int>(sort_.size());
  section->Exchange("SortCount", sort_count, 0);
  if (exchange.IsLoading()) {
    std::stable_sort(positions.begin(), positions.end());
    std::vector<int> order;
    for (const auto& p : positions) order.push_back(p.second);
    order_ = std::move(order);
    sort_.assign(static_cast<std::size_t>(std::clamp(sort_count, 0, GetColumnCount())), {});
  }
  for (std::size_t k = 0; k < sort_.size(); ++k) {
    section->Exchange("SortItem" + std::to_string(k), sort_[k].item, 0);
    section->Exchange("SortAscending" + std::to_string(k), sort_[k].ascending, true);
  }
  if (exchange.IsLoading()) {
    // A stored key of a column that is gone is dropped.
    std::erase_if(sort_, [this](const ReportSortKey& k) { return !FindColumn(k.item); });
    UpdateHeader();
    Populate();
  }
}

}  // namespace kit
