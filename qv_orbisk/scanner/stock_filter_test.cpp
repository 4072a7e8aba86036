/*
 * Checks the stock filters on their own, through a save and load in memory, and by running their
 * expressions over sample records. Expected expressions are written with the overloaded operators
 * and compared by same_expr, so most tests need no data to evaluate. The FilterStore fixture keeps
 * one node that Save fills and Load reads, and a test may alter it in between to imitate a damaged
 * file. The last tests cover the condition catalogue and the default filter, whose entries are
 * reached by position; reordering them breaks the indexes used here.
 */
#include "qv_orbisk/scanner/stock_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "kit/memory_prop_exchange.h"
#include "lib_qv_protocol/query/expr_value.h"
#include "lib_qv_protocol/query/field_record.h"
#include "qv_orbisk/scanner/filter_conditions.h"

namespace {

using qv::ExprPtr;

// Returns a Term rather than a bare handle, so that comparisons and arithmetic in the tests build
// expressions.
qv::Term F(int field) { return qv::make_field_expr(field); }
qv::Term D(double value) { return qv::make_double_expr(value); }

// A bound passed as NaN is left unset. The range starts inactive, which matters only once it sits
// in a composite.
std::shared_ptr<CRangeFilter> PriceRange(double lo, double up, bool invert = false) {
  auto range = std::make_shared<CRangeFilter>("Price", "d", F(41), 1.0, 2, "$");
  if (!std::isnan(lo)) range->GetLowerBound().SetValue(lo);
  if (!std::isnan(up)) range->GetUpperBound().SetValue(up);
  range->SetInvertRange(invert);
  return range;
}

constexpr double kNone = NAN;

// A null expression in a row means the range must be invalid and CreateExpr must return nothing;
// the text is checked all the same. The two blanks after the colon come from the name part ending
// in one and the operator starting with another.
TEST(RangeFilter, ExpressionAndTextTable) {
  struct Case {
    double lo;
    double up;
    bool invert;
    ExprPtr expr;
    const char* text;
  };
  const Case cases[] = {
      {10, kNone, false, F(41) >= D(10), "Price :  >= 10.00 $"},
      {10, kNone, true, F(41) <= D(10), "Price :  <= 10.00 $"},
      {kNone, 20, false, F(41) <= D(20), "Price :  <= 20.00 $"},
      {5, 5, false, F(41) == D(5), "Price :  = 5.00 $"},
      {5, 5, true, F(41) != D(5), "Price :  <> 5.00 $"},
      {1, 2, false, (F(41) >= D(1)) && (F(41) <= D(2)), "Price :  >= 1.00 $ and <= 2.00 $"},
      {1, 2, true, (F(41) <= D(1)) || (F(41) >= D(2)), "Price :  <= 1.00 $ or >= 2.00 $"},
      {3, 2, false, nullptr, "Price :  >= 3.00 $ and <= 2.00 $"},
      {kNone, kNone, false, nullptr, "Price : "},
  };
  for (const auto& c : cases) {
    const auto range = PriceRange(c.lo, c.up, c.invert);
    EXPECT_EQ(range->IsValid(), c.expr.get() != nullptr) << c.text;
    // For the invalid rows both sides are null, and same_expr has to accept that as equal.
    EXPECT_TRUE(qv::same_expr(range->CreateExpr(), c.expr)) << c.text;
    EXPECT_EQ(range->GetFilterText(), c.text);
  }
}

// With a scale of 100 the typed 1.5 is held as 150 and shown as 1.50. Text without a number gives
// 0, which is a set value, unlike the state after ClearValue.
TEST(DoubleParameter, ScaledValuesAndText) {
  DoubleParameter p("UpperBound", 100, 2, "%");
  EXPECT_EQ(p.GetValueText(), "");
  p.SetValueText("1.5");
  EXPECT_DOUBLE_EQ(p.GetValue(), 150);
  EXPECT_EQ(p.GetValueText(), "1.50");
  p.SetValueText("  2.5abc");
  EXPECT_DOUBLE_EQ(p.GetValue(), 250);
  p.SetValueText("abc");
  EXPECT_DOUBLE_EQ(p.GetValue(), 0);
  p.ClearValue();
  EXPECT_FALSE(p.HasValue());
}

TEST(DoubleParameter, SavedScalesAndBoundsLoadAsTheyWere) {
  // Loaded into a parameter made with other defaults, as a saved filter is.
  for (const auto& [scale, value] :
       {std::pair{1e-7, 0.1234567}, std::pair{1000.0, 1e-9}, std::pair{0.001, 123456789.125}}) {
    DoubleParameter saved("Bound", scale, 2, "");
    saved.SetValue(value);
    auto node = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange store(node, false);
    saved.DoPropExchange(store);
    // The different scale of 1 makes the text check meaningful: 0.1234567 with the saved scale of
    // 1e-7 shows 1234567.00, but would show 0.12 if the scale were not loaded.
    DoubleParameter loaded("Bound", 1, 2, "");
    kit::MemoryPropExchange load(node, true);
    loaded.DoPropExchange(load);
    // Exact equality is intended, since the saved text must read back to the same double.
    EXPECT_EQ(loaded.GetValue(), value) << scale;
    EXPECT_EQ(loaded.GetValueText(), saved.GetValueText()) << scale;
  }
}

TEST(SelectionAndStringFilters, ValidityExpressionAndText) {
  CSelectionFilter selection("Type", "");
  selection.AddSelection(F(36) == qv::make_string_expr("S"), "Stock");
  // The null expression is not added, so Warrant gets index 1 and the count stays 2.
  selection.AddSelection(nullptr, "ignored");
  selection.AddSelection(F(36) == qv::make_string_expr("W"), "Warrant");
  EXPECT_EQ(selection.GetSelectionCount(), 2);
  // Index 2 is one past the end, so the filter falls back to -1 and has neither a choice in its
  // text nor an expression.
  EXPECT_FALSE(selection.SetSelectIndex(2));
  EXPECT_EQ(selection.GetSelectIndex(), -1);
  EXPECT_EQ(selection.GetFilterText(), "Type : ");
  EXPECT_EQ(selection.CreateExpr().get(), nullptr);
  EXPECT_TRUE(selection.SetSelectIndex(1));
  EXPECT_EQ(selection.GetFilterText(), "Type : Warrant");
  EXPECT_TRUE(qv::same_expr(selection.CreateExpr(), F(36) == qv::make_string_expr("W")));
  EXPECT_EQ(selection.GetSelectionText(5), "");

  CStringFilter name("Name", "", 32);
  EXPECT_FALSE(name.IsValid());
  EXPECT_EQ(name.GetFilterText(), "Name : ");
  name.SetSearchStr("BANK");
  EXPECT_TRUE(name.IsValid());
  EXPECT_EQ(name.GetFilterText(), "Name : contains 'BANK'");
  EXPECT_TRUE(qv::same_expr(name.CreateExpr(), qv::like(F(32), qv::make_string_expr("%BANK%"))));
  EXPECT_FALSE(CStringFilter("x", "", CStringFilter::kNoField).IsValid());
}

// Covers the two reasons a child is skipped, being inactive and having no expression, and the
// grouping of those that remain.
TEST(CompositeFilter, JoinsActiveValidChildrenLeftDeep) {
  CCompositeFilter composite("All", "");
  EXPECT_FALSE(composite.IsValid());
  auto a = PriceRange(1, kNone);
  auto b = PriceRange(kNone, kNone);  // invalid
  auto c = PriceRange(kNone, 9);
  auto d = PriceRange(3, kNone);
  composite.insert(composite.end(), {a, b, c, d});
  EXPECT_FALSE(composite.IsValid());  // none active
  // The composite holds the same pointers as these locals, so activating a child here takes effect
  // inside it.
  a->SetActive(true);
  EXPECT_TRUE(qv::same_expr(composite.CreateExpr(), a->CreateExpr()));
  b->SetActive(true);
  c->SetActive(true);
  d->SetActive(true);
  // The range b is active now but has no bounds, so it adds nothing between a and c.
  EXPECT_TRUE(qv::same_expr(composite.CreateExpr(),
                            (qv::Term(a->CreateExpr()) && c->CreateExpr()) && d->CreateExpr()));
}

TEST(Filters, SameConditionAndCopies) {
  const auto a = PriceRange(1, 2);
  const auto b = PriceRange(5, kNone, true);
  CRangeFilter other("Other", "", F(42));
  CSelectionFilter selection;
  // Both ranges test the same field, so different bounds and the inversion do not matter.
  EXPECT_TRUE(a->IsSameCondition(*b));
  EXPECT_FALSE(a->IsSameCondition(other));
  EXPECT_FALSE(a->IsSameCondition(selection));
  EXPECT_FALSE(CRangeFilter().IsSameCondition(CRangeFilter()));  // no field expressions
  EXPECT_TRUE(CCompositeFilter().IsSameCondition(CCompositeFilter()));
  EXPECT_TRUE(CStringFilter("a", "", 3).IsSameCondition(CStringFilter("b", "", 3)));

  auto catalogue = BuildConditionCatalogue();
  (*catalogue)[0]->SetActive(true);
  auto copy = std::dynamic_pointer_cast<CCompositeFilter>(catalogue->Clone());
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->IsSameCondition(*catalogue));
  EXPECT_NE((*copy)[0], (*catalogue)[0]);  // children are copied, not shared
  EXPECT_TRUE((*copy)[0]->IsActive());
  auto range = std::dynamic_pointer_cast<CRangeFilter>(a->Clone());
  // Changing the copy's bound must leave the original at 1, because bounds are held by value.
  range->GetLowerBound().SetValue(7);
  EXPECT_DOUBLE_EQ(a->GetLowerBound().GetValue(), 1);
  EXPECT_EQ(range->GetFieldExpr().get(), a->GetFieldExpr().get());  // the expression is shared
}

