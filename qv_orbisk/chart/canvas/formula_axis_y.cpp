/*
 * Turns a value range and a scale mode into screen positions, then into tick marks, labels, grid
 * lines and filled value boxes. The setters keep the range's scaled ends cached, and the mapping
 * in the header reads them for each y. Ticks are chosen among shown values, which are percentages
 * in percentage mode, and go back through the inverse display function before they are placed. For
 * labels to keep clear of value boxes, the boxes are laid out first, handed to the axis drawing,
 * and painted after it.
 */
#include "qv_orbisk/chart/canvas/formula_axis_y.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEpsilon = 1e-7;

double Identity(double v) { return v; }

// Unit and tolerance of the precisions -2 to 3: a value reads exactly at a
// precision when it lies within the tolerance of a multiple of the unit.
struct PrecisionStep {
  double unit, tolerance;
};
// Indexed by precision + 2, and ordered from coarse to fine because the search stops at the first
// entry that fits.
constexpr PrecisionStep kPrecisionSteps[] = {{1e6, 100},  {1e3, 1},     {1, 0.001},
                                             {0.1, 1e-4}, {0.01, 1e-5}, {0.001, 1e-6}};

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // A number too long for the buffer, such as 1e70 with its 71 digits, comes out as a question
  // mark.
  if (result.ec != std::errc()) return "?";
  return std::string(text, result.ptr);
}

}  // namespace

FormulaAxisY::FormulaAxisY() : FormulaAxisY(load_default_chart_theme()) {}

FormulaAxisY::FormulaAxisY(std::shared_ptr<ChartTheme> theme) : theme_(std::move(theme)) {
  if (!theme_) theme_ = std::make_shared<ChartTheme>();
  // Fills the display functions, which start empty and would throw if called.
  SetScaleMode(kLinear);
}

void FormulaAxisY::GetRange(double& minimum, double& maximum) const {
  minimum = minimum_;
  maximum = maximum_;
}

void FormulaAxisY::SetRange(double a, double b) {
  minimum_ = std::min(a, b);
  maximum_ = std::max(a, b);
  Rescale();
}

// Must follow each change of range or mode, since the mapping reads only these cached ends. The
// rectangle does not enter here, so moving the axis needs no call.
void FormulaAxisY::Rescale() {
  scaledMinimum_ = Scale(minimum_);
  scaledSpan_ = Scale(maximum_) - scaledMinimum_;
}

void FormulaAxisY::SetPercentBase(double reference) {
  const double base = reference / 100.0;
  // A reference nearer to 0 than 1e-5 becomes NaN. It spreads through the display function to the
  // range in ComputeTicks, which then returns no ticks.
  percentBase_ = std::fabs(base) < kEpsilon ? kNaN : base;
}

void FormulaAxisY::SetScaleMode(int mode) {
  mode_ = mode;
  display_ = inverseDisplay_ = Identity;
  if (mode == kPercent) {
    // With a reference of 50 the base is 0.5, so 55 shows as 55 / 0.5 - 100 = 10, and 10 goes back
    // to 110 * 0.5 = 55.
    display_ = [this](double v) { return v / percentBase_ - 100.0; };
    inverseDisplay_ = [this](double p) { return (p + 100.0) * percentBase_; };
  }
  Rescale();
}

void FormulaAxisY::SetTheme(std::shared_ptr<ChartTheme> theme) {
  // A null theme is ignored, so theme_ can be read elsewhere without a check.
  if (theme) theme_ = std::move(theme);
}

void FormulaAxisY::SetRect(float x, float y, float width, float height) {
  rect_ = {x, y, width, height};
}

float FormulaAxisY::GetWidth() const { return theme_->ValueAxisWidth; }

float FormulaAxisY::GetPlotBottom() const { return rect_.Y + rect_.Height - bottomMargin_; }

