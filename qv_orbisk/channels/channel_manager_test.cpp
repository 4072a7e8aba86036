/*
 * Tests of the channel manager and of the function that picks a channel's view, run without real
 * windows. The fixtures put channels under a root in the shared repository and register a factory
 * that hands the manager fake windows. Each fake window registers with the manager, reports back
 * when it is activated or closed, and records what is done to it, so the tests check those records
 * beside the manager's own lists. The layout tests save and load the channel section through
 * property exchanges, and the late-restore tests drive the retries with a manual clock. Since the
 * repository, the timer service and the main dispatcher are shared by the whole process, the
 * fixtures put them back after each test.
 */
#include "qv_orbisk/channels/channel_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/memory_prop_exchange.h"
#include "kit/timer_service.h"
#include "kit/ui_dispatcher.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "testing/file_text.h"

namespace qv::channels {
namespace {

using Codes = std::deque<std::string>;

class KindChannel : public SubscribableChannel {
 public:
  // The caption is built from the code, so a test can tell the expected menu text: code "R" gives
  // "Caption R".
  KindChannel(const std::string& code, int kind, const std::string& description = {})
      : SubscribableChannel(code, "Caption " + code, description), kind_(kind) {}
  int get_kind() const override { return kind_; }

 private:
  int kind_;
};

// Declared ahead because a window holds a reference to its owner, while the owner's container
// needs the complete window type. FakeFrame::close() is defined after both for the same reason.
class FakeFrames;

// A channel window without a window: it registers like the real one and
// records what the manager does with it.
class FakeFrame : public ChannelFrame {
 public:
  FakeFrame(FakeFrames& owner, CChannelManager& manager, int resource_id)
      : resource_id(resource_id), owner_(owner), manager_(manager) {
    // The manager gets the pointer while the constructor is still running, before
    // FakeFrames::make() has stored it. The default member values are already set here, so the
    // manager can query the window at this point.
    manager_.OnChannelFramePreCreate(this);
  }

  // The user picks its tab.
  void activate() override {
    // Counted apart from the manager's active window, so a test can show that reusing a window
    // went through activate() and did so once.
    ++activations;
    manager_.SetActiveChannelWindow(this);
  }
  void close() override;
  bool is_keep_active() const override { return keep_active; }
  void set_keep_active(bool keep) override { keep_active = keep; }
  bool is_maximised() const override { return maximised; }
  void show(bool maximise) override {
    maximised = maximise;
    // Keeps each call and not just the last mode, so comparing with a one-element list also proves
    // that the window was shown exactly once.
    shown.push_back(maximise);
  }
  std::string placement() const override { return place; }
  bool restore_placement(const std::string& text) override {
    // Text without the "pos-" prefix is refused and leaves the place as it was. An empty text is
    // refused too, so a test must store something like "pos-C" to see a placement carried over.
    if (text.rfind("pos-", 0) != 0) return false;
    place = text;
    return true;
  }
  void exchange_settings(kit::PropExchange& px, int mode) override {
    // Throws before anything is recorded or exchanged, so a failing window keeps settings_mode at
    // -1.
    if (throws_in_settings) throw std::runtime_error("bad settings");
    settings_mode = mode;
    // The same call writes the value when saving and reads it when loading; "none" is the default,
    // which matches the member's initial value.
    px.Exchange("Extra", extra, "none");
  }

  int resource_id;
  bool keep_active = false;
  bool maximised = false;
  bool throws_in_settings = false;
  std::vector<bool> shown;
  std::string place;
  std::string extra = "none";
  // -1 means that the manager has not exchanged settings with this window.
  int settings_mode = -1;
  int activations = 0;
  std::vector<std::string> attached;

 protected:
  void attach(const std::string& code) override { attached.push_back(code); }
  void detach() override {}

