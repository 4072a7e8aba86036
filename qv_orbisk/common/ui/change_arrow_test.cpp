/*
 * Checks the marks at three levels: the computed corners, the colour taken at construction, and
 * the pixels painted on an offscreen image. The fixture saves the price colours before each test
 * and puts them back afterwards, because the tests write straight into the table the whole process
 * shares.
 */
#include "qv_orbisk/common/ui/change_arrow.h"

#include <gtest/gtest.h>

#include <map>

#include "kit/wx/canvas.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "testing/gui/gui_harness.h"

namespace {

const wxColour kBackground(0, 0, 0);

// Keeps the theme's price colours as they were before the test.
class ChangeArrowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i : {kThemeColorPriceUp, kThemeColorPriceDown, kThemeColorPriceNoChange})
      saved_[i] = get_theme_color(i);
  }
  void TearDown() override {
    // Writes through the returned reference, which restores the table entry itself.
    for (auto& [i, v] : saved_) get_theme_color(i) = v;
  }
  std::map<int, std::uint32_t> saved_;
};

TEST_F(ChangeArrowTest, ShapesHaveTheirCorners) {
  struct Case {
    int kind;
    std::vector<wxPoint> points;
  } cases[] = {
      {1, {{0, 5}, {5, 0}, {10, 5}, {6, 5}, {6, 10}, {4, 10}, {4, 5}, {0, 5}}},
      {4, {{0, 5}, {5, 10}, {10, 5}, {6, 5}, {6, 0}, {4, 0}, {4, 5}, {0, 5}}},
      {5, {{1, 8}, {5, 2}, {9, 8}, {1, 8}}},
      {6, {{1, 2}, {5, 8}, {9, 2}, {1, 2}}},
      {0, {}},
      {7, {}},
  };
  // For the triangles in this 10 by 10 box the inset is 2 at top and bottom and 1 at each side,
  // which gives base corners at x = 1 and 9 and the tip at x = 5.
  for (const auto& c : cases) {
    EXPECT_EQ(ChangeArrow(wxRect(0, 0, 10, 10), c.kind, 0).Points(), c.points) << c.kind;
  }
  const ChangeArrow wide(wxRect(3, 4, 20, 12), 1, 0);
  EXPECT_EQ(wide.GetWidth(), 20);
  EXPECT_EQ(wide.GetHeight(), 12);
}

TEST_F(ChangeArrowTest, KindsTakeThePriceColoursWhenMade) {
  get_theme_color(kThemeColorPriceUp) = 0x0000FF00;
  get_theme_color(kThemeColorPriceDown) = 0x000000FF;
  get_theme_color(kThemeColorPriceNoChange) = 0x00808080;
  // Kind 0 draws nothing, yet it still takes the no-change colour.
  const ChangeArrow up(wxRect(0, 0, 10, 10), 2), down(wxRect(0, 0, 10, 10), 6),
      none(wxRect(0, 0, 10, 10), 0);
  EXPECT_EQ(up.GetColor(), 0x0000FF00u);
  EXPECT_EQ(down.GetColor(), 0x000000FFu);
  EXPECT_EQ(none.GetColor(), 0x00808080u);
  // A theme change reaches marks made afterwards only.
  get_theme_color(kThemeColorPriceUp) = 0x00FF0000;
  EXPECT_EQ(up.GetColor(), 0x0000FF00u);
  EXPECT_EQ(ChangeArrow(wxRect(0, 0, 10, 10), 5).GetColor(), 0x00FF0000u);
}

TEST_F(ChangeArrowTest, DrawnPixelsTakeTheThemeColours) {
  get_theme_color(kThemeColorPriceUp) = 0x0000C000;    // green
  get_theme_color(kThemeColorPriceDown) = 0x000000FF;  // red
  const wxColour green(0, 0xC0, 0), red(0xFF, 0, 0);
  kit::OffscreenImage image({140, 40}, kBackground);
  image.Draw([](kit::Canvas& canvas) {
    // Each mark is 15 wide in a 17 pixel step, so neighbours don't overlap; the last one ends at 7
    // * 17 + 2 + 15 = 136, inside the 140 pixel image. Kinds 0 and 7 must leave their places
    // blank.
    for (int kind = 0; kind <= 7; ++kind)
      ChangeArrow(wxRect(kind * 17 + 2, 4, 15, 30), kind).Draw(canvas);
  });
  qv::testing::gui::SaveImage(image.Image(), "change_arrow_kinds_0_to_7");
  struct Probe {
    int kind;
    wxPoint at;  // relative to the mark's rectangle
    wxColour expected;
  } probes[] = {
      {1, {7, 3}, green},        {1, {7, 25}, green},  // the head and the shaft
      {1, {1, 25}, kBackground},                       // beside the shaft
      {2, {7, 25}, kBackground}, {2, {9, 20}, green},  // outlined: hollow, its shaft drawn
      {3, {7, 26}, red},         {3, {7, 3}, red},          {4, {7, 3}, kBackground},
      {5, {7, 15}, green},       {6, {7, 15}, red},         {6, {7, 2}, kBackground},
      {0, {7, 15}, kBackground}, {7, {7, 15}, kBackground},
  };
  // In a 15 by 30 mark the shaft edges are at x = 6 and 9 and the neck is 7 below the top. So (7,
  // 25) is inside the shaft, filled for kind 1 and hollow for kind 2, while (9, 20) is on the
  // right edge line.
  for (const auto& p : probes) {
    EXPECT_EQ(image.Pixel(p.kind * 17 + 2 + p.at.x, 4 + p.at.y), p.expected)
        << "kind " << p.kind << " at " << p.at.x << "," << p.at.y;
  }
}

}  // namespace
