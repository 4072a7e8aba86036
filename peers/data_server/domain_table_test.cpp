/*
 * Checks DomainTable on its own, with no server around it: the order of selected rows, what upsert
 * and remove report, updates that apply as a whole or not at all, and how many rows a select
 * evaluates. The fixture gives each of its tests a fresh four-record table, and the tests hand a
 * Statement to select or apply. The last test builds a large table of its own, because it measures
 * rows_examined, a counter that adds up over the table's lifetime.
 */
#include "peers/data_server/domain_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace peers {
namespace {

constexpr int kKey = 30;
constexpr int kValue = 41;

qv::ExprPtr field(int id) { return qv::make_field_expr(id); }

// Reduces selected rows to their keys so that a test can compare order and content at once. Each
// row must hold field 30 as text: std::get throws for a value of another kind.
std::vector<std::string> keys_of(const std::vector<const DataRow*>& rows) {
  std::vector<std::string> keys;
  for (const DataRow* row : rows) keys.push_back(std::get<std::string>(*find_field(*row, kKey)));
  return keys;
}

class DomainTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values of mixed kinds, and one record without a value.
    table_.upsert({{kKey, std::string("a")}, {kValue, 2.5}});
    table_.upsert({{kKey, std::string("b")}, {kValue, std::string("x")}});
    table_.upsert({{kKey, std::string("c")}, {kValue, 1LL}});
    table_.upsert({{kKey, std::string("d")}});
  }
  DomainTable table_{kKey};
};

TEST_F(DomainTableTest, OrdersUnknownThenNumbersThenTexts) {
  Statement statement;
  statement.order_by = {field(kValue)};
  // Record "c" precedes "a" although its key is greater: the integer 1 and the double 2.5 are
  // compared by numeric value, not by kind.
  EXPECT_EQ(keys_of(table_.select(statement)), (std::vector<std::string>{"d", "c", "a", "b"}));
  // A limit of 0 asks for no rows; it does not mean unlimited.
  statement.limit = 0;
  EXPECT_TRUE(table_.select(statement).empty());
}

TEST_F(DomainTableTest, UpsertReportsWhatWasThereBefore) {
  const auto added = table_.upsert({{kKey, std::string("e")}});
  EXPECT_FALSE(added.before);
  const auto replaced = table_.upsert({{kKey, std::string("a")}, {kValue, 9.0}});
  ASSERT_TRUE(replaced.before);
  EXPECT_EQ(*find_field(*replaced.before, kValue), qv::FieldValue(2.5));
  EXPECT_EQ(*find_field(*replaced.after, kValue), qv::FieldValue(9.0));
  EXPECT_THROW(table_.upsert({{kValue, 1.0}}), std::invalid_argument);
  EXPECT_THROW(table_.set_key_field(kValue), std::invalid_argument);
  EXPECT_FALSE(table_.remove(std::string("zz")));
}

TEST_F(DomainTableTest, FailingUpdateChangesNothing) {
  // Doubling works for the numbers but not for the text of record "b",
  // which comes after record "a" in key order.
  Statement statement;
  statement.kind = Statement::Kind::Update;
  statement.assignments = {{kValue, field(kValue) * qv::make_int_expr(2)}};
  // Selects "a" and "b" only. Were changes stored row by row, "a" would already hold 5.0 when "b"
  // fails, so finding 2.5 afterwards proves that nothing was kept.
  statement.where = field(kKey) < qv::make_string_expr("c");
  EXPECT_THROW(table_.apply(statement), StatementError);
  EXPECT_EQ(*find_field(table_.rows().at(std::string("a")), kValue), qv::FieldValue(2.5));

  statement.where = field(kKey) == qv::make_string_expr("a");
  const auto changes = table_.apply(statement);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(*find_field(table_.rows().at(std::string("a")), kValue), qv::FieldValue(5.0));
}

// A list's snapshot statements name one code each: each reaches its row at
// once, with the answer a scan would give; a key of another kind brings the
// scan back, since comparing a text with a number is the statement's error.
TEST(DomainTableKeys, AStatementNamingOneTextKeyLooksAtOneRow) {
  constexpr int kRows = 5000;
  DomainTable table(kKey);
  for (int i = 0; i < kRows; ++i) {
    table.upsert({{kKey, "K" + std::to_string(i)}, {kValue, static_cast<double>(i)}});
  }
  const auto point = [](const std::string& key, qv::ExprPtr more = nullptr) {
    Statement statement;
    statement.where = field(kKey) == qv::make_string_expr(key);
    // The key equality stays a branch of an AND, so it still names the only row that can match.
    if (more) statement.where = qv::Term(statement.where) && qv::Term(more);
    return statement;
  };
  const std::size_t start = table.rows_examined();
  for (int i = 0; i < kRows; ++i) {
    ASSERT_EQ(keys_of(table.select(point("K" + std::to_string(i)))),
              std::vector<std::string>{"K" + std::to_string(i)});
  }
  // 5000 selects may evaluate 5000 rows in total; a scan for each would evaluate 25 million.
  EXPECT_EQ(table.rows_examined() - start, static_cast<std::size_t>(kRows));

  struct Case {
    const char* name;
    Statement statement;
    RowFilter filter;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"no such key", point("K-1"), {}, {}},
      {"the rest of the condition fails", point("K7", field(kValue) > qv::make_int_expr(100)), {},
       {}},
      {"the rest holds", point("K700", field(kValue) > qv::make_int_expr(100)), {}, {"K700"}},
      {"the filter hides it", point("K7"), [](const DataRow&) { return false; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = table.rows_examined();
    EXPECT_EQ(keys_of(table.select(c.statement, c.filter)), c.keys);
    // At most one rather than exactly one, since a key that is absent leaves no row to evaluate.
    EXPECT_LE(table.rows_examined() - before, 1u);
  }

  table.upsert({{kKey, 5LL}});
  EXPECT_THROW(table.select(point("K7")), StatementError);
  // The integer key 5 is a different key from the text "K5". Once it is gone all keys are texts
  // again, and the next select must go back to evaluating a single row.
  ASSERT_TRUE(table.remove(RowKey(5LL)));
  const std::size_t after = table.rows_examined();
  EXPECT_EQ(keys_of(table.select(point("K7"))), std::vector<std::string>{"K7"});
  EXPECT_EQ(table.rows_examined() - after, 1u);
}

}  // namespace
}  // namespace peers