// Gives each test its own empty node. The flag passed to the exchange is false for storing and
// true for loading.
class FilterStore : public ::testing::Test {
 protected:
  void Save(CFilterBase& filter) {
    kit::MemoryPropExchange px(node_, false);
    filter.DoPropExchange(px);
  }
  void Load(CFilterBase& filter) {
    kit::MemoryPropExchange px(node_, true);
    filter.DoPropExchange(px);
  }
  // Reaches the section of the child at position i, along the path a composite saves it under. The
  // map lookup throws if that child was not stored.
  kit::PropNode& Child(std::size_t i) {
    return *node_->sections.at("Filter")->sections.at("Item" + std::to_string(i));
  }
  std::shared_ptr<kit::PropNode> node_ = std::make_shared<kit::PropNode>();
};

// Changes one filter of each kind, so that the round trip has an index, a bound, an inversion,
// notes and a search text to lose.
TEST_F(FilterStore, CompositeRoundTripKeepsEverything) {
  auto filter = BuildConditionCatalogue(1000);
  auto& basic = dynamic_cast<CCompositeFilter&>(*(*filter)[0]);
  basic[0]->SetActive(true);
  auto& corporate = dynamic_cast<CSelectionFilter&>(*basic[11]);
  corporate.SetSelectIndex(3);
  auto& price = dynamic_cast<CRangeFilter&>(*basic[2]);
  price.GetLowerBound().SetValue(0.5);
  price.SetInvertRange(true);
  price.SetNotes("my note");
  dynamic_cast<CStringFilter&>(*basic[1]).SetSearchStr("DBS");
  Save(*filter);
  // The price range has no upper bound, and that must be stored as the text NAN rather than as a
  // number.
  EXPECT_EQ(Child(0).sections.at("Filter")->sections.at("Item2")->sections.at("MaxVal")->values.at(
                "CurValue"),
            kit::PropValue(std::string("NAN")));

  // Starts without children, so everything compared below comes from the store.
  CCompositeFilter loaded;
  Load(loaded);
  EXPECT_TRUE(loaded.IsSameCondition(*filter));
  EXPECT_EQ(loaded.GetName(), "Category");
  auto& lbasic = dynamic_cast<CCompositeFilter&>(*loaded[0]);
  ASSERT_EQ(lbasic.size(), basic.size());
  for (std::size_t i = 0; i < basic.size(); ++i) {
    EXPECT_EQ(lbasic[i]->GetFilterText(), basic[i]->GetFilterText()) << i;
    EXPECT_EQ(lbasic[i]->IsActive(), basic[i]->IsActive()) << i;
    EXPECT_EQ(lbasic[i]->GetDescription(), basic[i]->GetDescription()) << i;
    EXPECT_TRUE(qv::same_expr(lbasic[i]->CreateExpr(), basic[i]->CreateExpr())) << i;
  }
  auto& lprice = dynamic_cast<CRangeFilter&>(*lbasic[2]);
  EXPECT_TRUE(lprice.IsInvertRange());
  EXPECT_FALSE(lprice.GetUpperBound().HasValue());
  EXPECT_EQ(lprice.GetNotes(), "my note");
  EXPECT_EQ(dynamic_cast<CSelectionFilter&>(*lbasic[11]).GetSelectIndex(), 3);
  // The unit text is saved with the bound; a default range has none, so it can only come from the
  // load.
  EXPECT_EQ(dynamic_cast<CRangeFilter&>(*lbasic[5]).GetLowerBound().GetPosfix(),
            " (x 1000) Shares");
}

