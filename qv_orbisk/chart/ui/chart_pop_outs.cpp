/*
 * Puts a chart's two kinds of pop-out on screen: the list of items at a marker and the table of
 * statistics. The marker code holds a view that forwards to a list window through a weak
 * reference. The list takes its rows, measures them, places itself, and paints from the measured
 * widths. The statistics table sits in a small frame in mode 1 or directly on the chart in mode 2,
 * and a timer call refills, resizes and moves it. The installing function at the end puts both
 * into the chart window's factories.
 */
#include "qv_orbisk/chart/ui/chart_pop_outs.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/minifram.h>

#include <algorithm>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/ui/news_frame.h"
#include "qv_orbisk/chart/ui/pattern_dialog.h"
#include "qv_orbisk/chart/window/chart_frame_hooks.h"
#include "qv_orbisk/chart/window/chart_window.h"

namespace {

// Drops the alpha byte: 0x80FF8000 becomes red 255, green 128, blue 0, drawn opaque.
wxColour rgb_of(ArgbColor c) { return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// A theme without a usable font in the slot falls back to the system's normal font, made bold for
// the bold slot, so callers get a font they can measure with.
wxFont theme_font(const ChartTheme& theme, unsigned slot) {
  if (const std::shared_ptr<const wxFont> font = theme.GetFont(slot); font && font->IsOk())
    return *font;
  wxFont font = *wxNORMAL_FONT;
  if (slot == ChartTheme::kBoldFont) font.MakeBold();
  return font;
}

// The height of one row: the font's height, its external leading and 1.
int row_height(wxWindow& window, const wxFont& font) {
  wxClientDC dc(&window);
  dc.SetFont(font);
  wxCoord width = 0, height = 0, descent = 0, leading = 0;
  dc.GetTextExtent("Ag", &width, &height, &descent, &leading);
  return height + leading + 1;
}

int text_width(wxDC& dc, const std::string& text) {
  return dc.GetTextExtent(wxString::FromUTF8(text)).GetWidth();
}

// A raised-and-sunk edge around a rectangle, as a bump edge looks.
void bump_edge(wxDC& dc, const wxRect& r) {
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(light));
  dc.DrawRectangle(r);
  dc.SetPen(wxPen(dark));
  dc.DrawRectangle(wxRect(r).Deflate(1));
}

// The view the markers hold: it keeps only a weak hold on its window, which
// the chart's window owns and may destroy first.
class PopOutView : public MarkerPopOutView {
 public:
  explicit PopOutView(CMarkerPopOutWnd* window) : window_(window) {}
  ~PopOutView() override {
    // The view closes its window when the markers let go of it. If the chart's window has
    // destroyed the list already, the weak reference is null and nothing is left to do.
    if (window_) window_->Destroy();
  }
  void Show(const MarkerPopOutContent& content, PointF point, const ChartTheme& theme) override {
    if (window_) window_->SetItems(content, point, theme);
  }
  void Move(PointF point) override {
    if (window_) window_->Place(point);
  }
  void Hide() override {
    if (window_) window_->Hide();
  }
  void SetClickHandler(std::function<void(std::size_t)> handler) override {
    if (window_) window_->SetClickHandler(std::move(handler));
  }
  CMarkerPopOutWnd* Window() const { return window_.get(); }

 private:
  wxWeakRef<CMarkerPopOutWnd> window_;
};

}  // namespace

// ---- the markers' pop-out list

