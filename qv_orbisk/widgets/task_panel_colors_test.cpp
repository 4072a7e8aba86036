#include "qv_orbisk/widgets/task_panel_colors.h"

#include <gtest/gtest.h>

namespace widget {
namespace {

TEST(TaskPanelColors, TheToolboxTintFollowsTheFacesLargestOrSmallestChannel) {
  const struct {
    const char* what;
    Rgb face, highlight, tint;
  } cases[] = {
      // A grey face: red counts as its largest channel.
      {"grey face", {240, 240, 240}, {255, 255, 255}, {247, 247, 247}},
      // Red largest: m is red (200); green (255 + 2*100 - 200) / 2.
      {"red largest", {200, 100, 50}, {255, 255, 255}, {227, 127, 77}},
      // Blue largest: m is the smallest channel (10).
      {"blue largest", {10, 60, 220}, {250, 250, 250}, {130, 180, 84}},  // blue 340 cut to a byte
      // A channel mixed below zero keeps its low byte.
      {"below zero", {255, 0, 0}, {0, 0, 0}, {127, 129, 129}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Rgb tint = ToolboxTint(c.face, c.highlight);
    EXPECT_EQ(int(tint.red), int(c.tint.red));
    EXPECT_EQ(int(tint.green), int(c.tint.green));
    EXPECT_EQ(int(tint.blue), int(c.tint.blue));
  }
}

TEST(TaskPanelColors, AMixLiesTheFractionOfTheWayBetweenTheColours) {
  EXPECT_EQ(MixColours({160, 160, 160}, {255, 255, 255}, 0.5), (Rgb{208, 208, 208}));
  EXPECT_EQ(MixColours({0, 100, 200}, {200, 100, 0}, 0.0), (Rgb{0, 100, 200}));
  EXPECT_EQ(MixColours({0, 100, 200}, {200, 100, 0}, 1.0), (Rgb{200, 100, 0}));
}

}  // namespace
}  // namespace widget
