/*
 * Tests how a chart window drives its news frame, statistics pop-out and pattern page, and what
 * the disabled forms keep. The fixture swaps three of the process-wide factories for ones that
 * make recording objects, builds the window, and puts the factories back afterwards. The recorders
 * write into one shared log, which the tests compare with the expected sequence of calls. Pattern
 * marks and both kinds of markers still come from the factories already in place.
 */
#include "qv_orbisk/chart/window/chart_window_extras.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/window/chart_window_fixture.h"

namespace {

using qv::testing::ChartWindowFixture;

// What the pop-outs were asked to do.
struct Seen {
  // One log for all recorders, in call order, so a test can check that a close comes before the
  // next show.
  std::vector<std::string> calls;
  CNewsFrame::Items items;
  std::shared_ptr<const ChartNewsItem> selected;
  int statisticTicks = 0;
};

class RecordingNewsFrame : public CNewsFrame {
 public:
  explicit RecordingNewsFrame(Seen& seen) : seen_(seen) {}
  // Turns true with the first Create and never back, which lets a test see whether the window
  // creates the frame again.
  bool IsWindow() const override { return created_; }
  void Create() override {
    created_ = true;
    seen_.calls.push_back("create");
  }
  void SetCaption(const std::string& caption) override { seen_.calls.push_back(caption); }
  void ShowNews(const Items& items, const std::shared_ptr<const ChartNewsItem>& selected) override {
    seen_.items = items;
    seen_.selected = selected;
    seen_.calls.push_back("show");
  }

 private:
  Seen& seen_;
  bool created_ = false;
};

class RecordingStatistics : public CStatisticWnd {
 public:
  explicit RecordingStatistics(Seen& seen) : seen_(seen) {}
  // Any mode but 0 counts as an open window, so Close must reset the mode.
  bool IsWindow() const override { return mode_ != 0; }
  void Show(int mode) override {
    mode_ = mode;
    seen_.calls.push_back("show " + std::to_string(mode));
  }
  int GetMode() const override { return mode_; }
  void Close() override {
    seen_.calls.push_back("close");
    mode_ = 0;
  }
  void SetTheme(const std::shared_ptr<ChartTheme>&) override {}
  void OnTimer(const std::vector<std::shared_ptr<FormulaPanel>>& panes, PointF,
               const RectF& client) override {
    ++seen_.statisticTicks;
    // The fixture adds a single pane and sizes the window 800 by 400; these checks run on every
    // tick.
    EXPECT_EQ(panes.size(), 1u);
    EXPECT_EQ(client.Width, 800);
  }

 private:
  Seen& seen_;
  int mode_ = 0;
};

// Items stand for news items by their addresses alone: the window passes
// them on and never reads them.
std::shared_ptr<const ChartNewsItem> Item(const std::shared_ptr<int>& owner) {
  // Shares ownership with the int but points at it under another type. Two results for the same
  // owner compare equal, which the checks rely on; the pointer must never be dereferenced.
  return {owner, reinterpret_cast<const ChartNewsItem*>(owner.get())};
}

class NewsProvider : public qv::testing::SeriesProvider {
 public:
  NewsBuckets GetNews() override { return buckets; }
  NewsBuckets buckets;
};

class ChartWindowExtrasTest : public ChartWindowFixture {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which creates the window, so that the window finds the
    // recording factories. The lambdas capture this test object.
    saved_ = chart_window_extra_factories();
    ChartWindowExtraFactories& make = chart_window_extra_factories();
    make.newsFrame = [this](ChartWindow&) { return std::make_unique<RecordingNewsFrame>(seen); };
    make.statistics = [this](ChartWindow&) { return std::make_unique<RecordingStatistics>(seen); };
    make.patternPage = [this](ChartWindow&, const std::string& name, const CandlePatterns& patterns,
                              const CandlePatternColors&, PatternDialogListener& listener) {
      // Logs the number of patterns passed in, before adding one to a copy. The listener is told
      // while the dialog call is still running.
      seen.calls.push_back("page " + name + " of " + std::to_string(patterns.size()));
      CandlePatterns changed = patterns;
      changed.push_back(std::make_shared<qv::testing::StubFormula>(
          "CSP_HAMMER", std::vector<FormulaData>{}, "CSP_HAMMER(10)"));
      listener.OnPatternsChanged(changed);
    };
    ChartWindowFixture::SetUp();
  }
  void TearDown() override {
    // The window goes first, as its recorders refer to seen; then the saved table replaces the
    // lambdas, which must not outlive this test.
    ChartWindowFixture::TearDown();
    chart_window_extra_factories() = saved_;
  }

