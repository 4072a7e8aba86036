/*
 * Pins down the number helpers with tables of inputs and exact results: rounding, signs, grouping,
 * trimmed zeros, dropped separators and the fallback to 0. One test switches the numeric locale of
 * the process and puts it back before it compares anything. The last one stores a double as text
 * in an in-memory settings node and loads it from nodes with good, missing and bad text.
 */
#include "qv_orbisk/common/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "kit/memory_prop_exchange.h"

namespace {

TEST(NumberFormatTest, IsZeroIsStrictlyInsideTheBand) {
  // The limits themselves lie outside the band. NaN fails both comparisons in is_zero and
  // therefore counts as not zero.
  EXPECT_FALSE(is_zero(1e-8));
  EXPECT_FALSE(is_zero(-1e-8));
  EXPECT_TRUE(is_zero(9.9e-9));
  EXPECT_TRUE(is_zero(-9.9e-9));
  EXPECT_TRUE(is_zero(0.0));
  EXPECT_TRUE(is_zero(-0.0));
  EXPECT_FALSE(is_zero(std::nan("")));
}

struct FormatCase {
  double value;
  int precision;
  bool plus;
  bool grouping;
  std::string expected;
};

TEST(NumberFormatTest, FormatsWithPointAndGroups) {
  const double inf = std::numeric_limits<double>::infinity();
  // With precision -1, 0.0004 is printed as 0.000 and then loses its zeros and its point. 1e15
  // just misses the bound of the integer path and is printed by to_chars, while 999999999999999
  // still takes the integer path; both must look alike.
  const std::vector<FormatCase> cases = {
      {1234567.891, 2, false, true, "1,234,567.89"},
      {1234567.891, 2, false, false, "1234567.89"},
      {1500, -1, false, true, "1,500"},
      {2.25, -1, true, true, "+2.25"},
      {-3, 2, true, true, "-3.00"},
      {999.9996, 3, false, true, "1,000.000"},
      {0.0004, -1, false, true, "0"},
      {100, -1, false, true, "100"},
      {100.5, -1, false, false, "100.5"},
      {0, 2, true, true, "0.00"},
      {-1234567, 0, false, true, "-1,234,567"},
      {123456, 0, false, true, "123,456"},
      {12345.5, 0, false, true, "12,346"},
      {-0.001, 2, false, true, "-0.00"},  // the sign of what was rounded away stays
      {-0.0004, -1, false, true, "-0"},
      {0.004, 2, true, true, "+0.00"},
      {-0.0, 2, true, true, "0.00"},  // a negative zero is zero
      {1.23456, 8, false, true, "1.23456000"},
      {1e20, 0, false, true, "100,000,000,000,000,000,000"},
      {-12.5, -1, false, true, "-12.5"},
      // Whole numbers without decimals, at the edges of their short way.
      {300, -1, true, false, "+300"},
      {-300, -1, true, false, "-300"},
      {-0.0, -1, true, true, "0"},
      {-0.0, 0, false, true, "0"},
      {1000, 0, false, true, "1,000"},
      {-999999999999999, -1, false, true, "-999,999,999,999,999"},
      {1e15, 0, false, true, "1,000,000,000,000,000"},
      {inf, 2, true, true, "+inf"},
      {-inf, 2, false, true, "-inf"},
      {std::nan(""), 2, false, true, "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_number(c.value, c.precision, c.plus, c.grouping), c.expected)
        << c.value << " " << c.precision;
  }
  EXPECT_EQ(format_number(1234.5, 1), "1,234.5");
  EXPECT_EQ(format_signed_number(0, 2), "0.00");
  EXPECT_EQ(format_signed_number(1234.5, 1), "+1,234.5");
  // 1e300 has 301 digits before the point, 100 commas between their groups, and a point with two
  // decimals.
  EXPECT_EQ(format_number(1e300, 2).size(), 301u + 100u + 3u);
  // The precision is capped at 1074 decimals: the 5 and 1073 zeros.
  EXPECT_EQ(format_number(0.5, 1 << 30, false, false), "0.5" + std::string(1073, '0'));
}

TEST(NumberFormatTest, ParsesIgnoringGroupsAndSpaces) {
  struct ParseCase {
    std::string text;
    bool ok;
    double value;
  };
  // Commas and spaces go wherever they stand, so "+ 5" becomes "+5". The tab is kept, but strtod
  // skips it as leading white space. "," leaves an empty text, and "+-1" and "." hold nothing
  // strtod can convert, so these fail.
  const std::vector<ParseCase> cases = {
      {"  1,234.5  ", true, 1234.5},
      {"", false, 0},
      {"abc", false, 0},
      {"1,2,3", true, 123},
      {"12abc", true, 12},
      {"\t-7.25", true, -7.25},
      {"+ 5", true, 5},
      {"1 000 000", true, 1e6},
      {"1e3", true, 1000},
      {"+-1", false, 0},
      {".", false, 0},
      {",", false, 0},
  };
  for (const auto& c : cases) {
    // No case has the value -99, so a failed parse that still wrote to out would show.
    double out = -99;
    EXPECT_EQ(parse_number(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : -99) << c.text;
  }
}

// A locale with "," as decimal point must not change what is shown or read.
TEST(NumberFormatTest, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned earlier.
  const std::string saved = old ? old : "C";
  // The second locale is tried only when the first is refused. When both are refused the locale is
  // unchanged, so skipping needs no restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  double out = 0;
  // Both results are taken while the decimal comma is in force; the comparisons wait until the old
  // locale is back.
  const bool parsed = parse_number("2.5", out);
  const std::string shown = format_number(1234.5, 2);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(parsed);
  EXPECT_EQ(out, 2.5);
  EXPECT_EQ(shown, "1,234.50");
}

// is_numeric_text looks at single characters, not at the number as a whole: "+-." passes although
// it is no number, and "1e5" fails although parse_number would accept its form.
TEST(NumberFormatTest, TextTests) {
  EXPECT_TRUE(is_numeric_text(""));
  EXPECT_FALSE(is_numeric_text("1e5"));
  EXPECT_TRUE(is_numeric_text("+-."));
  EXPECT_TRUE(is_numeric_text("-12.50"));
  EXPECT_FALSE(is_numeric_text("1,000"));
  EXPECT_FALSE(is_numeric_text(" 1"));
  EXPECT_EQ(ulong_to_cstring(4294967295u), "4294967295");
  EXPECT_EQ(ulong_to_cstring(0), "0");
}

TEST(NumberTextTest, Conversions) {
  EXPECT_EQ(cstring_to_double("12.5abc"), 12.5);
  EXPECT_EQ(cstring_to_double("abc"), 0.0);
  EXPECT_EQ(cstring_to_double("  -3e2"), -300.0);
  // 0.1f widened to double differs from 0.1, so the expected value must go through float as well.
  EXPECT_EQ(static_cast<double>(cstring_stream_to_double("0.1")), static_cast<double>(0.1f));
  EXPECT_EQ(cstring_stream_to_double("abc"), 0.0f);
  EXPECT_EQ(cstring_stream_to_double("7 8"), 7.0f);
  EXPECT_EQ(cstring_stream_to_int(" 12x"), 12);
  EXPECT_EQ(cstring_stream_to_int("x12"), 0);
}

}  // namespace

TEST(NumberFormatTest, DoublesAreKeptInTheSettingsAsText) {
  auto node = std::make_shared<kit::PropNode>();
  double stored = 1.5;
  {
    kit::MemoryPropExchange px(node, /*loading=*/false);
    px_double_as_text(px, "Ratio", stored, 2.0);
  }
  EXPECT_EQ(std::get<std::string>(node->values["Ratio"]), "1.50000000");

  struct Case {
    const char* name;
    std::optional<std::string> text;  // what the settings hold under the key
    double expected;
  };
  // The default replaces only a missing key. "abc" is found under the key, so it is converted and
  // gives 0, not 2.
  const Case cases[] = {
      {"stored text", std::string("1.50000000"), 1.5},
      {"missing key takes the default", std::nullopt, 2.0},
      {"text without a number reads as 0", std::string("abc"), 0.0},
      {"leading number of a longer text", std::string("-3.25x"), -3.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto held = std::make_shared<kit::PropNode>();
    if (c.text) held->values["Ratio"] = *c.text;
    kit::MemoryPropExchange px(held, /*loading=*/true);
    // 99 is no expected result, so a load that leaves the value untouched fails.
    double loaded = 99;
    px_double_as_text(px, "Ratio", loaded, 2.0);
    EXPECT_DOUBLE_EQ(loaded, c.expected);
  }
}
