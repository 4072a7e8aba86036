// The broker manager live against the data-server stand-in: the user's
// broker settings (54) pushed and written, the broker directory (53) merged
// after each complete set, and the choice of broker per market.
#include "qv_orbisk/portfolio/broker_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/shell_open.h"
#include "peers/data_server/domain_table.h"
#include "peers/data_server/folder_domains.h"
#include "qv_orbisk/portfolio/broker_setting_form.h"
#include "qv_orbisk/portfolio/broker_test_fixture.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

using portfolio_testing::kAlice;
constexpr long long kBob = 1002;

struct CountingListener : BrokerListListener {
  void OnBrokerListChanged() override { ++heard; }
  int heard = 0;
};

// The manager's map as (key, name, country, flags, link) texts, in map order.
std::vector<std::string> listing(const BrokerManager& manager) {
  std::vector<std::string> rows;
  for (const auto& [key, broker] : manager.GetBrokerMap())
    rows.push_back(std::to_string(key) + " " + broker->GetName() + " " + broker->GetCountry() +
                   " " + std::to_string(broker->GetFlags()) + " " + broker->GetTradeLink());
  return rows;
}

data_module::BrokerSettingRecord setting(std::int64_t id, const char* name, const char* country,
                                         int default_broker = 0) {
  data_module::BrokerSettingRecord record;
  record.id = id;
  record.name = name;
  record.country = country;
  record.commission_rate = 0.25;
  record.min_commission = 20;
  record.default_broker = default_broker;
  return record;
}