 private:
  FakeFrames& owner_;
  CChannelManager& manager_;
};

// Owns the fake windows; closing one deletes it, as destroying a window does.
class FakeFrames {
 public:
  // The returned pointer is borrowed and stays valid until the window is closed. The counter goes
  // up before the return, so a factory that reads it afterwards sees 2 for the second window.
  FakeFrame* make(CChannelManager& manager, int resource_id) {
    frames_.push_back(std::make_unique<FakeFrame>(*this, manager, resource_id));
    ++made;
    return frames_.back().get();
  }
  void destroy(FakeFrame* frame) {
    std::erase_if(frames_, [frame](const auto& f) { return f.get() == frame; });
  }
  // Counts windows ever made; closing one does not lower it. An unchanged count therefore proves
  // that a window was reused.
  int made = 0;

 private:
  std::vector<std::unique_ptr<FakeFrame>> frames_;
};

void FakeFrame::close() {
  // The manager must hear of the closing while the window still exists, as it may read its code or
  // placement. After the next call no member may be touched.
  manager_.OnChannelWindowDestroyed(this);
  owner_.destroy(this);  // `this` is gone
}

class ChannelManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The repository outlives a single test, so channels left by an earlier one would be found by
    // code here. A fresh root is made each time, which also lets a test call SetUp() again in a
    // loop.
    ChannelRepository::instance().clear();
    root_ = std::make_shared<ChannelObject>("ROOT", "Root");
    ChannelRepository::instance().add_root(root_);
    manager.RegisterViewFactory(ChannelView::kInstrumentList,
                                [this](kit::MdiTabHost*, int id) { return frames.make(manager, id); });
  }
  void TearDown() override {
    // Windows are closed while the manager and the frames are both alive, because closing one
    // calls into each of them.
    manager.CloseAllChannelWindows();
    ChannelRepository::instance().clear();
    // Undoes the dispatcher that the late-restore fixture installs; it is done here so that
    // derived fixtures get it by calling this TearDown().
    kit::UiDispatcher::SetMain(nullptr);
  }

  std::shared_ptr<KindChannel> add(const std::string& code, int kind = kInstrumentListKind,
                                   const std::string& description = {}) {
    auto channel = std::make_shared<KindChannel>(code, kind, description);
    root_->push_back(channel);
    return channel;
  }
  void add_all(std::initializer_list<const char*> codes) {
    for (const char* code : codes) add(code);
  }
  FakeFrame* open(const std::string& code) {
    // The cast holds because the factories registered in these tests return either a FakeFrame or
    // null, and null stays null.
    return static_cast<FakeFrame*>(manager.OpenChannel(code));
  }
  std::vector<std::string> window_codes() const {
    std::vector<std::string> codes;
    for (ChannelFrame* frame : manager.open_windows()) codes.push_back(frame->code());
    return codes;
  }
  void remove_channel(const std::string& code) {
    // Looks at the root's direct children, which is where add() puts them. The manager is not
    // told, so its recent codes can still name a channel that no longer exists.
    std::erase_if(*root_, [&](const ChannelPtr& c) { return c->code() == code; });
  }

  // Declared before the manager and so destroyed after it.
  FakeFrames frames;
  CChannelManager manager;

 private:
  ChannelPtr root_;
};

