#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "kit/memory_prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/channels/watchlist_test_fixture.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/desktop/ui/market_summary_bar.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/panels/ui/panelet_frame.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"

namespace qv2::testing {
namespace {

namespace gui = qv::testing::gui;
namespace pr = portfolio_rows;
using qv::channels::WatchlistChannel;
using qv::channels::WatchlistContainerChannel;
using qv::channels::testing::kAlice;
using qv::channels::testing::kMaster;
using widget::cell_value_as_double;
using widget::cell_value_as_int64;
using widget::cell_value_as_text;

constexpr int kInstruments = 0;

// Alice's watchlists on the data-server stand-in, opened by the channel
// manager as the watchlist button opens them; quotes and transactions come
// from the stand-in's tables.
class PortfolioFolderViewTest : public qv::channels::testing::WatchlistLiveTest {
 protected:
  void SetUp() override {
    WatchlistLiveTest::SetUp();
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    install_panel_window_services();
    GetInstrumentViewHooks() = {};
    GetInstrumentViewHooks().featured_brokers = [] { return 0; };
    qv::channels::CChannelManager::destroy_instance();
    server_->define_domain(kInstruments, data_module::wire::InstCode);
    server_->set_user_owner_checks(false);  // the master's folder is shared here
    Quote("D05.SI", 11.0, 0.5);
    Quote("O39.SI", 6.0, -0.1);
    Quote("U11.SI", 20.0, 0.2);
    folder(7, kAlice, "Banks", 1, "<D05.SI><O39.SI><U11.SI>");
    folder(8, kAlice, "Watched", 2, "<U11.SI>");
    folder(30, kMaster, "Shared", 3, "<D05.SI>");
    Trade(1, 7, "D05.SI", 0, 1000, 10.0);
    Trade(2, 7, "O39.SI", 0, 500, 5.0);
    Trade(3, 7, "O39.SI", 1, 200, 6.0);
    Trade(4, 30, "D05.SI", 0, 100, 9.0);
    root = std::make_shared<qv::channels::SubscribableChannel>(qv::channels::kRootCode, "Channels");
    container = std::make_shared<WatchlistContainerChannel>(qv::channels::kWatchlistContainerCode,
                                                            "Portfolio");
    shared = std::make_shared<qv::channels::MasterWatchlistContainerChannel>(
        qv::channels::kMasterWatchlistContainerCode, "Shared lists");
    root->push_back(container);
    root->push_back(shared);
    qv::channels::ChannelRepository::instance().add_root(root);
    CDataMediator::instance().on_connection_status(7);
    // The counters' currency, as the instrument lists give it.
    CCurrencyManager::instance().SetCurrencyTextSource(
        [](const std::string&) { return std::string("SGD"); });
    top = new wxFrame(nullptr, wxID_ANY, "Portfolio", wxPoint(20, 20), wxSize(1280, 420));
    host = new kit::MdiTabHost(top);
    RegisterChannelViews(manager());
    RegisterPortfolioViews(manager());
    manager().SetTabHost(host);
    ASSERT_TRUE(gui::ShowAndWait(*top));
    ASSERT_TRUE(settle([&] { return container->size() == 2 && shared->size() == 1; }));
  }
  void TearDown() override {
    if (top) top->Destroy();
    gui::Flush();
    qv::channels::CChannelManager::destroy_instance();
    qv::channels::ChannelRepository::instance().clear();
    root.reset();
    container.reset();
    shared.reset();
    CDataMediator::instance().on_connection_status(0);
    CCurrencyManager::instance().SetCurrencyTextSource({});
    GetInstrumentViewHooks() = {};
    kit::ResourceBundle::SetCurrent(nullptr);
    WatchlistLiveTest::TearDown();
  }

  static qv::channels::CChannelManager& manager() {
    return qv::channels::CChannelManager::instance();
  }
  void Quote(const std::string& code, double price, double change) {
    server_->upsert_record(kInstruments, {{data_module::wire::InstCode, code},
                                          {data_module::wire::TradePrice, price},
                                          {data_module::wire::Volume, 1000.0 + price},
                                          {70, change},
                                          {47, price - change}});
  }
  void Trade(long long id, long long folder_id, const std::string& code, long long kind,
             long long shares, double price) {
    server_->upsert_record(peers::kTransactionDomain,
                           {{20, id},
                            {209, kAlice},
                            {30, code},
                            {140, kind},
                            {141, shares},
                            {142, price},
                            {145, 0.0},
                            {149, 1.0},
                            {18, std::string("20260101100000")},
                            {146, 1LL},
                            {19, "<" + std::to_string(folder_id) + ">"}});
  }
  std::shared_ptr<WatchlistChannel> Watchlist(const std::string& caption) {
    for (const auto& folder : {container, shared})
      for (const auto& child : *folder)
        if (child->caption() == caption) return std::dynamic_pointer_cast<WatchlistChannel>(child);
    return nullptr;
  }
  CPortfolioFolderView* Open(const std::string& caption) {
    auto watchlist = Watchlist(caption);
    if (!watchlist) return nullptr;
    return dynamic_cast<CPortfolioFolderView*>(manager().OpenChannel(watchlist->code()));
  }
  // Serves the mediators and the event loop until `done`.
  bool Until(const std::function<bool()>& done) {
    return run_until(done, [this] {
      mediator_.on_timer();
      CDataMediator::instance().on_timer();
      gui::Flush();
    });
  }
  static const widget::ReportDataModel::Row* Row(CPortfolioFolderView& view,
                                                 const std::string& code) {
    return view.RowOfCode(code);
  }
  static double Cell(CPortfolioFolderView& view, const std::string& code, int cell) {
    const auto* row = Row(view, code);
    if (!row) return -1;
    // Shares are whole numbers; the rest doubles.
    const widget::CellValue& value = (*row)[static_cast<std::size_t>(cell)];
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
    return cell_value_as_double(value);
  }
  std::vector<widget::CellValue> Summary(CPortfolioFolderView& view) {
    std::vector<widget::CellValue> cells(pr::kCellCount);
    view.FillSummaryRow(cells);
    return cells;
  }

