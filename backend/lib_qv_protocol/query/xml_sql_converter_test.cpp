/*
 * Checks the rendering of query documents from two sides. Statements made with the query builder
 * are translated to XML and rendered back, while handwritten documents cover input the builder
 * would not give. One table of cases serves both the comparison of exact texts and the test that
 * has a SQLite shell compile the same statements. The other tests fix the errors for malformed,
 * incomplete or too deeply nested documents, the reduction of number literals to their number, and
 * the selection of elements by path.
 */
#include "lib_qv_protocol/query/xml_sql_converter.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/query/query_test_support.h"

#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/query_translator.h"
#include "lib_qv_protocol/query/sqlite_shell_fixture.h"
#include "lib_qv_protocol/query/xml_parser.h"
#include "lib_qv_protocol/wire/domain_dictionary.h"
#include "lib_qv_protocol/wire/field_dictionary.h"

namespace qv {
namespace {

using namespace qv::testing;

// Takes the whole path from builder to text, so a wrong result may come from the translator as
// well as from the converter.
std::string sql_of(const Query& query) {
  return XMLSQLConverter().to_sql(QueryTranslator().translate(query)->get_content());
}

struct SqlCase {
  std::string name;
  Query query;
  std::string sql;
  bool is_sql = true;  // subscribe and unsubscribe are no SQL statements
};

std::vector<SqlCase> sql_cases() {
  std::vector<SqlCase> cases;
  // One builder object serves all cases, and each case takes it as it stands at that point. The
  // texts rely on a new statement starting afresh: the delete shows nothing of the order and limit
  // set by the select before it.
  Query q(SI);
  q.select(fields({30, 41})).domain(4).where(F(41) > L(0)).order_by({F(41)}).limit(20);
  // The closing blank belongs to the expected text, since a statement writes one after each child.
  // The insert case has none because its convertor ends with the parenthesis.
  cases.push_back({"select", q,
                   "select InstCode,TradePrice from InstDetails where (TradePrice > 0) "
                   "order by TradePrice limit 20 "});
  q.delete_from().domain(11).where(F(209) == S("abc"));
  cases.push_back({"delete", q, "delete from AlertSetting where (UserID = 'abc') "});
  q.update({assign(F(244), L(1))}).domain(11).where(F(20) == L(5));
  cases.push_back({"update", q, "update AlertSetting set AlertStatus=1 where (ObjectID = 5) "});
  q.insert({assign(F(209), S("abc")), assign(F(30), S("X"))}).domain(11);
  cases.push_back({"insert", q, "insert into AlertSetting(UserID,InstCode) values ('abc','X')"});
  // Each two-sided operator brings its own parentheses, while "not" adds none and relies on those
  // of its operand.
  q.select(fields({30, 31}))
      .domain(4)
      .where((!like(F(30), S("A%")) ||
              (((F(41) * make_double_expr(2.5)) >= (F(82) - L(1))) && (F(31) == S("O'Neil")))) &&
             (F(37) != S("NULL")))
      .order_by({L(0) - F(41), F(30)})
      .limit(5);
  cases.push_back({"select with every operator kind", q,
                   "select InstCode,InstFullName from InstDetails where ((not (InstCode like "
                   "'A%') or (((TradePrice * 2.5) >= (SessionHighPrice - 1)) and "
                   "(InstFullName = 'O''Neil'))) and (Sector <> NULL)) order by (0 - TradePrice),"
                   "InstCode limit 5 "});
  // The dot in QV.QV_USERS reads as schema and table in SQL, which is why the SQLite test attaches
  // a database of that name.
  q.select(fields({209})).domain(9).where(F(211) == S("pw") && F(210) == S("user"));
  cases.push_back({"select from a dotted domain", q,
                   "select UserID from QV.QV_USERS where ((Password = 'pw') and (ID = 'user')) "});
  q.update({assign(F(21), S("NULL")), assign(F(244), F(244) + L(1)), assign(F(30), S("it's"))})
      .domain(11)
      .where((F(20) >= L(1) && F(20) <= L(9)) || F(244) < make_double_expr(-0.5));
  cases.push_back({"update of several fields", q,
                   "update AlertSetting set ObjectDesc=NULL,AlertStatus=(AlertStatus + 1),"
                   "InstCode='it''s' where (((ObjectID >= 1) and (ObjectID <= 9)) or "
                   "(AlertStatus < -0.5)) "});
  q.delete_from().domain(14).where(F(41) / L(2) > L(3));
  cases.push_back(
      {"delete with arithmetic", q, "delete from QuoteMovement where ((TradePrice / 2) > 3) "});
  q.subscribe(fields({30, 41})).domain(7).where(F(30) == S("ABC"));
  cases.push_back({"subscribe", q,
                   "subscribe InstCode,TradePrice from TimeSales where (InstCode = 'ABC') ",
                   false});
  // The element of this statement has no convertor, so the rendering is empty.
  q.unsubscribe();
  cases.push_back({"unsubscribe", q, "", false});
  return cases;
}

TEST(XMLSQLConverter, RendersStatementDocuments) {
  for (const auto& c : sql_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sql_of(c.query), c.sql);
  }
}

// A table per domain of the dictionary, its columns named from the field
// dictionary; dotted domain names live in an attached database.
std::string schema_from_dictionaries() {
  std::string script;
  std::set<std::string> schemas;
  for (const auto& [id, domain] : domain_table()) {
    // The set merges the two lists because a field may stand in both, and a table cannot have the
    // same column twice.
    std::set<int> ids(domain.fields.begin(), domain.fields.end());
    ids.insert(domain.key_fields.begin(), domain.key_fields.end());
    // CREATE TABLE needs at least one column, so a domain without fields gets no table.
    if (ids.empty()) continue;
    const auto dot = domain.name.find('.');
    // The second part of insert's result is true just for a new name, so each schema is attached
    // once however many domains share it.
    if (dot != std::string::npos && schemas.insert(domain.name.substr(0, dot)).second) {
      script += "ATTACH ':memory:' AS " + domain.name.substr(0, dot) + ";\n";
    }
    script += "CREATE TABLE " + domain.name + "(";
    bool first = true;
    for (int field : ids) {
      script += (first ? "" : ",") + field_info(field).name;
      first = false;
    }
    script += ");\n";
  }
  return script;
}

// Every rendered select, update, delete and insert is a statement a real SQL
// parser accepts against tables named from the dictionaries.
TEST(XMLSQLConverter, RenderedStatementsAreAcceptedBySqlite) {
  const qv::testing::SqliteShell shell;
  const std::string schema = schema_from_dictionaries();
  // The schema runs alone first, so that an error in it is reported here and not as a failure of
  // every statement.
  const auto created = shell.run(schema);
  ASSERT_EQ(created.status, 0) << created.output;
  ASSERT_EQ(created.output, "");
  for (const auto& c : sql_cases()) {
    if (!c.is_sql) continue;
    SCOPED_TRACE(c.name);
    // EXPLAIN makes SQLite compile the statement, which resolves its tables and columns, without
    // carrying it out. The schema is sent again each time, so a run has to start from an empty
    // database or CREATE TABLE would fail.
    const auto result = shell.run(schema + "EXPLAIN " + sql_of(c.query) + ";");
    EXPECT_EQ(result.status, 0) << result.output;
  }
  // The reference does refuse what is not SQL.
  EXPECT_NE(shell.run(schema + "EXPLAIN select nonsense from;").status, 0);
}

TEST(XMLSQLConverter, RendersExpressionsOnTheirOwn) {
  struct ExprCase {
    ExprPtr expr;
    std::string text;
  };
  // A double shows ten significant digits, so one third ends after ten threes. Upper-case NULL
  // loses its quotes and lower-case null keeps them. The empty handle prints nothing.
  const std::vector<ExprCase> cases = {
      {F(30) == S("ABC"), "(InstCode = 'ABC')"},
      {(F(20) == L(1)) && (F(244) == L(2)), "((ObjectID = 1) and (AlertStatus = 2))"},
      {!(F(30) == S("ABC")), "not (InstCode = 'ABC')"},
      {like(F(30), S("A%")), "(InstCode like 'A%')"},
      {F(30) == S("O'Neil"), "(InstCode = 'O''Neil')"},
      {F(30) == S("NULL"), "(InstCode = NULL)"},
      {F(30) == S("null"), "(InstCode = 'null')"},
      {F(41) < make_double_expr(1.0 / 3.0), "(TradePrice < 0.3333333333)"},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    out << c.expr;
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST(XMLSQLConverter, RefusesDocumentsItCannotRender) {
  const XMLSQLConverter converter;
  // Seven children: return, domain, where, group by, having, order by, limit.
  Query crowded(SI);
  crowded.select(fields({30}))
      .domain(4)
      .where(F(30) == L(1))
      .group_by({F(30)})
      .having(F(30) == L(1))
      .order_by({F(30)})
      .limit(1);
  try {
    sql_of(crowded);
    ADD_FAILURE() << "rendered";
  } catch (const XMLSQLConverter::XMLFormatError& e) {
    EXPECT_STREQ(e.what(), "Too many xml nodes.");
  }
  // An update writes its domain first, which is child 1, and here only child 0 exists.
  EXPECT_THROW(converter.to_sql("<Query><Update><NewValues/></Update></Query>"),
               XMLSQLConverter::XMLFormatError);
  // The assignment list is present but empty; it is the missing domain, child 1, that throws.
  EXPECT_THROW(converter.to_sql("<Query><Insert><NewValues/></Insert></Query>"),
               XMLSQLConverter::XMLFormatError);
  // The domain is in place this time, and the failure comes from the assignment, which has no
  // child 0 to name a field.
  EXPECT_THROW(converter.to_sql("<Query><Insert><NewValues><ASSIGN/></NewValues>"
                                "<Domain>11</Domain></Insert></Query>"),
               XMLSQLConverter::XMLFormatError);
  try {
    converter.to_sql("<Query><Delete><Domain>99999</Domain></Delete></Query>");
    ADD_FAILURE() << "rendered";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot find name for domain 99999");
  }
  // The elements are well formed and known, but the field dictionary has no such id.
  EXPECT_THROW(converter.to_sql("<EQ><FieldID>99999</FieldID><IntVal>1</IntVal></EQ>"),
               std::runtime_error);
  // This one fails in the XML reader, before any rendering, because the tags are never closed.
  EXPECT_THROW(converter.to_sql("<Query><Select>"), std::runtime_error);
  // Unknown elements contribute nothing, leaving an empty list item.
  EXPECT_EQ(converter.to_sql("<Return><FieldID>30</FieldID><Odd/><FieldID>41</FieldID></Return>"),
            "InstCode,,TradePrice");
}

// A number literal of a document from outside shows as the number it holds,
// so that its text cannot add to the statement; the texts the expression
// writer gives numbers show unchanged.
TEST(XMLSQLConverter, RendersNumberLiteralsAsNumbers) {
  struct LiteralCase {
    std::string literal;
    std::string sql;
  };
  // Reading stops at the first character that cannot continue the number: "1) or (1=1" gives 1,
  // while the exponent of 1e-05 still belongs to it. A text that starts with no number gives 0.
  const std::vector<LiteralCase> cases = {
      {"<IntVal>-5</IntVal>", "-5"},
      {"<IntVal>1) or (1=1</IntVal>", "1"},
      {"<IntVal>abc</IntVal>", "0"},
      {"<IntVal> 7; delete from AlertSetting</IntVal>", "7"},
      {"<DblVal>0.3333333333</DblVal>", "0.3333333333"},
      {"<DblVal>1e-05</DblVal>", "1e-05"},
      {"<DblVal>2.5) or (1=1</DblVal>", "2.5"},
      {"<DblVal>x</DblVal>", "0"},
  };
  const XMLSQLConverter converter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    // The literal sits in the middle of a fixed statement and the whole text is compared, so
    // anything let through after the number would show.
    EXPECT_EQ(
        converter.to_sql("<Query><Delete><Domain>11</Domain><Where><EQ><FieldID>20</FieldID>" +
                         c.literal + "</EQ></Where></Delete></Query>"),
        "delete from AlertSetting where (ObjectID = " + c.sql + ") ");
  }
}

// Documents from outside may nest without bound; rendering them must end in
// an error, not in a stack overflow.
TEST(XMLSQLConverter, RefusesDocumentsNestedTooDeeply) {
  // The innermost IntVal is a level of its own, so nested(n) is n + 1 levels deep. With a limit of
  // 1000, nested(999) just passes and nested(1000) is the first to be refused.
  const auto nested = [](std::size_t depth) {
    std::string xml;
    for (std::size_t i = 0; i < depth; ++i) xml += "<NOT>";
    xml += "<IntVal>1</IntVal>";
    for (std::size_t i = 0; i < depth; ++i) xml += "</NOT>";
    return xml;
  };
  const XMLSQLConverter converter;
  EXPECT_EQ(converter.to_sql(nested(3)), "not not not 1");
  EXPECT_NO_THROW(converter.to_sql(nested(XMLSQLConverter::kMaxDepth - 1)));
  EXPECT_THROW(converter.to_sql(nested(XMLSQLConverter::kMaxDepth)),
               XMLSQLConverter::XMLFormatError);
  // At a million levels the tree must also be parsed, measured and destroyed without using up the
  // stack, since the refusal comes after parsing.
  EXPECT_THROW(converter.to_sql(nested(1'000'000)), XMLSQLConverter::XMLFormatError);
}

// Malformed query-language XML is one kind of error, whichever converter
// reads it, and keeps its text whole after the throw.
TEST(XMLSQLConverter, BothConvertersReportMalformedXmlAsOneError) {
  // Holding the call as a function lets two unrelated converters go through the same check.
  struct Case {
    std::function<void()> read;
    std::string error;
  };
  const XMLSQLConverter converter;
  const Case cases[] = {
      {[&] { converter.to_sql("<Query><Update><NewValues/></Update></Query>"); },
       "Too few xml nodes."},
      {[] { expr_from_xml("<Foo/>"); }, "Cannot find node Foo"},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      // Catching this one type is the point of the test: an exception of an unrelated type would
      // escape the loop and fail it.
      ADD_FAILURE() << c.error;
    } catch (const XMLFormatError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(SelectElements, FollowsADottedPathFromTheRoot) {
  XMLNode root;
  // Two selects, the second without a domain, show that a path follows all matching branches and
  // that a branch lacking the next name adds nothing.
  qv::parse_xml(root,
                "<Query><Select><Return><FieldID>30</FieldID><FieldID> -41x</FieldID></Return>"
                "<Domain>4</Domain></Select><Select><Return><FieldID>7</FieldID></Return>"
                "</Select></Query>");
  struct PathCase {
    std::string path;
    std::vector<int> ints;
  };
  // A dot at the end changes nothing. "Query" selects the root, whose empty text counts as 0,
  // whereas the empty path selects no element. "Select.Return" finds nothing because the first
  // name has to be the root's own.
  const std::vector<PathCase> cases = {
      {"Query.Select.Return.FieldID", {30, -41, 7}},
      {"Query.Select.Return.FieldID.", {30, -41, 7}},
      {"Query.Select.Domain", {4}},
      {"Query", {0}},
      {"", {}},
      {"Select.Return", {}},
      {"Query.Nothing.FieldID", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(select_ints(root, c.path), c.ints);
  }
  const auto returns = select_elements(root, "Query.Select.Return");
  // One Return from each select, in document order; the size is asserted because the next line
  // reads the first element.
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_EQ(returns[0]->children.size(), 2u);
}

}  // namespace
}  // namespace qv
