#include "qv_orbisk/chart/marks/chart_markers.h"

#include <gtest/gtest.h>

#include <climits>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/window/chart_window_fixture.h"
#include "qv_orbisk/datacache/account_records.h"
#include "testing/gui/gui_harness.h"

namespace {

using Items = std::vector<DataProvider::NewsItemPtr>;

// The default time is 00:53:20 on 5 March when read as UTC. It lies so soon after midnight that a
// conversion to any zone an hour or more west would date the item 04 Mar and fail the row test.
DataProvider::NewsItemPtr News(std::string type, std::string title, std::int64_t time = 1709600000,
                               std::string url = {}) {
  return std::make_shared<ChartNewsItem>(
      ChartNewsItem{std::move(type), time, std::move(title), "r", std::move(url)});
}

// The fixed time is 30,000 seconds after the default news time, which makes 09:13:20 on the same
// day. Folder 903 is the one id the tests' name functions know, so any other folder gives a row
// without a watchlist name.
DataProvider::TransactionPtr Trade(int kind, std::int64_t shares, double price,
                                   std::string remark = {}, std::int64_t folder = 903) {
  auto t = std::make_shared<data_module::Transaction>("D05.SI", kind, folder, 1709630000);
  t->shares = shares;
  t->price = price;
  t->remark = std::move(remark);
  return t;
}

// The buckets are public and handed out by value on each call, so a test can fill them after the
// window has been given the provider.
class MarkProvider : public qv::testing::SeriesProvider {
 public:
  NewsBuckets GetNews() override { return news; }
  TransactionBuckets GetTransactions() override { return trades; }
  NewsBuckets news;
  TransactionBuckets trades;
};

// Records what the markers ask of their pop-out.
struct PopOutLog {
  // One entry per call in order, "show" followed by the number of rows, so that a single
  // comparison checks both the order and the refills.
  std::vector<std::string> calls;
  MarkerPopOutContent content;
  std::function<void(std::size_t)> click;
};

// The view writes to a log it does not own, because the markers own the view and the test still
// has to read what it recorded.
class RecordingPopOut : public MarkerPopOutView {
 public:
  explicit RecordingPopOut(PopOutLog& log) : log_(log) {}
  void Show(const MarkerPopOutContent& content, PointF, const ChartTheme&) override {
    log_.calls.push_back("show " + std::to_string(content.rows.size()));
    log_.content = content;
  }
  void Move(PointF) override { log_.calls.push_back("move"); }
  void Hide() override { log_.calls.push_back("hide"); }
  void SetClickHandler(std::function<void(std::size_t)> handler) override {
    // Keeping the handler lets a test act as the user's click on a row without a real list window.
    log_.click = std::move(handler);
  }

 private:
  PopOutLog& log_;
};

// Keeps only the title of the selected item, which is enough to tell which row's item was passed
// on.
class RecordingNewsFrame : public CNewsFrame {
 public:
  explicit RecordingNewsFrame(std::vector<std::string>& titles) : titles_(titles) {}
  bool IsWindow() const override { return true; }
  void Create() override {}
  void SetCaption(const std::string&) override {}
  void ShowNews(const Items&, const std::shared_ptr<const ChartNewsItem>& selected) override {
    titles_.push_back(selected->title);
  }

