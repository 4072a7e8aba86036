// The price zone: horizontal retracement levels across the whole pane
// between the lowest low and the highest high of the bars on view. It
// follows scrolling and zooming by itself, taking its range again at every
// draw; it is never picked with the mouse.
#pragma once

#include "qv_orbisk/chart/drawing/drawing_object.h"

class PriceZoneObject : public DrawingObjectBase {
 public:
  // The zone is made with one point, which is never placed.
  explicit PriceZoneObject(int pointCount = 1);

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

  // Fills the level list from the ratios, the range and the direction.
  virtual void RebuildLevels(std::vector<ValuePoint>& levels);
  // Takes the range of the visible bars that have both a high and a low;
  // keeps the last one when there is none.
  void UpdateRange(const DataProviderPtr& provider, int firstBar, int barCount);

  double GetHigh() const { return High; }
  double GetLow() const { return Low; }
  const std::vector<ValuePoint>& GetLevelPoints() const { return LevelPoints; }
  const std::vector<RatioLevel>& GetRatios() const { return Ratios; }

 private:
  std::vector<RatioLevel> Ratios;
  bool LinesDirty = true;
  int ShowValue = 1;
  int ShowRatio = 1;
  bool ReverseRatio = false;
  double High = 0;
  double Low = 0;
  std::vector<ValuePoint> LevelPoints;
};
