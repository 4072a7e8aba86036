/*
 * Checks the generated market through the rows it leaves in a DataServer and, where a row alone
 * cannot tell, through the generator's own instruments. A test builds a server, sets the options
 * it needs, calls populate() and then steps, because stepping needs the instruments that
 * populate() makes. The rows are read by domain number and field number through small helpers that
 * turn a missing field into -1 or an empty text. Tests of movement take a snapshot before a step
 * and compare it with one taken after. Bounds are used where the random draw decides the outcome,
 * exact counts where the options fix it.
 */
#include "peers/data_server/market_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <cmath>
#include <ctime>

#include "lib_qv_protocol/base/market.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "peers/data_server/market_scope.h"
#include "peers/data_server/reference_feed.h"
#include "lib_qv_protocol/query/expr.h"
#include "testing/wait.h"

namespace peers {
namespace {

// A missing field gives -1, which is no valid price, size or volume here. A check such as "greater
// than 0" therefore fails on an absent field too, and ">= 0" can be used to ask whether the field
// is there.
double number(const DataRow& row, int field) {
  const qv::FieldValue* value = find_field(row, field);
  return value ? qv::field_value_to_double(*value) : -1;
}

// A missing field and an empty one both read as an empty text. Where the difference matters, the
// tests call find_field instead.
std::string text_of(const DataRow& row, int field) {
  const qv::FieldValue* value = find_field(row, field);
  return value ? qv::field_value_to_string(*value) : std::string();
}

// The derivatives market's forex quotes use fields of their own.
bool is_forex(const DataRow& row) {
  // Both conditions are needed: type "X" alone does not say which field numbers a row uses. The
  // row must carry the type in field 36.
  return qv::market_suffix_of(text_of(row, 30)) == "MD" && text_of(row, 36) == "X";
}

// Holds field numbers, not values: number(row, f.last) reads the price. Fields outside this set
// that differ for forex, such as the open (172 or 44), are chosen where they are used.
struct QuoteFields {
  int last, high, low, bid, ask, pre_session;
};

QuoteFields quote_fields(const DataRow& row) {
  // The braces fill QuoteFields by position, so both lists must stay in the order last, high, low,
  // bid, ask, pre-session.
  if (is_forex(row)) return {171, 179, 180, 176, 177, 174};
  return {41, 82, 83, 74, 76, 90};
}

// Each market's stocks and warrants by falling volume (ties by code): the
// order of its most active list.
std::map<int, std::vector<std::string>> most_active(const MarketGenerator& market) {
  // The pointers lead into the generator's own vector and are used within this call only. The
  // result holds copies of the codes, so an order taken before a step can be compared with one
  // taken after it.
  std::map<int, std::vector<const GeneratedInstrument*>> by_market;
  for (const GeneratedInstrument& g : market.instruments())
    if (g.type != "I") by_market[g.market].push_back(&g);
  std::map<int, std::vector<std::string>> orders;
  for (auto& [id, list] : by_market) {
    // The tie rule makes the order total. With volumes 300, 0 and 0 the two untraded instruments
    // are placed by code, so neither seems to change its place between two snapshots.
    std::sort(list.begin(), list.end(), [](const auto* a, const auto* b) {
      return a->volume != b->volume ? a->volume > b->volume : a->code < b->code;
    });
    for (const auto* g : list) orders[id].push_back(g->code);
  }
  return orders;
}

TEST(MarketGenerator, FillsEveryMarketWithPlausibleInstrumentsAndBooks) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 12;
  options.depth_levels = 5;
  MarketGenerator market(server, options);
  market.populate();
  std::map<std::string, int> per_market;
  std::set<std::string> types;
  for (const DataRow& row : server.records(0)) {
    const std::string code = text_of(row, 30);
    ++per_market[qv::market_suffix_of(code)];
    types.insert(text_of(row, 36));
    // Since a missing field reads as -1, this also proves that the field is present.
    EXPECT_GT(number(row, 47), 0) << code;  // a previous close
    EXPECT_FALSE(text_of(row, 32).empty()) << code;
  }
  EXPECT_EQ(per_market.size(), MarketGenerator::markets().size());
  for (const auto& [suffix, count] : per_market) EXPECT_EQ(count, 12) << suffix;
  // Equality of the whole set fails on a type that is missing as well as on one that is new.
  EXPECT_EQ(types, (std::set<std::string>{"F", "I", "O", "S", "W", "X"}));
  // Singapore's index lists select its indices by family.
  std::map<std::string, int> singapore_indices;
  for (const DataRow& row : server.records(4)) {
    if (qv::market_suffix_of(text_of(row, 30)) == "SI" && text_of(row, 36) == "I")
      ++singapore_indices[text_of(row, 39)];
  }
  EXPECT_EQ(singapore_indices, (std::map<std::string, int>{{"FTSE", 3}, {"ICE_SGX", 3}}));
  // Equal counts mean that no instrument lacks a details record, given one record per code in both
  // domains.
  EXPECT_EQ(server.records(4).size(), server.records(0).size());
  EXPECT_FALSE(server.records(16).empty());
  EXPECT_EQ(server.records(6).size(), 1u);