CMarkerPopOutWnd::CMarkerPopOutWnd(wxWindow* chart) {
  // OnPaint draws through wxAutoBufferedPaintDC, which requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Starts with no size and hidden, since there is nothing to show until SetItems brings rows.
  wxWindow::Create(chart, wxID_ANY, wxPoint(0, 0), wxSize(0, 0), wxBORDER_NONE);
  wxWindow::Hide();
  SetCursor(wxCursor(wxCURSOR_HAND));
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    // With rows 16 high, a pointer at y = 35 is on row 2. A position below the last row counts as
    // no row, which is -1.
    const int row = rowHeight_ > 0 ? event.GetY() / rowHeight_ : -1;
    const int hover = row >= 0 && row < static_cast<int>(content_.rows.size()) ? row : -1;
    // Repaints only when the hovered row changes, not on each pointer movement.
    if (hover != hover_) {
      hover_ = hover;
      Refresh(false);
    }
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
    if (hover_ < 0) return;
    hover_ = -1;
    Refresh(false);
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    const int row = rowHeight_ > 0 ? event.GetY() / rowHeight_ : -1;
    // A click outside the rows, or before a handler is set, is passed on instead of being
    // swallowed.
    if (row < 0 || row >= static_cast<int>(content_.rows.size()) || !click_) {
      event.Skip();
      return;
    }
    // The handler may open a frame that takes the focus: it runs after this
    // event, with this window possibly gone.
    CallAfter([handler = click_, row] { handler(static_cast<std::size_t>(row)); });
  });
}

// Replaces the rows and shows the list at the point. The font comes first, then the row height and
// column widths measured with it, because Place computes the window's size from those numbers.
void CMarkerPopOutWnd::SetItems(const MarkerPopOutContent& content, PointF point,
                                const ChartTheme& theme) {
  content_ = content;
  theme_ = theme;
  font_ = theme_font(theme, ChartTheme::kRegularFont);
  rowHeight_ = row_height(*this, font_);
  wxClientDC dc(this);
  dc.SetFont(font_);
  widths_[0] = widths_[1] = 0;
  for (const MarkerPopOutRow& row : content_.rows) {
    // Each column is as wide as its widest text plus 5 pixels, so a longest date of 60 pixels
    // gives a column of 65.
    widths_[0] = std::max(widths_[0], text_width(dc, row.when) + 5);
    widths_[1] = std::max(widths_[1], text_width(dc, row.text) + 5);
  }
  // The old hover index belonged to the previous rows and could mark a wrong one.
  hover_ = -1;
  if (content_.rows.empty()) {
    wxWindow::Hide();
    return;
  }
  Place(point);
  wxWindow::Show();
  Raise();
  Refresh(false);
}

// Sizes the window to its content: columns of 65 and 205 and five rows of 16 ask for 270 by 80.
// The chart's client width goes along so that place_pop_out can keep the list in view near the
// right edge.
void CMarkerPopOutWnd::Place(PointF point) {
  wxWindow* parent = GetParent();
  if (!parent || content_.rows.empty()) return;
  const SizeF size{static_cast<float>(widths_[0] + widths_[1]),
                   static_cast<float>(rowHeight_ * static_cast<int>(content_.rows.size()))};
  const RectF r = place_pop_out(point, size, static_cast<float>(parent->GetClientSize().x));
  SetSize(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width),
          static_cast<int>(r.Height));
}

// The hover prefix replaces the first two characters of the text, so "  Item 1" reads "- Item 1"
// and the title does not shift. Taking the smaller of 2 and the length keeps substr from throwing
// on a shorter text, and an index past the rows gives an empty string.
std::string CMarkerPopOutWnd::RowText(std::size_t i) const {
  if (i >= content_.rows.size()) return {};
  const std::string& text = content_.rows[i].text;
  if (static_cast<int>(i) != hover_) return text;
  return kHoverPrefix + text.substr(std::min<std::size_t>(2, text.size()));
}

void CMarkerPopOutWnd::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(rgb_of(theme_.BackgroundColor)));
  dc.Clear();
  dc.SetFont(font_);
  dc.SetPen(wxPen(rgb_of(theme_.GridColor)));
  for (std::size_t i = 0; i < content_.rows.size(); ++i) {
    const int top = static_cast<int>(i) * rowHeight_;
    dc.DrawLine(0, top, size.x, top);
    dc.DrawLine(widths_[0], top, widths_[0], top + rowHeight_);
    dc.SetTextForeground(rgb_of(content_.firstColor));
    dc.DrawText(wxString::FromUTF8(content_.rows[i].when), 2, top);
    dc.SetTextForeground(rgb_of(theme_.AxisColor));
    dc.DrawText(wxString::FromUTF8(RowText(i)), widths_[0] + 2, top);
  }
  // The edge is drawn last so that the grid lines do not cut through it.
  bump_edge(dc, wxRect(size));
}