TEST(ChooseChannelView, KindComesFirstThenTheCode) {
  struct Case {
    int kind;
    std::string code;
    ChannelView view;
    int resource;
  };
  // WATCH_WARRANTS shows the kind winning: its code resembles KL_TOP_WARRANTS, yet it gets the
  // portfolio view. For the instrument list and folder kinds the code decides.
  // QuickSearchResult.ALL and QuickSearchResult.ALL2 share a view and differ in the resource,
  // which is why both are compared.
  const Case cases[] = {
      {kWatchlistKind, "WATCH_WARRANTS", ChannelView::kPortfolioFolder, 1118},
      {kAlertKind, "ALERTS", ChannelView::kAlertList, 1179},
      {kIndexKind, "IDX_TOP_", ChannelView::kIndexList, 1168},
      {kScannerKind, "SCAN", ChannelView::kMarketScanner, 1229},
      {kPartnerKind, "PARTNER", ChannelView::kPeloriaList, 1168},
      {kChartKind, "CHART", ChannelView::kChartChannel, 1263},
      {kInstrumentListKind, "KL_TOP_WARRANTS", ChannelView::kTopWarrantList, 1125},
      {kInstrumentListKind, "KL_TOP_GAINERS", ChannelView::kTopInstrumentList, 1125},
      {kFolderKind, "S&P500_STOCKS.3", ChannelView::kTopInstrumentList, 1125},
      {kInstrumentListKind, "KL_FKLI_FUTURE_GROUP", ChannelView::kDerivativeFutureList, 1125},
      {kInstrumentListKind, "KL_OKLI_OPTION_GROUP", ChannelView::kDerivativeOptionList, 1125},
      {kInstrumentListKind, "KL_MFCM_OPTION_FOREX", ChannelView::kDerivativeForexList, 1125},
      {kInstrumentListKind, "QuickSearchResult.ALL", ChannelView::kInstrumentList, 1232},
      // The exact code only; the code tests are case-sensitive.
      {kInstrumentListKind, "QuickSearchResult.ALL2", ChannelView::kInstrumentList, 1168},
      {kInstrumentListKind, "KL_top_GAINERS", ChannelView::kInstrumentList, 1168},
      {kInstrumentListKind, "Recently", ChannelView::kTopInstrumentList, 1125},
  };
  for (const Case& c : cases) {
    KindChannel channel(c.code, c.kind);
    EXPECT_EQ(choose_channel_view(channel), (ChannelViewChoice{c.view, c.resource})) << c.code;
  }
}

TEST_F(ChannelManagerTest, ViewsWithoutFactoryOpenAsTheInstrumentListExceptAlertsAndCharts) {
  add("WL", kWatchlistKind);
  add("SCAN", kScannerKind);
  add("ALERTS", kAlertKind);
  add("CHART", kChartKind);
  add("KL_TOP_GAINERS");
  FakeFrame* watchlist = open("WL");
  ASSERT_NE(watchlist, nullptr);
  // The instrument list factory is called with the resource chosen for the watchlist view, 1118,
  // and not with the 1168 of a plain instrument list.
  EXPECT_EQ(watchlist->resource_id, 1118);
  EXPECT_EQ(watchlist->attached, (std::vector<std::string>{"WL"}));
  ASSERT_NE(open("SCAN"), nullptr);
  EXPECT_EQ(open("ALERTS"), nullptr);
  EXPECT_EQ(open("CHART"), nullptr);
  // The two windows are WL and SCAN. Alerts and charts were turned down before the factory was
  // called, not after making a window.
  EXPECT_EQ(frames.made, 2);
  // A factory of its own wins over the stand-in.
  std::vector<int> top_made;
  manager.RegisterViewFactory(ChannelView::kTopInstrumentList, [&](kit::MdiTabHost*, int id) {
    top_made.push_back(id);
    return frames.make(manager, id);
  });
  ASSERT_NE(open("KL_TOP_GAINERS"), nullptr);
  EXPECT_EQ(top_made, (std::vector<int>{1125}));
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"WL", "SCAN", "KL_TOP_GAINERS"}));
}

TEST_F(ChannelManagerTest, UnknownCodeOrFailedWindowOpensNothing) {
  add_all({"A", "B"});
  ASSERT_NE(open("A"), nullptr);
  EXPECT_EQ(open("NOPE"), nullptr);
  EXPECT_EQ(manager.opened_codes(), (Codes{"A"}));
  // Registering a view again replaces its factory. B is a known channel, so this covers the
  // failing window, while NOPE above covers the failing lookup.
  manager.RegisterViewFactory(ChannelView::kInstrumentList,
                              [](kit::MdiTabHost*, int) { return nullptr; });
  EXPECT_EQ(open("B"), nullptr);
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"A"}));
}

