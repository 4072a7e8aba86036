#include "qv_orbisk/channels/code_table.h"

#include <gtest/gtest.h>

#include <deque>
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

// A table over a list's entries, against a std::map of the same codes:
// each code keeps the value of its first entry added, codes that share a
// slot's neighbourhood (300 entries of 120 codes, a prefix, an empty code)
// stay apart, and a code the list holds but no entry added is not found.
TEST(CodeTableTest, AListsTableFindsEachCodeByItsEntriesAsAMapDoes) {
  std::deque<std::string> list;
  for (int i = 0; i < 300; ++i) list.push_back("S" + std::to_string(10000 + i % 120) + ".SI");
  list.push_back("");
  list.push_back("NOT.ADDED");
  ListCodeTable<int> table(list);
  std::map<std::string, int> first;
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    const auto [value, added] = table.try_emplace(i, static_cast<int>(i));
    EXPECT_EQ(added, first.emplace(list[i], static_cast<int>(i)).second) << i;
    EXPECT_EQ(*value, first.at(list[i])) << i;
  }
  for (const auto& [code, position] : first) {
    const int* held = table.find(code);
    ASSERT_NE(held, nullptr) << code;
    EXPECT_EQ(*held, position) << code;
  }
  EXPECT_EQ(table.find("NOT.ADDED"), nullptr);
  EXPECT_EQ(table.find("S1000"), nullptr);
  // Sized for fewer codes than the list holds, it takes that many.
  ListCodeTable<int> few(list, 3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(few.try_emplace(i * 7, 1).second);
  EXPECT_NE(few.find(list[14]), nullptr);
  EXPECT_EQ(few.find(list[1]), nullptr);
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