std::unique_ptr<MarkerPopOutView> make_marker_pop_out(ChartWindow& chart) {
  ChartWindowHost* host = chart.Host();
  wxWindow* parent = host ? host->Window() : nullptr;
  if (!parent) return nullptr;
  // The window belongs to its wx parent, the chart's window, and the view keeps just the weak
  // reference.
  return std::make_unique<PopOutView>(new CMarkerPopOutWnd(parent));
}

CMarkerPopOutWnd* marker_pop_out_window(MarkerPopOutView& view) {
  auto* ours = dynamic_cast<PopOutView*>(&view);
  return ours ? ours->Window() : nullptr;
}

// ---- the statistics pop-out

// The two-column table: labels right-aligned, values left-aligned.
class CStatisticWndImpl::Table : public wxWindow {
 public:
  explicit Table(wxWindow* parent) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::Create(parent, wxID_ANY, wxPoint(0, 0), wxSize(0, 0), wxBORDER_NONE);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  }

  // Takes the rows and fits the columns; the size the rows need.
  wxSize SetRows(const std::vector<StatisticRow>& rows, const ChartTheme& theme) {
    rows_ = rows;
    theme_ = theme;
    regular_ = theme_font(theme, ChartTheme::kRegularFont);
    bold_ = theme_font(theme, ChartTheme::kBoldFont);
    // Bold and regular rows share the taller of the two heights, so a row's top is simply its
    // index times rowHeight_.
    rowHeight_ = std::max(row_height(*this, regular_), row_height(*this, bold_));
    wxClientDC dc(this);
    blank_ = 0;
    widths_[0] = widths_[1] = 0;
    for (const StatisticRow& row : rows_) {
      // A label is measured in the font OnPaint will draw it in. Values are drawn in the regular
      // font even on a bold row, so they are measured that way too.
      dc.SetFont(row.bold ? bold_ : regular_);
      widths_[0] = std::max(widths_[0], text_width(dc, row.label));
      dc.SetFont(regular_);
      widths_[1] = std::max(widths_[1], text_width(dc, row.value));
    }
    dc.SetFont(regular_);
    // The width of one space is the margin OnPaint leaves between a text and the line between the
    // columns.
    blank_ = text_width(dc, " ");
    widths_[0] += FromDIP(18);
    widths_[1] += FromDIP(18);
    Refresh(false);
    // With columns of 98 and 58 and ten rows of 16 the table asks for 156 by 160. No rows give a
    // height of 0, which is why OnTimer does not apply the size then.
    return {widths_[0] + widths_[1], rowHeight_ * static_cast<int>(rows_.size())};
  }

 private:
  void OnPaint() {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(rgb_of(theme_.BackgroundColor)));
    dc.Clear();
    const wxPen grid(rgb_of(theme_.GridColor)), separator(rgb_of(theme_.CrosshairColor));
    // A separator row gets a top line in the crosshair colour and no vertical line; other rows get
    // a top and a right line in the grid colour.
    const auto lines = [&](const wxRect& cell, bool first) {
      dc.SetPen(first ? separator : grid);
      dc.DrawLine(cell.GetLeft(), cell.GetTop(), cell.GetRight() + 1, cell.GetTop());
      if (!first)
        dc.DrawLine(cell.GetRight(), cell.GetTop(), cell.GetRight(), cell.GetBottom() + 1);
    };
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const StatisticRow& row = rows_[i];
      const int top = static_cast<int>(i) * rowHeight_;
      const wxRect label(0, top, widths_[0], rowHeight_),
          value(widths_[0], top, widths_[1], rowHeight_);
      lines(label, row.separator);
      lines(value, row.separator);
      dc.SetTextForeground(rgb_of(row.color));
      dc.SetFont(row.bold ? bold_ : regular_);
      const wxString text = wxString::FromUTF8(row.label);
      const int w = dc.GetTextExtent(text).GetWidth();
      // Right-aligns the label. In a cell 98 wide GetRight is 97, so a text of 50 with a blank of
      // 4 starts at 43.
      dc.DrawText(text, label.GetRight() - blank_ - w, top);
      if (!row.value.empty()) {
        dc.SetFont(regular_);
        dc.DrawText(wxString::FromUTF8(row.value), value.GetLeft() + blank_, top);
      }
    }
    dc.SetPen(wxPen(rgb_of(theme_.GridColor)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(size));
  }

  std::vector<StatisticRow> rows_;
  ChartTheme theme_;
  wxFont regular_, bold_;
  int rowHeight_ = 16;
  int blank_ = 4;
  int widths_[2] = {100, 100};
};

