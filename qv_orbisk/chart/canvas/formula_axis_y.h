// The value axis at the right of a pane's plot: the value range shown, the
// mapping between values and screen y under five scale modes, round tick
// values that fit the height, labels with a precision the values need ("K"
// and "M" for thousands and millions), grid lines and the crosshair's value
// box. The pane decides the range; the axis only keeps it.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/geometry.h"

class PanePainter;

class FormulaAxisY {
 public:
  enum ScaleMode : int {
    kLinear = 0,
    kLogarithmic = 1,
    kSquareRoot = 2,
    kPercent = 3,
    kInverted = 4
  };

  // Starts with the default chart theme.
  FormulaAxisY();
  explicit FormulaAxisY(std::shared_ptr<ChartTheme> theme);

  bool GetAutoScale() const { return autoScale_; }
  void SetAutoScale(bool on) { autoScale_ = on; }
  void GetRange(double& minimum, double& maximum) const;
  // Either order.
  void SetRange(double a, double b);
  // Percentage mode shows values against this reference value; a reference
  // of 0 leaves the mode without ticks.
  void SetPercentBase(double reference);
  void SetScaleMode(int mode);
  int GetScaleMode() const { return mode_; }
  void SetTheme(std::shared_ptr<ChartTheme> theme);
  void SetRect(float x, float y, float width, float height);
  const RectF& GetRect() const { return rect_; }
  float GetWidth() const;
  float GetPlotBottom() const;

  // ValueToY for many values: what it reads of the axis taken once, so that
  // a loop writing points keeps it in registers. Each y is the float
  // ValueToY gives.
  struct ValueMap {
    bool flat = true;  // every value at `bottom`
    float bottom = 0;
    int mode = 0;
    double minimum = 0, maximum = 0;
    float base = 0;  // the y of the scaled minimum
    double usable = 0, scaledMinimum = 0, span = 1;
    float Y(double value) const {
      if (flat) return bottom;
      if (mode == kInverted) value = maximum - (value - minimum);
      return static_cast<float>(base - usable * (ScaleIn(mode, value) - scaledMinimum) / span);
    }
    // How y goes as the value rises: -1 never up, 1 never down, 0 either
    // way (a logarithmic axis, whose values on both sides of 0 fold
    // together, or one of no height or span). Each step of Y keeps the
    // order of what it is given, and a float rounds in order.
    int Order() const {
      if (flat) return 1;  // one y for every value
      if (mode == kLogarithmic || !(span > 0) || !(usable >= 0)) return 0;
      return mode == kInverted ? 1 : -1;
    }
  };
  ValueMap Mapping() const {
    ValueMap map;
    map.bottom = rect_.Y + rect_.Height;
    map.flat = minimum_ >= maximum_ || rect_.Height <= 0 || !(std::fabs(scaledSpan_) > 0);
    map.mode = mode_;
    map.minimum = minimum_;
    map.maximum = maximum_;
    map.base = rect_.Y + rect_.Height - bottomMargin_;
    map.usable = rect_.Height - topMargin_ - bottomMargin_;
    map.scaledMinimum = scaledMinimum_;
    map.span = scaledSpan_;
    return map;
  }
  // Inline: a frame maps every point of every line.
  float ValueToY(double value) const { return Mapping().Y(value); }
  double YToValue(float y) const;
  // The shown value of a value (the percentage in percentage mode) and back.
  double Display(double value) const { return display_(value); }
  double FromDisplay(double shown) const { return inverseDisplay_(shown); }

