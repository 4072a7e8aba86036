// Straight lines: a line through two points to the pane's edges, a segment,
// a segment with an arrow head, a horizontal line at a value and a vertical
// line at a bar. One class; the tool key's construction arguments choose.
#pragma once

#include "qv_orbisk/chart/drawing/drawing_object.h"

class LineObject : public DrawingObjectBase {
 public:
  enum Kind : int { kFreeLine = 0, kVerticalLine = 1, kHorizontalLine = 2 };
  // The value of a horizontal line before its point is first placed.
  static constexpr double kUnplacedLineValue = -2147483648.0;

  LineObject(int kind, bool openStart, bool openEnd, bool startArrow, bool endArrow);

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

  // A horizontal line takes its value from "Line Value" (run before drawing).
  void ApplyLineValue();

  int GetLineKind() const { return LineKind; }
  double GetLineValue() const { return LineValue; }

 private:
  // The ends before extension: point 0 and point 1, or for a one-point line
  // point 0 and a point 2 pixels below (vertical) or right (horizontal).
  void Ends(PointF& start, PointF& end) const;
  // The segment as drawn: the ends extended to the rectangle as the kind
  // and the switches say.
  void ExtendedEnds(const RectF& rect, PointF& start, PointF& end) const;
  void MirrorLineValue();

  int LineKind;
  // Kept as a double: a float here would cut a price to 7 digits every time
  // the line is drawn.
  double LineValue = kUnplacedLineValue;
  int OpenStart;
  int OpenEnd;
  int StartArrow;
  int EndArrow;
  int ShowValue = 1;
};
