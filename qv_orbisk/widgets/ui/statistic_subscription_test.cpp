/*
 * Checks the two sides of StatisticSubscription: handing a query result's numbers to a sink, and
 * running as a subscription. The reading test feeds hand-made results to the static ReadFields, so
 * it needs no object and no query. The other test follows one object through its calls, where the
 * order matters because each expectation builds on the state the call before it left.
 */
#include "qv_orbisk/widgets/ui/statistic_subscription.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace widget {
namespace {

// Each inner list becomes one record and keeps its pairs in order, so a test can compare the
// sink's calls as an exact sequence.
qv::AsyncQueryResult Result(std::vector<std::vector<std::pair<int, qv::FieldValue>>> rows) {
  auto records = std::make_shared<qv::Records>();
  for (auto& row : rows) {
    qv::Records::Record record;
    for (auto& [field, value] : row) record.fields.push_back({qv::FieldID(field), value});
    records->items.push_back(std::move(record));
  }
  return qv::AsyncQueryResult(true, true, true, records);
}

TEST(StatisticSubscriptionTest, ReadsTheNumbersOfEveryRecordAndLeavesOutTheRest) {
  std::vector<std::pair<int, double>> read;
  const auto sink = [&](int field, double value) { read.emplace_back(field, value); };
  StatisticSubscription::ReadFields(
      Result({{{82, qv::FieldValue(10.10)}, {83, qv::FieldValue(std::string("high"))}},
              {{70, qv::FieldValue(std::string("-0.05"))}, {47, qv::FieldValue(10.0)}}}),
      sink);
  // A text that is no number is left out; one that reads as a number counts.
  const std::vector<std::pair<int, double>> expected{{82, 10.10}, {70, -0.05}, {47, 10.0}};
  EXPECT_EQ(read, expected);
  read.clear();
  // The first flag is false and the records pointer is null here, so ReadFields must return
  // without reaching for the records.
  StatisticSubscription::ReadFields(qv::AsyncQueryResult(false, true, true, nullptr), sink);
  EXPECT_TRUE(read.empty());
}

TEST(StatisticSubscriptionTest, OnlyASubscriptionRunsUntilCancelled) {
  StatisticSubscription statistic([](const qv::AsyncQueryResult&) {});
  constexpr int kFields[] = {82, 83};
  statistic.Select("D05.SI", kFields);
  EXPECT_FALSE(statistic.IsSubscribed());
  statistic.Subscribe("D05.SI", kFields);
  EXPECT_TRUE(statistic.IsSubscribed());
  statistic.Select("D05.SI", kFields);
  EXPECT_TRUE(statistic.IsSubscribed());  // a selection leaves it running
  statistic.Cancel();
  EXPECT_FALSE(statistic.IsSubscribed());
  // Select, Subscribe and Select make three; Cancel adds none.
  EXPECT_EQ(statistic.GetQueryCount(), 3);
}

}  // namespace
}  // namespace widget
