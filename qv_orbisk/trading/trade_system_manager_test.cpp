// The client's dispatch, reply handlers, requests and flags, without a hub:
// frames go in through DispatchMessage as the reader would hand them over.
#include "qv_orbisk/trading/trade_system_manager.h"

#include <gtest/gtest.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/trading/trade_client_fixture.h"

namespace trading {
namespace {

using testing::RecordingUi;
using testing::TradeClientTest;

// Each string in `records` is one record of tag=value fields joined by "|". Going through
// build_trade_frame gives DispatchMessage the real framing, so the tests below only spell out the
// fields.
std::string frame(const std::string& type, const std::vector<std::string>& records) {
  return build_trade_frame(type, records);
}

// Adds a shorthand for execution reports to the shared fixture, which supplies the client, the
// recording listener, the fake windows and the dispatcher used below.
class TradeDispatchTest : public TradeClientTest {
 protected:
  // One record per frame, so each call also counts as one notification; the event count at the end
  // of the next test relies on that.
  void Report(const std::string& record) { client_->DispatchMessage(frame("8", {record})); }
};

TEST_F(TradeDispatchTest, ExecutionReportsBuildAndMergeTheOrderList) {
  // The steps run in order against the same client, and each check builds on what the earlier
  // records left behind. Moving or removing a step changes the expected values of the later ones.
  struct Step {
    const char* record;
    // What the first order looks like after the step.
    std::function<void(const TradeOrder&)> check;
  };
  const Step steps[] = {
      {"11=X1|107=DESC|40=3|44=12.5|54=1|59=1|39=0|150=0|38=100|14=300|58=rejected by hub",
       [](const TradeOrder& o) {
         EXPECT_EQ(o.price, "0");  // a stop order shows no price
         EXPECT_EQ(o.ord_type_text, "Stop Order");
         EXPECT_EQ(o.side_text, "Buy");
         EXPECT_EQ(o.time_in_force_text, "Good Till Cancel (GTC)");
         EXPECT_EQ(o.status_text, "New");
         EXPECT_EQ(o.cum_qty, "300");  // a new order takes what it is given
         // The stored remark ends with a space after the text. The comparison is exact, so the
         // space belongs to the expected value.
         EXPECT_EQ(o.remark, "rejected by hub ");
       }},
      // Without "40" the price is taken; "14" with status New is not.
      {"11=X1|107=DESC|44=12.5|14=500|39=0",
       [](const TradeOrder& o) {
         EXPECT_EQ(o.price, "12.5");
         EXPECT_EQ(o.cum_qty, "300");
         EXPECT_EQ(o.ord_type_text, "Stop Order");
         EXPECT_EQ(o.remark, "");  // neither "103" nor "58": the remark is cleared
       }},
      // An empty "107" updates the first order of that id; unknown codes change nothing.
      {"11=X1|14=300|39=1|40=5|54=3|59=9|103=partly|60=20240315-09:30:15.123",
       [](const TradeOrder& o) {
         EXPECT_EQ(o.security_desc, "DESC");
         EXPECT_EQ(o.cum_qty, "300");
         EXPECT_EQ(o.status_text, "Partially Filled");
         EXPECT_EQ(o.ord_type_text, "Stop Order");
         EXPECT_EQ(o.side_text, "Buy");
         EXPECT_EQ(o.time_in_force_text, "Good Till Cancel (GTC)");
         EXPECT_EQ(o.remark, "partly ");
         // The hub's time is read as eight hours ahead of UTC and cut to whole seconds:
         // 09:30:15.123 becomes 01:30:15 UTC on 15 March 2024, which is 1710466215.
         EXPECT_EQ(o.transact_time, 1710466215);
       }},
      // A time that does not parse keeps the known one; "58" after "103" wins.
      {"11=X1|107=DESC|60=garbage|103=a|58=b|39=2|14=1000",
       [](const TradeOrder& o) {
         EXPECT_EQ(o.transact_time, 1710466215);
         EXPECT_EQ(o.remark, "b ");
         EXPECT_EQ(o.cum_qty, "1000");
         EXPECT_EQ(o.status_text, "Filled");
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.record);
    Report(step.record);
    const TradeOrderList orders = client_->GetOrders();
    // A size of one shows that the record was merged into the known order and not appended. It
    // must be an ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(orders.size(), 1u);
    step.check(orders.front());
  }
  // Another description of the same id is another order; so is another id.
  Report("11=X1|107=OTHER|39=0");
  Report("11=X2|107=DESC|39=0");
  // The three orders are X1/DESC from the steps, X1/OTHER and X2/DESC: both identifiers together
  // form the key.
  EXPECT_EQ(client_->GetOrders().size(), 3u);
  EXPECT_EQ(client_->FindOrder("X1", "OTHER").security_desc, "OTHER");
  const TradeOrder unknown = client_->FindOrder("NOPE", "DESC");
  EXPECT_EQ(unknown, TradeOrder{});
  // Four steps and two further reports make six frames, hence six events. The listener's last
  // snapshot must then equal what the accessor returns.
  EXPECT_EQ(listener_.events.size(), 6u);
  EXPECT_EQ(listener_.orders(), client_->GetOrders());
}

TEST_F(TradeDispatchTest, PositionRepliesAddRowsAndNotifyOncePerFrame) {
  // Three records in one frame give a single "T" event but only two rows, because the record that
  // carries "58" instead of position data adds none.
  client_->DispatchMessage(
      frame("T", {"55=A|107=AA|5023=0|5032=1.5|5030=9", "55=B|5020=3", "55=C|58=No position"}));
  ASSERT_EQ(listener_.events.items(), std::vector<std::string>{"T"});
  ASSERT_EQ(listener_.closed().size(), 2u);
  EXPECT_EQ(listener_.closed()[0].avg_buy, "1.5");
  EXPECT_EQ(listener_.closed()[0].avg_price, "");  // "5030" is an active position's tag
  EXPECT_EQ(listener_.closed()[1].profit_loss, "3");

  // The same tags mean something else under type "O": "5032" is ignored and "5030" fills the
  // average price, the reverse of the "T" rows above.
  client_->DispatchMessage(frame("O", {"55=A|5032=1.5|5030=2|5031=2.1|5021=-4"}));
  ASSERT_EQ(listener_.active().size(), 1u);
  EXPECT_EQ(listener_.active()[0].avg_buy, "");
  EXPECT_EQ(listener_.active()[0].avg_price, "2");
  EXPECT_EQ(listener_.active()[0].profit_loss, "-4");

  // A second frame adds to the first; the listener gets the whole list.
  client_->DispatchMessage(frame("T", {"55=D"}));
  EXPECT_EQ(listener_.closed().size(), 3u);
}

TEST_F(TradeDispatchTest, SummaryRecordsAddUpAndAnEmptyFrameStillNotifies) {
  // Both records fill the one summary, the second leaving the first one's fields in place.
  // Comparing the whole struct also proves that the unknown tag 9999 touched nothing.
  client_->DispatchMessage(frame("S", {"5007=A123|5003=Alice|5011=1", "5020=7|5022=9|9999=x"}));
  TradeAccountSummary expected;
  expected.account_code = "A123";
  expected.client_name = "Alice";
  expected.amount_5011 = "1";
  expected.realised_pl = "7";
  expected.amount_5022 = "9";
  EXPECT_EQ(listener_.summary(), expected);
  client_->DispatchMessage(frame("S", {}));
  // The extra parentheses keep the preprocessor from splitting the braced list into two macro
  // arguments at its comma.
  EXPECT_EQ(listener_.events.items(), (std::vector<std::string>{"S", "S"}));
  EXPECT_EQ(listener_.summary(), expected);
}

TEST_F(TradeDispatchTest, AccountListMergesByKeyComparedAsText) {
  // "0012" and "12" remain two accounts. Records with an empty or absent "5007" have no key and
  // are dropped. The fifth record merges into the first: ID1 stays, Old becomes New, and "5004" is
  // added.
  client_->DispatchMessage(
      frame("L", {"5007=0012|1=ID1|5003=Old", "5007=12|1=ID2", "5007=|1=ignored", "1=no key",
                  "5007=0012|5003=New|5004=x"}));
  const TradeAccountMap accounts = client_->GetAccounts();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts.begin()->first, "0012");
  EXPECT_EQ(accounts.at("0012").account_id, "ID1");
  EXPECT_EQ(accounts.at("0012").client_name, "New");
  EXPECT_EQ(accounts.at("0012").attr_5004, "x");
  EXPECT_EQ(client_->GetAccount("12").account_id, "ID2");
  EXPECT_EQ(client_->GetAccount("missing"), TradeAccount{});
  EXPECT_TRUE(listener_.events.items().empty());  // nobody is told of accounts
  EXPECT_EQ(CTradeSystemManager::FormatSymbolCaption("ID1", "New"), "ID1 - New");
}

TEST_F(TradeDispatchTest, OrderRowsAreKeptPerAccount) {
  // The third record names no account in tag "1", so it is filed nowhere and two accounts remain.
  // They come back in key order, not in order of arrival.
  client_->DispatchMessage(
      frame("P", {"1=B456|11=C2|54=2", "1=A123|11=C1|60=20240315-09:30:15.123|15=MYR", "11=none"}));
  const TradeOrderRowMap rows = client_->GetOrderRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.begin()->first, "A123");
  // Unlike the execution report, which converts tag "60" to seconds, an order row keeps the time
  // as the hub's text.
  EXPECT_EQ(rows.at("A123").front().transact_time, "20240315-09:30:15.123");
  EXPECT_EQ(rows.at("B456").front().side_code, "2");
  EXPECT_EQ(listener_.events.items(), std::vector<std::string>{"P"});
}

TEST_F(TradeDispatchTest, HeartbeatsUnknownTypesAndEmptyFrames) {
  // The record would create an order under type "8", so the empty list below shows that the type
  // alone decides whether a record is handled.
  client_->DispatchMessage(frame("0", {"11=X|39=0"}));
  client_->DispatchMessage(frame("Z", {"11=X|39=0"}));
  // The literal is split because a hex escape takes every hex digit that follows; unsplit, the 8
  // would become part of the escape.
  client_->DispatchMessage(
      std::string("\x03"
                  "8\x04"));  // no 0x05: the type is no handler's
  EXPECT_TRUE(client_->GetOrders().empty());
  EXPECT_TRUE(listener_.events.items().empty());
  EXPECT_THROW(client_->DispatchMessage(""), std::out_of_range);
}

TEST_F(TradeDispatchTest, OrderRepliesReportRefusalsWithTheirText) {
  // Of the four replies only two reach the listener. Code 1 and a reply without tag "3" count as
  // no refusal, 107 has a text of its own, and 999 falls back to a general text naming the code.
  client_->DispatchMessage(frame("D", {"3=107"}));
  client_->DispatchMessage(frame("G", {"3=1"}));
  client_->DispatchMessage(frame("F", {"3=999"}));
  client_->DispatchMessage(frame("D", {"58=no result"}));
  EXPECT_EQ(listener_.events.items(),
            (std::vector<std::string>{"refused D: Invalid Order",
                                      "refused F: KX Trade-Hub refused the request (code 999)"}));
}

TEST_F(TradeDispatchTest, PasswordRefusalIsShownOnTheUserInterfaceThread) {
  for (const char* record : {"3=1", "3=999", "58=x", "3=KX8"}) {
    client_->DispatchMessage(frame("6", {record}));
  }
  EXPECT_TRUE(ui_->shown.empty());  // nothing is shown before the posted job runs
  // Four replies leave one job in the queue, so the others must not post anything, not even an
  // empty box.
  EXPECT_EQ(dispatcher_->RunPending(), 1u);
  EXPECT_EQ(ui_->shown, std::vector<std::string>{"Change Password fail: Fail to change PIN"});
}

TEST_F(TradeDispatchTest, RequestsWhileLoggedOutRunTheLoginDialogAndKeepTheData) {
  // The row is there to be lost: a request empties its container only after the logon check has
  // passed, so a failed logon leaves the old positions readable.
  client_->DispatchMessage(frame("T", {"55=A"}));
  EXPECT_EQ(client_->RequestPositionsT("A123"), "Not logged in to KX Trade-Hub");
  EXPECT_EQ(ui_->shown, std::vector<std::string>{"login dialog"});
  EXPECT_EQ(client_->GetClosedPositions().size(), 1u);
}

TEST_F(TradeDispatchTest, OrderInputIsCheckedBeforeAnythingIsSent) {
  TradeOrderRequest order;
  order.account = "A123";
  order.order_type_code = "2";
  // The check is stricter than a usual number parser: exponents and leading blanks are refused, as
  // are fractions and any form of zero.
  for (const char* quantity : {"0", "-1", "1.5", "abc", "", "0.00", "1e3", " 10"}) {
    order.quantity = quantity;
    EXPECT_EQ(client_->PlaceOrder(order), "The quantity must be a whole number above 0")
        << quantity;
    // X1 is not in the order list yet, so getting the quantity message shows that the quantity is
    // checked before the order is looked up.
    EXPECT_EQ(client_->ReplaceOrder("X1", "H1", order),
              "The quantity must be a whole number above 0");
  }
  EXPECT_TRUE(ui_->shown.empty());
  // Decimals that are all zero still make a whole number, so this order passes the check and gets
  // as far as the logon.
  order.quantity = "100.00";
  EXPECT_EQ(client_->PlaceOrder(order), "Not logged in to KX Trade-Hub");

  // Replace and cancel refer to an order of the list.
  order.quantity = "100";
  order.security_desc = "DESC";
  // The order is looked up before the logon check, so an unknown order is reported without a login
  // dialog.
  EXPECT_EQ(client_->ReplaceOrder("X1", "H1", order), "Order no longer available");
  EXPECT_EQ(client_->CancelOrder({"X1", "A123", "H1", "1", "S", "DESC", "CS"}),
            "Order no longer available");
  Report("11=X1|107=DESC|37=H1|39=0");
  // An empty identifier never matches, even though the rest names the order just reported; the
  // same holds for the empty order id of the cancel below.
  EXPECT_EQ(client_->ReplaceOrder("", "H1", order), "Order no longer available");
  EXPECT_EQ(client_->CancelOrder({"X1", "A123", "", "1", "S", "DESC", "CS"}),
            "Order no longer available");
  EXPECT_EQ(client_->CancelOrder({"X1", "A123", "H1", "1", "S", "DESC", "CS"}),
            "Not logged in to KX Trade-Hub");
}

TEST_F(TradeDispatchTest, NewOrderDialogOrTheOfferToLogIn) {
  // The user declines the offer first, then accepts it. Both calls ask, but only the accepted one
  // sends the command that opens the trading window.
  ui_->answer_ok = false;
  client_->ShowNewOrderDialog("D05.SI", "Buy", 1.5, 100, 1);
  EXPECT_TRUE(ui_->commands.empty());
  ui_->answer_ok = true;
  client_->ShowNewOrderDialog("D05.SI", "Buy", 1.5, 100, 1);
  EXPECT_EQ(ui_->commands, std::vector<int>{kOpenTradingWindowCommand});
  EXPECT_EQ(ui_->shown,
            std::vector<std::string>(2, "ask: Trading System is not login. Click OK to login."));
  EXPECT_TRUE(ui_->order_dialogs.empty());
}

TEST_F(TradeDispatchTest, ConfirmationFlagIsLoggedOnlyWhenItChanges) {
  // The flag starts as false, so this call changes nothing and logs nothing. Of the four calls
  // only the second real value and the return to false are changes, hence two lines.
  client_->SetHideOrderConfirmation(false);
  EXPECT_TRUE(LogLines().empty());
  client_->SetHideOrderConfirmation(true);
  client_->SetHideOrderConfirmation(true);
  client_->SetHideOrderConfirmation(false);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("SGlkZSBDb25maXJtYXRpb24gT3JkZXIgRGlhbG9n\r"), std::string::npos);
  EXPECT_NE(lines[1].find("U2hvdyBDb25maXJtYXRpb24gT3JkZXIgRGlhbG9n\r"), std::string::npos);
  EXPECT_FALSE(client_->IsOrderConfirmationHidden());
}

