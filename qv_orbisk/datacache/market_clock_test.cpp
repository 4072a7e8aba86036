#include "qv_orbisk/datacache/market_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/data_source_provider.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"

namespace data_module {
namespace {

using testing::FixedProvider;
using testing::utc;

// Keeps the stamps in the order they came, so a stamp that should have been ignored shows up as an
// extra entry.
struct Heard : CMarketTimerListener {
  void OnMarketTime(std::int64_t time) override { times.push_back(time); }
  std::vector<std::int64_t> times;
};

TEST(MarketClockTest, OnlyOneRecordThatIsNoDeletionMovesTheOffset) {
  std::int64_t now = 1000;
  MarketTimerImpl::TimeImpl clock([&] { return now; });
  Heard first;
  Heard second;
  clock.attach(&first);
  clock.attach(&second);
  struct Case {
    std::deque<MarketTimerRecord> records;
    int kind;
    std::int64_t offset;
  };
  // The cases share one clock and run in order, so an ignored delivery expects the offset of the
  // case before it. With the machine at 1000, the stamp 1500 gives 500; two records, no record and
  // a deletion leave it there; 1900 gives 900, the stamp 0 is passed over, and 2000 gives 1000.
  const Case cases[] = {
      {{{1500}}, kCompleteSet, 500},   {{{1600}, {1700}}, kCompleteSet, 500},
      {{}, kCompleteSet, 500},         {{{1800}}, kRecordDeleted, 500},
      {{{1900}}, kRecordUpdated, 900}, {{{0}}, kNewRecords, 900},
      {{{2000}}, kNewRecords, 1000},
  };
  std::vector<std::int64_t> told;
  for (const Case& c : cases) {
    clock.on_records(c.records.begin(), c.records.end(), c.kind);
    EXPECT_EQ(clock.offset, c.offset) << c.kind << " " << c.records.size();
  }
  EXPECT_EQ(first.times, (std::vector<std::int64_t>{1500, 1900, 2000}));
  EXPECT_EQ(second.times, first.times);
  clock.detach(&first);
  const std::deque<MarketTimerRecord> one{{2100}};
  clock.on_records(one.begin(), one.end(), kNewRecords);
  EXPECT_EQ(first.times.size(), 3u);
  EXPECT_EQ(second.times.back(), 2100);
}

// Every market's clock is the server's UTC clock plus the market's offset,
// the same on every machine (CTest runs this under several zones).
TEST(MarketClockTest, EveryMarketsClockIsUtcPlusItsOffset) {
  struct Case {
    std::int64_t now;
    std::int64_t sydney;  // Sydney's offset then
  };
  // The pairs around 16:00 UTC stand one second before and exactly at Sydney's change, which falls
  // at 02:00 standard time on the next local day. 39600 is 11 hours (daylight saving), 36000 is
  // 10.
  const Case cases[] = {{utc(2026, 1, 15, 3), 39600},          {utc(2026, 4, 4, 15, 59, 59), 39600},
                        {utc(2026, 4, 4, 16), 36000},          {utc(2026, 6, 15, 3), 36000},
                        {utc(2026, 10, 3, 15, 59, 59), 36000}, {utc(2026, 10, 3, 16), 39600},
                        {utc(2027, 4, 3, 16), 36000},          {utc(2027, 10, 2, 16), 39600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    std::int64_t machine = c.now - 90;  // the server's clock is 90 s ahead of the machine's
    MarketTimerImpl::TimeImpl impl([&] { return machine; });
    const std::deque<MarketTimerRecord> stamp{{c.now}};
    impl.on_records(stamp.begin(), stamp.end(), kCompleteSet);
    ASSERT_EQ(impl.offset, 90);
    const std::pair<int, std::int64_t> markets[] = {
        {qv::SI, 28800}, {qv::MY, 28800}, {qv::HK, 28800}, {qv::BK, 25200},
        {qv::JK, 25200}, {qv::AX, c.sydney}, {qv::NY, 28800}, {qv::UNKNOWN_MARKET, 28800}};
    for (auto [market, offset] : markets) {
      EXPECT_EQ(MarketTimerImpl::MarketTimeAt(c.now, market), c.now + offset) << market;
    }
    // Sydney is ahead of Singapore by 39600 - 28800 = 10800 s in daylight saving, else by 36000 -
    // 28800 = 7200 s.
    EXPECT_EQ(MarketTimerImpl::MarketTimeAt(c.now, qv::AX) -
                  MarketTimerImpl::MarketTimeAt(c.now, qv::SI),
              c.sydney == 39600 ? 10800 : 7200);
  }
}

// The clocks against the stand-in, through the program's one data mediator.
class MarketClockServerTest : public testing::DataServerTest {
 protected:
  void SetUp() override {
    DataServerTest::SetUp();
    server_->define_domain(kStampDomain, kDateTime);
    DataSourceProvider::Install(std::make_shared<FixedProvider>(source_));
    connect_and_login();
    CDataMediator::instance().on_connection_status(7);
  }
  // The mediator and the installed provider are shared by the whole program, so both are put back
  // here, before the base takes down its own part, or the next test would start with them.
  void TearDown() override {
    CDataMediator::instance().on_connection_status(0);
    DataSourceProvider::Install(nullptr);
    DataServerTest::TearDown();
  }
  // The text is year to second in UTC without separators: 20240102093000 is 09:30:00 on 2 January
  // 2024.
  void stamp(const char* text) {
    server_->upsert_record(kStampDomain, {{kDateTime, std::string(text)}});
  }

  static constexpr int kStampDomain = 100;
  static constexpr int kDateTime = 18;
};

TEST_F(MarketClockServerTest, TwoClocksAgreeAfterTheNextStamp) {
  std::int64_t now = utc(2024, 1, 2, 9);
  auto clock = [&] { return now; };
  stamp("20240102093000");
  MarketTimerImpl older(clock);
  Heard heard;
  older.AttachListener(&heard);
  EXPECT_EQ(older.GetServerTime(), now);  // no stamp yet: the machine's clock
  CDataMediator::instance().on_timer();
  ASSERT_TRUE(run_until([&] { return !heard.times.empty(); }));
  EXPECT_EQ(older.offset(), 1800);
  EXPECT_EQ(older.GetServerTime(), utc(2024, 1, 2, 9, 30));
  // A market's now is the server's clock, not the machine's, plus its offset.
  EXPECT_EQ(older.GetMarketNow(qv::SI), utc(2024, 1, 2, 17, 30));
  // 09:30 UTC plus 11 hours, as Sydney has daylight saving in January.
  EXPECT_EQ(older.GetMarketNow(qv::AX), utc(2024, 1, 2, 20, 30));

  // The machine moves to 09:01 but the server's stamp stays 09:30, so the newer clock gets 1740
  // while the older keeps 1800. They differ by 60 s until a new stamp reaches both.
  now += 60;
  MarketTimerImpl newer(clock);
  EXPECT_EQ(newer.GetServerTime(), now);
  CDataMediator::instance().on_timer();  // the newer one gets the stored stamp
  EXPECT_EQ(newer.offset(), 1740);
  EXPECT_NE(newer.GetServerTime(), older.GetServerTime());

  // 09:31 against the machine's 09:01 gives both clocks 1800.
  stamp("20240102093100");
  ASSERT_TRUE(run_until([&] { return heard.times.size() == 2; }));
  EXPECT_EQ(heard.times.back(), utc(2024, 1, 2, 9, 31));
  EXPECT_EQ(newer.GetServerTime(), older.GetServerTime());
  EXPECT_EQ(older.GetServerTime(), utc(2024, 1, 2, 9, 31));
  // `heard` is destroyed before `older`, being declared after it, so it leaves the list first.
  older.DetachListener(&heard);
}

}  // namespace
}  // namespace data_module
