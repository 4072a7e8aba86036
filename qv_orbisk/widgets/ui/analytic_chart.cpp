/*
 * Paints the analytic charts from a cached layout that is worked out again only when marked stale.
 * Trades reach a derived chart through on_records, go into its own accumulator and mark the layout
 * stale; the next Draw then rebuilds rectangles, fonts, axis and labels before painting. Draw
 * serves both the window and the off-screen image. Changes of thresholds or colours come from the
 * shared volume settings source, to which both derived charts are attached from construction to
 * destruction. Steps within a layout depend on each other: the rectangles must exist before the
 * value axis can be chosen.
 */
#include "qv_orbisk/widgets/ui/analytic_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <wx/dcbuffer.h>

#include "kit/wx/canvas.h"
#include "kit/wx/clipboard_image.h"
#include "kit/wx/colour_picker.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/instrument_engine.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"
#include "qv_orbisk/widgets/ui/market_insights.h"

namespace widget {
namespace {

// Fixed colours, red for sell-down and blue for buy-up, used for the bar labels and for undivided
// bars. They do not follow the theme.
const wxColour kRed(255, 0, 0);
const wxColour kBlue(0, 0, 255);

// Looked up on every call, so a changed theme shows on the next paint without any cached colour to
// renew.
wxColour Theme(int n) { return colorref_to_colour(get_theme_color(n)); }

}  // namespace

// A width of 0 lets wx choose the width that suits the height. The height is kept at 1 or more
// because callers derive it from rectangles that can shrink to nothing.
wxFont ChartFont(int pixel_height, const char* face) {
  wxFont font(wxFontInfo(wxSize(0, std::max(pixel_height, 1))).FaceName(kit::SubstituteFace(face)));
  return font;
}

CQVBasicChart::CQVBasicChart() { ResetDefaults(); }

CQVBasicChart::~CQVBasicChart() = default;

bool CQVBasicChart::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style) {
  // The native border is turned off because DrawBackground draws the frame itself.
  if (!wxWindow::Create(parent, id, pos, size, style | wxBORDER_NONE)) return false;
  // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the background from being
  // erased before each paint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CQVBasicChart::OnPaint, this);
  Bind(wxEVT_SIZE, &CQVBasicChart::OnSize, this);
  return true;
}

// Also runs from the constructor, before there is a window, so it only marks the layout stale and
// asks for no repaint.
void CQVBasicChart::ResetDefaults() {
  background_ = get_theme_color(kBackgroundColorEntry);
  title_.clear();
  x_title_.clear();
  y_title_.clear();
  x_intervals_ = y_intervals_ = aux_count_ = row_count_ = 1;
  x_labels_.clear();
  y_labels_.clear();
  stale_ = true;
}

// The plain setters from here to SetTitle neither mark the layout stale nor repaint, since
// LayoutChart itself calls some of them midway. Elsewhere a Redraw has to follow for the change to
// show.
bool CQVBasicChart::SetXIntervals(int n) { x_intervals_ = n; return true; }
bool CQVBasicChart::SetYIntervals(int n) { y_intervals_ = n; return true; }
bool CQVBasicChart::SetAuxCount(int n) { aux_count_ = n < 2 ? 1 : n; return true; }
bool CQVBasicChart::SetRowCount(int n) { row_count_ = n < 2 ? 1 : n; return true; }
bool CQVBasicChart::SetXAxisTitle(const std::string& text) { x_title_ = text; return true; }
bool CQVBasicChart::SetYAxisTitle(const std::string& text) { y_title_ = text; return true; }
bool CQVBasicChart::SetTitle(const std::string& text) { title_ = text; return true; }

bool CQVBasicChart::SetBackgroundColor(std::uint32_t color) {
  background_ = color;
  Redraw();
  return true;
}

bool CQVBasicChart::ChooseBackgroundColor() {
  std::optional<std::uint32_t> chosen;
  if (chooser_) {
    chosen = chooser_(background_);
  } else {
    // The dialog works with wxColour while the background is kept as a COLORREF number, hence the
    // conversion in both directions.
    if (const auto colour = kit::ChooseColour(this, colorref_to_colour(background_)))
      chosen = colour_to_colorref(*colour);
  }
  if (!chosen) return false;
  return SetBackgroundColor(*chosen);
}