 private:
  std::vector<std::string>& titles_;
};

class ChartMarkersTest : public qv::testing::ChartWindowFixture {
 protected:
  // The factories are global, so they are saved first and replaced before the base SetUp, letting
  // whatever it builds pick up the recording versions. install_chart_markers has to come before
  // the single replacements, or it could overwrite them.
  void SetUp() override {
    saved_ = chart_window_extra_factories();
    savedViews_ = marker_pop_out_views();
    install_chart_markers();
    chart_window_extra_factories().transactions = [](ChartWindow& chart) {
      return std::make_unique<ChartTransactionMarkers>(
          chart, [](std::int64_t id) { return id == 903 ? std::string("My Watchlist") : ""; });
    };
    chart_window_extra_factories().newsFrame = [this](ChartWindow&) {
      return std::make_unique<RecordingNewsFrame>(chosen);
    };
    marker_pop_out_views() = [this](ChartWindow&) {
      return std::make_unique<RecordingPopOut>(log);
    };
    ChartWindowFixture::SetUp();
    // Takes over the series of the fixture's own provider, so the bars stay the same and only news
    // and transactions are added.
    marks = std::make_shared<MarkProvider>();
    marks->fields = provider->fields;
    marks->texts = provider->texts;
    window->SetDataProvider(marks);
  }
  // The base is torn down first, while the factories are still the test's. They must then be put
  // back, because their lambdas hold this fixture's address and would outlive it in the globals.
  void TearDown() override {
    ChartWindowFixture::TearDown();
    chart_window_extra_factories() = saved_;
    marker_pop_out_views() = savedViews_;
  }

  // The cast to a reference throws std::bad_cast if the window holds another kind of markers, so a
  // factory that was not installed fails the test at once.
  ChartNewsMarkers& NewsMarks() { return dynamic_cast<ChartNewsMarkers&>(window->NewsMarkers()); }
  ChartTransactionMarkers& TradeMarks() {
    return dynamic_cast<ChartTransactionMarkers&>(window->TransactionMarkers());
  }
  // News on bars of the source: the rest of its bars empty.
  template <typename List = Items>
  static std::vector<List> On(std::map<int, List> bars, int count = kBars) {
    // Makes one list per bar, with bar numbers as indexes: On({{150, items}}) gives kBars lists of
    // which only entry 150 is filled. Each bar given must be from 0 to count - 1.
    std::vector<List> list(static_cast<std::size_t>(count));
    for (auto& [bar, items] : bars) list[static_cast<std::size_t>(bar)] = std::move(items);
    return list;
  }
  // The band tops of the drawn markers, first marker of each band.
  std::vector<float> Tops(
      const std::vector<MarkerBands<std::string, DataProvider::NewsItemPtr>::Placed>& drawn) {
    // Only neighbours are compared, so this relies on the markers of one band following each other
    // in the drawn list. Markers at tops 10, 10, 18 give {10, 18}.
    std::vector<float> tops;
    for (const auto& p : drawn)
      if (tops.empty() || tops.back() != p.rect.Y) tops.push_back(p.rect.Y);
    return tops;
  }
  // The image is kept for Pixel, which reads this rendering and not the window's present state.
  void ShowAll() {
    window->ShowNews(true);
    window->ShowTransactions(true);
    image = window->RenderToImage();
  }
  wxColour Pixel(float x, float y) const {
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    return {image.GetRed(px, py), image.GetGreen(px, py), image.GetBlue(px, py)};
  }
  // The casts keep the low eight bits of each shift and so drop the alpha: 0xFF123456 becomes
  // 0x12, 0x34, 0x56.
  static wxColour Rgb(ArgbColor c) {
    return {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
            static_cast<unsigned char>(c)};
  }

