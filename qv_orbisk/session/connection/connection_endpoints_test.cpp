#include "qv_orbisk/session/connection/connection_endpoints.h"

#include <gtest/gtest.h>

#include <set>

#include "peers/data_server/demo_account.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/connection/connection_fixture.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/trading/trade_system_manager.h"

namespace connection_testing {
namespace {

using data_module::testing::ScopedTimeZone;

TEST_F(ConnectionTest, LoginSetsStatusUserKeyPrivilegesTradingDateAndTheHubOnlyForTraders) {
  const ScopedTimeZone zone("Asia/Singapore");
  // At five past midnight a shift of a few minutes backwards already gives 20201219, so the date
  // expected below also shows that no zone conversion moved the stamp.
  server_.set_market_time_stamp("20201220000500");
  const struct {
    bool trading;
    std::string hub;
  } cases[] = {{false, ""}, {true, "10.1.2.3:3100"}};
  for (const auto& c : cases) {
    peers::UserAccount alice = account("alice", "s3cret", 1001);
    alice.market_access = market_access(c.trading);
    // Both passes carry the hub address in the record. Only the trading right differs, so an empty
    // hub after the first login means that the address was held back, not that it was absent.
    alice.kx_server_address = "10.1.2.3:3100";
    server_.add_account(alice);
    // The trade system manager outlives the pass, so an address left from before would be mistaken
    // for one set by this login.
    trading::CTradeSystemManager::instance().SetHubAddress("");

    ASSERT_TRUE(connect_and_login()) << c.trading;
    EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kLoggedIn);
    EXPECT_EQ(LoginProfile::instance().user_key, 1001);
    EXPECT_EQ(UserPrivileges::instance().GetDataPrivileges(), market_access(c.trading));
    // The two passes' strings differ only at index 56, so an answer that follows c.trading comes
    // from that one character.
    EXPECT_EQ(UserPrivileges::instance().HasTradePrivilege(5), c.trading);
    EXPECT_EQ(trading::CTradeSystemManager::instance().GetHubAddress(), c.hub);
    EXPECT_EQ(endpoints_->GetTradingDate(), "20201220");
    EXPECT_TRUE(account_cases_.empty());
    // The data cache reaches the same data source through its provider.
    EXPECT_EQ(data_module::DataSourceProvider::Installed()->GetDataSource(), si().GetDataSource());
    si().Close();
    EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kDisconnected);
  }
}

// The user's own limit is set against the full depth: 1 of 20 levels for 0 and 5 of 10 for 1. The
// account is cut down before it is added, so the login already reads the limited record.
TEST_F(ConnectionTest, TheStandInsShallowAccountSeesFewerLevelsThanTheMarketsHave) {
  peers::UserAccount alice = account("alice", "s3cret", 1001);
  peers::limit_depth(alice);
  server_.add_account(alice);
  ASSERT_TRUE(connect_and_login());
  const UserPrivileges& rights = UserPrivileges::instance();
  EXPECT_TRUE(rights.CanViewMarket(0));
  EXPECT_EQ(rights.GetMaxDepthLevels(0), 1);
  EXPECT_EQ(UserPrivileges::GetDepthLevelsByType(0), 20);
  EXPECT_TRUE(rights.CanViewMarket(1));
  EXPECT_EQ(rights.GetMaxDepthLevels(1), 5);
  EXPECT_EQ(UserPrivileges::GetDepthLevelsByType(1), 10);
  si().Close();
}

