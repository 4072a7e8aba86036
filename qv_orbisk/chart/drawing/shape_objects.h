// Outline shapes spanned by the mouse: a half-ellipse arc over a chord, a
// triangle and a tilted ellipse on its major axis, each hollow or filled.
// Also the two helpers the shape-like figures share: the fill colour and
// the saved switches.
#pragma once

#include <cstdint>
#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

namespace kit {
class PropExchange;
}

// The fill of a shape: the line colour's red, green and blue at alpha 0x60.
inline std::uint32_t shape_fill_color(std::uint32_t lineColor) {
  return (lineColor & 0x00FFFFFFu) | 0x60000000u;
}
// An int used as a bool, saved as a bool with the default on load.
void exchange_flag(kit::PropExchange& px, const char* key, int& value, bool def);
class ArcObject : public DrawingObjectBase {
 public:
  ArcObject();

  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // The rectangle of the whole ellipse whose half is drawn, and the start
  // angle of that half (180 the upper half, 0 the lower); false while a
  // point has no screen position.
  bool ArcEllipse(RectF& ellipse, float& startDegrees) const;
};

class TriangleObject : public DrawingObjectBase {
 public:
  explicit TriangleObject(bool solid);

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

  bool IsSolid() const { return Solid != 0; }

 private:
  std::vector<PointF> Corners() const;

  int Solid;
};

class EllipseObject : public DrawingObjectBase {
 public:
  static constexpr float kDefaultRatio = 2.618f;
  // The flattest ellipse kept: a ratio of 0 or below would make the minor
  // axis infinite or negative.
  static constexpr float kMinRatio = 0.1f;

  explicit EllipseObject(bool solid);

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

  float GetRatio() const { return Ratio; }
  // The tilt of the major axis in degrees (positive turns clockwise on the
  // screen) and the ellipse's rectangle before the tilt, about the centre of
  // the two points; false while a point has no screen position.
  bool Geometry(float& angleDegrees, RectF& rect) const;

 private:
  int Solid;
  float Ratio = kDefaultRatio;
};