  // Each book: five levels, bids below asks, the bids falling and the asks rising.
  std::map<std::string, std::map<long long, std::pair<double, double>>> books;
  for (const DataRow& row : server.records(3)) {
    // The test is ">= 0" and not "> 0" because an empty level has a bid of 0. Just a missing field
    // 74, read as -1, sends the lookup to the forex field 176.
    const double bid = number(row, 74) >= 0 ? number(row, 74) : number(row, 176);
    const double ask = number(row, 76) >= 0 ? number(row, 76) : number(row, 177);
    // Keyed by the level number in field 15, so a repeated number overwrites its entry and the
    // count of five below fails.
    books[text_of(row, 30)][static_cast<long long>(number(row, 15))] = {bid, ask};
  }
  EXPECT_EQ(books.size(), server.records(0).size());
  for (const auto& [code, levels] : books) {
    ASSERT_EQ(levels.size(), 5u) << code;
    for (std::size_t level = 1; level < 5; ++level) {
      // Bids may be equal because levels past the lowest possible bid are all 0, as in 0.01, 0, 0.
      // Asks have no such end and must rise strictly.
      EXPECT_LE(levels.at(level).first, levels.at(level - 1).first) << code;
      EXPECT_GT(levels.at(level).second, levels.at(level - 1).second) << code;
    }
    EXPECT_LT(levels.at(0).first, levels.at(0).second) << code;
  }
}

TEST(MarketGenerator, DetailsCarryEveryFieldTheFilterScannerReads) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 21;
  MarketGenerator market(server, options);
  market.populate();
  // These are the fields stocks and warrants share. Those of warrants alone (53, 54 and 56) are
  // checked separately below, as a stock need not have them.
  const int stock_fields[] = {32,  33,  84,  85,  150, 151, 152, 153, 154, 155, 156, 157,
                              158, 159, 160, 161, 162, 164, 165, 166, 167, 168, 169, 170};
  std::set<std::string> warrant_types;
  std::set<double> roe;
  for (const DataRow& row : server.records(4)) {
    const std::string code = text_of(row, 30);
    if (qv::market_suffix_of(code) != "SI") continue;
    const std::string type = text_of(row, 36);
    if (type != "S" && type != "W") continue;
    for (int field : stock_fields) EXPECT_TRUE(find_field(row, field)) << code << " " << field;
    // A set drops repeats, so its size counts the different values. Were the field missing
    // everywhere, the set would hold the single value -1.
    roe.insert(number(row, 162));
    if (type == "W") {
      EXPECT_GT(number(row, 53), 0) << code;
      EXPECT_GT(number(row, 54), 0) << code;
      warrant_types.insert(text_of(row, 56));
    }
  }
  EXPECT_EQ(warrant_types, (std::set<std::string>{"C", "P"}));
  EXPECT_GT(roe.size(), 5u);  // a descending sort on it has something to rank
}

TEST(MarketGenerator, SingaporeHasTheNamesTheInstrumentSearchIsTriedWith) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 16;
  MarketGenerator market(server, options);
  market.populate();
  std::set<std::string> names;
  for (const DataRow& row : server.records(0)) {
    if (qv::market_suffix_of(text_of(row, 30)) == "SI") names.insert(text_of(row, 32));
  }
  // The names are near matches of each other: D05 starts D05X and ends ZD05, S.P and SXP differ in
  // the dot alone, and C(1) contains brackets. Changing one of them takes away a case that an
  // exact or partial search can be tried on.
  for (const char* name : {"D05", "D05X", "ZD05", "S.P", "SXP", "C(1)", "UOB", "UOB-W"})
    EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(MarketGenerator, TheMainIndexTradesAllMorningAndOnWhenAsked) {
  // The index's trades: their times, values and count, oldest first.
  const auto index_trades = [](const DataServer& server) {
    // Sorting the pairs orders them by time first, since 14-digit stamps sort as text in time
    // order. Two trades in the same second would be ordered by value, so back() is surely the
    // latest trade just while the times differ.
    std::vector<std::pair<std::string, double>> trades;
    for (const DataRow& row : server.records(7))
      if (text_of(row, 30) == "STI.SI") trades.emplace_back(text_of(row, 18), number(row, 41));
    std::sort(trades.begin(), trades.end());
    return trades;
  };
  {
    // Not asked: the index has no trades, and the other trades are as before.
    DataServer server;
    MarketGenerator market(server, {});
    market.populate();
    EXPECT_TRUE(index_trades(server).empty());
  }
  DataServer server;
  // Designated initialisers must follow the order in which MarketGeneratorOptions declares its
  // members. Members left out keep their defaults.
  MarketGenerator market(
      server, {.instruments_per_market = 6, .index_history_minutes = 30, .index_trade_every = 2});
  market.populate();
  const auto morning = index_trades(server);
  // A fatal check, because morning.back() is read further down and must not be called on an empty
  // list.
  ASSERT_EQ(morning.size(), 30u);
  // A minute apart ("YYYYMMDDHHMMSS"), the last one now, the values moving.
  std::set<std::string> minutes;
  std::set<double> values;
  for (const auto& [time, value] : morning) {
    ASSERT_EQ(time.size(), 14u) << time;
    // The first twelve digits drop the seconds, so 30 trades a minute apart give 30 different
    // texts.
    minutes.insert(time.substr(0, 12));
    values.insert(value);
    EXPECT_GT(value, 0);
  }
  EXPECT_EQ(minutes.size(), 30u);
  EXPECT_GT(values.size(), 3u);
  // Starts at -1 so that a missing index record cannot pass the comparison with the last trade's
  // value.
  double last = -1;
  for (const DataRow& row : server.records(0))
    if (text_of(row, 30) == "STI.SI") last = number(row, 41);
  EXPECT_DOUBLE_EQ(last, morning.back().second);
  for (int i = 0; i < 4; ++i) market.step();
  // Four steps with an index trade every second step add two trades to the 30 of the history.
  EXPECT_EQ(index_trades(server).size(), 32u);
}

