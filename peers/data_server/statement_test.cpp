/*
 * Tests the statement reader from two sides. Documents written by the terminal's own query classes
 * must come back with the same kind, fields, clauses and values, so a change of format on either
 * side shows up here. Handwritten documents that break one rule each must be refused with the
 * exact text, since that text is the reason the client gets. The last test covers expressions
 * nested far too deep.
 */
#include "peers/data_server/statement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/field_record.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/query/query_translator.h"

namespace peers {
namespace {

// The statement document the terminal would send for the query.
std::string document_of(const qv::Query& query) {
  // Using the real translator keeps the tests from relying on a handwritten idea of the format.
  return qv::QueryTranslator().translate(query)->get_content();
}

qv::ExprPtr field(int id) { return qv::make_field_expr(id); }

TEST(Statement, ReadsWhatTheTerminalWrites) {
  qv::Query select(qv::Market(16));
  select.select({qv::FieldID(30), qv::FieldID(41)})
      .domain(4)
      .where(field(41) > qv::make_int_expr(0))
      .order_by({field(41), field(30)})
      .limit(20);
  const Statement read = Statement::parse(document_of(select));
  EXPECT_EQ(read.kind, Statement::Kind::Select);
  EXPECT_EQ(read.fields, (std::vector<int>{30, 41}));
  EXPECT_EQ(read.domain, 4);
  EXPECT_TRUE(qv::same_expr(read.where, field(41) > qv::make_int_expr(0)));
  ASSERT_EQ(read.order_by.size(), 2u);
  // The second key is checked to show that the order of the keys survives.
  EXPECT_TRUE(qv::same_expr(read.order_by[1], field(30)));
  EXPECT_EQ(read.limit, 20);

  qv::Query subscribe(qv::Market(16));
  subscribe.subscribe({qv::FieldID(30)}).domain(7);
  // The subscription's id is noted before unsubscribe() changes the query, because the cancelling
  // document has to name it.
  const long long subscription = subscribe.id();
  subscribe.unsubscribe();
  const Statement cancel = Statement::parse(document_of(subscribe));
  EXPECT_EQ(cancel.kind, Statement::Kind::Unsubscribe);
  EXPECT_EQ(cancel.cancelled_id, subscription);
  // Domain follows QueryID in this document as an ordinary clause, so a cancellation carries it
  // too.
  EXPECT_EQ(cancel.domain, 7);

  qv::Query insert(qv::Market(16));
  insert
      .insert({qv::assign(field(30), qv::make_string_expr("A&B <x>")),
               qv::assign(field(41), qv::make_double_expr(2.5))})
      .domain(11);
  const Statement added = Statement::parse(document_of(insert));
  EXPECT_EQ(added.kind, Statement::Kind::Insert);
  ASSERT_EQ(added.assignments.size(), 2u);
  EXPECT_EQ(added.assignments[0].field, 30);
  // Constants need no fields, so an empty record is enough to evaluate them.
  const qv::FieldRecord none;
  EXPECT_EQ(added.assignments[0].value->evaluate(none), qv::ExprValue(std::string("A&B <x>")));
  EXPECT_EQ(added.assignments[1].value->evaluate(none), qv::ExprValue(2.5));

  qv::Query remove(qv::Market(16));
  remove.delete_from().domain(11);
  const Statement removed = Statement::parse(document_of(remove));
  EXPECT_EQ(removed.kind, Statement::Kind::Delete);
  // Without a Where clause the pointer stays null, which stands for every record.
  EXPECT_EQ(removed.where.get(), nullptr);
}

TEST(Statement, RefusesDocumentsOutsideTheLanguage) {
  struct Case {
    const char* xml;
    const char* reason;
  };
  // The cases go from the outside in: the XML itself, the Query element, the required first child,
  // then single clauses and values. The domain 99999999999 consists of digits only but exceeds the
  // range of int, so it gets the same reason as "four".
  const std::vector<Case> cases = {
      {"", "Malformed statement: Incorrect XML Format."},
      {"<Select/>", "Malformed statement: no Query element"},
      {"<Query/>", "Malformed statement: Query needs one element"},
      {"<Query><Select/><Select/></Query>", "Malformed statement: Query needs one element"},
      {"<Query><Select><Domain>4</Domain></Select></Query>",
       "Malformed statement: Select needs Return"},
      {"<Query><Select><Return><IntVal>3</IntVal></Return></Select></Query>",
       "Malformed statement: bad return list"},
      {"<Query><Select><Return/><Domain>four</Domain></Select></Query>",
       "Malformed statement: bad domain"},
      {"<Query><Select><Return/><Domain>99999999999</Domain></Select></Query>",
       "Malformed statement: bad domain"},
      {"<Query><Select><Return/><Where/></Select></Query>",
       "Malformed statement: Where needs one element"},
      {"<Query><Select><Return/><Where><EQ><FieldID>1</FieldID></EQ></Where></Select></Query>",
       "Malformed expression: an operator lacks an operand"},
      {"<Query><Select><Return/><Where><Nope/></Where></Select></Query>",
       "Malformed expression: Cannot find node Nope"},
      {"<Query><Select><Return/><Limit><IntVal>-1</IntVal></Limit></Select></Query>",
       "Malformed statement: negative limit"},
      {"<Query><Select><Return/><Limit><StrVal>1</StrVal></Limit></Select></Query>",
       "Malformed statement: Limit needs an integer"},
      {"<Query><Select><Return/><Having/></Select></Query>", "Group by is not supported"},
      {"<Query><Select><Return/><Join/></Select></Query>", "Malformed statement: unexpected Join"},
      {"<Query><Update><NewValues><EQ><FieldID>1</FieldID><IntVal>1</IntVal></EQ></NewValues>"
       "</Update></Query>",
       "Malformed statement: bad assignment"},
      {"<Query><Unsubscribe><QueryID><IntVal>x</IntVal></QueryID></Unsubscribe></Query>",
       "Malformed statement: bad integer"},
  };
  // The trace prints the document next to a failure, as all cases share the same checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    try {
      Statement::parse(c.xml);
      // Reached only if parse returns. An exception of another type is not caught here and fails
      // the test as well, so the loop also proves that parser and converter errors are converted.
      ADD_FAILURE() << "accepted";
    } catch (const StatementError& e) {
      EXPECT_EQ(std::string(e.what()), c.reason);
    }
  }
}

TEST(Statement, RefusesExpressionsNestedTooDeep) {
  // The tags are balanced, so only the depth of 5000 is wrong. The test asks for the exception
  // type and not its text, so it does not matter which stage refuses the document.
  std::string where;
  for (int i = 0; i < 5000; ++i) where += "<NOT>";
  where += "<FieldID>1</FieldID>";
  for (int i = 0; i < 5000; ++i) where += "</NOT>";
  EXPECT_THROW(
      Statement::parse("<Query><Select><Return/><Where>" + where + "</Where></Select></Query>"),
      StatementError);
}

}  // namespace
}  // namespace peers
