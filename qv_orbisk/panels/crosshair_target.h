// What a frame asks of the chart panels in it so that linked charts follow one
// crosshair: a chart frame reports each crosshair move to its owner, and the
// owner moves the crosshairs of its other linked charts. The chart frame's
// window implements the target; a frame finds it on the panelet or on the
// panelet's window, so that it needs nothing of the chart's own folders.
#pragma once

#include <cstdint>

class CrosshairOwner {
 public:
  virtual ~CrosshairOwner() = default;
  // A chart of the owner moved its crosshair to the data point.
  virtual void UpdateLinkedDynamicCharts(std::int64_t time, std::int64_t value) = 0;
};

class CrosshairTarget {
 public:
  virtual ~CrosshairTarget() = default;
  // Places the crosshair at the data point, without reporting it again.
  virtual void MoveCrosshairTo(std::int64_t time, std::int64_t value) = 0;
  // Where the chart reports its crosshair moves from now on (null: nowhere).
  virtual void SetCrosshairOwner(CrosshairOwner* owner) = 0;
};
