/*
 * Checks the row rules on plain records, without a grid or a merger: what a row shows, how action
 * and status texts are styled, which statuses each tab keeps, how keywords filter and how leading
 * numbers are parsed. The row and keyword tests start from one sample order and account and change
 * only the fields they are about. Most tests are tables of cases, with a trace that names the
 * failing entry.
 */
#include "qv_orbisk/trading/order_rows.h"

#include <gtest/gtest.h>

namespace trading {
namespace {

// The match, minimum, stop, total and balance fields are left unset, as is the remark. Tests rely
// on this for the "0" texts and for an alert that is off, so filling one in here can break them.
TradeOrder sample_order() {
  TradeOrder o;
  o.account = "A1";
  o.cl_ord_id = "T100";
  o.security_desc = "FKLIH1";
  o.security_id = "FKLIH1";
  o.side_text = "Buy";
  o.ord_type_text = "Limit";
  o.time_in_force_text = "Day";
  o.status_text = "New";
  o.order_qty = "3";
  o.price = "1580.50";
  o.order_id = "O7";
  o.exec_id = "E9";
  o.transact_time = 1'600'000'000;
  o.expire_date = 1'600'100'000;
  o.security_exchange = "MDEX";
  o.executor = "dealer1";
  o.force_sell = "N";
  return o;
}

// The id differs from the order's own `account` value "A1", so a row that showed the order's field
// instead of the record's would be noticed.
TradeAccount sample_account() {
  TradeAccount a;
  a.account_id = "ACC-1";
  a.client_name = "Tan Ah Kow";
  return a;
}

TEST(OrderRowTest, ValuesComeFromTheOrderAndItsAccount) {
  const OrderRow row = build_order_row(sample_order(), sample_account(), "FKLI 0321");
  EXPECT_EQ(row.texts[kColKey], "T100-FKLIH1");
  EXPECT_FALSE(row.alert);
  EXPECT_EQ(row.texts[kColClientName], "Tan Ah Kow");
  EXPECT_EQ(row.texts[kColAccountId], "ACC-1");
  // The month comes from the digits of the short name: 03 and 21 in "FKLI 0321" read as "Mar 21".
  EXPECT_EQ(row.texts[kColSymbol], "FKLI Mar 21");
  EXPECT_EQ(row.texts[kColFullName], "FKLIH1");
  EXPECT_EQ(row.texts[kColAction], "Buy");
  EXPECT_EQ(row.texts[kColStatus], "New");
  // Prices keep the hub's text, trailing zero and all; empty ones read "0".
  EXPECT_EQ(row.texts[kColOrderPrice], "1580.50");
  // The sample order has no last quantity and no stop price, so both columns fall back to "0".
  EXPECT_EQ(row.texts[kColMatchQty], "0");
  EXPECT_EQ(row.texts[kColStopPrice], "0");
  EXPECT_EQ(row.texts[kColTransactionId], "T100");
  EXPECT_EQ(row.transact_time, 1'600'000'000);
  EXPECT_EQ(row.expire_date, 1'600'100'000);
  // The sample order sets no currency; the row builder supplies this text as a constant.
  EXPECT_EQ(row.texts[kColCurrency], "MYR");
  EXPECT_EQ(row.texts[kColForceSell], "N");
}

TEST(OrderRowTest, EdgeCases) {
  struct Case {
    const char* name;
    std::string price;
    std::string remark;
    std::string short_name;
    std::string want_price;
    std::string want_remark;
    bool want_alert;
    std::string want_symbol;
  };
  // The single-space case pins two rules at once: the alert looks at the raw remark and is on,
  // while the shown text is trimmed and ends up empty. The unknown instrument has an empty short
  // name and reads "-".
  const Case cases[] = {
      {"empty price", "", "", "FKLI 0321", "0", "", false, "FKLI Mar 21"},
      {"single-space remark", "2.10", " ", "FKLI 0321", "2.10", "", true, "FKLI Mar 21"},
      {"remark trimmed", "1", "  late fill \t", "FKLI 0321", "1", "late fill", true,
       "FKLI Mar 21"},
      {"unknown instrument", "1", "", "", "1", "", false, "-"},
      {"spread", "1", "", "FKLI 0321-0621", "1", "", false, "FKLI Mar 21-Jun 21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so a price or remark set by one does not carry over into the
    // next.
    TradeOrder order = sample_order();
    order.price = c.price;
    order.remark = c.remark;
    const OrderRow row = build_order_row(order, sample_account(), c.short_name);
    EXPECT_EQ(row.texts[kColOrderPrice], c.want_price);
    EXPECT_EQ(row.texts[kColRemark], c.want_remark);
    EXPECT_EQ(row.alert, c.want_alert);
    EXPECT_EQ(row.texts[kColSymbol], c.want_symbol);
    EXPECT_EQ(row.texts[kColCurrency], "MYR");
  }
}

TEST(OrderRowTest, ActionAndStatusStyles) {
  struct Case {
    const char* text;
    TradeTextStyle style;
  };
  // The last three entries expect the default style: "New" is not in the style table, "buy"
  // differs in case and the empty text matches nothing.
  const Case cases[] = {
      {"Rejected", {6, 0, true}},  {"Filled", {5, 0, true}},  {"Partially Filled", {5, 0, true}},
      {"Expired", {1, 125, true}}, {"Cancelled", {1, 0, true}}, {"Buy", {5, 0, true}},
      {"Sell", {6, 0, true}},      {"New", {1, 0, false}},    {"buy", {1, 0, false}},
      {"", {1, 0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trade_text_style(c.text), c.style);
  }
}

TEST(OrderRowTest, TabsKeepTheirStatusSets) {
  struct Case {
    const char* status;
    bool all, active, filled, cancelled, cancellable;
  };
  // "Partially Filled" is the one status that both the active and the filled tab keep. "Pending
  // New", "Rejected" and the lower-case "new" belong to no status tab, yet still appear where
  // every status is kept.
  const Case cases[] = {
      {"New", true, true, false, false, true},
      {"Replaced", true, true, false, false, true},
      {"Partially Filled", true, true, true, false, true},
      {"Filled", true, false, true, false, false},
      {"Cancelled", true, false, false, true, false},
      {"Expired", true, false, false, true, false},
      {"Pending New", true, false, false, false, false},
      {"Rejected", true, false, false, false, false},
      {"new", true, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(tab_keeps_status(0, c.status), c.all);
    EXPECT_EQ(tab_keeps_status(7, c.status), c.all);  // a tab the user added
    EXPECT_EQ(tab_keeps_status(1, c.status), c.active);
    EXPECT_EQ(tab_keeps_status(2, c.status), c.filled);
    EXPECT_EQ(tab_keeps_status(3, c.status), c.cancelled);
    // In each case here the expected value equals the one for tab 1, which ties the two separately
    // written status lists together.
    EXPECT_EQ(is_cancellable_status(c.status), c.cancellable);
  }
}

TEST(OrderRowTest, KeywordFilter) {
  TradeOrder order = sample_order();
  // The sample order has no remark, so the remark cases need one set here.
  order.remark = "client asked for a late fill";
  const TradeAccount account = sample_account();
  struct Case {
    int field;
    const char* keyword;
    bool passes;
  };
  // Fields with fixed texts need the whole keyword in the same case, so "Da" fails against "Day"
  // and "buy" against "Buy". The others look for a part in any case: "t1" finds "T100". The last
  // four entries pass because the field is `kFilterNone`, the keyword is empty or the field number
  // is outside the list.
  const Case cases[] = {
      {kFilterClientName, "ah kow", true},  {kFilterClientName, "lim", false},
      {kFilterAccountId, "acc", true},      {kFilterSymbol, "fkli", true},
      {kFilterAction, "Buy", true},         {kFilterAction, "buy", false},
      {kFilterOrderType, "Limit", true},    {kFilterDuration, "Da", false},
      {kFilterStatus, "New", true},         {kFilterStatus, "new", false},
      {kFilterTransactionId, "t1", true},   {kFilterExecutor, "DEALER", true},
      {kFilterRemark, "LATE FILL", true},   {kFilterRemark, "early", false},
      {kFilterNone, "anything", true},      {kFilterStatus, "", true},
      {42, "anything", true},               {-1, "anything", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.keyword);
    EXPECT_EQ(order_passes_filter(order, account, c.field, c.keyword), c.passes);
  }
}

// Covers text after the number, leading blanks with a sign, and the two ways to get 0: no number
// at the start and no text at all.
TEST(OrderRowTest, ParseDoubleTakesTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(parse_double("12.5kg"), 12.5);
  EXPECT_DOUBLE_EQ(parse_double("  -3"), -3.0);
  EXPECT_DOUBLE_EQ(parse_double("kg"), 0.0);
  EXPECT_DOUBLE_EQ(parse_double(""), 0.0);
}

}  // namespace
}  // namespace trading