TEST_F(ChannelManagerTest, ReuseActivatesTheWindowAndMovesTheCodeToTheFront) {
  add_all({"A", "B", "C"});
  FakeFrame* a = open("A");
  open("B");
  open("C");
  EXPECT_EQ(manager.opened_codes(), (Codes{"C", "B", "A"}));
  // Opening may already have activated the window, so the test compares the difference and not a
  // fixed count.
  const int before = a->activations;
  EXPECT_EQ(open("A"), a);
  EXPECT_EQ(a->activations, before + 1);
  // One entry means that reuse did not attach the code a second time.
  EXPECT_EQ(a->attached, (std::vector<std::string>{"A"}));
  EXPECT_EQ(frames.made, 3);
  EXPECT_EQ(manager.opened_codes(), (Codes{"A", "C", "B"}));
  EXPECT_EQ(manager.active_window(), a);
}

TEST_F(ChannelManagerTest, NewWindowsAreMaximisedOnlyWhileAnotherIs) {
  add_all({"A", "B", "C"});
  FakeFrame* a = open("A");
  EXPECT_EQ(a->shown, (std::vector<bool>{true}));
  // Set directly, as if the user had restored the window. B then opens unmaximised; with A
  // maximised again, C follows A although B, the newer window, is not maximised.
  a->maximised = false;
  EXPECT_EQ(open("B")->shown, (std::vector<bool>{false}));
  a->maximised = true;
  EXPECT_EQ(open("C")->shown, (std::vector<bool>{true}));
}

