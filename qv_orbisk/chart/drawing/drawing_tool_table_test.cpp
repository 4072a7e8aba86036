/*
 * Checks the tool table against itself and against the figure registry. The first test walks every
 * row and looks it up both ways, by command and by key; the second compares chosen rows with
 * literal values and tries commands and a key that have no row.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"

namespace {

TEST(DrawingToolTableTest, EveryFigureRowNamesARegisteredToolAndTheCommandRowsNone) {
  const auto table = drawing_tool_table();
  ASSERT_EQ(table.size(), 45u);
  std::set<int> favourites;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const DrawingToolEntry& row = table[i];
    EXPECT_EQ(row.command, 13001 + static_cast<int>(i));
    favourites.insert(row.favouriteIcon);
    const bool figure = is_figure_tool(row.command);
    // A figure row that the registry does not know would start a drawing
    // that ends at once; a command row must never make a figure.
    EXPECT_EQ(create_drawing_object(row.key) != nullptr, figure) << row.key;
    EXPECT_EQ(drawing_tool_command(row.key), row.command) << row.key;
    // Comparing addresses shows that the lookup returns the table's own row and not a copy.
    EXPECT_EQ(find_drawing_tool(row.command), &row);
  }
  // Every favourite icon 12349-12393 once.
  EXPECT_EQ(favourites.size(), 45u);
  // The range from 12349 to 12393 holds exactly 45 numbers, so 45 distinct icons with these two as
  // lowest and highest leave no gap.
  EXPECT_EQ(*favourites.begin(), 12349);
  EXPECT_EQ(*favourites.rbegin(), 12393);
}

TEST(DrawingToolTableTest, RowsCaptionsAndTheCrossedFavouriteIcons) {
  struct Case {
    int command;
    const char* key;
    const char* caption;
    int icon, favourite;
  };
  // The samples take in both ends of the table and the crossed rows: 13018 has favourite icon
  // 12368, while the later 13021 has the lower 12365.
  const Case cases[] = {
      {13001, "Arrow", "Arrow", 10133, 12389},
      {13010, "FiboRetracement", "Fibonacci Retracement (Alt + R)", 10124, 12357},
      {13018, "RegressionLinear", "Linear Regression", 10108, 12368},
      {13021, "GannFan", "Gann Fan", 10121, 12365},
      {13023, "AndrewPitchFork", "Andrew's Pitchfork", 10136, 12367},
      {13033, "Text", "Text (Alt + D)", 10102, 12380},
      {13045, "Redo", "Redo (Alt + X)", 10109, 12393},
  };
  for (const Case& c : cases) {
    const DrawingToolEntry* row = find_drawing_tool(c.command);
    ASSERT_NE(row, nullptr) << c.command;
    EXPECT_STREQ(row->key, c.key);
    EXPECT_STREQ(row->caption, c.caption);
    EXPECT_EQ(row->icon, c.icon);
    EXPECT_EQ(row->favouriteIcon, c.favourite);
  }
  // These are the nearest commands outside the table on either side, where an index would first
  // run out of bounds.
  EXPECT_EQ(find_drawing_tool(13000), nullptr);
  EXPECT_EQ(find_drawing_tool(13046), nullptr);
  EXPECT_EQ(drawing_tool_key(13046), "");
  EXPECT_EQ(drawing_tool_command("fiboretracement"), 0);
}

}  // namespace
