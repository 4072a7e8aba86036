#include "qv_orbisk/widgets/ui/market_depth_list_ctrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/trade_grid_fixture.h"
#include "testing/gui/gui_harness.h"

namespace widget {
namespace {

using B = MarketDepthBook;

data_module::MarketDepthRecord Level(int level, double bid_price, double bid_size,
                                     double ask_price, double ask_size) {
  data_module::MarketDepthRecord r;
  r.level = level;
  r.bid_price = bid_price;
  r.bid_size = bid_size;
  r.ask_price = ask_price;
  r.ask_size = ask_size;
  return r;
}

struct OrderCall {
  std::string code, side;
  double price, quantity;
};

class MarketDepthListCtrlTest : public testing::TradeGridTest<CMarketDepthListCtrl> {
 protected:
  MarketDepthListCtrlTest() : TradeGridTest("Market Depth", wxSize(360, 420)) {}
  void Prepare() override {
    list->SetNow([] { return std::int64_t{1000}; });
    list->SetOrderSink([this](const std::string& code, const std::string& side, double price,
                              double quantity) { calls.push_back({code, side, price, quantity}); });
  }
  void Deliver(const B::Records& records) { list->on_records(records.begin(), records.end(), 3); }
  void Statistics(std::vector<std::pair<int, double>> fields) {
    qv::Records records;
    qv::Records::Record record;
    for (auto [f, v] : fields) record.fields.push_back({qv::FieldID(f), qv::FieldValue(v)});
    records.items.push_back(record);
    list->OnStatisticResult(
        qv::AsyncQueryResult(true, true, true, std::make_shared<qv::Records>(records)));
  }
  // Market 5 with the right to trade it, besides market 0's view rights.
  void AllowTrading() {
    std::string bits = UserPrivileges::instance().GetDataPrivileges();
    bits.resize(128, '0');
    bits[56] = '1';
    UserPrivileges::instance().SetPrivileges("", bits, "");
  }
  std::vector<OrderCall> calls;
};

TEST_F(MarketDepthListCtrlTest, NextInstrumentShowsNoneOfThePreviousStatistics) {
  list->OnCommand(CMarketDepthListCtrl::kSummaryBar);
  list->OnCommand(CMarketDepthListCtrl::kTradeStatisticBar);
  Deliver({Level(0, 10.00, 1500, 10.05, 500)});
  Statistics({{90, 10.05}, {91, 12000}, {41, 10.00}, {70, 0.05}, {82, 10.10}, {47, 10.00}});
  EXPECT_EQ(list->book().SummaryBoxes(300, true).size(), 3u);
  // The rows reach the grid with the change queue; the strip follows them.
  ASSERT_TRUE(qv::testing::gui::RunUntil(
      [&] { return Control().GetStripHeight() == 2 * Control().GetRowHeight(); }));
  list->attach_code("O39.SI");
  EXPECT_EQ(list->model().row_count(), 0u);
  EXPECT_EQ(Control().GetStripHeight(), 0);  // no book yet
  Deliver({Level(0, 5.00, 100, 5.05, 100)});
  EXPECT_DOUBLE_EQ(list->book().change(), 0);
  EXPECT_DOUBLE_EQ(list->book().session_high(), 0);
  EXPECT_DOUBLE_EQ(list->book().previous_close(), 0);
  EXPECT_EQ(list->book().SummaryBoxes(300, true).size(), 2u);  // no pre-session price
}

TEST_F(MarketDepthListCtrlTest, CellClicksOrderOnlyWhereTheUserMayTrade) {
  Deliver({Level(0, 10.00, 500, 10.05, 300)});
  list->PlaceOrderFromCell(0, B::kSellVol);  // market 0: no trade right
  EXPECT_TRUE(calls.empty());
  AllowTrading();
  for (const char* code : {"ABC-CC.MD", "ABC.MD"}) {
    list->attach_code(code);
    Deliver({Level(0, 10.00, 500, 10.05, 300), Level(1, 9.95, 200, 10.10, 700)});
    list->PlaceOrderFromCell(0, B::kSellVol);  // the ladder's top row: 10.10
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, "ABC.MD");
  EXPECT_EQ(calls[0].side, "Sell");
  EXPECT_DOUBLE_EQ(calls[0].price, 10.10);
  EXPECT_DOUBLE_EQ(calls[0].quantity, 700);
}

TEST_F(MarketDepthListCtrlTest, AUserShownFewerLevelsThanTheMarketHasIsToldSo) {
  // The fixture's user sees market 0 without its depth right: one level of 20.
  EXPECT_EQ(Control().GetFooterText(), "Subscribe to Market Depth to see more levels.");
  EXPECT_GT(Control().GetFooterHeight(), 0);
  std::string bits = UserPrivileges::instance().GetDataPrivileges();
  bits[3] = '1';  // market 0's full depth
  UserPrivileges::instance().SetPrivileges("", bits, "");
  list->attach_code("O39.SI");
  EXPECT_EQ(Control().GetFooterText(), "");
  EXPECT_EQ(Control().GetFooterHeight(), 0);
  bits[3] = '0';
  UserPrivileges::instance().SetPrivileges("", bits, "");
  list->attach_code("D05.SI");
  EXPECT_FALSE(Control().GetFooterText().empty());
  // Where the list stays empty (no rights to the market) nothing is offered.
  list->attach_code("ABC.MD");
  EXPECT_EQ(Control().GetFooterText(), "");
}

// With 20 levels a side the ladder is taller than the view: it opens on the
// spread, the best ask right above the middle and the best bid below, and
// the next book leaves the user's scrolling alone.
TEST_F(MarketDepthListCtrlTest, TheLadderOpensOnTheSpread) {
  std::string bits = UserPrivileges::instance().GetDataPrivileges();
  bits[3] = '1';  // market 0's full depth
  UserPrivileges::instance().SetPrivileges("", bits, "");
  list->attach_code("O39.SI");
  list->OnCommand(B::kFirstLevelCommand + 6);  // 20 levels
  auto book = [](double mid) {
    B::Records levels;
    for (int i = 0; i < 20; ++i) {
      levels.push_back(Level(i, mid - 0.05 * (i + 1), 100 + i, mid + 0.05 * (i + 1), 200 + i));
    }
    return levels;
  };
  Deliver(book(10.00));
  ASSERT_TRUE(qv::testing::gui::RunUntil([&] { return Control().GetRowCount() == 40; }));
  const int visible = Control().GetVisibleRowCount();
  ASSERT_LT(visible, 40);
  const int top = Control().GetTopRow();
  EXPECT_GT(top, 0);
  EXPECT_LE(top, 19) << "the best ask (row 19) in view";
  EXPECT_GT(top + visible, 21) << "the best bid (row 20) and one more in view";
  EXPECT_LE(std::abs((top + visible / 2) - 20), 1);
  ExpectTextsWhole();

  Control().SetTopRow(0);
  Deliver(book(10.05));
  ASSERT_TRUE(qv::testing::gui::RunUntil([&] { return !Control().IsRepaintPending(); }));
  EXPECT_EQ(Control().GetTopRow(), 0);

  // The compact list, a row a level, shows its best level first.
  Control().SetTopRow(10);
  list->OnCommand(CMarketDepthListCtrl::kCompactMode);
  ASSERT_TRUE(qv::testing::gui::RunUntil([&] { return Control().GetRowCount() == 20; }));
  EXPECT_EQ(Control().GetTopRow(), 0);
}

TEST_F(MarketDepthListCtrlTest, LevelsAndLayoutKeptInTheSettings) {
  list->OnCommand(B::kFirstLevelCommand + 2);  // 5 levels
  list->OnCommand(CMarketDepthListCtrl::kCompactMode);
  list->OnCommand(CMarketDepthListCtrl::kDepthStatisticBar);
  EXPECT_TRUE(Control().FindColumn(B::kBuyPrice)->visible);
  // The layout's columns show their captions whole, also those the other
  // layout had before.
  for (int item : {B::kLevel, B::kBuyVol, B::kBuyPrice, B::kSellPrice, B::kSellVol}) {
    EXPECT_GE(Control().FindColumn(item)->width, Control().GetCaptionWidth(item)) << item;
  }
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange save(node, false);
  list->DoPropExchange(save, 0);

  CMarketDepthListCtrl restarted;
  ASSERT_TRUE(restarted.Create(frame, wxID_ANY));
  kit::MemoryPropExchange load(node, true);
  restarted.DoPropExchange(load, 0);
  EXPECT_EQ(restarted.book().max_depth(), 5);
  EXPECT_TRUE(restarted.book().compact());
  EXPECT_TRUE(restarted.IsDepthStatisticBarShown());
  EXPECT_TRUE(restarted.GetControl()->FindColumn(B::kBuyPrice)->visible);
  EXPECT_FALSE(restarted.GetControl()->FindColumn(B::kPrice)->in_menu);

  // A block of another version leaves the defaults.
  auto old = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange write(old, false);
    int version = 3720, depth = 3;
    write.Exchange("Version", version);
    write.Exchange("MaxDisplayDepth", depth);
  }
  CMarketDepthListCtrl other;
  ASSERT_TRUE(other.Create(frame, wxID_ANY));
  const int before = other.book().max_depth();
  kit::MemoryPropExchange read(old, true);
  other.DoPropExchange(read, 0);
  EXPECT_EQ(other.book().max_depth(), before);
}

}  // namespace
}  // namespace widget
