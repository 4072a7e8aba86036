#include "peers/data_server/reference_feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"

namespace peers {
namespace {

// 2024-01-02 01:30:00 UTC and 2024-12-31 16:00:05 UTC.
constexpr std::int64_t kMorning = 1704159000;
constexpr std::int64_t kNewYearEve = 1735660805;

TEST(ReferenceFeedTest, EachStepReplacesTheStampAndMovesEverySummary) {
  EXPECT_EQ(market_time_stamp(kMorning), "20240102093000");
  EXPECT_EQ(market_time_stamp(kNewYearEve), "20250101000005");

  DataServer server;
  add_reference_tables(server);
  for (const int domain : {13, 20, 21, 52, 100, 101}) {
    EXPECT_FALSE(server.records(domain).empty()) << domain;
  }
  const std::vector<DataRow> before = server.records(13);
  ReferenceFeed feed(server);
  feed.step(kMorning);
  feed.step(kMorning + 1);
  const std::vector<DataRow> stamps = server.records(100);
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(std::get<std::string>(*find_field(stamps[0], 18)), "20240102093001");
  const std::vector<DataRow> after = server.records(13);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(*find_field(after[i], 9), *find_field(before[i], 9));
    EXPECT_NE(*find_field(after[i], 113), *find_field(before[i], 113));
  }
}

}  // namespace
}  // namespace peers
