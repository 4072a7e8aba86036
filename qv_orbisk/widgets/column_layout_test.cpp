/*
 * Checks capturing a column layout, applying one, and the two as a round trip. Item indices differ
 * from positions in the capture test, so a mix-up of the two would show.
 */
#include "qv_orbisk/widgets/column_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace widget {
namespace {

// Column 1 is hidden and drops out; the rest stay in collection order 3, 0, 2. Descending on 0
// becomes 1, ascending on 2 becomes -1, and column 3 has no key and gets 0.
TEST(ColumnLayout, CaptureTakesVisibleColumnsWithTheirSort) {
  const std::vector<LayoutColumn> columns = {{3, true, 50}, {1, false, 60}, {0, true, 70},
                                             {2, true, 80}};
  EXPECT_EQ(CaptureColumnLayout(columns, {{0, false}, {2, true}}),
            (ColumnLayout{{50, 3, 0}, {70, 0, 1}, {80, 2, -1}}));
  EXPECT_EQ(CaptureColumnLayout(columns, {}), (ColumnLayout{{50, 3, 0}, {70, 0, 0}, {80, 2, 0}}));
  EXPECT_TRUE(CaptureColumnLayout({{0, false, 10}}, {}).empty());
}

// In the third case the layout lists 2 before 0, but the columns are walked 0, 1, 2, so the key of
// 0 is set first and then replaced by that of 2. In the fourth, item 7 matches no column, so its
// sort never reaches the order.
TEST(ColumnLayout, ApplyShowsListedHidesOthersAndTakesTheLastSort) {
  struct Case {
    const char* name;
    ColumnLayout layout;
    std::vector<LayoutColumn> columns_after;
    std::vector<LayoutSortKey> sort_after;
    bool applied;
  } cases[] = {
      {"empty layout changes nothing", {}, {{0, true, 10}, {1, false, 20}, {2, true, 30}},
       {{2, false}}, false},
      {"listed shown with width, others hidden, sort reset",
       {{99, 1, 0}},
       {{0, false, 10}, {1, true, 99}, {2, false, 30}},
       {},
       true},
      {"the last sorted entry in collection order wins",
       {{11, 2, -1}, {12, 0, 1}},
       {{0, true, 12}, {1, false, 20}, {2, true, 11}},
       {{2, true}},
       true},
      {"entries of unknown columns are ignored",
       {{5, 7, 1}, {6, 0, 0}},
       {{0, true, 6}, {1, false, 20}, {2, false, 30}},
       {},
       true},
  };
  for (const Case& c : cases) {
    std::vector<LayoutColumn> columns = {{0, true, 10}, {1, false, 20}, {2, true, 30}};
    // Starts with a key, so that an order emptied by the call differs from one left untouched.
    // Columns and order are rebuilt per case because the call changes both.
    std::vector<LayoutSortKey> sort = {{2, false}};
    EXPECT_EQ(ApplyColumnLayout(c.layout, columns, sort), c.applied) << c.name;
    EXPECT_EQ(columns, c.columns_after) << c.name;
    EXPECT_EQ(sort, c.sort_after) << c.name;
  }
}

TEST(ColumnLayout, CaptureThenApplyRestoresAfterHidingEverything) {
  std::vector<LayoutColumn> columns = {{0, true, 10}, {1, false, 20}, {2, true, 30}};
  std::vector<LayoutSortKey> sort = {{0, true}};
  const ColumnLayout captured = CaptureColumnLayout(columns, sort);
  const std::vector<LayoutColumn> original = columns;

  // Hiding leaves the widths in place. Column 1 was hidden at capture and is not in the layout, so
  // its width of 20 is equal afterwards because nothing wrote to it.
  for (LayoutColumn& c : columns) c.visible = false;
  sort.clear();
  ASSERT_TRUE(HasNoVisibleColumn(columns));
  ASSERT_TRUE(ApplyColumnLayout(captured, columns, sort));
  EXPECT_EQ(columns, original);
  EXPECT_EQ(sort, (std::vector<LayoutSortKey>{{0, true}}));
  EXPECT_FALSE(HasNoVisibleColumn(columns));
}

}  // namespace
}  // namespace widget