TEST(MarketGenerator, AMorningPlayedBeforeTheStartHasTradedThroughTheMorning) {
  DataServer server;
  MarketGenerator market(server, {.index_history_minutes = 30,
                                  .index_trade_every = 2,
                                  .morning_steps = 600});
  // Taken before populate() reads the clock, so it is a lower bound however long filling takes.
  // The 600 steps reach 600 seconds back, and one more second is left as a margin.
  const std::string before = market_time_stamp(std::time(nullptr) - 601);
  market.populate();
  const std::string after = market_time_stamp(std::time(nullptr));
  EXPECT_EQ(market.steps(), 600u);
  // The trades a second apart through the last ten minutes, none in the future;
  // the index keeps its minute-by-minute history only.
  std::set<std::string> seconds;
  std::size_t index_trades = 0;
  for (const DataRow& row : server.records(7)) {
    const std::string time = text_of(row, 18);
    if (text_of(row, 30) == "STI.SI") {
      // The index's 30 minutes reach further back than the ten-minute window, so its trades are
      // counted and kept out of the time checks. With index_trade_every at 2, a count of 30 also
      // shows that the 600 morning steps added none.
      ++index_trades;
      continue;
    }
    EXPECT_GE(time, before);
    EXPECT_LT(time, after);
    seconds.insert(time);
  }
  EXPECT_EQ(index_trades, 30u);
  // Different seconds are counted, so trades heaped on a few moments would fail. Up to nine of the
  // 600 seconds may have no trade.
  EXPECT_GT(seconds.size(), 590u);
  // Most stocks and warrants of the home market have traded.
  std::size_t listed = 0, traded = 0;
  for (const GeneratedInstrument& g : market.instruments()) {
    if (g.market != qv::SI || g.type == "I") continue;
    ++listed;
    if (g.volume > 0) ++traded;
  }
  // Asks for more than three quarters without a division that would round. Of 18 listed, 13 traded
  // would fail (52 against 54) and 14 would pass (56 against 54). With none listed it fails as
  // well.
  EXPECT_GT(traded * 4, listed * 3) << traded << " of " << listed;
}

TEST(MarketGenerator, TradeFuturesCarryTheContractNamesOrdersUse) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 4;
  MarketGenerator market(server, options);
  market.populate();
  // Must follow populate(). It adds to the generated contracts, so the count below is the sum of
  // both.
  market.add_trade_futures();
  std::map<std::string, DataRow> md;
  for (const DataRow& row : server.records(0)) {
    if (qv::market_suffix_of(text_of(row, 30)) == "MD") md[text_of(row, 30)] = row;
  }
  // Four generated contracts and eight added ones. The map is keyed by code, so an added code
  // equal to a generated one would lower the count.
  EXPECT_EQ(md.size(), 4u + 8u);
  struct Want {
    const char* code;
    const char* full_name;
    const char* short_name;
    const char* family;
  };
  // The code's letter is the usual futures month letter and its digit the last of the year: H7
  // gives 0327, M7 gives 0627, F7 gives 0127. The continuous contract has the short name of
  // FKLIH7, so short names are not unique and the code has to tell them apart.
  for (const Want& want : {Want{"FKLIH7.MD", "FKLIH7", "FKLI 0327", "FKLI"},
                           Want{"FKLI-CC.MD", "FKLI-CC", "FKLI 0327", "FKLI"},
                           Want{"FKLIH7-FKLIM7.MD", "FKLIH7-FKLIM7", "FKLI 0327-0627", "FKLI"},
                           Want{"FCPOF7.MD", "FCPOF7", "FCPO 0127", "FCPO"},
                           Want{"FGLDG7.MD", "FGLDG7", "FGLD 0227", "FGLD"}}) {
    SCOPED_TRACE(want.code);
    // Stops the test before md[...] below, which would insert an empty row for a missing code and
    // report misleading differences.
    ASSERT_EQ(md.count(want.code), 1u);
    const DataRow& row = md[want.code];
    EXPECT_EQ(text_of(row, 31), want.full_name);
    EXPECT_EQ(text_of(row, 32), want.short_name);
    EXPECT_EQ(text_of(row, 39), want.family);
    EXPECT_EQ(text_of(row, 36), "F");
    EXPECT_GT(number(row, 47), 0);
  }
}

