#include "peers/data_server/market_generator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "lib_qv_protocol/base/market.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "testing/wait.h"

namespace peers {
namespace {

double number(const DataRow& row, int field) {
  const qv::FieldValue* value = find_field(row, field);
  return value ? qv::field_value_to_double(*value) : -1;
}

std::string text_of(const DataRow& row, int field) {
  const qv::FieldValue* value = find_field(row, field);
  return value ? qv::field_value_to_string(*value) : std::string();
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
    EXPECT_GT(number(row, 47), 0) << code;  // a previous close
    EXPECT_FALSE(text_of(row, 32).empty()) << code;
  }
  EXPECT_EQ(per_market.size(), MarketGenerator::markets().size());
  for (const auto& [suffix, count] : per_market) EXPECT_EQ(count, 12) << suffix;
  EXPECT_EQ(types, (std::set<std::string>{"F", "I", "S", "W", "X"}));
  EXPECT_EQ(server.records(4).size(), server.records(0).size());
  EXPECT_FALSE(server.records(16).empty());
  EXPECT_EQ(server.records(6).size(), 1u);

  // Each book: five levels, bids below asks, the bids falling and the asks rising.
  std::map<std::string, std::map<long long, std::pair<double, double>>> books;
  for (const DataRow& row : server.records(3)) {
    const double bid = number(row, 74) >= 0 ? number(row, 74) : number(row, 176);
    const double ask = number(row, 76) >= 0 ? number(row, 76) : number(row, 177);
    books[text_of(row, 30)][static_cast<long long>(number(row, 15))] = {bid, ask};
  }
  EXPECT_EQ(books.size(), server.records(0).size());
  for (const auto& [code, levels] : books) {
    ASSERT_EQ(levels.size(), 5u) << code;
    for (std::size_t level = 1; level < 5; ++level) {
      EXPECT_LE(levels.at(level).first, levels.at(level - 1).first) << code;
      EXPECT_GT(levels.at(level).second, levels.at(level - 1).second) << code;
    }
    EXPECT_LT(levels.at(0).first, levels.at(0).second) << code;
  }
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
    const double prev = number(row, 47);
    const double price = number(row, 41);
    EXPECT_GE(price, prev * 0.7 - 1e-9);
    EXPECT_LE(price, prev * 1.3 + 1e-9);
    if (number(row, 81) > 0) {
      EXPECT_LE(number(row, 83), price);
      EXPECT_GE(number(row, 82), price);
      EXPECT_GT(number(row, 80), 0);
    }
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
  const std::size_t steps = market.steps();
  EXPECT_EQ(server.records(14).size(), steps);  // one quote movement per step
  market.stop();  // idempotent
  EXPECT_EQ(market.steps(), steps);
}

}  // namespace
}  // namespace peers
