/*
 * Puts process-wide objects into a known state before each connection test and takes the test's
 * own parts out again afterwards. SetUp installs the dispatcher and timers, swaps the shell's
 * windows for lambdas that write to the fixture's lists, starts the server, fills settings and
 * profile, and makes the endpoints last. A test then changes an answer or an account, drives the
 * endpoint and reads the lists. TearDown starts with the endpoints, while the dispatcher and
 * recorders they may still report to are in place.
 */
#pragma once
// What the connection tests share: the test dispatcher as the user-interface
// thread's, a manual clock, a fresh error manager and endpoint table, the
// shell's windows answered by recorders, and the data-server stand-in with
// account records.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/timer_service.h"
#include "kit/ui_dispatcher.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/user_accounts.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/session/connect_status_manager.h"
#include "qv_orbisk/session/connection/connect_error_manager.h"
#include "qv_orbisk/session/connection/connection_endpoints.h"
#include "qv_orbisk/session/connection/connection_shell.h"
#include "qv_orbisk/session/login_profile.h"
#include "testing/collector.h"
#include "testing/wait.h"

namespace connection_testing {

using qv::testing::kWaitLimit;
using qv::testing::WaitUntil;

// Data privileges with the trading right of the broker (bit 56) or without.
inline std::string market_access(bool trading) {
  std::string bits(64, '1');
  // The index counts from the left, starting at 0: market_access(false) is 56 ones, a zero and 7
  // more ones.
  bits[56] = trading ? '1' : '0';
  return bits;
}

// A record the login accepts, without the trading right. The tests of refusals spoil one field of
// it: an empty mem_access leads to account case 3, an address_1 of "NULL" to case 2.
inline peers::UserAccount account(const char* id, const char* password, std::int32_t number) {
  peers::UserAccount a;
  a.id = id;
  a.password_digest = LoginProfile::MakePasswordDigest(password);
  a.number = number;
  a.mem_access = "11111111111111111111111111111111";
  a.market_access = market_access(false);
  a.address_1 = "1 Raffles Place";
  a.company_tag = "QV_SG";
  return a;
}

// Each test gets a new object of this class, so the lists start empty and the server knows no
// accounts. The singletons live on from test to test, which is why SetUp writes their values each
// time.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UiDispatcher::SetMain(dispatcher_);
    kit::TimerService::Install(timers_);
    // Saved before the first window is replaced, because the lambdas below hold this fixture's
    // address and must not stay in the shell after it.
    saved_shell_ = ConnectionShell::Program();
    ConnectionShell& shell = ConnectionShell::Program();
    shell.show_options_dialog = [this](unsigned mask, bool modal) {
      pages_.push_back(mask);
      // The answer is looked up at the time of the call, so a test can replace answer_options_
      // after SetUp.
      return answer_options_(mask, modal);
    };
    shell.show_account_message = [this](unsigned c) { account_cases_.push_back(c); };
    // The message box, the question and the count-down share one list and differ in the text after
    // the caption: ": ", "? " or, for 5 seconds, " (5s): ".
    shell.message_box = [this](const std::string& text, const std::string& caption,
                               ConnectionShell::Icon) { boxes_.push_back(caption + ": " + text); };
    shell.ask_yes_no = [this](const std::string& text, const std::string& caption) {
      boxes_.push_back(caption + "? " + text);
      return answer_yes_;
    };
    shell.count_down = [this](const std::string& caption, const std::string& text, int seconds) {
      boxes_.push_back(caption + " (" + std::to_string(seconds) + "s): " + text);
      return answer_count_down_;
    };
    shell.remote_log = [this](const std::string& text) { remote_log_.push(text); };
    shell.close_application = [this] { ++closed_; };
    shell.restart_application = [this] { ++restarted_; };
    shell.show_status = [this](const std::string& text) { statuses_.push_back(text); };
    shell.connection_settings = [this]() -> kit::PropExchange* { return &settings_; };

