#include "qv_orbisk/session/connection/connect_error_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "kit/event.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/session/connection/connection_fixture.h"
#include "qv_orbisk/session/connection/data_silence.h"
#include "testing/raw_tcp_peer.h"

namespace connection_testing {
namespace {

using DS = qv::DataSource;
using namespace std::chrono_literals;

// Walks through the error types one by one and checks the whole chain for each: kind, connection
// status, notice text, closing and restart. Control code 0 forces the user out and 1 restarts,
// while another code such as 5 falls into the same kind 7 as a plain runtime_error.
TEST_F(ConnectionTest, EachErrorLeadsToItsKindStatusNoticeAndEndAndLaterJobsAreDropped) {
  const struct {
    const char* name;
    std::function<std::shared_ptr<std::exception>()> error;
    int kind;
    int status;  // -1: left as it was (logged in)
    std::string notice;
    bool restart;
  } cases[] = {
      {"newer version", [] { return std::make_shared<DS::WrongProtocolVersion>("v37"); }, 0, 3,
       std::string("Quorvex Orbisk: ") + kUpdateRequiredText, false},
      {"network", [] { return std::make_shared<DS::ConnectionError>("Connection refused"); }, 1, 0,
       "Network Connection Error (26s): Detail: Connection refused\n\nServer: 127.0.0.1:" +
           std::to_string(server_.port()) + "\n\nPlease click OK to restart, or Cancel to exit",
       false},
      {"wrong status", [] { return std::make_shared<DS::WrongStatusError>("Login first"); }, 2, 0,
       "", false},
      {"forced out", [] { return std::make_shared<DS::ControlError>(0, ""); }, 3, 9,
       "Warning (15s): You are forced out by server.", false},
      {"restart", [] { return std::make_shared<DS::ControlError>(1, "Maintenance"); }, 4, 8,
       "Restart (60s): Maintenance.\n\nServer: 127.0.0.1:" + std::to_string(server_.port()) +
           "\n\n",
       true},
      {"change user", [] { return std::make_shared<DS::ChangeUser>(""); }, 5, 8, "", true},
      {"other control", [] { return std::make_shared<DS::ControlError>(5, "Odd"); }, 7, 0,
       "Warning (15s): Odd", false},
      {"other error", [] { return std::make_shared<std::runtime_error>("Boom"); }, 7, 0,
       "Warning (15s): Boom", false},
  };
  for (const auto& c : cases) {
    CConnectErrorManager manager(dispatcher_);
    CConnectErrorManager::Install(manager);
    ASSERT_TRUE(connect_and_login()) << c.name;
    // Cleared after the login, so that what is compared below can come from the error alone.
    boxes_.clear();
    closed_ = restarted_ = 0;
    // Seeded after the login because choosing a host from the default list draws from the same
    // generator. An earlier seed could be used up by that draw and the 26 would no longer hold.
    ConnectionSettings::instance().Seed(3);  // the dialog's count-down: 26 s

    auto error = c.error();
    EXPECT_EQ(connection_error_kind(*error), c.kind) << c.name;
    manager.ProcessExceptions(*error, kSIServerName);
    // Both jobs are posted before the dispatcher runs, so the second is already queued when the
    // first decides to close. Were it not dropped, it would add a forced-out notice with the text
    // "later" and a second closing.
    DS::ControlError later(0, "later");
    manager.ProcessExceptions(later, kSIServerName);
    dispatcher_->RunPending();

    EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), c.status) << c.name;
    EXPECT_EQ(boxes_,
              c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice})
        << c.name;
    EXPECT_EQ(closed_, 1) << c.name;
    EXPECT_EQ(restarted_, c.restart ? 1 : 0) << c.name;
    EXPECT_TRUE(manager.IsClosing());
    // The endpoints were closed (a wrong status leaves that to the program's end).
    if (c.kind != 2) {
      EXPECT_TRUE(WaitUntil([&] { return server_.sessions().empty(); })) << c.name;
    }
    // Ends the connection in the wrong-status case too, so that the next case begins with a new
    // login and a disconnected status.
    si().Close();
  }
}

