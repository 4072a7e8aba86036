#include "qv_orbisk/common/data_cycle.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct ReadCase {
  std::string text;
  DataCycle expected;
};

TEST(DataCycleTest, ReadsTokens) {
  const std::vector<ReadCase> cases = {
      {"5minute", {MINUTE, 5}},
      {"5MINUTE", {MINUTE, 5}},
      {"minute", {MINUTE, 1}},
      {"15DAYS", {DAY, 15}},  // unknown word: the count stays, the unit is DAY
      {"abc", {DAY, 1}},
      {"12", {DAY, 1}},
      {"", {DAY, 1}},
      {"MIN5", {DAY, 1}},
      {"0MINUTE", {MINUTE, 0}},
      {"halfyear", {HALFYEAR, 1}},
      {"  3Tick  ", {TICK, 3}},
      {"007week", {WEEK, 7}},
      {"2147483647SECOND", {SECOND, 2147483647}},
      {"2147483648SECOND", {DAY, 1}},  // no 32-bit count: not a period
      {"5-MINUTE", {DAY, 1}},
      {"5MINUTE5", {DAY, 1}},
      {"5MINUTÉ", {DAY, 1}},
  };
  for (const auto& c : cases) {
    std::istringstream is(c.text);
    DataCycle read{YEAR, 99};
    is >> read;
    EXPECT_EQ(read, c.expected) << '"' << c.text << '"';
  }
}

TEST(DataCycleTest, ReadsOneTokenAtATime) {
  std::istringstream is("1DAY 30minute week");
  DataCycle a, b, c;
  is >> a >> b >> c;
  EXPECT_EQ(a, (DataCycle{DAY, 1}));
  EXPECT_EQ(b, (DataCycle{MINUTE, 30}));
  EXPECT_EQ(c, (DataCycle{WEEK, 1}));
  DataCycle d{HOUR, 2};
  EXPECT_FALSE(is >> d);  // nothing left: the stream fails, the value is the default
  EXPECT_EQ(d, DataCycle{});
}

TEST(DataCycleTest, WritesCountThenWord) {
  const std::vector<std::pair<DataCycle, std::string>> cases = {
      {{MINUTE, 5}, "5MINUTE"}, {{DAY, 1}, "1DAY"}, {{HALFYEAR, 1}, "1HALFYEAR"},
      {{12, 3}, "3DAY"},        {{-1, 2}, "2DAY"},  {{TICK, 0}, "0TICK"},
  };
  for (const auto& [cycle, text] : cases) {
    std::ostringstream os;
    os << cycle;
    EXPECT_EQ(os.str(), text);
  }
  // Every unit reads back what it writes.
  for (std::int32_t unit = TICK; unit <= YEAR; ++unit) {
    std::stringstream ss;
    ss << DataCycle{unit, 15};
    DataCycle back;
    ss >> back;
    EXPECT_EQ(back, (DataCycle{unit, 15}));
  }
}

TEST(DataCycleTest, OrdersByUnitThenCount) {
  const DataCycle m5{MINUTE, 5}, m15{MINUTE, 15}, h1{HOUR, 1};
  EXPECT_LT(m15, h1);
  EXPECT_LT(m5, m15);
  EXPECT_GT(h1, m5);
  EXPECT_FALSE(m5 > m5);
  EXPECT_FALSE(m5 < m5);
  EXPECT_NE(m5, m15);
  EXPECT_LT((DataCycle{-1, 100}), (DataCycle{TICK, 0}));  // signed comparison
  EXPECT_EQ(DataCycle{}, (DataCycle{DAY, 1}));
}

}  // namespace
