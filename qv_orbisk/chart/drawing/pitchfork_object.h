// The pitchfork: a median line from a pivot through the midpoint M of two
// reaction points B and C, and tines parallel to it through (or, for other
// levels, near) B and C, in four styles that place the pivot differently:
// Standard (at A), Schiff, Modified Schiff and Inside. The bands between
// neighbouring tines may be filled.
#pragma once

#include <array>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class PitchForkObject : public DrawingObjectBase {
 public:
  enum Style : int { kStandard = 0, kSchiff = 1, kModifiedSchiff = 2, kInside = 3 };

  // A filled band: the previous line's start and extended end, then this
  // tine's extended end and start.
  struct Region {
    std::array<PointF, 4> corners;
    std::uint32_t color;
  };

  PitchForkObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // The lines in screen coordinates: first B–C and the style's own lines,
  // last the median from M away from the pivot; then one upper and one
  // lower tine per level. Points that cannot be mapped or of which two
  // coincide on screen keep the last lines.
  void RebuildLines() const;
  const std::vector<PointF>& GetMedianStarts() const { return MedianStarts; }
  const std::vector<PointF>& GetMedianEnds() const { return MedianEnds; }
  const std::vector<PointF>& GetUpperStarts() const { return UpperStarts; }
  const std::vector<PointF>& GetUpperEnds() const { return UpperEnds; }
  const std::vector<PointF>& GetLowerStarts() const { return LowerStarts; }
  const std::vector<PointF>& GetLowerEnds() const { return LowerEnds; }
  // The bands "Show Region" fills, per level upper then lower, from the
  // lines of the last computation extended to the rectangle.
  std::vector<Region> Regions(const RectF& paneRect) const;
  // The style drawn: a saved value outside the four styles draws as
  // Standard.
  int DrawnStyle() const;

 private:
  PointF ExtendedEnd(PointF start, PointF end, const RectF& rect) const;

  mutable std::vector<PointF> MedianStarts;
  mutable std::vector<PointF> MedianEnds;
  mutable std::vector<PointF> UpperStarts;
  mutable std::vector<PointF> UpperEnds;
  mutable std::vector<PointF> LowerStarts;
  mutable std::vector<PointF> LowerEnds;
  std::vector<RatioLevel> Ratios;
  int ShowRegion = 0;
  int PfType = kStandard;
};