TEST_F(ChannelManagerTest, SixthWindowClosesTheLeastRecentlyActivatedAndTakesItsPlace) {
  struct Case {
    const char* name;
    std::vector<std::string> kept;
    std::string closed;
  };
  // Activation order after opening: A B C D E; then the user picks C, A, E,
  // B, D, so C is the least recent and D the most recent.
  const Case cases[] = {
      {"none kept", {}, "C"},
      {"the least recent kept", {"C"}, "A"},
      {"two kept", {"C", "A"}, "E"},
      {"all kept: the bottom one", {"A", "B", "C", "D", "E"}, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp() once; each case starts again with a new root and
    // closes its windows at the end. The manager itself is the same object throughout, so its
    // recent codes carry over between cases.
    SetUp();
    add_all({"A", "B", "C", "D", "E", "F"});
    std::map<std::string, FakeFrame*> by_code;
    for (const char* code : {"A", "B", "C", "D", "E"}) {
      by_code[code] = open(code);
      by_code[code]->place = std::string("pos-") + code;
    }
    // Differs from the opening order on purpose: closing the oldest window would pick A, while the
    // least recently activated one is C.
    for (const char* code : {"C", "A", "E", "B", "D"}) by_code[code]->activate();
    for (const auto& code : c.kept) by_code[code]->keep_active = true;

    FakeFrame* f = open("F");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(manager.open_windows().size(), 5u);
    // The new window takes over the closed one's placement but not its position in the list. With
    // C closed the list is A, B, D, E, F.
    std::vector<std::string> expected;
    for (const char* code : {"A", "B", "C", "D", "E"})
      if (c.closed != code) expected.push_back(code);
    expected.push_back("F");
    EXPECT_EQ(window_codes(), expected);
    EXPECT_EQ(f->place, "pos-" + c.closed);
    // Only the front is compared, since codes closed in earlier cases may follow it.
    EXPECT_EQ(manager.recent_codes().front(), c.closed);
    EXPECT_EQ(manager.active_window(), f);
    TearDown();
  }
}

TEST_F(ChannelManagerTest, SevenClosesLeaveTheSixNewestRecentCodes) {
  add_all({"A", "B", "C", "D", "E", "F", "G"});
  for (const char* code : {"A", "B", "C", "D", "E", "F", "G"}) open(code)->close();
  // The newest close comes first and the list holds six, so A, closed first, has dropped out.
  EXPECT_EQ(manager.recent_codes(), (Codes{"G", "F", "E", "D", "C", "B"}));
  EXPECT_TRUE(manager.opened_codes().empty());
  EXPECT_TRUE(manager.open_windows().empty());
  // Opening a recent code takes it out of the recent list.
  open("D");
  // Taking D out leaves five codes; A does not come back to fill the place.
  EXPECT_EQ(manager.recent_codes(), (Codes{"G", "F", "E", "C", "B"}));
  EXPECT_EQ(manager.opened_codes(), (Codes{"D"}));
}

TEST_F(ChannelManagerTest, QuickMenuNumbersBothGroupsAndLeavesAGapForAVanishedChannel) {
  EXPECT_TRUE(manager.BuildChannelsMenu().empty());
  int tracked = 0;
  int answer = 0;
  manager.SetMenuTracker([&](const std::vector<ChannelMenuEntry>&) {
    ++tracked;
    return answer;
  });
  manager.ShowChannelsMenu();
  EXPECT_EQ(tracked, 0);  // nothing to show

  add("GONE");
  add("R", kInstrumentListKind, "recent list");
  add("O1", kInstrumentListKind, "first");
  add("O2");
  // GONE is closed before R, so R leads the recent group; O2 is opened before O1, so O1 leads the
  // opened group. The channel is removed last, because it must exist to be opened at all.
  open("GONE")->close();
  open("R")->close();
  open("O2");
  open("O1");
  remove_channel("GONE");
  // recent: R, GONE; opened: O1, O2.
  const std::vector<ChannelMenuEntry> expected = {
      {28265, "Recently Accessed Channels", "", true, true, false},
      {28267, "&1  Caption R", "recent list", false, false, false},
      {28266, "Opened Channels", "", true, true, false},
      {28269, "&3  Caption O1", "first", false, false, true},
      {28270, "&4  Caption O2", "", false, false, true},
  };
  EXPECT_EQ(manager.BuildChannelsMenu(), expected);

  struct Choice {
    int id;
    std::vector<std::string> windows;
  };
  // The choices run in order on the same manager, so their effects add up. Choosing 28270 moves O2
  // to the front of the opened codes; the recent group is unchanged by that, so 28267 still means
  // R.
  const Choice choices[] = {
      {0, {"O2", "O1"}},
      {28268, {"O2", "O1"}},  // the vanished channel's place
      {28271, {"O2", "O1"}},  // past the list
      {28266, {"O2", "O1"}},  // a heading
      {28270, {"O2", "O1"}},  // already open: reused
      {28267, {"O2", "O1", "R"}},
  };
  for (const Choice& choice : choices) {
    answer = choice.id;
    manager.ShowChannelsMenu();
    EXPECT_EQ(window_codes(), choice.windows) << choice.id;
  }
  // GONE, R, O2 and O1 made four windows, and reopening R made the fifth.
  EXPECT_EQ(frames.made, 5);
  EXPECT_EQ(manager.opened_codes(), (Codes{"R", "O2", "O1"}));
}

TEST_F(ChannelManagerTest, LinkedWindowsFollowTheRelayedInstrument) {
  struct Follower : qv2::LinkableObserver {
    void attach(const std::string& code) override { codes.push_back(code); }
    void detach() override { codes.push_back("-"); }
    std::vector<std::string> codes;
  } follower;
  manager.attach(&follower);
  manager.attach_code("1155.KL");
  manager.attach_code("5347.KL");
  manager.detach(&follower);
  manager.attach_code("1023.KL");
  // The first code comes without a "-" because nothing was linked before it. The second is
  // preceded by a detach. Leaving the manager adds no "-", and 1023.KL no longer arrives.
  EXPECT_EQ(follower.codes, (std::vector<std::string>{"1155.KL", "-", "5347.KL"}));
}

TEST(ChannelManagerInstance, ShutdownDestroysItAndNothingRecreatesItUnasked) {
  // Starts from a known state, whatever earlier tests left behind. existing() then shows that
  // asking for the instance this way does not create one, whereas instance() does.
  CChannelManager::destroy_instance();
  EXPECT_EQ(CChannelManager::existing(), nullptr);
  CChannelManager& manager = CChannelManager::instance();
  EXPECT_EQ(CChannelManager::existing(), &manager);
  CChannelManager::destroy_instance();
  EXPECT_EQ(CChannelManager::existing(), nullptr);
}

// The "ChannelSetting" section of a layout document.
class ChannelLayoutTest : public ChannelManagerTest {
 protected:
  std::string save() {
    XmlDocument doc;
    // The checks here are EXPECT because ASSERT returns without a value and so cannot be used in a
    // function returning a string. load() returns void and can stop early, but a failed ASSERT
    // there leaves only load(), not the test.
    EXPECT_TRUE(doc.set_document("<Settings/>"));
    doc.reset_position();
    EXPECT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), false);
    manager.SaveChannels(px);
    return doc.text();
  }
  void load(const std::string& text) {
    XmlDocument doc;
    ASSERT_TRUE(doc.set_document(text)) << text;
    doc.reset_position();
    ASSERT_TRUE(doc.find_element());
    XmlPropExchange px(doc, doc.current(), true);
    // The document and the exchange end with this function. Entries still waiting for their
    // channel must therefore keep what they need themselves, which the late-restore tests rely on.
    manager.LoadChannels(px);
  }
  // A layout of entries written through the memory exchange.
  void load_entries(const std::vector<std::string>& codes) {
    auto node = std::make_shared<kit::PropNode>();
    {
      // The inner block ends the writer, its section and its list before a second exchange reads
      // the same node.
      kit::MemoryPropExchange px(node, false);
      auto section = px.GetSection("ChannelSetting");
      auto list = section->GetEnumerator("Channel");
      list.Begin(codes.size());
      for (std::size_t i = 0; i < codes.size(); ++i) {
        // Exchange works in both directions through a variable it can change, so the constant code
        // is copied first. No other setting is stored, so the remaining values of an entry are
        // absent when it is read.
        std::string code = codes[i];
        list.Item(i)->Exchange("ChannelCode", code);
      }
    }
    kit::MemoryPropExchange px(node, true);
    manager.LoadChannels(px);
  }
  FakeFrame* window(std::size_t i) const {
    // at() throws for an index past the end, so a missing window fails the test instead of reading
    // beyond the list.
    return static_cast<FakeFrame*>(manager.open_windows().at(i));
  }
};

