// The program's own self-inverse scrambler for short texts (saved login values,
// code of disabled indicators). It hides values from a glance at a file; it is
// not encryption.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class ARACrypt {
 public:
  // Length of the working key; longer keys are cut, shorter ones repeated.
  static constexpr std::size_t kKeyLength = 12;

  ARACrypt();

  // Loads the key and runs every character of `text` through the key stream, in
  // place. Running it again with the same key gives the text back.
  void Transform(std::string_view key, std::string& text);

  // Loads the key and restarts the key stream; an empty key stands for the
  // built-in default key.
  void SetKey(std::string_view key);
  const std::string& GetKey() const { return key_; }

  // Runs one character through the key stream. A character equal to its key-stream
  // byte is left as it is, so no NUL appears in a text that had none.
  void TransformChar(char& c);

  // The built-in key used in place of an empty key.
  static std::string_view DefaultKey();

 private:
  // One of the three shift registers, with its fixed masks and seed.
  struct Register {
    std::uint32_t value;
    std::uint32_t feedback;  // XORed in before a shift whose low bit was 1
    std::uint32_t set;       // ORed in after that shift
    std::uint32_t clear;     // ANDed in after a shift whose low bit was 0
    std::uint32_t seed;      // value at construction and whenever the key leaves 0
    // Steps the register and returns the bit it gave (its old low bit).
    std::uint32_t step();
  };

  std::string key_;
  std::array<Register, 3> regs_;
};

// The key the program scrambles its own values with. It is a setting with the
// default "quintabrol", which files written so far were scrambled with; the
// settings store binds to these. Safe to call from any thread.
std::string program_scrambler_key();
void set_program_scrambler_key(std::string key);

namespace kit {
class PropExchange;
}

// Loads or stores the program's scrambler key as the setting "ScramblerKey"
// (default "quintabrol") of the given settings section.
void exchange_program_scrambler_key(kit::PropExchange& px);
