// Scans of the filter scanner's conditions against the data-server stand-in's
// market, as the market-scanner channel asks for them: the conditions' where
// clause and a positive last price, the sort key, the row limit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "peers/data_server/market_generator.h"
#include "peers/data_server/statement.h"
#include "qv_orbisk/scanner/filter_conditions.h"
#include "qv_orbisk/scanner/filter_editing.h"
#include "qv_orbisk/scanner/scan_request.h"

namespace {

constexpr int kDetailsDomain = 4;

// Holds a generated market and a table of its "SI" rows, keyed by field 30. Scan builds a
// statement from a condition tree and runs it on that table, while Number and Text read the
// answered rows so that a test can check them without the query code.
class ScanStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peers::MarketGeneratorOptions options;
    options.instruments_per_market = 48;
    options.depth_levels = 1;
    peers::MarketGenerator market(server_, options);
    market.populate();
    // The row is taken by value so that it can be moved into the table without touching the
    // server's own record.
    for (peers::DataRow row : server_.records(kDetailsDomain)) {
      if (qv::market_suffix_of(Text(row, 30)) == "SI") table_.upsert(std::move(row));
    }
  }

  // The rows a scan of the tree answers, in the order the query ranks them.
  std::vector<const peers::DataRow*> Scan(const CCompositeFilter& tree, int sort_index,
                                          bool descending, int rows) const {
    peers::Statement statement;
    statement.fields = {30};
    statement.domain = kDetailsDomain;
    const qv::ExprPtr conditions = tree.CreateExpr();
    // This is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
    // function with a result does not allow.
    EXPECT_TRUE(conditions);
    // The Term wrapper makes && build a combined query condition. A row whose field 41 is 0 stays
    // out, whatever the tree asks for.
    statement.where =
        qv::Term(conditions) && (qv::make_field_expr(41) > qv::make_double_expr(0.0));
    // For sort index 0 the list is empty and the statement has no ranking key.
    statement.order_by = BuildSortList(sort_index, descending);
    statement.limit = ClampScanRows(rows);
    return table_.select(statement);
  }

  static double Number(const peers::DataRow& row, int field) {
    const qv::FieldValue* value = peers::find_field(row, field);
    // A missing field reads as -1, so a row without a price fails the check against the lower
    // bound of 0.3.
    return value ? qv::field_value_to_double(*value) : -1;
  }
  static std::string Text(const peers::DataRow& row, int field) {
    const qv::FieldValue* value = peers::find_field(row, field);
    return value ? qv::field_value_to_string(*value) : std::string();
  }
  // The default tree's condition of the name, bounded as a user types it.
  static void Bound(CCompositeFilter& tree, const std::string& name, const std::string& lower,
                    const std::string& upper) {
    for (const auto& child : tree) {
      auto* range = dynamic_cast<CRangeFilter*>(child.get());
      if (!range || range->GetName() != name) continue;
      // The texts pass through the same edit state an editor would fill, so parsing and checking
      // are part of the test. Apply gives a value that tests false when it accepts them.
      RangeEditState state = RangeEditState::Load(*range);
      state.lower = lower;
      state.upper = upper;
      ASSERT_FALSE(state.Apply(*range));
      // Switching on depends on validity, so a range that ends up without usable bounds stays off.
      range->SetActive(range->IsValid());
      return;
    }
    // A name that no range condition bears fails the test here; otherwise the scan would run on an
    // unbounded tree.
    FAIL() << name;
  }

  peers::DataServer server_;
  peers::DomainTable table_{30};
};

