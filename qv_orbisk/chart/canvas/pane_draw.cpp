/*
 * Draws a pane's outputs and plot frame. draw_pane_outputs clips to the plot, sets the smoothing
 * for each output and hands it to draw_pane_output with the number of bars it really has; that
 * function picks the style drawing by draw kind. The frame follows once the clip is lifted, and
 * the canvas gets its smoothing back. The remaining functions work out widths, dashes and colours,
 * and draw polylines that change colour along the way.
 */
#include "qv_orbisk/chart/canvas/pane_draw.h"

#include <algorithm>
#include <cmath>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

// Smoothing options of an output's attributes.
constexpr int kSmoothHighSpeed = 0;
constexpr int kSmoothAntiAlias = 1;
// The plain line of a script that named no draw kind.
constexpr int kDrawPlainLine = 0;

// The number of bars of an output drawn from the first visible bar.
int DrawnCount(const FormulaData& output, int first, int visible) {
  // An output may be shorter than the chart: with 10 values, first bar 7 and 5 visible bars the
  // count is 3. Starting at bar 12 gives -2, which becomes 0.
  return std::max(0, std::min(visible, static_cast<int>(output.values.size()) - first));
}

}  // namespace

float pane_bar_width(const PaneGeometry& pane) {
  const int shown = pane.GetBarShown();
  // Keeps the division below from dividing by zero before a visible range is set.
  if (shown <= 0) return 0;
  return pane.GetTimeAxisRect().Width / static_cast<float>(shown);
}

kit::Canvas::Dash dash_of_line_style(int lineStyle) {
  switch (lineStyle) {
    case kLineDash:
      return kit::Canvas::Dash::Dash;
    case kLineDot:
      return kit::Canvas::Dash::Dot;
    case kLineDashDot:
      return kit::Canvas::Dash::DashDot;
    case kLineDashDotDot:
      return kit::Canvas::Dash::DashDotDot;
    default:
      return kit::Canvas::Dash::Solid;
  }
}

int pen_pixels(float width) {
  // Written as a negation so that NaN also ends up as 1 pixel. The cap comes before rounding,
  // which keeps huge widths within an int; 2.5 becomes 3.
  if (!(width > 1)) return 1;
  return static_cast<int>(std::lround(std::min(width, 1000.0f)));
}

float output_line_width(const FormulaData& output, const ChartTheme& theme) {
  const VisualAttribute& style = output.visualAttribute;
  return style.widthIsDefault ? theme.LineWidth : style.width;
}

// Cuts the colours of the visible bars out of a per-bar list, or returns the single colour when
// there is no list. Both ends are held inside the list: 10 colours from bar 8 with count 5 give
// two. The result can therefore be shorter than the points it colours, or empty, and
// draw_colored_polyline accepts both.
std::vector<ArgbColor> range_colors(const std::vector<std::uint32_t>& perBar, int first, int count,
                                    ArgbColor single) {
  if (perBar.empty()) return {single};
  std::vector<ArgbColor> colors;
  const std::size_t from = std::min(perBar.size(), static_cast<std::size_t>(std::max(0, first)));
  const std::size_t to =
      std::min(perBar.size(), from + static_cast<std::size_t>(std::max(0, count)));
  colors.assign(perBar.begin() + static_cast<std::ptrdiff_t>(from),
                perBar.begin() + static_cast<std::ptrdiff_t>(to));
  return colors;
}

// Draws neighbouring segments of one colour as a single polyline. A segment takes the colour of
// its end point, so with red, red, blue the line is red from point 0 to 1 and blue from 1 to 2.
// Points beyond the end of the colour list keep the last colour, which is how a one-colour list
// covers the whole line.
void draw_colored_polyline(kit::Canvas& canvas, const std::vector<PointF>& points,
                           const std::vector<ArgbColor>& colors, float width,
                           kit::Canvas::Dash dash) {
  if (points.size() < 2) return;
  ArgbColor current = colors.empty() ? 0 : colors[0];
  canvas.SetPen(argb_to_colour(current), pen_pixels(width), dash);
  std::vector<wxPoint> run;
  run.reserve(points.size());
  run.push_back(to_pixel(points[0]));
  for (std::size_t d = 1; d < points.size(); ++d) {
    const ArgbColor color = d < colors.size() ? colors[d] : current;
    if (color != current) {
      // The run holds a lone point when the second colour already differs from the first; there is
      // no segment to draw then.
      if (run.size() >= 2) canvas.Polyline(run);
      current = color;
      canvas.SetPen(argb_to_colour(current), pen_pixels(width), dash);
      // The new run starts at the previous point, as otherwise the segment leading to the colour
      // change would be missing.
      run.assign({to_pixel(points[d - 1])});
    }
    run.push_back(to_pixel(points[d]));
  }
  if (run.size() >= 2) canvas.Polyline(run);
}

