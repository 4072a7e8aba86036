// Fibonacci circles and arcs: curves around a move scaled by ratios. The
// circle draws one ellipse per ratio centred on the first point, through
// the second point's level and time at ratio 1; the arc draws one circle
// per ratio centred on the second point, through the first at ratio 1.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class FibonacciCircleObject : public DrawingObjectBase {
 public:
  FibonacciCircleObject();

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
  // Takes a circle's or an arc's levels.
  void CopyFrom(const DrawingObjectBase& other) override;

  const std::vector<RatioLevel>& GetRatios() const { return Ratios; }

 protected:
  // The screen positions of the two points; false when either is unset.
  bool Ends(PointF& first, PointF& second) const;
  // The curve of a ratio: the ellipse centred on the first point with the
  // half-axes r·|dx| and r·|dy|.
  virtual RectF CurveBounds(PointF first, PointF second, float ratio) const;
  // Where the ratio's label starts: the ellipse's point at 45 degrees
  // towards the second point.
  virtual PointF LabelOrigin(PointF first, PointF second, float ratio) const;
  virtual void DrawCurve(FigurePainter& painter, const FigurePen& pen, const RectF& bounds) const;
  // Every level's curve and label; the pen of the last level (the line
  // colour's for none), which the construction lines take.
  FigurePen DrawCurves(FigurePainter& painter, PointF first, PointF second) const;
  bool HitCurves(const PointF& p, PointF first, PointF second, float tolerance) const;
  void CopyLevelsFrom(const FibonacciCircleObject& other);

  std::vector<RatioLevel> Ratios;
  int ShowRatio = 1;
};

class FibonacciArcObject : public FibonacciCircleObject {
 public:
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  // Takes only an arc's levels.
  void CopyFrom(const DrawingObjectBase& other) override;

 protected:
  // The circle centred on the second point, through the first at ratio 1.
  RectF CurveBounds(PointF first, PointF second, float ratio) const override;
  // On the circle, beyond the second point as seen from the first.
  PointF LabelOrigin(PointF first, PointF second, float ratio) const override;
  void DrawCurve(FigurePainter& painter, const FigurePen& pen, const RectF& bounds) const override;
};
