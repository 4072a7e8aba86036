// The symmetrical triangle: two converging trend lines, each placed by two
// points, drawn from a common left edge to where they meet on the right.
// Either line may be prolonged beyond its start, away from the apex, to the
// pane's border.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class SymTriangleObject : public DrawingObjectBase {
 public:
  explicit SymTriangleObject(int unused = 0);

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // Sets only the point at the index: the second line shows once both of
  // its points are placed.
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // Recomputes the lines' starts and right ends on the screen: both lines
  // from the left-most first point to the apex when they meet to the right
  // of both second points, otherwise the first line alone (also when they
  // never meet: parallel, or either of them vertical). While the first
  // line's points are unset or coincide, the lists keep what they held.
  void ComputeLines() const;
  const std::vector<PointF>& GetStartPoints() const { return StartPoints; }
  const std::vector<PointF>& GetEndPoints() const { return EndPoints; }

 private:
  // The line `index` as drawn: its start prolonged to the rectangle when
  // its switch is on.
  void DrawnLine(std::size_t index, const RectF& rect, PointF& start, PointF& end) const;
  bool Extended(std::size_t index) const { return (index == 0 ? OpenStart : OpenEnd) != 0; }

  int OpenStart = 0;
  int OpenEnd = 0;
  // The screen geometry of the last drawing or hit test.
  mutable std::vector<PointF> StartPoints;
  mutable std::vector<PointF> EndPoints;
};