TEST_F(ScanStandInTest, LastDonePriceBetweenBoundsSortedAndLimited) {
  auto tree = BuildDefaultFilter();
  Bound(*tree, "Last Done Price", "0.3", "8");
  // The field must be the one SortChoices holds at the sort index, since the order below is
  // checked on the field's values: index 8 is "ROE", field 162.
  const struct {
    int sort;  // "Sort By:" index
    bool descending;
    int field;
  } cases[] = {{1, true, 41}, {1, false, 41}, {8, true, 162}};
  for (const auto& c : cases) {
    const auto rows = Scan(*tree, c.sort, c.descending, 10);
    // Ten is also the smallest limit ClampScanRows lets through, so the market must hold at least
    // ten matching rows.
    ASSERT_EQ(rows.size(), 10u) << c.sort;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double price = Number(*rows[i], 41);
      EXPECT_GE(price, 0.3) << Text(*rows[i], 30);
      EXPECT_LE(price, 8) << Text(*rows[i], 30);
      // The first row has no predecessor to be compared with.
      if (i == 0) continue;
      const double a = Number(*rows[i - 1], c.field);
      const double b = Number(*rows[i], c.field);
      // Equal neighbours pass in both directions, as rows may tie on the sort field.
      EXPECT_TRUE(c.descending ? a >= b : a <= b) << c.sort << " at " << i;
    }
  }
}

TEST_F(ScanStandInTest, ThirtyRowsWithoutASortAndConditionsOfEveryKind) {
  auto tree = BuildDefaultFilter();
  Bound(*tree, "Last Done Price", "0.01", "");
  // With the upper text empty, the range is open above and nearly every priced row can match, so
  // the limit of 30 decides the count.
  EXPECT_EQ(Scan(*tree, 0, false, 30).size(), 30u);

  // A ratio, a text pattern and a warrant condition from the catalogue.
  const auto catalogue = BuildConditionCatalogue();
  // The catalogue has two levels, category and then position. The clone lets a test set bounds and
  // switches without changing the catalogue's own entry.
  const auto leaf = [&](int category, int index) {
    return (*std::dynamic_pointer_cast<CCompositeFilter>((*catalogue)[category]))[index]->Clone();
  };
  auto near_high = std::dynamic_pointer_cast<CRangeFilter>(leaf(0, 9));  // "Price/52 Weeks High"
  ASSERT_TRUE(near_high);
  // Just the upper bound is set. A last price of 4 against a high of 5 gives 0.8, which still
  // passes.
  near_high->GetUpperBound().SetValueText("0.8");
  near_high->SetActive(true);
  auto corporate = std::dynamic_pointer_cast<CSelectionFilter>(leaf(0, 11));
  // The null test comes first, so a failed cast ends the test before SetSelectIndex is called.
  ASSERT_TRUE(corporate && corporate->SetSelectIndex(2));  // "Cum/Ex Dividend (CD/XD)"
  corporate->SetActive(true);
  auto calls = std::dynamic_pointer_cast<CSelectionFilter>(leaf(2, 0));
  ASSERT_TRUE(calls && calls->SetSelectIndex(0));
  calls->SetActive(true);

  // Each predicate works the condition out again from the raw fields, so an error in the
  // expression a filter builds cannot hide in its own check.
  const struct {
    FilterPtr filter;
    std::function<bool(const peers::DataRow&)> holds;
  } cases[] = {
      {near_high, [](const peers::DataRow& r) { return Number(r, 41) / Number(r, 84) <= 0.8; }},
      {corporate,
       [](const peers::DataRow& r) {
         const std::string s = Text(r, 33);
         return s.find("CD") != std::string::npos || s.find("XD") != std::string::npos;
       }},
      {calls, [](const peers::DataRow& r) { return Text(r, 56) == "C"; }},
  };
  for (const auto& c : cases) {
    // A tree with a single condition ties a wrong row to that condition. The result must not be
    // empty, or the loop over the rows would check nothing.
    CCompositeFilter only;
    only.push_back(c.filter);
    const auto rows = Scan(only, 0, false, 100);
    EXPECT_FALSE(rows.empty()) << c.filter->GetName();
    for (const auto* row : rows) EXPECT_TRUE(c.holds(*row)) << c.filter->GetName();
  }
}

}  // namespace
