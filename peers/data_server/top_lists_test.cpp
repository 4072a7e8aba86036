// The top lists of the generated market, asked as the terminal asks them:
// each holds only what its name says, ranked by its own measure.
#include "peers/data_server/top_lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/wire/qv_msg.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/market_generator.h"
#include "testing/wire/wire_client.h"

namespace peers {
namespace {

using qv::Term;

Term field(int id) { return qv::make_field_expr(id); }
Term zero() { return qv::make_int_expr(0); }
const Term kInstType = field(36);
const Term kTradePrice = field(41);
const Term kPrevClose = field(47);
const Term kChange = field(70);
const Term kPercentChange = field(71);
const Term kTurnover = field(80);
const Term kVolume = field(81);

double number(const qv::QVMsg::Record& record, int id) {
  const auto it = record.find(id);
  return it == record.end() ? 0 : qv::field_value_to_double(it->value());
}

struct List {
  const char* name;
  Term where;
  std::vector<qv::ExprPtr> order;
  int measure;
  // What every row's measure must be, and the order it falls in.
  std::function<bool(double)> holds;
  bool largest_first;
};

std::vector<List> the_lists() {
  const Term counters = kInstType != qv::make_string_expr("I");
  const Term priced = ((kPrevClose != zero() && kTradePrice != zero()) && counters) &&
                      kVolume != zero();
  const auto above = [](double v) { return v > 0; };
  const auto below = [](double v) { return v < 0; };
  return {
      {"Top Gainers", priced, {zero() - kChange, zero() - kVolume}, 70, above, true},
      {"Top Losers", priced, {kChange - zero(), zero() - kVolume}, 70, below, false},
      {"Top % Gainers", priced, {zero() - kPercentChange, zero() - kVolume}, 71, above, true},
      {"Top % Losers", priced, {kPercentChange - zero(), zero() - kVolume}, 71, below, false},
      {"Top Active", counters, {zero() - kVolume}, 81, above, true},
      {"Top Turnover", counters, {zero() - kTurnover}, 80, above, true},
  };
}

// The list's rows, asked as the terminal asks it.
qv::QVMsg::Records ask(qv::testing::WireClient& client, const List& list) {
  qv::Query query(qv::SI);
  query.select({qv::FieldID(30), qv::FieldID(list.measure)})
      .domain(0)
      .where(list.where)
      .order_by(list.order)
      .limit(40);
  client.send_query(query);
  const auto answer = client.next();
  if (!answer || !*answer) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return (*answer)->records();
}

TEST(TopLists, EachListHoldsOnlyWhatItsNameSaysRankedByItsMeasure) {
  DataServer server;
  server.add_user("alice", "s3cret", 1001);
  MarketGenerator market(server);
  market.populate();
  // A morning's trading: prices up and down from the previous close.
  for (int i = 0; i < 1000; ++i) market.step();
  server.start();
  qv::testing::WireClient client(server.port());
  client.log_in("alice", "s3cret");

  for (const List& list : the_lists()) {
    SCOPED_TRACE(list.name);
    const auto records = ask(client, list);
    EXPECT_FALSE(records.empty());
    double last = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const double v = number(records[i], list.measure);
      EXPECT_TRUE(list.holds(v)) << "row " << i << ": " << v;
      if (i > 0) {
        EXPECT_TRUE(list.largest_first ? v <= last : v >= last) << "row " << i;
      }
      last = v;
    }
  }
}

// Before the first trade nothing has gained, lost or traded: every list is
// empty rather than a list of untraded counters.
TEST(TopLists, BeforeTheFirstTradeEveryListIsEmpty) {
  DataServer server;
  server.add_user("alice", "s3cret", 1001);
  MarketGenerator market(server);
  market.populate();
  server.start();
  qv::testing::WireClient client(server.port());
  client.log_in("alice", "s3cret");
  for (const List& list : the_lists()) {
    SCOPED_TRACE(list.name);
    EXPECT_EQ(ask(client, list).size(), 0U);
  }
}

}  // namespace
}  // namespace peers
