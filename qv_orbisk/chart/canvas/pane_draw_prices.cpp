// Price bars of "STOCK" outputs (OHLC bars, candles, Heikin-Ashi, hollow
// candles, per-bar coloured candles) and the volume-at-price histogram.
#include <algorithm>
#include <any>
#include <cmath>
#include <limits>
#include <vector>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/pane_draw.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr double kEpsilon = 1e-7;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr ArgbColor kProfileAlphaCap = 0x80;
// The fullest bin of a volume profile covers this share of the plot.
constexpr float kProfileShare = 0.4f;

bool Equal(double a, double b) { return std::fabs(a - b) < kEpsilon; }

ArgbColor ColorOr(const OptionalColor& color, ArgbColor themeColor) {
  return color.isNone ? themeColor : color.argb;
}

// The colour of a vector of doubles holding ARGB values; the no-colour
// value past its end.
ArgbColor ColorEntry(const std::vector<double>* colors, std::size_t i) {
  if (!colors || i >= colors->size()) return kNoArgbColor;
  const double c = (*colors)[i];
  if (!(c >= 0) || c > 4294967295.0) return kNoArgbColor;
  return static_cast<ArgbColor>(c);
}

const std::vector<double>* ColorObject(const FormulaData& output, int key) {
  const auto it = output.attributeObjects.find(key);
  return it == output.attributeObjects.end() ? nullptr
                                             : std::any_cast<std::vector<double>>(&it->second);
}

const std::vector<double>* Series(const FormulaData& output, int key) {
  const auto it = output.attributeSeries.find(key);
  return it == output.attributeSeries.end() ? nullptr : &it->second;
}

// The four price series of a stock output; empty ones where it lacks any.
PriceBars BarsOf(const FormulaData& output) {
  PriceBars bars;
  bars.close = output.values;
  if (const auto* s = Series(output, FormulaData::kOpenSeries)) bars.open = *s;
  if (const auto* s = Series(output, FormulaData::kHighSeries)) bars.high = *s;
  if (const auto* s = Series(output, FormulaData::kLowSeries)) bars.low = *s;
  return bars;
}

bool SameLengths(const PriceBars& bars) {
  const std::size_t n = bars.close.size();
  return n > 0 && bars.open.size() == n && bars.high.size() == n && bars.low.size() == n;
}

std::size_t ShortestLength(const PriceBars& bars) {
  return std::min({bars.open.size(), bars.high.size(), bars.low.size(), bars.close.size()});
}

// A bar with all four prices; a bar without them is not drawn.
bool HasPrices(const PriceBars& bars, std::size_t i) {
  return !std::isnan(bars.open[i]) && !std::isnan(bars.high[i]) && !std::isnan(bars.low[i]) &&
         !std::isnan(bars.close[i]);
}

// One candle as drawn: a bar, or the bars that share a pixel column drawn
// as one (their highest high, lowest low, first open and last close).
// `prior` is the close before its first bar; `last`, its last bar, gives
// the per-bar colours.
struct Candle {
  double open = 0, high = 0, low = 0, close = 0, prior = 0;
  std::size_t first = 0, last = 0;
};

// Calls `draw(candle)` for the bars from .. to - 1 that have all four
// prices, one candle per pixel column unless the painter draws every bar. A
// dense chart holds tens of bars a column, of which only the range and the
// ends can be seen.
template <class Draw>
void ForEachColumn(const PanePainter& painter, const PaneGeometry& pane, const PriceBars& bars,
                   std::size_t from, std::size_t to, Draw draw) {
  const bool merge = !painter.DrawsEveryBar();
  // IndexToX of every bar through the axis's mapping, taken once.
  const FormulaAxisX::IndexMap x = pane.AxisX().Mapping();
  auto column = [&x](std::size_t i) { return to_pixel(x.X(static_cast<int>(i))); };
  std::size_t i = from;
  while (i < to) {
    if (!HasPrices(bars, i)) {
      ++i;
      continue;
    }
    Candle c{bars.open[i],
             bars.high[i],
             bars.low[i],
             bars.close[i],
             i == 0 ? 0.0 : bars.close[i - 1],
             i,
             i};
    std::size_t next = i + 1;
    if (merge) {
      for (const int x = column(i); next < to && column(next) == x; ++next) {
        if (!HasPrices(bars, next)) continue;
        c.high = std::max(c.high, bars.high[next]);
        c.low = std::min(c.low, bars.low[next]);
        c.close = bars.close[next];
        c.last = next;
      }
    }
    draw(c);
    i = next;
  }
}

