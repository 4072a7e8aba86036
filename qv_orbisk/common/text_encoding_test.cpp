#include "qv_orbisk/common/text_encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(TextEncodingTest, Utf8RoundTripsThroughUtf16AndWide) {
  const std::vector<std::string> texts = {
      "",
      "plain",
      "caf\xC3\xA9",
      "\xE2\x82\xAC 5",
      "\xF0\x9F\x93\x88 up",
      "\xEF\xBF\xBF",
      std::string("a\0b", 3),
  };
  for (const auto& t : texts) {
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(t)), t);
    EXPECT_EQ(wide_to_utf8(utf8_to_wide(t)), t);
    EXPECT_TRUE(is_valid_utf8(t));
  }
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x93\x88"), (std::u16string{0xD83D, 0xDCC8}));
  EXPECT_EQ(utf8_to_wide("\xF0\x9F\x93\x88"), std::wstring(1, static_cast<wchar_t>(0x1F4C8)));
  EXPECT_EQ(utf8_to_utf16("\xC3\xA9"), std::u16string(1, u'\u00E9'));
}

TEST(TextEncodingTest, BrokenInputIsABadConversion) {
  const std::vector<std::string> broken_utf8 = {
      "\xC3",              // cut at the end
      "\xC3(",             // no continuation byte
      "\x80",              // continuation without lead
      "\xC0\xAF",          // overlong "/"
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // a surrogate half
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
  };
  for (const auto& t : broken_utf8) {
    EXPECT_FALSE(is_valid_utf8(t));
    try {
      utf8_to_utf16(t);
      ADD_FAILURE() << "accepted broken UTF-8";
    } catch (const std::range_error& e) {
      EXPECT_STREQ(e.what(), "bad conversion");
    }
    EXPECT_THROW(utf8_to_wide(t), std::range_error);
  }
  EXPECT_THROW(utf16_to_utf8(std::u16string(1, char16_t(0xD800))), std::range_error);
  EXPECT_THROW(utf16_to_utf8(std::u16string(1, char16_t(0xDC00))), std::range_error);
  EXPECT_THROW(utf16_to_utf8((std::u16string{0xD800, u'a'})), std::range_error);
  EXPECT_THROW(wide_to_utf8(std::wstring(1, static_cast<wchar_t>(0x110000))), std::range_error);
}

// The one decoder read strictly and by shape only: the XML document keeps its
// tolerance for old files through the shape check.
TEST(TextEncodingTest, DecoderReadsStrictlyOrByShape) {
  struct Case {
    std::string bytes;
    std::int32_t strict_cp;
    std::size_t strict_next;
    std::int32_t shape_cp;
    std::size_t shape_next;
  };
  const Case cases[] = {
      {"A", 'A', 1, 'A', 1},
      {"\xC3\xA9", 0xE9, 2, 0xE9, 2},
      {"\xF0\x9F\x93\x88", 0x1F4C8, 4, 0x1F4C8, 4},
      {"\xC0\xAF", -1, 1, '/', 2},               // overlong
      {"\xED\xA0\x80", -1, 1, 0xD800, 3},        // surrogate half
      {"\xF4\x90\x80\x80", -1, 1, 0x110000, 4},  // above U+10FFFF
      {"\x80\x80", -1, 1, 0, 2},                 // a continuation byte leads
      {"\xC3\xC3", -1, 1, 0xC3, 2},              // any high byte follows by shape
      {"\xE2\x82(", -1, 1, -1, 2},               // broken after two bytes
      {"\xE2\x82", -1, 1, -1, 2},                // cut at the end
      {"\xF8\x80", -1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(decode_utf8_char(c.bytes, pos), c.strict_cp) << c.bytes;
    EXPECT_EQ(pos, c.strict_next) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.strict_cp >= 0 && c.strict_next == c.bytes.size());
    pos = 0;
    EXPECT_EQ(decode_utf8_char(c.bytes, pos, Utf8Check::shape_only), c.shape_cp) << c.bytes;
    EXPECT_EQ(pos, c.shape_next) << c.bytes;
  }
  std::size_t high = 99;
  EXPECT_TRUE(is_valid_utf8("a\xC0\xAF\xC3\xA9", Utf8Check::shape_only, &high));
  EXPECT_EQ(high, 4u);
  EXPECT_FALSE(is_valid_utf8("a\xC0\xAF\xC3\xA9", Utf8Check::strict, &high));
  EXPECT_EQ(high, 0u) << "high bytes count only up to the first broken sequence";
}

TEST(TextEncodingTest, EveryKnownCodePageOpensInIconv) {
  for (int cp = 0; cp < 70000; ++cp) {
    const auto name = code_page_charset(cp);
    if (!name) continue;
    bool lost = true;
    // ASCII letters exist in every listed page, stateful ones included.
    const std::string there = convert_code_page("Abc", kUtf8CodePage, cp, &lost);
    EXPECT_FALSE(lost) << cp << " " << *name;
    EXPECT_EQ(convert_code_page(there, cp, kUtf8CodePage), "Abc") << cp << " " << *name;
  }
  EXPECT_EQ(code_page_charset(kAnsiCodePage), "UTF-8");
  EXPECT_EQ(code_page_charset(28591), "ISO-8859-1");
  EXPECT_EQ(code_page_charset(12345), std::nullopt);
}

struct ConvertCase {
  std::string bytes;
  int from;
  int to;
  std::string expected;
  bool lost;
};

TEST(TextEncodingTest, ConvertsBetweenCodePages) {
  const std::vector<ConvertCase> cases = {
      {"caf\xE9", 1252, 0, "caf\xC3\xA9", false},
      {"caf\xC3\xA9", 0, 28591, "caf\xE9", false},
      {"\xD7\x90", 65001, 1255, "\xE0", false},  // Hebrew alef
      {"\xE0", 1255, 65001, "\xD7\x90", false},
      {"\xE2\x82\xAC", 65001, 1252, "\x80", false},
      {"\xE2\x82\xAC", 65001, 28591, "?", true},  // no euro sign in Latin-1
      {"a\xE2\x82\xAC"
       "b",
       65001, 20127, "a?b", true},
      {"a\xFF"
       "b",
       65001, 1252, "a?b", true},          // broken source byte
      {"a\xC3", 65001, 1252, "a?", true},  // cut at the end
      {"A\xC3\xA9", 0, 1200, std::string("A\0\xE9\0", 4), false},
      {std::string("\0A\0\xE9", 4), 1201, 0, "A\xC3\xA9", false},
      {"x\xFFy", 12345, 0, "x\xFFy", false},  // unknown: taken as the ANSI page
      {"x\xFFy", 0, 0, "x\xFFy", false},
      {"", 1252, 0, "", false},
      {"\xA4", 28605, 65001, "\xE2\x82\xAC", false},
      // A broken unit of a wide source is replaced whole: the units after it
      // stay in step.
      {std::string("A\0\x00\xDC"
                   "B\0C\0",
                   8),
       1200, 0, "A?BC", true},
      {std::string("\0A\xDC\x00\0B", 6), 1201, 0, "A?B", true},
      {std::string("A\0\0\0\0\0\x11\0B\0\0\0", 12), 12000, 0, "A?B", true},
  };
  for (const auto& c : cases) {
    bool lost = !c.lost;
    EXPECT_EQ(convert_code_page(c.bytes, c.from, c.to, &lost), c.expected)
        << c.from << "->" << c.to << " " << c.bytes;
    EXPECT_EQ(lost, c.lost) << c.from << "->" << c.to << " " << c.bytes;
  }
}

}  // namespace
