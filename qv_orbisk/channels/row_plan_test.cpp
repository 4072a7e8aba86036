#include "qv_orbisk/channels/row_plan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv::channels {
namespace {

CodeList Codes(const std::string& letters) {
  CodeList codes;
  for (char c : letters) codes.push_back(std::string(1, c));
  return codes;
}

// The rows of `kept` taken through the plan as a list view takes them: the
// staying ones kept in their order, each gap filled with a moved row (its
// kept row) or a new one; the result must be `next`.
CodeList Apply(const CodeList& kept, const CodeList& next, const RowPlan& plan) {
  CodeList rows;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (plan.stays[i]) rows.push_back(kept[i]);
  for (std::size_t j = 0; j < next.size(); ++j) {
    const int from = plan.from[j];
    if (from >= 0 && plan.stays[static_cast<std::size_t>(from)]) continue;  // in place already
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(j),
                from >= 0 ? kept[static_cast<std::size_t>(from)] : "new " + next[j]);
  }
  return rows;
}

TEST(RowPlanTest, KeepsTheLongestRunInOrderAndMovesOrMakesTheRest) {
  struct Case {
    const char* kept;
    const char* next;
    std::size_t staying;
    const char* fresh;  // the codes that get new rows
  };
  const Case cases[] = {
      {"ABCD", "ABCD", 4, ""},   {"", "ABC", 0, "ABC"},   {"ABC", "", 0, ""},
      {"ABCD", "CDEF", 2, "EF"}, {"ABCD", "DCBA", 1, ""}, {"ABCDE", "ABDE", 4, ""},
      {"ABCDE", "EABCD", 4, ""}, {"ABCD", "BADC", 2, ""}, {"ABA", "AAB", 2, ""},
      {"AB", "ABB", 2, "B"},     {"AXBYC", "CBA", 1, ""}, {"ABCDEF", "AFCDEB", 4, ""},
  };
  for (const Case& c : cases) {
    const CodeList kept = Codes(c.kept);
    const CodeList next = Codes(c.next);
    const RowPlan plan = plan_rows(kept, next);
    ASSERT_EQ(plan.stays.size(), kept.size()) << c.kept << " > " << c.next;
    ASSERT_EQ(plan.from.size(), next.size()) << c.kept << " > " << c.next;
    std::size_t staying = 0;
    for (bool stays : plan.stays) staying += stays;
    EXPECT_EQ(staying, c.staying) << c.kept << " > " << c.next;
    // Each kept row shows at most once, under its own code.
    std::set<int> used;
    std::string fresh;
    for (std::size_t j = 0; j < next.size(); ++j) {
      const int from = plan.from[j];
      if (from < 0) {
        fresh += next[j];
        continue;
      }
      EXPECT_TRUE(used.insert(from).second) << c.kept << " > " << c.next << " at " << j;
      EXPECT_EQ(kept[static_cast<std::size_t>(from)], next[j]) << c.kept << " > " << c.next;
    }
    EXPECT_EQ(fresh, c.fresh) << c.kept << " > " << c.next;
    CodeList expected;
    for (std::size_t j = 0; j < next.size(); ++j)
      expected.push_back(plan.from[j] >= 0 ? next[j] : "new " + next[j]);
    EXPECT_EQ(Apply(kept, next, plan), expected) << c.kept << " > " << c.next;
  }
}

}  // namespace
}  // namespace qv::channels
