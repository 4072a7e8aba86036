#include "qv_orbisk/channels/code_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qv::channels {
namespace {

// Against a std::map fed the same codes: every count and every missing code
// agree, whether the table was told to expect none, a few or all of them (it
// grows past what it expected, and codes sharing a slot's neighbourhood stay
// apart).
TEST(CodeTableTest, CountsAgreeWithAMapWhateverItWasToldToExpect) {
  std::vector<std::string> codes;
  for (int i = 0; i < 300; ++i) codes.push_back("S" + std::to_string(10000 + i % 120) + ".SI");
  codes.push_back("");  // an empty code is a code too
  for (const std::size_t expected : {std::size_t{0}, std::size_t{7}, codes.size()}) {
    SCOPED_TRACE(expected);
    CodeTable<int> table(expected);
    std::map<std::string, int> counts;
    for (const std::string& code : codes) {
      ++table[code];
      ++counts[code];
    }
    EXPECT_EQ(table.size(), counts.size());
    for (const auto& [code, count] : counts) {
      const int* held = table.find(code);
      ASSERT_NE(held, nullptr) << code;
      EXPECT_EQ(*held, count) << code;
    }
    EXPECT_EQ(table.find("S10120.SI"), nullptr);
    EXPECT_EQ(table.find("S1000"), nullptr);  // a prefix of held codes
    // Cleared, it holds nothing and counts afresh.
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(codes.front()), nullptr);
    EXPECT_EQ(table.find(""), nullptr);
    ++table[codes.front()];
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(*table.find(codes.front()), 1);
  }
}

// The table's hash reads every byte of a code of any length (the words of a
// long one, the overlapping last word, the halves and single bytes of a
// short one): codes one byte apart, at every position of every length up to
// three words, hash apart and stay apart in one table.
TEST(CodeTableTest, CodesOneByteApartHashApartAtEveryLengthAndPosition) {
  std::vector<std::string> codes;
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string code = std::string("S10000.SI-ABCDEFGHIJKLMNOP").substr(0, length);
    codes.push_back(code);
    for (std::size_t at = 0; at < length; ++at) {
      std::string other = code;
      other[at] = static_cast<char>(other[at] ^ 0x01);
      codes.push_back(other);
      other[at] = '\0';
      codes.push_back(other);
    }
  }
  std::map<std::size_t, std::string> hashes;
  CodeTable<int> table(0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto [other, fresh] = hashes.emplace(HashCode(codes[i]), codes[i]);
    EXPECT_TRUE(fresh) << "\"" << codes[i] << "\" and \"" << other->second << "\"";
    EXPECT_TRUE(table.try_emplace(codes[i], static_cast<int>(i)).second);
  }
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int* held = table.find(codes[i]);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(*held, static_cast<int>(i));
  }
}

TEST(CodeTableTest, TryEmplaceKeepsTheFirstValueAndSaysWhetherItAdded) {
  CodeTable<int> table(2);
  const auto [first, added] = table.try_emplace("A.SI", 5);
  EXPECT_TRUE(added);
  EXPECT_EQ(*first, 5);
  const auto [again, added_again] = table.try_emplace("A.SI", 9);
  EXPECT_FALSE(added_again);
  EXPECT_EQ(*again, 5);
  *again = 7;
  EXPECT_EQ(*table.find("A.SI"), 7);
}

}  // namespace
}  // namespace qv::channels
