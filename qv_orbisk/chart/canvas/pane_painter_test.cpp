#include "qv_orbisk/chart/canvas/pane_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Pixels round half away from zero, as lround does, at the halves, just
// below them and far out; what is not a number is pixel 0.
TEST(ToPixelTest, RoundsAsLroundDoes) {
  const std::vector<float> values = {0.0f,
                                     -0.0f,
                                     0.5f,
                                     -0.5f,
                                     1.5f,
                                     -1.5f,
                                     2.5f,
                                     -2.5f,
                                     std::nextafter(0.5f, 0.0f),
                                     std::nextafter(-0.5f, 0.0f),
                                     std::nextafter(1.5f, 2.0f),
                                     8388607.5f,  // the last float with a half
                                     -8388607.5f,
                                     16777217.0f,
                                     1073741823.0f,
                                     -1073741824.0f,
                                     1e9f,
                                     123.456f,
                                     -123.456f};
  for (const float v : values) EXPECT_EQ(to_pixel(v), static_cast<int>(std::lround(v))) << v;
  EXPECT_EQ(to_pixel(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(to_pixel(std::numeric_limits<float>::infinity()), 0);
  EXPECT_EQ(to_pixel(PointF{2.5f, -2.5f}), (wxPoint{3, -3}));
}

}  // namespace