// Screen positions of one bar.
struct BarPixels {
  int x = 0, left = 0, right = 0;
  int high = 0, low = 0, open = 0, close = 0;
};

// The lines and filled rectangles of consecutive bars drawn in one colour
// and pen width, drawn in two calls when the colour changes: a dense chart
// holds long runs of rising or falling bars. Shapes of one colour may be
// drawn in any order; a change of colour keeps the order of the bars.
class ColourRun {
 public:
  explicit ColourRun(kit::Canvas& canvas) : canvas_(canvas) {}

  void Line(ArgbColor color, int width, wxPoint from, wxPoint to) {
    Use(color, width);
    lines_.push_back({from, to});
  }
  void Rect(ArgbColor color, const wxRect& rect) {
    Use(color, width_);
    rects_.push_back(rect);
  }

  void Flush() {
    if (!lines_.empty()) {
      canvas_.SetPen(argb_to_colour(color_), width_);
      canvas_.Lines(lines_);
      lines_.clear();
    }
    if (!rects_.empty()) {
      canvas_.FillRects(rects_, argb_to_colour(color_));
      rects_.clear();
    }
  }

 private:
  void Use(ArgbColor color, int width) {
    if (color == color_ && width == width_) return;
    Flush();
    color_ = color;
    width_ = width;
  }

  kit::Canvas& canvas_;
  ArgbColor color_ = 0;
  int width_ = 1;
  std::vector<kit::Canvas::Segment> lines_;
  std::vector<wxRect> rects_;
};

class PriceDrawing {
 public:
  PriceDrawing(PanePainter& painter, const PaneGeometry& pane)
      : canvas_(painter.Canvas()),
        theme_(painter.Theme()),
        pane_(pane),
        half_(candle_half_width(pane_bar_width(pane))),
        remembered_(canvas_.GetSmoothing()),
        run_(canvas_) {
    canvas_.SetSmoothing(kit::Canvas::Smoothing::HighSpeed);
  }
  ~PriceDrawing() {
    run_.Flush();
    canvas_.SetSmoothing(remembered_);
  }
  PriceDrawing(const PriceDrawing&) = delete;
  PriceDrawing& operator=(const PriceDrawing&) = delete;

  // A candle of several bars stands in the middle of their pixel column
  // (one bar's body may round into the column beside it).
  BarPixels Pixels(const Candle& c) const {
    float x = pane_.IndexToX(static_cast<int>(c.first));
    if (c.last != c.first) x = static_cast<float>(to_pixel(x));
    const FormulaAxisY& axis = pane_.AxisY();
    return {to_pixel(x),
            to_pixel(x - half_),
            to_pixel(x + half_),
            to_pixel(axis.ValueToY(c.high)),
            to_pixel(axis.ValueToY(c.low)),
            to_pixel(axis.ValueToY(c.open)),
            to_pixel(axis.ValueToY(c.close))};
  }

  // Drawing bar by bar: what the run holds is drawn first.
  void Pen(ArgbColor color, int width = 1) {
    run_.Flush();
    canvas_.SetPen(argb_to_colour(color), width);
  }

  void Wick(const BarPixels& p) { canvas_.Line({p.x, p.high}, {p.x, p.low}); }

  void Level(const BarPixels& p, int y) { canvas_.Line({p.left, y}, {p.right, y}); }

  // The body between open and close, at least one pixel high; outlined with
  // the current pen when `outline`.
  void Body(const BarPixels& p, ArgbColor fill, bool outline) {
    const wxRect rect = BodyRect(p);
    if (outline) {
      canvas_.SetBrush(argb_to_colour(fill));
      canvas_.Rectangle(rect);
    } else {
      canvas_.FillRect(rect, argb_to_colour(fill));
    }
  }