// Three children are damaged in different ways: XML that breaks off, an element that is no
// expression, and a type name the factory does not know. Only the fourth may remain.
TEST_F(FilterStore, UnreadableChildrenAreLeftOutAndTheRestLoads) {
  CCompositeFilter filter("Mine", "");
  filter.push_back(PriceRange(1, 2));
  filter.push_back(PriceRange(3, 4));
  filter.push_back(std::make_shared<CStringFilter>("Name", "", 32));
  filter.push_back(PriceRange(5, 6));
  Save(filter);
  Child(0).values["Formula"] = std::string("<GTEQ><FieldID>41");  // broken XML
  Child(1).values["Formula"] = std::string("<NOSUCH><FieldID>41</FieldID></NOSUCH>");
  Child(2).values["FilterType"] = std::string("class CUnknownFilter");
  CCompositeFilter loaded;
  loaded.push_back(PriceRange(9, 9));  // replaced by what is read
  Load(loaded);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->GetFilterText(), "Price :  >= 5.00 $ and <= 6.00 $");
}

// The saved names include the word class and a blank, so the bare class name must not be found. A
// newly made filter is invalid, as it has no children, bounds, choice or field yet.
TEST_F(FilterStore, FactoryKnowsTheFourClasses) {
  for (const char* name : {"class CCompositeFilter", "class CRangeFilter", "class CSelectionFilter",
                           "class CStringFilter"}) {
    const auto made = create_serializable(name);
    ASSERT_TRUE(made) << name;
    EXPECT_STREQ(made->TypeName(), name);
    EXPECT_FALSE(made->IsValid());
  }
  EXPECT_EQ(create_serializable("CRangeFilter"), nullptr);
}

