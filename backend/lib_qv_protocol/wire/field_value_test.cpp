/*
 * Checks how an integer, a double or a text held in a FieldValue converts to text, to a double and
 * to 64-bit and 32-bit integers, and how a number is read from the front of a longer text. The
 * cases sit mostly at the edges: the limits of each integer range, truncation toward zero, and
 * texts with no number or with a tail. They show that doubles beyond a range throw while texts
 * beyond it clamp.
 */
#include "lib_qv_protocol/wire/field_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <boost/numeric/conversion/converter_policies.hpp>

namespace qv {
namespace {

TEST(FieldValueToString, FormatsEachAlternative) {
  const std::pair<FieldValue, std::string> cases[] = {
      {FieldValue(-5LL), "-5"},
      {FieldValue(std::numeric_limits<long long>::min()), "-9223372036854775808"},
      {FieldValue(0.1), "0.1"},
      {FieldValue(1e20), "1e+20"},
      {FieldValue(1.0 / 3.0), "0.3333333333"},
      {FieldValue(1234567890123.0), "1.23456789e+12"},
      {FieldValue(2.5), "2.5"},
      {FieldValue(std::string("bye")), "bye"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(field_value_to_string(value), text);
  }
}

TEST(FieldValueToDouble, ConvertsIntegersAndReadsTexts) {
  EXPECT_EQ(field_value_to_double(FieldValue(7LL)), 7.0);
  EXPECT_EQ(field_value_to_double(FieldValue(1.25)), 1.25);
  // The exponent "e0" belongs to the number and the "x" ends it, giving 1.5 x 10^0.
  EXPECT_EQ(field_value_to_double(FieldValue(std::string(" 1.5e0x"))), 1.5);
  EXPECT_EQ(field_value_to_double(FieldValue(std::string("abc"))), 0.0);
}

TEST(FieldValueToInt64, TruncatesDoublesAndReadsTexts) {
  EXPECT_EQ(field_value_to_int64(FieldValue(-3.9)), -3);
  EXPECT_EQ(field_value_to_int64(FieldValue(2.7)), 2);
  EXPECT_EQ(field_value_to_int64(FieldValue(std::string("  -5x"))), -5);
  EXPECT_EQ(field_value_to_int64(FieldValue(std::string("abc"))), 0);
  EXPECT_EQ(field_value_to_int64(FieldValue(std::string("+12"))), 12);
  // Twenty nines exceed 2^63 - 1, so the text clamps to the limit instead of throwing.
  EXPECT_EQ(field_value_to_int64(FieldValue(std::string("99999999999999999999"))),
            std::numeric_limits<long long>::max());
  EXPECT_EQ(field_value_to_int64(FieldValue(std::string("-99999999999999999999"))),
            std::numeric_limits<long long>::min());
}

TEST(FieldValueToInt64, RefusesDoublesBeyondTheRange) {
  // The lower bound is exclusive for doubles: -2^63 itself is refused, and the next double above
  // it, -2^63 + 1024, is the lowest that converts.
  EXPECT_THROW(field_value_to_int64(FieldValue(-9223372036854775808.0)),
               boost::numeric::negative_overflow);
  EXPECT_THROW(field_value_to_int64(FieldValue(9223372036854775808.0)),
               boost::numeric::positive_overflow);
  EXPECT_THROW(field_value_to_int64(FieldValue(std::nan(""))), boost::numeric::bad_numeric_cast);
  EXPECT_EQ(field_value_to_int64(FieldValue(-9223372036854774784.0)), -9223372036854774784LL);
}

TEST(FieldValueToLong, ChecksTheThirtyTwoBitRange) {
  // The fraction is cut off before it can count against the range: 2147483647.5 becomes
  // 2147483647, and -2147483648.9 becomes the 32-bit minimum.
  EXPECT_EQ(field_value_to_long(FieldValue(2147483647.5)), 2147483647);
  EXPECT_EQ(field_value_to_long(FieldValue(-2147483648.9)), -2147483647 - 1);
  EXPECT_THROW(field_value_to_long(FieldValue(2147483648.0)), boost::numeric::positive_overflow);
  EXPECT_THROW(field_value_to_long(FieldValue(-2147483649.0)), boost::numeric::negative_overflow);
  EXPECT_THROW(field_value_to_long(FieldValue(1LL << 31)), boost::numeric::positive_overflow);
  EXPECT_EQ(field_value_to_long(FieldValue(-(1LL << 31))), -2147483647 - 1);
  EXPECT_EQ(field_value_to_long(FieldValue(std::string("42abc"))), 42);
  EXPECT_EQ(field_value_to_long(FieldValue(std::string("x"))), 0);
}

TEST(ParseDoublePrefix, ReadsLongTextsAndIgnoresTheTail) {
  // A hundred zeros before "2.5" make 103 characters, so a reader that stopped at a shorter fixed
  // length would return 0.
  std::string long_text(100, '0');
  long_text += "2.5";
  EXPECT_EQ(parse_double_prefix(long_text), 2.5);
  EXPECT_EQ(parse_double_prefix("-0.25;rest"), -0.25);
}

}  // namespace
}  // namespace qv
