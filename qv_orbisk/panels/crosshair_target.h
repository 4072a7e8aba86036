// What a frame asks of the chart panels in it so that linked charts follow one
// crosshair: a chart frame reports each crosshair move to its owner, and the
// owner moves the crosshairs of its other linked charts. The chart frame's
// window implements the target; a frame finds it on the panelet or on the
// panelet's window, so that it needs nothing of the chart's own folders.
// A data point is the bar time as the chart keeps it (a date with the time
// of day as its fraction) and the value (a price with its decimals): both go
// as they are, so that an intraday chart's crosshair keeps its minute and
// every chart the same price.
#pragma once

class CrosshairOwner {
 public:
  virtual ~CrosshairOwner() = default;
  // A chart of the owner moved its crosshair to the data point.
  virtual void UpdateLinkedDynamicCharts(double time, double value) = 0;
};

class CrosshairTarget {
 public:
  virtual ~CrosshairTarget() = default;
  // Places the crosshair at the data point, without reporting it again.
  virtual void MoveCrosshairTo(double time, double value) = 0;
  // Where the chart reports its crosshair moves from now on (null: nowhere).
  virtual void SetCrosshairOwner(CrosshairOwner* owner) = 0;
};
