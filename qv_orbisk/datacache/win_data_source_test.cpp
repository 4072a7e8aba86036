// The application's data source against the data-server stand-in on
// loopback, with the test dispatcher as the user-interface thread's.
#include "qv_orbisk/datacache/win_data_source.h"

#include <gtest/gtest.h>

#include <thread>

#include "qv_orbisk/datacache/datacache_test_fixture.h"

namespace data_module {
namespace {

using testing::codes_of, testing::kQuotes, testing::kWaitLimit, testing::select_quotes,
    testing::subscribe_quotes;

class WinDataSourceTest : public testing::DataServerTest {
 protected:
  // The text of the error a synchronous query fails with; empty when it returns.
  std::string failure_of(const qv::Query& query) {
    try {
      source_->run_sync(query);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return {};
  }
};

std::string error_text(const std::shared_ptr<std::exception>& error) {
  return error ? error->what() : "";
}

TEST_F(WinDataSourceTest, ConnectFailureComesBackInTheErrorAndTheHandlerIsRestored) {
  std::vector<std::string> handled;
  source_->set_status_callback([&](std::exception& e) {
    handled.push_back(e.what());
    return true;
  });
  const std::uint16_t port = server_->port();
  server_.reset();  // nothing listens there now

  std::shared_ptr<std::exception> error;
  EXPECT_FALSE(source_->connect("127.0.0.1", port, error));
  ASSERT_TRUE(error);
  EXPECT_TRUE(dynamic_cast<qv::DataSource::ConnectionError*>(error.get())) << error->what();
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(box_texts().empty());

  // The connection object's handler is in place again.
  auto previous = source_->set_status_callback({});
  ASSERT_TRUE(previous);
  std::runtime_error probe("probe");
  previous(probe);
  EXPECT_EQ(handled, std::vector<std::string>{"probe"});
}

TEST_F(WinDataSourceTest, LoginAnswersTheUserNumberOrZero) {
  std::shared_ptr<std::exception> error;
  ASSERT_TRUE(source_->connect("127.0.0.1", server_->port(), error)) << error_text(error);
  EXPECT_FALSE(error);
  EXPECT_EQ(source_->control("alice", "wrong", error), 0);
  EXPECT_EQ(source_->control("alice", "s3cret", error), 1001);
}

TEST_F(WinDataSourceTest, SynchronousQueriesCollectEveryReplyOrFailWithTheServerText) {
  connect_and_login();
  const auto records = source_->run_sync(select_quotes());  // three data messages
  EXPECT_EQ(codes_of(*records), (std::vector<std::string>{"AAA", "BBB", "CCC", "DDD", "EEE"}));

  server_->refuse_domain(kQuotes, "Domain closed for the night");
  EXPECT_EQ(failure_of(select_quotes()), "Domain closed for the night");
}

TEST_F(WinDataSourceTest, TheInterfaceKeepsDispatchingWhileASynchronousQueryWaits) {
  connect_and_login();
  // The subscription's snapshot does not end the query; a job posted to the
  // user-interface thread does, by having the server end the subscription.
  // The wait returns only when the dispatcher ran that job meanwhile.
  std::thread::id job_thread;
  std::thread helper([&] {
    ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 1, kWaitLimit));
    dispatcher_->Post([&] {
      job_thread = std::this_thread::get_id();
      // A nested blocking call from inside the wait.
      EXPECT_EQ(source_->run_sync(select_quotes())->size(), 5u);
      server_->end_subscriptions(kQuotes);
    });
  });
  const auto records = source_->run_sync(subscribe_quotes());
  helper.join();
  EXPECT_EQ(job_thread, std::this_thread::get_id());
  EXPECT_EQ(records->size(), 5u);
}

TEST_F(WinDataSourceTest, ALostConnectionEndsTheWaitWithAnError) {
  connect_and_login();
  std::thread helper([&] {
    ASSERT_TRUE(server_->wait_for_subscriptions(kQuotes, 1, kWaitLimit));
    server_->drop_all();
  });
  EXPECT_EQ(failure_of(subscribe_quotes()), "Query ended without a reply");
  helper.join();
}

TEST_F(WinDataSourceTest, ASynchronousQueryWithoutItsLastReplyTimesOut) {
  connect_and_login();
  source_->source().set_sync_timeout(std::chrono::milliseconds(50));
  EXPECT_EQ(failure_of(subscribe_quotes()), "Query timed out");
}

TEST_F(WinDataSourceTest, AStepDeadlineEndsEveryWaitByItAndPastItNothingIsSent) {
  connect_and_login();
  // The source's own limit stays long; the step's deadline is near.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  source_->set_wait_deadline(deadline);
  EXPECT_EQ(failure_of(subscribe_quotes()), "Query timed out");
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  EXPECT_TRUE(source_->deadline_passed());
  const std::size_t frames = server_->frames_received();
  EXPECT_EQ(failure_of(select_quotes()), "Query timed out");
  EXPECT_EQ(server_->frames_received(), frames);
  // A new login's queries are not the step's: the deadline holds no more.
  std::shared_ptr<std::exception> error;
  ASSERT_TRUE(source_->connect("127.0.0.1", server_->port(), error));
  ASSERT_EQ(source_->control("alice", "s3cret", error), 1001);
  EXPECT_EQ(source_->run_sync(select_quotes())->size(), 5u);
  // Cleared, the deadline's flag goes with it.
  source_->set_wait_deadline(std::nullopt);
  EXPECT_FALSE(source_->deadline_passed());
  EXPECT_EQ(source_->run_sync(select_quotes())->size(), 5u);
  EXPECT_FALSE(source_->deadline_passed());
}

TEST_F(WinDataSourceTest, AsynchronousResultsArriveOnTheIssuingThread) {
  connect_and_login();
  std::vector<std::string> codes;
  std::vector<std::thread::id> threads;
  bool last = false;
  source_->query_back(select_quotes(), [&](qv::AsyncQueryResult result) {
    threads.push_back(std::this_thread::get_id());
    for (const auto& code : codes_of(*result.records)) codes.push_back(code);
    last = result.last;
  });
  EXPECT_TRUE(dispatcher_->RunJobs(3, kWaitLimit));
  EXPECT_TRUE(last);
  EXPECT_EQ(codes.size(), 5u);
  EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));

  std::vector<std::string> told;
  server_->refuse_domain(kQuotes, "No quotes");
  source_->query_back(
      select_quotes(),
      [](qv::AsyncQueryResult) { ADD_FAILURE() << "a failure reached the result"; },
      [&](const std::string& text) { told.push_back(text); });
  EXPECT_TRUE(dispatcher_->RunJobs(1, kWaitLimit));
  EXPECT_EQ(told, std::vector<std::string>{"No quotes"});
}

TEST_F(WinDataSourceTest, DisconnectEndsTheLoginAndKeepsTheHandler) {
  connect_and_login();
  std::vector<std::string> handled;
  source_->set_status_callback([&](std::exception& e) {
    handled.push_back(e.what());
    return true;
  });
  source_->disconnect();
  std::vector<std::string> told;
  source_->query_back(
      select_quotes(), [](qv::AsyncQueryResult) {},
      [&](const std::string& text) { told.push_back(text); });
  EXPECT_EQ(handled, std::vector<std::string>{"Login first"});
  EXPECT_TRUE(dispatcher_->RunJobs(1, kWaitLimit));
  EXPECT_EQ(told, std::vector<std::string>{"Query ended without a reply"});
  std::shared_ptr<std::exception> error;
  EXPECT_FALSE(source_->connect("127.0.0.1", 1, error));  // port 1: nothing listens
  EXPECT_TRUE(error);
  auto kept = source_->set_status_callback({});
  ASSERT_TRUE(kept);
  connect_and_login();
}

}  // namespace
}  // namespace data_module
