/*
 * Measures and draws two figures that report on the bars between two placed points: a shaded band
 * over the price range with counts, means and volumes, and a boxed line with the price change and
 * the bar count. The shared base keeps the points on whole bars and sets TextDirty when one is
 * moved. The next Draw with a data provider then runs UpdateStatistics, which rebuilds the stored
 * text and clears the mark. Later draws reuse that text, and the band's hit test relies on the
 * corners and the label box left by the last Draw.
 */
#include "qv_orbisk/chart/drawing/statistics_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/bar_figure.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/level_list.h"
#include "qv_orbisk/common/number_format.h"

namespace {

// The property name shown to the user; the saved key is "ShowValue", without the space.
constexpr const char* kShowValue = "Show Value";
constexpr std::uint32_t kStatisticColor = 0xFF0000FF;
constexpr int kDashDot = 3;
// A figure shown where the sum it would divide by is zero.
constexpr const char* kNoFigure = "-";

// The calls run while the program's static objects are set up, which makes both tools known by
// key. The constants exist only to give the calls a place to run.
[[maybe_unused]] const int kAreaRegistered = register_drawing_object_type(
    "AreaStats", [] { return std::make_shared<AreaStatisticObject>(); }, "Area Statistic");
[[maybe_unused]] const int kLineRegistered = register_drawing_object_type(
    "LineStats", [] { return std::make_shared<LineStatisticObject>(); }, "Line Statistic");

// A vertical line through x across the pane.
void draw_guide(FigurePainter& painter, const FigurePen& pen, const RectF& pane, float x) {
  painter.DrawLine(pen, {x, pane.Y}, {x, pane.GetBottom()});
}

}  // namespace

BarStatisticObject::BarStatisticObject() : DrawingObjectBase(2) {
  LineColor = kStatisticColor;
  LineWidth = 1.0f;
}

void BarStatisticObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  // Only the switch joins the base's saved fields. The text is not written here, as it can be
  // worked out again from the bars.
  exchange_switch(px, "ShowValue", ShowValue, true);
}

void BarStatisticObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowValue) {
    ShowValue = property_as_int(value) != 0;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue BarStatisticObject::GetProperty(const std::string& name) const {
  if (name == kShowValue) return ShowValue;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> BarStatisticObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kShowValue, ShowValue, BoolKind});
  return items;
}

// Snaps x to the centre of a bar and leaves y free. A place left of the first bar, say bar -3,
// becomes bar 0. The mark is set even if the bar stays the same, because the line figure's text
// also depends on the height.
bool BarStatisticObject::MovePoint(int index, float x, float y, bool, const DataProviderPtr&) {
  const int bar = std::max(ScreenXToBar(x), 0);
  PlacePoint(index, BarToScreenX(bar), y);
  TextDirty = true;
  return true;
}

void BarStatisticObject::MoveBy(float dx, float dy, const DataProviderPtr&) {
  // Has to run before the loop, which reads the screen positions the points have after the
  // sideways shift.
  if (shift_points_by_bars(*this, dx)) TextDirty = true;
  // The sideways part of the move is done in whole bars above; here the
  // points only go up or down and stay on their bars.
  for (std::size_t i = 0; i < ValuePoints.size(); ++i) {
    const PointF screen = DataToScreen(ValuePoints[i]);
    // A point without a screen position cannot be moved by pixels and stays as it is.
    if (!finite_point(screen)) continue;
    ValuePoints[i] = bar_centre_point(*this, ScreenXToBar(screen.X), screen.Y + dy);
  }
}

// Gives the bars in rising order whichever point was placed first: points on bars 12 and 5 yield 5
// and 12. The start is held at 0 or above, but the end is not limited to the last bar, so callers
// must check it against their series. On false both outputs are left untouched.
bool BarStatisticObject::BarRange(int& start, int& end) const {
  const PointF p1 = DataToScreen(ValuePoints[0]);
  const PointF p2 = DataToScreen(ValuePoints[1]);
  if (!finite_point(p1) || !finite_point(p2) || same_screen_point(p1, p2)) {
    return false;
  }
  start = std::max(ScreenXToBar(std::min(p1.X, p2.X)), 0);
  end = ScreenXToBar(std::max(p1.X, p2.X));
  return true;
}

// The mark travels with the switch, and the derived classes copy the text that goes with it. A
// copy is therefore stale or current exactly as its source was.
void BarStatisticObject::CopyStatisticFrom(const BarStatisticObject& other) {
  CopyBaseFrom(other);
  ShowValue = other.ShowValue;
  TextDirty = other.TextDirty;
}

