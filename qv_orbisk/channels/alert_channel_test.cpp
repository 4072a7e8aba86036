#include "qv_orbisk/channels/alert_channel.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "peers/data_server/account_domains.h"
#include "qv_orbisk/channels/channels_test_fixture.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/login_profile.h"

namespace qv::channels {
namespace {

using data_module::Alert;
using testing::HeardListener;

// The live test logs in with this key, so records owned by kBob must not reach the channel.
constexpr long long kAlice = 1001;
constexpr long long kBob = 1002;

// The records differ only in id, the one field on_records reads.
std::deque<Alert> alerts(std::initializer_list<std::int64_t> ids) {
  std::deque<Alert> out;
  for (const std::int64_t id : ids) {
    Alert a("D05.SI");
    a.id = id;
    out.push_back(a);
  }
  return out;
}

TEST(AlertChannel, IdsAreKeptAsSortedTextsAndAChangedAlertIsIgnored) {
  // Kind 0 adds, 1 is a change, 2 deletes and 3 is a complete set; told says whether the delivery
  // must reach the listener.
  struct Case {
    const char* what;
    std::deque<Alert> records;
    int kind;
    CodeList expected;
    bool told;
  };
  // Each starts from the complete set {9, 10, -3}.
  const std::vector<Case> cases = {
      {"new ids are added in text order", alerts({100, 2}), 0,
       {"-3", "10", "100", "2", "9"}, true},
      {"a known id is not added twice", alerts({9}), 0, {"-3", "10", "9"}, false},
      {"a deletion erases its id", alerts({10}), 2, {"-3", "9"}, true},
      {"a complete set replaces the list", alerts({5}), 3, {"5"}, true},
      {"a changed alert is ignored", alerts({77}), 1, {"-3", "10", "9"}, false},
      {"an unknown kind changes nothing", alerts({77}), 5, {"-3", "10", "9"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlertChannel channel("ALERTS.ALL", "Alerts");
    const std::deque<Alert> start = alerts({9, 10, -3});
    // Starting from waiting shows that the delivery itself makes the channel ready.
    channel.set_state(AlertChannel::waiting);
    channel.on_records(start.begin(), start.end(), 3);
    EXPECT_EQ(channel.contents(), (CodeList{"-3", "10", "9"}));
    EXPECT_EQ(channel.state(), AlertChannel::ready);
    HeardListener heard;
    // The qualified call picks SubscribableChannel's own attach and bypasses any override, as this
    // test sets up no mediator.
    channel.SubscribableChannel::attach(&heard);
    channel.on_records(c.records.begin(), c.records.end(), c.kind);
    EXPECT_EQ(channel.contents(), c.expected);
    // Attaching already gives the listener one list, so a delivery that is told makes two.
    EXPECT_EQ(heard.lists.size(), c.told ? 2u : 1u);
    // The listener is destroyed before the channel, so it must be detached first.
    channel.SubscribableChannel::detach(&heard);
  }

  // A changed alert does not even make a waiting channel ready.
  AlertChannel waiting("ALERTS.ALL", "Alerts");
  waiting.set_state(AlertChannel::waiting);
  const std::deque<Alert> changed = alerts({1});
  waiting.on_records(changed.begin(), changed.end(), 1);
  EXPECT_EQ(waiting.state(), AlertChannel::waiting);
  EXPECT_EQ(waiting.get_kind(), kAlertKind);
}

// Alice's alerts on the stand-in; bob's are not hers.
class AlertChannelLiveTest
    : public testing::ChannelMediatorTest<data_module::testing::MediatorTest> {
 protected:
  // The base set-up comes first because server_ is used right after it; the domains and the user
  // key are in place before going live.
  void SetUp() override {
    ChannelMediatorTest::SetUp();
    peers::add_account_domains(*server_);
    saved_key_ = LoginProfile::instance().user_key;
    LoginProfile::instance().user_key = static_cast<int>(kAlice);
    go_live({.data_privileges = data_module::testing::data_bits({0, 1, 16, 17})});
  }
  void TearDown() override {
    LoginProfile::instance().user_key = saved_key_;
    ChannelMediatorTest::TearDown();
  }
  // Writing an existing id again updates that record, which is how the test produces a change.
  void alert(long long id, long long owner, const char* description = "") {
    server_->upsert_record(peers::kAlertDomain, {{20, id}, {209, owner},
                                                 {30, std::string("D05.SI")},
                                                 {21, std::string(description)}});
  }
  // More lists than asked for also pass, so a test that needs an exact count must check it
  // separately.
  bool heard(const HeardListener& listener, std::size_t count) {
    return run_until([&] { return listener.lists.size() >= count; },
                     [this] { mediator_.on_timer(); });
  }

  int saved_key_ = 0;
};

TEST_F(AlertChannelLiveTest, TheUsersAlertsArriveAsSortedIdsAndFollowTheServer) {
  alert(9, kAlice);
  alert(10, kAlice);
  alert(11, kBob);
  AlertChannel channel("ALERTS.ALL", "Alerts");
  HeardListener listener;
  channel.attach(&listener);
  // The list heard on attaching is lists[0], so the server's first answer is lists[1].
  ASSERT_TRUE(heard(listener, 2));
  EXPECT_EQ(listener.lists[1], (CodeList{"10", "9"}));  // 10 before 9

  // A change of alert 9 is not told; the insert behind it is.
  alert(9, kAlice, "changed");
  alert(100, kAlice);
  ASSERT_TRUE(heard(listener, 3));
  // Had the change of alert 9 been told, lists[2] would still be {"10", "9"}.
  EXPECT_EQ(listener.lists[2], (CodeList{"10", "100", "9"}));

  ASSERT_TRUE(server_->remove_record(peers::kAlertDomain, qv::FieldValue(10LL)));
  ASSERT_TRUE(heard(listener, 4));
  EXPECT_EQ(listener.lists[3], (CodeList{"100", "9"}));
  EXPECT_EQ(listener.lists.size(), 4u);
  channel.detach(&listener);
  // When its last listener leaves, the channel must also give up its registration with the engine.
  EXPECT_EQ(channel.state(), AlertChannel::idle);
  EXPECT_EQ(mediator_.alert_engine().registration_count(), 0u);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace qv::channels