// The lists of the derivatives market group by family and sort by expiry
// and strike: every contract carries its dates in its records and details,
// options their strikes, and trades move the open interest.
TEST(MarketGenerator, DerivativeContractsCarryExpiriesStrikesAndOpenInterest) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 24;
  options.news_every = 0;
  MarketGenerator market(server, options);
  market.populate();
  market.add_trade_futures();
  std::map<std::string, DataRow> details;
  for (const DataRow& row : server.records(4)) details[text_of(row, 30)] = row;
  std::map<std::string, std::set<std::string>> option_expiries;
  std::map<std::string, std::set<double>> strikes_of_expiry;
  for (const DataRow& row : server.records(0)) {
    const std::string code = text_of(row, 30);
    if (qv::market_suffix_of(code) != "MD") continue;
    SCOPED_TRACE(code);
    const std::string expiry = text_of(row, 52);
    // Fatal, because the next check compares the first six characters, and two empty texts would
    // agree.
    ASSERT_EQ(expiry.size(), 14u);
    // The contract month and the expiry need to share year and month, not the day.
    EXPECT_EQ(text_of(row, 59).substr(0, 6), expiry.substr(0, 6));
    EXPECT_EQ(text_of(details[code], 52), expiry);
    EXPECT_FALSE(text_of(row, 39).empty());
    EXPECT_GT(number(row, is_forex(row) ? 175 : 96), 0);  // the settlement price
    EXPECT_GT(number(row, 95), 0);
    const bool option = text_of(row, 36) == "O";
    // Works in both directions: an option outside the OKLI family fails, and so does an OKLI
    // contract that is no option.
    EXPECT_EQ(option, text_of(row, 39) == "OKLI");
    EXPECT_EQ(find_field(row, 50) != nullptr, option);
    if (option) {
      option_expiries[text_of(row, 39)].insert(expiry);
      strikes_of_expiry[expiry].insert(number(row, 50));
    }
  }
  // Six options: two expiries of three strikes each.
  EXPECT_EQ(option_expiries["OKLI"].size(), 2u);
  // The strikes are grouped by expiry alone, which is enough while there is one option family. A
  // second family with the same expiries would mix its strikes in here.
  for (const auto& [expiry, strikes] : strikes_of_expiry) EXPECT_EQ(strikes.size(), 3u) << expiry;
  // The months of the generated futures follow the current one, but this contract's expiry is
  // fixed by its name, so it can be compared with a constant.
  EXPECT_EQ(text_of(details["FKLIM7.MD"], 52), "20270628000000");
  // A list of the derivatives market's futures holds none of the world
  // market's, which share their type.
  const RowFilter futures = market_scope_filter(0, qv::MD, false, [&](const DataRow& row) {
    // The condition looks at the type alone and would accept a future of another market. That the
    // result holds just MD must therefore come from market_scope_filter.
    return text_of(row, 36) == "F";
  });
  std::set<std::string> suffixes;
  for (const DataRow& row : server.records(0))
    if (futures(row)) suffixes.insert(qv::market_suffix_of(text_of(row, 30)));
  EXPECT_EQ(suffixes, std::set<std::string>{"MD"});
  // A calendar spread names two months. Its contract month is that of the first leg, H, and not of
  // M.
  EXPECT_EQ(text_of(details["FKLIH7-FKLIM7.MD"], 59), "20270301000000");

  std::map<std::string, double> interest;
  for (const DataRow& row : server.records(0)) interest[text_of(row, 30)] = number(row, 95);
  for (int i = 0; i < 400; ++i) market.step();
  int grown = 0;
  for (const DataRow& row : server.records(0)) {
    const std::string code = text_of(row, 30);
    if (qv::market_suffix_of(code) != "MD") continue;
    EXPECT_GE(number(row, 95), interest[code]) << code;
    // The comparison adds 1 or 0, so this counts contracts that grew. The steps are spread over
    // all markets, so a single contract may stay where it was, but none may fall.
    grown += number(row, 95) > interest[code];
  }
  EXPECT_GT(grown, 0);
}

