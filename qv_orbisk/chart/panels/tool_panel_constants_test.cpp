/*
 * Checks that each visibility text sits at the index equal to its flag, and that the margin scales
 * with the dpi.
 */
#include "qv_orbisk/chart/panels/tool_panel_constants.h"

#include <string>

#include <gtest/gtest.h>

namespace chart_panels {
namespace {

TEST(ToolPanelConstants, VisibilityChoicesAreNumberedByTheFlag) {
  ASSERT_EQ(VisibilityChoices.size(), 2u);
  EXPECT_EQ(std::string(VisibilityChoices[0]), "Invisible");
  EXPECT_EQ(std::string(VisibilityChoices[1]), "Visible");
}

TEST(ToolPanelConstants, TheRightMarginFollowsTheDpi) {
  EXPECT_EQ(ItemValueRightMargin(96), 20);
  // The sum is (20 * 144 + 48) / 96 = 30.5, cut to 30.
  EXPECT_EQ(ItemValueRightMargin(144), 30);
  EXPECT_EQ(ItemValueRightMargin(192), 40);
  EXPECT_EQ(std::string(CaptionUpDownBarColor), "Up/Down Bar Color");
  EXPECT_EQ(std::string(CaptionDateTime), "Date & Time");
}

}  // namespace
}  // namespace chart_panels