// With a text, a restart shows a counted notice; without one it waits 30 seconds on the timers and
// shows nothing to click. The test proves that this wait still lets other interface jobs run,
// which a plain sleep on that thread would not.
TEST_F(ConnectionTest, ARestartWithoutTextWaitsOnTheClockWhileTheInterfaceRuns) {
  ASSERT_TRUE(connect_and_login());
  bool posted_ran = false;
  std::atomic<bool> posted_done{false};
  // RunPending below does not return until the restart's wait is over, so the clock has to be
  // moved from another thread. The flag posted_done is atomic because this thread polls it;
  // posted_ran is written and read on the test thread.
  std::thread driver([&] {
    ASSERT_TRUE(timers_->WaitForPending(1, kWaitLimit));
    dispatcher_->Post([&] {
      // True when this job ran before the restart, that is, inside the wait and not after it.
      posted_ran = restarted_ == 0;
      posted_done = true;
    });
    // The clock moves on only once the job posted during the wait has run,
    // as it does for a user: the wait keeps the interface running first.
    EXPECT_TRUE(WaitUntil([&] { return posted_done.load(); }));
    // Exactly one timer of 30000 ms may be pending; the clock then moves by that same amount,
    // which is just enough to end the wait.
    EXPECT_EQ(timers_->PendingDelays(), std::vector<std::chrono::milliseconds>{30000ms});
    timers_->Advance(30000ms);
  });
  DS::ControlError restart(1, "");
  CConnectErrorManager::instance().ProcessExceptions(restart, kSIServerName);
  dispatcher_->RunPending();
  driver.join();
  EXPECT_TRUE(posted_ran);
  EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kRestartPending);
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(restarted_, 1);
}

// Here the errors start at the server and arrive on a thread of the protocol library, so the test
// also checks that closing the application happens on the thread that owns the dispatcher.
TEST_F(ConnectionTest, EventsFromTheServerReachTheirJobsOnTheInterfaceThread) {
  const auto owner = std::this_thread::get_id();
  const struct {
    const char* name;
    std::function<void(peers::DataServer&)> act;
    int status;
  } cases[] = {
      {"drop", [](auto& s) { s.drop_all(); }, 0},
      {"control 0", [](auto& s) { s.send_control(0, "Bye"); }, 9},
      {"control 1", [](auto& s) { s.send_control(1, "Upgrade"); }, 8},
  };
  for (const auto& c : cases) {
    fresh_manager_and_endpoints();
    ASSERT_TRUE(connect_and_login()) << c.name;
    bool on_owner = false;
    // Replaces the fixture's closing action with one that records the thread it is called on.
    ConnectionShell::Program().close_application = [&] {
      on_owner = std::this_thread::get_id() == owner;
    };
    c.act(server_);
    // The condition itself runs the dispatcher. The job is posted at an unknown moment from
    // another thread and can run nowhere but here, so merely waiting for IsClosing would time out.
    ASSERT_TRUE(WaitUntil([&] {
      dispatcher_->RunPending();
      return CConnectErrorManager::instance().IsClosing();
    })) << c.name;
    EXPECT_TRUE(on_owner) << c.name;
    EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), c.status) << c.name;
  }

  // A server that needs a newer client: the start-up's connect fails and
  // waits for the update job, which runs on this thread meanwhile.
  fresh_manager_and_endpoints();
  boxes_.clear();
  server_.set_handshake(peers::HandshakeMode::Answer, 37);
  // No RunPending is needed: the interactive connect runs the dispatcher while it waits for its
  // job. It then finds the manager closing and returns false where it would otherwise try again.
  EXPECT_FALSE(si().Connect(true, true));
  EXPECT_TRUE(CConnectErrorManager::instance().IsClosing());
  EXPECT_EQ(boxes_,
            std::vector<std::string>{std::string("Quorvex Orbisk: ") + kUpdateRequiredText});
  EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kUpdateRequired);
}

