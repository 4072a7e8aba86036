// For tests of the drawing objects: a pane mapping that is a plain linear
// scale (x = time * pixelsPerBar + left, y = top + (top value − value) *
// pixelsPerValue), bars at the integer times, and a painter that records
// what a figure draws.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qv_orbisk/chart/drawing/figure_painter.h"
#include "qv_orbisk/chart/drawing/screen_translator.h"

namespace qv::testing {

class LinearTranslator : public ScreenTranslator {
 public:
  LinearTranslator(float left = 0, float pixelsPerBar = 10, float top = 0, double topValue = 100,
                   float pixelsPerValue = 10)
      : left_(left), perBar_(pixelsPerBar), top_(top), topValue_(topValue),
        perValue_(pixelsPerValue) {}

  PointF DataToPoint(double time, double value) const override {
    if (std::isnan(time) || std::isnan(value)) return kInvalidScreenPoint;
    return {static_cast<float>(left_ + time * perBar_),
            static_cast<float>(top_ + (topValue_ - value) * perValue_)};
  }
  ValuePoint PointToData(float x, float y) const override {
    if (std::isnan(x) || std::isnan(y)) return kUnsetValuePoint;
    return {(x - left_) / static_cast<double>(perBar_),
            topValue_ - (y - top_) / static_cast<double>(perValue_)};
  }
  int XToIndex(float x) const override {
    return static_cast<int>(std::lround((x - left_) / perBar_));
  }
  float IndexToX(int index) const override { return left_ + index * perBar_; }
  float GetBottom() const override { return top_ + 400; }

 private:
  float left_, perBar_, top_;
  double topValue_;
  float perValue_;
};

// Records what a figure draws, each shape as it was asked for.
class RecordingPainter : public FigurePainter {
 public:
  struct Stroke {
    FigurePen pen;
    PointF from, to;
  };
  struct Text {
    std::string text;
    PointF topLeft;
    std::uint32_t color;
    float degrees = 0;  // clockwise turn of DrawRotatedText
  };
  struct Box {
    FigurePen pen;
    RectF rect;
  };
  // A polygon (closed) or a polyline.
  struct Outline {
    FigurePen pen;
    std::vector<PointF> points;
    bool closed;
  };
  struct Arc {
    FigurePen pen;
    RectF bounds;
    float startDegrees, sweepDegrees;
  };
  struct Fill {
    enum Shape { Rect, Polygon, Ellipse } shape;
    std::uint32_t color;
    RectF bounds;                 // of a rectangle or an ellipse
    std::vector<PointF> points;   // of a polygon
  };
  struct Rotation {
    PointF centre;
    float degrees;
  };

  void DrawLine(const FigurePen& pen, PointF from, PointF to) override {
    strokes.push_back({pen, from, to});
  }
  void DrawEllipse(const FigurePen&, const RectF& bounds) override { ellipses.push_back(bounds); }
  // Every character 7 by 12 pixels.
  SizeF MeasureText(const std::string& text, const ChartFontPtr&) override {
    return {7.0f * static_cast<float>(text.size()), 12.0f};
  }
  void DrawText(const std::string& text, PointF topLeft, std::uint32_t color,
                const ChartFontPtr&) override {
    texts.push_back({text, topLeft, color});
  }
  void DrawRect(const FigurePen& pen, const RectF& rect) override { rects.push_back({pen, rect}); }
  void DrawPolygon(const FigurePen& pen, const std::vector<PointF>& points) override {
    outlines.push_back({pen, points, true});
  }
  void DrawPolyline(const FigurePen& pen, const std::vector<PointF>& points) override {
    outlines.push_back({pen, points, false});
  }
  void DrawArc(const FigurePen& pen, const RectF& bounds, float startDegrees,
               float sweepDegrees) override {
    arcs.push_back({pen, bounds, startDegrees, sweepDegrees});
  }
  void FillRect(std::uint32_t color, const RectF& rect) override {
    fills.push_back({Fill::Rect, color, rect, {}});
  }
  void FillPolygon(std::uint32_t color, const std::vector<PointF>& points) override {
    fills.push_back({Fill::Polygon, color, {}, points});
  }
  void FillEllipse(std::uint32_t color, const RectF& bounds) override {
    fills.push_back({Fill::Ellipse, color, bounds, {}});
  }
  void DrawRotatedText(const std::string& text, PointF origin, float degrees,
                       std::uint32_t color, const ChartFontPtr&) override {
    texts.push_back({text, origin, color, degrees});
  }
  void PushRotation(PointF centre, float degrees) override {
    rotations.push_back({centre, degrees});
    ++openRotations;
  }
  void PopTransform() override { --openRotations; }
  // "t" and the time with two decimals.
  std::string BarTimeLabel(double barTime, const DataCycle&) const override {
    char text[64];
    std::snprintf(text, sizeof text, "t%.2f", barTime);
    return text;
  }

  std::vector<Stroke> strokes;
  std::vector<RectF> ellipses;
  std::vector<Text> texts;
  std::vector<Box> rects;
  std::vector<Outline> outlines;
  std::vector<Arc> arcs;
  std::vector<Fill> fills;
  std::vector<Rotation> rotations;  // every push, in order
  int openRotations = 0;            // pushes not yet popped
};

}  // namespace qv::testing
