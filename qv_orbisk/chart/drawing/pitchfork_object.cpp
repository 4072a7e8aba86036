/*
 * Turns three data points and a list of ratio levels into the screen lines of a pitchfork, then
 * draws, fills and hit-tests them. RebuildLines maps the points and refills the cached line
 * vectors; Draw and HitTest call it first, and Regions builds the bands from whatever the caches
 * hold. The cached ends only give a direction for the median beyond M and the tines, which are
 * carried on to the pane edge when drawn. The last median entry is the one that runs on, and tine
 * i belongs to Ratios[i], so the order of both must be kept.
 */
#include "qv_orbisk/chart/drawing/pitchfork_object.h"

#include <algorithm>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/figure_support.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

// These names are the keys of SetProperty, GetProperty and GetProperties alike. The saved form
// uses separate keys, so renaming a property here does not alter saved charts.
constexpr const char* kPitchfork = "Pitchfork";
constexpr const char* kShowRegion = "Show Region";
constexpr const char* kRatios = "Ratios";

PointF midpoint(PointF a, PointF b) { return 0.5f * (a + b); }

// The initialiser is there for its side effect of registering the type; the constant itself is not
// read, hence the attribute.
[[maybe_unused]] const int kPitchForkRegistered = register_drawing_object_type(
    "AndrewPitchFork", [] { return std::make_shared<PitchForkObject>(); },
    "Andrew's Pitchfork");

}  // namespace

// The single default level of 1 puts the tines exactly through B and C.
PitchForkObject::PitchForkObject() : DrawingObjectBase(3), Ratios(ratio_levels({1})) {
  LineColor = 0xFFA0522D;
  LineWidth = 1.0f;
}

// The base class goes first because it loads LineColor, which is then handed on as the colour for
// levels saved without one. PfType is exchanged as it stands, with no range check; DrawnStyle
// deals with unknown values.
void PitchForkObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  px.Exchange("PfType", PfType, kStandard);
  exchange_switch(px, "ShowRegion", ShowRegion, false);
  exchange_ratio_levels(px, "Ratio", Ratios, LineColor);
}

void PitchForkObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kPitchfork) {
    PfType = property_as_int(value);
  } else if (name == kShowRegion) {
    ShowRegion = property_as_int(value) != 0;
  } else if (name == kRatios) {
    if (const auto* levels = std::get_if<std::vector<RatioLevel>>(&value)) {
      Ratios = *levels;
    } else {
      // A value that is not a level list leaves no levels, so the fork is drawn without tines or
      // bands.
      Ratios.clear();
    }
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue PitchForkObject::GetProperty(const std::string& name) const {
  if (name == kPitchfork) return PfType;
  if (name == kShowRegion) return ShowRegion;
  if (name == kRatios) return Ratios;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> PitchForkObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kPitchfork, PfType, PitchforkStyleKind});
  items.push_back({kShowRegion, ShowRegion, BoolKind});
  items.push_back({kRatios, Ratios, RatioListKind});
  return items;
}

bool PitchForkObject::MovePoint(int index, float x, float y, bool andFollowing,
                                const DataProviderPtr&) {
  // While the fork is being created the chart passes the follow flag, so
  // placing A places B and C too, and placing B places C.
  // An index out of range places nothing (it must not count as "before"
  // every point).
  if (index < 0 || index >= GetPointCount()) return true;
  // Converted once, so that points which follow are exactly equal to the placed one. RebuildLines
  // sees them as coinciding and leaves the lines alone until they are pulled apart.
  const ValuePoint placed = ScreenToData(x, y);
  const int last = andFollowing ? GetPointCount() - 1 : index;
  for (int i = index; i <= last; ++i) ValuePoints[static_cast<std::size_t>(i)] = placed;
  return true;
}

// PfType itself is not corrected, so a saved 7 draws as Standard but is still 7 when read back or
// saved again.
int PitchForkObject::DrawnStyle() const {
  return PfType >= kStandard && PfType <= kInside ? PfType : kStandard;
}

