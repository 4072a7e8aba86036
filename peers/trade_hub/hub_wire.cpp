/*
 * Turns tag=value bodies into framed messages and back, and encrypts or decrypts bodies. Incoming
 * bytes pass through the frame reader, then are split into records and fields; outgoing ones are
 * assembled as a body and then framed. The caller chains these steps and puts the cipher between
 * them where a body is encrypted. Only the reader, the body builder and the cipher hold state; the
 * rest are plain functions. Frames and records read back are views into the reader's buffer, so
 * copy what must outlive the next append.
 */
#include "peers/trade_hub/hub_wire.h"

#include <stdexcept>

// Crypto++ offers MD5 under CryptoPP::Weak only if this is defined before md5.h is included.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

namespace peers::hub_wire {

namespace {

// Three bytes with kEnd, which unframe() drops by count without comparing them.
constexpr std::string_view kTrailer = "-1";

bool is_framing_byte(char c) {
  return c == kStart || c == kEnd || c == kTypeEnd || c == kRecordEnd;
}

// The UTF-16LE bytes of a UTF-8 text; nothing when it is no UTF-8.
std::optional<std::string> utf16le(std::string_view utf8) {
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // A continuation byte in lead position, or 0xF8 and above, gets length 0 and is refused.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || at + length > utf8.size()) return std::nullopt;
    // The mask keeps the lead's payload bits. For E2 82 AC it is 0x0F: 2, then 0x82, then 0x20AC,
    // written out as AC 20.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(utf8[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code each length may carry, indexed by length, so an overlong form such as C0
    // 80 is refused, as are lone surrogates.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return std::nullopt;
    const auto unit = [&out](char32_t u) {
      out.push_back(static_cast<char>(u & 0xFF));
      out.push_back(static_cast<char>(u >> 8));
    };
    if (code < 0x10000) {
      unit(code);
    } else {
      // Codes past 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, giving D83D and DE00.
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    }
    at += length;
  }
  return out;
}

// Standard Base64 with "=" padding and nothing else in it.
bool is_strict_base64(std::string_view text) {
  // Checked here because the Crypto++ decoder skips characters outside the alphabet instead of
  // failing.
  if (text.empty() || text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      ++padding;
      continue;
    }
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alphabet || padding > 0) return false;
  }
  return padding <= 2;
}

}  // namespace

std::string frame(std::string_view type, std::string_view body) {
  // The explicit vector selects the overload below; an empty body still writes one empty record.
  return frame(type, std::vector<std::string>{std::string(body)});
}

std::string frame(std::string_view type, const std::vector<std::string>& records) {
  std::string out;
  out.push_back(kStart);
  out.append(type);
  out.push_back(kTypeEnd);
  for (const std::string& record : records) {
    out.append(record);
    out.push_back(kRecordEnd);
  }
  out.append(kTrailer);
  out.push_back(kEnd);
  return out;
}

std::optional<Unframed> unframe(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  // Type "A" with the record "1=x" is 10 bytes framed and leaves 6 here. Under 4 bytes only the
  // first is dropped, which keeps the count from wrapping below zero.
  std::string_view rest = bytes.substr(1, bytes.size() >= 4 ? bytes.size() - 4 : bytes.size() - 1);
  Unframed out;
  std::string_view body = rest;
  if (const std::size_t separator = rest.find(kTypeEnd); separator != std::string_view::npos) {
    out.type = rest.substr(0, separator);
    body = rest.substr(separator + 1);
  } else {
    out.type = rest;
  }
  for (std::size_t end = body.find(kRecordEnd); end != std::string_view::npos;
       end = body.find(kRecordEnd)) {
    if (end > 0) out.records.push_back(body.substr(0, end));
    body.remove_prefix(end + 1);
  }
  return out;
}

Fields parse_record(std::string_view record) {
  Fields fields;
  while (!record.empty()) {
    const std::size_t equals = record.find('=');
    if (equals == 0 || equals == std::string_view::npos) break;
    // Searching past the first "=" lets a value hold more of them: "1=a=b|2=c" gives "a=b" and
    // "c".
    const std::size_t bar = record.find('|', equals + 1);
    fields.push_back({std::string(record.substr(0, equals)),
                      std::string(record.substr(equals + 1, bar == std::string_view::npos
                                                                ? std::string_view::npos
                                                                : bar - equals - 1))});
    if (bar == std::string_view::npos) break;
    record.remove_prefix(bar + 1);
  }
  return fields;
}