TEST(MarketGenerator, StepsTradeWithinTheDaysRangeAndKeepOnlyTheRecentTrades) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 2;
  options.trades_kept_per_instrument = 5;
  options.news_every = 10;
  options.news_kept = 3;
  MarketGenerator market(server, options);
  market.populate();
  // Enough to overrun both limits: 500 steps make 50 news items besides the first, of which three
  // stay, and far more than five trades per instrument on average.
  for (int i = 0; i < 500; ++i) market.step();
  std::map<std::string, int> trades;
  for (const DataRow& row : server.records(7)) {
    ++trades[text_of(row, 30)];
    EXPECT_GT(number(row, 42), 0);
    EXPECT_EQ(text_of(row, 18).size(), 14u);
  }
  for (const auto& [code, count] : trades) EXPECT_LE(count, 5) << code;
  EXPECT_EQ(server.records(6).size(), 3u);
  for (const DataRow& row : server.records(0)) {
    const QuoteFields f = quote_fields(row);
    const double prev = number(row, 47);
    const double price = number(row, f.last);
    // The price stays within 30% of the previous close, so 0.70 to 1.30 for a close of 1.00. The
    // 1e-9 absorbs rounding in the multiplication.
    EXPECT_GE(price, prev * 0.7 - 1e-9);
    EXPECT_LE(price, prev * 1.3 + 1e-9);
    // An instrument that has not traded has a high of 0 and would fail the range check, although
    // its price is valid.
    if (number(row, 81) > 0) {
      EXPECT_LE(number(row, f.low), price);
      EXPECT_GE(number(row, f.high), price);
      EXPECT_GT(number(row, is_forex(row) ? 187 : 80), 0);
    }
  }
}

TEST(MarketGenerator, QuotesCarryTheBooksFirstLevelAndThePreSession) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 10;
  options.depth_levels = 3;
  MarketGenerator market(server, options);
  market.populate();
  for (int i = 0; i < 300; ++i) market.step();

  std::map<std::string, DataRow> first_levels;
  for (const DataRow& row : server.records(3))
    if (number(row, 15) == 0) first_levels[text_of(row, 30)] = row;
  std::size_t with_auction = 0;
  std::size_t without_auction = 0;
  std::size_t traded = 0;
  for (const DataRow& row : server.records(0)) {
    const std::string code = text_of(row, 30);
    const QuoteFields f = quote_fields(row);
    SCOPED_TRACE(code);
    // Best bid below best ask (over it in a crossed book, 0 for a market
    // order), both with sizes, as the book's first level.
    ASSERT_TRUE(first_levels.count(code));
    const DataRow& level = first_levels[code];
    // The row cannot say whether a bid above the ask is meant, so the shape is looked up in the
    // generator's instrument.
    const auto generated = std::find_if(market.instruments().begin(), market.instruments().end(),
                                        [&](const GeneratedInstrument& g) { return g.code == code; });
    ASSERT_NE(generated, market.instruments().end());
    switch (generated->shape) {
      case BookShape::kPlain:
        EXPECT_LT(number(row, f.bid), number(row, f.ask));
        break;
      case BookShape::kCrossed:
        EXPECT_GT(number(row, f.bid), number(row, f.ask));
        break;
      case BookShape::kBidMarketOrder:
        EXPECT_EQ(number(row, f.bid), 0);
        break;
      case BookShape::kAskMarketOrder:
        EXPECT_EQ(number(row, f.ask), 0);
        break;
    }
    // Holds in every shape: a market order has no price but does have a size.
    EXPECT_GT(number(row, 75), 0);
    EXPECT_GT(number(row, 77), 0);
    for (int field : {f.bid, f.ask, 75, 77}) EXPECT_EQ(number(row, field), number(level, field));
    // An untraded instrument has no open, high, low or trade time yet.
    if (number(row, 81) > 0) {
      ++traded;
      EXPECT_GT(number(row, is_forex(row) ? 172 : 44), 0);
      EXPECT_EQ(text_of(row, 35).size(), 14u);
    } else {
      EXPECT_EQ(number(row, is_forex(row) ? 172 : 44), 0);
      EXPECT_EQ(number(row, f.high), 0);
      // Checks that the field is absent, not just empty, which text_of could not tell apart.
      EXPECT_FALSE(find_field(row, 35));
    }
    // The opening auction: a price near the previous close with a volume,
    // or neither where it did not match; never for an index.
    const double pre_price = number(row, f.pre_session);
    const double pre_volume = number(row, 91);
    // The -1 of a missing field fails here, so an instrument without an auction match must still
    // carry a price of 0.
    ASSERT_GE(pre_price, 0);
    // Price and volume come together or not at all.
    EXPECT_EQ(pre_price > 0, pre_volume > 0);
    if (text_of(row, 36) == "I") {
      EXPECT_EQ(pre_price, 0);
    }
    if (pre_price > 0) {
      ++with_auction;
      EXPECT_NEAR(pre_price, number(row, 47), number(row, 47) * 0.2);
    } else {
      ++without_auction;
    }
  }
  EXPECT_GT(traded, 0u);
  EXPECT_GT(with_auction, 0u);
  EXPECT_GT(without_auction, 0u);
}