  ChartWindowExtraFactories saved_;
  MarkerPopOutFactory savedViews_;
  PopOutLog log;
  std::vector<std::string> chosen;
  std::shared_ptr<MarkProvider> marks;
  wxImage image;
};

// Four sources have news, but that of "Old" lies on bar 20, before the visible bars. It therefore
// keeps its entry in Bands() without taking up height on screen. Hiding "B" moves "C" from top + 2
// * step up to top + step.
TEST_F(ChartMarkersTest, HiddenSourcesGiveUpTheirBandsAndKeepEveryColour) {
  marks->news = {{"A", On({{150, {News("A", "a")}}})},
                 {"B", On({{160, {News("B", "b")}}})},
                 {"C", On({{170, {News("C", "c")}}})},
                 {"Old", On({{20, {News("Old", "not shown")}}})}};
  const float top = first_band_top(*window->GetTheme());
  const float step = 2 * marker_size(*window->GetTheme());
  const struct {
    std::vector<std::string> hidden;
    std::vector<float> tops;
    std::vector<std::string> keys;
  } cases[] = {
      {{}, {top, top + step, top + 2 * step}, {"A", "B", "C", "Old"}},
      {{"B"}, {top, top + step}, {"A", "C", "Old"}},
      {{"A", "C", "Old"}, {top}, {"B"}},
  };
  window->ShowNews(true);
  const ArgbColor* palette = window->GetTheme()->MarkerColors.data();
  for (const auto& c : cases) {
    window->SetNewsSources(c.hidden);
    // The drawn rectangles change only with a drawing, so each hidden list needs a new rendering
    // before Drawn() is read.
    window->RenderToImage();
    EXPECT_EQ(Tops(NewsMarks().Drawn()), c.tops) << c.hidden.size();
    std::vector<std::string> keys;
    for (const auto& band : NewsMarks().Bands()) keys.push_back(band.key);
    // "C" is itself hidden in the last case and still has palette[2], so hidden keys are given
    // colours as well. Colours counted over the shown keys alone would change whenever the user
    // hid a source.
    EXPECT_EQ(keys, c.keys);
    // Colours stay with a source's place among all sources.
    EXPECT_EQ(NewsMarks().ColorOf("C"), palette[2]);
    EXPECT_EQ(NewsMarks().ColorOf("Old"), palette[3]);
  }
  // A source with news before the visible bars only takes no band.
  EXPECT_EQ(NewsMarks().Drawn().size(), 1u);
}

// The insider bars cover each choice of shape: 160 purchase and sale, 170 purchase and buyback,
// 180 purchase, 190 sale, 195 none of them. "Company News" sorts before "Insider Trades", which
// puts the insider band second.
TEST_F(ChartMarkersTest, ShapesAreDrawnInTheirColoursAndSavedToLookAt) {
  marks->news = {
      {"Company News", On({{150, {News("Company News", "Results")}}})},
      {"Insider Trades",
       On({{160,
            {News("Insider Trades", "Purchase by director"), News("Insider Trades", "Sold 10")}},
           {170,
            {News("Insider Trades", "Purchase 1"),
             News("Insider Trades", "Company Share Buyback")}},
           {180, {News("Insider Trades", "Purchase 2")}},
           {190, {News("Insider Trades", "Sold 3")}},
           {195, {News("Insider Trades", "Appointment")}}})}};
  using Trades = std::vector<DataProvider::TransactionPtr>;
  marks->trades = {{0, On<Trades>({{150, {Trade(0, 1000, 1.23)}}})},
                   {1, On<Trades>({{160, {Trade(1, 500, 2)}}})}};
  window->SetTheme(qv::testing::ProbeTheme());
  ShowAll();
  qv::testing::gui::SaveImage(image, "chart_markers_news_and_trades");
  const ChartTheme& theme = *window->GetTheme();
  // Sizes come from the theme in use, so the sample points follow it. A marker covers s to each
  // side of its bar's x and 2 * s down from its band's top.
  const float s = marker_size(theme), top = first_band_top(theme);
  const auto x = [&](int bar) { return main->IndexToX(bar); };
  const float insider = top + 2 * s;  // the second news band

  // A plain source: a diamond, filled at its middle, empty at its corners.
  EXPECT_EQ(Pixel(x(150), top + s), Rgb(NewsMarks().ColorOf("Company News")));
  EXPECT_EQ(Pixel(x(150) - s + 1, top + 1), Rgb(theme.BackgroundColor));
  // Purchase and sale: shaded from the purchase colour at the top to the sale colour.
  const wxColour high = Pixel(x(160), insider + 1), low = Pixel(x(160), insider + 2 * s - 1);
  // The shading gives no exact colour one pixel in from its ends, so only the stronger of green
  // and red is compared.
  EXPECT_GT(high.Green(), high.Red());
  EXPECT_GT(low.Red(), low.Green());
  // A buyback title wins over both.
  EXPECT_EQ(Pixel(x(170), insider + s), Rgb(theme.InsiderColors[2]));
  // Purchase only: a triangle pointing up; sale only: pointing down.
  EXPECT_EQ(Pixel(x(180) - s + 1, insider + 2 * s - 1), Rgb(theme.InsiderColors[0]));
  EXPECT_EQ(Pixel(x(180) - s + 1, insider + 1), Rgb(theme.BackgroundColor));
  EXPECT_EQ(Pixel(x(190), insider + 2), Rgb(theme.InsiderColors[1]));
  EXPECT_EQ(Pixel(x(190) - s + 1, insider + 2 * s - 1), Rgb(theme.BackgroundColor));
  // Insider news of none of the three: no shape, but it answers the pointer.
  EXPECT_EQ(Pixel(x(195), insider + s), Rgb(theme.BackgroundColor));
  EXPECT_EQ(window->NewsMarkers().HitTest({x(195), insider + s}).size(), 1u);
  // Transaction squares start at the same top as the news.
  EXPECT_EQ(Pixel(x(150), top + 0.75f * s), Rgb(TradeMarks().ColorOf(0)));
  // The second kind's band starts 2 * s lower, the same step as between news bands. Both squares
  // are sampled 0.75 * s below their band's top.
  EXPECT_EQ(Pixel(x(160), top + 2 * s + 0.75f * s), Rgb(TradeMarks().ColorOf(1)));
  ASSERT_EQ(TradeMarks().Drawn().size(), 2u);
  EXPECT_EQ(TradeMarks().Drawn()[0].rect.Y, NewsMarks().Drawn()[0].rect.Y);
}

// Bar 150 has seven items, two more than a list shows, and bar 151 has another marker next to it.
// Left and top edges belong to a marker, right and bottom edges do not.
TEST_F(ChartMarkersTest, TheHitTestIsHalfOpenAndTheListIsRefilledOnlyForAnotherMarker) {
  Items seven;
  for (int i = 0; i < 7; ++i) seven.push_back(News("Company News", "Item " + std::to_string(i)));
  marks->news = {{"Company News", On({{150, seven}, {151, {News("Company News", "Other")}}})}};
  window->ShowNews(true);
  window->RenderToImage();
  ASSERT_EQ(NewsMarks().Drawn().size(), 2u);
  const RectF r = NewsMarks().Drawn()[0].rect;
  EXPECT_EQ(window->NewsMarkers().HitTest({r.X, r.Y}).size(), 1u);
  // The right edge of the first marker may already lie on the marker of bar 151, so the hit may be
  // empty or must at least be a different list of items.
  EXPECT_TRUE(window->NewsMarkers().HitTest({r.X + r.Width, r.Y}).empty() ||
              window->NewsMarkers().HitTest({r.X + r.Width, r.Y}).front().get() !=
                  window->NewsMarkers().HitTest({r.X, r.Y}).front().get());
  EXPECT_TRUE(window->NewsMarkers().HitTest({r.X, r.Y + r.Height}).empty());

  // The chart's own hit test on every move drives the pop-out.
  window->OnMouseMove(r.X + 1, r.Y + 1, 0);
  // Still on the same marker, so the list only moves. The next move leaves the marker and hides
  // the list, and coming back fills it again because hiding forgets what was shown.
  window->OnMouseMove(r.X + 2, r.Y + 2, 0);
  window->OnMouseMove(r.X + 1, r.Y + r.Height + 40, 0);
  window->OnMouseMove(r.X + 1, r.Y + 1, 0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"show 5", "move", "hide", "show 5"}));
  // The fifth row is the fifth item, so the list keeps the first items in their order. The two
  // leading spaces are part of every row's text.
  EXPECT_EQ(log.content.rows[4].text, "  Item 4");

  // Switched off, the markers take their list with them.
  window->ShowNews(false);
  window->ShowNews(true);
  window->RenderToImage();
  // The last "hide" comes from ShowNews(false) and the last "show 5" from this move, which finds
  // the marker again after the new drawing.
  window->OnMouseMove(r.X + 2, r.Y + 1, 0);
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"show 5", "move", "hide", "show 5", "hide", "show 5"}));

  // A click on a row opens the news frame on that item.
  ASSERT_TRUE(log.click);
  // The row number is used as an index into the bar's items, so row 3 opens "Item 3". Row 9 is
  // past all seven.
  log.click(3);
  log.click(9);  // past the items: nothing
  EXPECT_EQ(chosen, (std::vector<std::string>{"Item 3"}));
}

