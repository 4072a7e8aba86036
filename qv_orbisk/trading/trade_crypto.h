// The encryption of the trade hub's logon, order and password bodies.
//
// Key material is the hub pass phrase, a setting that the hub knows too. Its
// UTF-16LE bytes give the AES-256 key (their SHA-256 digest) and the CBC
// initialisation vector (their MD5 digest), so key and vector are the same for
// every message: the hub decrypts with nothing but the pass phrase. The
// ciphertext (PKCS#7 padded) travels as one line of standard Base64.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trading {

class TradeCipher {
 public:
  // std::invalid_argument for an empty pass phrase or one that is no UTF-8.
  explicit TradeCipher(std::string_view pass_phrase);

  // The Base64 text of the body's ciphertext.
  std::string Encrypt(std::string_view body) const;
  // The plain body of such a text; nothing when it is no Base64, does not
  // decrypt or its padding is wrong.
  std::optional<std::string> Decrypt(std::string_view base64) const;

  const std::array<std::uint8_t, 32>& Key() const { return key_; }
  const std::array<std::uint8_t, 16>& Iv() const { return iv_; }

 private:
  std::array<std::uint8_t, 32> key_{};
  std::array<std::uint8_t, 16> iv_{};
};

// The standard Base64 form (RFC 4648, "=" padding) on one line, as the hub and
// the trade log use it.
std::string encode_base64_line(std::string_view bytes);

// Overwrites a secret's bytes (a password, a pass phrase) before the text is
// emptied, so that no copy of it lingers in freed memory.
void wipe_secret(std::string& secret);

}  // namespace trading