// A layout whose stored channels are not all there yet: the restore goes on
// on a timer (a manual clock here) while the program runs.
class ChannelLateRestoreTest : public ChannelLayoutTest {
 protected:
  void SetUp() override {
    ChannelLayoutTest::SetUp();
    // The retries run where the windows live; the manual clock runs them on
    // this thread when it is moved on.
    kit::UiDispatcher::SetMain(std::make_shared<kit::QueueDispatcher>());
    // The current service must be fetched before the manual one replaces it, as TearDown() puts it
    // back for later tests.
    saved_timers_ = kit::TimerService::Instance();
    kit::TimerService::Install(timers);
  }
  void TearDown() override {
    kit::TimerService::Install(saved_timers_);
    ChannelLayoutTest::TearDown();
  }
  // Moves the clock on by whole retry periods.
  void wait_periods(int periods) {
    // One step for each period, so that a try runs before the clock goes further;
    // wait_periods(kRestoreTries - 1) stops just short of the last try.
    for (int i = 0; i < periods; ++i) timers->Advance(CChannelManager::kRestorePeriod);
  }

  std::shared_ptr<kit::TimerService> timers =
      std::make_shared<kit::TimerService>(nullptr, kit::TimerService::ClockKind::Manual);

 private:
  std::shared_ptr<kit::TimerService> saved_timers_;
};