  // The same shapes gathered into runs of one colour (see ColourRun), for
  // bars whose lines and body share their colour.
  ColourRun& Run() { return run_; }
  void RunWick(ArgbColor color, const BarPixels& p, int width = 1) {
    run_.Line(color, width, {p.x, p.high}, {p.x, p.low});
  }
  void RunLevel(ArgbColor color, const BarPixels& p, int y) {
    run_.Line(color, 1, {p.left, y}, {p.right, y});
  }
  void RunBody(ArgbColor color, const BarPixels& p) { run_.Rect(color, BodyRect(p)); }

  kit::Canvas& Canvas() { return canvas_; }
  const ChartTheme& Theme() const { return theme_; }

 private:
  static wxRect BodyRect(const BarPixels& p) {
    int top = std::min(p.open, p.close), bottom = std::max(p.open, p.close);
    if (bottom == top) bottom = top + 1;
    return {p.left, top, std::max(1, p.right - p.left), bottom - top};
  }

  kit::Canvas& canvas_;
  const ChartTheme& theme_;
  const PaneGeometry& pane_;
  float half_;
  kit::Canvas::Smoothing remembered_;
  ColourRun run_;
};

// The bars of the range that the series hold.
std::pair<std::size_t, std::size_t> BarRange(int first, int count, std::size_t length) {
  const std::size_t from = std::min(length, static_cast<std::size_t>(std::max(0, first)));
  const std::size_t to = std::min(length, from + static_cast<std::size_t>(std::max(0, count)));
  return {from, to};
}

void DrawOhlcBars(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                  int first, int count) {
  const PriceBars bars = BarsOf(output);
  if (!SameLengths(bars)) return;
  PriceDrawing drawing(painter, pane);
  const VisualAttribute& style = output.visualAttribute;
  const ChartTheme& theme = painter.Theme();
  const std::vector<double>* borders = ColorObject(output, attribute_object::kBorderColors);
  const ArgbColor up = ColorOr(style.upBarColor, theme.UpBarColor);
  const ArgbColor down = ColorOr(style.downBarColor, theme.DownBarColor);
  const ArgbColor neutral = contrast_color(theme);
  const int width = pen_pixels(output_line_width(output, theme));
  const auto [from, to] = BarRange(first, count, bars.close.size());
  ForEachColumn(painter, pane, bars, from, to, [&](const Candle& c) {
    ArgbColor color;
    if (borders) {
      color = ColorEntry(borders, c.last);
      if (color == kNoArgbColor) color = style.color.argb;
    } else if (c.close > c.open && !Equal(c.close, c.open)) {
      color = up;
    } else if (c.open > c.close && !Equal(c.close, c.open)) {
      color = down;
    } else {
      color = neutral;
    }
    const BarPixels p = drawing.Pixels(c);
    if (!Equal(c.high, c.low)) drawing.RunWick(color, p, width);
    drawing.Run().Line(color, width, {p.left, p.open}, {p.x, p.open});
    drawing.Run().Line(color, width, {p.x, p.close}, {p.right, p.close});
  });
}

// Calls `draw` (drawing, pixels, candle, up line colour, down line colour)
// for each candle of the range (see ForEachColumn); the line colours are the
// theme's borders, or the body colours where the theme has none.
template <class Draw>
void ForEachCandle(PanePainter& painter, const PaneGeometry& pane, const PriceBars& bars,
                   ArgbColor up, ArgbColor down, int first, int count, Draw draw) {
  const std::size_t n = ShortestLength(bars);
  if (n == 0) return;
  PriceDrawing drawing(painter, pane);
  const ChartTheme& theme = painter.Theme();
  const ArgbColor upLine = theme.UpBorderColor == kNoArgbColor ? up : theme.UpBorderColor;
  const ArgbColor downLine = theme.DownBorderColor == kNoArgbColor ? down : theme.DownBorderColor;
  const auto [from, to] = BarRange(first, count, n);
  ForEachColumn(painter, pane, bars, from, to,
                [&](const Candle& c) { draw(drawing, drawing.Pixels(c), c, upLine, downLine); });
}

