/*
 * Checks the scan request's parts one by one: sort keys, row limits, the countdown, and storing
 * and loading the condition tree. The first tests call the functions directly with small tables of
 * input and expected output. The FilterSettingTest cases go through an in-memory property node
 * that Store writes and Load reads, and use log capture to count the warnings a damaged section
 * causes.
 */
#include "qv_orbisk/scanner/scan_request.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/scanner/filter_conditions.h"
#include "testing/log_capture.h"

namespace {

qv::Term F(int field) { return qv::make_field_expr(field); }

TEST(ScanRequest, SortListTable) {
  const struct {
    int index;
    bool descending;
    // A null key stands for an expected empty list.
    qv::ExprPtr key;
  } cases[] = {
      {0, false, nullptr},
      {0, true, nullptr},
      {-1, false, nullptr},
      {12, true, nullptr},
      {1, false, F(41)},
      {8, true, qv::make_long_expr(0) - F(162)},  // "ROE" descending
      {8, false, F(162)},
      {11, true, qv::make_long_expr(0) - F(155)},
  };
  for (const auto& c : cases) {
    const auto list = BuildSortList(c.index, c.descending);
    ASSERT_EQ(list.size(), c.key ? 1u : 0u) << c.index;
    if (c.key) {
      EXPECT_TRUE(qv::same_expr(list[0], c.key)) << c.index;
    }
  }
  EXPECT_STREQ(SortChoices()[8].text, "ROE");
  EXPECT_EQ(SortChoices().size(), 12u);
}

TEST(ScanRequest, RowLimitStaysWithinTenToHundred) {
  const struct {
    int in;
    int out;
  } cases[] = {{-5, 10}, {9, 10}, {10, 10}, {30, 30}, {100, 100}, {101, 100}};
  for (const auto& c : cases) EXPECT_EQ(ClampScanRows(c.in), c.out) << c.in;
}

TEST(ScanRequest, CountdownFiveToOne) {
  ScanCountdown countdown;
  EXPECT_EQ(countdown.Caption(), "Scan Now!");
  EXPECT_FALSE(countdown.CanScan(false));  // the ten defaults are all off
  EXPECT_TRUE(countdown.CanScan(true));
  countdown.Start();
  // Here left is the number shown before the tick, so the tick at 1 is the one that reaches 0 and
  // returns true.
  for (int left = 5; left >= 1; --left) {
    EXPECT_EQ(countdown.Caption(), "Scan Now! (" + std::to_string(left) + ")");
    EXPECT_FALSE(countdown.CanScan(true));
    EXPECT_EQ(countdown.Tick(), left == 1) << left;
  }
  EXPECT_EQ(countdown.Caption(), "Scan Now!");
  EXPECT_TRUE(countdown.CanScan(true));
  EXPECT_TRUE(countdown.Tick());  // a stray tick stops the timer, goes no lower
  EXPECT_EQ(countdown.SecondsLeft(), 0);
}

TEST(ScanRequest, DefaultsBuildNoExpression) {
  const auto tree = BuildDefaultFilter();
  ASSERT_EQ(tree->size(), 10u);
  for (const auto& child : *tree) EXPECT_FALSE(child->IsActive()) << child->GetName();
  // With all ten conditions off the tree is invalid and gives no expression, which is why CanScan
  // gets false for the defaults.
  EXPECT_FALSE(tree->IsValid());
  EXPECT_FALSE(tree->CreateExpr());
}

// A condition saved under a class name no build of the program knows.
class Foreign : public CRangeFilter {
 public:
  const char* TypeName() const override { return "class CNoSuchFilter"; }
};

// Store and Load share one node, so a Load sees what the last Store left there, or an empty node
// when nothing was stored.
class FilterSettingTest : public ::testing::Test {
 protected:
  std::shared_ptr<kit::PropNode> node = std::make_shared<kit::PropNode>();
  void Store(std::shared_ptr<CCompositeFilter> tree) {
    kit::MemoryPropExchange out(node, false);
    ExchangeFilterSetting(out, tree);
  }
  std::shared_ptr<CCompositeFilter> Load() {
    // The tree starts out null, so a non-null result must have come from the load itself.
    std::shared_ptr<CCompositeFilter> tree;
    kit::MemoryPropExchange in(node, true);
    ExchangeFilterSetting(in, tree);
    return tree;
  }
};

TEST_F(FilterSettingTest, RoundTripKeepsBoundsAndSwitches) {
  auto tree = BuildDefaultFilter();
  auto price = std::dynamic_pointer_cast<CRangeFilter>((*tree)[1]);
  price->GetLowerBound().SetValue(1);
  price->GetUpperBound().SetValue(2);
  price->SetActive(true);
  Store(tree);
  const auto back = Load();
  ASSERT_EQ(back->size(), 10u);
  EXPECT_TRUE((*back)[1]->IsActive());
  // Comparing the built expressions covers the bounds as well as the switch, without reading each
  // bound back.
  EXPECT_TRUE(qv::same_expr(back->CreateExpr(), tree->CreateExpr()));
}

TEST_F(FilterSettingTest, EmptyOrDamagedGivesTheDefaults) {
  // An empty section (an old layout, or one saved before any condition).
  auto empty = Load();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 10u);

  // Conditions of a class nobody knows (a damaged or foreign file).
  auto tree = BuildDefaultFilter();
  // Eleven conditions are stored and ten come back, so 11 - 10 = 1 is reported lost and the tree
  // is kept, not replaced by the defaults.
  tree->push_back(std::make_shared<Foreign>());
  Store(tree);
  {
    // This capture ends with its block, so the one further down counts the lines of its own load
    // alone.
    qv::testing::LogCapture log("orbisk.scanner");
    const auto partly = Load();
    ASSERT_TRUE(partly);
    EXPECT_EQ(partly->size(), 10u);  // the rest loads
    EXPECT_EQ(log.lines().size(), 1u);
  }
  auto foreign = std::make_shared<CCompositeFilter>();
  foreign->push_back(std::make_shared<Foreign>());
  foreign->push_back(std::make_shared<Foreign>());
  // Both stored conditions are unreadable, so the loaded tree is empty and the ten defaults, all
  // switched off, take its place.
  Store(foreign);
  qv::testing::LogCapture log("orbisk.scanner");
  const auto damaged = Load();
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->size(), 10u);
  EXPECT_FALSE(damaged->IsValid());
  // One line for the whole load, however many conditions are lost.
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
