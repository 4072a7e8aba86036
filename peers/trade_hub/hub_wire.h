#pragma once
// The trade hub's side of its wire, written for the stand-in alone so that it
// shares no code with the client it answers: a fault in one is then met by
// the other's own reading of the format rather than repeated.
//
// A frame is 0x03, the message type, 0x05, the body, then each record closed
// by 0x08, then "-1" and 0x04. No length, checksum or escaping: a body must
// hold none of the four framing bytes. A body is tag=value pairs joined by
// "|". The logon, order and password bodies that clients send are AES-256-CBC
// ciphertext in one line of Base64, keyed by the hub's pass phrase.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peers::hub_wire {

inline constexpr char kStart = 0x03;
inline constexpr char kEnd = 0x04;
inline constexpr char kTypeEnd = 0x05;
inline constexpr char kRecordEnd = 0x08;

struct Field {
  std::string tag;
  std::string value;
  bool operator==(const Field&) const = default;
};
using Fields = std::vector<Field>;

// The frame of one record, and of several (as the hub answers a list).
std::string frame(std::string_view type, std::string_view body);
std::string frame(std::string_view type, const std::vector<std::string>& records);

// One frame (up to and including its 0x04) read back: the first byte and the
// last three ("-1", 0x04) dropped, the type before the first 0x05 (without
// one the whole rest, which is then also the body), the body after it cut
// into records at each 0x08, empty records skipped and text after the last
// 0x08 ignored. Views into `bytes`; nothing for an empty frame.
struct Unframed {
  std::string_view type;
  std::vector<std::string_view> records;
};
std::optional<Unframed> unframe(std::string_view bytes);

// The pairs of one record in their order, duplicates kept. A tag is one or
// more characters other than "=" (so it may hold "|"), a value any
// characters other than "|"; reading stops at the first piece that is no
// pair, keeping what came before. Never fails.
Fields parse_record(std::string_view record);
// The value of the first pair of the tag; empty when there is none.
std::string value_of(const Fields& fields, std::string_view tag);

// A body written pair by pair. A value cannot hold "|" or a framing byte
// (it would add pairs of its own or end the frame): those characters are
// left out of it.
class Body {
 public:
  Body& add(std::string_view tag, std::string_view value);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Cuts the frames out of a connection's bytes as they arrive, in order. A
// frame longer than `limit` bytes, or that many bytes without an end byte,
// stops it: overflow() then holds and nothing more comes out.
class FrameReader {
 public:
  explicit FrameReader(std::size_t limit) : limit_(limit) {}

  void append(std::string_view bytes);
  // The next whole frame, valid until the next call; nothing when none is whole.
  std::optional<std::string_view> next();
  bool overflow() const { return overflow_; }

 private:
  std::string bytes_;
  std::size_t start_ = 0;  // the first byte not handed out
  std::size_t seen_ = 0;   // bytes from start_ known to hold no end byte
  std::size_t limit_;
  bool overflow_ = false;
};

// The body cipher. The key is the SHA-256 digest and the initialisation
// vector the MD5 digest of the pass phrase's UTF-16LE bytes; AES-256 in CBC
// mode with PKCS#7 padding, the ciphertext in standard Base64 on one line.
class BodyCipher {
 public:
  // std::invalid_argument for an empty pass phrase or one that is no UTF-8.
  explicit BodyCipher(std::string_view pass_phrase);

  std::string encrypt(std::string_view body) const;
  // Nothing when the text is no strict Base64, its length is no whole number
  // of blocks or its padding is wrong.
  std::optional<std::string> decrypt(std::string_view base64) const;

 private:
  unsigned char key_[32];
  unsigned char iv_[16];
};

}  // namespace peers::hub_wire
