// The MIDAS curve: the volume-weighted average price anchored at a bar the
// user picks. From the anchor bar on, each bar's value is the sum of price
// times volume over the sum of volume of the bars from the anchor to it;
// bands at fixed percentages above or below may follow the curve. The
// running sums from the first bar are kept and rebuilt when the bars grow
// or the last bar's volume rises.
#pragma once

#include "qv_orbisk/chart/drawing/drawing_object.h"

class MidasObject : public DrawingObjectBase {
 public:
  // Which price of a bar is weighted.
  enum PriceType : int {
    kOpen = 0,
    kHigh = 1,
    kLow = 2,
    kClose = 3,
    kMedian = 4,
    kTypical = 5,
    kWeightedClose = 6,
  };

  MidasObject();

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  // The anchor goes under the low of the bar under x (bar 1 at the least).
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  // The anchor moves by whole bars, never onto bar 0.
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  ValuePoint SnapAnchor(float x, float y, const DataProviderPtr& provider) const;
  // Rebuilds the running sums when the bars changed in number, the last
  // bar's volume rose or a setting changed.
  void Accumulate(const DataProviderPtr& provider);

  // The bar's price of the type (the close for an unknown type).
  static double BarPrice(int priceType, double open, double high, double low, double close);

  // The curve's screen points of the last draw, a bar without volume since
  // the anchor being the invalid point (a gap). Of the bars that share a
  // pixel column only the first, lowest, highest and last are kept.
  const std::vector<PointF>& GetLinePoints() const { return LinePoints; }
  // The bands' screen points of the last draw, in the order of the levels.
  const std::vector<std::vector<PointF>>& GetBandPoints() const { return bandPoints_; }
  const std::vector<double>& GetCumulativePriceVolume() const { return CumulativePriceVolume; }
  const std::vector<double>& GetCumulativeVolume() const { return CumulativeVolume; }

 private:
  std::vector<PointF> LinePoints;
  std::vector<double> CumulativePriceVolume;
  std::vector<double> CumulativeVolume;
  double LastVolume;
  int PriceType = kMedian;
  bool LinesDirty = true;
  std::vector<RatioLevel> Ratios;
  // One list of points per band, kept between draws to spare allocations.
  std::vector<std::vector<PointF>> bandPoints_;
};