TEST_F(ConnectionTest, RefusedLoginsShowTheirAccountCaseAndReportToTheRemoteLog) {
  // The remote log goes through its real path to the web-service stand-in.
  peers::WebService web({});
  data_module::QueryPump::instance().set_error_log_address(web.BaseUrl() + "/logger.pl?user=");
  // A newly made shell still has its own remote_log, which here takes the place of the fixture's
  // recorder. TearDown puts the saved shell back.
  ConnectionShell::Program().remote_log = ConnectionShell().remote_log;

  // A row spoils one thing: change edits the account before it is added, hook alters how the
  // server answers, and password may be wrong. A null function is skipped, and an empty log means
  // that no report is expected.
  const struct {
    const char* name;
    std::function<void(peers::UserAccount&)> change;
    std::function<void(peers::DataServer&)> hook;
    const char* password;
    unsigned account_case;
    std::string log;
  } cases[] = {
      {"bad password", nullptr, nullptr, "wrong", 3, ""},
      {"user name to confirm", [](auto& a) { a.userid_changeable = "Y"; }, nullptr, "s3cret", 1,
       ""},
      {"address NULL", [](auto& a) { a.address_1 = "NULL"; }, nullptr, "s3cret", 2, ""},
      {"address Na", [](auto& a) { a.address_1 = "Na"; }, nullptr, "s3cret", 2, ""},
      {"address empty", [](auto& a) { a.address_1 = ""; }, nullptr, "s3cret", 2, ""},
      {"no feature privileges", [](auto& a) { a.mem_access = ""; }, nullptr, "s3cret", 3, ""},
      {"two records", nullptr, [](auto& s) { s.set_account_records_doubled(true); }, "s3cret", 3,
       "alice record is not equal to 1. The login times is 2"},
      {"refused query", nullptr, [](auto& s) { s.refuse_account_query("No access"); }, "s3cret", 3,
       "alice sync_run function fail"},
  };
  // The web service keeps the reports of earlier rows, so the number to wait for is a running
  // total.
  std::size_t reports = 0;
  for (const auto& c : cases) {
    peers::UserAccount alice = account("alice", "s3cret", 1001);
    if (c.change) c.change(alice);
    server_.add_account(alice);
    // Both switches stay on in the server until they are turned off. Without this, the doubled
    // records of the "two records" row would still be in force for "refused query".
    server_.set_account_records_doubled(false);
    server_.refuse_account_query("");
    if (c.hook) c.hook(server_);
    account_cases_.clear();

    ASSERT_TRUE(si().Connect(true, false)) << c.name;
    int key = 0;
    // Three spellings meet here: ALICE is passed in, the report's text says alice, and the
    // report's user is Alice, as the fixture wrote it in the profile.
    EXPECT_FALSE(si().LoginUser("ALICE", LoginProfile::MakePasswordDigest(c.password), key))
        << c.name;
    // Comparing the whole list also fails when a refusal shows a second message.
    EXPECT_EQ(account_cases_, std::vector<unsigned>{c.account_case}) << c.name;
    if (!c.log.empty()) {
      ++reports;
      // The report arrives over the web some time after LoginUser has returned. Stopping the test
      // when it does not come also keeps back() from being called on an empty list.
      ASSERT_TRUE(WaitUntil([&] { return web.ErrorReports().size() >= reports; })) << c.name;
      EXPECT_EQ(web.ErrorReports().back().text, " " + c.log);
      EXPECT_EQ(web.ErrorReports().back().user, "Alice");
    }
    si().Close();
  }
  // Two of the eight rows expect a report, so one sent for any other row would bring the total
  // above 2.
  EXPECT_EQ(web.ErrorReports().size(), reports);
  // The address is process-wide and the web service ends with this test, so later tests must not
  // go on using it.
  data_module::QueryPump::instance().set_error_log_address("");
}

// The digest of "typo" is refused with case 3, page 0x1 opens, and its answer writes the right
// digest into the profile. Login then passes, which shows that the second attempt reads the
// profile again.
TEST_F(ConnectionTest, ASecondAttemptCorrectedOnTheLoginPagePasses) {
  LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("typo");
  answer_options_ = [](unsigned, bool) {
    LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("s3cret");
    return true;
  };
  ASSERT_TRUE(si().Connect(true, false));
  EXPECT_TRUE(si().Login());
  EXPECT_EQ(pages_, std::vector<unsigned>{0x1});
  EXPECT_EQ(account_cases_, std::vector<unsigned>{3});
  EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kLoggedIn);
}

TEST_F(ConnectionTest, WithoutAutoConnectOrASavedLoginTheLoginPageComesFirst) {
  const struct {
    int auto_connect;
    const char* user;
    bool answer;
    bool connected;
  } cases[] = {{0, "alice", false, false}, {1, "", false, false}, {0, "alice", true, true}};
  // The first two rows ask for the login for different reasons, the setting at 0 and an empty user
  // name, and a refused page ends both. In the third the page is accepted and the fixture's digest
  // is enough to connect.
  for (const auto& c : cases) {
    AutoConnectSetting::instance().set_value(c.auto_connect);
    LoginProfile::instance().user_id = c.user;
    answer_options_ = [&](unsigned, bool) { return c.answer; };
    pages_.clear();
    EXPECT_EQ(si().Connect(true, true), c.connected);
    EXPECT_EQ(pages_, std::vector<unsigned>{0x1001});
    if (!c.connected) {
      EXPECT_EQ(CConnectStatusManager::instance().GetStatus(),
                CConnectStatusManager::kDisconnected);
      // The refused rows run before the one that connects, so the server must not have seen any
      // session yet.
      EXPECT_TRUE(server_.sessions().empty());
    }
    si().Close();
  }
}

