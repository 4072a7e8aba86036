// The query pump and the issuers' liveness tokens, through the data source
// that an installed provider hands out, against the data-server stand-in.
#include "qv_orbisk/datacache/query_pump.h"

#include <gtest/gtest.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/datacache/data_source_provider.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"

namespace data_module {
namespace {

using testing::codes_of, testing::kQuotes, testing::kWaitLimit, testing::select_quotes;

using testing::FixedProvider;

// An object that sends queries and counts what reaches it.
class Issuer : public QVQueryCallback {
 public:
  void ask(const qv::Query& query) {
    this->query(
        query, [this](qv::AsyncQueryResult result) { codes += codes_of(*result.records).size(); },
        [this](const std::string& text) { failures.push_back(text); });
  }
  std::size_t codes = 0;
  std::vector<std::string> failures;
};

class QueryPumpTest : public testing::DataServerTest {
 protected:
  void SetUp() override {
    DataServerTest::SetUp();
    DataSourceProvider::Install(std::make_shared<FixedProvider>(source_));
    previous_log_ = QueryPump::instance().set_error_log(
        [this](const std::string& m) { reports_.push_back(m); });
  }
  void TearDown() override {
    QueryPump::instance().set_error_log(std::move(previous_log_));
    DataSourceProvider::Install(nullptr);
    DataServerTest::TearDown();
  }

  std::vector<std::string> reports_;
  QueryPump::ErrorLog previous_log_;
};

TEST_F(QueryPumpTest, ResultsReachALivingIssuerOnly) {
  connect_and_login();
  Issuer living;
  living.ask(select_quotes());
  EXPECT_TRUE(dispatcher_->RunJobs(3, kWaitLimit));
  EXPECT_EQ(living.codes, 5u);

  auto dying = std::make_unique<Issuer>();
  dying->ask(select_quotes());
  dying.reset();
  // The three replies still arrive on this thread and are dropped there.
  EXPECT_TRUE(dispatcher_->RunJobs(3, kWaitLimit));

  // After an assignment the target's earlier queries deliver nothing, its
  // later ones do.
  Issuer target;
  target.ask(select_quotes());
  target = living;
  target.codes = 0;
  EXPECT_TRUE(dispatcher_->RunJobs(3, kWaitLimit));
  EXPECT_EQ(target.codes, 0u);
  target.ask(select_quotes());
  EXPECT_TRUE(dispatcher_->RunJobs(3, kWaitLimit));
  EXPECT_EQ(target.codes, 5u);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(QueryPumpTest, AFailedQueryReachesItsIssuerAndTheErrorLog) {
  // Not connected: the source refuses the query (thrown, as no connection
  // handler is installed); the issuer is told on its thread, later.
  Issuer issuer;
  issuer.ask(select_quotes());
  EXPECT_EQ(reports_,
            std::vector<std::string>{" catch exception when run pump_async_run back function."});
  EXPECT_TRUE(issuer.failures.empty());
  EXPECT_TRUE(dispatcher_->RunJobs(1, kWaitLimit));
  EXPECT_EQ(issuer.failures, std::vector<std::string>{"Login first"});

  // A refusal of the server reaches the issuer only.
  connect_and_login();
  server_->refuse_domain(kQuotes, "Not today");
  issuer.ask(select_quotes());
  EXPECT_TRUE(dispatcher_->RunJobs(1, kWaitLimit));
  EXPECT_EQ(issuer.failures, (std::vector<std::string>{"Login first", "Not today"}));
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_TRUE(box_texts().empty());

  // An issuer gone before its failure arrives hears nothing.
  auto gone = std::make_unique<Issuer>();
  gone->ask(select_quotes());
  gone.reset();
  EXPECT_TRUE(dispatcher_->RunJobs(1, kWaitLimit));
  EXPECT_TRUE(box_texts().empty());
}

TEST_F(QueryPumpTest, SynchronousRunsAndSends) {
  connect_and_login();
  std::string error = "stale";
  EXPECT_EQ(QueryPump::instance().pump_sync_run(select_quotes(), &error)->size(), 5u);
  EXPECT_EQ(error, "");

  server_->refuse_domain(kQuotes, "Closed");
  const auto refused = QueryPump::instance().pump_sync_run(select_quotes(), &error);
  EXPECT_TRUE(refused->empty());
  EXPECT_EQ(error, "Closed");
  EXPECT_EQ(reports_,
            std::vector<std::string>{" catch exception when run pump_sync_run back function."});

  // A query without a statement is not sent and not reported.
  Issuer issuer;
  issuer.ask(qv::Query(qv::HK));
  EXPECT_EQ(reports_.size(), 1u);
  EXPECT_EQ(dispatcher_->QueuedCount(), 0u);

  // Without a data source every call is one report.
  DataSourceProvider::Install(nullptr);
  issuer.send(select_quotes());
  QueryPump::instance().pump_sync_run(select_quotes(), &error);
  EXPECT_EQ(error, "No data source");
  EXPECT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_[1], " catch exception when run pump_async_run function.");
}

// A provider that counts the look-ups of its source.
class CountingProvider : public DataSourceProvider {
 public:
  explicit CountingProvider(std::shared_ptr<WinDataSource> source) : source_(std::move(source)) {}
  std::shared_ptr<WinDataSource> GetDataSource() override {
    ++lookups;
    return source_;
  }
  int lookups = 0;