std::string value_of(const Fields& fields, std::string_view tag) {
  for (const Field& field : fields)
    if (field.tag == tag) return field.value;
  return {};
}

// Only the value is filtered, so the tag must come without separators. The value "a|2=b" under tag
// 1 becomes "1=a2=b", still one pair.
Body& Body::add(std::string_view tag, std::string_view value) {
  if (!text_.empty()) text_.push_back('|');
  text_.append(tag);
  text_.push_back('=');
  for (const char c : value)
    if (c != '|' && !is_framing_byte(c)) text_.push_back(c);
  return *this;
}

void FrameReader::append(std::string_view bytes) {
  if (overflow_) return;
  // Handed-out bytes are erased here and not in next(), so the last view stays in place until more
  // arrives. seen_ counts from start_ and needs no change.
  if (start_ > 0) {
    bytes_.erase(0, start_);
    start_ = 0;
  }
  bytes_.append(bytes);
}

std::optional<std::string_view> FrameReader::next() {
  if (overflow_) return std::nullopt;
  // Resumes after the bytes already searched, so a frame arriving in small pieces is not rescanned
  // from its start.
  const std::size_t end = bytes_.find(kEnd, start_ + seen_);
  if (end == std::string::npos) {
    seen_ = bytes_.size() - start_;
    // Exactly limit_ bytes without an end byte still wait; one more stops the reader for good.
    if (seen_ > limit_) overflow_ = true;
    return std::nullopt;
  }
  const std::size_t length = end + 1 - start_;
  if (length > limit_) {
    overflow_ = true;
    return std::nullopt;
  }
  const std::string_view out(bytes_.data() + start_, length);
  // One append may bring several frames, so call next() until it returns nothing.
  start_ = end + 1;
  seen_ = 0;
  return out;
}

BodyCipher::BodyCipher(std::string_view pass_phrase) {
  if (pass_phrase.empty()) throw std::invalid_argument("the hub's pass phrase is empty");
  const std::optional<std::string> bytes = utf16le(pass_phrase);
  if (!bytes) throw std::invalid_argument("the hub's pass phrase is no UTF-8 text");
  const auto* data = reinterpret_cast<const CryptoPP::byte*>(bytes->data());
  // The digests are 32 and 16 bytes, exactly filling key_ and iv_.
  CryptoPP::SHA256().CalculateDigest(key_, data, bytes->size());
  CryptoPP::Weak::MD5().CalculateDigest(iv_, data, bytes->size());
}

std::string BodyCipher::encrypt(std::string_view body) const {
  // A new cipher object per call restarts the chain at iv_, so bodies can be handled in any order.
  CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher(key_, sizeof key_, iv_);
  std::string out;
  // The source pumps everything within its constructor and owns the filters made with new. Padding
  // always adds 1 to 16 bytes: a 16-byte body becomes 32, or 44 Base64 characters.
  CryptoPP::StringSource source(
      reinterpret_cast<const CryptoPP::byte*>(body.data()), body.size(), true,
      new CryptoPP::StreamTransformationFilter(
          cipher, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), false)));
  return out;
}

std::optional<std::string> BodyCipher::decrypt(std::string_view base64) const {
  if (!is_strict_base64(base64)) return std::nullopt;
  std::string ciphertext;
  CryptoPP::StringSource decoded(reinterpret_cast<const CryptoPP::byte*>(base64.data()),
                                 base64.size(), true,
                                 new CryptoPP::Base64Decoder(new CryptoPP::StringSink(ciphertext)));
  // Even an empty body encrypts to one whole block, so valid ciphertext is never empty.
  if (ciphertext.empty() || ciphertext.size() % CryptoPP::AES::BLOCKSIZE != 0) return std::nullopt;
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher(key_, sizeof key_, iv_);
    std::string plain;
    CryptoPP::StringSource source(
        ciphertext, true,
        new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(plain)));
    return plain;
  } catch (const CryptoPP::Exception&) {
    return std::nullopt;  // the padding is wrong: no body of this pass phrase
  }
}

}  // namespace peers::hub_wire