// A server that says "Bye" ends the connection after it: the user must be
// told why (forced out, status 9), never the network fault the end of the
// connection also reports. While the reason is being reported, the
// connection must still stand (the server still holds the session), or the
// loss could reach the error manager first and take its one job.
TEST_F(ConnectionTest, AForcedOutUserSeesTheServersReasonNotANetworkFault) {
  ASSERT_TRUE(connect_and_login());
  // Shared between the test and the callback, which is called on another thread; hence the shared
  // pointer and the atomic flags.
  struct Watch {
    data_module::WinDataSource::ErrorHandler forward;
    std::atomic<bool> reason_seen{false};
    std::atomic<bool> ended_before_reason{false};
  };
  const auto watch = std::make_shared<Watch>();
  const auto source = si().GetDataSource();
  peers::DataServer& server = server_;
  // Puts a probe in front of the endpoint's own handler. The previous handler, returned by the
  // call, is still invoked at the end, so the job is posted as usual but not before the probe has
  // taken its look.
  watch->forward = source->set_status_callback([watch, &server](std::exception& error) {
    if (dynamic_cast<const DS::ControlError*>(&error)) {
      // Nothing signals that the connection did not end: a short look
      // whether the server sees it go while the reason is on its way.
      watch->ended_before_reason =
          WaitUntil([&] { return server.sessions().empty(); }, std::chrono::milliseconds(300));
      watch->reason_seen = true;
    }
    return watch->forward(error);
  });
  server_.send_control(0, "Bye");
  ASSERT_TRUE(WaitUntil([&] {
    dispatcher_->RunPending();
    return CConnectErrorManager::instance().IsClosing();
  }));
  // Checked together with the next line: without a reason seen, the other flag would be false for
  // the simple cause that nobody looked.
  EXPECT_TRUE(watch->reason_seen);
  EXPECT_FALSE(watch->ended_before_reason);
  EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kForcedOut);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Warning (15s): Bye"});
  EXPECT_EQ(restarted_, 0);
}

// The reconnection's passes on the manual clock: each wait is checked and
// passed at once; the stand-in is reachable from pass `back_at` on.
class ReconnectionTest : public ConnectionTest {
 protected:
  // What one reconnection showed: the length of each wait in order, and whether an interface job
  // got its turn meanwhile. The helper returns it after joining the driver thread, so the fields
  // need no lock.
  struct Run {
    std::vector<std::chrono::milliseconds> waits;
    bool posted_job_ran_during_wait = false;
  };

  // `during_wait`, when given, runs on the interface thread during the first wait.
  Run reconnect(const std::string& server_name, int back_at, int passes,
                std::function<void()> during_wait = {}) {
    Run run;
    const std::uint16_t port = server_.port();
    // The endpoint reads its port from the settings again at each connect, so changing the setting
    // is enough to take the server away here and to bring it back in a later pass.
    ConnectionSettings::instance().SetPort(kSIServerName, 1);  // nobody listens there
    std::thread driver([&] {
      for (int pass = 0; pass < passes; ++pass) {
        // Gives up quietly when no further wait comes, for instance because the reconnection ended
        // sooner than expected. The caller then sees too few waits instead of a test that hangs.
        if (!timers_->WaitForPending(1, kWaitLimit)) return;
        if (pass == 0) {
          dispatcher_->Post([&] {
            // The posted job counts only if the application has not been closed yet, which shows
            // that it ran during the wait and not after the reconnection had given up.
            run.posted_job_ran_during_wait = !closed_;
            if (during_wait) during_wait();
          });
        }
        run.waits.push_back(timers_->PendingDelays().front());
        // The port is restored before the clock moves, because a pass waits first and connects
        // afterwards. With back_at 3 the fourth wait is the last one, and the attempt that follows
        // it succeeds.
        if (pass == back_at) ConnectionSettings::instance().SetPort(kSIServerName, port);
        timers_->Advance(run.waits.back());
      }
    });
    // Merely posts the job. RunPending then runs every pass on this thread, and the driver is
    // joined once the job has ended.
    CConnectErrorManager::instance().Reconnect("Connection lost", server_name);
    dispatcher_->RunPending();
    driver.join();
    return run;
  }

  // Picks the lines that mark a pass out of the remote log, starting at `from`. A caller that runs
  // several reconnections gives the log's earlier size to leave out the older lines.
  std::vector<std::string> pass_logs(std::size_t from = 0) const {
    std::vector<std::string> passes;
    const std::vector<std::string> logs = remote_log_.items();
    for (std::size_t i = from; i < logs.size(); ++i) {
      const std::string& text = logs[i];
      if (text.find(" times reconnect to ") != std::string::npos) passes.push_back(text);
    }
    return passes;
  }
};

std::vector<std::chrono::milliseconds> expected_waits(int passes) {
  std::vector<std::chrono::milliseconds> waits;
  // Each wait is 30 seconds longer than the one before: 30001, 60001, 90001 ms and so on. Ten
  // passes add up to 1650010 ms, about 27.5 minutes, which is why they run on the manual clock.
  for (int t = 0; t < passes; ++t) waits.emplace_back(t * 30000 + 30001);
  return waits;
}