// The server's book of each instrument, level by level.
std::map<std::string, std::vector<DataRow>> books_of(const DataServer& server) {
  // The rows are copied, so the result is a snapshot that later steps leave alone. Sorting by the
  // number in field 15 puts level 10 after level 9, where a sort of the keys as text would put it
  // after level 1.
  std::map<std::string, std::vector<DataRow>> books;
  for (const DataRow& row : server.records(3)) books[text_of(row, 30)].push_back(row);
  for (auto& [code, levels] : books) {
    std::sort(levels.begin(), levels.end(),
              [](const DataRow& a, const DataRow& b) { return number(a, 15) < number(b, 15); });
  }
  return books;
}

TEST(MarketGenerator, MovingBooksKeepEveryLevelInPriceOrderWhateverTheirShape) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 8;
  options.depth_levels = 6;
  options.market_order_every = 2;
  options.crossed_book_every = 5;
  // Every step on a randomly picked instrument, so that each market gets its turns.
  options.married_deal_every = 0;
  options.large_trade_every = 0;
  MarketGenerator market(server, options);
  market.populate();
  std::map<BookShape, std::set<int>> seen;  // the markets each shape was seen in
  for (int step = 0; step < 600; ++step) {
    market.step();
    // All books are checked after each step, not just the stepped one, so a step that disturbs
    // another instrument's book is found.
    for (const auto& [code, levels] : books_of(server)) {
      SCOPED_TRACE(code + " after step " + std::to_string(step));
      const bool forex = qv::market_suffix_of(code) == "MD" &&
                         std::any_of(market.instruments().begin(), market.instruments().end(),
                                     [&](const GeneratedInstrument& g) {
                                       return g.code == code && g.forex();
                                     });
      const int bid_field = forex ? 176 : 74, ask_field = forex ? 177 : 76;
      // Every level, numbered from 0.
      ASSERT_EQ(levels.size(), options.depth_levels);
      for (std::size_t k = 0; k < levels.size(); ++k) ASSERT_EQ(number(levels[k], 15), double(k));
      // A market order is level 0's, with a size and no price; the priced
      // levels follow it, bids falling and asks rising, each with a size.
      const bool bid_order = number(levels[0], bid_field) == 0 && number(levels[0], 75) > 0;
      // Price 0 with a size above 0 is a market order; price 0 with size 0 is an empty level.
      // Without the size check, an empty side would count as a market order.
      const bool ask_order = number(levels[0], ask_field) == 0 && number(levels[0], 77) > 0;
      EXPECT_FALSE(bid_order && ask_order);
      for (const auto& [price_field, size_field, falling] :
           {std::tuple{bid_field, 75, true}, std::tuple{ask_field, 77, false}}) {
        // 0 means that no priced level has been met yet, so the first one has nothing to be
        // compared with.
        double last = 0;
        bool ended = false;
        // Skips level 0 where it holds a market order. For bids of 0, 1.00, 0.99 the check starts
        // at 1.00; from level 0 it would take the order's 0 for the end of the book.
        for (std::size_t k = (price_field == bid_field ? bid_order : ask_order) ? 1 : 0;
             k < levels.size(); ++k) {
          const double price = number(levels[k], price_field);
          if (price <= 0) {
            // Past the lowest bid there is: empty to the end.
            ended = true;
            EXPECT_EQ(number(levels[k], size_field), 0);
            continue;
          }
          // Empty levels may stand just at the end: 0.02, 0.01, 0 passes, while 0.02, 0, 0.01
          // fails at the last level.
          EXPECT_FALSE(ended);
          EXPECT_GT(number(levels[k], size_field), 0);
          if (last > 0) {
            // Strict on both sides, so one price on two levels fails.
            EXPECT_TRUE(falling ? price < last : price > last) << price << " after " << last;
          }
          last = price;
        }
      }
      const int m = qv::market_of_instrument(code);
      const double best_bid = number(levels[0], bid_field), best_ask = number(levels[0], ask_field);
      if (bid_order) seen[BookShape::kBidMarketOrder].insert(m);
      if (ask_order) seen[BookShape::kAskMarketOrder].insert(m);
      // Market orders are left out first, because their price of 0 would make the comparison of
      // best bid and best ask meaningless.
      if (!bid_order && !ask_order && best_bid > 0 && best_ask > 0 && best_bid > best_ask)
        seen[BookShape::kCrossed].insert(m);
    }
  }
  // Market orders in market 0 only; crossed books now and then anywhere.
  EXPECT_EQ(seen[BookShape::kBidMarketOrder], std::set<int>{qv::SI});
  EXPECT_EQ(seen[BookShape::kAskMarketOrder], std::set<int>{qv::SI});
  EXPECT_GT(seen[BookShape::kCrossed].size(), 1u);
}