 private:
  std::shared_ptr<WinDataSource> source_;
};

TEST_F(QueryPumpTest, ARunLooksUpItsSourceOnceAndSendsEachQueryAtOnce) {
  auto provider = std::make_shared<CountingProvider>(source_);
  DataSourceProvider::Install(provider);
  connect_and_login();
  Issuer first;
  Issuer second;
  Issuer refused;
  qv::Query other(qv::HK);
  other.select(qv::testing::quote_fields()).domain(kQuotes + 1);
  server_->refuse_domain(kQuotes + 1, "Not this one");
  {
    QueryPump::Run run;
    first.ask(select_quotes());
    {
      QueryPump::Run inner;  // an inner run shares the outer one's source
      refused.ask(other);
    }
    second.ask(select_quotes());
    // Sent already: the replies come while the run is still open.
    EXPECT_TRUE(run_until([&] { return first.codes == 5 && second.codes == 5; }));
    EXPECT_TRUE(run_until([&] { return !refused.failures.empty(); }));
  }
  EXPECT_EQ(provider->lookups, 1);
  EXPECT_EQ(refused.failures, std::vector<std::string>{"Not this one"});
  EXPECT_TRUE(reports_.empty());
  // Outside a run each call looks up again.
  first.ask(select_quotes());
  second.ask(select_quotes());
  EXPECT_EQ(provider->lookups, 3);

  // Refused by the source itself (after a logout): each query is reported
  // and each issuer told, as outside a run.
  source_->disconnect();
  first.failures.clear();
  {
    QueryPump::Run run;
    first.ask(select_quotes());
    first.ask(select_quotes());
  }
  EXPECT_EQ(reports_.size(), 2u);
  EXPECT_TRUE(run_until([&] { return first.failures.size() == 2; }));

  // Without a data source the run fails as a whole: one report of each kind
  // of call for the run, and still every issuer told.
  DataSourceProvider::Install(nullptr);
  reports_.clear();
  first.failures.clear();
  {
    QueryPump::Run run;
    for (int i = 0; i < 3; ++i) first.ask(select_quotes());
    first.send(qv::testing::subscribe_quotes());
    first.send(qv::testing::subscribe_quotes());
  }
  EXPECT_EQ(reports_,
            (std::vector<std::string>{" catch exception when run pump_async_run back function.",
                                      " catch exception when run pump_async_run function."}));
  EXPECT_TRUE(run_until([&] { return first.failures.size() == 3; }));
  EXPECT_EQ(first.failures.back(), "No data source");
  // The next run reports again.
  {
    QueryPump::Run run;
    first.ask(select_quotes());
  }
  EXPECT_EQ(reports_.size(), 3u);
}

TEST_F(QueryPumpTest, TheErrorLogAddressIsASetting) {
  auto node = std::make_shared<kit::PropNode>();
  QueryPump::instance().set_error_log_address("https://logs.example.test/logger.pl?user=");
  kit::MemoryPropExchange storing(node, false);
  QueryPump::instance().exchange_settings(storing);
  QueryPump::instance().set_error_log_address("");
  kit::MemoryPropExchange loading(node, true);
  QueryPump::instance().exchange_settings(loading);
  EXPECT_EQ(QueryPump::instance().error_log_address(), "https://logs.example.test/logger.pl?user=");
  QueryPump::instance().set_error_log_address("");
}

}  // namespace
}  // namespace data_module