// Picks black or white, whichever lies further from the background in RGB space. Grey 127 is 219
// from black and 221 from white, so it gets white; grey 128 gets black, as does a tie.
ArgbColor contrast_color(const ChartTheme& theme) {
  const double r = (theme.BackgroundColor >> 16) & 0xFF, g = (theme.BackgroundColor >> 8) & 0xFF,
               b = theme.BackgroundColor & 0xFF;
  const int toBlack = static_cast<int>(std::sqrt(r * r + g * g + b * b));
  const int toWhite = static_cast<int>(
      std::sqrt((255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b)));
  return toBlack < toWhite ? 0xFFFFFFFFu : 0xFF000000u;
}

// Three quarters of the bar's width, halved: a bar of 8 pixels gives 3. The full body stays
// between 0.5 and 100 pixels, so the half stays between 0.25 and 50.
float candle_half_width(float barWidth) { return std::clamp(barWidth * 3 / 4, 0.5f, 100.0f) / 2; }

void draw_pane_output(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                      int first, int count) {
  // A negative first bar has to be refused before the cast to size_t below, where it would turn
  // into a huge index.
  if (!output.visualAttribute.visible || first < 0) return;
  // A horizontal line of one value stands for every bar: it is widened
  // before its range is judged, so scrolling never hides it.
  if (output.drawKind == kDrawHorzLine) {
    // With one value and first visible bar 50 the count arrives as 0, and the test below would
    // drop the line.
    draw_horizontal_line_style(painter, pane, output);
    return;
  }
  if (count <= 0 ||
      output.IsEmptyRange(static_cast<std::size_t>(first), static_cast<std::size_t>(count))) {
    return;
  }
  switch (output.drawKind) {
    case kDrawPlainLine:
    case kDrawPoly:
    case kDrawLine:
    case kDrawAxisY:
    case kDrawAxisYText:
      draw_line_style(painter, pane, output, output.values, first, count);
      break;
    case kDrawColorStick:
    case kDrawVolStick:
    case kDrawStickLine:
    case kDrawVertLine:
      draw_sticks_style(painter, pane, output, first, count);
      break;
    case kDrawIcon:
      draw_icon_style(painter, pane, output, first, count);
      break;
    case kDrawText:
      draw_text_style(painter, pane, output, first, count);
      break;
    case kDrawFillRgn:
      // Receives no bar range, like the volume profile and the segment line; for these three the
      // range only decides whether anything is drawn.
      draw_fill_region_style(painter, pane, output);
      break;
    case kDrawFillArea:
      draw_fill_area_style(painter, pane, output, output.values, first, count);
      break;
    case kDrawStock:
      draw_stock_style(painter, pane, output, first, count);
      break;
    case kDrawVolumeOverPrice:
      draw_volume_profile_style(painter, pane, output);
      break;
    case kDrawSegmentLine:
      draw_segment_line_style(painter, pane, output);
      break;
    case kDrawShape:
      draw_shape_style(painter, pane, output, first, count);
      break;
    case kDrawColorSeries:  // carries per-bar colours for other outputs; nothing of its own
    default:
      break;
  }
}

void draw_plot_border(PanePainter& painter, const RectF& plot) {
  kit::Canvas& canvas = painter.Canvas();
  canvas.SetPen(argb_to_colour(painter.Theme().AxisColor), 1);
  const wxRect r = to_pixel(plot);
  if (painter.Theme().TopBorder == 1) {
    // Without a brush the rectangle is only an outline and leaves the outputs inside it visible.
    canvas.SetNoBrush();
    canvas.Rectangle(r);
    return;
  }
  // The last pixel inside is one less than start plus size: x 10 and width 100 end at 109.
  const int left = r.x, right = r.x + r.width - 1, top = r.y, bottom = r.y + r.height - 1;
  canvas.Line({left, top}, {left, bottom});
  canvas.Line({left, bottom}, {right, bottom});
  canvas.Line({right, bottom}, {right, top});
}

void draw_pane_outputs(PanePainter& painter, const PaneGeometry& pane) {
  kit::Canvas& canvas = painter.Canvas();
  const RectF& plot = pane.GetPlotRect();
  canvas.Clip(to_pixel(plot));
  // Saved before the loop, since outputs change the mode and the frame sets its own.
  const kit::Canvas::Smoothing remembered = canvas.GetSmoothing();
  const int first = pane.GetFirstBar(), visible = pane.GetBarShown();
  for (const auto& output : pane.GetDrawnOutputs()) {
    // Skipped before the smoothing is touched, so a hidden output does not affect the ones after
    // it.
    if (!output || !output->visualAttribute.visible) continue;
    const int smoothing = output->visualAttribute.smoothOption;
    if (smoothing == kSmoothHighSpeed) canvas.SetSmoothing(kit::Canvas::Smoothing::HighSpeed);
    if (smoothing == kSmoothAntiAlias) canvas.SetSmoothing(kit::Canvas::Smoothing::AntiAlias);
    draw_pane_output(painter, pane, *output, first, DrawnCount(*output, first, visible));
  }
  canvas.ResetClip();
  // The frame is drawn after the outputs, so it stays on top of them, and without antialiasing its
  // one-pixel lines stay sharp.
  canvas.SetSmoothing(kit::Canvas::Smoothing::HighSpeed);
  draw_plot_border(painter, plot);
  canvas.SetSmoothing(remembered);
}