TEST(MarketGenerator, ASizeStaysWithItsPriceAndTheLevelsMoveInOneMessage) {
  DataServer server;
  server.start();
  MarketGeneratorOptions options;
  options.instruments_per_market = 1;
  options.depth_levels = 20;
  options.market_order_every = 0;
  options.crossed_book_every = 0;
  MarketGenerator market(server, options);
  market.populate();
  // With market orders and crossed books switched off, the levels move with the price alone, so
  // the two snapshots can be matched price by price.
  const auto before = books_of(server);
  market.step();
  const auto after = books_of(server);
  // The stepped instrument is the one whose book changed.
  std::size_t changed = 0, kept = 0, moved = 0;
  for (const auto& [code, levels] : after) {
    if (levels == before.at(code)) continue;
    ++changed;
    // Whole thousandths serve as the key because prices computed in different ways may differ in
    // their last bits: 1.235 becomes 1235 either way.
    std::map<long long, double> sizes;  // bid prices in thousandths and their sizes
    for (const DataRow& row : before.at(code))
      sizes[std::llround(number(row, 74) * 1000)] = number(row, 75);
    for (const DataRow& row : levels) {
      const auto was = sizes.find(std::llround(number(row, 74) * 1000));
      // A price that has just entered the book has no earlier size to compare, and an empty level
      // has no price. Neither counts as kept or moved.
      if (was == sizes.end() || number(row, 74) <= 0) continue;
      (was->second == number(row, 75) ? kept : moved) += 1;
    }
  }
  EXPECT_EQ(changed, 1u);
  // Of the bids at prices that stayed, at most one changed its size.
  EXPECT_LE(moved, 1u);
  // If the price moves three ticks, 17 of the 20 bid prices are in both books, and one of them may
  // change its size, which leaves 16 kept.
  EXPECT_GT(kept, 10u);
}

TEST(MarketGenerator, ClimbingTradesLiftTheirInstrumentOnePlaceInItsMarketsMostActiveOrder) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 6;  // two indices and four others per market
  options.rank_climb_every = 1;
  MarketGenerator market(server, options);
  market.populate();
  std::size_t climbs = 0;
  for (int i = 0; i < 400; ++i) {
    const auto before = most_active(market);
    // Volumes are stored by position in instruments(). A step adds no instrument, so index k means
    // the same one before and after it.
    std::vector<long long> volumes;
    for (const GeneratedInstrument& g : market.instruments()) volumes.push_back(g.volume);
    market.step();
    const auto after = most_active(market);
    for (std::size_t k = 0; k < volumes.size(); ++k) {
      const GeneratedInstrument& g = market.instruments()[k];
      if (g.volume == volumes[k] || g.type == "I") continue;
      // The least volume above it before the trade (none: it led or tied).
      long long above = -1;
      bool tied = false;
      for (std::size_t j = 0; j < volumes.size(); ++j) {
        const GeneratedInstrument& other = market.instruments()[j];
        if (j == k || other.market != g.market || other.type == "I") continue;
        tied = tied || volumes[j] == volumes[k];
        // Finds the smallest volume greater than this one, the instrument's next target. The -1
        // means that none has been found yet.
        if (volumes[j] > volumes[k] && (above < 0 || volumes[j] < above)) above = volumes[j];
      }
      const auto& was = before.at(g.market);
      const auto& now = after.at(g.market);
      const auto place = [&](const std::vector<std::string>& order) {
        return std::find(order.begin(), order.end(), g.code) - order.begin();
      };
      SCOPED_TRACE(g.code + " at step " + std::to_string(i));
      // Just past the one above (and those tied with it), no further; a
      // clear leader trades as usual.
      if (above >= 0 || tied) {
        // The target is passed by 100 shares. From 500 with others at 800 and 1200 the volume
        // becomes 900; from 500 with another at 500 and none above, it becomes 600.
        EXPECT_EQ(g.volume, (above < 0 ? volumes[k] : above) + 100);
      }
      if (place(was) == 0) {
        EXPECT_EQ(place(now), 0);  // the leader stays ahead
      } else {
        // A lower index is a better place. The climb may cover more than one place where several
        // instruments share the volume that is passed.
        EXPECT_LT(place(now), place(was));
        ++climbs;
      }
    }
  }
  // Fewer than 400, as trades on an index or by a leader do not count as climbs.
  EXPECT_GT(climbs, 150u);

  // The most active order of the stand-in's own ranked list follows: the
  // volumes on the server are the generator's.
  for (const DataRow& row : server.records(0)) {
    const auto it = std::find_if(market.instruments().begin(), market.instruments().end(),
                                 [&](const auto& g) { return g.code == text_of(row, 30); });
    ASSERT_NE(it, market.instruments().end());
    EXPECT_EQ(number(row, 81), static_cast<double>(it->volume));
  }
}

