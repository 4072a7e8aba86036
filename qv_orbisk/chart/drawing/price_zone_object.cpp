/*
 * Draws horizontal levels over the full width of the pane, at set ratios between the lowest low
 * and the highest high of the bars on view. Draw first takes the range with UpdateRange, then
 * turns the ratios into values with RebuildLevels, and last paints the lines and labels, so a
 * changed ratio list or direction shows in the level points after the next draw. The range is kept
 * between draws and stays in use when the visible bars give no new one.
 */
#include "qv_orbisk/chart/drawing/price_zone_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/bar_figure.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

// These labels are also the keys of SetProperty and GetProperty. DoPropExchange has its own keys,
// such as "ShowRatio" without the blank, so a change here affects callers of the properties but
// not the saved form.
constexpr const char* kShowRatio = "Show Ratio";
constexpr const char* kShowValue = "Show Value";
constexpr const char* kReverseRatio = "Reverse Ratio";
constexpr const char* kRatios = "Ratios";
constexpr std::uint32_t kZoneColor = 0xFF2E8B57;

// Initialising this constant registers the tool; its value is not read. create_drawing_object can
// then make a zone from the key "PriceZone".
[[maybe_unused]] const int kPriceZoneRegistered = register_drawing_object_type(
    "PriceZone", [] { return std::make_shared<PriceZoneObject>(1); }, "Price Zone");

}  // namespace

PriceZoneObject::PriceZoneObject(int pointCount)
    : DrawingObjectBase(pointCount), Ratios(ratio_levels({0.0f, 0.236f, 0.382f, 0.5f, 0.618f, 0.786f, 1.0f})) {
  LineColor = kZoneColor;
  LineWidth = 1.0f;
}

void PriceZoneObject::DoPropExchange(kit::PropExchange& px, int mode) {
  // The base goes first because the ratio levels below fall back on LineColor: with a saved line
  // colour of 0xFF00FF00, a level saved without a colour gets 0xFF00FF00 and not the constructor's
  // colour.
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "ShowValue", ShowValue, true);
  exchange_switch(px, "ShowRatio", ShowRatio, true);
  px.Exchange("ReverseRatio", ReverseRatio, false);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
  if (px.IsLoading()) LinesDirty = true;
}

void PriceZoneObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowRatio) {
    // A value that does not hold an int reads as 0, so even a float 1.0 turns the switch off.
    ShowRatio = property_as_int(value) != 0;
  } else if (name == kShowValue) {
    ShowValue = property_as_int(value) != 0;
  } else if (name == kReverseRatio) {
    ReverseRatio = property_as_int(value) != 0;
  } else if (name == kRatios) {
    const auto* levels = std::get_if<std::vector<RatioLevel>>(&value);
    // A value without a ratio list empties the zone's list, and the next draw then paints no
    // levels.
    Ratios = levels ? *levels : std::vector<RatioLevel>{};
    LinesDirty = true;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue PriceZoneObject::GetProperty(const std::string& name) const {
  if (name == kShowRatio) return ShowRatio;
  if (name == kShowValue) return ShowValue;
  if (name == kReverseRatio) return ReverseRatio ? 1 : 0;
  if (name == kRatios) return Ratios;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> PriceZoneObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kShowRatio, ShowRatio, BoolKind});
  items.push_back({kShowValue, ShowValue, BoolKind});
  items.push_back({kReverseRatio, ReverseRatio ? 1 : 0, BoolKind});
  items.push_back({kRatios, Ratios, RatioListKind});
  return items;
}

// Reports success without storing the position, so the zone's point stays unset wherever the user
// clicks.
bool PriceZoneObject::MovePoint(int, float, float, bool, const DataProviderPtr&) { return true; }

bool PriceZoneObject::HitTest(float, float, bool) const { return false; }

