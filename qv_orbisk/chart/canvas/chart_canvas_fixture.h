// For tests of the chart canvas: bar times of trading days, a light theme
// with opaque grid colours for pixel probes, and an off-screen image with a
// pane painter over it.
#pragma once

#include <wx/image.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/wx/canvas.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/common/ole_date.h"

namespace qv::testing {

inline double OleDate(int year, int month, int day, int hour = 0, int minute = 0) {
  return ole_date::from_calendar({year, month, day, hour, minute, 0});
}

// 0 Sunday ... 6 Saturday (day 0 of OLE dates is a Saturday).
inline int Weekday(double time) { return (static_cast<int>(time) % 7 + 7 + 6) % 7; }

// The next `count` Monday-to-Friday dates from the start on.
inline std::vector<double> TradingDays(double start, int count) {
  std::vector<double> times;
  for (double t = start; static_cast<int>(times.size()) < count; t += 1) {
    const int day = Weekday(t);
    if (day != 0 && day != 6) times.push_back(t);
  }
  return times;
}

inline std::shared_ptr<ChartTheme> ProbeTheme() {
  auto theme = std::make_shared<ChartTheme>();
  theme->BackgroundColor = 0xFFFFFFFF;
  theme->GridColor = 0xFFC0C0C0;
  theme->AxisColor = 0xFF000000;
  theme->LabelColor = 0xFF000000;
  return theme;
}

// Draws through a pane painter into a white image of the size.
inline kit::OffscreenImage DrawPane(wxSize size, const std::shared_ptr<ChartTheme>& theme,
                                    const std::function<void(PanePainter&)>& draw) {
  kit::OffscreenImage image(size, argb_to_colour(theme->BackgroundColor));
  image.Draw([&](kit::Canvas& canvas) {
    PanePainter painter(canvas, theme);
    draw(painter);
  });
  return image;
}

inline bool IsColour(const wxImage& image, int x, int y, const wxColour& colour) {
  return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
         image.GetBlue(x, y) == colour.Blue();
}

// Pixels of the colour within the rectangle.
inline int CountColour(const wxImage& image, const wxRect& rect, const wxColour& colour) {
  int n = 0;
  for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
    for (int x = rect.x; x < rect.GetRight() + 1; ++x)
      if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() &&
          IsColour(image, x, y, colour))
        ++n;
  return n;
}

// True when the pixel or one of its neighbours inside the image passes
// `test`: where a one-pixel line falls depends on the rounding at pixel
// edges.
template <class PixelTest>
bool AnyNear(const wxImage& image, int x, int y, PixelTest test) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < image.GetWidth() && py < image.GetHeight() &&
          test(image, px, py))
        return true;
    }
  }
  return false;
}

}  // namespace qv::testing