TEST_F(ConnectionTest, ActingForAnotherUserTakesThatUsersRecordOnlyWithTheRight) {
  peers::UserAccount staff = account("staff", "pass", 9000);
  peers::UserAccount bob = account("bob", "pw", 1002);
  // All zeros differ from the staff record, which has ones nearly everywhere, so the privileges
  // checked below can only be bob's. The user keys 1002 and 9000 tell the two apart in the same
  // way.
  bob.market_access = std::string(64, '0');
  server_.add_account(bob);
  LoginProfile::instance().user_id = "staff";
  LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("pass");
  set_service_account_names({"staff"});
  LoginProfile::instance().alternate_user = "bob";
  for (bool right : {false, true}) {
    // The staff account is added again in each pass because its right to act for others has
    // changed.
    staff.may_act_for_others = right;
    server_.add_account(staff);
    account_cases_.clear();
    ASSERT_TRUE(si().Connect(true, false));
    // The login page keeps the fixture's default answer, false, and two refusals are still
    // expected, one for each attempt that Login makes.
    EXPECT_EQ(si().Login(), right);
    if (right) {
      EXPECT_EQ(LoginProfile::instance().user_key, 1002);
      EXPECT_EQ(UserPrivileges::instance().GetDataPrivileges(), bob.market_access);
    } else {
      // Without the right the stand-in answers no record: refused twice.
      EXPECT_EQ(account_cases_, (std::vector<unsigned>{3, 3}));
    }
    si().Close();
  }
  set_service_account_names({});
}

TEST(ConnectionSettingsTest, HostsAndPortsOfEachServerName) {
  ConnectionSettings& settings = ConnectionSettings::instance();
  // The default hosts count only while the address setting is empty.
  settings.SetAddress(kSIServerName, "");
  settings.SetDefaultHosts(kSIServerName, {"h1", "h2", "h3"});
  settings.Seed(11);
  std::set<std::string> drawn;
  for (int i = 0; i < 50; ++i) drawn.insert(settings.PumpAddress(kSIServerName));
  EXPECT_EQ(drawn, (std::set<std::string>{"h1", "h2", "h3"}));
  // A draw moves the engine on, so it is seeded again before each of the two draws compared here.
  // Without the second seeding the second draw would use the next number and could give another
  // host.
  settings.Seed(11);
  const std::string first = settings.PumpAddress(kSIServerName);
  settings.Seed(11);
  EXPECT_EQ(settings.PumpAddress(kSIServerName), first);

  // Loading from an empty node gives every setting its default, whatever earlier tests left in the
  // shared object. An unknown server name still gets the default port, 3090, but an empty host.
  kit::MemoryPropExchange load(std::make_shared<kit::PropNode>(), true);
  settings.Exchange(load);
  EXPECT_EQ(settings.PumpPort(kSIServerName), 3090);
  EXPECT_EQ(settings.PumpPort("Other"), 3090);
  EXPECT_EQ(settings.PumpAddress("Other"), "");
  EXPECT_EQ(settings.PumpAddress(kMYServerName), "127.0.0.1");
  EXPECT_TRUE(settings.KeepConnection());
}

TEST(ConnectionEndpointsTest, OtherNamesGiveAFreshUnknownEndpoint) {
  // There is no fixture here, so the dispatcher and the error manager are put in place before the
  // endpoints are made.
  kit::UiDispatcher::SetMain(std::make_shared<kit::QueueDispatcher>());
  CConnectErrorManager::Install(CConnectErrorManager());
  ConnectionEndpoints endpoints;
  const auto unknown = endpoints.FindByName("HKServer");
  EXPECT_EQ(unknown->name(), kUnknownServerName);
  // The name is the host, a colon and the port. An unknown server has an empty host and the
  // default port, which leaves ":3090".
  EXPECT_EQ(unknown->GetDisplayName(), ":3090");
  // The first endpoint is still held by unknown, so the new one cannot happen to get the same
  // address and compare equal.
  EXPECT_NE(endpoints.FindByName("HKServer"), unknown);
  EXPECT_EQ(endpoints.FindByName(kMYServerName), endpoints.FindByName(kMYServerName));
  // Mode 1 makes MYServer's data source the current one.
  endpoints.SetMode(1);
  EXPECT_EQ(endpoints.GetDataSource(), endpoints.FindByName(kMYServerName)->GetDataSource());
  kit::UiDispatcher::SetMain(nullptr);
}

}  // namespace
}  // namespace connection_testing