  Seen seen;
  ChartWindowExtraFactories saved_;
};

TEST_F(ChartWindowExtrasTest, AChosenNewsItemOpensTheNewsFrameWithEveryItemInSourceAndBarOrder) {
  const auto a = std::make_shared<int>(1), b = std::make_shared<int>(2),
             c = std::make_shared<int>(3);
  auto news = std::make_shared<NewsProvider>();
  // Takes over the fixture's series and texts, so that only the news differs; the caption expected
  // below needs the name.
  news->fields = provider->fields;
  news->texts = provider->texts;
  // The inner lists are bars: the first source has b on bar 0 and c on bar 2, the second has a on
  // bar 1. The expected order is a, b, c, by source name first and by bar within a source.
  news->buckets = {{"SGX", {{Item(b)}, {}, {Item(c)}}}, {"Announcements", {{}, {Item(a)}}}};

  // Without a provider nothing opens.
  ChartWindow bare;
  bare.OnNewsSelected(Item(a));
  EXPECT_TRUE(seen.calls.empty());

  window->SetDataProvider(news);
  window->OnNewsSelected(Item(c));
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"create", "News - Name of A1", "show"}));
  ASSERT_EQ(seen.items.size(), 3u);
  EXPECT_EQ(seen.items[0], Item(a));  // "Announcements" before "SGX"
  EXPECT_EQ(seen.items[1], Item(b));
  EXPECT_EQ(seen.items[2], Item(c));
  EXPECT_EQ(seen.selected, Item(c));

  // The frame is made once; its window again only when it is gone.
  window->OnNewsSelected(Item(a));
  // Three calls from the first choice plus a caption and a show; no second "create", since
  // IsWindow() is now true.
  EXPECT_EQ(seen.calls.size(), 5u);
}

TEST_F(ChartWindowExtrasTest, TheStatisticsPopOutFollowsTheModeAndTheEightHundredMillisecondTimer) {
  window->ShowStatistic(2);
  window->ShowStatistic(3);
  window->ShowStatistic(0);
  // Changing from mode 2 to 3 closes before showing again, and mode 0 only closes.
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"show 2", "close", "show 3", "close"}));
  // A full period passes with the pop-out closed and brings no tick; once it is open, 1600 ms hold
  // two periods of 800 ms.
  timers->Advance(std::chrono::milliseconds(800));
  EXPECT_EQ(seen.statisticTicks, 0);
  window->ShowStatistic(1);
  timers->Advance(std::chrono::milliseconds(1600));
  EXPECT_EQ(seen.statisticTicks, 2);
}

TEST_F(ChartWindowExtrasTest, ThePatternPageReportsEachChangeToTheChartAtOnce) {
  window->ShowConfigurationDialog(0, "Doji");
  // Flags of 0 open no page, even with a pattern name given.
  EXPECT_TRUE(seen.calls.empty());
  window->ShowConfigurationDialog(ChartHitInfo::kPatternMark, "Doji");
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"page Doji of 0"}));
  // The page began with 0 patterns; the one it reported has reached the chart's pattern manager.
  ASSERT_EQ(window->PatternMarks().GetPatterns().size(), 1u);
  EXPECT_EQ(window->PatternMarks().GetPatterns()[0]->GetDescription(), "CSP_HAMMER(10)");
}

TEST_F(ChartWindowExtrasTest, TheDisabledFormsKeepTheirSettingsAndFindNothing) {
  window->EnablePatternMarking(true);
  window->ShowNews(true);
  window->SetTransactionTypes({1, 4});
  EXPECT_TRUE(window->IsPatternMarkingEnabled());
  EXPECT_TRUE(window->IsNewsShown());
  // Setting the types does not switch the transaction markers on, and showing the news leaves them
  // off too.
  EXPECT_FALSE(window->IsTransactionsShown());
  EXPECT_EQ(window->GetTransactionSettings().Types, (std::vector<int>{1, 4}));
  const ChartHitInfo hit = window->HitTest(300, 100);
  EXPECT_EQ(hit.flags & (ChartHitInfo::kPatternMark | ChartHitInfo::kMarker), 0);
}

}  // namespace
