/*
 * Checks loading and saving of the level lists, then the percentage text and the two colour
 * helpers. A saved list makes one round trip through an in-memory node, while damaged or partial
 * sections are given as XML markup and go through LoadXml, which positions the document on its
 * root element before it builds a loading exchange there. Lists are compared whole, so a skipped,
 * extra or reordered level fails the case.
 */
#include "qv_orbisk/chart/drawing/level_list.h"

#include <gtest/gtest.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/common/xml_prop_exchange.h"

namespace {

template <typename Level, typename Exchange>
std::vector<Level> LoadXml(const std::string& markup, Exchange exchange, std::uint32_t missing) {
  XmlDocument doc;
  EXPECT_TRUE(doc.set_document(markup)) << markup;
  doc.reset_position();
  EXPECT_TRUE(doc.find_element());
  XmlPropExchange px(doc, doc.current(), true);
  std::vector<Level> levels = {Level{}};  // loading replaces what was there
  exchange(px, "Ratio", levels, missing);
  return levels;
}

TEST(LevelListTest, RatioListsRoundTripAndLoadDamagedSectionsSafely) {
  // The third colour is 0, which is neither the marker for the line colour nor a missing one, so
  // it must come back as 0.
  std::vector<RatioLevel> saved = {{kLineColorLevel, 0.382f}, {0xFF102030, 1.3826f}, {0, 2}};
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(node, false);
  exchange_ratio_levels(store, "Ratio", saved, 0);
  std::vector<RatioLevel> loaded;
  kit::MemoryPropExchange load(node, true);
  // This fallback differs from the three saved colours, so a colour lost on the way would show.
  exchange_ratio_levels(load, "Ratio", loaded, 0xFF00FF00);
  EXPECT_EQ(loaded, saved);

  // In the first case 16777215 is 0x00FFFFFF, the line colour marker, and 4278190335 is
  // 0xFF0000FF.
  const struct {
    const char* name;
    const char* markup;
    std::vector<RatioLevel> levels;
  } cases[] = {
      {"the saved form",
       R"(<O><Ratio Val="0.5" Col="16777215"/><Ratio Val="1" Col="4278190335"/></O>)",
       {{kLineColorLevel, 0.5f}, {0xFF0000FF, 1}}},
      // No "Col": the colour handed in (the loaded line colour).
      {"no colour", R"(<O><Ratio Val="0.618"/></O>)", {{0xFF2E8B57, 0.618f}}},
      {"unreadable colour", R"(<O><Ratio Val="2" Col="red"/></O>)", {{0, 2}}},
      // Without a value, or with one that is no finite float, no level.
      {"no value", R"(<O><Ratio Col="5"/><Ratio Val="1"/></O>)", {{0xFF2E8B57, 1}}},
      {"values out of reach",
       R"(<O><Ratio Val="nan"/><Ratio Val="inf"/><Ratio Val="1e39"/><Ratio Val="x"/></O>)",
       {}},
      {"no list", "<O/>", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadXml<RatioLevel>(c.markup, exchange_ratio_levels, 0xFF2E8B57), c.levels);
  }
}

TEST(LevelListTest, IntervalListsCountOneForAMissingValue) {
  const auto levels = LoadXml<IntervalLevel>(
      R"(<O><Ratio Val="21" Col="255"/><Ratio Col="16777215"/><Ratio Val="8"/></O>)",
      exchange_interval_levels, kLineColorLevel);
  const std::vector<IntervalLevel> expected = {
      {255, 21}, {kLineColorLevel, 1}, {kLineColorLevel, 8}};
  EXPECT_EQ(levels, expected);
}

TEST(LevelListTest, RatiosAreLabelledAsPercentages) {
  EXPECT_EQ(ratio_percent_text(0.382f), "38.2%");
  // 1.3826 times 100 is 138.26, which one decimal rounds up to 138.3.
  EXPECT_EQ(ratio_percent_text(1.3826f), "138.3%");
  EXPECT_EQ(ratio_percent_text(2), "200.0%");
  EXPECT_EQ(ratio_percent_text(0), "0.0%");
  EXPECT_EQ(level_color(kLineColorLevel, 0xFF2E8B57), 0xFF2E8B57u);
  EXPECT_EQ(level_color(0x00000000, 0xFF2E8B57), 0u);
  EXPECT_EQ(with_alpha(0xFF2E8B57), 0xC02E8B57u);
}

}  // namespace
