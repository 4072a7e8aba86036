// The base of every figure the user draws on a chart: the pen, the defining
// points in data coordinates, the pane's mapping, the chart font, the tool
// key and instance name, visibility; the saved form, the name-keyed property
// protocol, placing and moving points, the handle hit test and the highlight
// of a selected figure. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/figure_painter.h"
#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/chart/drawing/property_value.h"
#include "qv_orbisk/chart/drawing/screen_translator.h"
#include "qv_orbisk/common/serializable_ui.h"

class DataProvider;
using DataProviderPtr = std::shared_ptr<DataProvider>;

// Text forms of the saved numbers: floats and ints as a standard stream
// writes them (six significant digits, no trailing zeros: "1", "2.5"), read
// back by stream extraction (0 for an empty or unreadable text); colours as
// the unsigned decimal of the 32-bit value; point coordinates with "%.8f".
std::string stream_to_cstring(float value);
std::string stream_to_cstring(int value);
// A saved pen width: not finite or negative reads as 0, and at most kMaxLineWidth.
float text_to_width(const std::string& text);
int stream_to_int(const std::string& text);
std::uint32_t text_to_color(const std::string& text);
std::string coordinate_to_text(double value);
// A saved coordinate as atof reads it (0 for no number), except that an
// infinite or NaN one reads as NaN, the unset coordinate, so a damaged file
// cannot place a point at infinity.
double text_to_coordinate(const std::string& text);

class DrawingObjectBase : public SerializableUI {
 public:
  static constexpr std::uint32_t kDefaultLineColor = 0xFF87CEFA;
  // The largest pen width the property editor offers; loads keep to it.
  static constexpr float kMaxLineWidth = 32767;

  explicit DrawingObjectBase(int pointCount = 0);
  DrawingObjectBase(const DrawingObjectBase&) = default;
  DrawingObjectBase& operator=(const DrawingObjectBase&) = delete;
  ~DrawingObjectBase() override = default;

  // Mode 0 saves and loads everything; on loading a non-zero mode leaves
  // the points as they are.
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  virtual void SetProperty(const std::string& name, const PropertyValue& value);
  virtual PropertyValue GetProperty(const std::string& name) const;
  virtual std::vector<PropertyItem> GetProperties() const;
  // Places point `index` at the screen position; every still unset point
  // takes the position too, so the first placement fills them all. False
  // when the placement does not stand.
  virtual bool MovePoint(int index, float x, float y, bool andFollowing,
                         const DataProviderPtr& provider) = 0;
  // Moves every point by the screen offset.
  virtual void MoveBy(float dx, float dy, const DataProviderPtr& provider);
  virtual bool HitTest(float x, float y, bool selected) const = 0;
  // The index of the first point whose handle lies under (x, y), or -1.
  virtual int HitTestHandle(float x, float y) const;
  virtual void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
                    const DataProviderPtr& provider, int firstBar, int barCount) = 0;
  // Circles around the points of the selected figure.
  virtual void DrawHighlight(FigurePainter& painter) const;
  virtual std::unique_ptr<DrawingObjectBase> Clone() const = 0;
  // Copies everything from a figure of the same class; nothing otherwise.
  virtual void CopyFrom(const DrawingObjectBase& other) = 0;
  virtual bool IsColorUnset() const { return ColorUnset; }

  int GetPointCount() const { return static_cast<int>(ValuePoints.size()); }
  const std::vector<ValuePoint>& GetValuePoints() const { return ValuePoints; }
  void SetValuePoint(int index, const ValuePoint& point);
  const std::string& GetTypeKey() const { return typeKey_; }
  void SetTypeKey(std::string key) { typeKey_ = std::move(key); }
  const std::string& GetInstanceName() const { return InstanceName; }
  void SetInstanceName(std::string name) { InstanceName = std::move(name); }
  bool IsVisible() const { return Visibility; }
  void SetVisible(bool visible) { Visibility = visible; }
  void SetFont(ChartFontPtr font) { font_ = std::move(font); }
  const ChartFontPtr& GetFont() const { return font_; }
  // An empty pointer puts the placeholder back.
  void SetScreenTranslator(std::shared_ptr<const ScreenTranslator> translator);
  const std::shared_ptr<const ScreenTranslator>& GetScreenTranslator() const {
    return translator_;
  }

  std::uint32_t GetLineColor() const { return LineColor; }
  float GetLineWidth() const { return LineWidth; }
  int GetPenStyle() const { return PenStyle; }

  PointF DataToScreen(const ValuePoint& point) const {
    return translator_->DataToPoint(point.X, point.Y);
  }
  ValuePoint ScreenToData(float x, float y) const { return translator_->PointToData(x, y); }
  int ScreenXToBar(float x) const { return translator_->XToIndex(x); }
  float BarToScreenX(int bar) const { return translator_->IndexToX(bar); }
  float GetBottomY() const { return translator_->GetBottom(); }

 protected:
  // The shared contract of MovePoint: point `index` and every unset point
  // take the data position of (x, y). False for an index out of range.
  bool PlacePoint(int index, float x, float y);
  // For CopyFrom of the classes: the base's fields.
  void CopyBaseFrom(const DrawingObjectBase& other);
  FigurePen Pen() const { return {LineColor, LineWidth, PenStyle}; }

  int PenStyle = 0;
  std::uint32_t LineColor = kDefaultLineColor;
  float LineWidth = 1;
  bool ColorUnset = true;
  std::vector<ValuePoint> ValuePoints;
  std::string InstanceName;
  bool Visibility = true;

 private:
  ChartFontPtr font_;
  std::shared_ptr<const ScreenTranslator> translator_;
  std::string typeKey_;
};

using DrawingObjectPtr = std::shared_ptr<DrawingObjectBase>;
