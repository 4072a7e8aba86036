// The two measuring tools stretched over a range of bars by two points: the
// area statistics (a band from the lowest low to the highest high of the
// bars between the points, with bar count, price range, mean price, volume
// and the volume-weighted mean close) and the line statistics (a line with
// its box, the change between the two point values and the bar and calendar
// distances). Both snap their points to bar centres and recompute their
// figures only after a point moved.
#pragma once

#include "qv_orbisk/chart/drawing/drawing_object.h"

// What both tools share: the points on bars, "Show Value" and the dirty flag.
class BarStatisticObject : public DrawingObjectBase {
 public:
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // The point goes to the centre of the bar under x (the first bar at the
  // least) at the height y; unset points follow.
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  // By whole bars sideways (point 0 to the bar under its x + dx, the other
  // keeping its distance in bars), freely up and down.
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;

  bool IsTextDirty() const { return TextDirty; }

 protected:
  BarStatisticObject();
  // The bars between the two points: from the bar of the left one (not
  // before bar 0) to the bar of the right one. False while a point is not
  // on the screen or both are on one spot.
  bool BarRange(int& start, int& end) const;
  void CopyStatisticFrom(const BarStatisticObject& other);

  int ShowValue = 1;
  bool TextDirty = true;
};

class AreaStatisticObject : public BarStatisticObject {
 public:
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // Recomputes the band and the text when a point moved and data are there.
  void UpdateStatistics(const DataProviderPtr& provider);

  const std::string& GetText() const { return Text; }
  const ValuePoint& GetTopLeft() const { return TopLeft; }
  const ValuePoint& GetBottomRight() const { return BottomRight; }
  const RectF& GetLabelBox() const { return LabelBox; }

 private:
  // The band on the screen: its top left corner, width and height.
  bool Band(PointF& corner, float& width, float& height) const;

  ValuePoint TopLeft;
  ValuePoint BottomRight;
  std::string Text;
  RectF LabelBox;
};

class LineStatisticObject : public BarStatisticObject {
 public:
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // Recomputes both texts when a point moved and data are there.
  void UpdateStatistics(const DataProviderPtr& provider);

  const std::string& GetRangeText() const { return RangeText; }
  const std::string& GetCountText() const { return CountText; }

 private:
  // The box spanned by the two points on the screen.
  RectF Box() const;

  std::string RangeText;
  std::string CountText;
};
