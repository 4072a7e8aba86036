// What the channel window tests that talk to the data-server stand-in share:
// the stand-in started in-process with the user's own domains, a data source
// logged in to it as alice (1001) and installed for the query pump, replies
// delivered through the toolkit's event loop, and the login profile's user
// and data rights set for as long as the object lives.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "kit/ui_dispatcher.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "lib_qv_protocol/source/quote_server_fixture.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/data_server.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/data_source_provider.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/gui/gui_harness.h"

namespace qv2::testing {

class LiveStandIn {
 public:
  static constexpr long long kUser = 1001;

  // `data_bits` positions set in the user's data rights (0 and 16: Singapore
  // in real time); `features` the feature rights as their text.
  explicit LiveStandIn(std::initializer_list<int> data_bits = {0, 16},
                       const std::string& features = "") {
    saved_key_ = LoginProfile::instance().user_key;
    LoginProfile::instance().user_key = static_cast<int>(kUser);
    UserPrivileges& rights = UserPrivileges::instance();
    saved_data_ = rights.GetDataPrivileges();
    std::string bits(128, '0');
    for (int bit : data_bits) bits[static_cast<std::size_t>(bit)] = '1';
    rights.SetPrivileges(features, bits, "");
    if (!kit::UiDispatcher::Main()) {
      kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
      own_dispatcher_ = true;
    }
    server = qv::testing::start_quote_server();
    peers::add_account_domains(*server);
    source_ = std::make_shared<data_module::WinDataSource>();
    std::shared_ptr<std::exception> error;
    connected = source_->connect("127.0.0.1", server->port(), error) &&
                source_->control("alice", "s3cret", error) == kUser;
    data_module::DataSourceProvider::Install(
        std::make_shared<data_module::FixedDataSourceProvider>(source_));
  }
  ~LiveStandIn() {
    data_module::DataSourceProvider::Install(nullptr);
    source_.reset();
    server.reset();
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    LoginProfile::instance().user_key = saved_key_;
    if (own_dispatcher_) kit::UiDispatcher::SetMain(nullptr);
  }
  LiveStandIn(const LiveStandIn&) = delete;
  LiveStandIn& operator=(const LiveStandIn&) = delete;

  std::unique_ptr<peers::DataServer> server;
  bool connected = false;

 private:
  std::shared_ptr<data_module::WinDataSource> source_;
  int saved_key_ = 0;
  std::string saved_data_;
  bool own_dispatcher_ = false;
};

// Runs the loop until `done` holds, with the mediator's tick between
// checks: the tick sends the subscriptions and hands the first snapshots
// over, the replies come through the loop. False past the wait limit.
inline bool TickUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + qv::testing::gui::kGuiWaitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    CDataMediator::instance().on_timer();
    if (qv::testing::gui::RunUntil(done, std::chrono::milliseconds(100))) return true;
  }
  return false;
}

}  // namespace qv2::testing
