#include "qv_orbisk/common/ara_crypt.h"

#include "kit/memory_prop_exchange.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {

std::string scrambled(std::string_view key, std::string text) {
  ARACrypt crypt;
  crypt.Transform(key, text);
  return text;
}

// The key stream itself, read back from scrambling a run of one probe byte: a
// position whose key byte equals the probe keeps it, and a second probe tells
// those positions apart.
std::string key_stream(std::string_view key, std::size_t n) {
  const std::string s1 = scrambled(key, std::string(n, '\x01'));
  const std::string s2 = scrambled(key, std::string(n, '\x02'));
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<char>(s1[i] != '\x01' ? s1[i] ^ 1 : s2[i] ^ 2);
  }
  return out;
}

// Pins the fixed masks, seeds and default key: stored login values and indicator
// code scrambled by earlier runs must keep reading back.
TEST(ARACryptTest, KeyStreamIsStable) {
  const std::string plain = "secret-Password_42";
  EXPECT_EQ(scrambled("quintabrol", plain),
            "\x97\x0A\x63\xF9\x29\x2D\xBC\xBC\x64\xB8\x44\xA7\x7E\x09\x9B\x37\x31\xEF");
  EXPECT_EQ(scrambled("", plain),
            "\x97\xE9\x91\x6F\xB4\x4B\x56\x86\x2B\x48\x91\x70\x69\x59\xA5\x75\xE9\xCA");
}

TEST(ARACryptTest, TransformingTwiceGivesThePlainText) {
  std::mt19937 rng(1216);
  std::uniform_int_distribution<int> byte(1, 255);  // scrambled values never hold NUL
  const std::vector<std::string> keys = {"quintabrol", "", "k", "\xff\x80\x7f",
                                         "a much longer key"};
  for (int i = 0; i < 300; ++i) {
    std::string plain(rng() % 80, ' ');
    for (char& c : plain) c = static_cast<char>(byte(rng));
    const std::string& key = keys[i % keys.size()];
    const std::string once = scrambled(key, plain);
    EXPECT_EQ(once.size(), plain.size());
    EXPECT_EQ(once.find('\0'), std::string::npos);
    EXPECT_EQ(scrambled(key, once), plain);
  }
  EXPECT_NE(scrambled("quintabrol", "user"), "user");
}

TEST(ARACryptTest, EmptyTextStillLoadsTheKey) {
  ARACrypt crypt;
  std::string text;
  crypt.Transform("quintabrol", text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(crypt.GetKey(), "quintabrol");
}

TEST(ARACryptTest, KeysGiveTheSameStreamWhenTheirFirstTwelveCharactersAgree) {
  const std::size_t n = 64;
  EXPECT_EQ(key_stream("", n), key_stream(ARACrypt::DefaultKey(), n));
  EXPECT_EQ(key_stream("abc", n), key_stream("abcabcabcabc", n));
  EXPECT_EQ(key_stream("abcdefghijkl", n), key_stream("abcdefghijklXYZ", n));
  EXPECT_EQ(key_stream("quintabrol", n), key_stream("quintabrolqu", n));
  EXPECT_NE(key_stream("abc", n), key_stream("abd", n));
  EXPECT_NE(key_stream("abcdefghijk", n), key_stream("abcdefghijkm", n));
}

// Key bytes at or above 0x80 are widened as signed bytes, so their fill bits wipe
// out the key bytes loaded into the same register before them.
TEST(ARACryptTest, HighKeyBytesAreWidenedWithTheirSign) {
  const std::size_t n = 64;
  EXPECT_EQ(key_stream("a\x80"
                       "bcdefghijk",
                       n),
            key_stream("z\x80"
                       "bcdefghijk",
                       n));
  EXPECT_EQ(key_stream("abcdefg\xC0"
                       "ijkl",
                       n),
            key_stream("abcdXYZ\xC0"
                       "ijkl",
                       n));
  // Without a high byte every key byte counts.
  EXPECT_NE(key_stream("a\x7f"
                       "bcdefghijk",
                       n),
            key_stream("z\x7f"
                       "bcdefghijk",
                       n));
}

TEST(ARACryptTest, CharacterEqualToItsKeyByteStaysUnchanged) {
  const std::string stream = key_stream("quintabrol", 16);
  int checked = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == '\0') continue;  // a zero key byte leaves every character alone
    std::string text(i + 1, 'x');
    text[i] = stream[i];  // position i holds its own key byte
    const std::string once = scrambled("quintabrol", text);
    EXPECT_EQ(once[i], stream[i]);
    EXPECT_EQ(scrambled("quintabrol", once)[i], stream[i]);
    ++checked;
  }
  EXPECT_GT(checked, 8);
}

TEST(ARACryptTest, OneKeyStreamRunsAcrossTransformCharCalls) {
  ARACrypt a;
  a.SetKey("quintabrol");
  std::string text = "continued";
  for (char& c : text) a.TransformChar(c);
  EXPECT_EQ(text, scrambled("quintabrol", "continued"));
}

TEST(ARACryptTest, ProgramKeyIsASettingWithTheOldDefault) {
  EXPECT_EQ(program_scrambler_key(), "quintabrol");
  std::thread writer([] { set_program_scrambler_key("other"); });
  writer.join();
  EXPECT_EQ(program_scrambler_key(), "other");
  set_program_scrambler_key("quintabrol");

  // Through the settings: nothing stored keeps the old default, a stored key wins.
  auto empty = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange load_default(empty, /*loading=*/true);
  exchange_program_scrambler_key(load_default);
  EXPECT_EQ(program_scrambler_key(), "quintabrol");
  auto stored = std::make_shared<kit::PropNode>();
  stored->values["ScramblerKey"] = std::string("site key");
  kit::MemoryPropExchange load_stored(stored, /*loading=*/true);
  exchange_program_scrambler_key(load_stored);
  EXPECT_EQ(program_scrambler_key(), "site key");
  set_program_scrambler_key("quintabrol");
}

}  // namespace