TEST(ChartMarkerRowsTest, NewsRowsAreCutAndDatedInTheMarketsTime) {
  const std::string title120(120, 'x');
  // The limit of 100 counts the two leading spaces, which leaves 98 characters of a title. The
  // third title reaches it with 97 letters and one two-byte character: 100 characters but 101
  // bytes, so a cut by bytes would split the last one.
  const Items items = {News("Company News", title120), News("Company News", "Short", LLONG_MAX),
                       News("Company News", std::string(97, 'y') + "\xC3\xA9" + "zz")};
  const MarkerPopOutContent content = news_pop_out(items, {{"Company News", 0xFF123456}});
  ASSERT_EQ(content.rows.size(), 3u);
  EXPECT_EQ(content.rows[0].text, "  " + std::string(98, 'x') + "...");
  EXPECT_EQ(content.rows[0].when, "05 Mar");  // 2024-03-05 00:53:20 whatever the machine's zone
  // LLONG_MAX is beyond any date that can be formatted, and the row shows a dash instead of
  // failing.
  EXPECT_EQ(content.rows[1].when, "-");
  // A character is never cut in half.
  EXPECT_EQ(content.rows[2].text, "  " + std::string(97, 'y') + "\xC3\xA9...");
  EXPECT_EQ(content.firstColor, 0xFF123456u);
  // A source without an entry in the colour map falls back to opaque black.
  EXPECT_EQ(news_pop_out(items, {}).firstColor, 0xFF000000u);
}

