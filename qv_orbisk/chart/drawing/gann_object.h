// The Gann angle tools, both spanned by two points P0 and P1. The fan draws
// rays from P0 whose rise over the P0–P1 time span is a multiple of P1's
// rise (the user's own line is the 1x1 ray); the grid is a lattice of lines
// parallel to P0–P1 and to its mirror image, spaced by the P0–P1 box.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class GannFanObject : public DrawingObjectBase {
 public:
  GannFanObject();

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

  // The rays in data coordinates, one per level, recomputed when dirty or
  // when their count differs from the levels'.
  void RebuildLines() const;
  const std::vector<ValuePoint>& GetLineStarts() const { return LineStarts; }
  const std::vector<ValuePoint>& GetLineEnds() const { return LineEnds; }
  const std::vector<RatioLevel>& GetLevels() const { return Ratios; }
  // The ray's label: "8x1" for 0.125, "1x1" for 1, "1x2" for 2.
  static std::string RatioLabel(float ratio);

 private:
  std::vector<RatioLevel> Ratios;
  mutable std::vector<ValuePoint> LineStarts;
  mutable std::vector<ValuePoint> LineEnds;
  mutable bool LinesDirty = true;
  int ShowRatio = 1;
};

class GannGridObject : public DrawingObjectBase {
 public:
  // The largest "Grid Count" the editor offers; loads keep to it.
  static constexpr int kMaxGridCount = 32767;

  GannGridObject();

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

  // The lattice in screen coordinates: for each step i from -N to N a line
  // parallel to P0–P1 and one in the mirror direction. Points that cannot
  // be mapped or coincide on screen keep the last lines.
  void RebuildLines() const;
  const std::vector<PointF>& GetGridStarts() const { return GridStarts; }
  const std::vector<PointF>& GetGridEnds() const { return GridEnds; }

 private:
  mutable std::vector<PointF> GridStarts;
  mutable std::vector<PointF> GridEnds;
  int GridCount = 10;
};
