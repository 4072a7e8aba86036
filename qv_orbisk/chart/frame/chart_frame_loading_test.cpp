// The frame's instrument, cycle and duration: what it asks of the data
// source, what it shows, and the retry that waits for the history.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/defs.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/chart/frame/chart_frame_fixture.h"

namespace {

using namespace std::chrono_literals;
using qv::testing::ChartFrameTest;
using qv::testing::CycleProvider;
using qv::testing::kMonday;
using qv::testing::RecordingListener;

// Each test drives a chart frame and reads the effects from the fixture's shared records:
// canvas.ranges for the spans of bars asked for, source->requests for the loads, and bars for the
// captions. Those records accumulate over a test, so several tests clear them or save a size
// before the step under test.
class ChartFrameLoadingTest : public ChartFrameTest {
 protected:
  // Gives one time per calendar day, weekends included, in rising order and ending on kMonday
  // itself: Days(30) runs from kMonday - 29 to kMonday. With no gaps, a duration in days equals a
  // number of bars, which keeps the expected ranges easy to work out.
  std::vector<double> Days(int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(kMonday - count + 1 + i);
    return times;
  }
};

// A cycle change replaces the duration only where a rule for the new cycle rejects the old one.
// Going from daily to 1-minute bars cuts 365 days to 1, while 30 days pass for hourly bars.
// Durations counted in bars, an unchanged cycle and cycles without a rule keep what was set.
TEST_F(ChartFrameLoadingTest, CycleChangesFollowTheDurationRules) {
  struct Case {
    const char* what;
    bool intraday;
    DataCycle from;
    ChartDuration duration;
    DataCycle to;
    ChartDuration expected;
  };
  const Case cases[] = {
      {"1 Year to 1 minute", false, {DAY, 1}, ChartDuration::Days(365), {MINUTE, 1},
       ChartDuration::Days(1)},
      {"1 Day to daily bars", false, {MINUTE, 1}, ChartDuration::Days(1), {DAY, 1},
       ChartDuration::Days(90)},
      {"1 Month to 1 hour is within the rule", false, {DAY, 1}, ChartDuration::Days(30), {HOUR, 1},
       ChartDuration::Days(30)},
      {"100 Units kept", false, {DAY, 1}, ChartDuration::Bars(100), {MINUTE, 1},
       ChartDuration::Bars(100)},
      {"the same cycle again", false, {MINUTE, 1}, ChartDuration::Days(365), {MINUTE, 1},
       ChartDuration::Days(365)},
      {"a cycle without a rule", false, {DAY, 1}, ChartDuration::Days(1), {MINUTE, 3},
       ChartDuration::Days(1)},
      {"weekly bars of an intraday frame have no rule", true, {MINUTE, 5}, ChartDuration::Days(1),
       {WEEK, 1}, ChartDuration::Days(1)},
  };
  for (const Case& c : cases) {
    auto frame = Ready(0xFFF, c.intraday);
    // The starting cycle is put straight on the provider, so ChangeCycle is the one step that can
    // apply a rule. It matters for the "same cycle" case, where 365 days of 1-minute bars must
    // survive although a change to that cycle would shorten them.
    frame->GetDataProvider()->SetDataCycle(c.from);
    frame->SetDuration(c.duration);
    frame->ChangeCycle("D05.SI", c.to, c.duration);
    EXPECT_EQ(frame->GetDuration(), c.expected) << c.what;
    EXPECT_EQ(frame->GetDataProvider()->GetDataCycle(), c.to) << c.what;
  }
}

TEST_F(ChartFrameLoadingTest, ADurationBeforeAnyBarAppliesWhenBarsCome) {
  auto frame = Ready(0xFFF, false);
  frame->SetSymbol("D05.SI");
  // SetSymbol may have left ranges behind; from here on the list holds just what the duration
  // command and its retries ask for.
  canvas.ranges.clear();
  frame->OnDurationCommand(12187);  // "1 Week"
  EXPECT_EQ(bars.captions[ChartFrameModel::kDurationPopup], "1 Week");
  EXPECT_TRUE(frame->IsDurationTimerRunning());
  // SetSymbol has already started a wait, and the command needs one as well. A single pending
  // delay shows that the second wait does not stack a timer on the first.
  EXPECT_EQ(timers->PendingDelays(), (std::vector<kit::TimerService::Duration>{100ms}));
  timers->Advance(100ms);
  timers->Advance(100ms);
  EXPECT_TRUE(canvas.ranges.empty());
  EXPECT_TRUE(frame->IsDurationTimerRunning());

  source->last->Deliver(Days(30));
  // Read after the delivery, so that the difference checked below counts the tick alone.
  const int clears = canvas.rangeLockClears;
  timers->Advance(100ms);
  // A range is the first bar's index and a number of bars. One week over 30 daily bars is the last
  // 7, so it starts at 30 - 7 = 23. The single entry also shows that the empty ticks asked for
  // nothing.
  EXPECT_EQ(canvas.ranges, (std::vector<std::pair<int, int>>{{23, 7}}));
  EXPECT_FALSE(frame->IsDurationTimerRunning());
  EXPECT_TRUE(timers->PendingDelays().empty());
  EXPECT_EQ(canvas.rangeLockClears, clears + 1);

  // The chart window's own recalculation asks the same range.
  int first = -1, count = -1;
  EXPECT_TRUE(frame->ComputeVisibleRange(30, first, count));
  EXPECT_EQ(std::pair(first, count), std::pair(23, 7));
}

TEST_F(ChartFrameLoadingTest, ADownloadEndingWithoutBarsStopsTheRetries) {
  auto frame = Ready(0xFFF, false);
  frame->SetSymbol("D05.SI");
  ASSERT_TRUE(frame->IsDurationTimerRunning());
  timers->Advance(100ms);
  EXPECT_TRUE(frame->IsDurationTimerRunning());  // still downloading
  // Ending the download does not stop the timer by itself; the ticks notice it. The first tick
  // after the end still waits, and the second gives up.
  downloadEnded = true;
  // One more tick lets bars the download posted land first.
  timers->Advance(100ms);
  EXPECT_TRUE(frame->IsDurationTimerRunning());
  timers->Advance(100ms);
  EXPECT_FALSE(frame->IsDurationTimerRunning());
  EXPECT_TRUE(timers->PendingDelays().empty());
  EXPECT_TRUE(canvas.ranges.empty());

  // Bars that come later take the duration when the window recalculates.
  source->last->Deliver(Days(400));
  // The window starts from the whole history, 0 and 400, and the call narrows both values in
  // place. The frame's duration of 365 days leaves out the oldest 400 - 365 = 35 bars.
  int first = 0, count = 400;
  frame->ComputeVisibleRange(400, first, count);
  EXPECT_EQ(std::pair(first, count), std::pair(35, 365));
}

TEST_F(ChartFrameLoadingTest, UnitsBoxWritesBackAndShowsThatManyBars) {
  auto frame = Ready(0xFFF, false);
  frame->SetSymbol("D05.SI");
  source->last->Deliver(Days(30));
  // Zero, a negative number and a number too large for a 32-bit int all fall back to 1 unit. With
  // 30 bars that is the last one alone, range 29 and 1, asked for once per edit.
  for (const char* text : {"0", "-3", "99999999999"}) {
    canvas.ranges.clear();
    EXPECT_EQ(frame->OnUnitsEdit(text, 0), "1") << text;
    EXPECT_EQ(canvas.ranges, (std::vector<std::pair<int, int>>{{29, 1}})) << text;
    EXPECT_EQ(bars.captions[ChartFrameModel::kDurationPopup], "1 Units") << text;
  }
  // The second argument is a step added to the typed number: 10 + 4 gives 14, written back to the
  // box, and the range starts at 30 - 14 = 16.
  EXPECT_EQ(frame->OnUnitsEdit("10", 4), "14");
  EXPECT_EQ(canvas.ranges.back(), std::pair(16, 14));
}

TEST_F(ChartFrameLoadingTest, LoadingAsksTheRangeAndBaseCycleAndHandsOver) {
  auto frame = Ready(0xFFF, true);
  // An intraday frame shows 5-minute bars over one day: range 1, minute base.
  frame->SetSymbol("D05.SI");
  ASSERT_FALSE(source->requests.empty());
  EXPECT_EQ(source->requests.back().code, "D05.SI");
  EXPECT_EQ(source->requests.back().range, 1);
  // The request names the 1-minute base while the provider keeps the 5-minute cycle shown, so the
  // two must not be compared with each other.
  EXPECT_EQ(source->requests.back().cycle, (DataCycle{MINUTE, 1}));
  EXPECT_EQ(frame->GetDataProvider()->GetDataCycle(), (DataCycle{MINUTE, 5}));
  EXPECT_EQ(canvas.Provider(), frame->GetDataProvider());
  EXPECT_EQ(fundamentals.back(), "D05.SI");
  // Holds the provider in use, because the next load puts another in its place and the source must
  // be given back exactly this one.
  const auto old = frame->GetDataProvider();
  frame->OnDurationCommand(12186);  // "2 Days"
  EXPECT_EQ(source->requests.back().range, -1);
  EXPECT_EQ(source->released.back(), old);
  frame->OnEditBoxText("CycleEdit", "1DAY");
  EXPECT_EQ(source->requests.back().cycle, (DataCycle{DAY, 1}));
  EXPECT_EQ(source->requests.back().range, -1);
  // A reload passes its refresh flag on twice, to the data request and to the fundamentals of the
  // same code.
  frame->ReloadChart();
  EXPECT_TRUE(source->requests.back().refresh);
  EXPECT_EQ(fundamentals.back(), "D05.SI refresh");
}

TEST_F(ChartFrameLoadingTest, MarkersFollowTheProviderWhenShown) {
  std::vector<std::string> calls;
  // Builds a hook that logs its label and the code of the provider it is handed. The label is
  // captured by value because the parameter is gone once note returns; calls is captured by
  // reference and is declared before the frame, so it outlives it.
  const auto note = [&](const char* what) {
    return [&calls, what](const std::shared_ptr<DataProvider>& p) {
      calls.push_back(std::string(what) + " " + p->GetText(DataProvider::kCode));
    };
  };
  ChartFrameServices services = Services();
  services.requestNews = note("news");
  services.cancelNews = note("cancel");
  services.subscribeTransactions = note("subscribe");
  services.unsubscribeTransactions = note("unsubscribe");
  ChartFrameModel frame(kFeatureNews | kFeatureTransactions, false, canvas, services, &panels,
                        &bars);
  frame.PostInstallPanes();
  frame.OnInitialLayout();
  calls.clear();
  canvas.transactionsShown = true;
  frame.SetSymbol("D05.SI");
  // Both kinds are withdrawn from the old provider whether shown or not, and the one shown is then
  // asked for on the new provider. The frame had no code before this, so the first two entries end
  // in a blank.
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel ", "unsubscribe ", "subscribe D05.SI"}));
  calls.clear();
  canvas.transactionsShown = false;
  canvas.newsShown = true;
  frame.SetSymbol("O39.SI");
  // The same steps with news shown: the old code's news is cancelled before the new code's is
  // requested, and transactions are dropped without a new subscription.
  EXPECT_EQ(calls, (std::vector<std::string>{"cancel D05.SI", "news O39.SI", "unsubscribe D05.SI"}));
}

TEST_F(ChartFrameLoadingTest, NewsAndTransactionMarkersAreNotSwitchedOnTogether) {
  std::vector<std::string> calls;
  ChartFrameServices services = Services();
  services.requestNews = [&](const std::shared_ptr<DataProvider>& p) {
    calls.push_back("news " + p->GetText(DataProvider::kCode));
  };
  services.subscribeTransactions = [&](const std::shared_ptr<DataProvider>& p) {
    calls.push_back("subscribe " + p->GetText(DataProvider::kCode));
  };
  ChartFrameModel frame(kFeatureNews | kFeatureTransactions, false, canvas, services, &panels,
                        &bars);
  frame.PostInstallPanes();
  frame.OnInitialLayout();
  frame.SetSymbol("D05.SI");
  calls.clear();
  // News on: its markers are asked for; transactions on hide the news.
  frame.OnNewsCommand();
  EXPECT_TRUE(canvas.newsShown);
  frame.OnToggleTransactions();
  EXPECT_TRUE(canvas.transactionsShown);
  EXPECT_FALSE(canvas.newsShown);
  // Hiding one kind in favour of the other repeats no request: each command that switched markers
  // on made one call.
  EXPECT_EQ(calls, (std::vector<std::string>{"news D05.SI", "subscribe D05.SI"}));
  // Transactions off leave the news off; news on hides the transactions.
  frame.OnToggleTransactions();
  EXPECT_FALSE(canvas.transactionsShown);
  EXPECT_FALSE(canvas.newsShown);
  frame.OnNewsCommand();
  frame.OnToggleTransactions();
  frame.OnNewsCommand();
  EXPECT_TRUE(canvas.newsShown);
  EXPECT_FALSE(canvas.transactionsShown);

  // A counter without real-time data gets the notice, and nothing changes.
  marketBits.push_back({0, 2});
  frame.SetSymbol("O39.SI");
  ASSERT_TRUE(frame.IsLimitedView());
  calls.clear();
  // Must be in place before the two commands, since each of them raises a notice that the capture
  // has to take.
  kit::ScopedMessageBoxCapture boxes(wxID_OK);
  frame.OnNewsCommand();
  frame.OnToggleTransactions();
  EXPECT_FALSE(canvas.newsShown);
  EXPECT_FALSE(canvas.transactionsShown);
  EXPECT_TRUE(calls.empty());
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Please subscribe to real-time data for News on Chart feature.");
  EXPECT_EQ(boxes.Shown()[1].caption, "Warning");
}

TEST_F(ChartFrameLoadingTest, ATypedCycleLoadsAndResetsTheTemplate) {
  auto frame = Ready(0xFFF, false);
  frame->SetSymbol("D05.SI");
  frame->SetTemplateName("Swing");
  EXPECT_EQ(frame->GetTemplateMenuCaption(), "Swing");
  const int clears = canvas.rangeLockClears;
  // The box sends its text without blanks and upper-cased.
  frame->OnEditBoxText("CycleEdit", "15MINUTE");
  // The typed text is split into number and unit, so "15MINUTE" becomes {MINUTE, 15}. The
  // toolbar's shown cycle, the period caption and the template caption follow from the same load.
  EXPECT_EQ(frame->GetDataProvider()->GetDataCycle(), (DataCycle{MINUTE, 15}));
  EXPECT_EQ(bars.shownCycles.back(), (DataCycle{MINUTE, 15}));
  EXPECT_EQ(frame->GetTemplateMenuCaption(), "Template");
  EXPECT_EQ(canvas.rangeLockClears, clears + 1);
  EXPECT_EQ(frame->GetPeriodCaption(), " [15 Minute]");
  const std::size_t requests = source->requests.size();
  // "1DAY" is a valid cycle, so the unchanged request count shows that the name of the box decides
  // whether the text is used.
  frame->OnEditBoxText("Elsewhere", "1DAY");
  EXPECT_EQ(source->requests.size(), requests);
}

TEST_F(ChartFrameLoadingTest, RecentCodesKeepTwentyOneNewestFirst) {
  auto frame = Ready(0xFFF, false);
  for (int i = 1; i <= 22; ++i) frame->SetSymbol("C" + std::to_string(i) + ".SI");
  ASSERT_EQ(frame->GetRecentCodes().size(), 21u);
  EXPECT_EQ(frame->GetRecentCodes().front(), "C22.SI");
  EXPECT_EQ(frame->GetRecentCodes().back(), "C2.SI");  // C1 dropped
  // C10 is already in the list. It moves to the front instead of being added again, so the length
  // stays 21 and no other code drops out.
  frame->SetSymbol("C10.SI");
  EXPECT_EQ(frame->GetRecentCodes().size(), 21u);
  EXPECT_EQ(frame->GetRecentCodes().front(), "C10.SI");
  // begin and end come from two separate calls, which is valid only while GetRecentCodes returns a
  // reference to one container and not a copy.
  EXPECT_EQ(std::count(frame->GetRecentCodes().begin(), frame->GetRecentCodes().end(), "C10.SI"), 1);
}

TEST_F(ChartFrameLoadingTest, SymbolsFollowThePrivilegeRule) {
  auto frame = Ready(0xFFF, false);
  RecordingListener listener;
  frame->attach(&listener);
  deniedMarket = 0;  // the market of ".SI" codes
  frame->SetSymbol("D05.SI");
  // A refused code leaves the symbol as it was, here empty.
  EXPECT_EQ(frame->GetSymbol(), "");
  marketBits = {{5, 0}};  // the combined market's real-time right opens it
  frame->SetSymbol("D05.SI");
  EXPECT_EQ(frame->GetSymbol(), "D05.SI");
  EXPECT_FALSE(frame->IsLimitedView());
  // The listener was attached before the refused attempt, so this exact list also shows that the
  // refusal told it nothing.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"studies Default", "symbol D05.SI"}));

  // The code already shown changes nothing and tells nobody.
  listener.events.clear();
  const std::size_t requests = source->requests.size();
  frame->SetSymbol("D05.SI");
  frame->SetSymbol("");
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(source->requests.size(), requests);

  // Delayed data limits the view: no patterns, news or transactions.
  marketBits.push_back({0, 2});
  // Switched on directly on the canvas, so that the load of a delayed code has something to turn
  // off.
  canvas.newsShown = canvas.transactionsShown = true;
  canvas.drawings = {"line"};
  frame->SetSymbol("O39.SI");
  EXPECT_TRUE(frame->IsLimitedView());
  EXPECT_FALSE(canvas.patternMarking);
  EXPECT_FALSE(canvas.newsShown);
  EXPECT_FALSE(canvas.transactionsShown);
  EXPECT_TRUE(canvas.drawings.empty());
  EXPECT_FALSE(canvas.undoable);

  // Picking a code in the frame goes through the linking hook; the choice
  // is told once the chart has switched.
  listener.events.clear();
  frame->OnEditBoxText("StockSearch", "U11.SI");
  const auto switched = std::find(listener.events.begin(), listener.events.end(), "symbol U11.SI");
  ASSERT_NE(switched, listener.events.end());
  EXPECT_EQ(listener.events.back(), "selected U11.SI");
  EXPECT_EQ(frame->GetSymbol(), "U11.SI");
  // The listener is declared after the frame and is therefore destroyed first; without this the
  // frame would keep a pointer to a dead object.
  frame->detach(&listener);
}

TEST_F(ChartFrameLoadingTest, AFreshIntradayFrame) {
  // No code is set here, so the values below are the ones an intraday frame starts with.
  auto frame = Ready(0x008, true);
  EXPECT_EQ(frame->GetDataProvider()->GetDataCycle(), (DataCycle{MINUTE, 5}));
  EXPECT_EQ(frame->GetDuration(), ChartDuration::Days(1));
  EXPECT_EQ(frame->Lists().scales->FindName(frame->GetScaleCommand()), "Linear");
  EXPECT_EQ(frame->Lists().themes->FindName(frame->GetThemeCommand()), "BlackGreen");
  EXPECT_EQ(frame->GetTemplateName(), "Default [Intraday Chart]");
  EXPECT_EQ(canvas.Describe(), "Main#0: MAIN | Ind_VOL#0: VOL(10)");
  EXPECT_EQ(frame->GetPeriodCaption(), " [5 Minute]");
}

TEST_F(ChartFrameLoadingTest, LoadsWaitForTheStartingLayout) {
  // Inherits the constructors and logs each OnChartLoaded call as code and caption joined. The
  // blank in "D05.SI [1 Day]" belongs to the caption.
  struct Loaded : ChartFrameModel {
    using ChartFrameModel::ChartFrameModel;
    void OnChartLoaded(const std::string& s, const std::string& c) override {
      loads.push_back(s + c);
    }
    std::vector<std::string> loads;
  };
  Loaded loaded(0xFFF, false, canvas, Services(), &panels, &bars);
  loaded.PostInstallPanes();
  const std::size_t requests = source->requests.size();
  // Before the starting layout the load is remembered: OnChartLoaded runs at once, but the request
  // goes out with OnInitialLayout.
  loaded.LoadChart("D05.SI", {DAY, 1}, ChartDuration::Days(365), false);
  EXPECT_EQ(source->requests.size(), requests);  // nothing built yet
  EXPECT_EQ(loaded.loads, (std::vector<std::string>{"D05.SI [1 Day]"}));
  loaded.OnInitialLayout();
  EXPECT_FALSE(loaded.IsInitPending());
  EXPECT_EQ(source->requests.size(), requests + 1);
  loaded.OnInitialLayout();  // once per frame
  EXPECT_EQ(source->requests.size(), requests + 1);
}

}  // namespace