// Undoes ValueToY. On an axis 113 high at y 0, margins 12 and 1 leave 100 usable pixels, so y 62
// lies (113 - 1 - 62) / 100 = half the scaled span above the minimum. The inverted mode mirrors
// the result within the range afterwards.
double FormulaAxisY::YToValue(float y) const {
  const double span = scaledSpan_;
  const double usable = rect_.Height - topMargin_ - bottomMargin_;
  if (minimum_ >= maximum_ || rect_.Height <= 0 || usable == 0) return minimum_;
  double value =
      Unscale(span / usable * (rect_.Height + rect_.Y - bottomMargin_ - y) + scaledMinimum_);
  if (mode_ == kInverted) value = maximum_ - (value - minimum_);
  return value;
}

std::vector<double> FormulaAxisY::ComputeTicks(float textHeight) const {
  double a = display_(minimum_), b = display_(maximum_);
  // A negative percentage base makes shown values fall as values rise.
  if (a > b) std::swap(a, b);
  const double r = b - a;
  std::vector<double> ticks;
  // Written as a negation so that a NaN range ends here too.
  if (!(r > 0) || !std::isfinite(r)) return ticks;
  const double height = rect_.Height;
  auto fits = [&](double step) { return height > r / step * textHeight * 4; };
  // Starts at the power of ten above the range and divides by 2, 2.5 and 2 in turn, giving 1000,
  // 500, 200, 100 and so on. It stops at the first step worth four text heights or less. For 0 to
  // 100 on 300 pixels with text 15 high, 50 still passes (300 > 120) and 20 does not (300 > 300),
  // so 20 is used.
  double step = std::pow(10.0, std::floor(std::log10(r)) + 1);
  static constexpr double kDivisors[] = {2, 2.5, 2};
  for (int i = 0; fits(step); ++i) {
    if (step <= 0.001) break;
    step /= kDivisors[i % 3];
  }
  // Counts from the multiple at or below the low end to the one at or above the high end. For 13
  // to 87 by 10 that is 10 to 90, and the test in the loop drops both outer ones. Multiplying by i
  // keeps rounding errors from adding up.
  const double first = std::floor(a / step) * step;
  const double n = std::round((std::ceil(b / step) * step - first) / step);
  if (n < 0) return ticks;
  for (int i = 0; i <= static_cast<int>(n); ++i) {
    const double tick = first + i * step;
    if (tick >= a - kEpsilon && tick <= b + kEpsilon) ticks.push_back(tick);
  }
  return ticks;
}

// Being near a multiple is not enough: the error must also be at most a thousandth of the value.
// Otherwise 50, within 100 of zero millions, would read as 0M. Values up to 1e-5 are excused from
// that from two decimals on. Zero passes at once, at -2.
int FormulaAxisY::PrecisionFor(double value, int from) {
  if (from < -2 || from > 3) return from;
  const double x = std::fabs(value);
  for (int precision = from; precision <= 3; ++precision) {
    const PrecisionStep& step = kPrecisionSteps[precision + 2];
    const double m = std::fmod(x, step.unit);
    const double distance = std::min(step.unit - m, m);
    if (distance <= step.tolerance && (x >= 1000 * distance || (x <= 1e-5 && precision >= 2))) {
      return precision;
    }
  }
  return 4;
}

std::string FormulaAxisY::FormatValue(int precision, double value) const {
  std::string text;
  if (precision == -2) {
    text = Fixed(value / 1e6, 0) + "M";
  } else if (precision == -1) {
    text = Fixed(value / 1e3, 0) + "K";
  } else {
    text = Fixed(value, std::clamp(precision, 0, 17));
  }
  if (mode_ == kPercent) text += "%";
  return text;
}

// Each value starts from the precision reached so far, so the result never gets coarser, and 4
// stays 4. No values give -2.
int FormulaAxisY::SharedPrecision(const std::vector<double>& values) {
  int precision = -2;
  for (double value : values) precision = PrecisionFor(value, precision);
  return precision;
}

