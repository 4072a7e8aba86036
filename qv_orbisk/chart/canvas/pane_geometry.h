// The geometry of one chart pane: its rectangle divided into the time-axis
// strip, the value-axis strip, the plot and the caption; the visible bars;
// the outputs as drawn (other instruments rebased in percentage mode);
// automatic scaling of the value axis to what is visible; what lies under a
// point; and mouse drags on the axes and the plot turned into zooming and
// panning. Data coordinates reach the screen through the pane's two axes.
#pragma once

#include <memory>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/fill_region.h"
#include "qv_orbisk/chart/canvas/formula_axis_x.h"
#include "qv_orbisk/chart/canvas/formula_axis_y.h"
#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/chart/drawing/screen_translator.h"

struct FormulaData;

// What lies under a point of a pane.
struct PaneHit {
  static constexpr int kPlot = 0x4;
  static constexpr int kTimeAxis = 0x10;
  static constexpr int kValueAxis = 0x20;
  static constexpr int kOutput = 0x40;
  static constexpr int kCloseBox = 0x100;

  int flags = 0;
  int closeMark = 0;
  std::shared_ptr<FormulaData> output;
  // The output's point nearest to the mouse (the mouse point in a region).
  PointF point = kInvalidScreenPoint;
};

class PaneGeometry : public ScreenTranslator {
 public:
  static constexpr float kLeftMargin = 6;
  static constexpr float kRightMargin = 2;
  static constexpr float kTopMargin = 0;
  static constexpr float kBottomMargin = 1;
  static constexpr float kCloseBoxSize = 10;
  // Pixels within which the mouse hits an output's curve.
  static constexpr float kHitTolerance = 4;
  // Pixels the mouse moves before a drag on the value axis or the plot counts.
  static constexpr float kValueDragThreshold = 5;
  static constexpr float kPlotDragThreshold = 10;
  enum DragKind : int { kDragTimeAxis = 0, kDragValueAxis = 1, kDragPlot = 2 };

  explicit PaneGeometry(std::shared_ptr<ChartTheme> theme);
  ~PaneGeometry() override;

  FormulaAxisX& AxisX() { return *axisX_; }
  const FormulaAxisX& AxisX() const { return *axisX_; }
  FormulaAxisY& AxisY() { return *axisY_; }
  const FormulaAxisY& AxisY() const { return *axisY_; }
  const std::shared_ptr<ChartTheme>& GetTheme() const { return theme_; }
  void SetTheme(std::shared_ptr<ChartTheme> theme);

  // Lays the pane out in the chart window's pane coordinates.
  void SetRect(float x, float y, float width, float height);
  const RectF& GetRect() const { return rect_; }
  const RectF& GetPlotRect() const { return plotRect_; }
  const RectF& GetTimeAxisRect() const { return timeRect_; }
  const RectF& GetValueAxisRect() const { return valueRect_; }
  const RectF& GetCaptionRect() const { return captionRect_; }

  // The outputs of the last calculation, over that many bars. The drawn
  // outputs follow at the next change of range or mode.
  void SetOutputs(std::vector<std::shared_ptr<FormulaData>> outputs, int barCount);
  const std::vector<std::shared_ptr<FormulaData>>& GetOutputs() const { return outputs_; }
  const std::vector<std::shared_ptr<FormulaData>>& GetDrawnOutputs() const { return drawn_; }
  int GetBarCount() const { return barCount_; }
  // The bar time percentages refer to; NaN for the first visible value.
  void SetReferenceTime(double time) { referenceTime_ = time; }
  void SetCloseable(bool on) { closeable_ = on; }

  // The first bar is kept on the bars; the count is kept as given.
  void SetVisibleRange(int first, int count);
  int GetFirstBar() const { return first_; }
  int GetBarShown() const { return count_; }
  void SetScaleMode(int mode);
  bool IsPercentMode() const { return percentMode_; }
  // Scales the value axis to the outputs over the bars, while the axis
  // scales automatically.
  void AutoScale(int first, int count);

  // Screen points of the bars first .. first + count - 1 of a series: NaN
  // values left out, or given the invalid point with keepGaps.
  std::vector<PointF> SeriesToPoints(const std::vector<double>& series, int first, int count,
                                     bool keepGaps) const;
  // The same into `points` (emptied first), which keeps its capacity from
  // frame to frame.
  void SeriesToPoints(const std::vector<double>& series, int first, int count, bool keepGaps,
                      std::vector<PointF>& points) const;
  // The same without gaps, reduced to the points that shape the line in
  // each pixel column as decimate_line_columns reduces them.
  void SeriesToColumnPoints(const std::vector<double>& series, int first, int count,
                            std::vector<PointF>& points) const;
  // The polygons of a region output over the visible bars.
  std::vector<RegionPolygon> RegionOf(const FormulaData& output) const;

  PaneHit HitTest(float x, float y) const;
  void BeginDrag(float x, float y);
  // True for a drag that started in the top half of the value axis.
  bool DragScale(float x, float y, int kind);

  PointF DataToPoint(double time, double value) const override;
  ValuePoint PointToData(float x, float y) const override;
  int XToIndex(float x) const override;
  float IndexToX(int index) const override;
  float GetBottom() const override;

 protected:
  // After the visible range or the scale mode changed.
  virtual void OnRangeChanged() {}

 private:
  void RebuildDrawnOutputs();
  double ReferenceValue(const FormulaData& output) const;
  bool HitsOutput(const FormulaData& output, PointF& point) const;

  std::shared_ptr<ChartTheme> theme_;
  std::shared_ptr<FormulaAxisX> axisX_;
  std::shared_ptr<FormulaAxisY> axisY_;
  RectF rect_, timeRect_, valueRect_, plotRect_, captionRect_;
  std::vector<std::shared_ptr<FormulaData>> outputs_;
  std::vector<std::shared_ptr<FormulaData>> drawn_;
  int barCount_ = 0;
  int first_ = 0;
  int count_ = 0;
  bool percentMode_ = false;
  bool closeable_ = true;
  double referenceTime_;
  struct DragStart {
    double minimum = 0, maximum = 0;
    int first = 0, count = 0;
    PointF point;
  } drag_;
};
