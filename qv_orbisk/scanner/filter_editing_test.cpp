/*
 * Tests the editor helpers and the condition list without any windows, using real filters and the
 * real catalogue. The first tests build single filters and follow them through parsing, Load and
 * Apply. The list tests start from the default filter, and the last test checks the shape and
 * independence of the trees. Many checks address conditions by index, so reordering the builders
 * in filter_conditions.cpp means updating the numbers here.
 */
#include "qv_orbisk/scanner/filter_editing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "qv_orbisk/scanner/filter_conditions.h"

namespace {

qv::Term F(int field) { return qv::make_field_expr(field); }

// Scale 1.0 keeps typed and stored values equal, and precision 3 is why a bound of 2 loads as
// "2.000".
std::shared_ptr<CRangeFilter> Price() {
  return std::make_shared<CRangeFilter>("Last Done Price", "d", F(41), 1.0, 3, "");
}

TEST(FilterEditor, KindCaptionAndNoticeTable) {
  const auto range = Price();
  const auto choice = std::make_shared<CSelectionFilter>("Instrument Type");
  const auto text = std::make_shared<CStringFilter>("Instrument Name", "", 32);
  // The composite stands for a filter that has no editor: it must give kNone but still show its
  // name in the caption.
  const auto composite = std::make_shared<CCompositeFilter>("Category");
  const struct {
    const CFilterBase* filter;
    FilterEditorKind kind;
    const char* caption;
    const char* notice;
  } cases[] = {
      {nullptr, FilterEditorKind::kNone, " Condition Editor", "No Condition Selected"},
      {composite.get(), FilterEditorKind::kNone, " Category", "Not Editable"},
      {range.get(), FilterEditorKind::kRange, " Last Done Price", "Not Editable"},
      {choice.get(), FilterEditorKind::kSelection, " Instrument Type", "Not Editable"},
      {text.get(), FilterEditorKind::kSearchText, " Instrument Name", "Not Editable"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditorKindFor(c.filter), c.kind) << c.caption;
    EXPECT_EQ(EditorCaption(c.filter), c.caption);
    EXPECT_EQ(NoneEditorNotice(c.filter), c.notice) << c.caption;
  }
}

TEST(FilterEditor, BoundTextsTable) {
  // `value` counts only where `number` is true; the zeros in the other rows are fillers. Rows with
  // both flags false are the malformed texts, which must not be mistaken for a missing bound.
  const struct {
    const char* text;
    bool empty;
    bool number;
    double value;
  } cases[] = {
      {"", true, false, 0},        {"   ", true, false, 0},     {"1.5", false, true, 1.5},
      {" -2 ", false, true, -2},   {"+.5", false, true, 0.5},   {"1.2.3", false, false, 0},
      {"12abc", false, false, 0},  {"abc", false, false, 0},    {".", false, false, 0},
      {"-", false, false, 0},      {"1e5", false, false, 0},    {"nan", false, false, 0},
      {"1 2", false, false, 0},
  };
  for (const auto& c : cases) {
    bool empty = false;
    const auto value = ParseBoundText(c.text, empty);
    EXPECT_EQ(empty, c.empty) << c.text;
    ASSERT_EQ(value.has_value(), c.number) << c.text;
    if (value) {
      EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
    }
  }
}

// Changes the state step by step: one bound alone cannot be inverted, a second one allows it, and
// inverting swaps the comparison signs in both labels. Nothing reaches the filter until Apply.
TEST(FilterEditor, RangeLoadLabelsAndInvertTable) {
  auto range = Price();
  range->GetLowerBound().SetValue(2);
  auto state = RangeEditState::Load(*range);
  EXPECT_EQ(state.lower, "2.000");
  EXPECT_EQ(state.upper, "");  // unset bound: empty edit
  EXPECT_FALSE(state.CanInvert());
  EXPECT_EQ(state.LowerLabel(), "Min. (>=)");
  EXPECT_EQ(state.UpperLabel(), "Max. (<=)");
  state.upper = "3";
  EXPECT_TRUE(state.CanInvert());
  state.invert = true;
  EXPECT_EQ(state.LowerLabel(), "Min. (<=)");
  EXPECT_EQ(state.UpperLabel(), "Max. (>=)");
  // Apply returns an error message or nothing, so a false result is the success case here and in
  // the tests below.
  ASSERT_FALSE(state.Apply(*range));
  EXPECT_TRUE(range->IsInvertRange());
  EXPECT_DOUBLE_EQ(range->GetUpperBound().GetValue(), 3);
}

TEST(FilterEditor, ApplyClearsEmptiedBoundAndRefusesNoNumber) {
  auto range = Price();
  range->GetLowerBound().SetValue(1);
  range->GetUpperBound().SetValue(5);
  // The lower edit emptied: the range is bounded at one end only.
  RangeEditState state = RangeEditState::Load(*range);
  // An emptied text must clear the bound rather than keep the old 1. The range stays valid because
  // the upper bound of 5 is still set.
  state.lower = "";
  ASSERT_FALSE(state.Apply(*range));
  EXPECT_FALSE(range->GetLowerBound().HasValue());
  EXPECT_TRUE(range->IsValid());

  // A bound that is no number: refused, naming the condition; nothing moves,
  // not even the other, well-typed bound.
  state.lower = "0.5";
  // The lower text is fine and only the upper one is bad. If Apply wrote each bound as soon as it
  // was parsed, the lower bound would now be 0.5 instead of unset.
  state.upper = "1.2.3";
  const auto error = state.Apply(*range);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("Last Done Price"), std::string::npos) << *error;
  EXPECT_NE(error->find("1.2.3"), std::string::npos) << *error;
  EXPECT_FALSE(range->GetLowerBound().HasValue());
  EXPECT_DOUBLE_EQ(range->GetUpperBound().GetValue(), 5);
}