void PitchForkObject::RebuildLines() const {
  const PointF a = DataToScreen(ValuePoints[0]);
  const PointF b = DataToScreen(ValuePoints[1]);
  const PointF c = DataToScreen(ValuePoints[2]);
  // These checks must come before the vectors are cleared: returning here is what keeps the last
  // valid lines.
  if (is_invalid_screen_point(a) || is_invalid_screen_point(b) || is_invalid_screen_point(c) ||
      same_screen_point(a, b) || same_screen_point(a, c) || same_screen_point(b, c)) {
    return;
  }
  MedianStarts.clear();
  MedianEnds.clear();
  UpperStarts.clear();
  UpperEnds.clear();
  LowerStarts.clear();
  LowerEnds.clear();
  const auto add = [this](PointF from, PointF to) {
    MedianStarts.push_back(from);
    MedianEnds.push_back(to);
  };
  const PointF m = midpoint(b, c);
  add(b, c);
  PointF pivot = a;
  // With A (0, 100), B (100, 50) and C (100, 150), M is (100, 100). The pivot is then (0, 100) for
  // Standard, (0, 75) for Schiff, (50, 75) for Modified Schiff and (75, 62.5) for Inside.
  switch (DrawnStyle()) {
    case kSchiff:
      pivot = {a.X, (a.Y + b.Y) / 2};
      add(a, b);
      add(pivot, m);
      break;
    case kModifiedSchiff:
      pivot = midpoint(a, b);
      add(a, b);
      add(pivot, m);
      break;
    case kInside: {
      // The pivot is halfway from q to B and M halfway from C to B, so pivot to M is parallel to
      // q–C and half as long. That is why q–C can be drawn in place of a line from the pivot.
      const PointF q = midpoint(a, b);
      pivot = midpoint(q, b);
      add(a, b);
      add(q, c);
      break;
    }
    default:
      add(a, m);
      break;
  }
  // The median beyond M has to be added last, since Draw, HitTest and Regions take the final entry
  // as the one that runs to the edge.
  const PointF d = m - pivot;
  add(m, m + d);
  for (const RatioLevel& level : Ratios) {
    // Upper means B's side of the median, wherever that is on screen. With b - m = (0, -50), a
    // level of 0.5 gives (0, -25), so the tines start 25 to either side of M.
    const PointF reach = level.Ratio * (b - m);
    UpperStarts.push_back(m + reach);
    UpperEnds.push_back(m + reach + d);
    LowerStarts.push_back(m - reach);
    LowerEnds.push_back(m - reach + d);
  }
}

// Start and end are copies, so clipping moves neither the cached line nor the caller's start. Only
// the far end is returned, and the line still begins at its own point.
PointF PitchForkObject::ExtendedEnd(PointF start, PointF end, const RectF& rect) const {
  clip_line_to_rect(start, end, rect);
  return end;
}