void DrawPlainCandles(PanePainter& painter, const PaneGeometry& pane, const PriceBars& bars,
                      ArgbColor up, ArgbColor down, int first, int count) {
  const ChartTheme& theme = painter.Theme();
  ForEachCandle(painter, pane, bars, up, down, first, count,
                [&](PriceDrawing& drawing, const BarPixels& p, const Candle& c, ArgbColor upLine,
                    ArgbColor downLine) {
                  const double open = c.open, close = c.close;
                  if (Equal(open, close)) {
                    const ArgbColor cross = contrast_color(theme);
                    drawing.RunWick(cross, p);
                    drawing.RunLevel(cross, p, p.close);
                    return;
                  }
                  const bool falling = open > close;
                  const ArgbColor border = falling ? theme.DownBorderColor : theme.UpBorderColor;
                  const ArgbColor body = falling ? down : up;
                  if (border == kNoArgbColor) {
                    // Wick and body in the body's colour.
                    drawing.RunWick(body, p);
                    drawing.RunBody(body, p);
                    return;
                  }
                  drawing.Pen(falling ? downLine : upLine);
                  drawing.Wick(p);
                  drawing.Body(p, body, true);
                });
}

void DrawColoredCandles(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                        int first, int count) {
  const std::vector<double>* fills = ColorObject(output, attribute_object::kFillColors);
  const std::vector<double>* borders = ColorObject(output, attribute_object::kBorderColors);
  const ChartTheme& theme = painter.Theme();
  ForEachCandle(
      painter, pane, BarsOf(output), theme.UpColor, theme.DownColor, first, count,
      [&](PriceDrawing& drawing, const BarPixels& p, const Candle& c, ArgbColor, ArgbColor) {
        const ArgbColor body = ColorEntry(fills, c.last), border = ColorEntry(borders, c.last);
        const ArgbColor wick = body == kNoArgbColor ? theme.UpColor : body;
        const ArgbColor brush = body == kNoArgbColor ? theme.BackgroundColor : body;
        const ArgbColor line = border == kNoArgbColor ? theme.UpColor : border;
        drawing.Pen(borders ? line : wick);
        drawing.Wick(p);
        drawing.Pen(line);
        drawing.Body(p, brush, borders != nullptr);
      });
}

void DrawHollowCandles(PanePainter& painter, const PaneGeometry& pane, const PriceBars& bars,
                       ArgbColor up, ArgbColor down, int first, int count) {
  const ChartTheme& theme = painter.Theme();
  ForEachCandle(painter, pane, bars, up, down, first, count,
                [&](PriceDrawing& drawing, const BarPixels& p, const Candle& c, ArgbColor upLine,
                    ArgbColor downLine) {
                  const double prior = c.prior;
                  const double open = c.open, close = c.close;
                  // Against a missing prior close the bar's own direction decides.
                  const bool rising = std::isnan(prior) ? close >= open : close >= prior;
                  drawing.Pen(rising ? upLine : downLine);
                  drawing.Wick(p);
                  if (Equal(open, close)) {
                    drawing.Level(p, p.close);
                  } else if (open > close) {
                    drawing.Body(p, rising ? up : down, true);
                  } else {
                    drawing.Body(p, theme.BackgroundColor, true);
                  }
                });
}

}  // namespace

PriceBars heikin_ashi_bars(const PriceBars& bars) {
  PriceBars ha;
  const std::size_t n = ShortestLength(bars);
  ha.open.resize(n);
  ha.high.resize(n);
  ha.low.resize(n);
  ha.close.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    ha.close[i] = (bars.open[i] + bars.high[i] + bars.low[i] + bars.close[i]) * 0.25;
    const bool restart = i == 0 || std::isnan(ha.open[i - 1]) || std::isnan(ha.close[i - 1]);
    ha.open[i] = restart ? bars.open[i] : (ha.open[i - 1] + ha.close[i - 1]) * 0.5;
    ha.high[i] = std::max({bars.high[i], ha.open[i], ha.close[i]});
    ha.low[i] = std::min({bars.low[i], ha.open[i], ha.close[i]});
    if (std::isnan(ha.close[i]) || std::isnan(ha.open[i])) {
      ha.open[i] = ha.high[i] = ha.low[i] = ha.close[i] = kNaN;
    }
  }
  return ha;
}