TEST(FilterEditor, TwoRangeFiltersKeepTheirOwnValues) {
  // Loading the second range into the same editor state takes nothing of the
  // first: each load starts from the filter alone.
  auto a = Price();
  a->GetLowerBound().SetValue(1);
  // Sets the inversion as well as a bound, so that both would show up in the second load if
  // anything were carried over.
  a->SetInvertRange(true);
  auto b = std::make_shared<CRangeFilter>("ROE", "", F(162), 1.0, 1, "%");
  RangeEditState state = RangeEditState::Load(*a);
  state = RangeEditState::Load(*b);
  EXPECT_EQ(state.lower, "");
  EXPECT_FALSE(state.invert);
  EXPECT_EQ(state.lower_posfix, "%");
  ASSERT_FALSE(state.Apply(*b));
  // Applying two empty texts succeeds but leaves no bound, and a range without bounds is not
  // valid.
  EXPECT_FALSE(b->IsValid());
  EXPECT_DOUBLE_EQ(a->GetLowerBound().GetValue(), 1);
}

// Each test gets its own default filter of ten rows, with "Instrument Type" in row 0 and "Last
// Done Price" in row 1, so changes made by one test do not reach another.
class FilterListTest : public ::testing::Test {
 protected:
  void SetUp() override { list.SetFilter(BuildDefaultFilter()); }
  FilterListModel list;
};

TEST_F(FilterListTest, AddingConditions) {
  const auto catalogue = BuildConditionCatalogue();
  const auto basic = std::dynamic_pointer_cast<CCompositeFilter>((*catalogue)[0]);
  ASSERT_TRUE(basic);
  // Also the index of the next appended condition, which is how the new row is found below.
  const int before = list.RowCount();
  // "Last Done Price" is listed already, whatever its bounds: unchanged.
  auto bounded = (*basic)[2]->Clone();
  std::dynamic_pointer_cast<CRangeFilter>(bounded)->GetLowerBound().SetValue(1);
  EXPECT_FALSE(list.AddCondition(bounded));
  EXPECT_FALSE(list.AddCondition(nullptr));
  EXPECT_EQ(list.RowCount(), before);

  // An invalid condition is appended switched off; a valid one switched on;
  // the list holds copies, never the catalogue's own object.
  ASSERT_TRUE(list.AddCondition((*basic)[3]));  // "% Change", no bounds
  EXPECT_FALSE(list.GetFilterAt(before)->IsActive());
  EXPECT_NE(list.GetFilterAt(before).get(), (*basic)[3].get());
  EXPECT_TRUE(list.AddCondition((*basic)[1]->Clone()));  // "Instrument Name": invalid
  // Index 6 is "Turnover". One bound is enough to make it valid, so AddCondition has to switch its
  // copy on.
  auto turnover = std::dynamic_pointer_cast<CRangeFilter>((*basic)[6]->Clone());
  turnover->GetUpperBound().SetValue(1000);
  ASSERT_TRUE(list.AddCondition(turnover));
  EXPECT_TRUE(list.GetFilterAt(list.RowCount() - 1)->IsActive());
  EXPECT_FALSE(turnover->IsActive());  // the offered object stays as it was

  // A model that was never given a composite must refuse additions and report no rows instead of
  // failing.
  FilterListModel none;
  EXPECT_FALSE(none.AddCondition(turnover));
  EXPECT_FALSE(none.GetFilterAt(0));
}

