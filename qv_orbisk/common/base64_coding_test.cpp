/*
 * Holds the codec to exact tables, to the sizes around its line break and to random round trips.
 * Text and byte calls mostly run on the same data, so that both ways in keep one behaviour; the
 * line break of the text encoder is the one difference expected. The codec has no members, so one
 * object can serve a whole table without one case affecting the next.
 */
#include "qv_orbisk/common/base64_coding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Bytes = CBase64Coding::Bytes;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct DecodeCase {
  std::string input;
  std::string expected;
  bool result;
};

TEST(Base64CodingTest, DecodesTheProgramsOwnForms) {
  // One character before the pad carries only six bits, so "Y=" gives no byte and still succeeds.
  // Two characters carry twelve bits, of which the first eight make "a", with one pad or two.
  const std::vector<DecodeCase> cases = {
      {"YWJj=", "abc", true},
      {"YWJj", "abc", false},  // complete last group without "=" keeps the bytes
      {"", "", false},
      {"YWJj ", "", false},  // white space at the start of a group, then the end
      {"YW Jj\r\n=", "abc", true},
      {"YQ==", "a", true},
      {"YQ=", "a", true},
      {"Y=", "", true},
      {"=", "", true},
      {"YW*j=", "", false},
      {"YWI", "", false},  // cut within a group
      {"YWJjZA", "", false},
      {"YWJj=garbage*", "abc", true},  // nothing after the ending "=" is read
      {std::string("YW\0j=", 5), "", false},
  };
  CBase64Coding codec;
  for (const auto& c : cases) {
    // Starts with a byte in it, so the cases that expect nothing also show that old content is
    // cleared.
    Bytes out{'x'};
    EXPECT_EQ(codec.DecodeText(c.input, out), c.result) << c.input;
    EXPECT_EQ(out, bytes_of(c.expected)) << c.input;
    Bytes out2;
    EXPECT_EQ(codec.DecodeBytes(bytes_of(c.input), out2), c.result) << c.input;
    EXPECT_EQ(out2, out) << c.input;
  }
}

// RFC 4648 section 10 vectors; the encoder adds one "=" where the RFC has none.
TEST(Base64CodingTest, AgreesWithRfcVectorsApartFromTheEndingPad) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  CBase64Coding codec;
  for (const auto& [plain, rfc] : vectors) {
    // Input in multiples of three fills its last group: "foo" becomes "Zm9v=", while "fo" is
    // "Zm8=" in both forms.
    const bool whole_groups = plain.size() % 3 == 0;
    const std::string ours = whole_groups ? rfc + "=" : rfc;
    std::string text;
    EXPECT_TRUE(codec.EncodeText(plain, text));
    EXPECT_EQ(text, ours);
    Bytes b;
    EXPECT_TRUE(codec.EncodeBytes(bytes_of(plain), b));
    EXPECT_EQ(b, bytes_of(ours));

    // The strict RFC form decodes to the same bytes; without a pad it reports false.
    Bytes out;
    EXPECT_EQ(codec.DecodeText(rfc, out), !whole_groups) << rfc;
    EXPECT_EQ(out, bytes_of(plain)) << rfc;
  }
}

TEST(Base64CodingTest, TextOutputBreaksOnceAfterTheFirst65536Characters) {
  CBase64Coding codec;
  // 49152 bytes are 16384 groups, exactly 65536 characters. 49153 puts a started group after the
  // break, and 98304 gives 131072 characters, where a second break would show.
  for (std::size_t n : {49152u, 98304u, 49153u}) {
    const std::string in(n, 'z');
    std::string text;
    codec.EncodeText(in, text);
    // Ends the test on a short text, because substr throws when its start lies past the end.
    ASSERT_GE(text.size(), 65538u);
    EXPECT_EQ(text.substr(65536, 2), "\r\n") << n;
    EXPECT_EQ(text.find('\r'), 65536u) << n;
    EXPECT_EQ(text.find('\r', 65537), std::string::npos) << n;
    Bytes b;
    codec.EncodeBytes(bytes_of(in), b);
    EXPECT_EQ(std::count(b.begin(), b.end(), '\r'), 0) << n;
    EXPECT_EQ(b.size() + 2, text.size()) << n;
  }
  std::string text;
  codec.EncodeText(std::string(49152, 'z'), text);
  // 65536 characters, CR LF and the pad: the break comes even when only "=" follows it.
  EXPECT_EQ(text.size(), 65539u);
  EXPECT_EQ(text.back(), '=');
}

TEST(Base64CodingTest, PlacementRecordGivesSixtyCharacters) {
  CBase64Coding codec;
  std::string text;
  codec.EncodeBytesToText(Bytes(44, 0x5A), text);
  // 44 bytes are 14 groups (56 characters) and two bytes over, which take three characters and one
  // pad.
  EXPECT_EQ(text.size(), 60u);
  EXPECT_EQ(text.back(), '=');
  EXPECT_NE(text[58], '=');
}

TEST(Base64CodingTest, RandomBytesSurviveTheRoundTrip) {
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int> byte(0, 255);
  CBase64Coding codec;
  // Sizes on both sides of the break, and one well past it, make the decoder skip the CR LF too.
  std::vector<std::size_t> sizes = {0, 1, 2, 3, 4, 5, 44, 49151, 49152, 49153, 100000};
  for (int i = 0; i < 200; ++i) sizes.push_back(rng() % 300);
  for (std::size_t n : sizes) {
    Bytes in(n);
    for (auto& b : in) b = static_cast<std::uint8_t>(byte(rng));
    std::string text;
    codec.EncodeBytesToText(in, text);
    Bytes out;
    EXPECT_TRUE(codec.DecodeText(text, out)) << n;
    EXPECT_EQ(out, in) << n;
    Bytes enc;
    codec.EncodeBytes(in, enc);
    EXPECT_TRUE(codec.DecodeBytes(enc, out)) << n;
    EXPECT_EQ(out, in) << n;
  }
}

}  // namespace