TEST(FilterConditions, CatalogueAndDefaultFilter) {
  const auto catalogue = BuildConditionCatalogue();
  ASSERT_EQ(catalogue->size(), 3u);
  const std::size_t sizes[] = {12, 21, 3};
  const char* names[] = {"Basic", "Financials", "Warrant"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto& group = dynamic_cast<CCompositeFilter&>(*(*catalogue)[i]);
    EXPECT_EQ(group.GetName(), names[i]);
    EXPECT_EQ(group.size(), sizes[i]);
  }
  const auto& basic = dynamic_cast<CCompositeFilter&>(*(*catalogue)[0]);
  EXPECT_EQ(dynamic_cast<CRangeFilter&>(*basic[5]).GetLowerBound().GetPosfix(), "Shares");
  // A condition's field may be a calculation over several fields, not just a single one.
  EXPECT_TRUE(qv::same_expr(dynamic_cast<CRangeFilter&>(*basic[4]).GetFieldExpr(),
                            (F(82) - F(83)) / F(47)));

  const auto defaults = BuildDefaultFilter();
  ASSERT_EQ(defaults->size(), 10u);
  // Stock is already chosen in the default filter, but the entry is not active, so it does not yet
  // restrict anything.
  EXPECT_EQ((*defaults)[0]->GetFilterText(), "Instrument Type : Stock");
  EXPECT_EQ((*defaults)[9]->GetName(), "Price/Cash Value");
  EXPECT_EQ(defaults->CreateExpr().get(), nullptr);             // nothing active, nothing bounded
  EXPECT_NE(BuildDefaultFilter()->front(), defaults->front());  // a new filter each call
}