TEST_F(ChannelLayoutTest, SectionRoundTripsAndIsWellFormed) {
  // The code holds characters that XML must escape, so the round trip covers the channel code as
  // well as the extra text set below.
  add_all({"A&<", "B", "C"});
  for (const char* code : {"A&<", "B", "C"}) open(code)->place = std::string("pos-") + code;
  window(1)->keep_active = true;
  window(1)->extra = "\"quoted\" & <angled>";
  // Makes B active although C was opened last. Otherwise the check of the active window could not
  // tell a restored choice from the plain opening order.
  window(1)->activate();
  const std::string text = save();

  // The outside check runs where xmllint is installed and is skipped elsewhere. The process id in
  // the file name keeps test runs in parallel from sharing a file.
  if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("channel_layout_" + std::to_string(::getpid()) + ".xml");
    qv::testing::WriteWholeFile(file, text);
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0) << text;
    std::filesystem::remove(file);
  }

  manager.CloseAllChannelWindows();
  EXPECT_EQ(manager.recent_codes(), (Codes{"C", "B", "A&<"}));
  load(text);
  ASSERT_EQ(window_codes(), (std::vector<std::string>{"A&<", "B", "C"})) << text;
  EXPECT_FALSE(window(0)->keep_active);
  EXPECT_TRUE(window(1)->keep_active);
  EXPECT_EQ(window(1)->extra, "\"quoted\" & <angled>");
  EXPECT_EQ(window(0)->extra, "none");
  // A value of 0 instead of the initial -1 shows that the settings were exchanged during the load.
  EXPECT_EQ(window(1)->settings_mode, 0);
  EXPECT_EQ(window(2)->place, "pos-C");
  EXPECT_EQ(manager.active_window(), window(1));
  // Saved again, the layout is the same.
  EXPECT_EQ(save(), text);
}

TEST_F(ChannelLayoutTest, EmptySaveLoadsAsNone) {
  const std::string empty = save();
  add_all({"A", "B"});
  open("A");
  open("B");
  // Loading replaces the open windows and does not add to them, so a layout without channels
  // closes both.
  load(empty);
  EXPECT_TRUE(manager.open_windows().empty());
  // A layout without the section at all is the same.
  open("A");
  load("<Settings/>");
  EXPECT_TRUE(manager.open_windows().empty());
}

TEST_F(ChannelLayoutTest, MoreThanFiveStoredGiveTheLastFive) {
  add_all({"A", "B", "C", "D", "E", "F", "G"});
  load_entries({"A", "B", "C", "D", "E", "F", "G"});
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"C", "D", "E", "F", "G"}));
}

// The layout returns at once with the windows whose channels are there; ten
// stale codes share one timer and are given up after the twelve tries
// (about 6 s), and nothing else waits meanwhile.
TEST_F(ChannelLateRestoreTest, StaleCodesShareOneTimerAndAreSkippedAfterTheTries) {
  add_all({"A", "C"});
  // The stale codes sit between A and C, so C opening at once shows that the missing ones before
  // it do not hold it up.
  std::vector<std::string> stored{"A"};
  for (int i = 0; i < 10; ++i) stored.push_back("GONE" + std::to_string(i));
  stored.push_back("C");
  load_entries(stored);
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(manager.pending_restore_codes().size(), 10u);
  EXPECT_EQ(timers->PendingDelays(), (std::vector<kit::TimerService::Duration>{
                                         CChannelManager::kRestorePeriod}));

  // One try short of the limit the ten codes are still waiting on a single timer. The next period
  // is the last try, after which the codes are dropped and no timer is set again.
  wait_periods(CChannelManager::kRestoreTries - 1);
  EXPECT_EQ(manager.pending_restore_codes().size(), 10u);
  EXPECT_EQ(timers->PendingDelays().size(), 1u);
  wait_periods(1);
  EXPECT_TRUE(manager.pending_restore_codes().empty());
  EXPECT_TRUE(timers->PendingDelays().empty());
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"A", "C"}));
}