  std::shared_ptr<qv::channels::SubscribableChannel> root;
  std::shared_ptr<WatchlistContainerChannel> container;
  std::shared_ptr<WatchlistContainerChannel> shared;
  wxFrame* top = nullptr;
  kit::MdiTabHost* host = nullptr;
};

TEST_F(PortfolioFolderViewTest, AWatchlistOpensAsALivePortfolioWithItsTotals) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Until([&] {
    return view->GetRowCount() == 3 && Cell(*view, "D05.SI", pr::kLast) == 11.0 &&
           Cell(*view, "O39.SI", pr::kLast) == 6.0 && Cell(*view, "U11.SI", pr::kLast) == 20.0 &&
           Cell(*view, "O39.SI", pr::kSharesHeld) == 300 &&
           Cell(*view, "D05.SI", pr::kSharesHeld) == 1000;
  })) << view->GetRowCount()
      << " rows; D05 last " << Cell(*view, "D05.SI", pr::kLast) << ", shares "
      << Cell(*view, "D05.SI", pr::kSharesHeld) << "; O39 shares "
      << Cell(*view, "O39.SI", pr::kSharesHeld);
  EXPECT_EQ(cell_value_as_text((*Row(*view, "D05.SI"))[pr::kCode]), "D05.SI");
  EXPECT_EQ(cell_value_as_int64((*Row(*view, "U11.SI"))[pr::kPos]), 3);
  EXPECT_NEAR(Cell(*view, "D05.SI", pr::kOpenGain), 1000.0, 1e-6);     // 1,000 x (11 - 10)
  EXPECT_NEAR(Cell(*view, "O39.SI", pr::kRealisedGain), 200.0, 1e-6);  // 200 x (6 - 5)
  EXPECT_EQ(Cell(*view, "U11.SI", pr::kSharesHeld), 0);                // watched only: no position
  EXPECT_EQ(view->GetCurrency().second, "SGD");
  // The default layout without a featured broker: no "Trade", the
  // position columns shown, the summary row below the rows.
  kit::ReportControl* control = view->GetReport().GetControl();
  ASSERT_NE(control, nullptr);
  std::vector<std::string> shown;
  for (int index : control->GetColumnOrder())
    if (const auto* c = control->GetColumn(index); c && c->visible) shown.push_back(c->caption);
  EXPECT_EQ(shown.size(), 37u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Trade"), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "P/L, Unrealized"), 1);
  EXPECT_TRUE(view->GetReport().HasSummaryRows());
  EXPECT_NEAR(Cell(*view, "O39.SI", pr::kOpenGain), 300.0, 1e-6)
      << "value " << Cell(*view, "O39.SI", pr::kOpenValue) << " cost "
      << Cell(*view, "O39.SI", pr::kOpenCost) << " last " << Cell(*view, "O39.SI", pr::kLast);
  EXPECT_NEAR(cell_value_as_double(Summary(*view)[pr::kOpenGain]), 1000.0 + 300.0, 1e-6)
      << view->GetStatistics().child_count() << " children";
  EXPECT_EQ(cell_value_as_int64(Summary(*view)[pr::kSharesHeld]), 1300);

  // The strip on the "Portfolio Summary" toolbar, in the portfolio currency.
  CPorfitLostSimpleControl* strip = view->GetGainLossStrip();
  ASSERT_NE(strip, nullptr);
  ASSERT_TRUE(
      Until([&] { return strip->label(CPorfitLostSimpleControl::kGainLoss).change_value > 1299; }));
  EXPECT_EQ(strip->label(CPorfitLostSimpleControl::kGainLoss).caption, "Gain/Loss(SGD):");
  EXPECT_EQ(strip->label(CPorfitLostSimpleControl::kCost).value_text, "11,500");

  // A quote that moves reaches the row, the summary and the strip.
  Quote("D05.SI", 12.0, 1.5);
  ASSERT_TRUE(Until([&] {
    return Cell(*view, "D05.SI", pr::kOpenGain) > 1999 &&
           strip->label(CPorfitLostSimpleControl::kGainLoss).change_value > 2299;
  }));
  EXPECT_EQ(Cell(*view, "D05.SI", pr::kArrow), 1);
  gui::SaveScreenshot(*top, "portfolio_view_live");

  // A counter added on the server gets its row and its position; the totals follow.
  Trade(5, 7, "Z74.SI", 0, 100, 3.0);
  Quote("Z74.SI", 3.5, 0.1);
  folder(7, kAlice, "Banks", 1, "<D05.SI><O39.SI><U11.SI><Z74.SI>");
  ASSERT_TRUE(Until([&] {
    return view->GetRowCount() == 4 && Cell(*view, "Z74.SI", pr::kSharesHeld) == 100 &&
           Cell(*view, "Z74.SI", pr::kLast) == 3.5;
  }));
  EXPECT_EQ(cell_value_as_int64((*Row(*view, "Z74.SI"))[pr::kPos]), 4);
  EXPECT_NEAR(cell_value_as_double(Summary(*view)[pr::kOpenGain]), 2000.0 + 300.0 + 50.0, 1e-6);
  ASSERT_TRUE(
      Until([&] { return strip->label(CPorfitLostSimpleControl::kGainLoss).change_value > 2349; }));
}

TEST_F(PortfolioFolderViewTest, AWatchlistWithoutTransactionsAndASharedOneShowToo) {
  CPortfolioFolderView* watched = Open("Watched");
  ASSERT_NE(watched, nullptr);
  ASSERT_TRUE(Until([&] { return Cell(*watched, "U11.SI", pr::kLast) == 20.0; }));
  EXPECT_EQ(Cell(*watched, "U11.SI", pr::kSharesHeld), 0);
  EXPECT_EQ(widget::price_caption(Cell(*watched, "U11.SI", pr::kOpenValue), 2), "-");
  EXPECT_EQ(widget::change_caption(cell_value_as_double(Summary(*watched)[pr::kOpenGain]), 2), "-");

  // The master's shared portfolio, with the master's own transactions.
  CPortfolioFolderView* master = Open("Shared");
  ASSERT_NE(master, nullptr);
  ASSERT_TRUE(Until([&] {
    return Cell(*master, "D05.SI", pr::kSharesHeld) == 100 &&
           Cell(*master, "D05.SI", pr::kLast) == 11.0;
  }));
  EXPECT_NEAR(Cell(*master, "D05.SI", pr::kOpenGain), 200.0, 1e-6);  // 100 x (11 - 9)
}

TEST_F(PortfolioFolderViewTest, TheTotalsAreTakenOncePerPaintTickNotPerRowUpdate) {
  CPortfolioFolderView* view = Open("Banks");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Until([&] { return Cell(*view, "O39.SI", pr::kSharesHeld) == 300; }));
  ASSERT_TRUE(Until([&] { return !view->GetReport().GetControl()->IsRepaintPending(); }));
  const std::uint64_t strips = view->GetStripRefreshes();
  const std::uint64_t summaries = view->GetReport().GetSummaryComputations();
  // Fifty updates of the rows between two ticks.
  auto* observer = dynamic_cast<PortfolioRowObserver*>(view->GetObservers().at("D05.SI").get());
  ASSERT_NE(observer, nullptr);
  for (int i = 0; i < 50; ++i) observer->RecomputePositionCells();
  EXPECT_EQ(view->GetStripRefreshes(), strips);
  EXPECT_EQ(view->GetReport().GetSummaryComputations(), summaries);
  view->GetReport().OnPaintTick();
  EXPECT_EQ(view->GetStripRefreshes(), strips + 1);
  view->GetReport().OnPaintTick();  // nothing new: nothing taken again
  EXPECT_EQ(view->GetStripRefreshes(), strips + 1);
}

TEST_F(PortfolioFolderViewTest, TheColumnLayoutIsKeptAcrossARestart) {
  auto node = std::make_shared<kit::PropNode>();
  {
    CPortfolioFolderView* view = Open("Banks");
    ASSERT_NE(view, nullptr);
    kit::ReportControl* control = view->GetReport().GetControl();
    control->SetColumnVisible(pr::kChart, true);
    control->SetColumnWidth(pr::kName, 140);
    control->SetColumnVisible(pr::kRemark, false);
    kit::MemoryPropExchange store(node, false);
    view->DoPropExchange(store, 0);
    view->close();
    gui::Flush();
  }
  CPortfolioFolderView* again = Open("Banks");
  ASSERT_NE(again, nullptr);
  kit::MemoryPropExchange load(node, true);
  again->DoPropExchange(load, 0);
  kit::ReportControl* control = again->GetReport().GetControl();
  EXPECT_TRUE(control->FindColumn(pr::kChart)->visible);
  EXPECT_FALSE(control->FindColumn(pr::kRemark)->visible);
  EXPECT_EQ(control->FindColumn(pr::kName)->width, 140);
}

}  // namespace
}  // namespace qv2::testing
