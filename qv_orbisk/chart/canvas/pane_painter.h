// The drawing context of one pane and its axes: the kit's canvas, the pane's
// theme (held for the whole drawing) and the theme's fonts for text. Float
// pixels are rounded to whole pixels where they reach the canvas.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <cmath>
#include <memory>
#include <string>

#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/geometry.h"

namespace kit {
class Canvas;
}

wxColour argb_to_colour(ArgbColor argb);
// The frame of a filled label box: the fill with 50 taken from each channel
// (not below 0), opaque.
ArgbColor box_frame_color(ArgbColor fill);
// The whole pixel of a float coordinate (0 for one that is not finite),
// half away from zero as lround rounds. Inline and without a library call:
// a frame rounds every point of every line. A float plus a half is exact in
// a double, so its floor is lround's answer; being positive, the floor is
// the truncation a conversion to int makes.
inline int to_pixel(float value) {
  if (!std::isfinite(value)) return 0;
  constexpr float kPlain = 1 << 30;
  if (std::fabs(value) < kPlain) {
    const double v = value;
    return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(0.5 - v);
  }
  return static_cast<int>(std::lround(value));
}
inline wxPoint to_pixel(const PointF& p) { return {to_pixel(p.X), to_pixel(p.Y)}; }
wxRect to_pixel(const RectF& r);

class PanePainter {
 public:
  enum FontStyle : unsigned { kRegular = ChartTheme::kRegularFont, kBold = ChartTheme::kBoldFont };

  PanePainter(kit::Canvas& canvas, std::shared_ptr<ChartTheme> theme);

  kit::Canvas& Canvas() { return canvas_; }
  const ChartTheme& Theme() const { return *theme_; }

  SizeF MeasureText(const std::string& text, FontStyle style = kRegular);
  void DrawText(const std::string& text, PointF topLeft, ArgbColor color,
                FontStyle style = kRegular);
  // The box of an axis label: filled with the colour and framed in its
  // darker form (box_frame_color).
  void DrawLabelBox(const RectF& box, ArgbColor fill);

  // Where several bars fall into one pixel column, the draw styles draw
  // them as one bar and keep only the points of a line that shape the
  // column; with this set they draw every bar and point, as a picture to
  // compare with. Off unless set.
  void SetDrawEveryBar(bool every) { every_bar_ = every; }
  bool DrawsEveryBar() const { return every_bar_; }

 private:
  void UseFont(FontStyle style, ArgbColor color);

  kit::Canvas& canvas_;
  std::shared_ptr<ChartTheme> theme_;
  bool every_bar_ = false;
};

// Turns smoothing off while it lives and restores what was set before, so
// that axes and grid lines cover whole pixels.
class HighSpeedDrawing {
 public:
  explicit HighSpeedDrawing(kit::Canvas& canvas);
  ~HighSpeedDrawing();
  HighSpeedDrawing(const HighSpeedDrawing&) = delete;
  HighSpeedDrawing& operator=(const HighSpeedDrawing&) = delete;

 private:
  kit::Canvas& canvas_;
  int previous_;
};