    server_.start();
    server_.add_account(account("alice", "s3cret", 1001));
    // The settings are written before the endpoints are made, since the tests connect with
    // keep_host and so use the host an endpoint already has. Both names lead to the same server.
    ConnectionSettings& settings = ConnectionSettings::instance();
    settings.SetAddress(kSIServerName, "127.0.0.1");
    settings.SetPort(kSIServerName, server_.port());
    settings.SetAddress(kMYServerName, "127.0.0.1");
    settings.SetPort(kMYServerName, server_.port());
    settings.SetKeepConnection(0);
    AutoConnectSetting::instance().set_value(1);
    LoginProfile& profile = LoginProfile::instance();
    // The account was added as "alice", so every login with this profile also relies on the case
    // of the name not mattering.
    profile.user_id = "Alice";
    profile.password_digest = LoginProfile::MakePasswordDigest("s3cret");
    profile.user_key = 0;
    profile.alternate_user.clear();
    CConnectStatusManager::instance().SetStatus(CConnectStatusManager::kDisconnected, "");

    fresh_manager_and_endpoints();
  }

  // A new error manager (its run latch clear) and endpoints reporting to it.
  void fresh_manager_and_endpoints() {
    // The old endpoints end first, so that what their connections report as
    // they close reaches the old manager, never the new one (whose run latch
    // it would take before the case's own event).
    ConnectionEndpoints::Install(nullptr);
    // The fixture holds the table too, so the old endpoints end only when this pointer is released
    // as well. The jobs they post while closing then run before the new manager is installed.
    endpoints_.reset();
    dispatcher_->RunPending();
    CConnectErrorManager::Install(CConnectErrorManager(dispatcher_));
    endpoints_ = std::make_shared<ConnectionEndpoints>();
    for (const char* name : {kSIServerName, kMYServerName}) {
      // A handshake may take 2 seconds instead of 12 and the checks come every 0.05 seconds
      // instead of 20, so a silent connection is noticed within a test's time.
      endpoints_->FindByName(name)->SetSourceTimings({std::chrono::milliseconds(2000), 0.05, 0.05});
    }
    ConnectionEndpoints::Install(endpoints_);
  }

  // The order matters: jobs posted by the closing endpoints run while the recorders are still in
  // the shell, and the dispatcher goes last.
  void TearDown() override {
    ConnectionEndpoints::Install(nullptr);
    endpoints_.reset();
    dispatcher_->RunPending();
    ConnectionShell::Program() = saved_shell_;
    kit::TimerService::Install(nullptr);
    kit::UiDispatcher::SetMain(nullptr);
  }

  // The reference stays good after the returned pointer is gone because the table keeps this
  // endpoint. It ends when fresh_manager_and_endpoints replaces the table.
  CConnectServer& si() { return *endpoints_->FindByName(kSIServerName); }

  // Login is tried only after a successful connect. Failures are not interactive here.
  bool connect_and_login() { return si().Connect(true, false) && si().Login(); }

  std::shared_ptr<kit::QueueDispatcher> dispatcher_ = std::make_shared<kit::QueueDispatcher>();
  // Uses dispatcher_, so it has to be declared after it.
  std::shared_ptr<kit::TimerService> timers_ =
      std::make_shared<kit::TimerService>(dispatcher_, kit::TimerService::ClockKind::Manual);
  peers::DataServer server_{peers::DataServerOptions{}};
  std::shared_ptr<ConnectionEndpoints> endpoints_;
  kit::MemoryPropExchange settings_{std::make_shared<kit::PropNode>(), false};
  ConnectionShell saved_shell_;

  // Unless a test sets another answer, the login page counts as refused.
  std::function<bool(unsigned, bool)> answer_options_ = [](unsigned, bool) { return false; };
  bool answer_yes_ = true;
  bool answer_count_down_ = false;
  std::vector<unsigned> pages_;
  std::vector<unsigned> account_cases_;
  std::vector<std::string> boxes_;
  std::vector<std::string> statuses_;  // the status line's texts, in order
  qv::testing::Collector<std::string> remote_log_;
  int closed_ = 0;
  int restarted_ = 0;
};

}  // namespace connection_testing
