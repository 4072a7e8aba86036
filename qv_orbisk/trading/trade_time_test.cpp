/*
 * Checks the time stamp, the reading of hub times and the contract names with tables of inputs and
 * expected results. Hub times are compared as UTC seconds, so these results do not depend on the
 * time zone of the machine.
 */
#include "qv_orbisk/trading/trade_time.h"

#include <gtest/gtest.h>

#include <regex>

namespace trading {
namespace {

std::tm local_time(int year, int month, int day, int hour, int minute, int second) {
  // std::tm counts years from 1900 and months from 0. The weekday stays 0, which the stamp's
  // format does not use.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

TEST(TradeTime, StampUsesTheTwelveHourClock) {
  struct Case {
    int hour, minute, second;
    const char* text;
  };
  // 15:04:05 and 03:04:05 give the same text, and both midnight and noon show hour 12.
  const Case cases[] = {
      {15, 4, 5, "20250307 03:04:05.0000"},   {3, 4, 5, "20250307 03:04:05.0000"},
      {0, 30, 0, "20250307 12:30:00.0000"},   {12, 0, 1, "20250307 12:00:01.0000"},
      {23, 59, 59, "20250307 11:59:59.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_trade_time(local_time(2025, 3, 7, c.hour, c.minute, c.second)), c.text);
  }
  // The current time is not known in advance, so only the shape is checked, with hours 01 to 12.
  EXPECT_TRUE(std::regex_match(format_trade_time(),
                               std::regex(R"(\d{8} (0[1-9]|1[0-2]):\d{2}:\d{2}\.0000)")));
}

TEST(TradeTime, ParsesHubTimesAsEightHoursAheadOfUtc) {
  struct Case {
    const char* text;
    std::int64_t seconds;
  };
  // An expected 0 is a failure except in the first case, which is the epoch itself on the hub's
  // clock.
  const Case cases[] = {
      {"19700101-08:00:00.000", 0},
      {"20240315-09:30:15.123", 1710466215},
      {"20240315", 1710432000},
      {"19700101", -28800},
      {"x20240315-09:30:15.999y", 1710466215},
      {"20240315-09:30:15", 1710432000},  // no milliseconds: read as a date alone
      {"20241301", 0},
      {"20240230", 0},
      {"20240229", 1709136000},
      {"20230229", 0},
      {"20241332-09:30:15.123", 0},
      {"", 0},
      {"2024031", 0},
      {"abc", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_trade_time(c.text), c.seconds) << c.text;
}

TEST(TradeTime, ContractMonths) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"FCPO 0320", "FCPO Mar 20"},
      {"FCPO 0320-0620", "FCPO Mar 20-Jun 20"},
      {"FKLI 1224", "FKLI Dec 24"},
      {"fcpo 0320", ""},
      {"FCPO 320", ""},
      {"FCPO 0320 ", ""},
      {"FCPO 1320", ""},
      {"FCPO 0020", ""},
      {"FCPO 0320-1320", ""},
      {"FCP 0320", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_contract_month(c.name), c.text) << c.name;
}

}  // namespace
}  // namespace trading