// ---------------------------------------------------------------------------

void AreaStatisticObject::UpdateStatistics(const DataProviderPtr& provider) {
  int start = 0, end = 0;
  // The mark stays set on this early return, so a later Draw tries again once there is a provider
  // and both points have a position.
  if (!TextDirty || !provider || !BarRange(start, end)) return;

  // These buffers are handed to read_bar_series and must live as long as the references it returns
  // are used.
  std::vector<double> volumeCopy, highCopy, lowCopy, closeCopy;
  const auto& volume = read_bar_series(*provider, DataProvider::kVolume, volumeCopy);
  const auto& high = read_bar_series(*provider, DataProvider::kHigh, highCopy);
  const auto& low = read_bar_series(*provider, DataProvider::kLow, lowCopy);
  const auto& close = read_bar_series(*provider, DataProvider::kClose, closeCopy);
  // The volumes give the bar count; shorter price series end it earlier.
  const int count = static_cast<int>(
      std::min({volume.size(), high.size(), low.size(), close.size()}));

  int n = 0;
  // The range starts inside out so that the first bar replaces both ends. The upper end needs
  // minus max(), since min() of a double is the smallest positive value and not the lowest.
  double lowest = std::numeric_limits<double>::max();
  double highest = -std::numeric_limits<double>::max();
  double sumClose = 0, sumVolume = 0, sumVolumeClose = 0;
  // Both end bars count: 5 to 12 makes 8 bars. The check against count ends the loop early when
  // the figure reaches past the last bar.
  for (int i = start; i < count && i <= end; ++i) {
    const auto b = static_cast<std::size_t>(i);
    ++n;
    lowest = std::min(lowest, low[b]);
    highest = std::max(highest, high[b]);
    sumClose += close[b];
    sumVolume += volume[b];
    sumVolumeClose += volume[b] * close[b];
  }
  // Happens when the figure lies wholly to the right of the last bar. Corners and text are reset
  // so that nothing of an earlier position stays on show.
  if (n < 1) {
    TopLeft = kUnsetValuePoint;
    BottomRight = kUnsetValuePoint;
    Text.clear();
  } else {
    Text = "Bars Count: " + std::to_string(n) + "\r\n";
    Text += "Price Range: " + format_number(lowest, 4) + " - " + format_number(highest, 4) + "\r\n";
    Text += "Mean Price: " + format_number(sumClose / n, 4) + "\r\n";
    Text += "Total Volume: " + format_number(sumVolume, -1) + "\r\n";
    Text += "Mean Volume: " + format_number(sumVolume / n, 1) + "\r\n";
    // Weighs each close by its volume: closes 10 and 12 with volumes 100 and 300 give (1000 +
    // 3600) / 400 = 11.5, where the plain mean is 11.
    Text += "VWCP: " +
            (is_zero(sumVolume) ? std::string(kNoFigure) : format_number(sumVolumeClose / sumVolume, 3)) +
            "\r\n";
    // The corners are kept as data values and not as pixels, so the band follows scrolling and
    // scaling without being measured again.
    TopLeft = {ScreenToData(BarToScreenX(start), 0).X, highest};
    BottomRight = {ScreenToData(BarToScreenX(end), 0).X, lowest};
  }
  TextDirty = false;
}

// Turns the stored corners into a screen rectangle from the highest price at the first bar to the
// lowest at the last. On false the outputs are not written.
bool AreaStatisticObject::Band(PointF& corner, float& width, float& height) const {
  const PointF c1 = DataToScreen(TopLeft);
  const PointF c2 = DataToScreen(BottomRight);
  if (!finite_point(c1) || !finite_point(c2)) return false;
  corner = c1;
  width = std::fabs(c1.X - c2.X);
  height = std::fabs(c1.Y - c2.Y);
  return true;
}