namespace {
// Writing past the end grows the list and leaves the skipped labels empty: index 3 in an empty
// list makes four labels. The upper bound keeps a stray index from allocating a huge list.
bool StoreLabel(std::vector<std::string>& labels, int i, const std::string& text) {
  if (i < 0 || i > 100000) return false;
  if (static_cast<std::size_t>(i) >= labels.size()) labels.resize(static_cast<std::size_t>(i) + 1);
  labels[static_cast<std::size_t>(i)] = text;
  return true;
}
// On false the output string is left as it was.
bool ReadLabel(const std::vector<std::string>& labels, int i, std::string& out) {
  if (i < 0 || static_cast<std::size_t>(i) >= labels.size()) return false;
  out = labels[static_cast<std::size_t>(i)];
  return true;
}
}  // namespace

bool CQVBasicChart::SetXLabel(int i, const std::string& text) { return StoreLabel(x_labels_, i, text); }
bool CQVBasicChart::SetYLabel(int i, const std::string& text) { return StoreLabel(y_labels_, i, text); }
bool CQVBasicChart::GetXLabel(int i, std::string& out) const { return ReadLabel(x_labels_, i, out); }
bool CQVBasicChart::GetYLabel(int i, std::string& out) const { return ReadLabel(y_labels_, i, out); }

// Can be called before Create, for instance by a settings change. There is nothing to invalidate
// then, and the stale mark makes the first paint do the layout.
void CQVBasicChart::Redraw() {
  stale_ = true;
  if (GetHandle()) Refresh(true);
}

// The appearance hook, not wxWindow::Refresh: it replaces the background with the theme's and
// marks the layout stale, but requests no repaint.
void CQVBasicChart::refresh() {
  background_ = get_theme_color(kBackgroundColorEntry);
  stale_ = true;
}

wxImage CQVBasicChart::RenderImage() {
  const wxSize size = GetClientSize();
  // A window without any client area still gives an image of one pixel, as a bitmap cannot have a
  // zero size.
  kit::OffscreenImage image(wxSize(std::max(size.x, 1), std::max(size.y, 1)), *wxWHITE);
  image.Draw([this](kit::Canvas& canvas) { Draw(canvas); });
  return image.Image();
}

bool CQVBasicChart::CopyToClipboard() {
  // Shows the busy cursor for as long as this object lives, that is until the copy is done.
  wxBusyCursor wait;
  kit::CopyImageToClipboard(RenderImage());
  return true;
}

void CQVBasicChart::Draw(kit::Canvas& canvas) {
  // The flag is cleared even when LayoutChart returns false, as it does without data. The drawing
  // steps check their own inputs, so an empty chart still gets its background, title and axes.
  if (stale_) {
    LayoutChart(canvas);
    stale_ = false;
  }
  DrawBackground(canvas);
  DrawTitle(canvas);
  DrawAxes(canvas);
  DrawXLabels(canvas);
  DrawYLabels(canvas);
  DrawData(canvas);
}

void CQVBasicChart::LayoutRects(kit::Canvas& canvas, int inner_right) {
  const wxSize size = GetClientSize();
  const ChartRect client{0, 0, size.x, size.y};
  // Derived charts size their fonts from the plot; work it out without the
  // captions first, then again with their width.
  layout_ = layout_basic_chart(client, !title_.empty(), 0, inner_right);
  // In the derived charts this reads the plot height of the first pass and, as a side effect, sets
  // caption_font_ and bar_font_, which the drawing steps use later.
  const int w = GetYLabelWidth(canvas);
  layout_ = layout_basic_chart(client, !title_.empty(), w, inner_right);
}

bool CQVBasicChart::LayoutChart(kit::Canvas& canvas) {
  LayoutRects(canvas, -1);
  return true;
}

int CQVBasicChart::GetYLabelWidth(kit::Canvas&) { return 15; }

// Needs the rectangles from LayoutRects, as the width of the number strip limits how many
// intervals fit. The maximum is measured with three decimals in the same 15 pixel font that
// DrawXLabels uses. The interval count comes back through n and is stored for the label loop of
// the caller.
double CQVBasicChart::ComputeValueAxis(kit::Canvas& canvas, double maximum) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", maximum);
  canvas.SetFont(ChartFont(15), Theme(kThemeColorText));
  const int cx = canvas.TextExtent(text).x;
  int n = 1;
  const double axis = compute_value_axis(maximum, layout_.x_labels.width(), cx, n);
  SetXIntervals(n);
  return axis;
}

void CQVBasicChart::DrawBackground(kit::Canvas& canvas) {
  const wxSize size = GetClientSize();
  canvas.FillRect(wxRect(size), colorref_to_colour(background_));
  canvas.SetPen(*wxBLACK, 1);
  // Without this the frame's rectangle would be filled and cover the background just painted.
  canvas.SetNoBrush();
  canvas.Rectangle(wxRect(size));
}

