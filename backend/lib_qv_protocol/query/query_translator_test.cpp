/*
 * Compares whole translations with fixed expectations. golden_cases builds queries through the
 * chained Query calls and pairs each with its message type and exact XML text; the first test
 * translates them one by one and checks type, class, content, domain and id. Because the documents
 * are compared as complete strings, a change in element order or in CDATA use fails a case as
 * well. The second test covers a query that has no statement.
 */
#include "lib_qv_protocol/query/query_translator.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/query/query_test_support.h"

#include <string>
#include <vector>

namespace qv {
namespace {

using namespace qv::testing;

// Serves twice: as the subscribe case itself and as the running subscription that the unsubscribe
// case cancels.
Query subscription_17_on_7() {
  Query query(SI);
  query.subscribe(fields({30, 41})).domain(7).where(F(30) == S("ABC"));
  return query;
}

// One query and what its translation must yield; the name only labels failures.
struct GoldenCase {
  std::string name;
  Query query;
  MessageType type;
  std::string xml;
};

// One statement of each kind, with clauses, against hand-written documents.
std::vector<GoldenCase> golden_cases() {
  std::vector<GoldenCase> cases;
  cases.push_back({"subscribe with where", subscription_17_on_7(), MT_SUBSCRIBE,
                   "<Query><Subscribe><Return><FieldID>30</FieldID><FieldID>41</FieldID></Return>"
                   "<Domain>7</Domain><Where><EQ><FieldID>30</FieldID><StrVal>ABC</StrVal></EQ>"
                   "</Where></Subscribe></Query>"});

  // The sort key L(0) - F(70) is not evaluated but kept as a tree, so the document holds a MINUS
  // element with 0 as its first operand.
  Query select(HK);
  select.select(fields({30, 41}))
      .domain(4)
      .where(F(41) > L(0))
      .order_by({F(41), L(0) - F(70)})
      .limit(20);
  cases.push_back({"select with where, order by and limit", select, MT_SELECT,
                   "<Query><Select><Return><FieldID>30</FieldID><FieldID>41</FieldID></Return>"
                   "<Domain>4</Domain><Where><GT><FieldID>41</FieldID><IntVal>0</IntVal></GT>"
                   "</Where><OrderBy><FieldID>41</FieldID><MINUS><IntVal>0</IntVal>"
                   "<FieldID>70</FieldID></MINUS></OrderBy><Limit><IntVal>20</IntVal></Limit>"
                   "</Select></Query>"});

  Query grouped(SI);
  // The null condition must still leave a Having element, with separate start and end tags because
  // the writer has no short form for empty elements.
  grouped.select(fields({37})).domain(4).group_by({F(37)}).having(nullptr);
  cases.push_back({"select with group by and an empty having", grouped, MT_SELECT,
                   "<Query><Select><Return><FieldID>37</FieldID></Return><Domain>4</Domain>"
                   "<GroupBy><FieldID>37</FieldID></GroupBy><Having></Having></Select></Query>"});

  Query update(ALL_MARKETS);
  // The "&" in "A&B" makes the writer use a CDATA section, while plain texts such as "ABC" are
  // written bare.
  update.update({assign(F(244), L(1)), assign(F(30), S("A&B"))}).domain(11).where(F(20) == L(5));
  cases.push_back({"update with where", update, MT_UPDATE,
                   "<Query><Update><NewValues><ASSIGN><FieldID>244</FieldID><IntVal>1</IntVal>"
                   "</ASSIGN><ASSIGN><FieldID>30</FieldID><StrVal><![CDATA[A&B]]></StrVal>"
                   "</ASSIGN></NewValues><Domain>11</Domain><Where><EQ><FieldID>20</FieldID>"
                   "<IntVal>5</IntVal></EQ></Where></Update></Query>"});

  Query insert(ALL_MARKETS);
  insert.insert({assign(F(209), S("abc")), assign(F(30), S("X"))}).domain(11);
  cases.push_back({"insert", insert, MT_UPDATE,
                   "<Query><Insert><NewValues><ASSIGN><FieldID>209</FieldID><StrVal>abc</StrVal>"
                   "</ASSIGN><ASSIGN><FieldID>30</FieldID><StrVal>X</StrVal></ASSIGN></NewValues>"
                   "<Domain>11</Domain></Insert></Query>"});

  Query remove(ALL_MARKETS);
  // The && builds an AND element with both comparisons as operands, and the "<" in the pattern
  // calls for CDATA.
  remove.delete_from().domain(11).where(F(20) == L(5) && like(F(30), S("%<x>%")));
  cases.push_back({"delete with where", remove, MT_UPDATE,
                   "<Query><Delete><Domain>11</Domain><Where><AND><EQ><FieldID>20</FieldID>"
                   "<IntVal>5</IntVal></EQ><LIKE><FieldID>30</FieldID>"
                   "<StrVal><![CDATA[%<x>%]]></StrVal></LIKE></AND></Where></Delete></Query>"});

  Query cancel = subscription_17_on_7();
  // Taken before unsubscribe(), so that the expected document names the id the subscription had,
  // whatever the call does to the query's own id.
  const std::string old_id = std::to_string(cancel.id());
  cancel.unsubscribe();
  // The domain set by the subscription is expected to survive unsubscribe(), while its field list
  // and condition are not.
  cases.push_back({"unsubscribe", cancel, MT_UNSUBSCRIBE,
                   "<Query><Unsubscribe><QueryID><IntVal>" + old_id +
                       "</IntVal></QueryID><Domain>7</Domain></Unsubscribe></Query>"});
  return cases;
}

// Services dispatch on the message class, so it must agree with the type.
bool class_matches(const QVQueryMsg& msg, MessageType type) {
  // A pointer dynamic_cast yields null on a mismatch instead of throwing, so a wrong class shows
  // up as false; so does a type outside these four.
  switch (type) {
    case MT_SELECT:
      return dynamic_cast<const QVSelectMsg*>(&msg) != nullptr;
    case MT_SUBSCRIBE:
      return dynamic_cast<const QVSubscribeMsg*>(&msg) != nullptr;
    case MT_UNSUBSCRIBE:
      return dynamic_cast<const QVUnsubscribeMsg*>(&msg) != nullptr;
    case MT_UPDATE:
      return dynamic_cast<const QVUpdateMsg*>(&msg) != nullptr;
    default:
      return false;
  }
}

TEST(QueryTranslator, WritesTheStatementDocumentOfEveryKind) {
  for (const auto& c : golden_cases()) {
    SCOPED_TRACE(c.name);
    // Each case needs its own translator, because translate does not clear root_ and a second
    // document would be appended to the first.
    const auto msg = QueryTranslator().translate(c.query);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->type(), c.type);
    EXPECT_TRUE(class_matches(*msg, c.type));
    EXPECT_EQ(msg->get_content(), c.xml);
    EXPECT_EQ(msg->get_domain(), c.query.domain_id());
    EXPECT_EQ(msg->get_query_id(), c.query.id());
    // An assertion rather than an expectation, since front() on the next line needs a record to
    // exist.
    ASSERT_EQ(msg->records().size(), 1u);
    EXPECT_EQ(msg->records().front().kind(), 0);
    // The market header is the sender's to set.
    EXPECT_EQ(msg->header().find(9), msg->header().end());
  }
}

TEST(QueryTranslator, RefusesAQueryWithoutStatement) {
  try {
    QueryTranslator().translate(Query(SI));
    // Reached only if translate returned normally; without it a missing exception would let the
    // test pass.
    ADD_FAILURE() << "translated";
  } catch (const QueryError& e) {
    EXPECT_STREQ(e.what(), "Empty query");
  }
}

}  // namespace
}  // namespace qv
