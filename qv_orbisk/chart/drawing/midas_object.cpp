/*
 * Draws the volume-weighted average price from an anchor bar onwards, with bands at given
 * percentages off it. Accumulate keeps running sums over the bars, and Draw gets the average at a
 * bar as the difference of two entries. Moves and property changes just set LinesDirty; the
 * rebuild waits for the next Draw, which calls Accumulate first. Draw also leaves the curve's
 * screen points in LinePoints, so HitTest answers for what was last drawn.
 */
#include "qv_orbisk/chart/drawing/midas_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/bar_figure.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

constexpr const char* kPrice = "Price";
constexpr const char* kRatios = "Ratios (%)";
constexpr std::uint32_t kMidasColor = 0xFF2E8B57;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

[[maybe_unused]] const int kMidasRegistered = register_drawing_object_type(
    "Midas", [] { return std::make_shared<MidasObject>(); }, "Midas");

// A series shorter than the volumes reads as NaN past its end, and Accumulate then skips those
// bars.
double at(const std::vector<double>& series, std::size_t i) {
  return i < series.size() ? series[i] : kNaN;
}

}  // namespace

// Comparisons with NaN are false, so the growth test in Accumulate cannot fire until a volume has
// been stored.
MidasObject::MidasObject() : DrawingObjectBase(1), LastVolume(kNaN) {
  LineColor = kMidasColor;
  LineWidth = 1.0f;
}

// With high 12, low 8 and close 11 the median is 10, the typical price 10.33 and the weighted
// close 10.5. An unknown type falls back to the close.
double MidasObject::BarPrice(int priceType, double open, double high, double low, double close) {
  switch (priceType) {
    case kOpen:
      return open;
    case kHigh:
      return high;
    case kLow:
      return low;
    case kMedian:
      return (high + low) * 0.5;
    case kTypical:
      return (high + low + close) / 3;
    case kWeightedClose:
      return (high + low + close + close) * 0.25;
    default:
      return close;
  }
}

void MidasObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  px.Exchange("PriceType", PriceType, kMedian);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
  // The stored sums were built with the former price type; saving changes nothing, so it needs no
  // rebuild.
  if (px.IsLoading()) LinesDirty = true;
}

void MidasObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kPrice) {
    PriceType = property_as_int(value);
    LinesDirty = true;
  } else if (name == kRatios) {
    const auto* levels = std::get_if<std::vector<RatioLevel>>(&value);
    // A value of another type empties the list.
    Ratios = levels ? *levels : std::vector<RatioLevel>{};
    LinesDirty = true;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue MidasObject::GetProperty(const std::string& name) const {
  if (name == kPrice) return PriceType;
  if (name == kRatios) return Ratios;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> MidasObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kPrice, PriceType, PriceFieldKind});
  items.push_back({kRatios, Ratios, RatioListKind});
  return items;
}

ValuePoint MidasObject::SnapAnchor(float x, float y, const DataProviderPtr& provider) const {
  // The curve needs a bar before the anchor.
  const int bar = std::max(ScreenXToBar(x), 1);
  if (provider) {
    std::vector<double> lowCopy;
    const auto& lows = read_bar_series(*provider, DataProvider::kLow, lowCopy);
    // The bar is at least 1 here, so the cast cannot wrap.
    if (static_cast<std::size_t>(bar) < lows.size()) {
      return below_bar_low(*this, bar, lows[static_cast<std::size_t>(bar)]);
    }
  }
  // Without a provider, or beyond the last bar, the anchor stays where the mouse is.
  return ScreenToData(x, y);
}

// The index is ignored, as the anchor is the only point.
bool MidasObject::MovePoint(int, float x, float y, bool, const DataProviderPtr& provider) {
  ValuePoints[0] = SnapAnchor(x, y, provider);
  LinesDirty = true;
  return true;
}

// Moves sideways from bar to bar and ignores the vertical part. A shift that ends on the same bar,
// or on bar 0 or before, leaves the anchor as it is.
void MidasObject::MoveBy(float dx, float, const DataProviderPtr& provider) {
  const PointF anchor = DataToScreen(ValuePoints[0]);
  if (!finite_point(anchor)) return;
  const int to = ScreenXToBar(anchor.X + dx);
  if (to > 0 && to != ScreenXToBar(anchor.X)) {
    ValuePoints[0] = SnapAnchor(BarToScreenX(to), anchor.Y, provider);
    LinesDirty = true;
  }
}