void draw_stock_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                      int first, int count) {
  const VisualAttribute& style = output.visualAttribute;
  const ChartTheme& theme = painter.Theme();
  const ArgbColor up = ColorOr(style.upColor, theme.UpColor);
  const ArgbColor down = ColorOr(style.downColor, theme.DownColor);
  switch (style.stockStyle) {
    case kStockOhlcBars:
      DrawOhlcBars(painter, pane, output, first, count);
      return;
    case kStockCandle:
      if (ColorObject(output, attribute_object::kFillColors) ||
          ColorObject(output, attribute_object::kBorderColors)) {
        DrawColoredCandles(painter, pane, output, first, count);
      } else {
        DrawPlainCandles(painter, pane, BarsOf(output), up, down, first, count);
      }
      return;
    case kStockMountain:
      draw_fill_area_style(painter, pane, output, output.values, first, count);
      return;
    case kStockHeikinAshi: {
      const PriceBars bars = BarsOf(output);
      if (!SameLengths(bars)) return;
      DrawPlainCandles(painter, pane, heikin_ashi_bars(bars), up, down, first, count);
      return;
    }
    case kStockHollowCandle:
      DrawHollowCandles(painter, pane, BarsOf(output), up, down, first, count);
      return;
    case kStockCloseLine:
    default:
      draw_line_style(painter, pane, output, output.values, first, count);
      return;
  }
}

void draw_volume_profile_style(PanePainter& painter, const PaneGeometry& pane,
                               const FormulaData& output) {
  const auto binsIt = output.attributeObjects.find(attribute_object::kCount);
  if (binsIt == output.attributeObjects.end()) return;
  const int* binsObject = std::any_cast<int>(&binsIt->second);
  if (!binsObject || *binsObject <= 0) return;
  const std::size_t bins = static_cast<std::size_t>(*binsObject);
  const std::vector<double>* volume = Series(output, FormulaData::kVolumeSeries);
  if (!volume) return;

  const VisualAttribute& style = output.visualAttribute;
  int start = pane.GetFirstBar(), count = pane.GetBarShown();
  if (!is_zero(style.refStartTime) && !is_zero(style.refEndTime)) {
    const FormulaAxisX& axis = pane.AxisX();
    start = axis.XToIndex(axis.TimeToX(style.refStartTime));
    count = axis.XToIndex(axis.TimeToX(style.refEndTime)) - start + 1;
  }
  const std::vector<double>& values = output.values;
  const auto [from, to] = BarRange(start, count, std::min(values.size(), volume->size()));
  double low = kNaN, high = kNaN;
  for (std::size_t i = from; i < to; ++i) {
    const double v = values[i];
    if (std::isnan(v)) continue;
    low = std::isnan(low) ? v : std::min(low, v);
    high = std::isnan(high) ? v : std::max(high, v);
  }
  if (std::isnan(low)) return;
  const double step = (high - low) / static_cast<double>(bins);
  std::vector<double> binVolume(bins, 0.0);
  for (std::size_t i = from; i < to; ++i) {
    const double v = values[i], traded = (*volume)[i];
    if (std::isnan(v) || std::isnan(traded)) continue;
    // All values in one bin when they are all equal.
    const double at = step > 0 ? std::floor((v - low) / step) : 0;
    const std::size_t bin =
        static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(bins - 1)));
    binVolume[bin] += traded;
  }
  const double peak = *std::max_element(binVolume.begin(), binVolume.end());
  if (!(peak > 0) || Equal(peak, 0)) return;  // also for negative volumes
  const RectF& plot = pane.GetPlotRect();
  const double scale = plot.Width * kProfileShare / peak;
  kit::Canvas& canvas = painter.Canvas();
  canvas.SetNoPen();
  canvas.SetBrush(argb_to_colour(cap_alpha(style.color.argb, kProfileAlphaCap)));
  const FormulaAxisY& axis = pane.AxisY();
  for (std::size_t k = 0; k < bins; ++k) {
    const double base = low + static_cast<double>(k) * step;
    const float y1 = axis.ValueToY(base + 0.98 * step), y2 = axis.ValueToY(base + 0.02 * step);
    const RectF bar{plot.X, std::min(y1, y2), static_cast<float>(scale * binVolume[k]),
                    std::fabs(y2 - y1)};
    canvas.Rectangle(to_pixel(bar));
  }
}