void CQVBasicChart::DrawTitle(kit::Canvas& canvas) {
  const ChartRect& t = layout_.title;
  if (t.height() < 1 || title_.empty()) return;
  // The font is as tall as the title strip, and the text is centred in it: in a strip from 10 with
  // width 200, a text of 60 starts at 10 + 70 = 80.
  canvas.SetFont(ChartFont(t.height()), *wxBLACK);
  const wxSize e = canvas.TextExtent(title_);
  canvas.Text(title_, t.left + (t.width() - e.x) / 2, t.top + (t.height() - e.y) / 2);
}

void CQVBasicChart::DrawAxes(kit::Canvas& canvas) {
  canvas.SetPen(Theme(kThemeColorText), 1);
  const ChartRect& y = layout_.y_labels;
  const ChartRect& x = layout_.x_labels;
  // The value axis runs along the top of the number strip and the upright one along the right edge
  // of the caption strip; the bars begin one pixel to the right of that.
  canvas.Line({y.right, y.bottom}, {y.right, y.top});
  canvas.Line({x.left, x.top}, {x.right, x.top});
}

bool CQVBasicChart::DrawXLabels(kit::Canvas& canvas) {
  const ChartRect& strip = layout_.x_labels;
  if (strip.height() < 1) return true;
  // Labels stand at the interval borders, so 5 intervals need exactly 6 labels. With any other
  // count nothing is drawn, which also covers a chart without data.
  if (x_labels_.empty() || static_cast<int>(x_labels_.size()) != x_intervals_ + 1) return false;
  canvas.SetFont(ChartFont(15), Theme(kThemeColorText));
  canvas.SetPen(Theme(kThemeColorText), 1);
  std::vector<int> widths;
  widths.reserve(x_labels_.size());
  // All widths are measured first because the choice of visible labels depends on them.
  for (const std::string& label : x_labels_) widths.push_back(canvas.TextExtent(label).x);
  const int plot_width = layout_.plot.width();
  for (int i : visible_x_labels(strip.left, plot_width, x_intervals_, widths)) {
    const int x = x_label_position(strip.left, plot_width, x_intervals_, i);
    canvas.Text(x_labels_[static_cast<std::size_t>(i)], x - widths[static_cast<std::size_t>(i)] / 2,
                strip.top);
    // The tick rises 5 pixels from the axis into the plot, at the point its label is centred on.
    canvas.Line({x, strip.top}, {x, strip.top - 5});
  }
  if (!x_title_.empty()) {
    const wxSize e = canvas.TextExtent(x_title_);
    canvas.Text(x_title_, strip.left + (strip.width() - e.x) / 2, strip.bottom - e.y);
  }
  return true;
}

// Bands count from the bottom up. With a plot of height 400 ending at 400 and 4 intervals, label 0
// is centred between 300 and 400 and label 3 between 0 and 100.
bool CQVBasicChart::DrawYLabels(kit::Canvas& canvas) {
  const ChartRect& strip = layout_.y_labels;
  if (strip.width() < 1) return true;
  if (y_labels_.empty() || y_intervals_ < 1) return false;
  const double h = static_cast<double>(layout_.plot.height()) / y_intervals_;
  // caption_font_ is set only once SizeBandFonts has run; until then the plain 15 pixel font is
  // used.
  canvas.SetFont(caption_font_.IsOk() ? caption_font_ : ChartFont(15), Theme(kThemeColorText));
  for (std::size_t k = 0; k < y_labels_.size(); ++k) {
    const int bottom = static_cast<int>(layout_.plot.bottom - k * h);
    const int top = static_cast<int>(layout_.plot.bottom - (k + 1) * h);
    const wxSize e = canvas.TextExtent(y_labels_[k]);
    // Centred in a box of the text's width plus 5, from the strip's left.
    canvas.Text(y_labels_[k], strip.left + 2, top + (bottom - top - e.y) / 2);
  }
  return true;
}

// The cap grows with the plot, 25 pixels at a height of 400, and is held between 15 and 25. A plot
// of 320 with 4 bands has r = 80 and a cap of 20, so both fonts get 20. With 20 bands r is 16 and
// the fonts shrink to 12 and 5. The canvas is left with the bar font selected, so a caller must
// set its own before measuring captions.
int CQVBasicChart::SizeBandFonts(kit::Canvas& canvas, int bands) {
  const double plot = layout_.plot.height();
  const double r = plot / std::max(bands, 1);
  double cap = std::min(25.0 * plot / 400, 25.0);
  if (cap <= 15) cap = 15;
  caption_font_ = ChartFont(std::max(1, static_cast<int>(std::min(0.75 * r, cap))));
  bar_font_ = ChartFont(std::max(1, static_cast<int>(std::min(0.35 * r, cap))));
  canvas.SetFont(bar_font_, *wxBLACK);
  return canvas.TextExtent("BU").x;
}

