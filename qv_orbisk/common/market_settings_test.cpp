/*
 * Checks the market table of MarketSettings through its public calls: the built-in rows and their
 * order, lookup by id, stored items laid over single rows, the loaded flags, and a round trip
 * through the application store. Tests either load items from an in-memory tree with exchange, or
 * copy the table with get_markets, change the copy and hand it back with set_markets. The
 * application store is shared by the whole process, so the one test that needs it opens and closes
 * it itself.
 */
#include "qv_orbisk/common/market_settings.h"

#include <gtest/gtest.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/profile_store.h"
#include "testing/temp_folder.h"

namespace {

// A stored "Market" list in memory, in the form the exchange reads.
std::shared_ptr<kit::PropNode> StoredList(
    const std::vector<std::map<std::string, kit::PropValue>>& items) {
  auto root = std::make_shared<kit::PropNode>();
  auto list = std::make_shared<kit::PropNode>();
  list->values["Count"] = static_cast<long long>(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto item = std::make_shared<kit::PropNode>();
    for (const auto& [key, value] : items[i]) item->values[key] = value;
    // Items are numbered from 0 without gaps: two items give Item0 and Item1 beside a Count of 2.
    list->sections["Item" + std::to_string(i)] = item;
  }
  root->sections["Market"] = list;
  return root;
}

// Reduces a table to its ids, so that one comparison checks both which markets are present and
// their order.
std::vector<int> Ids(const std::vector<MarketInfo>& markets) {
  std::vector<int> ids;
  for (const auto& m : markets) ids.push_back(m.get_id());
  return ids;
}

TEST(MarketSettings, BuiltInTableIsAllActiveInItsOrder) {
  MarketSettings settings;
  const auto active = settings.get_active_markets();
  // The order is not numeric (5 stands between 1 and 2, 16 before 15), so sorting the table by id
  // would fail here.
  EXPECT_EQ(Ids(active), (std::vector<int>{0, 1, 5, 2, 7, 8, 9, 16, 15, 17, 3}));
  EXPECT_EQ(Ids(settings.get_default_markets()), Ids(active));
  const auto bursaDt = settings.find_market(5);
  EXPECT_EQ(bursaDt.get_short_name(), "BURSA DT");
  EXPECT_EQ(bursaDt.get_suffix(), "bs");
  EXPECT_EQ(bursaDt.get_unit(), 1);
  EXPECT_EQ(settings.find_market(0).get_unit(), 1000);
  EXPECT_EQ(settings.find_market(17).get_name(), "Nyse American Stock Exchange Equities");
}

TEST(MarketSettings, UnknownMarketGivesTheEmptyInactiveEntry) {
  MarketSettings settings;
  // 4 and 6 are gaps in the built-in ids, and 2046 is one below the id that the empty entry itself
  // carries.
  for (const int id : {4, 6, 2046, -1}) {
    const auto m = settings.find_market(id);
    EXPECT_EQ(m.get_id(), 2047);
    EXPECT_EQ(m.get_code(), "");
    EXPECT_EQ(m.get_short_name(), "");
    EXPECT_EQ(m.get_unit(), 1);
    EXPECT_EQ(m.is_active(), 0);
    EXPECT_FALSE(settings.is_market_active(id));
  }
}

TEST(MarketSettings, CodePrefixIsTheCodeBeforeItsLastUnderscore) {
  // Only the last underscore cuts: BURSA_DERIVATIVE_EXCH_DT loses just _DT and is lowercased. With
  // no underscore, or with one as the first character, nothing stands before the cut and the
  // prefix is empty.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SGX_EXCH", "sgx"},           {"BURSA_DERIVATIVE_EXCH_DT", "bursa_derivative_exch"},
      {"NYSE_MKT_EXCH", "nyse_mkt"}, {"WORLD_EXCH", "world"},
      {"NOUNDERSCORE", ""},          {"_X", ""},
  };
  for (const auto& [code, prefix] : cases)
    EXPECT_EQ(MarketInfo(1, "", "", "", code, 1, 1).get_code_prefix(), prefix) << code;
}