std::vector<FormulaAxisY::PlacedTick> FormulaAxisY::PlaceTicks(float textHeight) const {
  const std::vector<double> ticks = ComputeTicks(textHeight);
  std::vector<PlacedTick> placed;
  const float labelX = rect_.X + tickLength_ + 1;
  // An axis no wider than the tick length plus a pixel gets no ticks.
  if (!(labelX >= rect_.X && labelX < rect_.GetRight())) return placed;
  for (auto it = ticks.rbegin(); it != ticks.rend(); ++it) {
    const float y = ValueToY(inverseDisplay_(*it));
    const float labelY = y - textHeight / 2;
    // Half a label over the pane's edge is cut by the next pane.
    if (!(labelY >= rect_.Y && labelY + textHeight <= rect_.GetBottom())) continue;
    // In square-root mode 0 and the negative ticks share one y. Going from the largest down, 0
    // comes first and the negatives are dropped.
    if (!placed.empty() && placed.back().y == y) continue;
    placed.push_back({*it, y});
  }
  return placed;
}

std::vector<FormulaAxisY::PlacedTick> FormulaAxisY::LabelledTicks(
    float textHeight, const std::vector<PlacedBox>& boxes) const {
  std::vector<PlacedTick> ticks = PlaceTicks(textHeight);
  std::erase_if(ticks, [&](const PlacedTick& tick) {
    const float top = tick.y - textHeight / 2, bottom = top + textHeight;
    return std::any_of(boxes.begin(), boxes.end(), [&](const PlacedBox& box) {
      // Strict comparisons let a label that merely touches a box stay.
      return top < box.top + box.height && box.top < bottom;
    });
  });
  return ticks;
}

void FormulaAxisY::Draw(PanePainter& painter, const RectF& plot,
                        const std::vector<PlacedBox>& boxes) {
  kit::Canvas& canvas = painter.Canvas();
  HighSpeedDrawing speed(canvas);
  const float textHeight = painter.MeasureText("A").Height;
  // Taken from all computed ticks, including those PlaceTicks leaves out at the edges.
  precision_ = SharedPrecision(ComputeTicks(textHeight));
  const ChartTheme& theme = painter.Theme();
  const std::vector<PlacedTick> placed = PlaceTicks(textHeight);
  canvas.SetPen(argb_to_colour(theme.AxisColor));
  for (const PlacedTick& tick : placed) {
    const int y = to_pixel(tick.y);
    canvas.Line({to_pixel(rect_.X), y}, {to_pixel(rect_.X + tickLength_), y});
  }
  // Only the text gives way to boxes; marks and grid lines are drawn for every placed tick.
  for (const PlacedTick& tick : boxes.empty() ? placed : LabelledTicks(textHeight, boxes)) {
    painter.DrawText(FormatValue(precision_, tick.value),
                     {rect_.X + tickLength_ + 1, tick.y - textHeight / 2}, theme.LabelColor);
  }
  if ((theme.GridMode & 2) != 0) {
    canvas.SetPen(argb_to_colour(theme.GridColor), 1, wxPENSTYLE_SHORT_DASH);
    for (const PlacedTick& tick : placed) {
      const int y = to_pixel(tick.y);
      canvas.Line({to_pixel(plot.X), y}, {to_pixel(plot.GetRight()), y});
    }
  }
}

// The box begins where the tick mark ends and stops a pixel short of the theme's axis width.
float FormulaAxisY::BoxWidth() const { return theme_->ValueAxisWidth - tickLength_ - 1; }

std::string FormulaAxisY::BoxText(PanePainter& painter, double value) const {
  int precision = PrecisionFor(value, -2);
  std::string text = FormatValue(precision, display_(value));
  // The text starts a pixel into the box and keeps a pixel before its end.
  const float room = BoxWidth() - 2;
  // Coarsens one precision at a time: 12345678 becomes 12346K, then 12M. At -2 the text is kept
  // whatever its width.
  while (precision > -2 && painter.MeasureText(text).Width > room) {
    text = FormatValue(--precision, display_(value));
  }
  return text;
}