TEST_F(ReconnectionTest, AServerBackAtTheFourthPassIsLoggedIntoAgain) {
  ConnectionSettings::instance().SetKeepConnection(1);
  // The prices stand still since the last data came, long before the loss.
  const auto last_data = std::chrono::system_clock::now() - std::chrono::minutes(83);
  si().GetDataSource()->source().set_last_data_received(last_data);
  const Run run = reconnect(kSIServerName, 3, 4);
  EXPECT_EQ(run.waits, expected_waits(4));
  EXPECT_TRUE(run.posted_job_ran_during_wait);
  EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kLoggedIn);
  EXPECT_EQ(pass_logs().size(), 4u);
  // The log counts passes from 0 and the status line from 1, so the fourth pass is "try 3 times"
  // here and "attempt 4 of 10" below.
  EXPECT_EQ(pass_logs().back(), "Alice try 3 times reconnect to SIServer !");
  EXPECT_EQ(closed_, 0);
  // A reconnection that succeeds does not use the manager up; it stays ready for the next failure.
  EXPECT_FALSE(CConnectErrorManager::instance().IsClosing());
  // The status line follows the reconnection while the prices stand still.
  ASSERT_EQ(statuses_.size(), 6u);
  // Cuts the line at its time part, so that the wording before it and the formatted time can be
  // checked separately.
  const std::string since = statuses_[0].substr(statuses_[0].find(" (last update "));
  EXPECT_EQ(statuses_[0], "Connection to the server lost" + since);
  EXPECT_EQ(since, " (last update " +
                       status_time_of_day(std::chrono::system_clock::to_time_t(last_data)) +
                       "); reconnecting ...");
  for (int pass = 1; pass <= 4; ++pass) {
    EXPECT_EQ(statuses_[pass].rfind("Reconnecting to the server, attempt " + std::to_string(pass) +
                                        " of 10 (last update ",
                                    0),
              0u)
        << statuses_[pass];
  }
  EXPECT_EQ(statuses_[5].rfind("Connected to the server again at ", 0), 0u) << statuses_[5];
}

// Follows a write made during an outage: it must be kept, sent after the login that ends the
// outage, and not be sent twice.
TEST_F(ReconnectionTest, AWatchlistMadeWhileTheServerIsDownArrivesOnceAfterTheReconnection) {
  peers::add_account_domains(server_);
  ConnectionSettings::instance().SetKeepConnection(1);
  ASSERT_TRUE(connect_and_login());
  // Counts the folders of that name in the server's own records, so a duplicate shows up as 2
  // instead of being hidden by the client's view.
  const auto watchlists = [&] {
    std::size_t count = 0;
    for (const peers::DataRow& row : server_.records(peers::kFolderDomain)) {
      const qv::FieldValue* name = peers::find_field(row, 104);
      if (name && *name == qv::FieldValue(std::string("Made offline"))) ++count;
    }
    return count;
  };
  // The server goes: the connection's watch finds it and starts the reconnection.
  server_.drop_all();
  // The log line is the sign that the loss has reached the error handler. It is written on another
  // thread, so it is polled for.
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> logs = remote_log_.items();
    return std::any_of(logs.begin(), logs.end(), [](const std::string& text) {
      return text.rfind("OnConnectionError Reconnect", 0) == 0;
    });
  }));
  data_module::InstrumentGroupEngine folders;
  // The folder is inserted during the first wait, when the port still leads nowhere; the server
  // returns in the second pass.
  reconnect(kSIServerName, 1, 2, [&] { folders.insert_folder("Made offline", "SGD", "0", 1); });
  EXPECT_EQ(CConnectStatusManager::instance().GetStatus(), CConnectStatusManager::kLoggedIn);
  // The kept write is sent without waiting for the server's answer, so its arrival is polled for
  // before the exact count is taken.
  ASSERT_TRUE(WaitUntil([&] { return watchlists() > 0; }));
  // A query behind it on the same connection: no second copy follows.
  qv::Query probe(qv::ALL_MARKETS);
  probe.select({qv::FieldID(20)}).domain(peers::kFolderDomain);
  si().GetDataSource()->run_sync(probe);
  EXPECT_EQ(watchlists(), 1u);
  // Nothing may remain in the queue, or the next login would send the same folder again.
  EXPECT_EQ(data_module::QueryPump::instance().kept_write_count(), 0u);
}

