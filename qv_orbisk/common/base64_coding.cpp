#include "qv_orbisk/common/base64_coding.h"

#include <array>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kSkip = 254;     // white space between characters
constexpr std::uint8_t kInvalid = 255;  // anything else, "=" included

// One table for all codecs: it never changes, so there is no need to build it per
// object on the first decode.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> t{};
  t.fill(kInvalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    t[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  for (std::uint8_t c : {9, 10, 13, 32}) t[c] = kSkip;
  return t;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

// What reading one character of a group gives.
enum class Next { value, pad, bad };

template <typename Input>
bool decode(const Input& in, CBase64Coding::Bytes& out) {
  const std::size_t n = in.size();
  out.clear();
  if (n == 0) return false;
  out.reserve(n / 4 * 3 + 3);
  std::size_t pos = 0;

  // Skips white space, then classifies the next character; the end of the input
  // is as bad as an invalid character.
  auto next = [&](std::uint8_t& value) {
    while (pos < n && kDecode[static_cast<std::uint8_t>(in[pos])] == kSkip) ++pos;
    if (pos == n) return Next::bad;
    const auto c = static_cast<std::uint8_t>(in[pos++]);
    if (c == '=') return Next::pad;
    value = kDecode[c];
    return value == kInvalid ? Next::bad : Next::value;
  };
  auto fail = [&] {
    out.clear();
    return false;
  };

  for (;;) {
    std::uint8_t d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    Next r = next(d1);
    if (r == Next::pad) return true;
    if (r == Next::bad) return fail();
    r = next(d2);
    if (r == Next::pad) return true;
    if (r == Next::bad) return fail();
    const Next r3 = next(d3);
    if (r3 == Next::bad) return fail();
    Next r4 = Next::pad;
    if (r3 == Next::value) {
      r4 = next(d4);
      if (r4 == Next::bad) return fail();
    }
    out.push_back(static_cast<std::uint8_t>((d1 << 2) | ((d2 >> 4) & 3)));
    if (r3 == Next::pad) return true;
    out.push_back(static_cast<std::uint8_t>((d2 << 4) | ((d3 >> 2) & 15)));
    if (r4 == Next::pad) return true;
    out.push_back(static_cast<std::uint8_t>((d3 << 6) | d4));
    // A complete group at the very end: the bytes stay, but without "=" the input
    // counts as cut short.
    if (pos == n) return false;
  }
}

template <typename Input, typename Output>
void encode(const Input& in, Output& out, bool line_break) {
  const std::size_t n = in.size();
  out.clear();
  out.reserve(n / 3 * 4 + 8);
  auto put = [&out](unsigned index) { out.push_back(kAlphabet[index & 63]); };
  auto byte = [&in](std::size_t i) {
    return static_cast<unsigned>(static_cast<std::uint8_t>(in[i]));
  };

  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned b0 = byte(i), b1 = byte(i + 1), b2 = byte(i + 2);
    put(b0 >> 2);
    put(((b0 & 3) << 4) | (b1 >> 4));
    put(((b1 & 15) << 2) | (b2 >> 6));
    put(b2);
    // After a break the count is 2 above a multiple of 4, so this fires once at most.
    if (line_break && out.size() % 65536 == 0) {
      out.push_back('\r');
      out.push_back('\n');
    }
  }
  if (n - i == 1) {
    const unsigned b0 = byte(i);
    put(b0 >> 2);
    put((b0 & 3) << 4);
    out.push_back('=');
  } else if (n - i == 2) {
    const unsigned b0 = byte(i), b1 = byte(i + 1);
    put(b0 >> 2);
    put(((b0 & 3) << 4) | (b1 >> 4));
    put((b1 & 15) << 2);
  }
  out.push_back('=');
}

}  // namespace

bool CBase64Coding::DecodeText(std::string_view text, Bytes& out) const {
  return decode(text, out);
}

bool CBase64Coding::DecodeBytes(const Bytes& in, Bytes& out) const { return decode(in, out); }

bool CBase64Coding::EncodeText(std::string_view text, std::string& out) const {
  encode(text, out, true);
  return true;
}

bool CBase64Coding::EncodeBytesToText(const Bytes& in, std::string& out) const {
  encode(in, out, true);
  return true;
}

bool CBase64Coding::EncodeBytes(const Bytes& in, Bytes& out) const {
  encode(in, out, false);
  return true;
}
