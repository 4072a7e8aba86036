/*
 * Encrypts and decrypts message bodies with AES in CBC mode, using a key and vector derived once
 * from the pass phrase in the constructor. Both directions run as a Crypto++ pipeline from a
 * source through filters into a string. Two helpers encode Base64 without encryption and wipe
 * secrets.
 */
#include "qv_orbisk/trading/trade_crypto.h"

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/misc.h>
#include <cryptopp/sha.h>

#include <stdexcept>
#include <vector>

#include "qv_orbisk/common/text_encoding.h"

namespace trading {

namespace {

std::vector<CryptoPP::byte> utf16le_bytes(std::string_view text) {
  std::u16string wide;
  try {
    wide = utf8_to_utf16(text);
  } catch (const std::range_error&) {
    throw std::invalid_argument("the trade hub pass phrase is no UTF-8 text");
  }
  std::vector<CryptoPP::byte> bytes;
  bytes.reserve(wide.size() * 2);
  // Low byte first, whatever the machine's own byte order: "A" gives 41 00. A character beyond
  // U+FFFF is two units and so four bytes.
  for (char16_t unit : wide) {
    bytes.push_back(static_cast<CryptoPP::byte>(unit & 0xFF));
    bytes.push_back(static_cast<CryptoPP::byte>(unit >> 8));
  }
  return bytes;
}

const CryptoPP::byte* as_bytes(std::string_view text) {
  return reinterpret_cast<const CryptoPP::byte*>(text.data());
}

}  // namespace

TradeCipher::TradeCipher(std::string_view pass_phrase) {
  if (pass_phrase.empty()) throw std::invalid_argument("the trade hub pass phrase is not set");
  const std::vector<CryptoPP::byte> material = utf16le_bytes(pass_phrase);
  // CalculateDigest writes the full digest, so the arrays must have exactly these sizes: 32 bytes
  // for SHA-256 and 16 for MD5.
  CryptoPP::SHA256().CalculateDigest(key_.data(), material.data(), material.size());
  CryptoPP::Weak::MD5().CalculateDigest(iv_.data(), material.data(), material.size());
}

std::string TradeCipher::Encrypt(std::string_view body) const {
  // The mode object changes its state as it works, so each call makes its own, which starts from
  // the stored vector and lets the method be const.
  CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher(key_.data(), key_.size(), iv_.data());
  std::string base64;
  // The argument true pumps the whole body through within the constructor, so base64 is complete
  // on the next line. Each filter owns the one attached to it, hence the bare new. The false keeps
  // the encoder from inserting line breaks.
  CryptoPP::StringSource source(
      as_bytes(body), body.size(), true,
      new CryptoPP::StreamTransformationFilter(
          cipher, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(base64), false),
          CryptoPP::StreamTransformationFilter::PKCS_PADDING));
  return base64;
}

std::optional<std::string> TradeCipher::Decrypt(std::string_view base64) const {
  // The decoder skips characters outside the alphabet; a text with any is
  // refused before, so that only true Base64 decrypts.
  for (char c : base64) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    if (!alphabet) return std::nullopt;
  }
  try {
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher(key_.data(), key_.size(), iv_.data());
    std::string plain;
    CryptoPP::StringSource source(
        as_bytes(base64), base64.size(), true,
        new CryptoPP::Base64Decoder(new CryptoPP::StreamTransformationFilter(
            cipher, new CryptoPP::StringSink(plain),
            CryptoPP::StreamTransformationFilter::PKCS_PADDING)));
    return plain;
  } catch (const CryptoPP::Exception&) {
    return std::nullopt;
  }
}

std::string encode_base64_line(std::string_view bytes) {
  std::string text;
  CryptoPP::StringSource source(as_bytes(bytes), bytes.size(), true,
                                new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
  return text;
}

void wipe_secret(std::string& secret) {
  // A plain overwrite just before clear could be optimised away as having no effect, and clear
  // alone only sets the length to zero. SecureWipeBuffer is made to survive that.
  if (!secret.empty()) CryptoPP::SecureWipeBuffer(secret.data(), secret.size());
  secret.clear();
}

}  // namespace trading