TEST_F(TradeDispatchTest, ConnectNeedsAPassPhraseAndAReachableHub) {
  // The pass phrase is tested before any connection is tried, so its absence is reported even
  // though the hub cannot be reached either.
  client_->SetPassPhrase("");
  client_->SetHubAddress("127.0.0.1:1");
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "The trade hub pass phrase is not configured");
  client_->SetPassPhrase(testing::kPassPhrase);
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "Cannot connect to KX Trade-Hub");
  EXPECT_EQ(client_->GetLoginState(), CTradeSystemManager::kLoggedOut);
  // The user id is kept from the attempt itself, not from its success.
  EXPECT_EQ(client_->GetUserId(), "alice");
  client_->SetHubAddress("");
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "Cannot connect to KX Trade-Hub");
  // "|" separates the fields of a record, so it cannot be part of a value. The hub address is
  // still empty here, so this answer also shows that the check comes before connecting.
  EXPECT_EQ(client_->Connect("al|ice", "s3cret"),
            "The user id or password holds a character the trade hub cannot carry");
  EXPECT_TRUE(client_->Logout());
}

TEST_F(TradeDispatchTest, PassPhraseHasNoBuiltInValueAndIsNeverStoredInTheSettings) {
  client_->SetPassPhrase("");
  // The caller hands over the section "TradeSystem".
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange load(node, true);
    client_->ExchangeSettings(load);
  }
  client_->SetHubAddress("127.0.0.1:1");
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "The trade hub pass phrase is not configured");
  // A deployment's (or an older file's) pass phrase is read ...
  node->values["HubPassPhrase"] = std::string(testing::kPassPhrase);
  {
    kit::MemoryPropExchange load(node, true);
    client_->ExchangeSettings(load);
  }
  // The changed error is the evidence that the pass phrase was loaded: the logon now gets past
  // that check and fails at the connection.
  EXPECT_EQ(client_->Connect("alice", "s3cret"), "Cannot connect to KX Trade-Hub");
  // ... but never written: a fresh store gets none, and the one it came from
  // keeps it until a logon has moved it into the keyring.
  auto stored = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(stored, false);
    client_->ExchangeSettings(store);
  }
  EXPECT_FALSE(stored->values.count("HubPassPhrase"));
  {
    kit::MemoryPropExchange store(node, false);
    client_->ExchangeSettings(store);
  }
  EXPECT_EQ(std::get<std::string>(node->values.at("HubPassPhrase")), testing::kPassPhrase);
}

// The order dialogs' guards are trading options: stored with the trading
// settings and read back at the next start; a value that is no limit keeps
// the default.
TEST_F(TradeDispatchTest, OrderLimitsSurviveARestart) {
  EXPECT_EQ(client_->GetOrderLimits(), OrderLimits{});
  EXPECT_EQ(client_->GetOrderLimits().max_quantity, 10000);
  client_->SetOrderLimits({50, 250000});
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    client_->ExchangeSettings(store);
  }
  // A second client stands for the restarted program; the settings node is all the two share.
  CTradeSystemManager next;
  {
    kit::MemoryPropExchange load(node, true);
    next.ExchangeSettings(load);
  }
  EXPECT_EQ(next.GetOrderLimits(), (OrderLimits{50, 250000}));
  // One value is out of range and the other has the wrong type. Both limits must return to the
  // defaults, not stay at the 50 and 250000 loaded before.
  node->values["MaxOrderQuantity"] = -3.0;
  node->values["AskAgainOrderValue"] = std::string("lots");
  {
    kit::MemoryPropExchange load(node, true);
    next.ExchangeSettings(load);
  }
  EXPECT_EQ(next.GetOrderLimits(), OrderLimits{});
}

}  // namespace
}  // namespace trading
