#pragma once
// The watchlist tests against the data-server stand-in: alice (1001) is
// logged in with her master account 77; the folders live in domain 30 of the
// stand-in. Warnings and the alert manager's calls are recorded.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/channels/channels_test_fixture.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels::testing {

inline constexpr long long kAlice = 1001;
inline constexpr long long kMaster = 77;

// The alert manager's calls: 'C' CreateAlerts, 'D' DeleteAlertsOf, with the id.
struct RecordedAlerts : WatchlistAlerts {
  void CreateAlerts(std::int64_t id) override { calls.emplace_back('C', id); }
  void DeleteAlertsOf(std::int64_t id) override { calls.emplace_back('D', id); }
  std::vector<std::pair<char, std::int64_t>> calls;
};

class WatchlistLiveTest : public ChannelMediatorTest<data_module::testing::MediatorTest> {
 protected:
  void SetUp() override {
    ChannelMediatorTest::SetUp();
    peers::add_account_domains(*server_);
    auto& profile = LoginProfile::instance();
    saved_keys_ = {profile.user_key, profile.master_key};
    profile.user_key = static_cast<int>(kAlice);
    profile.master_key = static_cast<int>(kMaster);
    previous_box_ = set_warning_box([this](const std::string& text, const std::string& caption) {
      warnings.push_back(caption + ": " + text);
    });
    previous_alerts_ = set_watchlist_alerts(&alerts);
    go_live({.data_privileges = data_module::testing::data_bits({0, 16})});
  }
  void TearDown() override {
    set_watchlist_alerts(previous_alerts_);
    set_warning_box(std::move(previous_box_));
    restrict_account(false);
    LoginProfile::instance().user_key = saved_keys_.first;
    LoginProfile::instance().master_key = saved_keys_.second;
    ChannelMediatorTest::TearDown();
  }

  // A restricted account (feature 5) may keep one watchlist of 50 entries.
  static void restrict_account(bool restricted) {
    UserPrivileges& rights = UserPrivileges::instance();
    rights.SetPrivileges(restricted ? data_module::testing::data_bits({5}) : "",
                         rights.GetDataPrivileges(), "");
  }

  // A folder row of the stand-in.
  void folder(long long id, long long owner, const std::string& name, long long position,
              const std::string& content = "") {
    server_->upsert_record(peers::kFolderDomain,
                           {{20, id},
                            {209, owner},
                            {104, name},
                            {105, content},
                            {248, std::string("SGD")},
                            {249, position},
                            {242, std::string("html")}});
  }

  // A text field of the stand-in's folder `id` after everything sent has
  // arrived; nullopt when there is no such folder.
  std::optional<std::string> folder_text(long long id, int field) {
    round_trip();
    for (const auto& row : server_->records(peers::kFolderDomain)) {
      const qv::FieldValue* key = peers::find_field(row, 20);
      if (!key || *key != qv::FieldValue(id)) continue;
      const qv::FieldValue* value = peers::find_field(row, field);
      return value ? qv::field_value_to_string(*value) : std::string();
    }
    return std::nullopt;
  }

  // The names of alice's folders on the stand-in, in key order.
  std::vector<std::string> folder_names() {
    round_trip();
    std::vector<std::string> names;
    for (const auto& row : rows_of(peers::kFolderDomain, kAlice)) {
      const qv::FieldValue* name = peers::find_field(row, 104);
      names.push_back(name ? qv::field_value_to_string(*name) : "");
    }
    return names;
  }

  // Runs jobs and the mediator's tick until `done` holds.
  bool settle(const std::function<bool()>& done) {
    return run_until(done, [this] { mediator_.on_timer(); });
  }

  std::vector<std::string> warnings;
  RecordedAlerts alerts;

 private:
  std::pair<int, int> saved_keys_;
  WarningBoxFunction previous_box_;
  WatchlistAlerts* previous_alerts_ = nullptr;
};

}  // namespace qv::channels::testing