void CQVBasicChart::DrawBarLabels(kit::Canvas& canvas, int axis_x, int sd_top, int sd_bottom,
                                  int bu_top, int bu_bottom) {
  auto label = [&](const char* text, const wxColour& colour, int top, int bottom) {
    canvas.SetFont(bar_font_, colour);
    const wxSize e = canvas.TextExtent(text);
    // The box is the text plus 10 pixels wide and ends at the axis, which leaves 5 on either side:
    // with the axis at 100 and a text of 14, the text runs from 81 to 95.
    const int left = axis_x - 2 * 5 - e.x;
    canvas.Text(text, left + (axis_x - left - e.x) / 2, top + (bottom - top - e.y) / 2);
  };
  label("SD", kRed, sd_top, sd_bottom);
  label("BU", kBlue, bu_top, bu_bottom);
}

void CQVBasicChart::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  kit::Canvas canvas(dc);
  Draw(canvas);
}

void CQVBasicChart::OnSize(wxSizeEvent& event) {
  stale_ = true;
  Refresh(true);
  // Lets wx go on with its own handling of the size event.
  event.Skip();
}

// ---- volume distribution ----

CVolDistChart::CVolDistChart() {
  // The number of bands is fixed; the loops over captions and buckets rely on it being 4.
  SetYIntervals(4);
  LoadColors();
  GetVolumeSettingsSource().Attach(this);
}

// The settings source would otherwise go on calling a chart that is gone.
CVolDistChart::~CVolDistChart() { GetVolumeSettingsSource().Detach(this); }

bool CVolDistChart::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style) {
  if (!CQVBasicChart::Create(parent, id, pos, size, style)) return false;
  // The overlay object has to exist before the button, which takes its pointer. Once created as
  // children, all three panes are destroyed by wx together with this window, so nothing deletes
  // them here.
  overlay_ = new LegendOverlay();
  insights_ = new MarketInsights();
  button_ = new LegendButton(overlay_);
  insights_->Create(this, kInsightsId);
  button_->Create(this, kLegendButtonId);
  overlay_->Create(this, kLegendOverlayId);
  overlay_->Hide();
  Bind(wxEVT_CONTEXT_MENU, &CVolDistChart::OnContextMenu, this);
  // Bound after the base class's size handler and therefore called first; Skip passes the event on
  // to that handler.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    PlaceChildren();
    event.Skip();
  });
  for (std::size_t b = 0; b < 4; ++b) SetYLabel(static_cast<int>(b), dist_.captions()[b]);
  UpdateTitle();
  return true;
}

// Above a width of 600 the insights pane takes the right half and the legend moves to the left
// one; at 600 or less the pane is hidden. LayoutChart splits the plot at the same width, so the
// two must change together. At 800 the pane starts at 405 and is 390 wide.
void CVolDistChart::PlaceChildren() {
  const wxSize c = GetClientSize();
  const int w = c.x, h = c.y;
  if (insights_) {
    if (w <= 600) {
      insights_->Hide();
    } else {
      const int x = w / 2 + 5;
      insights_->SetSize(x, 3, w - x - 5, h - 6);
      insights_->Show();
    }
  }
  const int edge = w <= 600 ? w : w / 2;
  if (button_) {
    button_->SetSize(edge - LegendButton::kWidth - 5, 5, LegendButton::kWidth, LegendButton::kHeight);
    // The button appears only where the overlay would fit at full size, counting 5 pixels above
    // the button, between the two and below the overlay.
    button_->Show(w >= LegendOverlay::kWidth + 10 &&
                  h >= LegendButton::kHeight + LegendOverlay::kHeight + 15);
  }
  if (overlay_) {
    int ow = LegendOverlay::kWidth, oh = LegendOverlay::kHeight;
    // In a split window the overlay is cut to the left half less 5 pixels on each side.
    if (w > 600 && w / 2 < LegendOverlay::kWidth + 10) ow = w / 2 - 10;
    if (h < LegendButton::kHeight + LegendOverlay::kHeight + 15) oh = h - LegendButton::kHeight - 15;
    overlay_->SetSize(edge - 5 - ow, LegendButton::kHeight + 10, std::max(ow, 1), std::max(oh, 1));
  }
  MarkStale();
  Refresh(true);
}

