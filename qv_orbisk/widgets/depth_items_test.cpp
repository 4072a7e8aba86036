/*
 * Checks the depth list cells through what they report: parsed numbers, captions, text colours and
 * recorded paint operations. The text helpers are tested on their own first, then the items that
 * build on them. Tests that compare colours use the report items fixture and look the expected
 * colour up by its theme index.
 */
#include "qv_orbisk/widgets/depth_items.h"

#include <gtest/gtest.h>

#include <string>

#include "qv_orbisk/widgets/report_items_fixture.h"

namespace widget {
namespace {

using testing::Color;
using DepthItemsTest = testing::ReportItemsTest;

// Both outputs start at -1, so a refused cell that still wrote something would be noticed. "1#2#3"
// splits at the first "#", and the size is read as 2, up to the second one.
TEST(VolumeChangeTextTest, ReadsOnlyChangeHashSize) {
  struct Case {
    CellValue cell;
    bool ok;
    double change;
    double size;
  };
  const Case cases[] = {
      {std::string("#5"), false, -1, -1},
      {std::string("5"), false, -1, -1},
      {std::string("x#5"), false, -1, -1},
      {std::int64_t{5}, false, -1, -1},
      {std::string("0#0"), true, 0, 0},
      {std::string("-200#1,000"), true, -200, 1000},
      {std::string("300#1500"), true, 300, 1500},
      {std::string("1#2#3"), true, 1, 2},
  };
  for (const Case& c : cases) {
    double change = -1;
    double size = -1;
    const std::string text = cell_value_as_text(c.cell);
    EXPECT_EQ(parse_volume_change(c.cell, change, size), c.ok) << text;
    EXPECT_EQ(change, c.change) << text;
    EXPECT_EQ(size, c.size) << text;
  }
}

// The cell text is data and not a caption: 1234567 gets no separators and 300 no plus sign.
// Decimals of -1 add none to whole numbers, while 2 pads 0.5 to "0.50".
TEST(VolumeChangeTextTest, IsMadeWithoutGroupingOrSign) {
  EXPECT_EQ(cell_value_as_text(make_volume_change_text(-300, 1500, -1)), "-300#1500");
  EXPECT_EQ(cell_value_as_text(make_volume_change_text(0.5, 12.25, 2)), "0.50#12.25");
  EXPECT_EQ(cell_value_as_text(make_volume_change_text(300, 1234567, 0)), "300#1234567");
}

// Colour and caption are switched separately: "falling" takes colour 6 with its change hidden, and
// "no colour by change" shows the change in colour 1.
TEST_F(DepthItemsTest, VolumeChangeCaptionsAndColours) {
  struct Case {
    const char* what;
    bool color_by_change;
    bool show_change;
    CellValue value;
    const char* caption;
    int color;
  };
  const Case cases[] = {
      {"empty level", true, true, std::string("0#0"), "-", 1},
      {"no change", true, true, std::string("0#1500"), "1,500", 1},
      {"change hidden", false, false, std::string("300#1500"), "1,500", 1},
      {"change shown", true, true, std::string("300#1500"), "(+300) 1,500", 5},
      {"emptied level", true, true, std::string("-1500#0"), "(-1,500) -", 6},
      {"falling", true, false, std::string("-300#1500"), "1,500", 6},
      {"no colour by change", false, true, std::string("-300#1500"), "(-300) 1,500", 1},
  };
  for (const Case& c : cases) {
    CVolumnChangeItem item(c.color_by_change, c.show_change, -1);
    item.SetValue(c.value);
    EXPECT_EQ(item.GetCaption(), c.caption) << c.what;
    EXPECT_EQ(item.GetTextColor(), Color(c.color)) << c.what;
    // GetValue must rebuild the very text that was set, whatever the caption leaves out.
    EXPECT_TRUE(cell_value_equals(item.GetValue(), c.value)) << c.what;
  }
}

// An integer cell holds no "#", so both numbers fall back to zero and the caption becomes "-".
// SetValue returns before it picks a colour, so the one from the falling value remains.
TEST_F(DepthItemsTest, ACellWithoutChangeAndSizeResetsButKeepsTheColour) {
  CVolumnChangeItem item(true, true, -1);
  item.SetValue(std::string("-300#1500"));
  ASSERT_EQ(item.GetTextColor(), Color(6));
  item.SetValue(std::int64_t{12});
  EXPECT_EQ(item.GetCaption(), "-");
  EXPECT_EQ(item.GetTextColor(), Color(6));
  const auto clone = item.Clone();
  EXPECT_EQ(clone->GetCaption(), "-");
}

// Half of the 40 inner pixels is 20: the buy bar covers 24 to 44 and ends at the right, the sell
// bar covers 4 to 24 and starts at the left.
TEST_F(DepthItemsTest, BarsGrowFromTheLadderCentre) {
  CellDrawArgs args;
  args.rect = {0, 0, 48, 20};  // inner box 40 pixels wide
  struct Case {
    bool buy;
    CellRect bar;
    int frame_color;
    int fill_color;
  };
  const Case cases[] = {
      {true, {24, 4, 44, 16}, 13, 11},
      {false, {4, 4, 24, 16}, 14, 12},
  };
  for (const Case& c : cases) {
    CPercentageVolRecordItem item(c.buy);
    item.SetValue(0.5);
    CellPaint paint;
    item.OnDrawCaption(args, paint);
    EXPECT_FALSE(paint.draw_text);
    // Must stop the test on a wrong count, as both operations are read by index below. The frame
    // comes first and the fill second.
    ASSERT_EQ(paint.ops.size(), 2u);
    EXPECT_EQ(paint.ops[0].kind, PaintOp::kFrame);
    EXPECT_EQ(paint.ops[0].rect, (CellRect{2, 2, 46, 18}));
    EXPECT_EQ(paint.ops[0].color, darken_color(Color(c.frame_color), 50));
    EXPECT_EQ(paint.ops[1].kind, PaintOp::kFill);
    EXPECT_EQ(paint.ops[1].rect, c.bar);
    EXPECT_EQ(paint.ops[1].color, Color(c.fill_color));
  }
  // Never given a value, the item keeps its fraction of 0 and adds no operation, not even the
  // frame.
  CPercentageVolRecordItem empty(true);
  CellPaint nothing;
  empty.OnDrawCaption(args, nothing);
  EXPECT_TRUE(nothing.ops.empty());
}

TEST_F(DepthItemsTest, ZeroIntegersShowNothing) {
  CBackgroundColorItem<CNumberRecordItem> item;
  item.SetValue(std::int64_t{0});
  EXPECT_EQ(item.GetCaption(), "");
  item.SetValue(std::int64_t{12345});
  EXPECT_EQ(item.GetCaption(), "12,345");
  // The clone must carry the value along as well as the type.
  EXPECT_EQ(item.Clone()->GetCaption(), "12,345");
}

}  // namespace
}  // namespace widget