void AreaStatisticObject::Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                               const DataProviderPtr& provider, int, int) {
  // Comes first because the band and the label below are built from what it stores.
  UpdateStatistics(provider);
  PointF corner;
  float width = 0, height = 0;
  const bool band = Band(corner, width, height);
  if (band) {
    // The 5 pixels above and below keep a band visible even when the highest and lowest price are
    // equal: it is then still 10 pixels high.
    painter.FillRect(with_alpha(LineColor, 0x32), {corner.X, corner.Y - 5, width, height + 10});
  }

  // Emptied on each Draw, so that HitTest does not answer for a label that is no longer shown.
  LabelBox = {};
  if (band && ShowValue && !Text.empty() && GetFont()) {
    const SizeF size = measure_text_block(painter, Text, GetFont());
    // The label goes to the right if it fits. With a band from 200 to 300, a label 120 wide and
    // the pane ending at 400, 305 + 120 = 425 is too far, so it starts at 200 - 120 - 5 = 75.
    float labelX = corner.X + width + 5;
    const bool onTheRight = labelX + size.Width <= paneRect.GetRight();
    if (!onTheRight) labelX = corner.X - size.Width - 5;
    // The point on the band's side of the label moves to the middle of the
    // price range at the band's edge; the label stands at the other's height.
    // Which point is left is read from the screen, so that a figure drawn
    // from right to left keeps its range.
    const double mid = (TopLeft.Y - BottomRight.Y) * 0.5 + BottomRight.Y;
    const int left =
        DataToScreen(ValuePoints[0]).X <= DataToScreen(ValuePoints[1]).X ? 0 : 1;
    const int right = 1 - left;
    float labelY = 0;
    if (onTheRight) {
      // Drawing moves the figure's own point here: with a range of 100 to 110 it goes to 105 at
      // the first bar. The mark need not be set, because the area's numbers depend on the bars and
      // not on the heights of the points.
      ValuePoints[static_cast<std::size_t>(left)] = {TopLeft.X, mid};
      labelY = DataToScreen(ValuePoints[static_cast<std::size_t>(right)]).Y;
    } else {
      ValuePoints[static_cast<std::size_t>(right)] = {BottomRight.X, mid};
      labelY = DataToScreen(ValuePoints[static_cast<std::size_t>(left)]).Y;
    }
    draw_text_block(painter, Text, {labelX, labelY}, with_alpha(LineColor, 0x80), GetFont());
    LabelBox = {labelX, labelY, size.Width, size.Height};
  }

  if (selected) {
    const FigurePen guide{LineColor, LineWidth, kDashDot};
    for (const ValuePoint& point : ValuePoints) {
      const PointF screen = DataToScreen(point);
      if (finite_point(screen)) draw_guide(painter, guide, paneRect, screen.X);
    }
  }
}

// When selected, the guides are hit within 2 pixels of their x at any height. The band is tested
// with a margin of 2 pixels, less than the 5 it is drawn with above and below. The label counts at
// the place where the last Draw put it.
bool AreaStatisticObject::HitTest(float x, float y, bool selected) const {
  if (selected) {
    for (const ValuePoint& point : ValuePoints) {
      const PointF screen = DataToScreen(point);
      if (finite_point(screen) && std::fabs(x - screen.X) < 2) return true;
    }
  }
  PointF corner;
  float width = 0, height = 0;
  if (Band(corner, width, height) &&
      rect_contains({corner.X - 2, corner.Y - 2, width + 4, height + 4}, x, y)) {
    return true;
  }
  return rect_contains(LabelBox, x, y);
}

std::unique_ptr<DrawingObjectBase> AreaStatisticObject::Clone() const {
  return std::make_unique<AreaStatisticObject>(*this);
}

void AreaStatisticObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* area = dynamic_cast<const AreaStatisticObject*>(&other);
  if (!area) return;
  CopyStatisticFrom(*area);
  TopLeft = area->TopLeft;
  BottomRight = area->BottomRight;
  Text = area->Text;
  // Lets the copy be hit on its label even before it is first drawn.
  LabelBox = area->LabelBox;
}

// ---------------------------------------------------------------------------

void LineStatisticObject::UpdateStatistics(const DataProviderPtr& provider) {
  int start = 0, end = 0;
  if (!TextDirty || !provider || !BarRange(start, end)) return;

  // The prices are taken in the order the points were placed, so the change has a sign: from 50 to
  // 40 is a difference of -10 and -20 percent.
  const double y1 = ValuePoints[0].Y, y2 = ValuePoints[1].Y;
  RangeText = "Price Range: " + format_number(y1, 4) + " - " + format_number(y2, 4) + "\r\n";
  RangeText += "Difference:" + format_number(y2 - y1, 4) + "\r\n";
  // No percentage of a change from zero.
  RangeText += "Percentage:" +
               (is_zero(y1) ? std::string(kNoFigure) : format_number((y2 - y1) / y1 * 100, 3) + "%") +
               "\r\n";

  // Counts the steps from the first bar to the last, so bars 5 and 12 give 7, while the area
  // figure counts both ends and gives 8.
  CountText = "Bars Count: " + std::to_string(end - start) + "\r\n";
  std::vector<double> timeCopy;
  const auto& times = read_bar_series(*provider, DataProvider::kBarTime, timeCopy);
  const int timeCount = static_cast<int>(times.size());
  // If an end lies outside the time series only the calendar row is left out; the bar count is
  // still shown.
  if (start >= 0 && end >= 0 && start < timeCount && end < timeCount) {
    const double days = times[static_cast<std::size_t>(end)] - times[static_cast<std::size_t>(start)];
    // Turning a NaN or an infinity into an integer is undefined, so it is checked before the cast.
    // Part days are cut off: 7.75 becomes 7.
    if (std::isfinite(days)) {
      CountText += "Calendar Count: " + std::to_string(static_cast<long long>(std::trunc(days)));
    }
  }
  TextDirty = false;
}