// The filters' expressions over a few instruments: stocks and warrants with
// prices, 52-week highs and statuses.
TEST(FilterConditions, ExpressionsSelectTheRightRecords) {
  struct Instrument {
    const char* code;
    const char* type;
    double price;
    double high52;
    const char* status;
  };
  const Instrument instruments[] = {
      {"A", "S", 1.00, 2.00, "XD"}, {"B", "S", 1.90, 2.00, ""},   {"C", "W", 0.10, 0.50, "[c]"},
      {"D", "S", 5.00, 5.00, "CD"}, {"E", "S", 0.40, 4.00, "XB"},
  };
  auto filter = BuildDefaultFilter();
  (*filter)[0]->SetActive(true);  // stocks
  // Divides the price by the 52-week high: A gives 0.5, B 0.95, C 0.2, D 1 and E 0.1.
  auto near = std::make_shared<CRangeFilter>("Near high", "", F(41) / F(84), 1.0, 3, "");
  near->GetLowerBound().SetValueText("0.9");
  near->SetActive(true);
  filter->push_back(near);
  const auto corporate = [] {
    auto catalogue = BuildConditionCatalogue();
    auto& basic = dynamic_cast<CCompositeFilter&>(*(*catalogue)[0]);
    // The clone is independent of the catalogue, so choosing an entry in it changes nothing else.
    return std::dynamic_pointer_cast<CSelectionFilter>(basic[11]->Clone());
  }();

  // Returns the codes of the matching instruments in table order. Only a result of True counts;
  // any other logic value leaves the instrument out.
  const auto matches = [&](const ExprPtr& expr) {
    std::string codes;
    for (const auto& i : instruments) {
      qv::FieldRecord record;
      record.set_field(qv::FieldID{36}, std::string(i.type));
      record.set_field(qv::FieldID{41}, i.price);
      record.set_field(qv::FieldID{84}, i.high52);
      record.set_field(qv::FieldID{33}, std::string(i.status));
      if (qv::to_logic(expr->evaluate(record)) == qv::Logic::True) codes += i.code;
    }
    return codes;
  };
  // B and D reach 0.9, and both are stocks.
  EXPECT_EQ(matches(filter->CreateExpr()), "BD");
  // The filter holds the same range object, so the next CreateExpr sees the inversion. C has a low
  // ratio too, but is a warrant and stays out.
  near->SetInvertRange(true);  // (ratio <= 0.9)
  EXPECT_EQ(matches(filter->CreateExpr()), "AE");
  corporate->SetSelectIndex(3);  // cum or ex bonus
  // The selection was never activated; CreateExpr called on it directly does not ask for that.
  // Only E has the status XB.
  EXPECT_EQ(matches(corporate->CreateExpr()), "E");
  corporate->SetSelectIndex(2);  // cum or ex dividend
  // A carries XD and D carries CD, so one choice has to cover both statuses.
  EXPECT_EQ(matches(corporate->CreateExpr()), "AD");
}

}  // namespace
