// Regression channels: a least-squares line fitted to the closes of the bars
// between the two points, with a channel above and below it whose
// half-width is, by kind, the largest excursion of the highs and lows from
// the line, the standard deviation of the closes or the standard error of
// the fit, times "Percentage". After each fit the points sit on the line.
#pragma once

#include <vector>

#include "qv_orbisk/chart/drawing/drawing_object.h"

class RegressionObject : public DrawingObjectBase {
 public:
  enum Kind : int { kLinear = 0, kStdDeviation = 1, kStdError = 2 };

  // The longest range fitted, in bars.
  static constexpr int kMaxFittedBars = 1 << 22;

  explicit RegressionObject(int kind);

  void DoPropExchange(kit::PropExchange& px, int mode) override;
  void SetProperty(const std::string& name, const PropertyValue& value) override;
  PropertyValue GetProperty(const std::string& name) const override;
  std::vector<PropertyItem> GetProperties() const override;
  bool MovePoint(int index, float x, float y, bool andFollowing,
                 const DataProviderPtr& provider) override;
  // Whole bars only: dy is ignored.
  void MoveBy(float dx, float dy, const DataProviderPtr& provider) override;
  bool HitTest(float x, float y, bool selected) const override;
  void Draw(FigurePainter& painter, const RectF& paneRect, bool selected,
            const DataProviderPtr& provider, int firstBar, int barCount) override;
  std::unique_ptr<DrawingObjectBase> Clone() const override;
  void CopyFrom(const DrawingObjectBase& other) override;

  // Refits the lines when they are dirty and the provider has closes: the
  // mid line, then the upper and the lower line, each only when shown.
  // Unset or equal points, no provider or no closes keep the last lines.
  void RebuildLines(std::vector<ValuePoint>& starts, std::vector<ValuePoint>& ends,
                    const DataProviderPtr& provider);
  const std::vector<ValuePoint>& GetLineStarts() const { return LineStarts; }
  const std::vector<ValuePoint>& GetLineEnds() const { return LineEnds; }
  int GetRegressionKind() const { return RegressionKind; }
  bool IsDirty() const { return LinesDirty; }

 private:
  // The channel's half-width before "Percentage" over bars s to e of the
  // line b0 + i * b1.
  double HalfWidth(DataProvider& provider, const std::vector<double>& closes, int s, int e,
                   double b0, double b1) const;

  bool LinesDirty = true;
  int RegressionKind;
  std::vector<ValuePoint> LineStarts;
  std::vector<ValuePoint> LineEnds;
  int OpenStart = 0;
  int OpenEnd = 0;
  int ShowUpperChannel = 1;
  int ShowLowerChannel = 1;
  int ShowMidChannel = 1;
  float Percentage = 1.0f;
};