void CVolDistChart::attach(const std::string& code) {
  // Set first, because LoadThresholds asks for the thresholds of this code.
  code_ = code;
  LoadThresholds();
  const int market = static_cast<int>(qv::market_of_instrument(code));
  if (insights_) {
    insights_->SetMarket(market);
    insights_->UpdateThresholds();
  }
  // The probe below waits for more than 3 batches, which must be batches of the new code.
  batches_ = 0;
  if (UserPrivileges::instance().CanViewMarket(market)) {
    MonitorSubscription<TimeSalesMonitor>::subscribe(code, monitor());
    probe_ = qv2::AddRoadProbe({"volume-distribution",
                                [this] {
                                  // A few batches in, so that both sides have bars.
                                  return batches_ > 3 && dist_.max_total() > 0;
                                },
                                [this] {
                                  // The pane is null until Create has run, and both sentiments are
                                  // then reported as 0.
                                  const MarketInsights* pane = insights_;
                                  return "volume distribution " + code_ + ": " +
                                         std::to_string(dist_.stored_count()) +
                                         " trades, sentiment " +
                                         std::to_string(pane ? pane->big_player_sentiment() : 0) +
                                         "/" + std::to_string(pane ? pane->retail_sentiment() : 0);
                                },
                                this});
  } else {
    // A user who may not view this market must not keep receiving the trades of the code shown
    // before.
    MonitorSubscription<TimeSalesMonitor>::unsubscribe(monitor());
  }
  // Drops the trades of the former code, so that one distribution never mixes two instruments.
  dist_.Clear();
  Redraw();
}

void CVolDistChart::detach() {
  CodeObserverAdapter<TimeSalesMonitor>::detach();
  dist_.Clear();
  Redraw();
}

void CVolDistChart::LoadThresholds() {
  // The captions name the threshold bands, so they are rebuilt whenever SetThresholds returns
  // true.
  if (dist_.SetThresholds(GetVolumeSettingsSource().Thresholds(code_))) {
    y_labels_.clear();
    for (std::size_t b = 0; b < 4; ++b) SetYLabel(static_cast<int>(b), dist_.captions()[b]);
  }
}

void CVolDistChart::LoadColors() {
  const VolumeSettingsSource& source = GetVolumeSettingsSource();
  // One setting per half gives both colours: half 1 fills slot 2 with the colour itself for buy-up
  // and slot 3 with a lighter one for sell-down.
  for (int h = 0; h < 4; ++h) {
    colors_[static_cast<std::size_t>(2 * h)] = source.HalfColor(h);
    colors_[static_cast<std::size_t>(2 * h + 1)] = lighten_color(source.HalfColor(h), 120);
  }
}

// Any code other than a threshold change is taken as a change of colours. The trades are kept in
// both cases.
int CVolDistChart::OnColorPickerChanged(int code) {
  if (code == kThresholdsChanged)
    LoadThresholds();
  else
    LoadColors();
  Redraw();
  return 0;
}

void CVolDistChart::on_records(const_iterator first, const_iterator last, int kind) {
  // Changed and deleted records are ignored: they neither alter the distribution nor count as a
  // batch.
  if (kind == data_module::kRecordUpdated || kind == data_module::kRecordDeleted) return;
  const bool any = dist_.OnRecords(first, last, kind);
  ++batches_;
  UpdateTitle();
  if (any && insights_) {
    // The last trade of the batch supplies both sentiments. If SetSentiment returns true, the
    // whole chart and the pane are repainted; otherwise only the inner rectangle is.
    const auto& trade = *(last - 1);
    if (insights_->SetSentiment(trade.bigboys_insight, trade.retail_insight)) {
      Redraw();
      if (GetHandle()) insights_->Refresh(true);
      return;
    }
  }
  MarkStale();
  if (GetHandle()) {
    // Still the layout of the last paint; the new one is worked out when the repaint comes.
    const BasicChartLayout& l = layout();
    RefreshRect(wxRect(l.inner.left, l.inner.top, l.inner.width(), l.inner.height()), true);
  }
}

void CVolDistChart::UpdateTitle() {
  // No time zone is applied: a last time of 34200 seconds gives "Time:09:30:00".
  const std::time_t t = static_cast<std::time_t>(dist_.last_time());
  std::tm tm{};
  // Trade times are the market's wall clock: shown as they stand.
  gmtime_r(&t, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &tm);
  SetTitle(std::string("Time:") + text);
}

