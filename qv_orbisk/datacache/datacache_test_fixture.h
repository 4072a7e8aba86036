#pragma once
// What the data-cache tests share: the test dispatcher installed as the
// user-interface thread's (the test thread owns it), the error box replaced
// by a recorder, the data-server stand-in with one small quote table, and a
// mediator live against it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui_dispatcher.h"
#include "lib_qv_protocol/source/quote_server_fixture.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/data_source_provider.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/win_data_source.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/collector.h"

namespace data_module::testing {

using qv::testing::kWaitLimit;

// Hands the pump one data source.
using FixedProvider = FixedDataSourceProvider;

struct Box {
  std::string caption;
  std::string text;
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatcher_ = std::make_shared<kit::QueueDispatcher>();
    kit::UiDispatcher::SetMain(dispatcher_);
    previous_box_ = set_error_box([this](const std::string& caption, const std::string& text) {
      boxes_.push({caption, text});
    });
  }
  void TearDown() override {
    set_error_box(std::move(previous_box_));
    kit::UiDispatcher::SetMain(nullptr);
  }

  // Runs posted jobs until `done` holds or the limit passes; `between`, when
  // given, runs before each check (the mediator's tick, say).
  bool run_until(const std::function<bool()>& done, const std::function<void()>& between = {}) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (;;) {
      if (between) between();
      if (done()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      dispatcher_->RunJobs(1, std::min(left, std::chrono::milliseconds(100)));
    }
  }

  // "caption: text" of each box shown, from the `from`th on.
  std::vector<std::string> box_texts(std::size_t from = 0) const {
    std::vector<std::string> texts;
    const std::vector<Box> boxes = boxes_.items();
    for (std::size_t i = from; i < boxes.size(); ++i) {
      texts.push_back(boxes[i].caption + ": " + boxes[i].text);
    }
    return texts;
  }

  std::shared_ptr<kit::QueueDispatcher> dispatcher_;
  qv::testing::Collector<Box> boxes_;
  ErrorBoxFunction previous_box_;
};

using qv::testing::codes_of;
using qv::testing::kCode;
using qv::testing::kPrice;
using qv::testing::kQuotes;
using qv::testing::select_quotes;
using qv::testing::subscribe_quotes;

class DataServerTest : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    server_ = qv::testing::start_quote_server();  // five quotes in three data messages
    source_ = std::make_shared<WinDataSource>();
    source_->source().set_handshake_timeout(std::chrono::milliseconds(500));
    source_->source().set_monitor_periods(0.05, 0.05);
  }

  void TearDown() override {
    source_.reset();
    server_.reset();
    DispatcherTest::TearDown();
  }

  void connect_and_login() {
    std::shared_ptr<std::exception> error;
    ASSERT_TRUE(source_->connect("127.0.0.1", server_->port(), error));
    ASSERT_EQ(source_->control("alice", "s3cret", error), 1001);
  }

  std::unique_ptr<peers::DataServer> server_;
  std::shared_ptr<WinDataSource> source_;
};

// Data bits: "1" at each listed position (0 and 1 the markets SI and MY, 16
// and 17 their real-time data, 18 MY delayed, ...).
inline std::string data_bits(std::initializer_list<int> bits) {
  std::string text(128, '0');
  for (const int bit : bits) text[bit] = '1';
  return text;
}

// A mediator live against the stand-in: the pump takes its source, its error
// log lines land in `reports_`, alice is logged in and the mediator told so.
// A fixture adds its own server tables in its SetUp and calls go_live() last;
// TearDown undoes what go_live() changed.
class MediatorTest : public DataServerTest {
 protected:
  // What the fixtures differ in.
  struct Live {
    std::optional<std::string> data_privileges = {};  // the user's data bits; unset: left as they are
    std::vector<MarketInfo> markets = {};  // the markets in the settings; empty: left as they are
    bool load_instruments = false;         // load the instrument cache before going online
    bool online = true;                    // tell the mediator the login (status 7)
  };

  void go_live(const Live& live) {
    if (!live.markets.empty()) {
      saved_markets_ = MarketSettings::instance().get_markets();
      MarketSettings::instance().set_markets(live.markets);
    }
    if (live.data_privileges) {
      UserPrivileges& rights = UserPrivileges::instance();
      saved_data_ = rights.GetDataPrivileges();
      rights.SetPrivileges("", *live.data_privileges, "");
    }
    DataSourceProvider::Install(std::make_shared<FixedProvider>(source_));
    previous_log_ = QueryPump::instance().set_error_log(
        [this](const std::string& m) { reports_.push_back(m); });
    live_ = true;
    connect_and_login();
    if (HasFatalFailure()) return;
    if (live.load_instruments) {
      ASSERT_TRUE(mediator_.load_instruments());
    }
    if (live.online) mediator_.on_connection_status(7);
  }

  void TearDown() override {
    if (live_) {
      QueryPump::instance().set_error_log(std::move(previous_log_));
      DataSourceProvider::Install(nullptr);
    }
    if (saved_data_) UserPrivileges::instance().SetPrivileges("", *saved_data_, "");
    if (saved_markets_) MarketSettings::instance().set_markets(*saved_markets_);
    DataServerTest::TearDown();
  }

  // Everything sent before it has been applied by the stand-in: a select
  // of the folder domain (30) answered in order behind it.
  void round_trip() {
    qv::Query probe(qv::ALL_MARKETS);
    probe.select({qv::FieldID(20)}).domain(30);
    ASSERT_TRUE(QueryPump::instance().pump_sync_run(probe));
  }

  // One write of a table of writes a test runs.
  struct Write {
    const char* name;
    std::function<void()> run;
  };
  // Runs the writes one by one: none may change what `rows` reads of the
  // stand-in (another user's rows), and none may be reported.
  template <class Rows>
  void expect_writes_leave(const Rows& rows, const std::vector<Write>& writes) {
    const auto before = rows();
    for (const Write& write : writes) {
      SCOPED_TRACE(write.name);
      write.run();
      round_trip();
      EXPECT_EQ(rows(), before);
    }
    EXPECT_TRUE(reports_.empty());
  }

  // The stand-in's rows of one owner (UserID) of a domain.
  std::vector<peers::DataRow> rows_of(int domain, long long owner) const {
    std::vector<peers::DataRow> rows;
    for (auto& row : server_->records(domain)) {
      const qv::FieldValue* user = peers::find_field(row, 209);
      if (user && *user == qv::FieldValue(owner)) rows.push_back(row);
    }
    return rows;
  }

  CDataMediator mediator_;
  std::vector<std::string> reports_;

 private:
  bool live_ = false;
  QueryPump::ErrorLog previous_log_;
  std::optional<std::string> saved_data_;
  std::optional<std::vector<MarketInfo>> saved_markets_;
};

}  // namespace data_module::testing
