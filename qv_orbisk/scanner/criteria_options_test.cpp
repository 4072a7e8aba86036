/*
 * Tests three things: the process-wide list of ticked criteria, the positions computed for one
 * page of check boxes, and the pages a market shows. The layout test passes small groups and a
 * title function to the layout call and compares complete coordinates, so a change to spacing or
 * numbering shows up as a wrong number.
 */
#include "qv_orbisk/scanner/criteria_options.h"

#include <gtest/gtest.h>

namespace {

using Keys = std::vector<std::string>;

TEST(CriteriaOptions, ChosenKeysFollowTheTickingOrder) {
  // The object is shared by the whole process, so clearing it first keeps the test independent of
  // what ran before.
  auto& options = CriteriaOptions::instance();
  options.Clear();
  options.Toggle("A", true);
  options.Toggle("B", true);
  options.Toggle("A", false);
  EXPECT_EQ(options.GetChosen(), Keys{"B"});
  options.Toggle("A", true);
  EXPECT_EQ(options.GetChosen(), (Keys{"B", "A"}));
  // Neither an empty key nor unticking a key that is not in the list may disturb the order.
  options.Toggle("", true);
  options.Toggle("C", false);
  EXPECT_EQ(options.GetChosen(), (Keys{"B", "A"}));
  options.SetIdOffset(7);
  options.Clear();  // what Cancel does
  EXPECT_TRUE(options.GetChosen().empty());
  EXPECT_EQ(options.GetIdOffset(), 0);
}

TEST(CriteriaPageLayout, GroupsTakeTwoColumnsAndEmptyGroupsNoRoom) {
  const std::vector<ScreenerGroup> groups = {
      {"", "g1", "Three", {"a", "b", "c"}, {}},
      {"", "g2", "Unavailable", {"x", "y"}, {}},
      {"", "g3", "Two", {"d", "hidden", "e"}, {}},
      {"", "g4", "One", {"f"}, {}},
  };
  // An empty title marks a criterion the market lacks: group g2 loses both of its criteria and g3
  // its middle one.
  const auto title = [](const std::string& key) {
    return key == "x" || key == "y" || key == "hidden" ? std::string() : "T" + key;
  };
  const auto page = layout_criteria_page(groups, title, 4);
  ASSERT_EQ(page.entries.size(), 3u);
  struct Want {
    const char* label;
    int labelY;
    std::vector<std::tuple<int, std::string, int, int>> boxes;  // id, key, x, y
  };
  // With offset 4 the first id is 1001 + 4 = 1005. "hidden" uses up neither an id nor a column, so
  // "e" sits right beside "d". The last row starts at 150 and is 20 high, which gives the height
  // of 170.
  const std::vector<Want> want = {
      // Three criteria on two rows; the next label 10 below the second row's bottom.
      {"Three", 10, {{1005, "a", 25, 30}, {1006, "b", 335, 30}, {1007, "c", 25, 50}}},
      {"Two", 80, {{1008, "d", 25, 100}, {1009, "e", 335, 100}}},
      {"One", 130, {{1010, "f", 25, 150}}},
  };
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& entry = page.entries[i];
    EXPECT_EQ(entry.label, want[i].label);
    EXPECT_EQ(entry.labelY, want[i].labelY) << want[i].label;
    ASSERT_EQ(entry.boxes.size(), want[i].boxes.size());
    for (std::size_t b = 0; b < entry.boxes.size(); ++b) {
      const auto& [id, key, x, y] = want[i].boxes[b];
      EXPECT_EQ(entry.boxes[b].id, id);
      EXPECT_EQ(entry.boxes[b].key, key);
      EXPECT_EQ(entry.boxes[b].caption, "T" + key);
      EXPECT_EQ(entry.boxes[b].x, x) << key;
      EXPECT_EQ(entry.boxes[b].y, y) << key;
    }
  }
  EXPECT_EQ(page.boxCount, 6);
  EXPECT_EQ(page.height, 170);
  EXPECT_EQ(layout_criteria_page({}, title, 0).height, 0);
}

TEST(CriteriaPages, TwoMarketsShowTechnicalAndPriceOnly) {
  using P = CriteriaPage;
  for (int market : {3, 5})
    EXPECT_EQ(criteria_pages(market), (std::vector<P>{P::Technical, P::Price}));
  for (int market : {0, 1, 2, 16})
    EXPECT_EQ(criteria_pages(market),
              (std::vector<P>{P::Fundamental, P::Technical, P::Consensus, P::Price}));
}

}  // namespace
