/*
 * Checks the label row layout with plain sizes and the wording and colours of changes. A table of
 * rows, run as one parameterised test, covers the horizontal placement in each mode and the ways a
 * row can end early; separate tests cover vertical centring and the reuse of a result.
 */
#include "qv_orbisk/widgets/label_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace widget {
namespace {

// The box is given as left, top, right, bottom. The lefts are absolute and include the box's own
// left edge, while the width is counted from that edge.
struct RowCase {
  const char* name;
  std::vector<LabelExtent> sizes;
  LabelBox box;
  int mode;
  std::vector<int> lefts;  // of the drawn labels
  int width;
  int height;
};

class LabelRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(LabelRowTest, PlacesLabels) {
  const RowCase& c = GetParam();
  const LabelRowLayout layout = lay_out_label_row(c.sizes, c.box, c.mode);
  std::vector<int> lefts;
  for (const auto& origin : layout.origins) lefts.push_back(origin.x);
  EXPECT_EQ(lefts, c.lefts);
  EXPECT_EQ(layout.drawn(), static_cast<int>(c.lefts.size()));
  EXPECT_EQ(layout.width, c.width);
  EXPECT_EQ(layout.height, c.height);
}

// In JustifyNarrowGap the gap is (110 - 100 - 3) / 1 = 7, which puts the second label at 57. In
// JustifyTooNarrowKeeps3 the labels need 103 of 102 pixels, so the gap stays 3 and the second
// label falls out. The right-aligned row starts at 400 - 103 = 297. The last case draws nothing
// yet reports height 20, as the height is measured before any label is placed.
INSTANTIATE_TEST_SUITE_P(
    Modes, LabelRowTest,
    ::testing::Values(
        RowCase{"Empty", {}, {0, 0, 400, 20}, kLabelsJustify, {}, 0, 0},
        RowCase{"JustifyOneLabel", {{50, 10}}, {0, 0, 400, 20}, kLabelsJustify, {0}, 50, 10},
        // (400 - 100 - 3) / 1 = 297 is clamped to 80.
        RowCase{"JustifyGapClampedTo80", {{50, 10}, {50, 10}}, {0, 0, 400, 20}, kLabelsJustify,
                {0, 130}, 180, 10},
        RowCase{"JustifyNarrowGap", {{50, 10}, {50, 10}}, {0, 0, 110, 20}, kLabelsJustify,
                {0, 57}, 107, 10},
        RowCase{"JustifyTooNarrowKeeps3", {{50, 10}, {50, 10}}, {0, 0, 102, 20}, kLabelsJustify,
                {0}, 50, 10},
        // (300 - 90) / 4 = 52 before, between and after.
        RowCase{"SpreadGap52", {{30, 10}, {30, 10}, {30, 10}}, {0, 0, 300, 20}, kLabelsSpread,
                {52, 134, 216}, 246, 10},
        RowCase{"LeftFromTheBoxLeft", {{20, 10}, {30, 10}}, {10, 5, 200, 40}, kLabelsLeft,
                {10, 33}, 53, 10},
        // The last label reaches the right edge in this mode, so it is left out.
        RowCase{"RightLastLabelReachesEdge", {{50, 10}, {50, 10}}, {0, 0, 400, 20}, kLabelsRight,
                {297}, 347, 10},
        // The second label would end exactly at the right edge: neither it nor the
        // small one after it is drawn.
        RowCase{"ReachingRightEdgeEndsRow", {{50, 10}, {50, 10}, {5, 10}}, {0, 0, 103, 20},
                kLabelsLeft, {0}, 50, 10},
        RowCase{"ReachingBottomEdgeNotDrawn", {{50, 20}}, {0, 0, 400, 20}, kLabelsLeft, {}, 0,
                20}),
    [](const auto& info) { return std::string(info.param.name); });

// The second label is 9 high in a row of 16, so it moves down by (16 - 9) / 2 = 3 in whole pixels.
// The first keeps the box top of 4.
TEST(LabelRowTest, CentresShorterLabelsOnTheTallest) {
  const LabelRowLayout layout = lay_out_label_row({{10, 16}, {10, 9}}, {0, 4, 100, 40}, 0);
  ASSERT_EQ(layout.drawn(), 2);
  EXPECT_EQ(layout.origins[0].y, 4);
  EXPECT_EQ(layout.origins[1].y, 4 + 3);
  EXPECT_EQ(layout.height, 16);
}

// The second call has no labels and returns early, so the origins and sizes of the first must have
// been cleared before that.
TEST(LabelRowTest, ReusedResultStartsAfresh) {
  LabelRowLayout layout;
  lay_out_label_row({{10, 10}, {10, 10}}, {0, 0, 100, 20}, 0, layout);
  lay_out_label_row({}, {0, 0, 100, 20}, 0, layout);
  EXPECT_EQ(layout.drawn(), 0);
  EXPECT_EQ(layout.width, 0);
  EXPECT_EQ(layout.height, 0);
}

TEST(ChangeTextTest, SignedTextsAndColours) {
  struct Case {
    double value;
    int precision;
    const char* text;
    const char* percent;
    int color;
  };
  // The colours are theme indices: 1 for plain text, 5 for up and 6 for down. The precision of -1
  // keeps 1.25 as it is.
  const Case cases[] = {
      {0, 2, "-", "-", 1},
      {-0.5, 2, "-0.50", "-0.50%", 6},
      {1234.5, 1, "+1,234.5", "+1,234.5%", 5},
      {2.5, 2, "+2.50", "+2.50%", 5},
      {1.25, -1, "+1.25", "+1.25%", 5},
      // Too small to show, yet it takes the up colour.
      {1e-9, 2, "-", "-", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(change_text(c.value, c.precision), c.text);
    EXPECT_EQ(percent_change_text(c.value, c.precision), c.percent);
    EXPECT_EQ(change_color_index(c.value), c.color);
  }
}

}  // namespace
}  // namespace widget
