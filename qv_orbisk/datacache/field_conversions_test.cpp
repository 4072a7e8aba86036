#include "qv_orbisk/datacache/field_conversions.h"

#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "qv_orbisk/datacache/local_zone_fixture.h"
#include "qv_orbisk/datacache/market_time.h"

namespace data_module {
namespace {

using qv::FieldValue;
using testing::ScopedTimeZone;
using testing::utc;

TEST(FieldConversionTest, ValuesAsTextAndNumbers) {
  struct Case {
    FieldValue value;
    std::string text;     // field_value_to_string
    std::string cstring;  // field_value_to_cstring
    double number;
    long long int64;
  };
  const Case cases[] = {
      {0.1, "0.1", "0.100", 0.1, 0},
      {1e20, "1e+20", "100000000000000000000.000", 1e20, -1},
      {2.5, "2.5", "2.500", 2.5, 2},
      {-3.9, "-3.9", "-3.900", -3.9, -3},
      {-5LL, "-5", "-5", -5.0, -5},
      {std::string("12.75abc"), "12.75abc", "12.75abc", 12.75, 12},
      {std::string("no digits"), "no digits", "no digits", 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qv::field_value_to_string(c.value), c.text);
    EXPECT_EQ(qv::field_value_to_cstring(c.value), c.cstring);
    EXPECT_DOUBLE_EQ(qv::field_value_to_double(c.value), c.number);
    if (c.int64 != -1) {
      EXPECT_EQ(qv::field_value_to_int64(c.value), c.int64);
    }
  }
  EXPECT_THROW(qv::field_value_to_int64(1e20), boost::numeric::positive_overflow);
  EXPECT_THROW(qv::field_value_to_int64(-9223372036854775808.0), boost::numeric::negative_overflow);
}

TEST(FieldConversionTest, IntegerConversionsAndTheirRanges) {
  struct Case {
    FieldValue value;
    int as_int;
    unsigned int as_stream;
  };
  const Case cases[] = {
      {-3.9, -3, 0},                   // the stream form is refused below
      {2147483647.5, 2147483647, 2u},  // "2.14748e+09"
      {1234567.0, 1234567, 1u},        // six significant digits: "1.23457e+06"
      {123456.0, 123456, 123456u},
      {42LL, 42, 42u},
      {5000000000LL, 2147483647, 0},
      {std::string("17 apples"), 17, 17u},
      {std::string("99999999999"), 2147483647, 2147483647u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qv::field_value_to_string(c.value));
    EXPECT_EQ(qv::field_value_to_int(c.value), c.as_int);
    if (c.as_stream != 0) {
      EXPECT_EQ(qv::field_value_to_int_stream(c.value), c.as_stream);
    }
  }
  EXPECT_THROW(qv::field_value_to_int(2147483648.0), boost::numeric::positive_overflow);
  EXPECT_THROW(qv::field_value_to_int(-2147483649.0), boost::numeric::negative_overflow);
  EXPECT_EQ(qv::field_value_to_int(-2147483648.5), -2147483647 - 1);
  EXPECT_THROW(qv::field_value_to_int_stream(std::string("-1")), boost::numeric::negative_overflow);
  EXPECT_THROW(qv::field_value_to_int_stream(-3.9), boost::numeric::negative_overflow);
  EXPECT_THROW(qv::field_value_to_int_stream(5000000000LL), boost::numeric::positive_overflow);
}

TEST(FieldConversionTest, NumberTexts) {
  EXPECT_EQ(double_to_string(0.1), "0.1");
  EXPECT_EQ(double_to_cstring_3dp(-0.0005), "-0.001");
  EXPECT_EQ(int64_to_string(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(int_to_text(-17), "-17");
  EXPECT_EQ(text_to_int("  42-into-1"), 42);
  EXPECT_EQ(text_to_int("x42"), 0);
  EXPECT_EQ(text_to_int("99999999999"), 2147483647);
  EXPECT_EQ(string_to_int64("-12abc"), -12);
  EXPECT_DOUBLE_EQ(string_to_double("1.5e3x"), 1500.0);
}

// The machine zones a time must not depend on: the one the test runs in
// (CTest runs it under several) and zones with daylight saving either side
// of the equator.
constexpr const char* kMachineZones[] = {nullptr, "America/New_York", "Europe/Berlin",
                                         "Australia/Sydney", "UTC"};

// Runs `check` once in each of those zones.
template <class Check>
void in_every_machine_zone(Check check) {
  for (const char* machine : kMachineZones) {
    std::optional<ScopedTimeZone> zone;
    if (machine) zone.emplace(machine);
    SCOPED_TRACE(machine ? machine : "the zone of the run");
    check();
  }
}

// The server writes its time texts in UTC. Read on any machine they give the
// same instant, also within hours of that machine's own clock changes.
TEST(FieldConversionTest, TimeStampsAreUtcWhateverTheMachinesZone) {
  struct Case {
    const char* text;
    std::int64_t time;  // 0: the empty time
  };
  const Case cases[] = {
      {"20260308063000", utc(2026, 3, 8, 6, 30)},     // New York springs forward at 07:00
      {"20261101055959", utc(2026, 11, 1, 5, 59, 59)},  // and falls back at 06:00
      {"20260329005959", utc(2026, 3, 29, 0, 59, 59)},  // Berlin goes on at 01:00
      {"20261025010000", utc(2026, 10, 25, 1)},       // and back
      {"20260404155959", utc(2026, 4, 4, 15, 59, 59)},  // Sydney goes back at 16:00
      {"20261003160000", utc(2026, 10, 3, 16)},       // and on
      {"20270101000005", utc(2027, 1, 1, 0, 0, 5)},
      {"20260231120000", utc(2026, 3, 3, 12)},  // a day past the month's end runs on
      {"19810101000000", 0},
      {"19810101000001", utc(1981, 1, 1, 0, 0, 1)},
      {"00000000000000", 0},
      {"2020", 0},
      {"", 0},
  };
  in_every_machine_zone([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(parse_time_string(c.text), c.time);
      EXPECT_EQ(qv::field_value_to_time(std::string(c.text)), c.time);
      if (c.time != 0 && std::string_view(c.text) != "20260231120000") {
        // Queries carry the UTC text of a home-market time.
        EXPECT_EQ(time_to_timestamp_string(c.time + 28800), c.text);
      }
    }
  });
  EXPECT_EQ(qv::field_value_to_time(20200131235959LL), 0);
  EXPECT_EQ(qv::field_value_to_time(1.0), 0);
}

TEST(FieldConversionTest, TimeOfDayIsTodayInUtc) {
  const std::int64_t now = std::time(nullptr);
  const std::int64_t midnight = now - now % 86400;
  for (const char* text : {"93005", "093005"}) {
    const std::int64_t read = parse_time_string(text);
    // Unless the day turned between the two readings of the clock.
    if (read - (midnight + 9 * 3600 + 30 * 60 + 5) != 0) {
      EXPECT_EQ(read, midnight + 86400 + 9 * 3600 + 30 * 60 + 5) << text;
    }
  }
}

// Market times are shown through the UTC calendar: the same text on every
// machine.
TEST(MarketTimeTest, MarketTimesShowTheSameOnEveryMachine) {
  struct Case {
    const char* wire;  // the server's UTC text
    int market;
    const char* shown;
  };
  const Case cases[] = {
      {"20261227042400", 0, "27/12/26 12:24:00"},
      {"20261227042400", 3, "27/12/26 12:24:00"},     // another market, in the home market's time
      {"20261227042400", 7, "27/12/26 11:24:00"},     // Bangkok
      {"20261227042400", 9, "27/12/26 15:24:00"},     // Sydney in daylight saving
      {"20260704042400", 9, "04/07/26 14:24:00"},     // and in winter
      {"20260308063000", 0, "08/03/26 14:30:00"},     // the hour New York springs forward
      {"20261025003000", 2047, "25/10/26 08:30:00"},  // Berlin's hour twice
      {"20261231200000", 0, "01/01/27 04:00:00"},     // past the market's midnight
  };
  in_every_machine_zone([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.wire);
      std::int64_t time = parse_time_string(c.wire);
      shift_to_market_time(time, c.market);
      EXPECT_EQ(format_market_time(time, "%d/%m/%y %H:%M:%S"), c.shown);
    }
  });
  EXPECT_EQ(format_market_time(std::numeric_limits<std::int64_t>::max(), "%H"), "");
}

TEST(FieldConversionTest, TimeTextsOutOfRangeAreErrors) {
  for (const char* text :
       {"20201301000000", "20200100000000", "20200132000000", "20200101240000", "20200101006000",
        "20200101000060", "2020x101000000", "246000", "95960"}) {
    EXPECT_THROW(parse_time_string(text), std::invalid_argument) << text;
  }
  EXPECT_EQ(time_to_timestamp_cstring(utc(2020, 1, 1, 8) + 28800), "20200101080000");
}

// Sydney's clock changes of 2026 and 2027 (back an hour on the first Sunday
// of April, on an hour on the first Sunday of October, both at 16:00 UTC the
// day before), walked a second either side, with the older rules before 2008.
TEST(MarketTimeTest, SydneyFollowsItsRulesAcrossTheirChanges) {
  struct Case {
    std::int64_t time;
    bool summer;
    const char* shown;  // Sydney's wall clock
  };
  const Case cases[] = {
      {utc(2026, 1, 15), true, "15/01/26 11:00:00"},
      {utc(2026, 4, 4, 15, 59, 59), true, "05/04/26 02:59:59"},  // the last second of AEDT
      {utc(2026, 4, 4, 16), false, "05/04/26 02:00:00"},
      {utc(2026, 7, 1), false, "01/07/26 10:00:00"},
      {utc(2026, 10, 3, 15, 59, 59), false, "04/10/26 01:59:59"},
      {utc(2026, 10, 3, 16), true, "04/10/26 03:00:00"},
      {utc(2026, 10, 24, 17), true, "25/10/26 04:00:00"},  // not the last Sunday of October
      {utc(2026, 12, 31, 23), true, "01/01/27 10:00:00"},
      {utc(2027, 4, 3, 15, 59, 59), true, "04/04/27 02:59:59"},
      {utc(2027, 4, 3, 16), false, "04/04/27 02:00:00"},
      {utc(2027, 10, 2, 15, 59, 59), false, "03/10/27 01:59:59"},
      {utc(2027, 10, 2, 16), true, "03/10/27 03:00:00"},
      {utc(2007, 3, 28), false, "28/03/07 10:00:00"},  // before 2008 it ended in March
      {utc(2007, 10, 27, 16), true, "28/10/07 03:00:00"},  // and began on the last Sunday
  };
  in_every_machine_zone([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.shown);
      EXPECT_EQ(is_australian_summer_time(c.time), c.summer);
      std::int64_t shifted = c.time;
      EXPECT_EQ(shift_to_market_time(shifted, 9), c.time + (c.summer ? 39600 : 36000));
      EXPECT_EQ(shifted, c.time + (c.summer ? 39600 : 36000));
      EXPECT_EQ(format_market_time(shifted, "%d/%m/%y %H:%M:%S"), c.shown);
    }
  });
}

TEST(MarketTimeTest, OtherMarketsHaveFixedOffsets) {
  const std::int64_t t = utc(2020, 10, 10, 1, 2, 3);
  const std::pair<int, std::int64_t> cases[] = {{0, 28800}, {1, 28800},  {2, 28800},   {7, 25200},
                                                {8, 25200}, {16, 28800}, {2047, 28800}};
  for (auto [market, offset] : cases) {
    std::int64_t shifted = t;
    EXPECT_EQ(shift_to_market_time(shifted, market), t + offset) << market;
  }
}

}  // namespace
}  // namespace data_module
