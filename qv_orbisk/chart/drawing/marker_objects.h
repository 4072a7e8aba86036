// Markers pinned to a bar and boxes spanned by the mouse: block arrows of a
// fixed screen size with their tip on a value point, and rectangles or the
// ellipses inscribed in them, hollow or filled.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class ArrowObject : public DrawingObjectBase {
 public:
  enum Direction : int { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

  explicit ArrowObject(int direction);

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

  int GetDirection() const { return Direction; }
  // The side of the arrow's square box in pixels: (size + 1) × 8.
  float BoxSide() const { return (ArrowSize + 1) * 8; }
  // The filled outline: eight points from the head's left corner over the
  // tip, the head's right corner and down the shaft back to the start. The
  // left and right arrows are the up arrow turned about its tip. Empty while
  // the tip has no screen position.
  std::vector<PointF> Polygon() const;
  // The box a click hits, turned with the arrow.
  bool HitBox(RectF& box) const;

 private:
  int Direction;
  float ArrowSize = 1;
};

class RectangleObject : public DrawingObjectBase {
 public:
  enum Shape : int { kRectangle = 0, kEllipse = 1 };

  RectangleObject(int shape, bool solid);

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

  int GetShape() const { return Shape; }
  bool IsSolid() const { return Solid != 0; }
  // The rectangle the two corners span; false while one has no position.
  bool Bounds(RectF& rect) const;

 private:
  int Shape;
  int Solid;
};