// Width and height are never negative for points with a screen position, whichever of them lies
// further left or higher.
RectF LineStatisticObject::Box() const {
  const PointF p1 = DataToScreen(ValuePoints[0]);
  const PointF p2 = DataToScreen(ValuePoints[1]);
  return {std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X),
          std::fabs(p2.Y - p1.Y)};
}

void LineStatisticObject::Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                               const DataProviderPtr& provider, int, int) {
  UpdateStatistics(provider);
  const PointF p1 = DataToScreen(ValuePoints[0]);
  const PointF p2 = DataToScreen(ValuePoints[1]);
  if (!finite_point(p1) || !finite_point(p2)) return;
  const RectF box = Box();

  const FigurePen dashed{LineColor, LineWidth, kDashDot};
  if (selected) {
    // Selected, each point gets a vertical and a horizontal guide across the whole pane in place
    // of the dashed box.
    for (const PointF& p : {p1, p2}) {
      draw_guide(painter, dashed, paneRect, p.X);
      painter.DrawLine(dashed, {paneRect.X, p.Y}, {paneRect.GetRight(), p.Y});
    }
  } else {
    painter.DrawRect(dashed, box);
  }
  painter.DrawLine({LineColor, LineWidth, 0}, p1, p2);

  if (ShowValue && !RangeText.empty() && !CountText.empty() && GetFont()) {
    const std::uint32_t color = with_alpha(LineColor, 0x80);
    const SizeF range = measure_text_block(painter, RangeText, GetFont());
    // The price text stands left of the box, centred on its height. A box at (200,100) that is 60
    // high and a text of 80 by 40 give x = 200 - 80 - 5 = 115 and y = 100 + 30 - 20 = 110.
    draw_text_block(painter, RangeText,
                    {box.X - range.Width - 5, box.Y + box.Height / 2 - range.Height / 2}, color,
                    GetFont());
    const SizeF count = measure_text_block(painter, CountText, GetFont());
    // The bar count is centred under the box, 5 pixels below its lower edge.
    draw_text_block(painter, CountText,
                    {box.X + box.Width / 2 - count.Width / 2, box.GetBottom() + 5}, color,
                    GetFont());
  }
  // Painted last, so the tint lies over the line; the area figure lays its band down first.
  if (selected) painter.FillRect(with_alpha(LineColor, 0x32), box);
}

bool LineStatisticObject::HitTest(float x, float y, bool selected) const {
  const RectF box = Box();
  if (!std::isfinite(box.X) || !std::isfinite(box.Y)) return false;
  const bool inGrown =
      rect_contains({box.X - 2, box.Y - 2, box.Width + 4, box.Height + 4}, x, y);
  // A selected figure is hit anywhere in its box, which is also when the box is filled.
  if (selected) return inGrown;
  // Unselected, only a rim counts: for a box from x 100 to 200 the outer rectangle spans 98 to 202
  // and the inner one 102 to 198. Inside the rim, only the line between the points is hit, within
  // 2 pixels.
  const bool inShrunk =
      rect_contains({box.X + 2, box.Y + 2, box.Width - 4, box.Height - 4}, x, y);
  if (inGrown && !inShrunk) return true;
  return distance_to_line({x, y}, DataToScreen(ValuePoints[0]), DataToScreen(ValuePoints[1])) < 2;
}

std::unique_ptr<DrawingObjectBase> LineStatisticObject::Clone() const {
  return std::make_unique<LineStatisticObject>(*this);
}

void LineStatisticObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* line = dynamic_cast<const LineStatisticObject*>(&other);
  if (!line) return;
  // Also brings over the mark that says whether the two texts copied next are still current.
  CopyStatisticFrom(*line);
  RangeText = line->RangeText;
  CountText = line->CountText;
}
