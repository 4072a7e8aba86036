/*
 * Checks the market summary bar and the portfolio's gain/loss strip at two levels. The first
 * fixture puts the controls on a bare frame and hands them records or statistics directly, so
 * figures, captions and repaint areas can be compared in the same step. The second runs the bar
 * against a data server: records put into the server travel through the mediator to the bar's two
 * subscriptions, and the test waits for the labels to show them. The index option is one value
 * shared by the whole program, so both fixtures set it to the Singapore index before a test and
 * again after it.
 */
#include "qv_orbisk/desktop/ui/market_summary_bar.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "kit/wx/canvas.h"
#include "kit/wx/profile_store.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "testing/temp_folder.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "testing/gui/gui_harness.h"

namespace qv2 {
namespace {

namespace gui = qv::testing::gui;

// The tests make their controls with new and give them frame_ as parent. The frame deletes its
// children with itself, so no test here deletes a control.
class MarketSummaryBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
    frame_ = new wxFrame(nullptr, wxID_ANY, "summary", wxDefaultPosition, wxSize(900, 80));
  }
  void TearDown() override {
    // Destroy on a top-level window only queues the deletion. The flush comes before the option is
    // reset, so that the reset does not have to move a bar that is on its way out.
    frame_->Destroy();
    gui::Flush();
    OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
  }
  wxFrame* frame_ = nullptr;
};

TEST_F(MarketSummaryBarTest, TheBarShowsTheIndexAndTheMarketAndFollowsTheIndexOption) {
  auto* bar = new CMarketSummaryBar();
  ASSERT_TRUE(bar->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(600, 20)));
  bar->attach_code(OptionManagerImpl::instance().GetIndexCode());
  EXPECT_EQ(bar->code(), "STI.SI");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).caption, "STI:");

  std::deque<Instrument> index(1);
  index[0].last_price = 3210.456;
  index[0].change = 32.1;
  // Chosen for a round percentage: 32.1 / 3210 is 1 %. It does not match the last price less the
  // change (3178.356), so the check also shows that the percentage comes from the record's change
  // and previous close.
  index[0].prev_close = 3210;
  bar->on_records(index.begin(), index.end(), data_module::kNewRecords);
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).value_text, "3,210.46");
  EXPECT_DOUBLE_EQ(bar->label(CMarketSummaryBar::kPercent).change_value, 1.0);
  std::deque<data_module::MarketSummaryRecord> market(1);
  // Large amounts are shortened to one decimal and a letter: 4,500,000,000 reads "4.5B", and
  // 123,456,789, or 123.457 million, reads "123.5M".
  market[0].value = 4'500'000'000;
  market[0].volume = 123'456'789;
  bar->on_records(market.begin(), market.end(), data_module::kRecordUpdated);
  EXPECT_EQ(bar->label(CMarketSummaryBar::kValue).value_text, "4.5B");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kVolume).value_text, "123.5M");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kGainers).value_text, "0");
  // The colour belongs to the label and not to its figure: the gainers have the up colour even at
  // 0.
  EXPECT_EQ(bar->label(CMarketSummaryBar::kGainers).text_color,
            static_cast<std::int32_t>(get_theme_color(kThemeColorPriceUp)));
  EXPECT_EQ(bar->label(CMarketSummaryBar::kLosers).text_color,
            static_cast<std::int32_t>(get_theme_color(kThemeColorPriceDown)));
  // A removal or a batch of two changes nothing.
  market[0].gainers = 5;
  // The record now holds 5 gainers, so a bar that took this call or the next one would show "5" in
  // place of "0".
  bar->on_records(market.begin(), market.end(), data_module::kRecordDeleted);
  market.push_back(market[0]);
  bar->on_records(market.begin(), market.end(), data_module::kNewRecords);
  EXPECT_EQ(bar->label(CMarketSummaryBar::kGainers).value_text, "0");

  // The index option moves the bar.
  OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexKLCI);
  // No event loop runs between setting the option and this check: the bar has to move within the
  // setter's call.
  EXPECT_EQ(bar->code(), "0200I.MY");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).caption, "KLCI:");
  OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexJCI);
  EXPECT_EQ(bar->code(), "COMPOSITE.JK");
  EXPECT_EQ(bar->label(CMarketSummaryBar::kIndex).caption, "JCI:");

  // Drawn, every label has room in its preferred width.
  EXPECT_GT(bar->PreferredWidth(), 200);
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  EXPECT_FALSE(gui::SaveScreenshot(*bar, "market_summary_bar").empty());
}

