// The kept writes' file form and the read-back of an insert.
#include "qv_orbisk/datacache/kept_writes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "qv_orbisk/datacache/account_statements.h"
#include "qv_orbisk/datacache/instrument_group_statements.h"
#include "qv_orbisk/datacache/statement_terms.h"

namespace data_module {
namespace {

using namespace terms;

// One write of each statement kind the form holds goes out to text and comes back. Only the insert
// sets `sent` and `rows_before`, so the other two check that a count never taken reads back as
// absent, not as 0.
TEST(KeptWritesFile, EveryWriteStatementReadsBackAsItWasWithItsState) {
  Alert alert("B.SI");
  alert.condition = qv::make_field_expr(41) < qv::make_int64_expr(2);
  // Quotes and angle brackets mean something to JSON or to XML, and a new value is kept as
  // expression XML inside a JSON string.
  alert.description = "dip \"quoted\" <and> marked";
  std::vector<KeptWrite> writes(3);
  writes[0].query = insert_alert_statement(alert, 1001, 1704164645);
  writes[0].change = "The new alert of B.SI";
  writes[0].sent = true;
  writes[0].rows_before = 2;
  writes[1].query = update_folder_statement(50, 104, qv::make_string_expr("Tech"), 1001);
  writes[1].change = "A change of a watchlist";
  writes[2].query = delete_folder_statement(50, 1001);
  writes[2].change = "The deletion of a watchlist";

  std::vector<std::string> problems;
  const std::vector<KeptWrite> read = read_kept_writes(kept_writes_text(writes), problems);
  EXPECT_TRUE(problems.empty());
  // The loop indexes `writes` by the size of `read`, so a wrong size has to end the test here.
  ASSERT_EQ(read.size(), writes.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(writes[i].change);
    EXPECT_TRUE(read[i].query == writes[i].query);
    // Checked by itself, so the test does not lean on the equality of queries taking the market
    // in.
    EXPECT_EQ(read[i].query.market(), writes[i].query.market());
    EXPECT_EQ(read[i].change, writes[i].change);
    EXPECT_EQ(read[i].sent, writes[i].sent);
    EXPECT_EQ(read[i].rows_before, writes[i].rows_before);
  }
}

// What a damaged or foreign file holds: each bad write is left out with its
// reason, the good ones still read; a text that is no such document reads
// nothing.
TEST(KeptWritesFile, ABadWriteIsLeftOutAndTheRestRead) {
  // A whole write that follows each bad one, to show that the reader goes on. Its XML is put into
  // the JSON string unescaped, which works only while that XML holds no double quote or backslash.
  const std::string good =
      R"({"change":"ok","statement":"delete","market":2046,"domain":30,"values":[],"where":")" +
      qv::expr_to_xml(field(20) == int64(5)) + R"("})";
  struct Case {
    const char* bad;
    const char* reason;  // a part of the problem's text
  };
  // The bad write stands first in the list and its problem names it as change 1, so the numbering
  // starts at 1. The fifth case lacks the change's name, and the sixth gives the market as text
  // where a number belongs.
  const Case cases[] = {
      {R"({"change":"x","statement":"select","market":2046,"domain":30,"values":[]})",
       "unknown statement \"select\""},
      {R"({"change":"x","statement":"delete","market":2046,"domain":9999,"values":[]})",
       "domain 9999 out of range"},
      {R"({"change":"x","statement":"insert","market":2046,"domain":30,"values":[]})",
       "no new values"},
      {R"({"change":"x","statement":"insert","market":2046,"domain":30,"values":[[104,"<NOPE/>"]]})",
       "kept change 1 left out"},
      {R"({"statement":"delete","market":2046,"domain":30,"values":[]})", "kept change 1 left out"},
      {R"({"change":"x","statement":"update","market":"SI","domain":30,"values":[[1,"<INT64>1</INT64>"]]})",
       "kept change 1 left out"},
      {R"([1,2])", "not an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    std::vector<std::string> problems;
    const std::string text =
        std::string(R"({"kept_changes":1,"writes":[)") + c.bad + "," + good + "]}";
    const std::vector<KeptWrite> read = read_kept_writes(text, problems);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].change, "ok");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.reason), std::string::npos) << problems[0];
  }
  // In turn: no text, JSON cut short, an array at the top, `kept_changes` missing, `kept_changes`
  // other than 1, and `writes` that is no array. Empty text counts as damage too, not as a file
  // without writes.
  for (const char* whole : {"", "{", "[]", R"({"writes":[]})", R"({"kept_changes":2,"writes":[]})",
                            R"({"kept_changes":1,"writes":{}})"}) {
    SCOPED_TRACE(whole);
    EXPECT_FALSE(kept_writes_problem(whole).empty());
    std::vector<std::string> problems;
    EXPECT_TRUE(read_kept_writes(whole, problems).empty());
    EXPECT_EQ(problems.size(), 1u);
  }
}

TEST(KeptWritesFile, AnInsertIsReadBackByTheValuesItGives) {
  const std::optional<qv::Query> rows =
      rows_like_insert(insert_folder_statement("Tech", "SGD", "0", 3, 1001));
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->kind(), qv::Query::kSelect);
  EXPECT_EQ(rows->domain_id(), domain::FolderInfo);
  // The key the server picks ("NULL") is no value to look for.
  qv::Query expected = all_markets();
  // A single field is selected, as it is the number of rows that tells. The condition repeats each
  // value the insert gives, including the object version 1, which is no argument of the call above
  // but is set by the statement itself.
  expected.select({qv::FieldID(wire::Name)})
      .domain(domain::FolderInfo)
      .where(field(wire::Name) == text("Tech") && field(wire::UserID) == int64(1001) &&
             field(domain::ObjectVersion) == qv::make_int_expr(1) &&
             field(wire::ReportCurrency) == text("SGD") &&
             field(wire::EmailPortfolio) == text("0") && field(wire::Sequence) == int64(3));
  EXPECT_TRUE(*rows == expected);
  EXPECT_FALSE(rows_like_insert(delete_folder_statement(50, 1001)).has_value());
  EXPECT_FALSE(rows_like_insert(update_folder_statement(50, 104, text("x"), 1001)).has_value());
}

}  // namespace
}  // namespace data_module