// A channel that turns up during the tries opens with everything its entry
// stored, from an XML layout read long before, and comes to the front when
// the user had left it active.
TEST_F(ChannelLateRestoreTest, ACodeThatTurnsUpLateOpensWithItsStoredSettings) {
  add_all({"LATE", "B"});
  open("LATE")->place = "pos-late";
  window(0)->extra = "kept & <read>";
  window(0)->keep_active = true;
  open("B");
  window(0)->activate();
  const std::string text = save();
  manager.CloseAllChannelWindows();
  // Removed after the save and the closing, so the layout names a channel that the load cannot
  // find.
  remove_channel("LATE");

  load(text);
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"B"}));
  wait_periods(3);
  add("LATE");
  wait_periods(1);
  // LATE was stored first but is opened by the fourth try, after B, so it comes second in the
  // list.
  ASSERT_EQ(window_codes(), (std::vector<std::string>{"B", "LATE"}));
  EXPECT_EQ(window(1)->extra, "kept & <read>");
  EXPECT_TRUE(window(1)->keep_active);
  EXPECT_EQ(window(1)->place, "pos-late");
  EXPECT_EQ(manager.active_window(), window(1));
  EXPECT_TRUE(timers->PendingDelays().empty());
}

// Another layout read meanwhile ends the first one's tries.
TEST_F(ChannelLateRestoreTest, ANewLayoutEndsTheTriesOfTheLastOne) {
  add_all({"B"});
  load_entries({"LATE"});
  EXPECT_EQ(manager.pending_restore_codes(), (std::vector<std::string>{"LATE"}));
  load_entries({"B"});
  EXPECT_TRUE(manager.pending_restore_codes().empty());
  EXPECT_TRUE(timers->PendingDelays().empty());
  add("LATE");
  // LATE exists now, so any try surviving from the first layout would open it during these
  // periods.
  wait_periods(CChannelManager::kRestoreTries);
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"B"}));
}

// A late window whose settings cannot be read ends the restore as an early
// one does: every window closed.
TEST_F(ChannelLateRestoreTest, ALateWindowThatFailsClosesEveryWindow) {
  add_all({"A"});
  manager.RegisterViewFactory(ChannelView::kInstrumentList, [this](kit::MdiTabHost*, int id) {
    FakeFrame* frame = frames.make(manager, id);
    // The counter is 2 for the second window made, which is LATE here. The flag is set before the
    // manager gets the window back and exchanges its settings.
    frame->throws_in_settings = frames.made == 2;
    return frame;
  });
  load_entries({"A", "LATE"});
  EXPECT_EQ(window_codes(), (std::vector<std::string>{"A"}));
  add("LATE");
  wait_periods(1);
  // A had been restored without trouble and is closed all the same.
  EXPECT_TRUE(manager.open_windows().empty());
  EXPECT_TRUE(manager.pending_restore_codes().empty());
}

TEST_F(ChannelLayoutTest, FailedRestoreClosesEveryWindow) {
  add_all({"A", "BAD", "C"});
  manager.RegisterViewFactory(ChannelView::kInstrumentList, [this](kit::MdiTabHost*, int id) {
    FakeFrame* frame = frames.make(manager, id);
    frame->throws_in_settings = frames.made == 2;
    return frame;
  });
  load_entries({"A", "BAD", "C"});
  // BAD is the second window made and throws while its settings are read; neither A, opened before
  // it, nor C, stored after it, is left open.
  EXPECT_TRUE(manager.open_windows().empty());
}

}  // namespace
}  // namespace qv::channels
