#include "qv_orbisk/datacache/field_conversions.h"

#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>
#include <cstdio>
#include <ctime>
#include <functional>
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

// Local-time conversions in Sydney, whose daylight saving moves the clock:
// 2020-04-05 03:00 AEDT back to 02:00 AEST, 2020-10-04 02:00 AEST on to 03:00.
TEST(FieldConversionTest, TimeStampsAcrossDaylightSavingChanges) {
  ScopedTimeZone zone("Australia/Sydney");
  struct Case {
    const char* text;
    std::int64_t time;  // 0: the empty time
  };
  const Case cases[] = {
      {"20200131235959", utc(2020, 1, 31, 12, 59, 59)},  // AEDT, +11
      {"20200405013000", utc(2020, 4, 4, 14, 30)},       // before the change, +11
      {"20200405040000", utc(2020, 4, 4, 18, 0)},        // after it, +10
      {"20200704120000", utc(2020, 7, 4, 2, 0)},         // winter, +10
      {"20201004013000", utc(2020, 10, 3, 15, 30)},      // +10
      {"20201004040000", utc(2020, 10, 3, 17, 0)},       // +11
      {"20201025120000", utc(2020, 10, 25, 1, 0)},       // +11 (last-Sunday rule would say +10)
      {"19810101000000", 0},
      {"19810101000001", utc(1980, 12, 31, 13, 0, 1)},
      {"00000000000000", 0},
      {"2020", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_time_string(c.text), c.time);
    EXPECT_EQ(qv::field_value_to_time(std::string(c.text)), c.time);
    if (c.time != 0) {
      // The time stamp of queries is the local reading of the time less 8 h.
      EXPECT_EQ(time_to_timestamp_string(c.time + 28800), c.text);
    }
  }
  EXPECT_EQ(qv::field_value_to_time(20200131235959LL), 0);
  EXPECT_EQ(qv::field_value_to_time(1.0), 0);
}

// Times are read through the start of their hour, kept between calls: every
// reading must still be mktime's own, in hours a clock change touches (a
// skipped hour, a repeated one, a half-hour change), across midnight and
// after the zone itself changed between two readings of one hour.
TEST(FieldConversionTest, KeptHoursReadAsTheZoneRulesSay) {
  struct Case {
    const char* zone;
    int year, month, day;  // the first of two days read every 7 minutes 13 seconds
  };
  const Case cases[] = {
      {"Australia/Sydney", 2020, 4, 4},      // back an hour
      {"Australia/Sydney", 2020, 10, 3},     // on an hour
      {"America/New_York", 2021, 3, 13},     // 02:00 skipped
      {"Europe/London", 2021, 10, 30},       // 01:00 twice
      {"Australia/Lord_Howe", 2021, 4, 3},   // half an hour back
      {"Australia/Lord_Howe", 2021, 10, 2},  // half an hour on
      {"Asia/Singapore", 2020, 12, 30},      // no changes
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    for (int at = 0; at < 2 * 86400; at += 433) {
      std::tm parts{};
      parts.tm_year = c.year - 1900;
      parts.tm_mon = c.month - 1;
      parts.tm_mday = c.day + at / 86400;
      parts.tm_hour = at / 3600 % 24;
      parts.tm_min = at / 60 % 60;
      parts.tm_sec = at % 60;
      parts.tm_isdst = -1;
      char text[16];
      std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", c.year, c.month, parts.tm_mday,
                    parts.tm_hour, parts.tm_min, parts.tm_sec);
      ASSERT_EQ(parse_time_string(text), std::mktime(&parts)) << c.zone << " " << text;
    }
  }
  // One hour read in one zone and then in another.
  const char* text = "20210615103000";
  std::int64_t singapore = 0;
  {
    ScopedTimeZone zone("Asia/Singapore");
    singapore = parse_time_string(text);
  }
  ScopedTimeZone zone("Europe/London");
  EXPECT_EQ(parse_time_string(text), singapore + 7 * 3600);
}

TEST(FieldConversionTest, TimeOfDayIsToday) {
  ScopedTimeZone zone("Asia/Singapore");
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  for (const char* text : {"93005", "093005"}) {
    std::tm expected = today;
    expected.tm_hour = 9;
    expected.tm_min = 30;
    expected.tm_sec = 5;
    expected.tm_isdst = -1;
    EXPECT_EQ(parse_time_string(text), std::mktime(&expected)) << text;
  }
}

TEST(FieldConversionTest, TimeTextsOutOfRangeAreErrors) {
  ScopedTimeZone zone("Asia/Singapore");
  for (const char* text :
       {"20201301000000", "20200100000000", "20200132000000", "20200101240000", "20200101006000",
        "20200101000060", "2020x101000000", "246000", "95960"}) {
    EXPECT_THROW(parse_time_string(text), std::invalid_argument) << text;
  }
  EXPECT_EQ(time_to_timestamp_cstring(utc(2020, 1, 1, 8) - 8 * 3600 + 28800), "20200101080000");
}

TEST(MarketTimeTest, SydneyFollowsTheZoneRules) {
  struct Case {
    std::int64_t time;
    bool summer;
  };
  const Case cases[] = {
      {utc(2020, 1, 15), true},
      {utc(2020, 4, 4, 15, 59, 59), true},  // the last second of AEDT
      {utc(2020, 4, 4, 16), false},
      {utc(2020, 7, 1), false},
      {utc(2020, 10, 3, 15, 59, 59), false},
      {utc(2020, 10, 3, 16), true},  // first Sunday of October
      {utc(2020, 10, 10), true},     // the weeks a last-Sunday rule gets wrong
      {utc(2020, 10, 24, 17), true},
      {utc(2020, 12, 31, 23), true},
      {utc(2007, 3, 28), false},  // before 2008 daylight saving ended in March
      {utc(2007, 10, 20), false},
      {utc(2007, 10, 27, 16), true},  // and began on the last Sunday of October
      {utc(2008, 10, 4, 16), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(is_australian_summer_time(c.time), c.summer);
    std::int64_t shifted = c.time;
    EXPECT_EQ(shift_to_market_time(shifted, 9), c.time + (c.summer ? 39600 : 36000));
    EXPECT_EQ(shifted, c.time + (c.summer ? 39600 : 36000));
  }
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

TEST(MarketTimeTest, LocalOffsetIsTheStandardOne) {
  const std::int64_t summer = utc(2020, 1, 15, 3);
  const std::int64_t winter = utc(2020, 7, 15, 3);
  const std::tuple<const char*, std::int64_t> cases[] = {{"Australia/Sydney", 36000},
                                                         {"Asia/Singapore", 28800},
                                                         {"UTC", 0},
                                                         {"America/New_York", -18000}};
  for (auto [name, offset] : cases) {
    ScopedTimeZone zone(name);
    EXPECT_EQ(shift_by_local_utc_offset(summer), summer + offset) << name;
    EXPECT_EQ(shift_by_local_utc_offset(winter), winter + offset) << name;
  }
}

}  // namespace
}  // namespace data_module
