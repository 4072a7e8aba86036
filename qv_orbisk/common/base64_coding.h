// Base64 codec of the program's own settings and stores.
//
// The alphabet and pad are the standard ones, but the codec has three habits that
// stored files depend on: the encoder always ends with "=" (a single one after a
// complete last group), the text encoder puts one CR LF after the first 65,536
// characters, and the decoder reports success only when it meets an "=". The
// program's encoder and decoder therefore read each other's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CBase64Coding {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Decode text or bytes into `out`. True only when the input ended with "=";
  // `out` keeps the decoded bytes when the input ends right after a complete group
  // (result false) and is emptied on an invalid character or a cut group.
  bool DecodeText(std::string_view text, Bytes& out) const;
  bool DecodeBytes(const Bytes& in, Bytes& out) const;

  // Encode into text (with the one line break) or into bytes (without). Always true.
  bool EncodeText(std::string_view text, std::string& out) const;
  bool EncodeBytesToText(const Bytes& in, std::string& out) const;
  bool EncodeBytes(const Bytes& in, Bytes& out) const;
};
