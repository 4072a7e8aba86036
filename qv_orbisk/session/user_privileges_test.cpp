/*
 * Checks the privilege questions with tables of accounts. A row lists the granted bit numbers,
 * Bits turns them into texts, and Session feeds these through SetPrivileges into a fresh pair of
 * options and privileges. No row uses the shared instance, so rows cannot influence each other.
 * Market questions share one row type and run through Check, while the other tests loop over row
 * types of their own. The last tests cover the summary index chosen at login and the tooltips.
 */
#include "qv_orbisk/session/user_privileges.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/session/privilege_bits_fixture.h"
#include "qv_orbisk/session/user_options.h"

namespace {

using qv::testing::PrivilegeBits;
std::string Bits(const std::vector<int>& bits) { return PrivilegeBits(bits); }

// With the edition last, a row may leave it out and get 0.
struct Account {
  std::vector<int> features;
  std::vector<int> data;
  int edition = 0;
};

// Options and privileges of one account.
struct Session {
  explicit Session(const Account& a) : privileges(options, a.edition) {
    // The profile does not affect the answers checked through a Session: it only steers the choice
    // of summary index, which has its own test.
    privileges.SetPrivileges(Bits(a.features), Bits(a.data), "QV_SG");
  }
  // Must stay declared before privileges: members are built in this order, and the constructor of
  // privileges takes a reference to the options.
  OptionManagerImpl options;
  UserPrivileges privileges;
};

using MarketQuestion = bool (UserPrivileges::*)(int) const;

struct MarketCase {
  const char* question;
  MarketQuestion ask;
  Account account;
  int market;
  bool expected;
};

// A wrong row is reported with both of its bit texts and the loop goes on, so one run shows every
// failing row.
void Check(const std::vector<MarketCase>& cases) {
  for (const auto& c : cases) {
    Session s(c.account);
    EXPECT_EQ((s.privileges.*c.ask)(c.market), c.expected)
        << c.question << " market " << c.market << " data " << Bits(c.account.data) << " features "
        << Bits(c.account.features);
  }
}

TEST(UserPrivileges, BitTexts) {
  struct Case {
    std::string features, data;
    int edition, bit;
    bool feature, data_bit;
  };
  // Each row asks one bit number of both texts. In the "1NULL" row position 0 holds '1' and the
  // text is not exactly "NULL", so the data bit is granted.
  const Case cases[] = {
      {"0000010000", "", 0, 5, true, false},
      {"0000010000", "", 0, 10, false, false},   // text too short
      {"000002", "000002", 0, 5, false, false},  // only '1' grants
      {"", "NULL", 0, 0, false, false},
      {"1", "NULL", 0, 0, true, false},  // "NULL" denies every data bit
      {"", "1NULL", 0, 0, false, true},
      {"", "", 0, -1, false, false},
      {Bits({31}), Bits({31}), 0, 31, false, true},  // feature 31 is the edition
      {"", "", 1, 31, true, false},
  };
  for (const auto& c : cases) {
    OptionManagerImpl options;
    UserPrivileges p(options, c.edition);
    p.SetPrivileges(c.features, c.data, "");
    EXPECT_EQ(p.HasPrivilege(c.bit), c.feature) << c.features << " bit " << c.bit;
    EXPECT_EQ(p.HasDataPrivilege(c.bit), c.data_bit) << c.data << " bit " << c.bit;
  }
}

TEST(UserPrivileges, FeatureQuestions) {
  struct Case {
    Account account;
    bool restricted, scripts, price_download, ta_scan_0, ta_scan_2, trade_5, trade_4;
  };
  // Feature 5 takes price download away and feature 22 gives it back. In the last row feature 14
  // opens the scan for market 0 but not 2, and data bit 56 opens trading for broker 5 but not 4.
  const Case cases[] = {
      {{{}, {}}, false, false, true, false, false, false, false},
      {{{5}, {}}, true, false, false, false, false, false, false},
      {{{5, 22}, {}}, true, false, true, false, false, false, false},
      {{{10, 14}, {56}}, false, true, true, true, false, true, false},
  };
  for (const auto& c : cases) {
    Session s(c.account);
    const auto& p = s.privileges;
    SCOPED_TRACE(Bits(c.account.features));
    EXPECT_EQ(p.HasPrivilege5(), c.restricted);
    EXPECT_EQ(p.HasCustomScriptPrivilege(), c.scripts);
    EXPECT_EQ(p.HasPriceDownloadPrivilege(), c.price_download);
    EXPECT_EQ(p.HasTaScanPrivilege(0), c.ta_scan_0);
    EXPECT_EQ(p.HasTaScanPrivilege(2), c.ta_scan_2);
    EXPECT_EQ(p.HasTradePrivilege(5), c.trade_5);
    EXPECT_EQ(p.HasTradePrivilege(4), c.trade_4);
  }
}

TEST(UserPrivileges, MarketDataBits) {
  auto B0 = &UserPrivileges::HasMarketBit0, B1 = &UserPrivileges::HasMarketBit1,
       B2 = &UserPrivileges::HasMarketBit2, B4 = &UserPrivileges::HasMarketBit4,
       B5 = &UserPrivileges::HasMarketBit5;
  // The numbers are block base plus offset: market 15 starts at 96, so its bit 2 is 98, and bit 5
  // of market 2 is 80 + 5 = 85. Markets 4 and 2047 have no block, so bits granted to market 0 must
  // not help them.
  Check({
      {"bit0", B0, {{}, {0}}, 0, true},
      {"bit0", B0, {{}, {16}}, 1, true},
      {"bit0", B0, {{}, {80}}, 2, true},
      {"bit0", B0, {{}, {48}}, 5, true},
      {"bit0", B0, {{}, {64}}, 7, true},
      {"bit0", B0, {{}, {32}}, 8, true},
      {"bit0", B0, {{}, {112}}, 9, true},
      {"bit0", B0, {{}, {96}}, 16, true},
      {"bit0", B0, {{}, {}}, 3, true},  // world indices need no bit
      {"bit0", B0, {{}, {0}}, 4, false},
      {"bit1", B1, {{}, {17}}, 1, true},
      {"bit1", B1, {{}, {16}}, 1, false},
      {"bit1", B1, {{}, {}}, 3, true},
      {"bit2", B2, {{}, {2}}, 0, true},
      {"bit2", B2, {{}, {98}}, 15, true},
      {"bit2", B2, {{}, {0, 1, 2, 4}}, 3, false},
      {"bit4", B4, {{}, {20}}, 1, true},
      {"bit4", B4, {{}, {}}, 3, false},
      {"bit4", B4, {{}, {4}}, 2047, false},
      {"bit5", B5, {{}, {10}}, 0, true},
      {"bit5", B5, {{}, {5}}, 0, false},  // market 0's estimates are bit 10
      {"bit5", B5, {{13}, {}}, 0, true},
      {"bit5", B5, {{}, {21}}, 1, true},
      {"bit5", B5, {{30}, {}}, 1, true},
      {"bit5", B5, {{30}, {}}, 2046, true},
      {"bit5", B5, {{}, {10}}, 2046, true},
      {"bit5", B5, {{}, {85}}, 2, true},
      {"bit5", B5, {{}, {101}}, 17, true},
      {"bit5", B5, {{}, {}}, 3, false},
  });
}

TEST(UserPrivileges, MarketAccess) {
  auto Basic = &UserPrivileges::HasBasicMarketAccess, Data = &UserPrivileges::HasMarketDataAccess,
       Access = &UserPrivileges::CanAccessMarket;
  // One account can get different answers from the three questions. Bit 16 satisfies the data
  // question for market 0 but fails the access question. Bit 80 is refused by all three for market
  // 2, while 81 passes access. Market 2046 needs no bit for access and is refused as a data
  // market.
  Check({
      {"basic", Basic, {{}, {1}}, 0, true},
      {"basic", Basic, {{}, {2}}, 0, false},
      {"basic", Basic, {{}, {17}}, 1, true},
      {"basic", Basic, {{}, {49}}, 5, true},
      {"basic", Basic, {{}, {80}}, 2, false},
      {"data", Data, {{}, {16}}, 0, true},  // market 1's real time counts for market 0
      {"data", Data, {{}, {48}}, 1, true},
      {"data", Data, {{}, {3}}, 0, false},
      {"data", Data, {{}, {80}}, 2, false},
      {"data", Data, {{}, {82}}, 2, true},
      {"data", Data, {{}, {}}, 3, true},
      {"data", Data, {{}, {68}}, 7, true},
      {"data", Data, {{}, {36}}, 8, true},
      {"data", Data, {{}, {116}}, 9, true},
      {"data", Data, {{}, {100}}, 16, true},
      {"data", Data, {{}, {}}, 2046, false},
      {"access", Access, {{}, {4}}, 0, true},
      {"access", Access, {{}, {16}}, 0, false},
      {"access", Access, {{}, {20}}, 1, true},
      {"access", Access, {{}, {80}}, 2, false},
      {"access", Access, {{}, {81}}, 2, true},
      {"access", Access, {{}, {65}}, 7, false},
      {"access", Access, {{}, {}}, 3, true},
      {"access", Access, {{}, {}}, 2046, true},
      {"access", Access, {{}, {0}}, 2047, false},
  });
}

TEST(UserPrivileges, Viewing) {
  auto View = &UserPrivileges::CanViewMarket;
  // With feature 3 the answer for one market depends on both home markets. In the row with bits 4,
  // 20 and 82 the end-of-day bits make AllMarketsDelayed(true) hold, so delayed bit 82 does not
  // open market 2.
  Check({
      {"view", View, {{}, {}}, 3, true},
      {"view", View, {{}, {}}, 2046, true},
      {"view", View, {{}, {0, 1, 2}}, 2047, false},
      {"view", View, {{}, {}}, 0, false},
      {"view", View, {{}, {1}}, 0, true},
      {"view", View, {{}, {2}}, 0, true},
      // A delayed-data account whose home markets are both delayed sees no delayed market.
      {"view", View, {{3}, {2, 18}}, 0, false},
      {"view", View, {{3}, {2, 18}}, 1, false},
      {"view", View, {{3}, {4, 20, 82}}, 2, false},
      {"view", View, {{3}, {2}}, 0, true},  // market 1 has no delayed bit
      {"view", View, {{}, {2, 18}}, 0, true},
      {"view", View, {{3}, {0, 2, 18}}, 0, true},  // real time wins
      {"view", View, {{}, {80}}, 2, true},
      {"view", View, {{}, {33}}, 8, true},
      {"view", View, {{}, {114}}, 9, true},
      {"view", View, {{}, {49}}, 5, true},
      {"view", View, {{}, {50}}, 5, false},
      {"view", View, {{}, {64, 65}}, 7, false},  // market 7: only its delayed bit
      {"view", View, {{}, {66}}, 7, true},
      {"view", View, {{3}, {66, 2, 18}}, 7, false},
      {"view", View, {{}, {98}}, 17, true},
      {"view", View, {{}, {96}}, 15, false},
      {"view", View, {{}, {0}}, 4, false},
  });
  struct Case {
    Account account;
    bool plain, both_home_markets;
  };
  // The last account has a delayed bit for market 0 but only real time for market 1, so the
  // stricter form is false while the plain feature test is true.
  for (const Case& c : {Case{{{3}, {}}, true, false}, Case{{{3}, {4, 20}}, true, true},
                        Case{{{}, {2, 18}}, false, false}, Case{{{3}, {2, 16}}, true, false}}) {
    Session s(c.account);
    EXPECT_EQ(s.privileges.AllMarketsDelayed(false), c.plain) << Bits(c.account.data);
    EXPECT_EQ(s.privileges.AllMarketsDelayed(true), c.both_home_markets) << Bits(c.account.data);
  }
}

TEST(UserPrivileges, DepthLevels) {
  struct Case {
    Account account;
    int market, levels;
  };
  // The market 1 rows walk down the precedence: bit 19 gives 10 even beside bit 16 and feature 29,
  // feature 29 gives 5 once bit 17 makes the market viewable, and bit 17 alone gives 1. Market 2
  // stays at 1 even with bit 83.
  const Case cases[] = {
      {{{}, {}}, 0, 1},       {{{20}, {0}}, 0, 20},      {{{}, {0, 3}}, 0, 20},
      {{{20}, {}}, 0, 1},  // market not viewable
      {{{}, {0}}, 0, 1},      {{{29}, {16, 19}}, 1, 10}, {{{29}, {17}}, 1, 5},
      {{{}, {16}}, 1, 5},     {{{}, {17}}, 1, 1},        {{{}, {48}}, 5, 5},
      {{{}, {49}}, 5, 1},     {{{}, {32, 35}}, 8, 5},    {{{}, {32}}, 8, 1},
      {{{}, {80, 83}}, 2, 1}, {{{}, {}}, 3, 1},
  };
  for (const auto& c : cases) {
    Session s(c.account);
    EXPECT_EQ(s.privileges.GetMaxDepthLevels(c.market), c.levels)
        << "market " << c.market << " data " << Bits(c.account.data);
  }
  // These figures depend on the market alone, so no account is built; ids without a case of their
  // own give 1.
  for (auto [market, levels] : {std::pair{0, 20}, {1, 10}, {5, 5}, {8, 5}, {2, 1}, {2046, 1}})
    EXPECT_EQ(UserPrivileges::GetDepthLevelsByType(market), levels) << market;
  EXPECT_EQ(UserPrivileges::GetDepthMode(0, 10), 2);
  EXPECT_EQ(UserPrivileges::GetDepthMode(0, 5), 1);
  EXPECT_EQ(UserPrivileges::GetDepthMode(1, 10), -1);
}

TEST(UserPrivileges, Limits) {
  struct Case {
    Account account;
    int entries, watchlists;
  };
  // An edition overrides feature 5: the same account goes from 50 entries and 1 list to 100 and
  // 30.
  const Case cases[] = {
      {{{}, {}, 0}, 80, 30},   {{{}, {}, 1}, 100, 30},  {{{5}, {}, 0}, 50, 1},
      {{{5}, {}, 1}, 100, 30}, {{{31}, {}, 0}, 80, 30},  // the text's bit 31 is not the edition
  };
  for (const auto& c : cases) {
    Session s(c.account);
    EXPECT_EQ(s.privileges.GetMaxWatchlistEntries(), c.entries) << Bits(c.account.features);
    EXPECT_EQ(s.privileges.GetMaxWatchlists(), c.watchlists) << Bits(c.account.features);
  }
  EXPECT_EQ(UserPrivileges::GetMaxAlerts(), 160);
  EXPECT_EQ(UserPrivileges::GetMaxDynamicCharts(), 100);
  EXPECT_EQ(UserPrivileges::GetMaxOpenChannels(), 5);
  EXPECT_EQ(UserPrivileges::GetMaxGroupQueryRows(), 40);
}

TEST(UserPrivileges, InstrumentsAndTheirViews) {
  const std::map<std::string, std::string> types = {
      {"D05.SI", "S"}, {"STI.SI", "I"}, {"1155.MY", "S"}, {"0005.HK", "S"}, {"W1.SI", "W"}};
  // Answers "UN" for a code not in the map, as the class itself does without a lookup. It refers
  // to the local map, which outlives every session that stores a copy.
  auto lookup = [&types](const std::string& code) {
    const auto it = types.find(code);
    return it == types.end() ? std::string("UN") : it->second;
  };
  struct AccessCase {
    Account account;
    const char* code;
    bool instrument, instrument_market;
  };
  // The two answers differ in both directions. STI.SI has type "I" and needs bit 5 as an
  // instrument, while its market opens on bit 0 and not on 5. 0005.HK passes by its market through
  // bit 81, but CanAccessInstrument has no case for that market.
  const AccessCase access[] = {
      {{{}, {0}}, "D05.SI", true, true},   {{{}, {0}}, "STI.SI", false, true},
      {{{}, {5}}, "STI.SI", true, false},  {{{5}, {0}}, "D05.SI", false, false},
      {{{}, {16}}, "1155.MY", true, true}, {{{}, {81}}, "0005.HK", false, true},
      {{{}, {}}, "X.ALL", true, true},     {{{}, {0}}, "NOSUFFIX", false, false},
  };
  for (const auto& c : access) {
    Session s(c.account);
    s.privileges.SetInstrumentTypeLookup(lookup);
    EXPECT_EQ(s.privileges.CanAccessInstrument(c.code), c.instrument) << c.code;
    EXPECT_EQ(s.privileges.CanAccessInstrumentMarket(c.code), c.instrument_market) << c.code;
  }

  struct ViewCase {
    Account account;
    const char* code;
    std::vector<int> views;
  };
  // View 7 follows the estimates bit, 10 for market 0 and 85 for market 2. View 8 depends on the
  // market alone, so 0005.HK lacks it. A code missing from the map is not of type "S" and gets {0,
  // 9}.
  const ViewCase views[] = {
      {{{}, {0, 10}}, "D05.SI", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {{{}, {0}}, "D05.SI", {0, 1, 2, 3, 4, 5, 6, 8, 9}},
      {{{}, {80}}, "0005.HK", {0, 1, 2, 3, 4, 5, 6, 9}},
      {{{}, {80, 85}}, "0005.HK", {0, 1, 2, 3, 4, 5, 6, 7, 9}},
      {{{}, {0}}, "STI.SI", {0, 9}},
      {{{}, {0}}, "UNCACHED.SI", {0, 9}},
      {{{}, {}}, "D05.SI", {0}},
      {{{3}, {2, 18}}, "D05.SI", {0, 9}},  // not viewable, but delayed data
  };
  for (const auto& c : views) {
    Session s(c.account);
    s.privileges.SetInstrumentTypeLookup(lookup);
    EXPECT_EQ(s.privileges.GetAvailableStockViews(c.code), c.views) << c.code;
  }
}

TEST(UserPrivileges, StudyServices) {
  const auto& codes = UserPrivileges::StudyServiceCodes();
  // ASSERT ends the test here, since the next line would index past the end of a shorter list.
  ASSERT_EQ(codes.size(), 8u);
  // These positions follow the order of the service table, whose last two entries are the band
  // pair; reordering it breaks the rows below.
  const std::string study = codes[0], band_rt = codes[6], band_eod = codes[7];
  struct Case {
    Account account;
    std::string code;
    int market;
    bool expected;
  };
  // Feature 41 serves both band codes, and data bit 0 picks between them for market 0: real time
  // with it, end of day without. With market 2047 no data bit is asked, so the real-time form
  // passes on the feature alone.
  const Case cases[] = {
      {{{}, {}}, "", 0, false},
      {{{44}, {}}, "", 0, true},
      {{{40}, {}}, study, 2047, true},
      {{{40}, {}}, "UNKNOWN", 2047, false},
      {{{40}, {}}, study, 0, true},
      {{{40}, {4}}, study, 0, false},  // end-of-day market: no study
      {{{41}, {0}}, band_rt, 0, true},
      {{{41}, {}}, band_rt, 0, false},
      {{{41}, {}}, band_eod, 0, true},
      {{{41}, {0}}, band_eod, 0, false},
      {{{41}, {}}, band_rt, 2047, true},
  };
  for (const auto& c : cases) {
    Session s(c.account);
    EXPECT_EQ(s.privileges.HasStudyServicePrivilege(c.code, c.market), c.expected)
        << "'" << c.code << "' market " << c.market;
  }
}

struct IndexListener : CMarketIndexListener {
  int calls = 0;
  void on_market_index_changed() override { ++calls; }
};

TEST(UserPrivileges, LoginChoosesTheSummaryIndexWhenNoneFits) {
  struct Case {
    int index_before;
    const char* profile_code;
    std::vector<int> data;
    int market_profile;
    int index_after;
  };
  // Index 3 is replaced in each of its rows, but 2 only when market 8 is out of reach; bit 33
  // keeps it. The replacement is 1 for "QV_MY" and 0 otherwise, also for "qv_sg", whose lower case
  // matches no profile. Choices 0 and 1 stay even under the other profile.
  const Case cases[] = {
      {3, "QV_SG", {}, 0, 0}, {3, "QV_MY", {}, 1, 1},   {3, "qv_sg", {}, 2047, 0},
      {2, "QV_MY", {}, 1, 1}, {2, "QV_SG", {33}, 0, 2}, {1, "QV_SG", {}, 0, 1},
      {0, "QV_MY", {}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile_code);
    OptionManagerImpl options;
    options.SetMktSummaryIndexOption(c.index_before);
    IndexListener listener;
    // Attached after the starting index is set, so that only a change made by the login is
    // counted.
    options.attach(&listener);
    UserPrivileges p(options);
    EXPECT_EQ(p.GetMarketProfile(), 2047);
    p.SetPrivileges("", Bits(c.data), c.profile_code);
    EXPECT_EQ(p.GetMarketProfile(), c.market_profile);
    EXPECT_EQ(options.GetMktSummaryIndexOption(), c.index_after);
    EXPECT_EQ(listener.calls, c.index_before != c.index_after ? 1 : 0);
    EXPECT_EQ(p.GetDataPrivileges(), Bits(c.data));
  }
}

TEST(UserPrivileges, SuperTooltipsFollowTheUserOption) {
  OptionManagerImpl options;
  // Echoing the id lets the expected strings show which one was loaded; an empty title shows that
  // the loader was not asked for id 0.
  SuperTooltipTextProvider provider(options, [](int id) { return "text " + std::to_string(id); });
  struct Case {
    int kind, icon;
    const char *title, *body;
  };
  // Kind 14 is the last row of the table; 15 and -1 fall just outside it at either end.
  for (const Case& c : {Case{0, 5027, "text 5001", "text 5002"},
                        Case{2, 0, "text 5022", "text 5023"}, Case{8, 0, "", "text 5007"},
                        Case{14, 0, "", "text 5011"}, Case{15, 0, "", ""}, Case{-1, 0, "", ""}}) {
    const auto t = provider.GetText(c.kind);
    EXPECT_EQ(t.icon_id, c.icon) << c.kind;
    EXPECT_EQ(t.title, c.title) << c.kind;
    EXPECT_EQ(t.body, c.body) << c.kind;
  }
  // Turned off by the user (no options page edits it; it is read from the settings).
  auto node = std::make_shared<kit::PropNode>();
  node->values["ShowSuperTooltip"] = 0LL;
  kit::MemoryPropExchange px(node, true);
  // The provider is not rebuilt: it refers to these same options, so the loaded value reaches the
  // next GetText call.
  options.Load(px);
  const auto off = provider.GetText(0);
  EXPECT_EQ(off.icon_id, 0);
  EXPECT_EQ(off.title, "");
  EXPECT_EQ(off.body, "");
}

}  // namespace
