// The time axis under a pane's plot: the bar times and the visible bars,
// conversions between bar index, time and screen x, calendar labels chosen
// from the zoom, tick marks, vertical grid lines and the crosshair's time box.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/geometry.h"
#include "qv_orbisk/common/data_cycle.h"

class PanePainter;

// The label of a bar time under a cycle's unit (its count plays no part):
// the long form for the crosshair box, the short form for the axis labels.
// Empty for NaN and for a time that is no calendar date.
std::string format_axis_time_label(double time, const DataCycle& cycle, bool longForm);

class FormulaAxisX {
 public:
  // A label of one drawing: the bar, its place among all labels of the
  // drawing, and the calendar unit it marks.
  struct LabelEntry {
    int bar = 0;
    int sequence = 0;
    DataCycle level;
  };
  struct Labels {
    std::vector<DataCycle> levels;                 // coarsest first
    std::vector<std::vector<LabelEntry>> entries;  // per level
  };
  // The interval candidates, finest first.
  static const std::vector<DataCycle>& LabelIntervals();

  // Starts with the default chart theme.
  FormulaAxisX();
  explicit FormulaAxisX(std::shared_ptr<ChartTheme> theme);

  void SetShowLabels(bool on) { showLabels_ = on; }
  bool GetShowLabels() const { return showLabels_; }
  // Shows every bar.
  void SetData(std::vector<double> times, const DataCycle& cycle);
  // Ignored when either is negative; an end past the times adds the times of
  // the following periods of the cycle (future slots).
  void SetVisibleRange(int first, int count);
  void GetVisibleRange(int& first, int& count) const;
  void SetRect(float x, float y, float width, float height);
  const RectF& GetRect() const { return rect_; }
  void SetTheme(std::shared_ptr<ChartTheme> theme);
  const std::shared_ptr<ChartTheme>& GetTheme() const { return theme_; }
  // 1 when labels are hidden.
  float GetHeight() const;
  const DataCycle& GetDataCycle() const { return cycle_; }
  const std::vector<double>& GetTimes() const { return times_; }
  // NaN outside the times.
  double GetTime(int index) const;

  // Centre of the bar's slot; any index, visible or not.
  float IndexToX(int index) const;
  // IndexToX for many bars in a row: the slot worked out once, each x the
  // same float IndexToX gives.
  struct IndexMap {
    float origin = 0;  // the left of the first visible slot
    float slot = 0;
    int first = 0;
    bool empty = true;
    float centre = 0;  // every x of an empty range
    float X(int index) const {
      return empty ? centre : origin + (static_cast<float>(index - first) + 0.5f) * slot;
    }
  };
  IndexMap Mapping() const;
  int XToIndex(float x) const;
  // Interpolated between bars, extended past the last two.
  float TimeToX(double time) const;
  double XToTime(float x) const;

  // A label that has room to be drawn.
  struct PlacedLabel {
    int bar = 0;
    std::string text;
    float left = 0;
    float width = 0;
    bool bold = false;  // every level but the finest
  };

  // The labels of the visible bars at the current width.
  Labels ComputeLabels() const;
  // The labels drawn, coarser levels first: a label keeps 6 pixels from
  // every label drawn before it.
  std::vector<PlacedLabel> PlaceLabels(PanePainter& painter, const Labels& labels) const;
  void Draw(PanePainter& painter, const RectF& plot) const;
  // The time box of the bar at the cursor, filled with an RGB colour.
  void DrawCursorLabel(PanePainter& painter, int index, std::uint32_t rgb) const;

 private:
  float SlotWidth() const;
  // Whether the times of the bars from first to end are finite, in the
  // calendar's range and ascending.
  bool InPeriodOrder(int first, int end) const;
  // The label entries of the visible bars, for times in period order.
  void WalkPeriodChanges(Labels& labels, int end) const;

  bool showLabels_ = true;
  float majorTick_ = 5.0f;
  float minorTick_ = 2.5f;
  float endMargin_ = 3.0f;
  std::vector<double> times_;
  DataCycle cycle_{DAY, 1};
  int first_ = 0;
  int end_ = 0;
  RectF rect_;
  std::shared_ptr<ChartTheme> theme_;
};
