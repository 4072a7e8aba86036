// The Fibonacci fan: rays from the start of a move through Fibonacci
// fractions of its height at the move's end time, each running on to the
// pane's edge.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class FibonacciFanObject : public DrawingObjectBase {
 public:
  FibonacciFanObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // Each fan line's start and the point at the move's end time it runs
  // through, in data coordinates (as last computed).
  const std::vector<ValuePoint>& GetFanStarts() const { return FanStarts; }
  const std::vector<ValuePoint>& GetFanEnds() const { return FanEnds; }

 protected:
  // Recomputes the fan lines when they are stale and the points allow.
  virtual void ComputeFanLines() const;

 private:
  // The lines that have a ratio (the caches may outnumber a shortened list).
  std::size_t LineCount() const;

  std::vector<RatioLevel> Ratios;
  mutable bool LinesDirty = true;
  mutable std::vector<ValuePoint> FanStarts;
  mutable std::vector<ValuePoint> FanEnds;
  int ShowRatio = 1;
};
