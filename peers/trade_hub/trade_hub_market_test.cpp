#include "peers/trade_hub/trade_hub_market.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace peers {
namespace {

struct DemoHub {
  TradeHub hub{[] {
    TradeHubOptions options;
    options.pass_phrase = "phrase";
    return options;
  }()};
  DemoHub() {
    hub.add_user("demo", "trade", {"D1001", "D1002"});
    hub.add_demo_orders("demo");
  }
  // An order as the book's are, with the contract's code (tag 48); or as the
  // terminal sends one, with none and the contract's full name (tag 107),
  // which the data server gives as the contract's code.
  void place(const std::string& id, const char* side, const char* type, const char* price,
             long long quantity, bool as_the_terminal = false) {
    TradeHubOrder order;
    order.user_id = "demo";
    order.account = "D1001";
    order.cl_ord_id = id;
    order.symbol = "FKLI";
    order.security_id = as_the_terminal ? "" : "FKLIH7";
    order.security_desc = as_the_terminal ? "FKLIH7" : "FKLI 0327";
    order.side = side;
    order.type = type;
    order.price = price;
    order.quantity = quantity;
    order.status = "0";
    hub.add_order(order);
  }
  TradeHubOrder find(const std::string& id) {
    for (const TradeHubOrder& o : hub.orders("demo"))
      if (o.cl_ord_id == id) return o;
    return {};
  }
};

TEST(TradeHubBook, EveryFilledOrderOfTheDemoBookCarriesItsMatchedQuantityAndPrice) {
  DemoHub demo;
  int filled = 0;
  for (const TradeHubOrder& o : demo.hub.orders("demo")) {
    if (o.filled == 0) continue;
    ++filled;
    EXPECT_GT(o.last_quantity, 0) << o.cl_ord_id;
    EXPECT_FALSE(o.last_price.empty()) << o.cl_ord_id;
  }
  EXPECT_GE(filled, 2);
}

// Session orders meet the market at a price they allow; the demo's book and
// orders whose price the market does not reach stay as they are.
TEST(TradeHubMarket, ASessionOrderFillsAtTheMarketPriceItsLimitAllows) {
  DemoHub demo;
  TradeHubMarket market(demo.hub, "demo");
  market.set_price("FKLIH7.MD", 1580.0);
  demo.place("S-BUY-LOW", "1", "2", "1500.0", 4);  // below the market: waits
  demo.place("S-SELL-HIGH", "2", "2", "1700.0", 2);  // above the market: waits
  EXPECT_FALSE(market.fill_one());
  demo.place("S-BUY", "1", "2", "1600.0", 4);
  ASSERT_TRUE(market.fill_one());
  TradeHubOrder buy = demo.find("S-BUY");
  EXPECT_EQ(buy.filled, 2);
  EXPECT_EQ(buy.status, "1");
  EXPECT_EQ(buy.last_quantity, 2);
  const double price = std::atof(buy.last_price.c_str());
  EXPECT_LE(price, 1600.0);
  EXPECT_NEAR(price, 1580.0, 2.0);
  ASSERT_TRUE(market.fill_one());
  ASSERT_TRUE(market.fill_one());
  buy = demo.find("S-BUY");
  EXPECT_EQ(buy.filled, 4);
  EXPECT_EQ(buy.status, "2");
  EXPECT_EQ(demo.find("S-BUY-LOW").filled, 0);
  EXPECT_EQ(demo.find("S-SELL-HIGH").filled, 0);
  EXPECT_FALSE(market.fill_one());
}

// The terminal's order names its contract by the full name only: it fills
// at that contract's market price, not at its own limit.
TEST(TradeHubMarket, AnOrderWithoutAContractCodeFillsAtItsContractsMarketPrice) {
  DemoHub demo;
  TradeHubMarket market(demo.hub, "demo");
  market.set_price("FKLIH7.MD", 2181.0);
  demo.place("S-TERMINAL", "1", "2", "2300.0", 2, true);
  ASSERT_TRUE(market.fill_one());
  const TradeHubOrder buy = demo.find("S-TERMINAL");
  EXPECT_EQ(buy.filled, 1);
  EXPECT_NEAR(std::atof(buy.last_price.c_str()), 2181.0, 2.0) << buy.last_price;
}

TEST(TradeHubMarket, WhatAnOrderAllows) {
  struct Case {
    const char* side;
    const char* type;
    const char* price;
    double market;
    bool fills;
  };
  const Case cases[] = {
      {"1", "2", "100.0", 99.9, true},   {"1", "2", "100.0", 100.0, true},
      {"1", "2", "100.0", 100.1, false}, {"2", "2", "100.0", 100.1, true},
      {"2", "2", "100.0", 99.9, false},  {"1", "1", "", 250.0, true},
      {"2", "K", "", 1.0, true},         {"1", "2", "", 1.0, false},
  };
  for (const Case& c : cases) {
    TradeHubOrder order;
    order.side = c.side;
    order.type = c.type;
    order.price = c.price;
    EXPECT_EQ(TradeHubMarket::allows(order, c.market), c.fills)
        << c.side << " " << c.type << " " << c.price << " at " << c.market;
  }
}

}  // namespace
}  // namespace peers