TEST_F(ReconnectionTest, ARefusedOrFailedReconnectionIsShownOnTheStatusLine) {
  LoginProfile::instance().password_digest = LoginProfile::MakePasswordDigest("wrong");
  // The server is reachable from the first pass on, so what fails is the login with the wrong
  // password and not the connection.
  reconnect(kSIServerName, 0, 10);
  const auto shown = [&](const std::string& start) {
    return std::any_of(statuses_.begin(), statuses_.end(),
                       [&](const std::string& text) { return text.rfind(start, 0) == 0; });
  };
  // The refusal may stand anywhere among the status lines, since later passes write over it; the
  // final failure has to be the last line.
  EXPECT_TRUE(shown("The server refused the reconnection (last update ")) << statuses_.size();
  ASSERT_FALSE(statuses_.empty());
  EXPECT_EQ(statuses_.back().rfind("Reconnection to the server failed (last update ", 0), 0u)
      << statuses_.back();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Network Connection Error", 0), 0u);
}

// Runs ten fruitless passes twice, once for each answer to the dialog: both close the application,
// but OK also restarts it.
TEST_F(ReconnectionTest, AServerNeverBackEndsInTheDialogWhichDecidesRestartOrExit) {
  for (bool ok : {true, false}) {
    CConnectErrorManager::Install(CConnectErrorManager(dispatcher_));
    // The remote log keeps growing over both rounds, so its size is noted instead of clearing it.
    const std::size_t logs_before = remote_log_.size();
    boxes_.clear();
    closed_ = restarted_ = 0;
    answer_count_down_ = ok;
    // Pass 99 is never reached in ten passes, so the server stays away throughout.
    const Run run = reconnect(kSIServerName, 99, 10);
    EXPECT_EQ(run.waits, expected_waits(10));
    const std::vector<std::string> logs = pass_logs(logs_before);
    ASSERT_EQ(logs.size(), 10u);
    for (int t = 0; t < 10; ++t) {
      EXPECT_EQ(logs[t], "Alice try " + std::to_string(t) + " times reconnect to SIServer !");
    }
    ASSERT_EQ(boxes_.size(), 1u);
    // Reads the count-down out of the notice: from "(26s)" the text after the bracket starts with
    // 26 and stoi stops at the "s". This test sets no seed, so a range is checked, not one value.
    const int seconds = std::stoi(boxes_[0].substr(boxes_[0].find('(') + 1));
    EXPECT_GE(seconds, 20);
    EXPECT_LE(seconds, 39);
    EXPECT_EQ(boxes_[0].rfind("Network Connection Error", 0), 0u);
    EXPECT_EQ(closed_, 1);
    EXPECT_EQ(restarted_, ok ? 1 : 0);
  }
}

TEST_F(ReconnectionTest, AnotherServerOnlyWaitsAndAShutdownEndsThePassesWithoutRestart) {
  const Run run = reconnect(kMYServerName, 0, 10);
  EXPECT_EQ(run.waits, expected_waits(10));
  EXPECT_TRUE(server_.sessions().empty());
  EXPECT_EQ(closed_, 1);

  CConnectErrorManager::Install(CConnectErrorManager(dispatcher_));
  closed_ = restarted_ = 0;
  std::thread driver([&] {
    ASSERT_TRUE(timers_->WaitForPending(1, kWaitLimit));
    // Stopping the timers breaks off the wait of the first pass. The job must then close the
    // application at once, without going on to further passes or restarting.
    timers_->Shutdown();
  });
  CConnectErrorManager::instance().Reconnect("Connection lost", kSIServerName);
  dispatcher_->RunPending();
  driver.join();
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(restarted_, 0);
}