// The bar with the areas it asks to have painted again written down.
class WatchedSummaryBar : public CMarketSummaryBar {
 public:
  // A null rectangle means the whole client area and is written down as such, so a full repaint
  // fails the cases that allow only some labels. The call still goes on to the base class, and the
  // bar paints as usual.
  void Refresh(bool erase, const wxRect* rect) override {
    asked.push_back(rect ? *rect : wxRect(GetClientSize()));
    CMarketSummaryBar::Refresh(erase, rect);
  }
  std::vector<wxRect> asked;
};

// The cases run on one bar and build on each other. Each changes the shared records, sends them
// and compares the asked areas with the label places before and after. The painting at the end
// finds what the areas cannot show: a kept size that no longer fits its figure.
TEST_F(MarketSummaryBarTest, AChangedFigureRepaintsItsLabelAndTheLabelsItMovesOnly) {
  using B = CMarketSummaryBar;
  // Wide enough for the widest gaps: a label that grows moves those after it.
  auto* bar = new WatchedSummaryBar();
  ASSERT_TRUE(bar->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(1600, 20)));
  std::deque<Instrument> index(1);
  // Level, change and previous close agree here: 3210.45 - 32.1 = 3178.35. A later case moves the
  // level alone by a cent; the change and the percentage have their own fields, so their labels
  // must not be painted again.
  index[0].last_price = 3210.45;
  index[0].change = 32.1;
  index[0].prev_close = 3178.35;
  std::deque<data_module::MarketSummaryRecord> market(1);
  market[0].value = 4'500'000'000;
  market[0].volume = 123'456'789;
  market[0].gainers = 15;
  market[0].losers = 20;
  market[0].unchanged = 30;
  bar->on_records(index.begin(), index.end(), data_module::kNewRecords);
  bar->on_records(market.begin(), market.end(), data_module::kRecordUpdated);
  // The loop below indexes the places from kIndex to kUnchanged, so the test stops here if any is
  // missing.
  ASSERT_EQ(bar->label_places().size(), 8u);

  // The lambdas hold the records by reference, so the changes add up: the losers go from 20 to 100
  // to 21. The volume goes from 123,456,789 to 123,457,789 and still reads "123.5M". A third digit
  // widens the losers' label and pushes the unchanged count along, and its loss pulls that label
  // back, so both cases name two labels.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<int> repainted;
  } cases[] = {
      {"the same record again", [] {}, {}},
      {"a volume that rounds alike", [&] { market[0].volume += 1'000; }, {}},
      {"one gainer more, as wide", [&] { market[0].gainers = 16; }, {B::kGainers}},
      {"the index a cent up", [&] { index[0].last_price = 3210.46; }, {B::kIndex}},
      {"losers in three figures", [&] { market[0].losers = 100; }, {B::kLosers, B::kUnchanged}},
      {"losers back in two", [&] { market[0].losers = 21; }, {B::kLosers, B::kUnchanged}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, because label_places returns a reference to the bar's own vector, which the records
    // sent below can change.
    const std::vector<wxRect> before = bar->label_places();
    bar->asked.clear();
    c.change();
    // Both records are sent in every case although at most one field differs, so a record without
    // news has to pass without asking for any area.
    bar->on_records(index.begin(), index.end(), data_module::kRecordUpdated);
    bar->on_records(market.begin(), market.end(), data_module::kRecordUpdated);
    const std::vector<wxRect>& after = bar->label_places();
    // The asked areas cover the labels that change, where they were and
    // where they are, and meet no other label.
    for (int i = B::kIndex; i <= B::kUnchanged; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const bool repainted =
          std::find(c.repainted.begin(), c.repainted.end(), i) != c.repainted.end();
      for (const wxRect& place : {before[k], after[k]}) {
        // The asked rectangles are merged, so a label counts as covered even when several of them
        // share it. With nothing asked the region is empty and every place lies outside it.
        wxRegion asked;
        for (const wxRect& r : bar->asked) asked.Union(r);
        if (repainted) {
          EXPECT_EQ(asked.Contains(place), wxInRegion) << "label " << i;
        } else {
          EXPECT_EQ(asked.Contains(place), wxOutRegion) << "label " << i;
          EXPECT_EQ(before[k], after[k]) << "label " << i;
        }
      }
    }
    // An area in the gap between two labels meets neither of them and would pass the loop above,
    // so here the list itself must be empty.
    if (c.repainted.empty()) {
      EXPECT_TRUE(bar->asked.empty());
    }
  }

  // Painted from the kept sizes, the bar shows what a bar measured afresh shows.
  kit::OffscreenImage kept(wxSize(1600, 20), *wxWHITE);
  kept.Draw([&](kit::Canvas& canvas) { bar->Render(canvas, wxRect(0, 0, 1600, 20)); });
  auto* fresh = new CMarketSummaryBar();
  ASSERT_TRUE(fresh->Create(frame_, wxID_ANY, wxPoint(0, 30), wxSize(1600, 20)));
  // The second bar gets only the final figures, among them 3,210.46, 16 gainers and 21 losers, and
  // has no earlier sizes to carry over.
  fresh->on_records(index.begin(), index.end(), data_module::kNewRecords);
  fresh->on_records(market.begin(), market.end(), data_module::kRecordUpdated);
  kit::OffscreenImage afresh(wxSize(1600, 20), *wxWHITE);
  afresh.Draw([&](kit::Canvas& canvas) { fresh->Render(canvas, wxRect(0, 0, 1600, 20)); });
  // Counted and compared once: a check for each of the 32,000 pixels could bury the log in
  // failures.
  int differing = 0;
  for (int x = 0; x < 1600; ++x)
    for (int y = 0; y < 20; ++y) differing += kept.Pixel(x, y) != afresh.Pixel(x, y);
  EXPECT_EQ(differing, 0);
}

// A position of one instrument: shares bought at a price, valued at another.
struct Position {
  // The price point is dated one minute after the purchase (the times are in seconds), so `now` is
  // the latest value of the shares. The shares and price are filled in before the transaction is
  // inserted.
  Position(std::int64_t shares, double bought, double now) {
    Transaction buy("D05.SI", TransactionKind::kBuy, 0, kBought);
    buy.shares = shares;
    buy.price = bought;
    set.Insert(buy);
    set.attach(&statistics);
    statistics.AddPricePoint(kBought + 60, now);
  }
  // Members are destroyed in reverse order, so statistics goes before set. Without the detach, set
  // would still be attached to an object that is gone.
  ~Position() { set.detach(&statistics); }
  static constexpr std::int64_t kBought = 1704153600;  // 2 January 2024
  SimpleTransactions set;
  TransactionStatistics statistics;
};

TEST_F(MarketSummaryBarTest, TheGainLossStripShowsThePortfolioInItsCurrencyAndShortensLargeSums) {
  OptionManagerImpl& options = OptionManagerImpl::instance();
  const int saved = options.GetPorfolioBarAlgo();
  options.SetPorfolioBarAlgo(1);
  auto* strip = new CPorfitLostSimpleControl();
  ASSERT_TRUE(strip->Create(frame_, wxID_ANY, wxPoint(0, 30), wxSize(600, 20)));
  using L = CPorfitLostSimpleControl;
  // The captions name a currency before any statistics arrive; SGD is what the strip starts with.
  EXPECT_EQ(strip->label(L::kGainLoss).caption, "Gain/Loss(SGD):");
  EXPECT_EQ(strip->label(L::kCost).caption, "Cost(SGD):");
  EXPECT_EQ(strip->label(L::kProceeds).caption, "Proceeds(SGD):");

  // Cost is the shares times the buying price, proceeds the shares times the current one. In the
  // first case |gain| + cost + proceeds is 1,200,000 and the caption is short; halved, it is
  // 600,000 and the caption is long. In the last two, 2 x 249,999.75 is 499,999.50: twice that is
  // 999,999, and proceeds of 500,000 with a gain of 0.50 make exactly 1,000,000. Both rows read
  // "500,000", so the caption goes by the unrounded sums.
  struct Case {
    const char* what;
    std::int64_t shares;
    double bought, now;
    double gain;
    const char* caption;
    const char* cost;
    const char* proceeds;
  } cases[] = {
      {"600,000 worth 500,000", 1000, 600, 500, -100'000, "G/L(USD):", "600,000", "500,000"},
      {"halved", 1000, 300, 250, -50'000, "Gain/Loss(USD):", "300,000", "250,000"},
      // |gain| + cost + proceeds: exactly 999,999 keeps the long caption.
      {"a sum of 999,999", 2, 249'999.75, 249'999.75, 0, "Gain/Loss(USD):", "500,000", "500,000"},
      {"a sum of 1,000,000", 2, 249'999.75, 250'000, 0.5, "G/L(USD):", "500,000", "500,000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The position is new in each turn but the strip is the same, so the long caption has to come
    // back after a short one.
    Position position(c.shares, c.bought, c.now);
    strip->SetCurrency(position.statistics, "USD");
    EXPECT_EQ(strip->label(L::kGainLoss).caption, c.caption);
    EXPECT_DOUBLE_EQ(strip->label(L::kGainLoss).change_value, c.gain);
    EXPECT_EQ(strip->label(L::kCost).caption, "Cost(USD):");
    EXPECT_EQ(strip->label(L::kCost).value_text, c.cost);
    EXPECT_EQ(strip->label(L::kProceeds).caption, "Proceeds(USD):");
    EXPECT_EQ(strip->label(L::kProceeds).value_text, c.proceeds);
  }

  // Realised only: a position never sold shows nothing gained, "-".
  options.SetPorfolioBarAlgo(2);
  {
    Position position(1000, 600, 500);
    strip->SetCurrency(position.statistics, "SGD");
  }
  // With this option only sold shares count. All 1,000 are still held, so the cost is 0 too,
  // although 600,000 was paid for them.
  EXPECT_EQ(strip->label(L::kGainLoss).change_value, 0);
  EXPECT_EQ(strip->label(L::kCost).value_text, "0");

  // Drawn: the labels in the custom font, bold, the loss in the down colour.
  options.SetPorfolioBarAlgo(0);
  {
    Position position(1000, 600, 500);
    strip->SetCurrency(position.statistics, "SGD");
  }
  // The position is gone and the option is back at its saved value before the strip is drawn, so
  // the drawing has to come from the labels alone.
  options.SetPorfolioBarAlgo(saved);
  EXPECT_EQ(strip->label(L::kGainLoss).font.GetWeight(), wxFONTWEIGHT_BOLD);
  kit::OffscreenImage image(wxSize(600, 20), *wxWHITE);
  image.Draw([&](kit::Canvas& canvas) { strip->Render(canvas, wxRect(0, 0, 600, 20)); });
  const wxColour down = colorref_to_colour(get_theme_color(kThemeColorPriceDown));
  // Only pixels of exactly the down colour count. Smoothed edges of the letters blend with the
  // white ground, so the check asks for a few full pixels and not for an exact number.
  int down_pixels = 0;
  for (int x = 0; x < 600; ++x)
    for (int y = 0; y < 20; ++y) down_pixels += image.Pixel(x, y) == down;
  EXPECT_GT(down_pixels, 10);
  ASSERT_TRUE(gui::ShowAndWait(*frame_));
  EXPECT_FALSE(gui::SaveScreenshot(*strip, "gain_loss_strip").empty());
}

// The bar as the terminal runs it: through the program's mediator, live
// against the data-server stand-in, which holds the three indices and the
// summaries of their markets.
class MarketSummaryServerTest : public data_module::testing::DataServerTest {
 protected:
  static constexpr int kInstruments = 0;
  static constexpr int kSummaries = data_module::domain::MarketSummary;

  // The server gets its domains and records, and the provider is installed, before the login. A
  // bar's first subscription therefore finds a record for each of the three indices and markets.
  void SetUp() override {
    DataServerTest::SetUp();
    OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
    server_->define_domain(kInstruments, data_module::wire::InstCode);
    // Summaries are keyed by field 9, where Summary writes the market, so a second call for the
    // same market updates its record and does not add another.
    server_->define_domain(kSummaries, 9);
    for (const char* code : {"STI.SI", "0200I.MY", "COMPOSITE.JK"}) Quote(code, 1000, 0);
    for (const qv::Market market : {qv::SI, qv::MY, qv::JK}) Summary(market, 1, 0, 0);
    data_module::DataSourceProvider::Install(
        std::make_shared<data_module::testing::FixedProvider>(source_));
    connect_and_login();
    CDataMediator::instance().on_connection_status(7);
    frame_ = new wxFrame(nullptr, wxID_ANY, "summary", wxDefaultPosition, wxSize(900, 80));
  }
  // The frame goes first, while the mediator and the provider still work, because a bar on it has
  // subscriptions to give up. Only then is the connection status reset, the provider removed and
  // the server's fixture closed.
  void TearDown() override {
    frame_->Destroy();
    qv::testing::gui::Flush();
    OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
    CDataMediator::instance().on_connection_status(0);
    data_module::DataSourceProvider::Install(nullptr);
    DataServerTest::TearDown();
  }

  void Quote(const std::string& code, double price, double change) {
    // Field 70 takes the change and field 47 the price less the change: a price of 3210.456 with a
    // change of 32.1 puts 3178.356 there.
    server_->upsert_record(kInstruments, {{data_module::wire::InstCode, code},
                                          {data_module::wire::TradePrice, price},
                                          {70, change},
                                          {47, price - change}});
  }
  void Summary(qv::Market market, long long gainers, long long volume, double value) {
    // Losers and unchanged are fixed at 2 and 3, the figures the test expects for any market; the
    // caller chooses the rest.
    server_->upsert_record(kSummaries, {{9, static_cast<long long>(market)},
                                        {data_module::wire::TotalGainers, gainers},
                                        {data_module::wire::TotalLosers, 2LL},
                                        {data_module::wire::TotalUnchanges, 3LL},
                                        {data_module::wire::TotalMarketVolume, volume},
                                        {data_module::wire::TotalMarketValue, value}});
  }
  // The bar as the main frame makes it: on the code of the index option.
  CMarketSummaryBar* MakeBar() {
    auto* bar = new CMarketSummaryBar();
    // EXPECT and not ASSERT, which returns without a value and would not compile in a function
    // that returns a pointer.
    EXPECT_TRUE(bar->Create(frame_, wxID_ANY, wxDefaultPosition, wxSize(600, 20)));
    bar->attach_code(OptionManagerImpl::instance().GetIndexCode());
    return bar;
  }
  // Waits, serving the mediator's tick, until the bar shows `gainers` and
  // the index level `level`.
  bool Shows(CMarketSummaryBar& bar, const std::string& gainers, const std::string& level) {
    // The gainers come by the summary subscription and the level by the instrument's, so both
    // labels match only once both subscriptions have delivered.
    return run_until(
        [&] {
          return bar.label(CMarketSummaryBar::kGainers).value_text == gainers &&
                 bar.label(CMarketSummaryBar::kIndex).value_text == level;
        },
        [] { CDataMediator::instance().on_timer(); });
  }

  wxFrame* frame_ = nullptr;
};

TEST_F(MarketSummaryServerTest, TheBarShowsTheServersFiguresAndFollowsTheIndexOptionThere) {
  CMarketSummaryBar* bar = MakeBar();
  using B = CMarketSummaryBar;
  // No gainers is "0", not an empty place.
  Summary(qv::SI, 0, 123'456'789, 4'500'000'000.0);
  // SetUp left the level at 1,000 and the gainers at 1, so the wait below cannot be met by those
  // first records.
  Quote("STI.SI", 3210.456, 32.1);
  ASSERT_TRUE(Shows(*bar, "0", "3,210.46")) << bar->label(B::kGainers).value_text;
  ASSERT_TRUE(run_until([&] { return bar->label(B::kVolume).value_text == "123.5M"; }))
      << bar->label(B::kVolume).value_text;
  EXPECT_EQ(bar->label(B::kValue).value_text, "4.5B");
  EXPECT_EQ(bar->label(B::kLosers).value_text, "2");
  EXPECT_EQ(bar->label(B::kUnchanged).value_text, "3");
  EXPECT_DOUBLE_EQ(bar->label(B::kChange).change_value, 32.1);
  // The stand-in counts a subscription once it has answered it, so the
  // figures may arrive a moment before the count.
  ASSERT_TRUE(server_->wait_for_subscriptions(kSummaries, 1, qv::testing::kWaitLimit));
  EXPECT_EQ(server_->subscription_count(kInstruments), 1u);
  EXPECT_EQ(server_->subscription_count(kSummaries), 1u);

  // Malaysia: both subscriptions move to its index and market.
  OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexKLCI);
  // The caption changes with the option itself, while the figures need a trip to the server and
  // are waited for.
  EXPECT_EQ(bar->label(B::kIndex).caption, "KLCI:");
  Summary(qv::MY, 11, 1, 1);
  Quote("0200I.MY", 1500, 5);
  ASSERT_TRUE(Shows(*bar, "11", "1,500.00")) << bar->label(B::kGainers).value_text;
  // Then Indonesia: what moves in Malaysia reaches the bar no more.
  OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexJCI);
  EXPECT_EQ(bar->label(B::kIndex).caption, "JCI:");
  EXPECT_EQ(bar->code(), "COMPOSITE.JK");
  Summary(qv::JK, 22, 1, 1);
  Quote("COMPOSITE.JK", 7000, -12);
  ASSERT_TRUE(Shows(*bar, "22", "7,000.00")) << bar->label(B::kGainers).value_text;
  Summary(qv::MY, 33, 1, 1);
  // If the bar still followed Malaysia, this quote would turn its level into "1,600.00", and the
  // wait for "7,000.00" below would run out.
  Quote("0200I.MY", 1600, 5);
  Summary(qv::JK, 44, 1, 1);  // behind the Malaysian ones on the same connection
  ASSERT_TRUE(Shows(*bar, "44", "7,000.00")) << bar->label(B::kGainers).value_text;
  // Still one of each kind after two moves; had the bar kept the earlier subscriptions, each count
  // would be 3.
  EXPECT_EQ(server_->subscription_count(kInstruments), 1u);
  EXPECT_EQ(server_->subscription_count(kSummaries), 1u);
  EXPECT_EQ(bar->label(B::kIndex).value_text, "7,000.00");

  // The choice outlives the program: saved at exit, read at the next start,
  // whose bar follows Indonesia from the first.
  const qv::testing::ScopedTempHome home;
  const std::filesystem::path file = home.Home() / "settings.ini";
  {
    kit::ProfileStore store(file);
    OptionManagerImpl::instance().Save(*store.OpenSection(OptionManagerImpl::kSection, false));
    // The second store below reads the choice back from this file, so the test goes no further if
    // it was not written.
    ASSERT_TRUE(store.Flush());
  }
  // Destroy deletes a child window at once, and the two waits show that the bar gives up both
  // subscriptions. Only then does the option return to Singapore, so that Indonesia can come from
  // nowhere but the file.
  bar->Destroy();
  ASSERT_TRUE(server_->wait_for_subscriptions(kInstruments, 0, qv::testing::kWaitLimit));
  ASSERT_TRUE(server_->wait_for_subscriptions(kSummaries, 0, qv::testing::kWaitLimit));
  OptionManagerImpl::instance().SetMktSummaryIndexOption(OptionManagerImpl::kIndexSTI);
  {
    kit::ProfileStore store(file);
    OptionManagerImpl::instance().Load(*store.OpenSection(OptionManagerImpl::kSection, true));
  }
  CMarketSummaryBar* again = MakeBar();
  EXPECT_EQ(again->label(B::kIndex).caption, "JCI:");
  // Nothing is sent after the restart: the figures are those the server still holds for Indonesia.
  ASSERT_TRUE(Shows(*again, "44", "7,000.00")) << again->label(B::kGainers).value_text;
}

}  // namespace
}  // namespace qv2
