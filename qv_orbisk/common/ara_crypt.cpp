#include "qv_orbisk/common/ara_crypt.h"

#include <mutex>

#include "kit/prop_exchange.h"

namespace {

// The masks, seeds and default key are part of the stored format: text scrambled
// with one set of constants reads back only with the same set. Never change them.
//
// Each set mask puts ones into the top bits after a 1-step and the matching clear
// mask takes the same bits away after a 0-step, so the registers walk different
// cycles; the feedback masks are odd-weighted taps spread over the word.
constexpr std::uint32_t kFeedback[3] = {0x80000057u, 0x40000039u, 0x20000063u};
constexpr std::uint32_t kSet[3] = {0x80000000u, 0xC0000000u, 0xE0000000u};
constexpr std::uint32_t kClear[3] = {0x7FFFFFFFu, 0x3FFFFFFFu, 0x1FFFFFFFu};
constexpr std::uint32_t kSeed[3] = {0x2F6D1C35u, 0x5A3E9B47u, 0x13C7A58Du};

// Stands in for an empty key; mostly bytes outside printable ASCII.
constexpr char kDefaultKey[ARACrypt::kKeyLength] = {'\xA7', '\x3C', '\xE1', '\x52', '\x9D', '\x0F',
                                                    '\xB8', '\x64', '\xC3', '\x1E', '\x85', '\x7B'};

std::mutex g_key_mutex;
// Files written so far were scrambled with this key.
constexpr const char* kDefaultProgramKey = "quintabrol";
std::string g_program_key = kDefaultProgramKey;

}  // namespace

std::uint32_t ARACrypt::Register::step() {
  if (value & 1u) {
    value = ((value ^ feedback) >> 1) | set;
    return 1;
  }
  value = (value >> 1) & clear;
  return 0;
}

ARACrypt::ARACrypt() {
  for (std::size_t i = 0; i < regs_.size(); ++i) {
    regs_[i] = Register{kSeed[i], kFeedback[i], kSet[i], kClear[i], kSeed[i]};
  }
}

std::string_view ARACrypt::DefaultKey() { return {kDefaultKey, kKeyLength}; }

void ARACrypt::SetKey(std::string_view key) {
  key_.assign(key);
  std::string k(key.empty() ? DefaultKey() : key);
  // Repeat the key from its start until it fills the working length.
  for (std::size_t i = 0; k.size() < kKeyLength; ++i) k.push_back(k[i]);

  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t r = 0; r < regs_.size(); ++r) {
      // Key characters are widened as signed bytes: one at or above 0x80 sets every
      // bit above its own byte. Stored values depend on this.
      const auto widened = static_cast<std::uint32_t>(static_cast<std::int32_t>(
          static_cast<std::int8_t>(static_cast<unsigned char>(k[i + 4 * r]))));
      regs_[r].value = (regs_[r].value << 8) | widened;
    }
  }
  for (auto& reg : regs_) {
    if (reg.value == 0) reg.value = reg.seed;
  }
}

void ARACrypt::TransformChar(char& c) {
  auto& [r1, r2, r3] = regs_;
  std::uint32_t b2 = r2.value & 1u;
  std::uint32_t b3 = r3.value & 1u;
  unsigned k = 0;
  for (int i = 0; i < 8; ++i) {
    // R1 chooses which of R2 and R3 moves; the other keeps its last output bit.
    if (r1.step()) {
      b2 = r2.step();
    } else {
      b3 = r3.step();
    }
    k = ((k << 1) | (b2 ^ b3)) & 255u;
  }
  const auto r = static_cast<unsigned char>(static_cast<unsigned char>(c) ^ k);
  if (r != 0) c = static_cast<char>(r);
}

void ARACrypt::Transform(std::string_view key, std::string& text) {
  SetKey(key);
  for (char& c : text) TransformChar(c);
}

std::string program_scrambler_key() {
  std::lock_guard lock(g_key_mutex);
  return g_program_key;
}

void set_program_scrambler_key(std::string key) {
  std::lock_guard lock(g_key_mutex);
  g_program_key = std::move(key);
}

void exchange_program_scrambler_key(kit::PropExchange& px) {
  std::string key = program_scrambler_key();
  px.Exchange("ScramblerKey", key, kDefaultProgramKey);
  if (px.IsLoading()) set_program_scrambler_key(std::move(key));
}
