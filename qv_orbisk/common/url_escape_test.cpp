/*
 * Checks the escaping functions with fixed tables and random bytes, and the address check with
 * accepted and refused strings. The tables pin exact output, while the random test asserts only
 * printable output and a lossless round trip, which covers byte mixes that no table lists. Each
 * test stands alone and shares no state with the others.
 */
#include "qv_orbisk/common/url_escape.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct EscapeCase {
  std::string text;
  bool reserved;
  std::string escaped;
};

TEST(UrlEscapeTest, EscapesAsciiAsBeforeAndEveryOtherByte) {
  // The text with a zero byte is built with an explicit length, as a string made from the plain
  // literal would end at that byte.
  const std::vector<EscapeCase> cases = {
      {"a b/c%", true, "a%20b%2Fc%25"},
      {"a b/c%", false, "a%20b/c%25"},
      {"-.", true, "%2D%2E"},
      {"-.", false, "-."},
      {"$&+,./:;=?@-_!*()'", true, "%24%26%2B%2C%2E%2F%3A%3B%3D%3F%40%2D%5F%21%2A%28%29%27"},
      {"$&+,./:;=?@-_!*()'", false, "$&+,./:;=?@-_!*()'"},
      {" \"<>#{}|\\^~[]`", false, "%20%22%3C%3E%23%7B%7D%7C%5C%5E%7E%5B%5D%60"},
      {"AZaz09", true, "AZaz09"},
      {"\x01\x1f\t\n\x7f", false, "%01%1F%09%0A%7F"},
      {std::string("a\0b", 3), false, "a%00b"},
      {"caf\xC3\xA9", true, "caf%C3%A9"},    // UTF-8 bytes, not dropped
      {"\xE2\x82\xAC", false, "%E2%82%AC"},  // a three-byte character
      {"\xC3(", false, "%C3("},              // broken UTF-8: bytes as they are
      {"%25", false, "%2525"},               // an escape in the value is data
      {"", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_escape(c.text, c.reserved), c.escaped) << c.text;
    // Each row is also read backwards, so every expected form must decode to its exact source.
    EXPECT_EQ(url_unescape(c.escaped), c.text) << c.escaped;
  }
}

TEST(UrlEscapeTest, UnescapesEveryValidEscapeOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%41", "A"},           {"%1f", "\x1f"}, {"%7f", "\x7f"},
      {"%zz", "%zz"},         {"%4", "%4"},    {"%", "%"},
      {"100%", "100%"},       {"%%41", "%A"},  {"%4%41", "%4A"},
      {"%D7%90", "\xD7\x90"}, {"a+b", "a+b"},  // "+" is not a space here
      {"%2525", "%25"},                        // decoded once only
      {"%g1%1g", "%g1%1g"},
  };
  // Invalid escapes must come back unchanged; in "%4%41" the first "%" stays and the second still
  // decodes, giving "%4A".
  for (const auto& [in, out] : cases) EXPECT_EQ(url_unescape(in), out) << in;
}

TEST(UrlEscapeTest, RandomBytesSurviveTheRoundTrip) {
  // The fixed seed makes a failing text come up again when the same build is rerun.
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 500; ++i) {
    std::string text(rng() % 64, ' ');
    for (char& c : text) c = static_cast<char>(byte(rng));
    const bool reserved = i % 2 == 0;
    const std::string escaped = url_escape(text, reserved);
    for (char c : escaped) {
      const auto u = static_cast<unsigned char>(c);
      ASSERT_TRUE(u > 32 && u < 127) << "unescaped byte " << int(u);
    }
    EXPECT_EQ(url_unescape(escaped), text);
  }
}

TEST(WebAddress, OnlyHttpOrHttpsWithAHostAndNoBlanks) {
  struct Case {
    const char* url;
    bool web;
  };
  // The refused rows cover a missing host, other schemes, a character before the scheme, and a
  // blank or control character after a good host.
  for (const auto& c : {Case{"https://trade.example/login", true}, Case{"http://a.example", true},
                        Case{"HTTPS://TRADE.EXAMPLE", true}, Case{"https://", false},
                        Case{"https:///etc/passwd", false}, Case{"file:///etc/passwd", false},
                        Case{"javascript:alert(1)", false}, Case{"/usr/bin/xterm", false},
                        Case{"trade.example", false}, Case{"https://a.example/ --help", false},
                        Case{"https://a.example/\n", false}, Case{"https://a.example/\x01", false},
                        Case{"-https://a.example", false}, Case{"", false}})
    EXPECT_EQ(is_web_address(c.url), c.web) << c.url;
}

}  // namespace
