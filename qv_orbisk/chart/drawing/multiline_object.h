// A segment repeated end to end: each copy starts where the last one ends
// and has the first one's length and direction, to project an equal move
// forward; short dashed ticks may mark where the segments join.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class LineSegmentObject : public DrawingObjectBase {
 public:
  LineSegmentObject();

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

  // The ends of the drawn segments on the screen, the first point first: one
  // more than the segments drawn (a count below 1 draws one). Empty while a
  // point has no screen position.
  std::vector<PointF> Joints() const;

 private:
  int SegCount = 1;
  int ShowSeg = 0;
};