TEST_F(FilterListTest, SwitchingAndGreying) {
  // Row 0: "Instrument Type" with "Stock" chosen (valid); row 1: an
  // unbounded range (invalid).
  const struct {
    // `first` and `second` are the states returned by two clicks in a row. Row 0 goes on and off
    // again; row 1 stays off both times because it is not valid.
    int row;
    bool first;
    bool second;
  } cases[] = {{0, true, false}, {1, false, false}};
  for (const auto& c : cases) {
    EXPECT_TRUE(list.IsGreyed(c.row));
    // ToggleActive returns an optional, so comparing it with false also proves that the row
    // exists: an empty optional is not equal to false.
    EXPECT_EQ(list.ToggleActive(c.row), c.first) << c.row;
    EXPECT_EQ(list.IsGreyed(c.row), !c.first) << c.row;
    EXPECT_EQ(list.ToggleActive(c.row), c.second) << c.row;
    EXPECT_TRUE(list.IsGreyed(c.row));
  }
  // Here the optional itself is tested: it must be empty, and one that holds false would fail the
  // check.
  EXPECT_FALSE(list.ToggleActive(-1));
  EXPECT_FALSE(list.ToggleActive(list.RowCount()));
  EXPECT_TRUE(list.IsGreyed(list.RowCount()));
}

TEST_F(FilterListTest, DeletingAllButTheFirst) {
  const auto first = list.GetFilterAt(0);
  std::vector<int> rows;
  // Lists every row, row 0 included, so the surviving condition is kept by DeleteRows and not by
  // the choice of rows.
  for (int i = list.RowCount() - 1; i >= 0; --i) rows.push_back(i);
  rows.push_back(99);  // a row beyond the list holds nothing
  list.DeleteRows(rows);
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.GetFilterAt(0), first);
  // Row 0 must also survive when it is the only row asked for.
  list.DeleteRows({0});
  EXPECT_EQ(list.RowCount(), 1);
}

TEST(ConditionsCatalogue, LeavesScalesAndDefaults) {
  // Adds up the sizes of the groups one level below the root. The cast to a reference throws if a
  // child is not a composite, so a condition placed directly under the root fails the test.
  const auto count_leaves = [](const CCompositeFilter& root) {
    int leaves = 0;
    for (const auto& category : root)
      leaves += static_cast<int>(dynamic_cast<const CCompositeFilter&>(*category).size());
    return leaves;
  };
  // The tree is destroyed when the lambda returns; the returned shared pointer alone keeps the
  // filter alive. Index 5 is "Volume".
  const auto volume = [](int scale) {
    const auto root = BuildConditionCatalogue(scale);
    const auto& basic = dynamic_cast<const CCompositeFilter&>(*(*root)[0]);
    return std::dynamic_pointer_cast<CRangeFilter>(basic[5]);
  };
  EXPECT_EQ(count_leaves(*BuildConditionCatalogue()), 36);
  EXPECT_EQ(volume(1)->GetUpperBound().GetPosfix(), "Shares");
  EXPECT_EQ(volume(100)->GetUpperBound().GetPosfix(), " (x 100) Shares");
  auto hundred = volume(100);
  // The text is in units of 100 shares, so "2" must be stored as 2 x 100 = 200.
  hundred->GetUpperBound().SetValueText("2");
  EXPECT_DOUBLE_EQ(hundred->GetUpperBound().GetValue(), 200);

  // One leaf picked twice: two copies, equal conditions.
  const auto root = BuildConditionCatalogue();
  const auto& leaf = *dynamic_cast<const CCompositeFilter&>(*(*root)[1])[0];
  const auto a = leaf.Clone();
  const auto b = leaf.Clone();
  // Compares the pointers, so this shows two separate objects, while the next check shows that
  // they count as the same condition.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->IsSameCondition(*b));

  const auto one = BuildDefaultFilter();
  const auto two = BuildDefaultFilter();
  // The sizes are asserted before the lists are indexed. Switching on a condition in one list must
  // not show in the other, which would happen if the builder handed out shared filters.
  ASSERT_EQ(one->size(), 10u);
  ASSERT_EQ(two->size(), 10u);
  (*one)[1]->SetActive(true);
  EXPECT_FALSE((*two)[1]->IsActive());
  EXPECT_NE((*one)[1], (*two)[1]);
}

}  // namespace
