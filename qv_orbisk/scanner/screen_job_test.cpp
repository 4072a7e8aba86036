/*
 * Drives ScreenJob against a local web service whose endpoints can delay, answer or fail a screen.
 * The fixture logs a client in first, and the job's worker hands results to Deliveries, where the
 * test thread waits for them. The two tests cover cancelling followed by a new start, and a
 * failure followed by destroying the job in mid-screen.
 */
#include "qv_orbisk/scanner/screen_job.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "peers/web_service/screener_endpoints.h"
#include "peers/web_service/web_service.h"
#include "qv_orbisk/session/login_profile.h"

namespace {

using namespace std::chrono_literals;

// The screens a job delivers, waited for with a time limit.
struct Deliveries {
  void Add(const ScreenJob::Result& result) {
    std::lock_guard lock(mutex);
    results.push_back(result);
    changed.notify_all();
  }
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mutex);
    // The count is the total since the fixture was made. The wait gives false if it is not reached
    // in ten seconds, so a stuck job fails the test and does not hang it.
    return changed.wait_for(lock, 10s, [&] { return results.size() >= n; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ScreenJob::Result> results;
};

class ScreenJobTest : public ::testing::Test {
 protected:
  // The user must be known to the endpoints before the login, and the digest must come from the
  // same password.
  ScreenJobTest() {
    endpoints_.AddUser("alice", "Secret");
    profile_.user_id = "alice";
    profile_.password_digest = LoginProfile::MakePasswordDigest("Secret");
    EXPECT_TRUE(client_.Login());
  }
  WebServiceClient::Settings Settings() const {
    WebServiceClient::Settings settings;
    settings.baseUrl = service_.BaseUrl() + peers::ScreenerEndpoints::kBasePath;
    settings.pollInterval = 10ms;
    return settings;
  }
  peers::WebService::Options Options() {
    peers::WebService::Options options;
    options.handler = endpoints_.Handler();
    return options;
  }
  // The order of these members matters: the service takes its handler from the endpoints, and the
  // client's settings take the address from the service.
  peers::ScreenerEndpoints endpoints_;
  peers::WebService service_{Options()};
  LoginProfile profile_;
  HttpSessionTransport transport_;
  WebServiceClient client_{profile_, transport_, Settings()};
  Deliveries delivered_;
};

TEST_F(ScreenJobTest, ACancelledScreenIsNeverDeliveredAndTheNextOneRunsAfterIt) {
  // At 10 ms between polls, 1 << 30 of them would take about 124 days, so this screen cannot
  // finish by itself during the test.
  endpoints_.SetPollsBeforeResult(1 << 30);
  // The job is local and delivered_ belongs to the fixture, so the worker has been joined before
  // the object it writes to goes away.
  ScreenJob job(client_, [&](const ScreenJob::Result& r) { delivered_.Add(r); });
  job.Start("<AND></AND>", "sgx", 0);
  EXPECT_TRUE(job.Busy());
  job.Cancel();
  // Asked again at once: it waits for the cancelled one to end, then runs.
  endpoints_.SetPollsBeforeResult(1);
  endpoints_.SetScreenResult(R"([{"counter":"B.SI"}])");
  // Market 7 differs from the cancelled screen's 0, so the result shows which of the two requests
  // was delivered.
  job.Start("<AND></AND>", "sgx", 7);
  ASSERT_TRUE(delivered_.WaitFor(1));
  ASSERT_EQ(delivered_.results.size(), 1u);
  EXPECT_EQ(delivered_.results[0].market, 7);
  EXPECT_NE(delivered_.results[0].result.find("B.SI"), std::string::npos);
  EXPECT_EQ(delivered_.results[0].error, "");
}

TEST_F(ScreenJobTest, AFailureIsDeliveredWithItsTextAndTheEndWaitsForNoScreen) {
  // One request is answered with status 500, and that number is looked for in the error text
  // below.
  endpoints_.FailNext("/screener/screen", 500, 1);
  {
    ScreenJob job(client_, [&](const ScreenJob::Result& r) { delivered_.Add(r); });
    job.Start("<AND></AND>", "sgx", 1);
    ASSERT_TRUE(delivered_.WaitFor(1));
    EXPECT_TRUE(delivered_.results[0].result.empty());
    EXPECT_NE(delivered_.results[0].error.find("500"), std::string::npos);
    // One that never completes: the job's end stops it at once.
    endpoints_.SetPollsBeforeResult(1 << 30);
    job.Start("<AND></AND>", "sgx", 1);
  }
  // The block's end destroyed the job, so no delivery can still come: the count of 1 is the
  // failure alone.
  EXPECT_EQ(delivered_.results.size(), 1u);
}

}  // namespace
