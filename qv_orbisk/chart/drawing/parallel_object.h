// A channel: a base line through two points and a line parallel to it placed
// by a third point, with an optional middle line halfway between. The
// parallel line copies the base line centred on the third point's offset;
// the parallel segment starts at the third point, a ratio of the base
// segment long, and may be joined to the base segment's end.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class ParallelLineObject : public DrawingObjectBase {
 public:
  enum Kind : int { kParallelLine = 0, kParallelSegment = 1 };

  ParallelLineObject(int kind, bool openStart, bool openEnd);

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

  // The segments in screen coordinates from the points: the base segment,
  // then (with the third point set) the parallel one, then for a parallel
  // segment the connecting one. Points 0 and 1 that coincide on screen or
  // cannot be mapped keep the segments of the last valid layout.
  void RebuildLines() const;
  const std::vector<PointF>& GetSegmentStarts() const { return SegmentStarts; }
  const std::vector<PointF>& GetSegmentEnds() const { return SegmentEnds; }
  // The middle line before extension; false without the three points.
  bool MiddleLine(PointF& start, PointF& end) const;
  int GetParallelKind() const { return ParallelKind; }

 private:
  // The segment extended as the switches say.
  void Extend(const RectF& rect, PointF& start, PointF& end) const;

  // Screen caches, rebuilt at every drawing and hit test.
  mutable std::vector<PointF> SegmentStarts;
  mutable std::vector<PointF> SegmentEnds;
  float Ratio = 1.618f;
  int OpenStart;
  int OpenEnd;
  int ParallelKind;
  int ShowSeg = 1;
  int ShowMid = 0;
};
