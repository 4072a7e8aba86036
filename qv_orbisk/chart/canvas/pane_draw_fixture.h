// For tests of the pane drawing: a pane over trading days whose bars sit 30
// pixels apart with a fixed value range, its outputs drawn into an
// off-screen image that is saved under the build folder, and probes of the
// pixels at a bar and a value.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "qv_orbisk/chart/canvas/pane_draw.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/formula/formula_data.h"
#include "testing/gui/gui_harness.h"

namespace qv::testing {

inline const wxColour kProbeWhite(255, 255, 255), kProbeRed(255, 0, 0), kProbeBlue(0, 0, 255),
    kProbeGreen(0, 128, 0);

// A swinging price a bar, as a chart of many bars shows it.
inline std::vector<double> SwingingValues(int bars, double base = 50) {
  std::vector<double> values;
  for (int i = 0; i < bars; ++i) {
    values.push_back(base + 25 * std::sin(i * 0.013) + 8 * std::sin(i * 0.29) +
                     3 * std::cos(i * 1.7));
  }
  return values;
}

// How two pictures of the same size differ: the pixels that are not the
// background in either, those inked in one only, and those inked in both
// in different colours.
struct PictureDifference {
  int inked = 0;
  int inked_in_one = 0;
  int other_colour = 0;
};

inline PictureDifference ComparePictures(const wxImage& a, const wxImage& b,
                                         const wxColour& background) {
  PictureDifference d;
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      const bool inkA = !IsColour(a, x, y, background), inkB = !IsColour(b, x, y, background);
      if (!inkA && !inkB) continue;
      ++d.inked;
      if (inkA != inkB) {
        ++d.inked_in_one;
      } else if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                 a.GetBlue(x, y) != b.GetBlue(x, y)) {
        ++d.other_colour;
      }
    }
  }
  return d;
}

// An output of the values in a draw kind and an opaque colour, drawn
// without smoothing so that probes see whole pixels.
inline std::shared_ptr<FormulaData> DrawnOutput(std::vector<double> values, int kind,
                                                ArgbColor color = 0xFFFF0000) {
  auto output = std::make_shared<FormulaData>(std::move(values));
  output->drawKind = kind;
  output->visualAttribute.color = OptionalColor(color);
  output->visualAttribute.smoothOption = 0;
  return output;
}

class PaneDrawTest : public ::testing::Test {
 protected:
  static constexpr float kSlot = 30;
  static constexpr float kHeight = 260;

  // `bars` bars (all shown unless `shown` says fewer from `first`) and the
  // value axis fixed at low .. high.
  void Show(std::vector<std::shared_ptr<FormulaData>> outputs, int bars, double low = 0,
            double high = 100, int first = 0, int shown = -1, float slot = kSlot) {
    if (shown < 0) shown = bars - first;
    // The time-axis strip holds the slots and 3 pixels at each end.
    const float width = slot * static_cast<float>(shown) + 6 + PaneGeometry::kLeftMargin +
                        PaneGeometry::kRightMargin + theme->ValueAxisWidth;
    pane.AxisX().SetData(TradingDays(OleDate(2024, 3, 4), bars), {DAY, 1});
    pane.SetRect(0, 0, width, kHeight);
    pane.SetOutputs(std::move(outputs), bars);
    pane.AxisY().SetAutoScale(false);
    pane.AxisY().SetRange(low, high);
    pane.SetVisibleRange(first, shown);
  }

  // The pane's outputs drawn into an image of the pane, saved as <name>.png;
  // with `every_bar` every bar of a crowded pixel column is drawn.
  kit::OffscreenImage Draw(const std::string& name, bool every_bar = false) {
    const RectF& r = pane.GetRect();
    kit::OffscreenImage image =
        DrawPane({static_cast<int>(std::ceil(r.Width)), static_cast<int>(r.Height)}, theme,
                 [&](PanePainter& painter) {
                   painter.SetDrawEveryBar(every_bar);
                   draw_pane_outputs(painter, pane);
                 });
    shot = image.Image();
    gui::SaveImage(shot, name);
    return image;
  }

  // The pane drawn as the chart draws it and with every bar drawn (saved as
  // <name>.png and <name>_every.png), compared.
  PictureDifference DrawBothWays(const std::string& name) {
    Draw(name);
    const wxImage drawn = shot;
    Draw(name + "_every", true);
    return ComparePictures(drawn, shot, argb_to_colour(theme->BackgroundColor));
  }

  int X(int bar) const { return to_pixel(pane.IndexToX(bar)); }
  int Y(double value) const { return to_pixel(pane.AxisY().ValueToY(value)); }
  wxColour At(int x, int y) const {
    if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight()) return wxColour();
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  }
  wxColour AtBar(int bar, double value) const { return At(X(bar), Y(value)); }
  bool IsBackground(int x, int y) const {
    return At(x, y) == argb_to_colour(theme->BackgroundColor);
  }
  // The run of pixels of the colour through (x, y) along the row.
  int RowRun(int x, int y, const wxColour& colour) const {
    if (At(x, y) != colour) return 0;
    int left = x, right = x;
    while (At(left - 1, y) == colour) --left;
    while (At(right + 1, y) == colour) ++right;
    return right - left + 1;
  }

  std::shared_ptr<ChartTheme> theme = ProbeTheme();
  PaneGeometry pane{theme};
  wxImage shot;
};

}  // namespace qv::testing
