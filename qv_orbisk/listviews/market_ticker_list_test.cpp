/*
 * Drives the ticker as its user and its data feed would: the tests attach a scope, deliver records
 * by hand, pick menu commands and then read the grid's model, the menu or the subscription. The
 * fixture sets up process-wide state (resource bundle, markets, privileges, UI dispatcher) and
 * puts it back or clears it afterwards, because later tests share it. Tickers are children of one
 * shown frame, so a second one can stand for the first after a restart, filled from the property
 * node the first one wrote. The clock is fixed at kNow, which makes trade ages exact.
 */
#include "qv_orbisk/listviews/market_ticker_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/wx_ui_dispatcher.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;
using data_module::TimeSalesRecord;

constexpr std::int64_t kNow = 1'765'000'000;

TimeSalesRecord Trade(const std::string& code, double price, double volume, int type,
                      std::int64_t time = kNow - 600) {
  TimeSalesRecord r;
  r.code = code;
  r.price = price;
  r.volume = volume;
  r.type = type;
  r.time = time;
  return r;
}

// A ticker in a shown window, with both markets (100 shares a unit) open to
// the user.
class MarketTickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    saved_markets_ = MarketSettings::instance().get_markets();
    MarketSettings::instance().set_markets(
        {MarketInfo(0, "SGX", "Singapore", "SI", "SGX_EXCH", 100, 1),
         MarketInfo(1, "Bursa", "Malaysia", "MY", "BURSA_EXCH", 100, 1)});
    kit::UiDispatcher::SetMain(std::make_shared<kit::WxUiDispatcher>());
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    UserPrivileges::instance().SetPrivileges("", std::string(128, '1'), "");
    // The frame exists before either assertion below can fail: gtest skips the test body after a
    // fatal failure in SetUp but still runs TearDown, which uses top_.
    top_ = new wxFrame(nullptr, wxID_ANY, "Intraday Market Ticker", wxDefaultPosition,
                       wxSize(420, 460));
    ticker_ = MakeTicker();
    ASSERT_NE(ticker_, nullptr);
    ASSERT_TRUE(gui::ShowAndWait(*top_));
  }
  void TearDown() override {
    // The order matters: the frame goes first and takes its tickers along. wx deletes a top-level
    // window only later, from the event loop, hence the flush. The channels, tasks and dispatcher
    // that the tickers work with are given up after them.
    top_->Destroy();
    gui::Flush();
    qv::channels::ChannelRepository::instance().clear();
    CAsyncRunner::JoinTasks();
    kit::UiDispatcher::SetMain(nullptr);
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    MarketSettings::instance().set_markets(saved_markets_);
    kit::ResourceBundle::SetCurrent(nullptr);
  }

  // The window is a child of top_, which deletes it, and the returned pointer is to a member of
  // that window, so callers must not delete it. Each call adds another, independent ticker to the
  // same frame.
  CMarketTickerListCtrl* MakeTicker() {
    auto* wnd = new CMarketTickerWnd();
    if (!wnd->Create(top_, wxID_ANY, wxDefaultPosition, wxSize(400, 440), 0)) return nullptr;
    wnd->GetTicker().SetMarketClock([] { return kNow; });
    return &wnd->GetTicker();
  }

  static void Deliver(CMarketTickerListCtrl& ticker, const std::deque<TimeSalesRecord>& records,
                      int kind = data_module::kNewRecords) {
    ticker.on_records(records.begin(), records.end(), kind);
  }
  static std::vector<std::string> RowCodes(const CMarketTickerListCtrl& ticker) {
    std::vector<std::string> codes;
    for (const auto& row : ticker.GetModel().rows())
      codes.push_back(widget::cell_value_as_text(row[kTickerCode]));
    return codes;
  }
  // Builds a fresh menu on each call, so the answer reflects the market and options of the moment.
  // The menu lives until the end of the full expression, long enough to compare the item's pointer
  // with null but not to return it.
  static bool HasItem(CMarketTickerListCtrl& ticker, int id) {
    return ticker.MakeMenu()->menu->FindItem(CMarketTickerListCtrl::MenuId(id)) != nullptr;
  }

  wxFrame* top_ = nullptr;
  CMarketTickerListCtrl* ticker_ = nullptr;
  std::vector<MarketInfo> saved_markets_;
  std::string saved_data_;
};