bool CVolDistChart::LayoutChart(kit::Canvas& canvas) {
  const int w = GetClientSize().x;
  // The plot ends 20 pixels before the right edge, or before the middle when the insights pane is
  // beside it: 580 at a width of 600, 380 at 800.
  LayoutRects(canvas, w > 600 ? w / 2 - 20 : w - 20);
  // Cleared before the early return, so that a chart without volume shows no numbers from an
  // earlier layout.
  x_labels_.clear();
  const double m = dist_.max_total();
  if (is_zero(m)) return false;
  // Also sets the interval count, so it must come before the loop. That loop includes the last
  // border: a maximum of 1000 in 5 intervals gives six labels, 0, 200 and so on up to 1000.
  axis_max_ = ComputeValueAxis(canvas, m);
  for (int i = 0; i <= GetXIntervals(); ++i)
    SetXLabel(i, format_number(i * axis_max_ / GetXIntervals(), -1, false, true));
  return true;
}

int CVolDistChart::GetYLabelWidth(kit::Canvas& canvas) {
  const int bu = SizeBandFonts(canvas, GetYIntervals());
  canvas.SetFont(caption_font_, *wxBLACK);
  int widest = 0;
  for (const std::string& caption : y_labels_) widest = std::max(widest, canvas.TextExtent(caption).x);
  // Room for the caption, the bar label and three gaps of 5 pixels, two of which DrawBarLabels
  // puts around its text.
  return widest + bu + 3 * 5;
}

bool CVolDistChart::DrawData(kit::Canvas& canvas) {
  if (GetYIntervals() < 1 || is_zero(dist_.max_total()) || is_zero(axis_max_)) return false;
  const ChartRect& plot = layout().plot;
  const double e = plot.height() / 4.0, half = 0.5 * e, gap = 0.025 * e;
  canvas.SetFont(bar_font_, *wxBLACK);
  const int t = std::max(canvas.TextExtent("SD").y, canvas.TextExtent("BU").y);
  // Chosen so that each bar is as thick as its label is tall. With a band of 100 from y0 = 300, a
  // text height of 14 and a gap of 2.5, the inset is 33.5: sell-down runs from 333 to 347 and
  // buy-up from 352 to 366.
  const double inset = half - t - gap;
  const int axis_x = layout().y_labels.right;
  for (int b = 0; b < 4; ++b) {
    const double y0 = static_cast<int>(plot.bottom - (b + 1) * e);
    auto bar = [&](const VolDistBucket& bucket, int top, int bottom, bool sell) {
      // A total of 300 on an axis of 1000 in a plot 500 wide gives 150 pixels. Bars that come to 0
      // pixels are left out before the total is used as a divisor.
      const int length = static_cast<int>(plot.width() * bucket.total / axis_max_);
      if (length == 0 || bucket.total <= 0) return;
      int x = axis_x + 1;
      for (int h = 0; h < 4; ++h) {
        const double v = bucket.segments[static_cast<std::size_t>(h)];
        if (v <= 0) continue;
        // The segments stand end to end, each rounded down, so together they can fall a few pixels
        // short of the length.
        const int width = static_cast<int>(length * v / bucket.total);
        canvas.FillRect(wxRect(x, top, width, bottom - top),
                        colorref_to_colour(colors_[static_cast<std::size_t>(2 * h + (sell ? 1 : 0))]));
        x += width;
      }
    };
    const int sd_top = static_cast<int>(y0 + inset), sd_bottom = static_cast<int>(y0 + half - gap);
    const int bu_top = static_cast<int>(y0 + half + gap), bu_bottom = static_cast<int>(y0 + e - inset);
    // Buckets come in pairs per band, buy-up at 2b and sell-down at 2b + 1, the same order as the
    // colours.
    bar(dist_.buckets()[static_cast<std::size_t>(2 * b + 1)], sd_top, sd_bottom, true);
    bar(dist_.buckets()[static_cast<std::size_t>(2 * b)], bu_top, bu_bottom, false);
    DrawBarLabels(canvas, axis_x, sd_top, sd_bottom, bu_top, bu_bottom);
  }
  return true;
}

namespace {
MenuEntry Item(int id, const std::string& text) {
  MenuEntry entry;
  entry.id = id;
  entry.text = text;
  return entry;
}
}  // namespace

std::vector<MenuEntry> CVolDistChart::ContextMenu() const { return {Item(kCopyImage, "&Copy Image")}; }

// An id that matches no command does nothing.
void CVolDistChart::OnCommand(int id) {
  if (id == kCopyImage) CopyToClipboard();
}