// Does not rebuild the lines, so RebuildLines must have run for the current points and levels.
// Levels are taken in list order, without sorting by ratio.
std::vector<PitchForkObject::Region> PitchForkObject::Regions(const RectF& paneRect) const {
  std::vector<Region> regions;
  if (MedianStarts.empty() || MedianEnds.size() != MedianStarts.size()) return regions;
  // Each band lies between a level's tine and the line before it on the
  // same side; for the first level that is the median beyond M.
  const PointF medianStart = MedianStarts.back();
  const PointF medianEnd = ExtendedEnd(medianStart, MedianEnds.back(), paneRect);
  PointF upperStart = medianStart, upperEnd = medianEnd;
  PointF lowerStart = medianStart, lowerEnd = medianEnd;
  // Ratios may have changed since the lines were last computed, so the shortest list limits the
  // loop.
  const std::size_t count = std::min({Ratios.size(), UpperStarts.size(), LowerStarts.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t color = with_alpha(level_color(Ratios[i].Color, LineColor), 0x40);
    const PointF us = UpperStarts[i], ue = ExtendedEnd(us, UpperEnds[i], paneRect);
    // The corners go round the outline, out along the previous line and back along this tine, so
    // that the polygon does not cross itself.
    regions.push_back({{upperStart, upperEnd, ue, us}, color});
    const PointF ls = LowerStarts[i], le = ExtendedEnd(ls, LowerEnds[i], paneRect);
    regions.push_back({{lowerStart, lowerEnd, le, ls}, color});
    upperStart = us;
    upperEnd = ue;
    lowerStart = ls;
    lowerEnd = le;
  }
  return regions;
}

// The reach grows with the line: a width of 1 gives 3 pixels to either side. Filled bands take no
// hits, only lines do.
bool PitchForkObject::HitTest(float x, float y, bool selected) const {
  RebuildLines();
  const float tolerance = LineWidth + 2;
  const PointF p{x, y};
  // The median group's lines are drawn as segments, all but the median
  // beyond M, which runs on to the edge like the tines.
  const std::size_t medians = std::min(MedianStarts.size(), MedianEnds.size());
  for (std::size_t i = 0; i < medians; ++i) {
    const bool ray = i + 1 == medians;
    if (ray ? hit_ray(p, MedianStarts[i], MedianEnds[i], tolerance)
            : hit_segment(p, MedianStarts[i], MedianEnds[i], tolerance)) {
      return true;
    }
  }
  for (std::size_t i = 0; i < UpperStarts.size() && i < UpperEnds.size(); ++i) {
    if (hit_ray(p, UpperStarts[i], UpperEnds[i], tolerance)) return true;
  }
  for (std::size_t i = 0; i < LowerStarts.size() && i < LowerEnds.size(); ++i) {
    if (hit_ray(p, LowerStarts[i], LowerEnds[i], tolerance)) return true;
  }
  if (!selected) return false;
  const PointF a = DataToScreen(ValuePoints[0]);
  const PointF b = DataToScreen(ValuePoints[1]);
  const PointF c = DataToScreen(ValuePoints[2]);
  return hit_segment(p, a, b, tolerance) || hit_segment(p, a, c, tolerance) ||
         hit_segment(p, b, c, tolerance);
}

void PitchForkObject::Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                           const DataProviderPtr&, int, int) {
  RebuildLines();
  FigurePen pen = Pen();
  const std::size_t medians = std::min(MedianStarts.size(), MedianEnds.size());
  for (std::size_t i = 0; i < medians; ++i) {
    const PointF end =
        i + 1 == medians ? ExtendedEnd(MedianStarts[i], MedianEnds[i], paneRect) : MedianEnds[i];
    painter.DrawLine(pen, MedianStarts[i], end);
  }
  const std::vector<Region> regions = ShowRegion ? Regions(paneRect) : std::vector<Region>{};
  // When the points are invalid, RebuildLines keeps the old tines even if levels were added or
  // removed, so the counts can differ.
  const std::size_t count = std::min({Ratios.size(), UpperStarts.size(), LowerStarts.size(),
                                      UpperEnds.size(), LowerEnds.size()});
  for (std::size_t i = 0; i < count; ++i) {
    // The pen is recoloured per level, which is why the median group is drawn before this loop.
    pen.Color = level_color(Ratios[i].Color, LineColor);
    painter.DrawLine(pen, UpperStarts[i], ExtendedEnd(UpperStarts[i], UpperEnds[i], paneRect));
    painter.DrawLine(pen, LowerStarts[i], ExtendedEnd(LowerStarts[i], LowerEnds[i], paneRect));
    // The level's two bands, upper then lower, over its tines.
    for (std::size_t r = 2 * i; r < 2 * i + 2 && r < regions.size(); ++r) {
      const auto& corners = regions[r].corners;
      painter.FillPolygon(regions[r].color, {corners.begin(), corners.end()});
    }
  }
  if (!selected) return;
  const PointF a = DataToScreen(ValuePoints[0]);
  const PointF b = DataToScreen(ValuePoints[1]);
  const PointF c = DataToScreen(ValuePoints[2]);
  const FigurePen marker{with_alpha(LineColor, 0xC0), LineWidth + 1, 3};
  // The check is repeated here because these lines use the current points, which may be unmapped
  // or coincide while the cached lines above are still drawn.
  const auto construction = [&](PointF from, PointF to) {
    if (is_invalid_screen_point(from) || is_invalid_screen_point(to) ||
        same_screen_point(from, to)) {
      return;
    }
    painter.DrawLine(marker, from, to);
  };
  // The other styles already have A–B in their median group.
  if (DrawnStyle() == kStandard) construction(a, b);
  construction(a, c);
}

std::unique_ptr<DrawingObjectBase> PitchForkObject::Clone() const {
  return std::make_unique<PitchForkObject>(*this);
}

// An object of another type leaves this one unchanged. The cached lines are copied along with the
// settings, so a copy whose points can't be laid out still shows the same last lines.
void PitchForkObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* source = dynamic_cast<const PitchForkObject*>(&other);
  if (!source) return;
  CopyBaseFrom(*source);
  MedianStarts = source->MedianStarts;
  MedianEnds = source->MedianEnds;
  UpperStarts = source->UpperStarts;
  UpperEnds = source->UpperEnds;
  LowerStarts = source->LowerStarts;
  LowerEnds = source->LowerEnds;
  Ratios = source->Ratios;
  ShowRegion = source->ShowRegion;
  PfType = source->PfType;
}