// Kinds 0, 1 and 4 print the price and the shares with three decimals and thousands separators.
// Kinds 2, 3, 5 and 6 print the remark instead, with a dollar sign only for 3. An unknown kind
// such as 7 leaves the text after the colon empty.
TEST(ChartMarkerRowsTest, TransactionRowsNameTheWatchlistAndTheKind) {
  const auto names = [](std::int64_t id) { return id == 903 ? std::string("My Watchlist") : ""; };
  const struct {
    DataProvider::TransactionPtr trade;
    const char* text;
  } cases[] = {
      {Trade(0, 1000, 1.23), "  My Watchlist: Buy=$1.230, Shares:1,000.000"},
      {Trade(1, 2500, 12345.5), "  My Watchlist: Sell=$12,345.500, Shares:2,500.000"},
      {Trade(4, 10, 0.5), "  My Watchlist: Add Share=$0.500, Shares:10.000"},
      {Trade(3, 0, 0, "120"), "  My Watchlist: Dividend=$120"},
      {Trade(2, 0, 0, "1-for-10"), "  My Watchlist: Bonus Issue=1-for-10"},
      {Trade(5, 0, 0, "1:2"), "  My Watchlist: Share Split=1:2"},
      {Trade(6, 0, 0, "2:1"), "  My Watchlist: Share Consolidate=2:1"},
      {Trade(7, 100, 1), "  My Watchlist: "},
      {Trade(0, 1, 1, {}, 77), "  : Buy=$1.000, Shares:1.000"},  // its watchlist deleted
  };
  for (const auto& c : cases) {
    const MarkerPopOutContent content = transaction_pop_out({c.trade}, {{0, 0xFF00FF00}}, names);
    ASSERT_EQ(content.rows.size(), 1u);
    EXPECT_EQ(content.rows[0].text, c.text);
    EXPECT_EQ(content.rows[0].when, "05 Mar 09:13");
  }
  auto timeless = Trade(0, 1, 1);
  // The pointer is to a const transaction, but Trade made the object itself non-const, so writing
  // through the cast is defined.
  std::const_pointer_cast<data_module::Transaction>(timeless)->time = LLONG_MIN;
  EXPECT_EQ(transaction_pop_out({timeless}, {}, names).rows[0].when, "-");
}

