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