void FormulaAxisY::DrawBox(PanePainter& painter, const std::string& text, float top, float height,
                           ArgbColor fill) const {
  const RectF box{rect_.X + tickLength_, top, BoxWidth(), height};
  painter.DrawLabelBox(box, fill);
  const int sum = static_cast<int>(((fill >> 16) & 0xFF) + ((fill >> 8) & 0xFF) + (fill & 0xFF));
  // Black text goes on fills whose channels sum to more than half of 765: yellow (510) gets black,
  // blue (255) white.
  const ArgbColor textColor = sum > 765 - sum ? 0xFF000000u : 0xFFFFFFFFu;
  painter.DrawText(text, {box.X + 1, box.Y + 1}, textColor);
}

void FormulaAxisY::DrawCursorLabel(PanePainter& painter, double value, ArgbColor fill) const {
  const float y = ValueToY(value);
  if (std::isnan(y)) return;
  const std::string text = BoxText(painter, value);
  const float height = painter.MeasureText(text).Height;
  // Spreading a single box just clamps it to the axis, so a value above the range sits at the top
  // edge.
  DrawBox(painter, text, SpreadApart({y - height / 2}, height, rect_.Y, rect_.GetBottom())[0],
          height, fill);
}

// Sorts indices rather than the tops, so results return in the caller's order. Tops must not be
// NaN, which would break the sort's ordering; both callers skip such values. With height 14 and
// bottom 200, tops 190 and 192 go down to 190 and 204, then up to 172 and 186.
std::vector<float> FormulaAxisY::SpreadApart(const std::vector<float>& tops, float height,
                                             float top, float bottom) {
  std::vector<std::size_t> order(tops.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return tops[a] < tops[b]; });
  std::vector<float> placed(tops.size());
  // Downwards from the top, each below the one before; then upwards from
  // the bottom, each above the one after; the top edge holds last.
  float floor = top;
  for (const std::size_t i : order) {
    placed[i] = std::max(tops[i], floor);
    floor = placed[i] + height;
  }
  float ceiling = bottom;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    placed[*it] = std::min(placed[*it], ceiling - height);
    ceiling = placed[*it];
  }
  // Changes something only when the boxes do not all fit; they then stack from the top edge and
  // run past the bottom.
  floor = top;
  for (const std::size_t i : order) {
    placed[i] = std::max(placed[i], floor);
    floor = placed[i] + height;
  }
  return placed;
}

std::vector<FormulaAxisY::PlacedBox> FormulaAxisY::PlaceValueBoxes(
    PanePainter& painter, const std::vector<ValueBox>& boxes) const {
  std::vector<PlacedBox> placed;
  std::vector<float> tops;
  float height = 0;
  for (const ValueBox& b : boxes) {
    const float y = ValueToY(b.value);
    // Skipped before either vector grows, so tops and placed keep matching indices. The result may
    // be shorter than the input.
    if (std::isnan(y)) continue;
    PlacedBox box;
    box.text = BoxText(painter, b.value);
    box.fill = b.fill;
    height = std::max(height, painter.MeasureText(box.text).Height);
    tops.push_back(y);
    placed.push_back(std::move(box));
  }
  // Until here tops holds centres, because the shared height, that of the tallest text, is known
  // only after the loop.
  for (float& t : tops) t -= height / 2;
  tops = SpreadApart(tops, height, rect_.Y, rect_.GetBottom());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    placed[i].top = tops[i];
    placed[i].height = height;
  }
  return placed;
}

void FormulaAxisY::DrawPlacedBoxes(PanePainter& painter,
                                   const std::vector<PlacedBox>& boxes) const {
  for (const PlacedBox& box : boxes) DrawBox(painter, box.text, box.top, box.height, box.fill);
}
