// Instrument groups, folder writes and broker settings live against the
// data-server stand-in: alice (1001) is logged in, her master (77) and bob
// (1002) have folders and brokers of their own.
#include "qv_orbisk/datacache/instrument_group_monitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"
#include "peers/data_server/folder_domains.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/field_template.h"
#include "qv_orbisk/datacache/market_data_test_fixture.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/login_profile.h"
#include "testing/wait.h"

namespace data_module {
namespace {

using testing::data_bits, testing::kWaitLimit;

constexpr long long kAlice = 1001;
constexpr long long kBob = 1002;
constexpr long long kMaster = 77;

using testing::Recorder;

// A notification: its kind and the ids of its records.
using Told = std::pair<int, std::vector<std::int64_t>>;
template <class Call>
Told told(const Call& call) {
  Told out{call.kind, {}};
  for (const auto& r : call.records) out.second.push_back(r.id);
  return out;
}

qv::Term assign(int field, qv::Term value) {
  return qv::assign(qv::make_field_expr(field), std::move(value));
}

class FolderLiveTest : public testing::MediatorTest {
 protected:
  void SetUp() override {
    MediatorTest::SetUp();
    peers::add_account_domains(*server_);
    peers::add_folder_domains(*server_);
    auto& profile = LoginProfile::instance();
    saved_ = {profile.user_key, profile.master_key};
    profile.user_key = static_cast<int>(kAlice);
    profile.master_key = static_cast<int>(kMaster);
    go_live({.data_privileges = data_bits({0, 1, 16, 17})});
  }
  void TearDown() override {
    LoginProfile::instance().user_key = saved_.first;
    LoginProfile::instance().master_key = saved_.second;
    MediatorTest::TearDown();
  }

  template <class M>
  bool heard_count(const Recorder<M>& monitor, std::size_t count) {
    return run_until([&] { return monitor.calls.size() >= count; },
                     [this] { mediator_.on_timer(); });
  }
  InstrumentGroupEngine& folders() { return mediator_.instrument_group_engine(); }
  // Alice's rows of the domain whose field holds the name.
  std::size_t named(int domain, int name_field, const std::string& name) const {
    std::size_t count = 0;
    for (const auto& row : rows_of(domain, kAlice)) {
      const qv::FieldValue* value = peers::find_field(row, name_field);
      if (value && *value == qv::FieldValue(name)) ++count;
    }
    return count;
  }
  BrokerSettingEngine& brokers() { return mediator_.broker_setting_engine(); }