TEST_F(MarketTickerTest, OneSubscriptionPerScopeAndTheOtherMarketStartsAgain) {
  ticker_->AttachCode(kAllCounters);
  ASSERT_EQ(ticker_->SubscriptionCount(), 1);
  EXPECT_EQ(ticker_->GetSubscription().code, "1111.SI");
  EXPECT_EQ(ticker_->GetMarketUnit(), 100);
  EXPECT_EQ(ticker_->GetVolumeDecimals(), 1);
  Deliver(*ticker_, {Trade("D05.SI", 10, 100'000, 0), Trade("Z74.SI", 1, 100, 3)},
          data_module::kCompleteSet);
  EXPECT_EQ(ticker_->GetModel().row_count(), 2u);
  // The same "All" again: the grid is only filtered again.
  ticker_->OnMenuCommand(CMarketTickerListCtrl::kAllCountersCommand, -1, {});
  EXPECT_EQ(ticker_->SubscriptionCount(), 1);
  EXPECT_EQ(ticker_->GetModel().row_count(), 2u);
  // Updates and removals change nothing; a complete set starts over.
  Deliver(*ticker_, {Trade("A.SI", 10, 100'000, 0)}, data_module::kRecordUpdated);
  // This names a trade that is in the grid, so a removal taken at its word would leave one kept
  // trade, not two.
  Deliver(*ticker_, {Trade("D05.SI", 10, 100'000, 0)}, data_module::kRecordDeleted);
  EXPECT_EQ(ticker_->GetKeptTrades().size(), 2u);
  Deliver(*ticker_, {Trade("C6L.SI", 5, 500'000, 0)}, data_module::kCompleteSet);
  EXPECT_EQ(RowCodes(*ticker_), (std::vector<std::string>{"C6L.SI"}));

  auto channel = std::make_shared<qv::channels::SubscribableChannel>("TEST.CH", "Test");
  ASSERT_TRUE(ticker_->SetChannel(channel));
  EXPECT_EQ(ticker_->GetScope(), "TEST.CH");
  // A channel is no "All" scope and takes a subscription of its own: the count goes from 1 to 2.
  EXPECT_EQ(ticker_->SubscriptionCount(), 2);
  ticker_->OnMenuCommand(CMarketTickerListCtrl::kSecondMarket, -1, {});
  EXPECT_EQ(ticker_->GetSelectedMarket(), 1);
  EXPECT_EQ(ticker_->GetScope(), kAllCounters);
  EXPECT_EQ(ticker_->GetChannel(), nullptr);
  // A ticker still registered here would go on being told of changes to a channel it no longer
  // shows.
  EXPECT_EQ(channel->listener_count(), 0u);
  EXPECT_EQ(ticker_->SubscriptionCount(), 3);
  EXPECT_EQ(ticker_->GetSubscription().code, "1111.MY");
  EXPECT_EQ(ticker_->GetVolumeDecimals(), -1);
  EXPECT_TRUE(ticker_->GetKeptTrades().empty());
}

TEST_F(MarketTickerTest, TheMenuFollowsTheMarketAndTheBounds) {
  ticker_->AttachCode(kAllCounters);
  EXPECT_TRUE(HasItem(*ticker_, CMarketTickerListCtrl::kMarriedDeals));
  // A price bound is offered only when its option is set, so these two checks need both options at
  // 0. The options are process-wide, which is why the test that changes them puts them back.
  EXPECT_FALSE(HasItem(*ticker_, CMarketTickerListCtrl::kMinimumPrice));
  EXPECT_FALSE(HasItem(*ticker_, CMarketTickerListCtrl::kMaximumPrice));
  for (int id : {CMarketTickerListCtrl::kExport, CMarketTickerListCtrl::kPrint,
                 CMarketTickerListCtrl::kSignificantValue, CMarketTickerListCtrl::kSignificantVolume,
                 CMarketTickerListCtrl::kFirstMarket, CMarketTickerListCtrl::kSecondMarket,
                 CMarketTickerListCtrl::kAllCountersCommand, CMarketTickerListCtrl::kAllStocksCommand,
                 CMarketTickerListCtrl::kAllWarrantsCommand})
    EXPECT_TRUE(HasItem(*ticker_, id)) << id;

  // Market 1 offers no married-deal item, but a stored switch still admits
  // its married deals.
  ticker_->OnMenuCommand(CMarketTickerListCtrl::kSecondMarket, -1, {});
  EXPECT_FALSE(HasItem(*ticker_, CMarketTickerListCtrl::kMarriedDeals));
  EXPECT_TRUE(ticker_->GetSwitches().married);
  Deliver(*ticker_, {Trade("1155.MY", 8, 100, kMarriedDealType)}, data_module::kCompleteSet);
  EXPECT_EQ(RowCodes(*ticker_), (std::vector<std::string>{"1155.MY"}));
  gui::Flush();
  EXPECT_FALSE(gui::SaveScreenshot(*top_, "market_ticker_market1").empty());
}

TEST_F(MarketTickerTest, ChangedOptionsResubscribeEveryTickerAndOfferTheBoundItems) {
  OptionManagerImpl& options = OptionManagerImpl::instance();
  const MarketTickerThresholds saved = MarketTickerThresholds::FromOptions();
  ticker_->AttachCode(kAllCounters);
  const std::string before = qv::expr_to_xml(ticker_->GetSubscription().filter);
  // The value option counts in thousands: 250 becomes 250 x 1000 = 250,000 in the server filter,
  // the number searched for below.
  options.SetSignificantValue(250);
  options.SetSignificantPrice(0.5);
  options.SetSignificantMaxPrice(12);
  MarketTickerInstance::instance().NotifyChanged();
  // Three options changed but one notification went out, so the ticker subscribes just once more,
  // from 1 to 2.
  EXPECT_EQ(ticker_->SubscriptionCount(), 2);
  EXPECT_NE(qv::expr_to_xml(ticker_->GetSubscription().filter), before);
  EXPECT_NE(qv::expr_to_xml(ticker_->GetSubscription().filter).find("<DblVal>250000</DblVal>"),
            std::string::npos);
  // Held in a variable, unlike in HasItem, because the menu owns the items that the pointers below
  // refer to.
  std::unique_ptr<CMarketTickerListCtrl::Menu> menu = ticker_->MakeMenu();
  wxMenuItem* minimum = menu->menu->FindItem(CMarketTickerListCtrl::MenuId(CMarketTickerListCtrl::kMinimumPrice));
  wxMenuItem* maximum = menu->menu->FindItem(CMarketTickerListCtrl::MenuId(CMarketTickerListCtrl::kMaximumPrice));
  ASSERT_NE(minimum, nullptr);
  ASSERT_NE(maximum, nullptr);
  EXPECT_EQ(minimum->GetItemLabelText(), "Minimum Price (>= $0.500)");
  EXPECT_EQ(maximum->GetItemLabelText(), "Maximum Price (<= $12.000)");
  EXPECT_FALSE(minimum->IsChecked());
  // Both bounds switched on: they survive a restart and hold trades back.
  ticker_->OnMenuCommand(CMarketTickerListCtrl::kMinimumPrice, -1, {});
  ticker_->OnMenuCommand(CMarketTickerListCtrl::kMaximumPrice, -1, {});
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    ticker_->DoPropExchange(store, 0);
  }
  CMarketTickerListCtrl* restarted = MakeTicker();
  ASSERT_NE(restarted, nullptr);
  {
    kit::MemoryPropExchange load(node, true);
    restarted->DoPropExchange(load, 0);
  }
  EXPECT_TRUE(restarted->GetSwitches().min_price);
  EXPECT_TRUE(restarted->GetSwitches().max_price);
  restarted->AttachCode(kAllCounters);
  // The bounds are exclusive: 0.5 equals the minimum and 12 the maximum, so A.SI and C.SI fall out
  // and only 6 lies between. The node carried the two switches; the amounts come from the options
  // still set above.
  Deliver(*restarted, {Trade("A.SI", 0.5, 100, 3), Trade("B.SI", 6, 100, 3), Trade("C.SI", 12, 100, 3)},
          data_module::kCompleteSet);
  EXPECT_EQ(RowCodes(*restarted), (std::vector<std::string>{"B.SI"}));
  options.SetSignificantValue(saved.value);
  options.SetSignificantPrice(saved.min_price);
  options.SetSignificantMaxPrice(saved.max_price);
}

TEST_F(MarketTickerTest, TradesYoungerThan32SecondsAreTinted) {
  ticker_->AttachCode(kAllCounters);
  // Trade times are the market's wall clock.
  const std::int64_t now = MarketTimerImpl::MarketTimeAt(kNow, 0);
  // Ages are 32, 31 and -5 seconds. The limit of 32 is exclusive, so A.SI stays plain, while a
  // trade stamped slightly ahead of the clock counts as recent.
  Deliver(*ticker_, {Trade("A.SI", 1, 1, 3, now - 32), Trade("B.SI", 1, 1, 3, now - 31),
                     Trade("C.SI", 1, 1, 3, now + 5)},
          data_module::kCompleteSet);
  const struct {
    std::size_t row;
    bool tinted;
  } cases[] = {{0, true}, {1, true}, {2, false}};  // newest first: C, B, A
  for (const auto& c : cases) {
    widget::ReportItemMetrics metrics;
    ticker_->NotifyItemMetrics(static_cast<int>(c.row), kTickerName, -1, metrics);
    EXPECT_EQ(metrics.has_background, c.tinted) << c.row;
  }
  widget::ReportItemMetrics outside;
  // Row 3 is one past the last of the three rows; the call has to leave the metrics as they are.
  ticker_->NotifyItemMetrics(3, kTickerName, -1, outside);
  EXPECT_FALSE(outside.has_background);
}

TEST_F(MarketTickerTest, SwitchesMarketAndAStoredChannelCreatedLaterSurviveARestart) {
  ticker_->AttachCode(kAllCounters);
  // The value switch starts on, so choosing its item turns it off; a restart that merely kept the
  // defaults would show it on again.
  ticker_->OnMenuCommand(CMarketTickerListCtrl::kSignificantValue, -1, {});
  auto first = std::make_shared<qv::channels::SubscribableChannel>("TEST.LATER", "Later");
  first->set_contents({"d05.si"});
  ASSERT_TRUE(ticker_->SetChannel(first));
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    ticker_->DoPropExchange(store, 0);
  }
  CMarketTickerListCtrl* restarted = MakeTicker();
  ASSERT_NE(restarted, nullptr);
  {
    kit::MemoryPropExchange load(node, true);
    restarted->DoPropExchange(load, 0);
  }
  EXPECT_FALSE(restarted->GetSwitches().value);
  EXPECT_TRUE(restarted->GetSwitches().volume);
  EXPECT_EQ(restarted->GetChannel(), nullptr);  // not in the tree yet
  // The channel appears once the watchlists have arrived.
  auto later = std::make_shared<qv::channels::SubscribableChannel>("TEST.LATER", "Later");
  later->set_contents({"D05.SI"});
  auto root = std::make_shared<qv::channels::ChannelObject>("TEST.ROOT", "Test");
  root->push_back(later);
  qv::channels::ChannelRepository::instance().add_root(root);
  // Restoring may come through the event loop, after add_root has returned, so the test keeps the
  // loop running until the channel is there.
  ASSERT_TRUE(gui::RunUntil([&] { return restarted->GetChannel() == later; }));
  EXPECT_EQ(restarted->GetScope(), "TEST.LATER");
  // The restored value switch is off and type 0 is no married deal, so volume has to admit these:
  // 100,000 / 100 = 1,000 units each. The channel then keeps D05.SI alone.
  Deliver(*restarted,
          {Trade("D05.SI", 10, 100'000, 0), Trade("Z74.SI", 10, 100'000, 0)},
          data_module::kCompleteSet);
  EXPECT_EQ(RowCodes(*restarted), (std::vector<std::string>{"D05.SI"}));
}

}  // namespace
}  // namespace qv2
