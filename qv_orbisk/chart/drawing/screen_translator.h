// How a figure drawn on a chart pane reaches the pane's scaling: data
// coordinates (bar time, value) to screen points and back, bar indices and
// the bottom of the plot. A figure not yet on a pane holds the placeholder,
// which maps everything to nothing.
#pragma once

#include "qv_orbisk/chart/drawing/geometry.h"

class ScreenTranslator {
 public:
  virtual ~ScreenTranslator() = default;
  // The invalid screen point when either coordinate is NaN.
  virtual PointF DataToPoint(double time, double value) const = 0;
  // The unset value point when either coordinate is NaN.
  virtual ValuePoint PointToData(float x, float y) const = 0;
  virtual int XToIndex(float x) const = 0;
  // The centre of the bar.
  virtual float IndexToX(int index) const = 0;
  // The bottom of the plot area.
  virtual float GetBottom() const = 0;
};

class DummyScreenTranslator : public ScreenTranslator {
 public:
  PointF DataToPoint(double, double) const override { return kInvalidScreenPoint; }
  ValuePoint PointToData(float, float) const override { return kUnsetValuePoint; }
  int XToIndex(float) const override { return 0; }
  float IndexToX(int) const override { return 0; }
  float GetBottom() const override { return 0; }
};