TEST(MarketGenerator, StartedItMovesOnItsOwnUntilStopped) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 2;
  MarketGenerator market(server, options);
  market.populate();
  market.start(0);  // a still market
  EXPECT_EQ(market.steps(), 0u);
  market.start(2000);
  EXPECT_TRUE(qv::testing::WaitUntil([&] { return market.steps() >= 20; }));
  market.stop();
  // Read after stop(), when the thread adds no more steps. The record count below is exact as long
  // as no instrument has reached the limit beyond which old movements are removed.
  const std::size_t steps = market.steps();
  // Each step moves a trade, the best bid and the best ask.
  EXPECT_EQ(server.records(14).size(), 3 * steps);
  market.stop();  // idempotent
  EXPECT_EQ(market.steps(), steps);
}

}  // namespace
}  // namespace peers

namespace peers {
namespace {

TEST(MarketGenerator, MarriedDealsAndLargeTradesInBothHomeMarketsPassATradeFilter) {
  DataServer server;
  MarketGenerator market(server);
  market.populate();
  for (int i = 0; i < 200; ++i) market.step();
  // The market ticker's filter: married deals, a value of 500 K or a volume
  // of 200,000 shares.
  using qv::make_field_expr;
  // Any one of the three conditions is enough. The value is price times volume, so 250,000 shares
  // at 2.00 reach 500,000. The type is compared as the text "3" here and read as a number in the
  // count below.
  const qv::ExprPtr filter =
      ((make_field_expr(43) == qv::make_string_expr("3")) ||
       (make_field_expr(41) * make_field_expr(42) >= 500'000.0)) ||
      (make_field_expr(42) >= 200'000.0);
  for (long long home : {0LL, 1LL}) {
    SCOPED_TRACE(home);
    int married = 0;
    int large = 0;
    std::set<long long> markets;
    // The filter expression knows nothing of markets, so rows of other markets are kept out by the
    // scope alone.
    const RowFilter scoped = market_scope_filter(
        7, home, false, [&](const DataRow& row) { return row_matches(filter, row); });
    for (const DataRow& row : server.records(7)) {
      if (!scoped(row)) continue;
      markets.insert(qv::market_of_instrument(text_of(row, 30)));
      if (number(row, 43) == 3) ++married;
      if (number(row, 42) >= 200'000) ++large;
    }
    // Both kinds of deal alternate between the two markets. In 200 steps the sixth-step rule comes
    // round 33 times and the seventh-step rule 28 times, so each market gets several turns.
    EXPECT_GT(married, 0);
    EXPECT_GT(large, 0);
    EXPECT_EQ(markets, (std::set<long long>{home}));
  }
}

TEST(MarketGenerator, NewsItemsCarryTheSourcesAndTheirKeys) {
  DataServer server;
  MarketGeneratorOptions options;
  options.news_every = 1;
  MarketGenerator market(server, options);
  market.populate();
  // One item a step and the first from populate() make 17, enough for the eight sources to take
  // two turns each. All stay below the default limit on kept news.
  for (int i = 0; i < 16; ++i) market.step();
  std::map<std::string, std::string> key_of_source;
  for (const DataRow& row : server.records(6)) {
    // A source seen again overwrites its earlier key, so the map's size counts sources and not
    // items.
    key_of_source[text_of(row, 104)] = text_of(row, 106);
    EXPECT_NE(text_of(row, 105).find(':'), std::string::npos);
  }
  EXPECT_EQ(key_of_source.size(), 8u);
  EXPECT_EQ(key_of_source["SGXNet"], "SGX");
  EXPECT_EQ(key_of_source["Business Times Breaking News"], "BTO_S");
  EXPECT_EQ(key_of_source["Bursa Link"], "BursaAnn");
}

}  // namespace
}  // namespace peers

namespace peers {
namespace {

TEST(MarketGenerator, TradesCarrySentimentCodesThatChangeDuringTheDay) {
  DataServer server;
  MarketGeneratorOptions options;
  options.instruments_per_market = 2;
  // More than the 1500 steps, so no trade is removed and the codes of the first trades can still
  // be read at the end.
  options.trades_kept_per_instrument = 2000;
  MarketGenerator market(server, options);
  market.populate();
  std::set<long long> big, retail;
  for (int i = 0; i < 1500; ++i) {
    market.step();
    // Reading all trades after each step would be slow. As none is removed, a later reading
    // includes the earlier trades.
    if (i % 50 != 0) continue;
    for (const DataRow& row : server.records(7)) {
      big.insert(static_cast<long long>(number(row, 204)));
      retail.insert(static_cast<long long>(number(row, 203)));
    }
  }
  for (const auto* codes : {&big, &retail}) {
    // A trade without the field would read as -1 and fail the lower bound.
    for (long long c : *codes) EXPECT_TRUE(c >= 0 && c <= 3) << c;
    EXPECT_GE(codes->size(), 2u) << "the codes move with the day's trading";
  }
  // A code of 0 stands until enough shares have traded on either side, so the earliest trades must
  // show it.
  EXPECT_TRUE(retail.count(0)) << "too few trades at first";
}

}  // namespace
}  // namespace peers