void CVolDistChart::OnContextMenu(wxContextMenuEvent&) { OnCommand(ChooseFromPopupMenu(*this, ContextMenu())); }

// ---- time-sales matrix chart ----

CTSMChart::CTSMChart() {
  LoadColors();
  GetVolumeSettingsSource().Attach(this);
  // This chart has no Create of its own; binding needs only the object, not the native window.
  Bind(wxEVT_CONTEXT_MENU, &CTSMChart::OnContextMenu, this);
}

CTSMChart::~CTSMChart() { GetVolumeSettingsSource().Detach(this); }

void CTSMChart::attach(const std::string& code) {
  code_ = code;
  LoadThresholds();
  const int market = static_cast<int>(qv::market_of_instrument(code));
  if (UserPrivileges::instance().CanViewMarket(market)) {
    MonitorSubscription<TimeSalesMonitor>::subscribe(code, monitor());
    // Row keys are whole numbers, and this scale turns them back into prices in LayoutChart.
    const Instrument instrument = CDataMediator::instance().instrument_engine().get_instrument(code);
    rows_.SetScale(price_scale(instrument));
  } else {
    MonitorSubscription<TimeSalesMonitor>::unsubscribe(monitor());
  }
  rows_.Clear();
  Redraw();
}

void CTSMChart::detach() {
  CodeObserverAdapter<TimeSalesMonitor>::detach();
  rows_.Clear();
  Redraw();
}

// The captions here are prices and not volume bands, so new thresholds leave them alone.
void CTSMChart::LoadThresholds() { rows_.SetThresholds(GetVolumeSettingsSource().Thresholds(code_)); }

void CTSMChart::LoadColors() {
  const VolumeSettingsSource& source = GetVolumeSettingsSource();
  for (int b = 0; b < 4; ++b) {
    colors_[static_cast<std::size_t>(2 * b)] = source.BandColor(b);
    colors_[static_cast<std::size_t>(2 * b + 1)] = lighten_color(source.BandColor(b), 120);
  }
}

int CTSMChart::OnColorPickerChanged(int code) {
  if (code == kThresholdsChanged)
    LoadThresholds();
  else
    LoadColors();
  Redraw();
  return 0;
}

void CTSMChart::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordUpdated || kind == data_module::kRecordDeleted) return;
  rows_.OnRecords(first, last, kind);
  // A batch can bring new prices, which changes the height of every row, so the whole chart is
  // laid out again.
  Redraw();
}

void CTSMChart::DoPropExchange(kit::PropExchange& px, int) {
  auto section = px.GetSection(kSection);
  // The settings pass through local copies and are taken over only on loading, so saving neither
  // touches the rows nor repaints. Without stored values the order is ascending and the breakdown
  // off.
  bool ascending = rows_.ascending();
  bool breakdown = breakdown_;
  section->Exchange("AscendingPriceOrder", ascending, true);
  section->Exchange("ValueBreakDown", breakdown, false);
  if (px.IsLoading()) {
    rows_.SetAscending(ascending);
    breakdown_ = breakdown;
    Redraw();
  }
}

void CTSMChart::SetBreakdown(bool on) {
  breakdown_ = on;
  Redraw();
}

void CTSMChart::SetAscending(bool ascending) {
  rows_.SetAscending(ascending);
  Redraw();
}

std::vector<MenuEntry> CTSMChart::ContextMenu() const {
  // The texts name what a click will do, so they are the opposite of the present state.
  return {Item(kToggleBreakdown, breakdown_ ? "&Hide Volume Distribution" : "&Show Volume Distribution"),
          Item(kToggleOrder, rows_.ascending() ? "&Descending Price" : "&Ascending Price"),
          Item(kCopyImage, "&Copy Image")};
}

void CTSMChart::OnCommand(int id) {
  if (id == kToggleBreakdown) SetBreakdown(!breakdown_);
  if (id == kToggleOrder) SetAscending(!rows_.ascending());
  if (id == kCopyImage) CopyToClipboard();
}

void CTSMChart::OnContextMenu(wxContextMenuEvent&) { OnCommand(ChooseFromPopupMenu(*this, ContextMenu())); }

