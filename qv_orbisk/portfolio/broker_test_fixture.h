#pragma once
// What the live tests of the user's brokers share: the stand-in with the
// broker domains, alice as the logged-in user, and rows of a user's broker
// settings (54) and of the broker directory (53) put on the server.

#include <string>

#include "peers/data_server/domain_table.h"
#include "peers/data_server/folder_domains.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/session/login_profile.h"

namespace portfolio_testing {

inline constexpr long long kAlice = 1001;

class BrokerSettingsTest : public data_module::testing::MediatorTest {
 protected:
  void SetUp() override {
    MediatorTest::SetUp();
    peers::add_folder_domains(*server_);
    saved_key_ = LoginProfile::instance().user_key;
    LoginProfile::instance().user_key = static_cast<int>(kAlice);
  }
  void TearDown() override {
    LoginProfile::instance().user_key = saved_key_;
    MediatorTest::TearDown();
  }

  void add_directory(const std::string& name, const std::string& link, long long flag) {
    server_->upsert_record(peers::kBrokerDirectoryDomain, {{250, name}, {251, link}, {252, flag}});
  }
  void add_setting(long long id, long long user, const std::string& name, const std::string& country,
                   long long is_default) {
    server_->upsert_record(peers::kBrokerSettingDomain,
                           {{24, id}, {209, user}, {250, name}, {130, 0.2}, {134, 10.0},
                            {253, country}, {135, is_default}});
  }

 private:
  int saved_key_ = 0;
};

}  // namespace portfolio_testing