TEST(MarketSettings, StoredItemsAdjustOnlyTheirOwnKnownRows) {
  struct Case {
    const char* label;
    std::vector<std::map<std::string, kit::PropValue>> items;
    int id;
    int unit;
    int active;
  };
  using V = kit::PropValue;
  // A missing or unreadable value takes a fixed default, not the row's built-in value: market 0
  // starts with unit 1000, yet an item holding only its id brings it to 1. An item without an id
  // must not be taken for market 0, so there the unit stays 1000.
  const std::vector<Case> cases = {
      {"Thailand off, lot 500",
       {{{"Id", V(7LL)}, {"Lot", V(500LL)}, {"Active", V(false)}}},
       7,
       500,
       0},
      {"only an id takes the defaults", {{{"Id", V(0LL)}}}, 0, 1, 1},
      {"an unknown id changes nothing", {{{"Id", V(4LL)}, {"Lot", V(9LL)}}}, 4, 1, 0},
      {"no id is no market", {{{"Lot", V(9LL)}, {"Active", V(false)}}}, 0, 1000, 1},
      {"unreadable values take the defaults",
       {{{"Id", V(2LL)}, {"Lot", V(std::string("many"))}, {"Active", V(std::string("?"))}}},
       2,
       1,
       1},
  };
  for (const auto& c : cases) {
    MarketSettings settings;
    kit::MemoryPropExchange px(StoredList(c.items), true);
    settings.exchange(px);
    const auto m = settings.find_market(c.id);
    EXPECT_EQ(m.get_unit(), c.unit) << c.label;
    EXPECT_EQ(m.is_active(), c.active) << c.label;
    // Every other row is as built, and the order never changes.
    const auto markets = settings.get_markets();
    const auto defaults = settings.get_default_markets();
    // A mismatch has to end the test here, since the loop below pairs the two tables by index.
    ASSERT_EQ(Ids(markets), Ids(defaults)) << c.label;
    for (std::size_t i = 0; i < markets.size(); ++i) {
      // For the unknown id 4 no row is skipped, so the whole table is compared with the defaults.
      if (markets[i].get_id() == c.id) continue;
      EXPECT_EQ(markets[i].get_unit(), defaults[i].get_unit()) << c.label;
      EXPECT_EQ(markets[i].is_active(), defaults[i].is_active()) << c.label;
    }
  }
}

TEST(MarketSettings, LoadedFlagsCountOnlyForActiveMarkets) {
  MarketSettings settings;
  auto markets = settings.get_markets();
  // Leaves 7 and 3 as the only active markets, so the answer must turn true after exactly these
  // two are marked, although the inactive ones are never loaded.
  for (auto& m : markets)
    if (m.get_id() != 7 && m.get_id() != 3) m.set_active(0);
  settings.set_markets(markets);
  EXPECT_FALSE(settings.all_active_markets_loaded());
  settings.mark_market_loaded(7);
  settings.mark_market_loaded(4);  // not in the table: nothing happens
  EXPECT_FALSE(settings.all_active_markets_loaded());
  settings.mark_market_loaded(3);
  EXPECT_TRUE(settings.all_active_markets_loaded());
  // An empty table has no active market left to wait for, so the answer is true.
  settings.set_markets({});
  EXPECT_TRUE(settings.all_active_markets_loaded());
}

using MarketSettingsStoreTest = qv::testing::TempHomeTest;

TEST_F(MarketSettingsStoreTest, SaveAndLoadThroughTheApplicationStore) {
  MarketSettings fresh;
  // Without an application store nothing can be read or written.
  kit::ProfileStore::CloseApplication();
  EXPECT_FALSE(fresh.load());
  EXPECT_FALSE(fresh.save());

  kit::ProfileStore::OpenApplication("Quorvex Orbisk");
  EXPECT_TRUE(fresh.load()) << "no stored section is no failure";
  EXPECT_EQ(fresh.get_active_markets().size(), 11u);

  auto markets = fresh.get_markets();
  // The indexes are positions in the table, not ids: position 4 holds market 7, which the checks
  // after loading look up by id.
  markets[4].set_active(0);  // SET
  markets[1].set_unit(250);  // BURSA
  markets[0].set_loaded(1);  // never stored
  fresh.set_markets(markets);
  ASSERT_TRUE(fresh.save());

  // A new store reads the file that the save wrote.
  kit::ProfileStore::OpenApplication("Quorvex Orbisk");
  EXPECT_TRUE(kit::ProfileStore::Application().HasSection("MarketSetting"));
  // A second object is used so that the values can only come from the store, not from what fresh
  // still holds.
  MarketSettings loaded;
  ASSERT_TRUE(loaded.load());
  EXPECT_FALSE(loaded.is_market_active(7));
  EXPECT_EQ(loaded.find_market(1).get_unit(), 250);
  EXPECT_EQ(loaded.find_market(0).is_loaded(), 0);
  // The 11 built-in markets less the one switched off before saving.
  EXPECT_EQ(loaded.get_active_markets().size(), 10u);
  // Closed again so that no later test in this process finds the store open.
  kit::ProfileStore::CloseApplication();
  EXPECT_EQ(&MarketSettings::instance(), &MarketSettings::instance());
}

}  // namespace