bool CTSMChart::LayoutChart(kit::Canvas& canvas) {
  x_labels_.clear();
  y_labels_.clear();
  const int n = static_cast<int>(rows_.rows().size());
  SetRowCount(n);
  // Row count and captions must be in place before LayoutRects, whose call to GetYLabelWidth reads
  // both. With no rows the count is 0, and the caption and data steps return early.
  SetYIntervals(n);
  const double scale = rows_.scale();
  // The number of decimals is the power of ten in the scale: 1000 gives 3, so key 1234 reads
  // 1.234. The small addend keeps a logarithm that comes out just under 3 from being cut to 2.
  const int decimals = scale >= 1 ? static_cast<int>(std::log10(scale) + 1e-9) : 0;
  for (int i = 0; i < n; ++i)
    SetYLabel(i, format_number(rows_.rows()[static_cast<std::size_t>(i)].key / scale, decimals,
                               false, true));
  const double m = rows_.max_total();
  LayoutRects(canvas, -1);
  if (is_zero(m)) {
    // Tells DrawData that there is no axis to divide by.
    axis_max_ = 0;
    return false;
  }
  axis_max_ = ComputeValueAxis(canvas, m);
  for (int i = 0; i <= GetXIntervals(); ++i)
    SetXLabel(i, format_number(i * axis_max_ / GetXIntervals(), -1, false, true));
  return true;
}

int CTSMChart::GetYLabelWidth(kit::Canvas& canvas) {
  // Without rows there is no caption to measure, so the base chart's default width is used.
  if (y_labels_.empty() || GetYIntervals() < 1) return 15;
  const int bu = SizeBandFonts(canvas, GetYIntervals());
  canvas.SetFont(caption_font_, *wxBLACK);
  return canvas.TextExtent(y_labels_.front()).x + bu + 3 * 5;
}

void CTSMChart::DrawBar(kit::Canvas& canvas, const wxRect& bar, const std::array<double, 4>& bands,
                        bool sell_down) {
  if (bar.width <= 0 || bar.GetRight() + 1 == 0) return;
  const double total = bands[0] + bands[1] + bands[2] + bands[3];
  // With the breakdown off the bar is one block in the fixed side colour, and the volume bands
  // play no part.
  if (!breakdown_) {
    canvas.FillRect(bar, sell_down ? kRed : kBlue);
    return;
  }
  int x = bar.x + 1;
  for (int b = 0; b < 4; ++b) {
    const double v = bands[static_cast<std::size_t>(b)];
    if (v <= 0) continue;
    // Each band gets its share of the bar: 50, 30 and 20 in a bar of 100 give 50, 30 and 20
    // pixels. DrawData gives a side without volume no width, so it has returned before this
    // division.
    const int width = static_cast<int>(bar.width * v / total);
    canvas.FillRect(wxRect(x, bar.y, width, bar.height),
                    colorref_to_colour(colors_[static_cast<std::size_t>(2 * b + (sell_down ? 1 : 0))]));
    x += width;
  }
}

bool CTSMChart::DrawData(kit::Canvas& canvas) {
  const auto& rows = rows_.rows();
  if (rows.empty() || GetYIntervals() < 1 || is_zero(axis_max_)) return false;
  const ChartRect& plot = layout().plot;
  // The band height follows the number of rows: 10 rows in a plot of 400 get 40 pixels each. Twice
  // the gap, 5 percent of the band, separates the two bars of a price.
  const double e = static_cast<double>(plot.height()) / rows.size(), half = 0.5 * e, gap = 0.025 * e;
  canvas.SetFont(bar_font_, *wxBLACK);
  const int t = std::max(canvas.TextExtent("SD").y, canvas.TextExtent("BU").y);
  const double inset = half - t - gap;
  const int axis_x = layout().y_labels.right;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double y0 = static_cast<int>(plot.bottom - (r + 1) * e);
    const TsmPriceRow& row = rows[r];
    const int left = axis_x + 1;
    const int sd_top = static_cast<int>(y0 + inset), sd_bottom = static_cast<int>(y0 + half - gap);
    const int bu_top = static_cast<int>(y0 + half + gap), bu_bottom = static_cast<int>(y0 + e - inset);
    // With the axis at 60, a plot 400 wide and a total of 250 on an axis of 1000, the right edge
    // is 161; from a left edge of 61 that makes 100 pixels.
    const int sd_right = static_cast<int>(row.sell_total() / axis_max_ * plot.width() + axis_x + 1);
    const int bu_right = static_cast<int>(row.buy_total() / axis_max_ * plot.width() + axis_x + 1);
    DrawBar(canvas, wxRect(left, sd_top, sd_right - left, sd_bottom - sd_top), row.sell_down, true);
    DrawBar(canvas, wxRect(left, bu_top, bu_right - left, bu_bottom - bu_top), row.buy_up, false);
    DrawBarLabels(canvas, axis_x, sd_top, sd_bottom, bu_top, bu_bottom);
  }
  return true;
}

}  // namespace widget