  // The tick values (shown values) for an axis R pixels high whose font's
  // "A" is textHeight high, ascending.
  std::vector<double> ComputeTicks(float textHeight) const;
  // A tick that is drawn: its shown value and its y.
  struct PlacedTick {
    double value = 0;
    float y = 0;
  };
  // The ticks drawn, largest first: those whose label lies whole within the
  // axis's height, each at a y of its own.
  std::vector<PlacedTick> PlaceTicks(float textHeight) const;
  // The value's box on the axis at its y (kept within the axis), in the
  // fill, its text as precise as fits the box.
  void DrawCursorLabel(PanePainter& painter, double value, ArgbColor fill) const;
  // Boxes of several values (the outputs' last values): each at its
  // value's y as far as room allows, those that would overlap moved apart.
  struct ValueBox {
    double value = 0;
    ArgbColor fill = 0;
  };
  // A value's box as laid out: its text, as precise as fits the box, and
  // where it stands.
  struct PlacedBox {
    std::string text;
    float top = 0, height = 0;
    ArgbColor fill = 0;
  };
  std::vector<PlacedBox> PlaceValueBoxes(PanePainter& painter,
                                         const std::vector<ValueBox>& boxes) const;
  void DrawPlacedBoxes(PanePainter& painter, const std::vector<PlacedBox>& boxes) const;
  void DrawValueBoxes(PanePainter& painter, const std::vector<ValueBox>& boxes) const {
    DrawPlacedBoxes(painter, PlaceValueBoxes(painter, boxes));
  }
  // The ticks whose labels are written: those of PlaceTicks that no value
  // box covers even in part (the box tells the value there, and a label
  // half under it reads as another number).
  std::vector<PlacedTick> LabelledTicks(float textHeight,
                                        const std::vector<PlacedBox>& boxes) const;
  // The tick marks, their labels (clear of the boxes about to be drawn) and
  // the grid lines across the plot.
  void Draw(PanePainter& painter, const RectF& plot, const std::vector<PlacedBox>& boxes = {});
  // The tops of boxes `height` high wanted at `tops`, moved as little as
  // they must so that none overlaps another and all lie within top ..
  // bottom where they fit, each keeping its place in the order from the
  // top (of equal tops the first given stays above).
  static std::vector<float> SpreadApart(const std::vector<float>& tops, float height, float top,
                                        float bottom);
  // The label text of a shown value at a precision (-2 millions, -1
  // thousands, 0 to 4 decimals).
  std::string FormatValue(int precision, double value) const;
  // The precision of the last drawing.
  int GetLabelPrecision() const { return precision_; }

  // The coarsest precision from `from` on (-2 to 3) at which the value reads
  // exactly, 4 when none; a start outside -2 to 3 is returned as it is.
  static int PrecisionFor(double value, int from);
  // The finest precision any of the values needs, so that labels agree.
  static int SharedPrecision(const std::vector<double>& values);

 private:
  bool autoScale_ = true;
  double minimum_ = 0;
  double maximum_ = 1.0;
  float topMargin_ = 12.0f;
  float bottomMargin_ = 1.0f;
  double percentBase_ = 1.0;
  float tickLength_ = 3.0f;
  // The value as the scale mode spaces it, and back: a plain switch, not a
  // stored function, since a frame maps every shown value through it; the
  // scaled ends of the range are kept.
  double Scale(double v) const { return ScaleIn(mode_, v); }
  static double ScaleIn(int mode, double v) {
    switch (mode) {
      case kLogarithmic:
        return v == 0 ? 0.0 : std::log(std::fabs(v));
      case kSquareRoot:
        return v < 0 ? 0.0 : std::sqrt(v);
      default:
        return v;
    }
  }
  double Unscale(double v) const {
    switch (mode_) {
      case kLogarithmic:
        return std::exp(v);
      case kSquareRoot:
        return v * v;
      default:
        return v;
    }
  }
  void Rescale();
  // The text of a value's box: at the precision the value reads exactly,
  // fewer decimals where that is wider than the box, and thousands ("K")
  // or millions ("M") where even the whole number is.
  std::string BoxText(PanePainter& painter, double value) const;
  float BoxWidth() const;
  void DrawBox(PanePainter& painter, const std::string& text, float top, float height,
               ArgbColor fill) const;

  std::function<double(double)> display_, inverseDisplay_;
  double scaledMinimum_ = 0;
  double scaledSpan_ = 1.0;
  int precision_ = 0;
  RectF rect_;
  std::shared_ptr<ChartTheme> theme_;
  int mode_ = kLinear;
};
