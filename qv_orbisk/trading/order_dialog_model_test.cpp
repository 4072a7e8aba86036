// The order dialogs' decisions without their windows: the checks in the order
// the user hears of them, the fields of each order type, the contracts of a
// product, the requests handed to the trade-hub client and the titles.
#include "qv_orbisk/trading/order_dialog_model.h"

#include <gtest/gtest.h>

#include <ctime>

#include "qv_orbisk/trading/text_block_markup.h"

namespace trading {
namespace {

// Builds a futures contract record for the tests. Family falls back to FKLI, while board and
// sector are fixed, so even the FCPO contract below carries the FKLI sector. The lot size stays at
// its default of 1 unless a case sets it.
OrderContract Contract(std::string code, std::string short_name, std::int64_t expiry,
                       double settlement, double open_interest, std::string family = "FKLI") {
  OrderContract c;
  c.code = std::move(code);
  c.short_name = std::move(short_name);
  // Reads c.code because the parameter was moved from two lines up. "FKLIH1.MD" gives "FKLIH1"; a
  // code without a dot is kept whole, since find then returns npos and substr takes everything.
  c.full_name = c.code.substr(0, c.code.find('.'));
  c.family = std::move(family);
  c.board = "FUT";
  c.sector = "FKLI";
  c.expiry_date = expiry;
  c.settlement_price = settlement;
  c.open_interest = open_interest;
  return c;
}

// Good entries of a limit order for the first account; each case spoils some.
NewOrderEntries GoodEntries() {
  NewOrderEntries e;
  e.has_contract = true;
  e.instrument = Contract("FKLIM1.MD", "FKLI 0621", 2000, 1500, 10);
  e.instrument.full_name = "FKLIM1";
  e.instrument.board = "FUT";
  e.instrument.sector = "FKLI";
  e.product = "FKLI";
  e.contract_text = "FKLI Jun 21";
  // Quantity and price are chosen to pass every check: 1500.5 lies on the 0.5 tick, and 3 x 1500.5
  // = 4,501.50 is far below the value that raises the second question. A case that spoils one
  // entry therefore sees only that entry's error.
  e.quantity_text = "3";
  // Key 1 is "Limit Order", which has no stop price, so stop_price can stay 0.
  e.order_type_key = 1;
  e.limit_price = 1500.5;
  e.has_client = true;
  e.client_text = "A123 - Alice";
  e.account_code = "A123";
  e.time_in_force = "Day";
  return e;
}

// Pins the order of the checks by spoiling several entries at once: the error that comes back must
// belong to the earliest bad one. The order is symbol, quantity, limit price, stop price, client.
TEST(OrderDialogModelTest, EntryErrorsComeInTheirOrder) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each changes only
    // the entries handed to it.
    void (*spoil)(NewOrderEntries&);
    std::string_view error;
  };
  const Case cases[] = {
      {"everything wrong: the symbol first",
       [](NewOrderEntries& e) {
         e.has_contract = false;
         e.quantity_text = "x";
         e.limit_price = 0;
         e.has_client = false;
       },
       kInvalidSymbol},
      {"then the quantity", [](NewOrderEntries& e) { e.quantity_text = "x"; e.limit_price = 0; },
       kInvalidQuantity},
      {"half a contract", [](NewOrderEntries& e) { e.quantity_text = "2.5"; }, kInvalidQuantity},
      {"a negative quantity", [](NewOrderEntries& e) { e.quantity_text = "-1"; }, kInvalidQuantity},
      {"zero", [](NewOrderEntries& e) { e.quantity_text = "0"; }, kInvalidQuantity},
      {"digits then text", [](NewOrderEntries& e) { e.quantity_text = "12abc"; }, kInvalidQuantity},
      {"then the price", [](NewOrderEntries& e) { e.limit_price = 0; e.has_client = false; },
       kInvalidPrice},
      {"stop limit 10 and 0",
       [](NewOrderEntries& e) {
         // Key 3 is "Stop Limit", which needs both prices. The limit price of 10 passes, so the
         // check goes on to the stop price.
         e.order_type_key = 3;
         e.limit_price = 10;
         e.stop_price = 0;
       },
       kInvalidStopPrice},
      {"stop limit 0 and 0: the price first",
       [](NewOrderEntries& e) {
         // The stop price is already 0 in the good entries, so both prices are bad here and the
         // limit price must be the one reported.
         e.order_type_key = 3;
         e.limit_price = 0;
       },
       kInvalidPrice},
      {"stop order without stop price",
       [](NewOrderEntries& e) { e.order_type_key = 2; e.limit_price = 0; }, kInvalidStopPrice},
      {"then the client", [](NewOrderEntries& e) { e.has_client = false; }, kInvalidClient},
      {"market order sends hidden zero prices",
       [](NewOrderEntries& e) { e.order_type_key = 0; e.limit_price = 0; }, ""},
      {"market limit accepts 0", [](NewOrderEntries& e) { e.order_type_key = 4; e.limit_price = 0; },
       ""},
      {"a spread's family is not the product: prices untested",
       [](NewOrderEntries& e) {
         // The price test runs only when the instrument's family equals the product. "FKLI SPREAD"
         // differs from "FKLI", so a limit price of 0 passes.
         e.instrument.family = "FKLI SPREAD";
         e.limit_price = 0;
       },
       ""},
      {"the product matches the family ignoring case",
       [](NewOrderEntries& e) {
         // The counterpart of the spread case: "fkli" still counts as the product "FKLI", so the
         // price is tested and 0 is refused.
         e.instrument.family = "fkli";
         e.limit_price = 0;
       },
       kInvalidPrice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh entries for each case, so what one case spoils can't leak into the next.
    NewOrderEntries e = GoodEntries();
    c.spoil(e);
    EXPECT_EQ(check_new_order(e, "Buy").error, c.error);
  }
}

// A fat finger: a price off the contract's tick, a quantity past the trading
// options' limit or no whole number of lots is refused at its field, naming
// what would do; an order worth more than the second limit is asked again.
TEST(OrderDialogModelTest, AFatFingerIsRefusedAtItsField) {
  struct Case {
    const char* name;
    void (*spoil)(NewOrderEntries&);
    // An owning string, because most cases expect the error followed by details. The bare
    // constants are string_views and need the explicit conversion seen in the last two cases.
    std::string error;
    OrderField field;
  };
  // The two prices offered are the tick multiples on either side of the entry: 1580.37 / 0.5 =
  // 3160.74, so steps 3160 and 3161 give 1,580.00 and 1,580.50.
  const Case cases[] = {
      {"off FKLI's tick of 0.5", [](NewOrderEntries& e) { e.limit_price = 1580.37; },
       "Invalid price! 1,580.37 is off the tick of 0.5; the nearest valid prices are 1,580.00 "
       "and 1,580.50.",
       OrderField::kLimitPrice},
      {"on the tick", [](NewOrderEntries& e) { e.limit_price = 1580.5; }, "", OrderField::kNone},
      {"a stop price off the tick",
       [](NewOrderEntries& e) {
         // A stop limit order keeps the good limit price of 1500.5, so the refusal can only come
         // from the stop price. 1499.9 / 0.5 = 2999.8, hence 1,499.50 and 1,500.00.
         e.order_type_key = 3;
         e.stop_price = 1499.9;
       },
       "Invalid stop price! 1,499.90 is off the tick of 0.5; the nearest valid prices are "
       "1,499.50 and 1,500.00.",
       OrderField::kStopPrice},
      {"FCPO trades in whole ringgit",
       [](NewOrderEntries& e) {
         // Product and family must change together; if they differed, the price would go untested
         // as for a spread. The contract's name remains FKLIM1, yet the tick becomes 1, so it
         // follows the product or family and not the name.
         e.product = e.instrument.family = "FCPO";
         e.limit_price = 3900.5;
       },
       "Invalid price! 3,900.50 is off the tick of 1; the nearest valid prices are 3,900.00 and "
       "3,901.00.",
       OrderField::kLimitPrice},
      {"a spread's price is not on the contracts' ticks",
       [](NewOrderEntries& e) {
         // 5.3 is no multiple of 0.5, but a family other than the product skips the tick test as
         // well as the test for zero.
         e.instrument.family = "FKLI SPREAD";
         e.limit_price = 5.3;
       },
       "", OrderField::kNone},
      {"99,999,999 lots", [](NewOrderEntries& e) { e.quantity_text = "99999999"; },
       "Invalid quantity! An order holds at most 10,000 lots (the trading options' limit).",
       OrderField::kQuantity},
      {"the limit itself", [](NewOrderEntries& e) { e.quantity_text = "10000"; e.limit_price = 50; },
       "", OrderField::kNone},
      {"a limit of the options",
       [](NewOrderEntries& e) {
         // The options' limit replaces the default of 10,000. The limit is inclusive, as the case
         // before shows with exactly 10,000, so 51 is the first quantity refused here.
         e.limits.max_quantity = 50;
         e.quantity_text = "51";
       },
       "Invalid quantity! An order holds at most 50 lots (the trading options' limit).",
       OrderField::kQuantity},
      {"no whole number of lots",
       [](NewOrderEntries& e) {
         // 150 is one and a half lots of 100. With the default lot size of 1 the same quantity
         // would pass this test.
         e.instrument.lot_size = 100;
         e.quantity_text = "150";
       },
       "Invalid quantity! The lot size is 100: 150 is no whole number of lots.",
       OrderField::kQuantity},
      {"the quantity before the price",
       [](NewOrderEntries& e) {
         // Both entries are bad, but only the quantity is reported, and the focus goes there too.
         e.quantity_text = "99999999";
         e.limit_price = 1580.37;
       },
       "Invalid quantity! An order holds at most 10,000 lots (the trading options' limit).",
       OrderField::kQuantity},
      {"no client", [](NewOrderEntries& e) { e.has_client = false; }, std::string(kInvalidClient),
       OrderField::kClient},
      {"no contract", [](NewOrderEntries& e) { e.has_contract = false; },
       std::string(kInvalidSymbol), OrderField::kContract},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewOrderEntries e = GoodEntries();
    c.spoil(e);
    // Text and field are read from one result, so the message and the entry to be focused are
    // known to agree.
    const OrderCheck check = check_new_order(e, "Buy");
    EXPECT_EQ(check.error, c.error);
    EXPECT_EQ(check.field, c.field);
  }
}

TEST(OrderDialogModelTest, AnOrderWorthMoreThanTheLimitIsAskedAgain) {
  NewOrderEntries e = GoodEntries();
  e.quantity_text = "666";  // 666 x 1,500.50 = 999,333.00
  EXPECT_EQ(check_new_order(e, "Buy").ask_again, "");
  // 700 x 1,500.50 = 1,050,350.00, the first value here above the default limit of 1,000,000. The
  // question is separate from the error: the order is still valid.
  e.quantity_text = "700";
  EXPECT_EQ(check_new_order(e, "Buy").ask_again,
            "The order's value is 1,050,350.00, above the 1,000,000.00 set in the trading "
            "options. Send it all the same?");
  // A market order is valued at the contract's settlement price.
  e.order_type_key = 0;
  // The limit price of 1500.5 is still in the entries, so the settlement price has to differ from
  // it: 700 x 1500 = 1,050,000.00 proves which one was used.
  e.instrument.settlement_price = 1500;
  EXPECT_EQ(check_new_order(e, "Buy").ask_again,
            "The order's value is 1,050,000.00, above the 1,000,000.00 set in the trading "
            "options. Send it all the same?");
  e.limits.ask_again_value = 2000000;
  EXPECT_EQ(check_new_order(e, "Buy").ask_again, "");

  TradeOrder order;
  order.ord_type_text = "Limit Order";
  // A replace has no contract record to look at. Description and order type are all that is set
  // here, and the 0.5 tick is still found.
  order.security_desc = "FKLIM1";
  const OrderCheck replace = check_replace_order(order, {"", "700", 1500.5, 0, false, {}});
  EXPECT_EQ(replace.error, "");
  EXPECT_NE(replace.ask_again, "");
  // 1490.3 / 0.5 = 2980.6, so the neighbours are steps 2980 and 2981: 1,490.00 and 1,490.50.
  const OrderCheck off_tick = check_replace_order(order, {"", "1", 1490.3, 0, false, {}});
  EXPECT_EQ(off_tick.field, OrderField::kLimitPrice);
  EXPECT_EQ(off_tick.error,
            "Invalid price! 1,490.30 is off the tick of 0.5; the nearest valid prices are "
            "1,490.00 and 1,490.50.");
}

TEST(OrderDialogModelTest, ANewOrderRequestCarriesTheEntriesAndTheContract) {
  NewOrderEntries e = GoodEntries();
  e.force_sell = true;
  const OrderCheck check = check_new_order(e, "Sell");
  // The request is meant to be used only when the error is empty, so the test stops here instead
  // of comparing fields of a refused order.
  ASSERT_EQ(check.error, "");
  const TradeOrderRequest& r = check.request;
  // The account code is sent, while the confirmation below shows the client box's text, "A123 -
  // Alice".
  EXPECT_EQ(r.account, "A123");
  EXPECT_EQ(r.quantity, "3");
  // The code sent is not the table key: a limit order has key 1 but goes out as "2".
  EXPECT_EQ(r.order_type_code, "2");
  // Requests carry plain numbers; the grouping and fixed decimals, as in "1,500.50", belong to the
  // confirmation alone.
  EXPECT_EQ(r.price, "1500.5");
  EXPECT_EQ(r.side_code, "2");
  EXPECT_EQ(r.symbol, "FKLI");
  EXPECT_EQ(r.time_in_force_text, "Day");
  // A price the order type doesn't use is still sent, as "0" and not as an empty text.
  EXPECT_EQ(r.stop_price, "0");
  EXPECT_EQ(r.security_desc, "FKLIM1");
  EXPECT_EQ(r.min_quantity, "0");
  EXPECT_EQ(r.security_type, "FUT");
  EXPECT_EQ(r.expiry_date, "");
  EXPECT_EQ(r.market_id, 5);
  EXPECT_TRUE(r.force_sell);
  const OrderConfirmation& c = check.confirmation;
  EXPECT_EQ(c.client, "A123 - Alice");
  EXPECT_EQ(c.quantity, "3.000");
  EXPECT_EQ(c.limit_price, "1,500.50");
  EXPECT_EQ(c.stop_price, "0.00");
  EXPECT_EQ(c.contract, "FKLI Jun 21");
  EXPECT_EQ(c.expiry, "");
  EXPECT_FALSE(c.replace);
}

TEST(OrderDialogModelTest, SideCodesAndGoodTillDate) {
  // Only the exact text "Buy" gives code "1". The comparison minds case, and any other text, the
  // empty one included, gives "2".
  for (const char* side : {"Sell", "buy", "", "BUY", "Hold"}) {
    EXPECT_EQ(check_new_order(GoodEntries(), side).request.side_code, "2") << side;
  }
  EXPECT_EQ(check_new_order(GoodEntries(), "Buy").request.side_code, "1");

  NewOrderEntries e = GoodEntries();
  // Months count from 1 here, unlike std::tm below, and single digits are padded: 5 March becomes
  // "20210305" and "05-03-2021".
  e.expiry = expiry_of_date(2021, 3, 5);
  EXPECT_EQ(e.expiry.send, "20210305");
  EXPECT_EQ(e.expiry.show, "05-03-2021");
  // The picker's date counts only for "Good Till Date (GTD)".
  EXPECT_EQ(check_new_order(e, "Buy").request.expiry_date, "");
  EXPECT_EQ(check_new_order(e, "Buy").confirmation.expiry, "");
  e.time_in_force = "Good Till Date (GTD)";
  EXPECT_EQ(check_new_order(e, "Buy").request.expiry_date, "20210305");
  EXPECT_EQ(check_new_order(e, "Buy").confirmation.expiry, "05-03-2021");
}

TEST(OrderDialogModelTest, PriceFieldsPerOrderType) {
  struct Case {
    const char* text;
    int key;
    OrderPriceFields fields;
  };
  const Case cases[] = {
      {"Market Order", 0, {false, false, false}}, {"Limit Order", 1, {true, false, true}},
      {"Stop Order", 2, {false, true, true}},     {"Stop Limit", 3, {true, true, true}},
      {"Market Limit", 4, {true, false, true}},   {"Iceberg", -1, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Follows the path the dialogs take, from text to key to fields. "Iceberg" is not in the
    // table, so its key of -1 shows both prices and the note.
    EXPECT_EQ(order_type_key(c.text), c.key);
    EXPECT_EQ(order_price_fields(c.key), c.fields);
  }
}

TEST(OrderDialogModelTest, SpreadPattern) {
  struct Case {
    const char* desc;
    bool spread;
  };
  // The whole text must match. "FCPO0H1" has one character too many, a trailing X spoils the
  // match, and "FKLIHX" lacks the year digit. The first four characters may include digits, as in
  // "F2LIZ9".
  const Case cases[] = {{"FKLIH1-FKLIM1", true},  {"FCPO0H1-FCPOM1", false},
                        {"FKLI H1-FKLIM1", false}, {"fkliH1-fkliM1", false},
                        {"FKLIH1", false},         {"FKLIH1-FKLIM1X", false},
                        {"", false},               {"F2LIZ9-F2LIH0", true},
                        {"FKLIH1 FKLIM1", false},  {"FKLIHX-FKLIM1", false}};
  for (const Case& c : cases) EXPECT_EQ(is_spread_description(c.desc), c.spread) << c.desc;
}

TEST(OrderDialogModelTest, ContractsOfAProduct) {
  // Listed out of expiry order (300, 100, 200) so that the sorting shows. UNITY shares June's
  // settlement price and open interest, so it would also match the continuous contract if it were
  // listed.
  const std::vector<OrderContract> three = {
      Contract("FKLIU1.MD", "FKLI 0921", 300, 1490, 70),
      Contract("FKLIH1.MD", "FKLI 0321", 100, 1510, 90),
      Contract("FKLIM1.MD", "FKLI 0621", 200, 1500, 80),
      Contract("FCPOH1.MD", "FCPO 0321", 50, 3000, 5, "FCPO"),
      // Of the family, but named like no contract: never an empty item.
      Contract("UNITY.MD", "UNITY", 0, 1500, 80),
  };
  std::vector<OrderContract> with_cc = three;
  // The continuous contract carries June's figures, 1500 and 80, which is how June comes to be
  // selected. It is never an item itself.
  with_cc.push_back(Contract("FKLI-CC.MD", "FKLI 0621", 0, 1500, 80));

  ContractChoice choice = contracts_of_product("FKLI", with_cc);
  // Stops the test on a wrong count, because the items are indexed next.
  ASSERT_EQ(choice.items.size(), 3u);
  EXPECT_EQ(choice.items[0].first, "FKLI Mar 21");
  EXPECT_EQ(choice.items[1].first, "FKLI Jun 21");
  EXPECT_EQ(choice.items[1].second, "FKLIM1.MD");
  EXPECT_EQ(choice.items[2].first, "FKLI Sep 21");
  // The index counts the sorted items, not the input: June is third in the input but second by
  // expiry.
  EXPECT_EQ(choice.selected, 1);

  // Without the continuous contract, or with one the data cache holds no
  // figures of (nobody subscribed to the contracts, so each has 0 and 0 and
  // would match it): the nearest contract that still trades, not the last.
  std::vector<OrderContract> unpriced;
  // Taken by value, so clearing the figures leaves with_cc intact for the last case below.
  for (OrderContract c : with_cc) {
    c.settlement_price = 0;
    c.open_interest = 0;
    unpriced.push_back(c);
  }
  struct Case {
    const char* name;
    const std::vector<OrderContract>* market;
    std::int64_t now;
    int selected;
  };
  // With expiries of 100, 200 and 300, a time of 150 skips March and picks June. At 200 June still
  // counts, since only an expiry before the given time is passed over; at 400 none is left.
  // Matching figures win regardless of expiry.
  const Case cases[] = {
      {"no continuous contract", &three, 0, 0},
      {"one without figures", &unpriced, 0, 0},
      {"March has expired", &unpriced, 150, 1},
      {"on June's last day", &unpriced, 200, 1},
      {"all have expired", &unpriced, 400, -1},
      {"figures name June, whatever the date", &with_cc, 400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    choice = contracts_of_product("FKLI", *c.market, c.now);
    // Expired contracts stay in the list; the time affects only the selection.
    EXPECT_EQ(choice.items.size(), 3u);
    EXPECT_EQ(choice.selected, c.selected);
  }
  // Nothing selected: sending says so.
  NewOrderEntries e = GoodEntries();
  e.has_contract = contracts_of_product("FKLI", unpriced, 400).selected >= 0;
  EXPECT_EQ(check_new_order(e, "Buy").error, kInvalidSymbol);

  EXPECT_TRUE(contracts_of_product("FGLD", with_cc).items.empty());
}

TEST(OrderDialogModelTest, ReplaceChecksTheOrderItChanges) {
  TradeOrder order;
  order.account = "A123";
  order.order_id = "H7";
  order.ord_type_text = "Limit Order";
  order.side_text = "Sell";
  order.symbol = "FKLI";
  order.time_in_force_text = "Good Till Date (GTD)";
  order.security_desc = "FKLIM1";
  order.min_qty = "0";
  order.security_type = "FUT";
  std::tm noon{};
  // std::tm counts years from 1900 and months from 0, so 121, 2 and 5 mean 5 March 2021.
  noon.tm_year = 121;
  noon.tm_mon = 2;
  noon.tm_mday = 5;
  // Noon with the daylight-saving flag at -1 lets mktime work out the offset and keeps the time
  // well away from midnight, so the local date is 5 March in whatever zone the test runs.
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  order.expire_date = std::mktime(&noon);

  ReplaceEntries e{"A123 - Alice", "4", 1490, 0, true, {}};
  OrderCheck check = check_replace_order(order, e);
  ASSERT_EQ(check.error, "");
  EXPECT_EQ(check.request.quantity, "4");
  EXPECT_EQ(check.request.order_type_code, "2");
  EXPECT_EQ(check.request.side_code, "2");
  // The replace entries hold no date; the expiry comes from the order being changed.
  EXPECT_EQ(check.request.expiry_date, "20210305");
  EXPECT_EQ(check.request.market_id, 5);
  EXPECT_EQ(check.confirmation.expiry, "05-03-2021");
  EXPECT_EQ(check.confirmation.contract, "FKLIM1");
  EXPECT_TRUE(check.confirmation.replace);

  struct Case {
    const char* name;
    std::string desc, type, quantity;
    double limit, stop;
    std::string_view error;
  };
  // Every non-zero price is 10, which lies on the 0.5 tick, so no tick error gets in the way. The
  // first three cases differ only in the description: a strict spread pattern is what lets a price
  // of 0 through.
  const Case cases[] = {
      {"a spread goes with price 0", "FKLIH1-FKLIM1", "Limit Order", "1", 0, 0, ""},
      {"a blank is no spread", "FKLIH1 -FKLIM1", "Limit Order", "1", 0, 0, kInvalidPrice},
      {"lower case is no spread", "fkliH1-fkliM1", "Limit Order", "1", 0, 0, kInvalidPrice},
      {"half a contract", "FKLIM1", "Limit Order", "2.5", 10, 0, kInvalidQuantity},
      {"stop limit 10 and 0", "FKLIM1", "Stop Limit", "1", 10, 0, kInvalidStopPrice},
      {"an order type nobody knows", "FKLIM1", "Iceberg", "1", 10, 10, kUnknownOrderType},
      {"its quantity is checked first", "FKLIM1", "Iceberg", "x", 10, 10, kInvalidQuantity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order is shared by all cases, so each one must set both description and type before the
    // check.
    order.security_desc = c.desc;
    order.ord_type_text = c.type;
    EXPECT_EQ(check_replace_order(order, {"", c.quantity, c.limit, c.stop, false, {}}).error, c.error);
  }
}

TEST(OrderDialogModelTest, CancelSideCodes) {
  TradeOrder order;
  order.account = "A123";
  order.order_id = "H7";
  order.symbol = "FKLI";
  order.security_desc = "FKLIM1";
  order.security_type = "FUT";
  // Spelling out std::pair once gives the braced list its element type; the other pairs convert to
  // it. The side rule is the same as for new orders: only "Buy" gives "1".
  for (const auto& [side, code] : {std::pair{"Sell", "2"}, {"Buy", "1"}, {"buy", "2"}, {"", "2"}}) {
    order.side_text = side;
    // The transaction id is passed in separately, while the order id comes from the order; the
    // request carries both.
    const TradeCancelRequest r = cancel_request_of(order, "CL1");
    EXPECT_EQ(r.side_code, code) << side;
    EXPECT_EQ(r.cl_ord_id, "CL1");
    EXPECT_EQ(r.order_id, "H7");
    EXPECT_EQ(r.security_desc, "FKLIM1");
  }
}

TEST(OrderDialogModelTest, TitlesAndCaptions) {
  EXPECT_EQ(side_caption_markup("Buy"), "<TextBlock><Run Foreground='Green'>Buy</Run></TextBlock>");
  EXPECT_EQ(side_caption_markup("Sell"), "<TextBlock><Run Foreground='Red'>Sell</Run></TextBlock>");
  // Only the side caption is coloured by side. The replace, cancel and confirm titles are red even
  // for a buy.
  EXPECT_EQ(replace_title_markup("Buy"),
            "<TextBlock><Run Foreground='Red'>Replace Buy</Run></TextBlock>");
  EXPECT_EQ(cancel_title_markup("Sell"),
            "<TextBlock><Run Foreground='Red'>Cancel Sell</Run></TextBlock>");
  // The title ignores the case of the side and writes it in its own spelling, so "bUY" reads
  // "Confirm Buy?".
  EXPECT_EQ(confirm_title_markup("bUY", false),
            "<TextBlock><Run Foreground='Red'>Confirm Buy?</Run></TextBlock>");
  // With the replace flag set, the title doesn't name the side.
  EXPECT_EQ(confirm_title_markup("Buy", true),
            "<TextBlock><Run Foreground='Red'>Confirm Replace?</Run></TextBlock>");
  EXPECT_EQ(confirm_title_markup("", false),
            "<TextBlock><Run Foreground='Red'>Confirm Sell?</Run></TextBlock>");
  // An order's texts are shown as text, never read as markup.
  EXPECT_EQ(text_block_to_pango(cancel_title_markup("<b>&amp")),
            "<span foreground=\"#FF0000\">Cancel &lt;b&gt;&amp;amp</span>");
  // An account without id and name leaves just the separator.
  EXPECT_EQ(client_label_of({}), " - ");
}

}  // namespace
}  // namespace trading
