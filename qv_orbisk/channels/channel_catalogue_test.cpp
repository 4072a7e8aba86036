#include "qv_orbisk/channels/channel_catalogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/folder_domains.h"
#include "qv_orbisk/channels/channels_test_fixture.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace qv::channels {
namespace {

// Every feature but the restricted account (5) and the delayed-data account
// (3), unless a case takes more away.
std::string features_without(std::initializer_list<int> bits) {
  // Positions count from 0 at the left: features_without({10}) gives 64 characters with '0' at 3,
  // 5 and 10. The index is not checked, so a bit must be below 64.
  std::string features(64, '1');
  for (const int bit : {3, 5}) features[bit] = '0';
  for (const int bit : bits) features[bit] = '0';
  return features;
}

// The active flag is set on the copies in this vector; go_live hands them to the session, and
// build() later asks the settings for the active ones.
std::vector<MarketInfo> all_markets_active() {
  std::vector<MarketInfo> markets = MarketSettings::instance().get_default_markets();
  for (MarketInfo& m : markets) m.set_active(1);
  return markets;
}

// Only the middle service has two codes, so it alone shows the choice between real time and end of
// day. The order here is the order expected in the folders.
const std::vector<PartnerStudyService> kPartners = {
    {"PS_STUDY_1", "", "Trend Study"},
    {"PS_BAND_RT", "PS_BAND_EOD", "Bands"},
    {"PS_STUDY_2", "", "Momentum"},
};

// A missing folder and an empty one both give an empty list. A test that has to tell them apart
// checks the pointer first.
std::vector<std::string> child_codes(const ChannelPtr& folder) {
  std::vector<std::string> codes;
  if (folder)
    for (const auto& child : *folder) codes.push_back(child->code());
  return codes;
}

// The stand-in on loopback for the master query, the charts in a temporary
// data folder, the built-in market table with every market active.
class CatalogueTest : public testing::ChannelMediatorTest<data_module::testing::MediatorTest> {
 protected:
  void SetUp() override {
    ChannelMediatorTest::SetUp();
    // The server gets its folder and account domains before go_live, so they are in place when the
    // client side starts asking.
    peers::add_folder_domains(*server_);
    peers::add_account_domains(*server_);
    go_live({.data_privileges = std::string(128, '1'),
             .markets = all_markets_active(),
             .online = false});
  }
  // The containers leave their subscriptions while the fixture's mediator
  // is still the channels' one.
  void TearDown() override {
    repository_.clear();
    ChannelMediatorTest::TearDown();
  }

  // Returns the main root of a fresh tree. Clearing the repository first keeps a second build in
  // the same test from meeting the nodes of the first; look channels up again after each call.
  ChannelPtr build(const std::string& features, const std::string& data,
                   std::vector<PartnerStudyService> partners = kPartners, bool master = false) {
    UserPrivileges& rights = UserPrivileges::instance();
    // The rights must be set before the build, because the catalogue gets them by reference and
    // reads them while it makes the nodes.
    rights.SetPrivileges(features, data, "");
    repository_.clear();
    // The lambda answers in place of query_master_account, so the tree tests need no
    // shared-account records on the server.
    build_channel_catalogue(repository_, {rights, MarketSettings::instance().get_active_markets(),
                                          std::move(partners), [master] { return master; }});
    return repository_.find_channel(kRootCode);
  }