CStatisticWndImpl::~CStatisticWndImpl() { Close(); }

// The mode is stored before anything can fail, so that OnTimer can try again once the chart has a
// window. While a pop-out is up only the mode is recorded; changing from frame to child takes a
// Close first.
void CStatisticWndImpl::Show(int mode) {
  mode_ = mode;
  if (window_) return;
  ChartWindowHost* host = chart_.Host();
  wxWindow* chart = host ? host->Window() : nullptr;
  if (!chart) return;
  if (mode == 1) {
    const wxPoint at = chart->ClientToScreen(chart->FromDIP(wxPoint(15, 15)));
    auto* frame = new wxMiniFrame(chart, wxID_ANY, "Statistic", at, wxSize(0, 0),
                                  wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT);
    // Its close box is the user's "off".
    frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Close(); });
    table_ = new Table(frame);
    window_ = frame;
    // Showing without activation leaves the keyboard focus where it was.
    frame->ShowWithoutActivating();
  } else if (mode == 2) {
    table_ = new Table(chart);
    // In this mode the table is itself the top window, so both references name one object and
    // Close destroys it once.
    window_ = table_.get();
    table_->Show();
  }
}

void CStatisticWndImpl::Close() {
  if (wxWindow* window = window_.get()) {
    // Both references are cleared before Destroy, so the object already counts as closed while the
    // window goes. Setting the mode to 0 afterwards keeps OnTimer from opening it again.
    window_ = nullptr;
    table_ = nullptr;
    window->Destroy();
  }
  mode_ = 0;
}

void CStatisticWndImpl::OnTimer(const std::vector<std::shared_ptr<FormulaPanel>>& panes,
                                PointF cursor, const RectF& client) {
  // Makes the window now if an earlier Show found no chart window, or if the window was destroyed
  // without Close.
  if (!window_ && mode_ != 0) Show(mode_);
  if (!window_ || !table_) return;
  static const ChartTheme kPlain;
  const ChartTheme& theme = theme_ ? *theme_ : kPlain;
  rows_ = statistic_rows(panes, theme);
  // An empty table keeps its last size.
  const wxSize size = table_->SetRows(rows_, theme);
  if (rows_.empty()) return;
  if (mode_ == 1) {
    window_->SetClientSize(size);
    table_->SetSize(size);
  } else if (mode_ == 2) {
    // The child follows the pointer, so it is placed anew on each call, with a gap of 5
    // device-independent pixels. The frame in mode 1 stays where the user dragged it and only
    // changes size.
    const RectF r =
        place_statistic_window(cursor, {static_cast<float>(size.x), static_cast<float>(size.y)},
                               client, static_cast<float>(table_->FromDIP(5)));
    table_->SetSize(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width),
                    static_cast<int>(r.Height));
    table_->Raise();
  }
}

// These are process-wide slots, so whatever was in them before is replaced; a test that installs
// them saves the old factories and puts them back.
void install_chart_pop_outs() {
  install_chart_markers();
  marker_pop_out_views() = make_marker_pop_out;
  ChartWindowExtraFactories& make = chart_window_extra_factories();
  make.statistics = [](ChartWindow& chart) { return std::make_unique<CStatisticWndImpl>(chart); };
  make.newsFrame = [](ChartWindow& chart) { return make_chart_news_frame(chart); };
  make.patternPage = show_chart_configuration;
}
