#include "lib_qv_protocol/wire/field_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lib_qv_protocol/wire/wire_test_support.h"

namespace qv {
namespace {

using testing::bytes;
using testing::hex;

struct NumberCase {
  long long value;
  std::string wire;
};

TEST(NumberText, EncodesBase100DigitsWithSignByte) {
  const NumberCase cases[] = {
      {0, bytes({0x0C})},
      {7, bytes({0x13})},
      {99, bytes({0x6F})},
      {100, bytes({0x0D, 0x0C})},
      {-1, bytes({0x0B, 0x0D})},
      {12346, bytes({0x0D, 0x23, 0x3A})},
      {2046, bytes({0x20, 0x3A})},
      {20200105090307, bytes({0x20, 0x20, 0x0D, 0x11, 0x15, 0x0F, 0x13})},
      // 9223372036854775807 = 9 22 33 72 03 68 54 77 58 07 in base 100.
      {std::numeric_limits<long long>::max(),
       bytes({0x15, 0x22, 0x2D, 0x54, 0x0F, 0x50, 0x42, 0x59, 0x46, 0x13})},
      {std::numeric_limits<long long>::min(),
       bytes({0x0B, 0x15, 0x22, 0x2D, 0x54, 0x0F, 0x50, 0x42, 0x59, 0x46, 0x14})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(hex(encode_number_text(c.value)), hex(c.wire));
    EXPECT_EQ(decode_number_text(c.wire), c.value);
  }
}

// The writer takes two base-100 digits a division: at every length where
// the digits' count changes (1, 99, 100, 9999, 10000, ... and their
// negatives), it writes what one digit a division writes, and reads back.
TEST(NumberText, RoundTripsWhereTheDigitCountChanges) {
  const auto one_digit_at_a_time = [](long long value) {
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits;
    do {
      digits.insert(digits.begin(), static_cast<char>(magnitude % 100 + digit_offset));
      magnitude /= 100;
    } while (magnitude != 0);
    if (value < 0) digits.insert(digits.begin(), static_cast<char>(number_sign_byte));
    return digits;
  };
  std::vector<long long> values = {0, std::numeric_limits<long long>::max(),
                                   std::numeric_limits<long long>::min()};
  for (long long power = 1; power <= 1000000000000000000LL; power *= 10) {
    for (const long long v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (const long long v : values) {
    SCOPED_TRACE(v);
    const std::string wire = encode_number_text(v);
    EXPECT_EQ(hex(wire), hex(one_digit_at_a_time(v)));
    EXPECT_EQ(decode_number_text(wire), v);
  }
}

TEST(NumberText, DecodesDegenerateTexts) {
  EXPECT_EQ(decode_number_text(""), 0);
  EXPECT_EQ(decode_number_text(bytes({0x0B})), 0);
  // Bytes below the digit offset wrap modulo 256 instead of failing.
  EXPECT_EQ(decode_number_text(bytes({0x0B, 0x0B})), -255);
  // Excess digits wrap in 64 bits: 100^10 = 10^20 mod 2^64.
  EXPECT_EQ(static_cast<std::uint64_t>(decode_number_text(
                bytes({0x0D, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C}))),
            7766279631452241920ULL);
}

struct TextCase {
  std::string plain;
  std::string wire;
};

TEST(MaskedText, MasksAndEscapesLowBytes) {
  // The mask is 0x10: 'A' (0x41) -> 0x51; bytes whose masked value is 12 or
  // less travel as 0x0B, masked | 0xC0.
  ASSERT_EQ(text_mask, 0x10);
  const TextCase cases[] = {
      {"", ""},
      {"Ab", bytes({0x51, 0x72})},
      {bytes({0x10}), bytes({0x0B, 0xC0})},
      {bytes({0x1C}), bytes({0x0B, 0xCC})},
      {bytes({0x1B}), bytes({0x0B, 0xCB})},  // masked 0x0B itself is escaped
      {bytes({0x1D}), bytes({0x0D})},        // masked 13 is a plain value byte
      {"\t", bytes({0x19})},
      {bytes({0x00}), bytes({0x10})},
      {"\xC3\xA9", bytes({0xD3, 0xB9})},  // UTF-8 passes byte by byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.plain));
    EXPECT_EQ(hex(mask_text(c.plain)), hex(c.wire));
    EXPECT_EQ(hex(unmask_text(c.wire)), hex(c.plain));
  }
}

TEST(MaskedText, EveryByteSurvivesAndNoMarkerIsWritten) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string wire = mask_text(all);
  for (unsigned char b : wire) {
    EXPECT_TRUE(b >= 0x0B && b != 0x0C) << static_cast<int>(b);
  }
  EXPECT_EQ(unmask_text(wire), all);
}

TEST(MaskedText, EscapesAtEveryPlaceOfTextsAroundWordLengths) {
  // Texts are unmasked eight bytes at a time up to the first escape.
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string plain;
      for (std::size_t i = 0; i < length; ++i) plain += static_cast<char>('a' + i % 26);
      plain[at] = '\x11';  // masked to 0x01: travels escaped
      EXPECT_EQ(hex(unmask_text(mask_text(plain))), hex(plain)) << length << " " << at;
    }
  }
}

TEST(ValueLength, StopsAtTheFirstMarkerOnly) {
  // Bytes next to the markers' range (0x00, 0x07, and with the high bit)
  // are value bytes; the value ends at the first of 0x01..0x06.
  const std::string filler = bytes({0x00, 0x07, 0x81, 0x86, 0xFF, 0x0B, 0x80, 0x7F});
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string value;
    for (std::size_t i = 0; i < length; ++i) value += filler[i % filler.size()];
    EXPECT_EQ(value_length(value), length);
    for (unsigned char marker = 0x01; marker <= 0x06; ++marker) {
      const std::string rest = value + static_cast<char>(marker) + filler;
      EXPECT_EQ(value_length(rest), length) << length << " " << int{marker};
    }
  }
}

TEST(MaskedText, TrailingEscapeByteIsUnmaskedAsItIs) {
  EXPECT_EQ(unmask_text(bytes({0x51, 0x0B})), bytes({0x41, 0x0B ^ 0x10}));
}

TEST(TimeStamp, NormalisesToFourteenDigits) {
  const std::pair<std::string, std::string> cases[] = {
      {"20200105090307", "20200105090307"},      {"2020-1-5 9:3:7", "20200105090307"},
      {"2020-12-31 23:59:59", "20201231235959"}, {"2020-01-05", "00000000000000"},
      {"2020-1-5 9:3", "00000000000000"},        {"2020-123-5 9:3:7", "00000000000000"},
      {"2020-1-5 9:3:7 ", "00000000000000"},     {"202001050903071", "00000000000000"},
      {"2020010509030a", "00000000000000"},      {"", "00000000000000"},
  };
  for (const auto& [text, stamp] : cases) {
    EXPECT_EQ(normalize_time_stamp(text), stamp) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace qv