// A list that just touches the right edge already opens to the left: 600 + 200 = 800 gives 600 -
// 200 = 400. At 150 in a chart 300 wide the left side would be -50 and is raised to 0. A width of
// 900 is first cut to 800. Y is taken over from the point.
TEST(ChartMarkerRowsTest, APopOutOpensLeftOfThePointerAtTheRightEdgeAndNeverPastTheChart) {
  const struct {
    PointF point;
    SizeF size;
    float chartWidth;
    RectF placed;
  } cases[] = {
      {{100, 50}, {200, 80}, 800, {100, 50, 200, 80}},
      {{600, 50}, {200, 80}, 800, {400, 50, 200, 80}},  // 600 + 200 reaches the edge
      {{150, 50}, {200, 80}, 300, {0, 50, 200, 80}},    // not left of the chart
      {{10, 50}, {900, 80}, 800, {0, 50, 800, 80}},     // never wider than the chart
  };
  for (const auto& c : cases) {
    const RectF r = place_pop_out(c.point, c.size, c.chartWidth);
    EXPECT_EQ(r.X, c.placed.X) << c.point.X;
    EXPECT_EQ(r.Width, c.placed.Width) << c.point.X;
    EXPECT_EQ(r.Y, c.placed.Y);
  }
}

TEST_F(ChartMarkersTest, SettingsComeBackAndAStoredVisibilityStillHides) {
  window->ShowNews(true);
  window->SetNewsSources({"Insider Trades", "QV Express"});
  window->ShowTransactions(true);
  window->SetTransactionTypes({1, 5});
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    NewsMarks().Serialize(store, 0);
    TradeMarks().Serialize(store, 0);
  }
  // New markers that have never had settings, so what they report after loading can only come from
  // the stored node.
  ChartNewsMarkers news(*window);
  ChartTransactionMarkers trades(*window);
  {
    kit::MemoryPropExchange load(node, true);
    news.Serialize(load, 0);
    trades.Serialize(load, 0);
  }
  EXPECT_TRUE(news.IsShown());
  EXPECT_EQ(news.GetSettings().Sources, (std::vector<std::string>{"Insider Trades", "QV Express"}));
  EXPECT_TRUE(trades.IsShown());
  EXPECT_EQ(trades.GetSettings().Types, (std::vector<int>{1, 5}));

  // A source stored with "Visibility" true is still hidden.
  auto hand = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange write(hand, false);
    // Written by hand without "Enable", to load a section in which that value is absent.
    const auto section = write.GetSection("News");
    kit::PropEnumerator list = section->GetEnumerator("Source");
    list.Begin(1);
    const auto item = list.Item(0);
    std::string name = "Company News";
    bool visible = true;
    item->Exchange("Name", name);
    item->Exchange("Visibility", visible);
  }
  kit::MemoryPropExchange load(hand, true);
  news.Serialize(load, 0);
  // These markers were shown with two sources before. Loading turns them off, as the section has
  // no "Enable", and replaces the source list instead of adding to it.
  EXPECT_FALSE(news.IsShown());
  EXPECT_EQ(news.GetSettings().Sources, (std::vector<std::string>{"Company News"}));

  // A chart saved before keeps its transaction markers in "Transaction".
  auto earlier = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange write(earlier, false);
    // Writes the section under its earlier name only. The markers' own "OrderActivity" is absent
    // from this node, so the loaded settings must come from "Transaction".
    auto old = make_null_event_markers("Transaction");
    old->Show(true);
    old->SetTypes({3});
    old->Serialize(write, 0);
  }
  ChartTransactionMarkers loaded(*window);
  kit::MemoryPropExchange read(earlier, true);
  loaded.Serialize(read, 0);
  EXPECT_TRUE(loaded.IsShown());
  EXPECT_EQ(loaded.GetSettings().Types, (std::vector<int>{3}));
}

}  // namespace