void PriceZoneObject::UpdateRange(const DataProviderPtr& provider, int firstBar, int barCount) {
  if (!provider) return;
  std::vector<double> highCopy, lowCopy;
  const auto& highs = read_bar_series(*provider, DataProvider::kHigh, highCopy);
  const auto& lows = read_bar_series(*provider, DataProvider::kLow, lowCopy);
  // The sum is taken in 64 bits so that a large firstBar plus barCount cannot overflow int. The
  // shorter of the two series bounds the loop.
  const long long end = std::min<long long>(static_cast<long long>(firstBar) + barCount,
                                            static_cast<long long>(std::min(highs.size(), lows.size())));
  // NaN stands for "no bar found yet"; the first usable bar replaces it, so no starting value can
  // distort the range.
  double high = std::numeric_limits<double>::quiet_NaN();
  double low = high;
  for (long long i = std::max(firstBar, 0); i < end; ++i) {
    const double h = highs[static_cast<std::size_t>(i)];
    const double l = lows[static_cast<std::size_t>(i)];
    // A bar lacking either value is left out whole, so its other value does not widen the range.
    if (std::isnan(h) || std::isnan(l)) continue;
    high = std::isnan(high) ? h : std::max(high, h);
    low = std::isnan(low) ? l : std::min(low, l);
  }
  if (std::isnan(high) || std::isnan(low)) return;
  if (low != Low || high != High) {
    High = high;
    Low = low;
    LinesDirty = true;
  }
}

void PriceZoneObject::RebuildLevels(std::vector<ValuePoint>& levels) {
  levels.clear();
  for (const RatioLevel& level : Ratios) {
    const double r = level.Ratio;
    // With a range of 90 to 110, the ratio 0.236 gives 90 + 4.72 = 94.72, or 110 - 4.72 = 105.28
    // when reversed. Ratios outside 0 to 1 are not clamped and land beyond the range.
    levels.push_back({0, ReverseRatio ? High - r * (High - Low) : Low + r * (High - Low)});
  }
  LinesDirty = false;
}

void PriceZoneObject::Draw(FigurePainter& painter, const RectF& paneRect, bool,
                           const DataProviderPtr& provider, int firstBar, int barCount) {
  UpdateRange(provider, firstBar, barCount);
  RebuildLevels(LevelPoints);
  // RebuildLevels is virtual and an override may fill another number of levels, so the loop stays
  // within both lists.
  const std::size_t count = std::min(LevelPoints.size(), Ratios.size());
  for (std::size_t i = 0; i < count; ++i) {
    const float y = DataToScreen(LevelPoints[i]).Y;
    if (!std::isfinite(y)) continue;
    const std::uint32_t color = level_color(Ratios[i].Color, LineColor);
    painter.DrawLine({color, LineWidth, PenStyle}, {paneRect.X, y}, {paneRect.GetRight(), y});

    std::string text;
    if (ShowRatio) text = ratio_percent_text(Ratios[i].Ratio);
    if (ShowValue) {
      char part[80];
      // snprintf cuts a huge value off at the buffer's size instead of writing past it.
      std::snprintf(part, sizeof part, " (%.3f)", LevelPoints[i].Y);
      text += part;
    }
    // Without a font the line above is still drawn, just without its label.
    if (text.empty() || !GetFont()) continue;
    const SizeF size = painter.MeasureText(text, GetFont());
    // The label ends 3 px before the right edge and its bottom sits one line width above the line.
    painter.DrawText(text, {paneRect.GetRight() - size.Width - 3, y - LineWidth - size.Height},
                     with_alpha(color, 0xC0), GetFont());
  }
}

std::unique_ptr<DrawingObjectBase> PriceZoneObject::Clone() const {
  return std::make_unique<PriceZoneObject>(*this);
}

void PriceZoneObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* zone = dynamic_cast<const PriceZoneObject*>(&other);
  // A figure of another type leaves this one unchanged.
  if (!zone) return;
  CopyBaseFrom(*zone);
  Ratios = zone->Ratios;
  LinesDirty = zone->LinesDirty;
  ShowValue = zone->ShowValue;
  ShowRatio = zone->ShowRatio;
  ReverseRatio = zone->ReverseRatio;
  // The range goes along, so the copy shows the same levels even if its next draw finds no usable
  // bar.
  High = zone->High;
  Low = zone->Low;
  LevelPoints = zone->LevelPoints;
}