void MidasObject::Accumulate(const DataProviderPtr& provider) {
  if (!provider) return;
  // One buffer per series, kept until the end of the method, since the returned references may
  // point into them.
  std::vector<double> copies[5];
  const auto& high = read_bar_series(*provider, DataProvider::kHigh, copies[0]);
  const auto& low = read_bar_series(*provider, DataProvider::kLow, copies[1]);
  const auto& close = read_bar_series(*provider, DataProvider::kClose, copies[2]);
  const auto& open = read_bar_series(*provider, DataProvider::kOpen, copies[3]);
  const auto& volume = read_bar_series(*provider, DataProvider::kVolume, copies[4]);
  const std::size_t n = volume.size();
  if (n >= 1) {
    // A growing live bar.
    if (volume[n - 1] > LastVolume) LinesDirty = true;
    LastVolume = volume[n - 1];
  }
  // Three things force a rebuild: a changed bar count, a last volume that has grown, or the flag.
  // The sums start at bar 0 and not at the anchor, so they do not depend on where it lies.
  if (CumulativePriceVolume.size() == n && !LinesDirty) return;
  CumulativePriceVolume.resize(n);
  CumulativeVolume.resize(n);
  double sum = 0, volumeSum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double weighted =
        BarPrice(PriceType, at(open, i), at(high, i), at(low, i), at(close, i)) * volume[i];
    // A bar without a price or a volume counts in neither sum, and every
    // entry holds the sums so far, so no entry keeps a value of an earlier
    // build.
    if (!std::isnan(weighted)) {
      // A bar at price 10 with volume 100, then one at 12 with 300, leave 1000 and 100, then 4600
      // and 400.
      sum += weighted;
      volumeSum += volume[i];
    }
    CumulativePriceVolume[i] = sum;
    CumulativeVolume[i] = volumeSum;
  }
  LinesDirty = false;
}