class BrokerManagerTest : public portfolio_testing::BrokerSettingsTest {
 protected:
  void SetUp() override {
    BrokerSettingsTest::SetUp();
    ConnectionShell& shell = ConnectionShell::Program();
    saved_shell_ = shell;
    shell.message_box = [this](const std::string& text, const std::string& caption,
                               ConnectionShell::Icon) { boxes_.push_back(caption + ": " + text); };
    shell.show_options_dialog = [this](unsigned mask, bool modal) {
      options_.push_back(mask);
      return modal;
    };
    previous_open_ = kit::SetShellOpenFunction([this](const std::string& target) {
      opened_.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    manager_.reset();
    kit::SetShellOpenFunction(std::move(previous_open_));
    ConnectionShell::Program() = saved_shell_;
    BrokerSettingsTest::TearDown();
  }

  // Live, with the manager subscribed and its first complete set and
  // directory merge applied.
  void start() {
    go_live({});
    if (HasFatalFailure()) return;
    manager_ = std::make_unique<BrokerManager>(&mediator_);
    manager_->attach(&listener_);
    ASSERT_TRUE(settle([] { return true; }));
  }

  // Runs the mediator until `done` holds and no directory answer is due.
  bool settle(const std::function<bool()>& done) {
    return run_until([&] { return listener_.heard > 0 && !manager_->IsMergePending() && done(); },
                     [this] { mediator_.on_timer(); });
  }
  std::size_t brokers() const { return manager_->GetBrokerMap().size(); }

  std::unique_ptr<BrokerManager> manager_;
  CountingListener listener_;
  std::vector<std::string> boxes_;
  std::vector<unsigned> options_;
  std::vector<std::string> opened_;
  kit::ShellOpenFunction previous_open_;
  ConnectionShell saved_shell_;
};

TEST_F(BrokerManagerTest, AFirstEmptySetAsksForOneDefaultCustomBroker) {
  add_setting(70, kBob, "Bob's broker", "SG", 1);  // another user's row is not ours
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(settle([&] { return brokers() == 1; }));
  const auto rows = rows_of(peers::kBrokerSettingDomain, kAlice);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(qv::field_value_to_string(*peers::find_field(rows[0], 250)), "Custom Broker");
  EXPECT_EQ(qv::field_value_to_string(*peers::find_field(rows[0], 253)), "SG");
  EXPECT_EQ(qv::field_value_to_string(*peers::find_field(rows[0], 135)), "1");
  const auto broker = manager_->FindBrokerFor("D05.SI");
  ASSERT_TRUE(broker);
  EXPECT_EQ(broker->GetName(), "Custom Broker");
  EXPECT_EQ(broker->GetFlags(), broker_flags::kDefault);
  EXPECT_DOUBLE_EQ(broker->CalculateFee(1000), 27.178);  // the default schedule

  // A set with rows asks for none.
  const std::size_t before = rows_of(peers::kBrokerSettingDomain, kAlice).size();
  std::deque<data_module::BrokerSettingRecord> set{setting(5, "Own", "SG")};
  manager_->on_records(set.begin(), set.end(), data_module::kCompleteSet);
  ASSERT_TRUE(settle([] { return true; }));
  round_trip();
  EXPECT_EQ(rows_of(peers::kBrokerSettingDomain, kAlice).size(), before);
}

TEST_F(BrokerManagerTest, AddedMadeDefaultAndRemovedThroughTheServersRows) {
  add_setting(10, kAlice, "First", "SG", 1);
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(brokers(), 1u);

  manager_->AddBroker(BrokerManager::kAddSingapore);
  manager_->AddBroker(4711);  // no such kind: nothing sent
  EXPECT_EQ(brokers(), 1u);   // only the server's push adds it
  ASSERT_TRUE(settle([&] { return brokers() == 2; }));
  auto added = manager_->FindBrokerByName("singapore brokerage");
  ASSERT_TRUE(added);
  EXPECT_GT(added->GetId(), 10);
  EXPECT_EQ(added->GetFlags(), broker_flags::kNotDefault);
  EXPECT_EQ(manager_->GetBrokerName(added->GetId()), "Singapore Brokerage");

  manager_->SetDefaultBroker(added->GetId());
  EXPECT_EQ(manager_->FindBrokerFor("D05.SI"), added);  // at once in the map
  round_trip();
  for (const auto& row : rows_of(peers::kBrokerSettingDomain, kAlice)) {
    const std::string name = qv::field_value_to_string(*peers::find_field(row, 250));
    EXPECT_EQ(qv::field_value_to_string(*peers::find_field(row, 135)),
              name == "Singapore Brokerage" ? "1" : "0")
        << name;
  }

  const int heard = listener_.heard;
  manager_->DeleteBroker(added->GetId());
  ASSERT_TRUE(settle([&] { return brokers() == 1; }));
  EXPECT_GT(listener_.heard, heard);
  EXPECT_FALSE(manager_->FindBrokerById(added->GetId()));
  EXPECT_EQ(manager_->GetBrokerName(added->GetId()), "");
  EXPECT_EQ(rows_of(peers::kBrokerSettingDomain, kAlice).size(), 1u);
  // A holder of the removed broker keeps a valid object.
  EXPECT_EQ(added->GetName(), "Singapore Brokerage");
}

TEST_F(BrokerManagerTest, AnEditedBrokerIsSentOnlyOnOkAndReadBackAfterARestart) {
  add_setting(10, kAlice, "First", "SG", 1);
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(brokers(), 1u);
  // The dialog host: the user types a commission of 0.3 % and a new name;
  // the first OK is refused by a bad minimum, then either OK or Cancel.
  bool press_ok = false;
  int refusals = 0;
  auto previous = SetBrokerSettingDialog([&](CBrokerBase& broker) {
    qv2::BrokerSettingForm form(broker);
    std::map<int, std::string> typed = {{qv2::BrokerSettingForm::kCommissionRate, "0.3"},
                                        {qv2::BrokerSettingForm::kMinCommission, "abc"},
                                        {qv2::BrokerSettingForm::kName, "Edited"}};
    auto text_of = [&](int control) {
      auto it = typed.find(control);
      return it != typed.end() ? it->second : form.Text(control);
    };
    if (form.Apply(text_of)) ++refusals;
    if (!press_ok) return false;
    typed[qv2::BrokerSettingForm::kMinCommission] = "12.5";
    return !form.Apply(text_of);
  });
  manager_->SaveBroker(true, 10);  // refused, then Cancel
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(manager_->GetBrokerName(10), "First");
  round_trip();
  EXPECT_EQ(qv::field_value_to_string(
                *peers::find_field(rows_of(peers::kBrokerSettingDomain, kAlice)[0], 250)),
            "First");

  press_ok = true;
  manager_->SaveBroker(true, 10);
  SetBrokerSettingDialog(std::move(previous));
  round_trip();
  const auto rows = rows_of(peers::kBrokerSettingDomain, kAlice);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(qv::field_value_to_string(*peers::find_field(rows[0], 250)), "Edited");
  EXPECT_EQ(qv::field_value_to_string(*peers::find_field(rows[0], 130)), "0.3");  // percent

  // A restart: a new manager reads the server again.
  manager_.reset();
  manager_ = std::make_unique<BrokerManager>(&mediator_);
  manager_->attach(&listener_);
  ASSERT_TRUE(settle([&] { return manager_->GetBrokerName(10) == "Edited"; }));
  const auto sg = std::dynamic_pointer_cast<SGXBrokerBase>(manager_->FindBrokerById(10));
  ASSERT_TRUE(sg);
  EXPECT_DOUBLE_EQ(sg->commission_rate, 0.003);
  EXPECT_DOUBLE_EQ(sg->min_commission, 12.5);
  EXPECT_EQ(qv2::BrokerSettingForm(*sg).Text(qv2::BrokerSettingForm::kCommissionRate), "0.3");
}

TEST_F(BrokerManagerTest, DirectoryBrokersMergedByNameAndKeptApart) {
  add_setting(10, kAlice, "lion city securities", "SG", 1);
  add_directory("Lion City Securities", "https://trade.lioncity.example/login", 0x8);
  add_directory("Straits Online", "https://straits.example/", 0x8 | 0x4);
  add_directory("Harbour Brokers", "", 0);
  add_directory("Quay Trading", "https://quay.example/", 0x40);
  start();
  ASSERT_FALSE(HasFatalFailure());
  // The namesake (letter case aside) takes link and flags; the three others
  // each keep a place of their own.
  EXPECT_EQ(listing(*manager_),
            (std::vector<std::string>{"-3 Harbour Brokers SG 1 ",
                                      "-2 Quay Trading SG 65 https://quay.example/",
                                      "-1 Straits Online SG 13 https://straits.example/",
                                      "10 lion city securities SG 10 "
                                      "https://trade.lioncity.example/login"}));
  EXPECT_EQ(manager_->CountFeaturedBrokers(), 2);

  // Another complete set starts over, with one merge again.
  std::deque<data_module::BrokerSettingRecord> set{setting(10, "Lion City Securities", "sg", 1)};
  manager_->on_records(set.begin(), set.end(), data_module::kCompleteSet);
  manager_->on_records(set.begin(), set.end(), data_module::kCompleteSet);
  EXPECT_TRUE(manager_->IsMergePending());  // the directory answer has not been applied yet
  EXPECT_EQ(brokers(), 1u);
  ASSERT_TRUE(settle([] { return true; }));
  EXPECT_EQ(brokers(), 4u);  // the older request's answer is not applied twice

  // A new row of a directory broker takes the directory's entry's place, with
  // its link and flags: one Straits Online, not two.
  std::deque<data_module::BrokerSettingRecord> fresh{setting(11, "Straits Online", "SG")};
  manager_->on_records(fresh.begin(), fresh.end(), data_module::kNewRecords);
  EXPECT_EQ(manager_->FindBrokerById(11)->GetTradeLink(), "https://straits.example/");
  EXPECT_EQ(manager_->FindBrokerById(11)->GetFlags(), broker_flags::kNotDefault | 0x8 | 0x4);
  EXPECT_FALSE(manager_->FindBrokerById(-1));
  EXPECT_EQ(brokers(), 4u);
}

// A directory broker (not on the server) made the default is stored: it
// becomes one of the user's brokers, once, with the directory's link, and is
// still the default after a restart.
TEST_F(BrokerManagerTest, ADirectoryBrokerMadeDefaultIsStoredAndKeptAfterARestart) {
  add_setting(10, kAlice, "First", "SG", 1);
  add_directory("Straits Online", "https://straits.example/", 0x8);
  start();
  ASSERT_FALSE(HasFatalFailure());
  const auto listed = manager_->FindBrokerByName("Straits Online");
  ASSERT_TRUE(listed);
  ASSERT_LT(listed->GetId(), 0);
  manager_->SetDefaultBroker(listed->GetId());
  EXPECT_EQ(manager_->FindBrokerFor("D05.SI"), listed);  // at once in the map
  ASSERT_TRUE(settle([&] {
    const auto shown = manager_->FindBrokerFor("D05.SI");
    return shown && shown->GetId() > 0;
  }));
  round_trip();
  std::map<std::string, std::string> stored;
  for (const auto& row : rows_of(peers::kBrokerSettingDomain, kAlice))
    stored[qv::field_value_to_string(*peers::find_field(row, 250))] =
        qv::field_value_to_string(*peers::find_field(row, 135));
  EXPECT_EQ(stored, (std::map<std::string, std::string>{{"First", "0"}, {"Straits Online", "1"}}));
  // One Straits Online, with the directory's link and its featured flag.
  EXPECT_EQ(brokers(), 2u);
  const auto configured = manager_->FindBrokerFor("D05.SI");
  EXPECT_EQ(configured->GetName(), "Straits Online");
  EXPECT_EQ(configured->GetTradeLink(), "https://straits.example/");
  EXPECT_EQ(manager_->CountFeaturedBrokers(), 1);

  manager_.reset();
  manager_ = std::make_unique<BrokerManager>(&mediator_);
  manager_->attach(&listener_);
  ASSERT_TRUE(settle([&] { return brokers() == 2; }));
  const auto after = manager_->FindBrokerFor("D05.SI");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->GetName(), "Straits Online");
  EXPECT_GT(after->GetId(), 0);
}

TEST_F(BrokerManagerTest, BrokersOfEachMarketAndForAnInstrument) {
  add_setting(99, kAlice, "Z", "SG", 0);  // a set with a row: no broker asked for
  start();
  ASSERT_FALSE(HasFatalFailure());
  auto names = [&](int market) {
    std::string text;
    for (const auto& broker : manager_->GetBrokersOfMarket(market)) text += broker->GetName();
    return text;
  };
  auto for_code = [&](const char* code) {
    const auto broker = manager_->FindBrokerFor(code);
    return broker ? broker->GetName() : std::string("-");
  };
  auto set = [&](std::deque<data_module::BrokerSettingRecord> records) {
    manager_->on_records(records.begin(), records.end(), data_module::kNewRecords);
  };
  for (const auto& [key, broker] : manager_->GetBrokerMap()) {
    std::deque<data_module::BrokerSettingRecord> gone{setting(key, "", "SG")};
    manager_->on_records(gone.begin(), gone.end(), data_module::kRecordDeleted);
  }
  ASSERT_EQ(brokers(), 0u);
  EXPECT_EQ(for_code("D05.SI"), "-");

  set({setting(3, "C", "OTHERS")});
  EXPECT_EQ(for_code("D05.SI"), "C");  // no Singapore broker: the first overseas one
  set({setting(1, "A", "sg"), setting(2, "B", "SG", 1), setting(4, "D", "MY"),
       setting(5, "E", "XX")});  // an unknown country is skipped
  EXPECT_EQ(brokers(), 4u);
  struct Case {
    int market;
    const char* names;
  };
  for (const auto& c : {Case{0, "BAC"}, Case{1, "DC"}, Case{2, "C"}, Case{9, "C"}})
    EXPECT_EQ(names(c.market), c.names) << c.market;
  EXPECT_EQ(for_code("D05.SI"), "B");
  EXPECT_EQ(for_code("1155.MY"), "D");
  EXPECT_EQ(for_code("0005.HK"), "C");

  manager_->SetDefaultBroker(4);  // Malaysian: the Singapore default stays
  EXPECT_EQ(for_code("D05.SI"), "B");
  std::deque<data_module::BrokerSettingRecord> no_default{setting(2, "B", "SG")};
  manager_->on_records(no_default.begin(), no_default.end(), data_module::kCompleteSet);
  set({setting(1, "A", "SG")});
  EXPECT_EQ(names(0), "AB");
  EXPECT_EQ(for_code("D05.SI"), "A");  // no default: the first by id
  manager_->SetDefaultBroker(2);
  EXPECT_EQ(for_code("D05.SI"), "B");
  EXPECT_EQ(manager_->FindBrokerById(1)->GetFlags(), broker_flags::kNotDefault);
  manager_->SetDefaultBroker(1);
  EXPECT_EQ(for_code("D05.SI"), "A");
  EXPECT_EQ(manager_->FindBrokerById(2)->GetFlags(), broker_flags::kNotDefault);

  // An update changes nothing in the map but is still told.
  const int heard = listener_.heard;
  std::deque<data_module::BrokerSettingRecord> update{setting(1, "Renamed", "SG")};
  manager_->on_records(update.begin(), update.end(), data_module::kRecordUpdated);
  EXPECT_EQ(manager_->GetBrokerName(1), "A");
  EXPECT_EQ(listener_.heard, heard + 1);
}

TEST_F(BrokerManagerTest, TradePagesOpenOnlyAsWebAddresses) {
  add_setting(10, kAlice, "Lion", "SG", 1);
  add_setting(11, kAlice, "Tiger", "MY", 1);
  add_setting(12, kAlice, "Abroad", "OTHERS", 0);
  add_directory("Lion", "https://trade.lion.example/?a=1&b=2", 0);
  add_directory("Tiger", "file:///etc/passwd", 0);
  add_directory("Abroad", "xterm -e sh", 0x8);
  start();
  ASSERT_FALSE(HasFatalFailure());

  manager_->OpenBrokerPage("D05.SI");
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://trade.lion.example/?a=1&b=2"}));
  manager_->OpenBrokerPage("1155.MY");
  manager_->OpenBrokerPage("0005.HK");
  EXPECT_EQ(opened_.size(), 1u);  // neither a file nor a command line is handed on
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Warning: The trade link of Tiger is not a web address.");

  // Without a link, the options sheet on the broker pages (with the featured
  // page while a featured broker exists); without a broker, a warning.
  manager_->FindBrokerById(10)->SetTradeLink("");
  manager_->OpenBrokerPage("D05.SI");
  manager_->FindBrokerById(12)->SetFlags(broker_flags::kNotDefault);
  manager_->OpenBrokerPage("D05.SI");
  EXPECT_EQ(options_, (std::vector<unsigned>{1088, 64}));
  for (std::int64_t id : {10, 11, 12}) {
    std::deque<data_module::BrokerSettingRecord> gone{setting(id, "", "SG")};
    manager_->on_records(gone.begin(), gone.end(), data_module::kRecordDeleted);
  }
  manager_->OpenBrokerPage("D05.SI");
  EXPECT_EQ(boxes_.back(),
            "Warning: No default broker. Please set up your broker setting first");
}

}  // namespace