// A server that takes the handshake and then breaks under the login: the
// user is told of a network error, not that the password was wrong, and is
// not asked for it again.
TEST_F(ConnectionTest, ALoginTheConnectionBreaksUnderIsANetworkErrorNotARefusal) {
  struct Case {
    const char* name;
    std::string reply;  // what the server sends after the login request, then it hangs up
  };
  const std::vector<Case> cases = {
      {"garbage", "garbage"},
      {"a truncated frame", "\x02\x2a\x05truncated"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_manager_and_endpoints();
    boxes_.clear();
    pages_.clear();
    account_cases_.clear();
    closed_ = 0;
    // The peer repeats the client's two opening bytes, which is enough for Connect to succeed,
    // then reads up to the login request and breaks off. The zero byte is built separately because
    // a literal starting with it would turn into an empty string.
    qv::testing::RawTcpPeer broken([&](qv::testing::RawTcpPeer::Connection& conn) {
      conn.ReadUntil(std::string(1, '\0') + "\x24");
      conn.Write(std::string(1, '\0') + "\x24");
      conn.ReadUntil("\x03");
      conn.Write(c.reply);
    });
    ConnectionSettings::instance().SetPort(kSIServerName, broken.Port());
    // Built again after the port was set, since an endpoint takes its address and its error
    // handler when it is constructed.
    fresh_manager_and_endpoints();
    ASSERT_TRUE(si().Connect(true, false));
    // Login reports the failure itself and runs the job while it waits, so the notice and the
    // closing are there as soon as it returns.
    EXPECT_FALSE(si().Login());
    // No account message and no options page: the login took the path of an unanswered request and
    // did not go on to its second attempt.
    EXPECT_TRUE(account_cases_.empty());
    EXPECT_TRUE(pages_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("Network Connection Error", 0), 0u) << boxes_[0];
    EXPECT_NE(boxes_[0].find("Network delay problem when logging in to 127.0.0.1:" +
                             std::to_string(broken.Port())),
              std::string::npos)
        << boxes_[0];
    EXPECT_EQ(closed_, 1);
  }
}

TEST_F(ConnectionTest, AFailedInteractiveConnectWaitsForItsJobInsteadOfSpinning) {
  ConnectionSettings::instance().SetPort(kSIServerName, 1);
  int opened = 0;
  // Counts how often the options dialog is asked for and always accepts it. With automatic
  // connecting off, each pass of the connect loop opens it once, so the count equals the number of
  // passes.
  answer_options_ = [&](unsigned, bool) { return ++opened, true; };
  AutoConnectSetting::instance().set_value(0);  // counts the passes through the seam
  EXPECT_FALSE(si().Connect(true, true));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed_, 1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind("Network Connection Error", 0), 0u);
}

TEST_F(ConnectionTest, ChangeUserAsksAndRestartsOnlyForAUserTheAccountMayActFor) {
  peers::UserAccount carol = account("carol", "pw", 1003);
  // Differs from bob in the access string, and is turned down as an unknown name would be.
  carol.mem_access = "01111";
  server_.add_account(account("bob", "pw", 1002));
  server_.add_account(carol);
  // The question is asked just for a user who may be changed to; in the other rows the answer
  // `yes` plays no part, because the error box comes instead.
  const struct {
    const char* name;
    bool staff;
    bool yes;
    std::string box;
    bool restart;
  } cases[] = {
      {"bob", true, true, "Information? Change User from \"Alice\" to \"bob\"", true},
      {"bob", true, false, "Information? Change User from \"Alice\" to \"bob\"", false},
      {"carol", true, true, "Error: Invalid user name: carol", false},
      // The server answers the query with no row at all: no such user.
      {"nobody", true, true, "Error: Invalid user name: nobody", false},
      {"bob", false, true, "Error: Invalid user name: bob", false},
  };
  for (const auto& c : cases) {
    // The account is added anew before each login, with or without the right to act for others.
    peers::UserAccount alice = account("alice", "s3cret", 1001);
    alice.may_act_for_others = c.staff;
    server_.add_account(alice);
    CConnectErrorManager::Install(CConnectErrorManager(dispatcher_));
    ASSERT_TRUE(connect_and_login());
    // Emptied after the login, so that a "usr" value found at the end was written by this change
    // of user.
    settings_.GetNode()->values.clear();
    boxes_.clear();
    closed_ = restarted_ = 0;
    answer_yes_ = c.yes;
    change_user(c.name);
    // change_user leaves the restart to a job, which runs here.
    dispatcher_->RunPending();
    EXPECT_EQ(boxes_, std::vector<std::string>{c.box}) << c.name;
    EXPECT_EQ(restarted_, c.restart ? 1 : 0) << c.name;
    EXPECT_EQ(settings_.GetNode()->values.count("usr") == 1, c.restart) << c.name;
    si().Close();
  }
}

}  // namespace
}  // namespace connection_testing