void MidasObject::Draw(FigurePainter& painter, const RectF&, bool, const DataProviderPtr& provider,
                       int firstBar, int barCount) {
  Accumulate(provider);
  const int n = static_cast<int>(CumulativePriceVolume.size());
  if (n < 1) return;
  const PointF anchor = DataToScreen(ValuePoints[0]);
  if (!finite_point(anchor)) return;
  const int h = ScreenXToBar(anchor.X);
  // Bar 0 has no entry before it to subtract, and an anchor beyond the last bar has nothing to
  // average.
  if (h <= 0 || h >= n) return;
  // Taken one bar before the anchor, so the anchor bar itself counts. With the sums 1000 and 100,
  // then 4600 and 400, anchoring at bar 1 gives 3600 / 300 = 12, that bar's own price.
  const double s0 = CumulativePriceVolume[static_cast<std::size_t>(h - 1)];
  const double v0 = CumulativeVolume[static_cast<std::size_t>(h - 1)];
  // The curve's value at a bar; NaN (a gap) while no volume came since the
  // anchor.
  const auto value_at = [&](int bar) {
    const auto b = static_cast<std::size_t>(bar);
    const double dv = CumulativeVolume[b] - v0;
    return dv > 0 ? (CumulativePriceVolume[b] - s0) / dv : kNaN;
  };
  const auto point_at = [&](float x, double value) {
    if (!std::isfinite(value)) return kInvalidScreenPoint;
    // Just the height is used; the horizontal position comes from the bar, so the 0 is a filler.
    const PointF screen = DataToScreen({0, value});
    return PointF{x, screen.Y};
  };

  // Only the bars on view, and one beyond each side so that the curve runs
  // out of the pane, become points: the pane shows no more.
  const int from = std::max(h, firstBar - 1);
  const int to = std::min(n - 1, firstBar + barCount);
  LinePoints.clear();
  bandPoints_.resize(Ratios.size());
  for (auto& band : bandPoints_) band.clear();
  // Adds one point to the curve and one to each band, so they stay in step. A ratio of 5 at value
  // 200 gives 210. A NaN value makes a gap in all of them.
  const auto emit = [&](int bar, double m) {
    const float x = BarToScreenX(bar);
    LinePoints.push_back(point_at(x, m));
    for (std::size_t r = 0; r < Ratios.size(); ++r) {
      bandPoints_[r].push_back(point_at(x, Ratios[r].Ratio * m / 100 + m));
    }
  };
  // Where several bars share a pixel column (a long stretch zoomed out),
  // the column's first, lowest, highest and last values are all that show:
  // only they become points. A band is the curve scaled, so the same bars
  // carry its extremes.
  struct Pick {
    int bar;
    double value;
  };
  Pick picks[4];
  int pickCount = 0;
  long long column = 0;
  const auto flush = [&] {
    // Extremes can come in either order, so the picks are put back in bar order. Repeats of a bar
    // are then neighbours and are dropped: a column with one bar holds it four times and emits it
    // once.
    std::sort(picks, picks + pickCount, [](const Pick& a, const Pick& b) { return a.bar < b.bar; });
    for (int i = 0; i < pickCount; ++i) {
      if (i == 0 || picks[i].bar != picks[i - 1].bar) emit(picks[i].bar, picks[i].value);
    }
    pickCount = 0;
  };
  for (int j = from; j <= to; ++j) {
    const double m = value_at(j);
    if (!std::isfinite(m)) {
      // The pending column goes out before the gap, or its points would land after it.
      flush();
      emit(j, m);  // a gap
      continue;
    }
    const long long here = static_cast<long long>(std::floor(BarToScreenX(j)));
    // Flushed before the new bar is stored, since that overwrites the picks.
    if (pickCount > 0 && here != column) flush();
    if (pickCount == 0) {
      column = here;
      picks[0] = picks[1] = picks[2] = picks[3] = {j, m};
      pickCount = 4;
    } else {
      if (m < picks[1].value) picks[1] = {j, m};
      if (m > picks[2].value) picks[2] = {j, m};
      picks[3] = {j, m};
    }
  }
  // The last column is still pending when the loop ends.
  flush();
  painter.DrawPolyline(Pen(), LinePoints);
  for (std::size_t r = 0; r < Ratios.size(); ++r) {
    FigurePen pen = Pen();
    pen.Color = level_color(Ratios[r].Color, LineColor);
    painter.DrawPolyline(pen, bandPoints_[r]);
  }

  // The anchor sits on the curve's first point, the anchor bar's own price.
  const PointF first = point_at(BarToScreenX(h), value_at(h));
  // Written just when it differs, so a settled anchor is left alone. The sums need no rebuild, as
  // they do not depend on the anchor.
  if (finite_point(first) && !same_screen_point(first, anchor)) {
    ValuePoints[0] = ScreenToData(first.X, first.Y);
  }
}

// Tests the curve but not the bands, and skips segments that touch a gap. At width 1 the reach is
// 3 px. The anchor's handle is tried last, so it can be grabbed even with no curve drawn.
bool MidasObject::HitTest(float x, float y, bool) const {
  const PointF p{x, y};
  const float reach = LineWidth + 2;
  for (std::size_t i = 1; i < LinePoints.size(); ++i) {
    const PointF& a = LinePoints[i - 1];
    const PointF& b = LinePoints[i];
    if (finite_point(a) && finite_point(b) && hit_segment(p, a, b, reach)) {
      return true;
    }
  }
  return HitTestHandle(x, y) >= 0;
}

std::unique_ptr<DrawingObjectBase> MidasObject::Clone() const {
  return std::make_unique<MidasObject>(*this);
}

void MidasObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* midas = dynamic_cast<const MidasObject*>(&other);
  if (!midas) return;
  CopyBaseFrom(*midas);
  // The points are copied so that the copy can be hit before its first Draw; the bands are not, as
  // Draw refills them. The sums, the last volume and the flag must go together, or the copy could
  // take stale sums for current ones.
  LinePoints = midas->LinePoints;
  CumulativePriceVolume = midas->CumulativePriceVolume;
  CumulativeVolume = midas->CumulativeVolume;
  LastVolume = midas->LastVolume;
  PriceType = midas->PriceType;
  LinesDirty = midas->LinesDirty;
  Ratios = midas->Ratios;
}