  std::pair<int, int> saved_;
};

TEST_F(FolderLiveTest, OwnFolderWritesComeBackOnlyAsThePushOfTheirKind) {
  server_->upsert_record(peers::kFolderDomain, {{20, 500LL}, {209, kBob}, {104, std::string("Bob's")}});
  Recorder<InstrumentGroupMonitor> own;
  ASSERT_TRUE(mediator_.subscribe_instrument_group({"Watchlist.ALL", 1, ""}, own));
  ASSERT_TRUE(heard_count(own, 1));
  EXPECT_EQ(told(own.calls[0]), (Told{3, {}}));

  folders().insert_folder("Tech", "SGD", "0", 1);
  ASSERT_TRUE(heard_count(own, 2));
  EXPECT_EQ(own.calls[1].kind, 0);
  const std::int64_t id = own.calls[1].records.at(0).id;
  EXPECT_GT(id, 0);  // the server's number
  EXPECT_TRUE(own.calls.back().records.front().items.empty());
  EXPECT_EQ(own.calls.back().records.front().user_id, kAlice);

  // Fill with notes, rename, reorder: each an update of one field.
  FieldTemplateValues notes{{"D05.SI", "core"}};
  const std::string content = expand_field_template({"D05.SI", "O39.SI", "D05.SI"}, notes);
  folders().update_folder(id, 105, qv::make_string_expr(content));
  ASSERT_TRUE(heard_count(own, 3));
  EXPECT_EQ(told(own.calls[2]), (Told{1, {id}}));
  EXPECT_EQ(own.calls.back().records.front().items, (FieldTemplateItems{"D05.SI", "O39.SI", "D05.SI"}));
  EXPECT_EQ(own.calls.back().records.front().item_values.at("D05.SI"), "core");

  folders().update_folder(id, 104, qv::make_string_expr("Banks"));
  ASSERT_TRUE(heard_count(own, 4));
  EXPECT_EQ(told(own.calls[3]), (Told{1, {id}}));
  const InstrumentGroupRecord renamed = own.calls.back().records.front();
  EXPECT_EQ(renamed.name, "Banks");
  EXPECT_EQ(renamed.items.size(), 3u);  // codes and notes kept
  EXPECT_EQ(renamed.item_values.at("D05.SI"), "core");
  EXPECT_EQ(renamed.report_currency, "SGD");

  folders().update_folder(id, 249, qv::make_int64_expr(7));
  ASSERT_TRUE(heard_count(own, 5));
  EXPECT_EQ(own.calls.back().records.front().sequence, 7);
  EXPECT_EQ(own.calls.back().records.front().name, "Banks");

  // A content replaces codes and notes whole, also when empty.
  folders().update_folder(id, 105, qv::make_string_expr("<U11.SI>"));
  ASSERT_TRUE(heard_count(own, 6));
  EXPECT_EQ(own.calls.back().records.front().items, (FieldTemplateItems{"U11.SI"}));
  EXPECT_TRUE(own.calls.back().records.front().item_values.empty());
  folders().update_folder(id, 105, qv::make_string_expr(""));
  ASSERT_TRUE(heard_count(own, 7));
  EXPECT_TRUE(own.calls.back().records.front().items.empty());

  folders().delete_folder(id);
  ASSERT_TRUE(heard_count(own, 8));
  EXPECT_EQ(told(own.calls[7]), (Told{2, {id}}));
  EXPECT_TRUE(folders().find_group({"Watchlist.ALL", 1, ""})->store().records().empty());
  round_trip();
  dispatcher_->RunPending();
  EXPECT_EQ(own.calls.size(), 8u);  // nothing else was pushed
  EXPECT_EQ(rows_of(peers::kFolderDomain, kBob).size(), 1u);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(FolderLiveTest, MasterFoldersAndCategoriesByTheirKeys) {
  // The stand-in knows no shared folders: its owner check would hide the
  // master's rows from alice, so it is off here.
  server_->set_user_owner_checks(false);
  server_->upsert_record(peers::kFolderDomain,
                         {{20, 600LL}, {209, kMaster}, {104, std::string("Picks")},
                          {105, std::string("<D05.SI>")}});
  server_->upsert_record(peers::kFolderDomain, {{20, 601LL}, {209, kBob}});
  peers::add_demo_categories(*server_, "ALL");
  Recorder<InstrumentGroupMonitor> master, all, classified, none;
  ASSERT_TRUE(mediator_.subscribe_instrument_group({"Master.ALL", 2, ""}, master));
  ASSERT_TRUE(mediator_.subscribe_instrument_group({"Category.ALL", 0, ""}, all));
  ASSERT_TRUE(mediator_.subscribe_instrument_group({"Category.ALL", 0, "SP500"}, classified));
  ASSERT_TRUE(mediator_.subscribe_instrument_group({"Watchlist.ALL", 3, ""}, none));
  ASSERT_TRUE(heard_count(master, 1));
  ASSERT_TRUE(heard_count(all, 1));
  ASSERT_TRUE(heard_count(classified, 1));
  EXPECT_EQ(told(master.calls[0]), (Told{3, {600}}));
  EXPECT_EQ(master.calls.back().records.front().items, (FieldTemplateItems{"D05.SI"}));
  // The stand-in sends two records a message, in key (name) order; a monitor
  // that joins after both arrived hears them as one complete set, else as a
  // complete set and then the new records.
  const auto ids_heard = [&] {
    std::vector<std::int64_t> ids;
    for (const auto& call : all.calls) {
      for (const auto& r : call.records) ids.push_back(r.id);
    }
    return ids;
  };
  ASSERT_TRUE(run_until([&] { return ids_heard().size() >= 3; }, [this] { mediator_.on_timer(); }));
  EXPECT_EQ(ids_heard(), (std::vector<std::int64_t>{2, 3, 1}));
  EXPECT_EQ(all.calls[0].kind, 3);
  for (std::size_t i = 1; i < all.calls.size(); ++i) EXPECT_EQ(all.calls[i].kind, 0) << i;
  // Two keys that differ only in the classification: a group and a query each.
  EXPECT_EQ(told(classified.calls[0]), (Told{3, {3}}));
  EXPECT_EQ(folders().groups().size(), 4u);
  // The classified key's reply may arrive before the server has filed its
  // subscription: wait for the server, not for the reply.
  EXPECT_TRUE(qv::testing::WaitUntil(
      [&] { return server_->subscription_count(peers::kChannelCategoryDomain) == 2u; }))
      << server_->subscription_count(peers::kChannelCategoryDomain);
  // Kind 3 subscribes nothing and is never told of data.
  round_trip();
  dispatcher_->RunPending();
  mediator_.on_timer();
  for (const auto& call : none.calls) EXPECT_TRUE(call.records.empty());
  EXPECT_TRUE(folders().find_group({"Watchlist.ALL", 3, ""})->store().records().empty());
}

TEST_F(FolderLiveTest, BrokerSettingWritesAndTheirPushes) {
  Recorder<BrokerSettingMonitor> monitor;
  ASSERT_TRUE(mediator_.subscribe_broker_setting(monitor));
  ASSERT_TRUE(heard_count(monitor, 1));
  EXPECT_EQ(told(monitor.calls[0]), (Told{3, {}}));

  brokers().insert_broker_setting({assign(209, qv::make_int64_expr(kAlice)),
                                   assign(250, qv::make_string_expr("Lion")),
                                   assign(130, qv::make_double_expr(0.28)),
                                   assign(134, qv::make_double_expr(25.0)),
                                   assign(253, qv::make_string_expr("SG")),
                                   assign(135, qv::make_int64_expr(1))});
  ASSERT_TRUE(heard_count(monitor, 2));
  ASSERT_EQ(monitor.calls[1].kind, 0);
  const BrokerSettingRecord inserted = monitor.calls.back().records.front();
  EXPECT_GT(inserted.id, 0);
  EXPECT_EQ(inserted.name, "Lion");
  EXPECT_DOUBLE_EQ(inserted.commission_rate, 0.28);
  EXPECT_EQ(inserted.default_broker, 1);

  // An empty list: the builder's error reaches the caller, nothing is sent.
  const std::size_t frames = server_->frames_received();
  EXPECT_THROW(brokers().insert_broker_setting({}), qv::IncompleteError);
  EXPECT_THROW(brokers().update_broker_setting({}, inserted.id), qv::IncompleteError);
  round_trip();
  EXPECT_EQ(server_->frames_received(), frames + 1);  // the probe alone

  brokers().update_broker_setting({assign(250, qv::make_string_expr("Lion 2"))}, inserted.id);
  ASSERT_TRUE(heard_count(monitor, 3));
  EXPECT_EQ(told(monitor.calls[2]), (Told{1, {inserted.id}}));
  EXPECT_EQ(monitor.calls.back().records.front().name, "Lion 2");
  EXPECT_DOUBLE_EQ(monitor.calls.back().records.front().commission_rate, 0.28);
  EXPECT_DOUBLE_EQ(monitor.calls.back().records.front().min_commission, 25.0);
  EXPECT_EQ(monitor.calls.back().records.front().country, "SG");

  brokers().delete_broker_setting(inserted.id);
  ASSERT_TRUE(heard_count(monitor, 4));
  EXPECT_EQ(told(monitor.calls[3]), (Told{2, {inserted.id}}));
  EXPECT_TRUE(brokers().find_group({})->store().records().empty());
  EXPECT_TRUE(reports_.empty());
}

// Writes made while the connection is down: kept, each sent once after the
// next login; a refusal names the change that was not saved.
TEST_F(FolderLiveTest, WritesMadeWhileDownAreSentOnceAfterTheLoginAndARefusalIsNamed) {
  struct Case {
    const char* down;
    std::function<void()> go_down;
  };
  const Case cases[] = {
      {"logged out", [&] { source_->disconnect(); }},
      {"connection broken", [&] { server_->drop_all(); }},
      // The new connection is not logged in yet: a write then is kept too,
      // not sent to be refused with "Login first".
      {"reconnected before the login",
       [&] {
         server_->drop_all();
         ASSERT_TRUE(run_until([&] { return !source_->source().logged_in(); }));
         std::shared_ptr<std::exception> error;
         ASSERT_TRUE(source_->connect("127.0.0.1", server_->port(), error));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.down);
    const std::string name = std::string("Kept while ") + c.down;
    c.go_down();
    folders().insert_folder(name, "SGD", "0", 3);
    brokers().insert_broker_setting(
        {assign(209, qv::make_int64_expr(kAlice)), assign(250, qv::make_string_expr(name))});
    ASSERT_TRUE(run_until([] { return QueryPump::instance().kept_write_count() == 2; }));
    connect_and_login();
    QueryPump::instance().send_kept_writes();
    // Answered (one sent before is read back first): nothing is kept to be sent again.
    ASSERT_TRUE(run_until([] { return QueryPump::instance().kept_write_count() == 0; }));
    round_trip();
    EXPECT_EQ(named(peers::kFolderDomain, 104, name), 1u);
    EXPECT_EQ(named(peers::kBrokerSettingDomain, 250, name), 1u);
    QueryPump::instance().send_kept_writes();
    round_trip();
    EXPECT_EQ(named(peers::kFolderDomain, 104, name), 1u);
  }
  EXPECT_TRUE(box_texts().empty());

  server_->refuse_domain(peers::kFolderDomain, "No more folders");
  folders().insert_folder("Refused", "SGD", "0", 4);
  ASSERT_TRUE(run_until([&] { return !box_texts().empty(); }));
  EXPECT_EQ(box_texts(),
            (std::vector<std::string>{
                "Error: The new watchlist \"Refused\" was not saved: No more folders"}));
  EXPECT_EQ(QueryPump::instance().kept_write_count(), 0u);
}

// A write whose answer was lost with a broken connection, at each point the
// break can come: sent again after the next login only when the server did
// not apply it, so each change is there once.
TEST_F(FolderLiveTest, AWriteWhoseAnswerWasLostInABreakIsAppliedOnce) {
  using Break = peers::DataServer::WriteBreak;
  server_->upsert_record(peers::kFolderDomain,
                         {{20, 50LL}, {209, kAlice}, {104, std::string("Old name")}});
  struct Case {
    const char* write;
    int domain;
    int name_field;
    std::function<void(const std::string& name)> make;
  };
  const Case writes[] = {
      {"new watchlist", peers::kFolderDomain, 104,
       [&](const std::string& name) { folders().insert_folder(name, "SGD", "0", 3); }},
      {"new broker setting", peers::kBrokerSettingDomain, 250,
       [&](const std::string& name) {
         brokers().insert_broker_setting(
             {assign(209, qv::make_int64_expr(kAlice)), assign(250, qv::make_string_expr(name))});
       }},
      {"renamed watchlist", peers::kFolderDomain, 104,
       [&](const std::string& name) { folders().update_folder(50, 104, qv::make_string_expr(name)); }},
  };
  const std::pair<const char*, Break> breaks[] = {{"before applying", Break::BeforeApplying},
                                                  {"after applying", Break::AfterApplying}};
  for (const Case& c : writes) {
    for (const auto& [point, when] : breaks) {
      const std::string name = std::string(c.write) + ", broken " + point;
      SCOPED_TRACE(name);
      server_->break_at_next_write(c.domain, when);
      c.make(name);
      ASSERT_TRUE(run_until([] { return QueryPump::instance().kept_write_count() == 1; }));
      EXPECT_EQ(named(c.domain, c.name_field, name), when == Break::AfterApplying ? 1u : 0u);
      ASSERT_TRUE(run_until([&] { return !source_->source().logged_in(); }));
      connect_and_login();
      QueryPump::instance().send_kept_writes();
      ASSERT_TRUE(run_until([] { return QueryPump::instance().kept_write_count() == 0; }));
      round_trip();
      EXPECT_EQ(named(c.domain, c.name_field, name), 1u);
    }
  }
  EXPECT_TRUE(box_texts().empty());
}

TEST_F(FolderLiveTest, AnotherUsersFoldersAndBrokersSurviveEveryWrite) {
  server_->set_user_owner_checks(false);
  server_->upsert_record(peers::kFolderDomain, {{20, 500LL}, {209, kBob},
                                                {104, std::string("Bob's")},
                                                {105, std::string("<D05.SI>")}});
  server_->upsert_record(peers::kBrokerSettingDomain,
                         {{24, 50LL}, {209, kBob}, {250, std::string("Bob's broker")},
                          {130, 0.3}});
  const auto bobs = [&] {
    return std::vector<std::vector<peers::DataRow>>{
        rows_of(peers::kFolderDomain, kBob), rows_of(peers::kBrokerSettingDomain, kBob)};
  };
  const std::vector<Write> writes = {
      {"update_folder Name", [&] { folders().update_folder(500, 104, qv::make_string_expr("x")); }},
      {"update_folder Content",
       [&] { folders().update_folder(500, 105, qv::make_string_expr("")); }},
      {"delete_folder", [&] { folders().delete_folder(500); }},
      {"update_broker_setting",
       [&] { brokers().update_broker_setting({assign(130, qv::make_double_expr(0.0))}, 50); }},
      {"delete_broker_setting", [&] { brokers().delete_broker_setting(50); }},
  };
  expect_writes_leave(bobs, writes);
}

}  // namespace
}  // namespace data_module