  // Members are destroyed in reverse order, so the repository and its channels go before the
  // temporary folder does.
  qv::testing::ScopedTempHome home_;
  ChannelRepository repository_;
};

TEST_F(CatalogueTest, TheFullTreeMatchesItsGoldenText) {
  const ChannelPtr root = build(features_without({}), std::string(128, '1'));
  ASSERT_TRUE(root);
  // The dump covers the main root only. The quick-search channel is a root of its own and is
  // checked by code at the end.
  const std::string dump = dump_channel_tree(*root);
  const std::string golden =
      qv::testing::ReadWholeFile("qv_orbisk/channels/channel_catalogue_golden.txt");
  EXPECT_EQ(dump, golden);

  EXPECT_EQ(child_codes(repository_.find_channel(kChannelsCode)),
            (std::vector<std::string>{"SGX_EXCH.SI", "BURSA_EXCH.MY", "BURSA_DERIVATIVE_EXCH_DT.MD",
                                      "HKEX_EXCH.HK", "SET_EXCH.BK", "IDX_EXCH.JK", "ASX_EXCH.AX",
                                      "NYSE_EXCH.NY", "NASDAQ_EXCH.NQ", "NYSE_MKT_EXCH.NM",
                                      "WORLD_EXCH.WLD", "S&P500_FOLDER"}));
  // A description is the chain of captions down to the channel, joined by " -> ". The third row
  // shows it two folders deep; the last shows a channel whose description is empty.
  const struct {
    const char* code;
    const char* description;
  } paths[] = {
      {"_FA_LowestPE.SI", "[sg] FA Market Scanner -> [sg] Lowest PE"},
      {"FASCANNER_EPS_SUBFOLDER.SI",
       "[sg] FA Market Scanner -> [sg] Rolling EPS vs Historical EPS"},
      {"_FA_HighestPerEPS2EPS.SI",
       "[sg] FA Market Scanner -> [sg] Rolling EPS vs Historical EPS -> [sg] Best % Change"},
      {"_TOP_A_COUNTERS.SI", ""},
  };
  for (const auto& p : paths) {
    const ChannelPtr channel = repository_.find_channel(p.code);
    ASSERT_TRUE(channel) << p.code;
    EXPECT_EQ(channel->description(), p.description) << p.code;
  }
  EXPECT_EQ(repository_.find_channel("DT_OPTIONS_FOLDER.MD")->caption(),
            "[bs] Derivatives Options");
  EXPECT_EQ(repository_.find_channel("DT_FUTURES_FOLDER.MD")->caption(),
            "[bs] Derivatives Futures");
  EXPECT_EQ(repository_.find_channel(kQuickSearchCode)->get_kind(), kInstrumentListKind);
  // The two roots are CH_ROOT.ALL and QuickSearchResult.ALL.
  EXPECT_EQ(repository_.roots().size(), 2u);
}

TEST_F(CatalogueTest, EachMarketHasItsOwnNodeSet) {
  build(features_without({}), std::string(128, '1'));
  // Each row lists the direct children in display order. The sets differ by market: only Singapore
  // has a remark folder, only Malaysia a Shariah one, and Hong Kong has no scanner folders.
  const struct {
    const char* folder;
    std::vector<std::string> nodes;
  } cases[] = {
      {"SGX_EXCH.SI",
       {"TOP_COUNTERS_FOLDER.SI", "TOP_STOCKS_FOLDER.SI", "TOP_WARRANTS_FOLDER.SI",
        "CATEGORY_FOLDER.SI", "TASCANNER_FOLDER.SI", "FASCANNER_FOLDER.SI", "IPO_FOLDER.SI",
        "9AZ.SI", "REMARK_FOLDER.SI", "INDICES_FOLDER.SI", "_MarketScanner.SI",
        "PELORIA_FOLDER.SI"}},
      {"BURSA_EXCH.MY",
       {"TOP_COUNTERS_FOLDER.MY", "TOP_STOCKS_FOLDER.MY", "TOP_SHARIAH_FOLDER.MY",
        "TOP_WARRANTS_FOLDER.MY", "CATEGORY_FOLDER.MY", "TASCANNER_FOLDER.MY",
        "FASCANNER_FOLDER.MY", "IPO_FOLDER.MY", "9AZ.MY", "INDICES_FOLDER.MY", "_MarketScanner.MY",
        "PELORIA_FOLDER.MY"}},
      {"HKEX_EXCH.HK",
       {"TOP_COUNTERS_FOLDER.HK", "TOP_STOCKS_FOLDER.HK", "TOP_WARRANTS_FOLDER.HK", "9AZ.HK",
        "INDICES_FOLDER.HK", "PELORIA_FOLDER.HK"}},
      {"INDICES_FOLDER.SI", {"_FTSE_INDICES.SI", "_SGX_INDICES.SI"}},
      {"INDICES_FOLDER.MY", {"_INDICES.MY"}},
      {"WORLD_EXCH.WLD", {"_INDICES.WLD", "_CURRENCIES.WLD"}},
      {"CH_ROOT.ALL", {"CHANNELS.ALL", "ALERTS.ALL", "WATCHLISTS.ALL", "DYNAMIC_CHARTS.ALL"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(child_codes(repository_.find_channel(c.folder)), c.nodes) << c.folder;
  // A letter list as the letters go.
  EXPECT_EQ(repository_.find_channel("_Q_COUNTERS.SI")->caption(), "[sg] Q");
  EXPECT_EQ(repository_.find_channel("9AZ.HK")->size(), 27u);
}

TEST_F(CatalogueTest, PrivilegesDecideCaptionsAndWhichNodesExist) {
  // These bits decide Singapore's caption. With 0, 1 and 2 cleared and 4 left it reads "SGX
  // (EOD)"; with 4 cleared as well it reads "SGX (Delayed)".
  std::string delayed(128, '1');
  for (const int bit : {0, 1, 2, 4}) delayed[bit] = '0';  // neither real time nor end of day
  std::string end_of_day(128, '1');
  for (const int bit : {0, 1, 2}) end_of_day[bit] = '0';  // the +4 service alone
  // Each row changes one thing against "full". The restricted row puts back the '1' at position 5
  // that features_without always clears.
  const struct {
    const char* what;
    std::string features;
    std::string data;
    std::vector<PartnerStudyService> partners;
    std::string sgx_caption;
    bool alerts;
    bool charts;
    // Stands for the Singapore partner folder too: both folders come and go with the partner bits
    // 40 to 46.
    bool sp500;
    bool master = false;
  } cases[] = {
      {"full", features_without({}), std::string(128, '1'), kPartners, "SGX", true, true, true},
      {"restricted account", features_without({}).replace(5, 1, "1"), std::string(128, '1'),
       kPartners, "SGX", false, true, true},
      {"no custom scripts", features_without({10}), std::string(128, '1'), kPartners, "SGX", true,
       false, true},
      {"delayed", features_without({}), delayed, kPartners, "SGX (Delayed)", true, true, true},
      {"end of day", features_without({}), end_of_day, kPartners, "SGX (EOD)", true, true, true},
      {"no partner bits", features_without({40, 41, 42, 43, 44, 45, 46}), std::string(128, '1'),
       kPartners, "SGX", true, true, false},
      {"linked to a master", features_without({}), std::string(128, '1'), kPartners, "SGX", true,
       true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ChannelPtr root = build(c.features, c.data, c.partners, c.master);
    EXPECT_EQ(repository_.find_channel("SGX_EXCH.SI")->caption(), c.sgx_caption);
    // The expected list is put together in display order, since three of its five entries are
    // optional. A linked user with all features gets the master watchlists between the watchlists
    // and the charts.
    std::vector<std::string> top = {"CHANNELS.ALL"};
    if (c.alerts) top.push_back("ALERTS.ALL");
    top.push_back("WATCHLISTS.ALL");
    if (c.master) top.push_back("MASTERWATCHLISTS.ALL");
    if (c.charts) top.push_back("DYNAMIC_CHARTS.ALL");
    EXPECT_EQ(child_codes(root), top);
    EXPECT_EQ(repository_.find_channel("S&P500_FOLDER") != nullptr, c.sp500);
    EXPECT_EQ(repository_.find_channel("PELORIA_FOLDER.SI") != nullptr, c.sp500);
    // Holds in each row, even with every data bit set.
    EXPECT_EQ(repository_.find_channel("WORLD_EXCH.WLD")->caption(), "WORLD (Delayed)");
  }
}

TEST_F(CatalogueTest, PartnerFoldersTakeTheServicesTheUserHolds) {
  // Only the band service's bit, and Singapore without real-time data: the
  // end-of-day code stands in for the refused real-time one; the S&P 500
  // folders ask for the real-time code alone.
  std::string data(128, '1');
  for (const int bit : {0, 1}) data[bit] = '0';
  // Of the partner bits 40 to 46 only 41 stays set, which goes with the second entry of kPartners.
  // Data bits 0 and 1 concern Singapore, so Malaysia still gets the real-time code.
  std::string features = features_without({40, 42, 43, 44, 45, 46});
  build(features, data);
  EXPECT_EQ(child_codes(repository_.find_channel("PELORIA_FOLDER.SI")),
            std::vector<std::string>{"_PS_BAND_EOD.SI"});
  EXPECT_EQ(child_codes(repository_.find_channel("PELORIA_FOLDER.MY")),
            std::vector<std::string>{"_PS_BAND_RT.MY"});
  EXPECT_EQ(child_codes(repository_.find_channel("SP500_PELORIA_FOLDER")),
            std::vector<std::string>{"_PS_BAND_RT.SP500"});
  EXPECT_EQ(repository_.find_channel("_PS_BAND_EOD.SI")->caption(), "Bands");

  // A partner bit without a market's services leaves that folder empty; the
  // S&P 500 list stays.
  build(features_without({41, 42, 43, 44, 45, 46}), std::string(128, '1'));
  const ChannelPtr partners = repository_.find_channel("PELORIA_FOLDER.HK");
  // The folder must exist and be empty, so the pointer is checked apart from the content.
  ASSERT_TRUE(partners);
  EXPECT_TRUE(partners->empty());
  EXPECT_EQ(child_codes(repository_.find_channel("S&P500_FOLDER")),
            (std::vector<std::string>{"S&P500_STOCKS", "SP500_PELORIA_FOLDER"}));

  // With an empty service table every partner folder stays empty.
  build(features_without({}), std::string(128, '1'), {});
  // Whether a partner folder exists follows from the privilege bits, what it holds from the
  // service table; here all bits are set and the table is empty.
  EXPECT_TRUE(repository_.find_channel("PELORIA_FOLDER.SI")->empty());
  EXPECT_TRUE(repository_.find_channel("SP500_PELORIA_FOLDER")->empty());
}

TEST_F(CatalogueTest, ACodeUnderBothRootsIsFoundUnderTheMainRoot) {
  const ChannelPtr root = build(features_without({}), std::string(128, '1'));
  ChannelPtr search = repository_.find_channel(kQuickSearchCode);
  ASSERT_TRUE(search);
  // The twin has the code of a channel in the main tree but hangs under the quick-search root. The
  // pointers are compared, so finding a channel with the right code is not enough.
  auto twin = std::make_shared<ChannelObject>("_TOP_A_COUNTERS.SI", "twin");
  search->push_back(twin);
  EXPECT_NE(repository_.find_channel("_TOP_A_COUNTERS.SI"), twin);
  EXPECT_EQ(repository_.find_channel("_TOP_A_COUNTERS.SI"),
            root->find_channel("_TOP_A_COUNTERS.SI"));
}

TEST_F(CatalogueTest, TheMasterIsTheOneReplysLastRecord) {
  // The stand-in sends two records per data message.
  peers::add_shared_info(*server_, 1, 2001, "Master A", 1001, "alice");
  peers::add_shared_info(*server_, 2, 3001, "Master B", 1002, "bob");
  peers::add_shared_info(*server_, 3, 3002, "Master C", 1002, "bob");
  // Three records for one student are one more than a message holds, so the reply is split and the
  // query must refuse it.
  for (long long share = 4; share <= 6; ++share)
    peers::add_shared_info(*server_, share, 4000 + share, "Master D", 1003, "carol");
  peers::add_shared_info(*server_, 7, 0, "Nobody", 1005, "erin");
  // The id is 4294967303, or 2^32 + 7, of which the low 32 bits are 7.
  peers::add_shared_info(*server_, 8, (1LL << 32) + 7, "Wide", 1006, "frank");
  const struct {
    int student;
    bool linked;
    int master;
  } cases[] = {
      {1001, true, 2001},  // one record in one data message
      {1002, true, 3002},  // two records in one message: the last wins
      {1003, false, -1},   // three records come in two data messages
      {1004, false, -1},   // no record
      {1005, false, 0},    // a master id of 0 links nobody
      {1006, true, 7},     // the low 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.student);
    // Starting at -1 shows whether the query wrote anything: student 1005 ends at 0 although the
    // result is false, while 1003 and 1004 keep -1.
    int master = -1;
    EXPECT_EQ(query_master_account(c.student, &master), c.linked);
    EXPECT_EQ(master, c.master);
  }
  // A refused domain must behave like an empty reply: false, and the output untouched.
  server_->refuse_domain(peers::kSharedInfoDomain, "closed");
  int master = -1;
  EXPECT_FALSE(query_master_account(1001, &master));
  EXPECT_EQ(master, -1);
}

TEST(PartnerStudyServices, TheTableRoundTripsThroughTheSettings) {
  // The table is shared by the whole process, so it is put back at the end. The check is an
  // EXPECT, which lets the test reach that line even when it fails.
  const std::vector<PartnerStudyService> saved = partner_study_services();
  set_partner_study_services(kPartners);
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(node, false);
  exchange_partner_study_services(store);
  // Emptied between storing and loading, so that the services compared below can only come from
  // the node.
  set_partner_study_services({});
  kit::MemoryPropExchange load(node, true);
  exchange_partner_study_services(load);
  EXPECT_EQ(partner_study_services(), kPartners);
  set_partner_study_services(saved);
}

}  // namespace
}  // namespace qv::channels
