// The instrument commands of the channel manager against a host that records
// what it is asked to open, over the stand-in's instrument list of "SI" (an
// index first, then stocks).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "peers/data_server/data_server.h"
#include "peers/data_server/instrument_lists.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channels_test_fixture.h"
#include "qv_orbisk/channels/instrument_command_fixture.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/multi_sel_manager.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/panels/panel_test_fixture.h"
#include "qv_orbisk/panels/panelet_factory.h"
#include "qv_orbisk/panels/recording_frames.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"
#include "testing/temp_folder.h"

namespace qv::channels {
namespace {

using data_module::testing::data_bits;

// Makes code panels of the types it knows, and nothing of the others.
// With `frames` the chart frames (17, 32) are frames over the panel
// factory in place.
struct KnownTypesFactory : PaneletFactory {
  // The type asked for and the one the panelet is built with can differ: with `frames` on, a
  // request for 19 gives a grid built with 16, and 17 and 32 give frames built with 15. With
  // `frames` off each known type becomes a plain CodePanelet of the same type, which the size test
  // relies on when it casts each panel.
  PaneletPtr create_panelet(int type, unsigned flags, int pane_id) override {
    // Null is how a factory says that a type opens nothing; a test gets this answer by erasing a
    // type from `known`.
    if (!known.count(type)) return nullptr;
    PaneletPtr panelet;
    if (frames && type == 17) {
      auto frame = std::make_shared<frames_test::FramePanelet<CChartFrame>>(15, pane_id);
      frame->create();
      panelet = frame;
    } else if (frames && type == 15) {
      auto frame = std::make_shared<frames_test::FramePanelet<GeneralStockFrame>>(15, pane_id);
      frame->create();
      panelet = frame;
    } else if (frames && type == 19) {
      panelet = std::make_shared<frames_test::GridPanelet>(16, pane_id);
    } else if (frames && type == 32) {
      auto frame = std::make_shared<frames_test::FramePanelet<CPowerChartFrame>>(15, pane_id);
      frame->create();
      panelet = frame;
    } else {
      panelet = std::make_shared<panels_test::CodePanelet>(type, pane_id);
    }
    // Set in one place for all the branches, so that the flags the manager asked for can be read
    // back from whichever kind of panel was made.
    panelet->set_flags(flags);
    return panelet;
  }
  std::set<int> known{3, 4, 5, 7, 11, 12, 15, 17, 19, 30, 32};
  bool frames = false;
};

// The recording host over a test container and the factory above.
struct RecordingHost : testing::RecordingCommandHost {
  // Both pointers lead into this object's own members, so they are valid exactly as long as the
  // host itself.
  RecordingHost() {
    container = &test_container;
    factory = &known_types;
  }
  panels_test::TestContainer test_container;
  KnownTypesFactory known_types;
};

// Runs a real channel manager against the recording host, with a data server that offers the
// instruments of "SI". Popups and dialogs show up in `host_.calls`; floating panels show up in
// `host_.test_container` instead, so a test has to look at the right one of the two.
class InstrumentCommandHostTest
    : public testing::ChannelMediatorTest<data_module::testing::MediatorTest> {
 protected:
  void SetUp() override {
    ChannelMediatorTest::SetUp();
    // The lists must be on the server before go_live, which is told to load the instruments.
    peers::add_instrument_lists(*server_, {{"SI", 3, 1}});
    go_live({.data_privileges = data_bits({0, 16}),
             .markets = {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", 1000, 1)},
             .load_instruments = true,
             .online = false});
    // Both settings live outside the fixture and would leak into later tests, so their values are
    // kept here and put back in TearDown.
    ts_separately_ = OptionManagerImpl::instance().IsShowTSSeparately();
    advance_docking_ = Panelet::advance_docking();
    manager_.SetInstrumentCommandHost(&host_);
  }
  void TearDown() override {
    // The manager lets go of the host before the base class takes its own setup down.
    manager_.SetInstrumentCommandHost(nullptr);
    OptionManagerImpl::instance().SetShowTSSeparately(ts_separately_ ? 1 : 0);
    Panelet::set_advance_docking(advance_docking_);
    ChannelMediatorTest::TearDown();
  }

  // Feature bits of the user; the data bits stay.
  static void grant(std::initializer_list<int> features) {
    // The bits replace the earlier ones and do not add to them, so grant({}) leaves the user with
    // no feature at all. The data privileges are read and passed back because SetPrivileges takes
    // both sets at once.
    UserPrivileges& rights = UserPrivileges::instance();
    rights.SetPrivileges(data_bits(features), rights.GetDataPrivileges(), "");
  }

  // Clears the record first, so the result covers this one command. Panels in the container and
  // the count of windows alive carry on from earlier runs, which is why tests compare the
  // container's size with one taken before. No channel is passed; a test that needs one calls
  // ExecuteInstrumentCommand itself.
  std::vector<std::string> run(int id, const CodeList& codes) {
    host_.calls.clear();
    manager_.ExecuteInstrumentCommand(id, codes);
    return host_.calls;
  }

  // Position 0 of the list is the index and position 1 the first stock; the menus and commands
  // treat the two differently.
  const std::string index_ = peers::generated_instrument_code("SI", 0);
  const std::string stock_ = peers::generated_instrument_code("SI", 1);
  RecordingHost host_;
  // Declared after host_ and therefore destroyed before it. The windows the manager still holds
  // count themselves down through a reference to host_.alive, so with the order turned round they
  // would write to an object that is gone.
  CChannelManager manager_;
  bool ts_separately_ = false;
  bool advance_docking_ = false;
};

// Each row grants its features, runs one command on one code and compares the whole record, so an
// extra window fails as much as a missing one. An empty list means that neither a page nor a
// dialog was asked for.
TEST_F(InstrumentCommandHostTest, SingleCodeCommandsOpenThePageOrTheNoAccessDialog) {
  struct Case {
    const char* name;
    std::initializer_list<int> features;
    bool index;
    int id;
    std::vector<std::string> expected;  // "$" stands for the code
  };
  // For the stock the title equals the code, while the index has a name of its own, hence '$'
  // against '$ Name'. The page in a "fact sheet" line is the command's position in the table of
  // instrument_menu.cpp: 3079 gives 3, 1331 gives 4 and 3052 gives 9. Feature 5 closes 3064 unless
  // 22 is there too.
  const std::vector<Case> cases = {
      {"quote movement page", {12}, false, 3068, {"browser 23 $ '$'"}},
      {"quote movement page without the right", {}, false, 3068, {"no-access 0"}},
      {"quote movement page of an index", {12}, true, 3068, {}},
      {"quote movement panel without the right", {}, false, 3060, {"no-access 0"}},
      {"consensus without the market's estimates", {}, false, 3048, {"no-access 0"}},
      {"fact sheet", {}, false, 3043, {"fact sheet $ 0 '$'"}},
      {"fact sheet of an index", {}, true, 3043, {"fact sheet $ 0 '$ Name'"}},
      {"buy-backs page", {}, false, 1331, {"fact sheet $ 4 '$'"}},
      {"ownership page", {}, false, 3079, {"fact sheet $ 3 '$'"}},
      {"price history page", {}, false, 3052, {"fact sheet $ 9 '$'"}},
      {"dynamic charts without custom scripts", {}, false, 3062, {"no-access 3062"}},
      {"chart page of a restricted account", {5}, false, 3064, {"no-access 0"}},
      {"chart page of a restricted account with downloads",
       {5, 22},
       false,
       3064,
       {"browser 25 $ '$'"}},
      {"chart page of an index", {}, true, 3064, {"browser 25 $ '$ Name'"}},
      {"pages of stocks only", {}, false, 3069, {"browser 34 $ '$'"}},
      {"stock page of an index", {}, true, 3069, {}},
      {"second stock page", {}, false, 3071, {"browser 29 $ '$'"}},
      {"third stock page", {}, false, 3194, {"browser 354 $ '$'"}},
      {"first instrument page", {}, false, 3065, {"browser 21 $ '$'"}},
      {"instrument page of an index", {}, true, 3066, {}},
      {"calculator", {}, false, 3078, {"browser 14 $ 'Intrinsic Value Calculator'"}},
      {"system pages", {}, false, 3072, {"system 355 $"}},
      {"system pages", {}, false, 3073, {"system 321 $"}},
      {"system pages", {}, false, 3074, {"system 322 $"}},
      {"system pages", {}, false, 3075, {"system 323 $"}},
      {"system pages", {}, true, 3076, {"system 301 $"}},
      {"system pages", {}, false, 3077, {"system 361 $"}},
      {"alert dialog", {}, false, 3054, {"alert $"}},
      {"price spread", {}, false, 3055, {"price spread $"}},
      {"price spread of an index", {}, true, 3055, {"price spread $"}},
      {"unknown command", {}, false, 4711, {}},
  };
  for (const Case& c : cases) {
    // The number is part of the trace because several rows share the name "system pages".
    SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.id));
    grant(c.features);
    const std::string& code = c.index ? index_ : stock_;
    std::vector<std::string> expected;
    for (std::string line : c.expected) {
      // Each search starts again at the front, so the loop ends because codes hold no '$'. With
      // the code D05.SI, "browser 23 $ '$'" becomes "browser 23 D05.SI 'D05.SI'" after two rounds.
      for (auto at = line.find('$'); at != std::string::npos; at = line.find('$'))
        line.replace(at, 1, code);
      expected.push_back(line);
    }
    EXPECT_EQ(run(c.id, {code}), expected);
  }
}

TEST_F(InstrumentCommandHostTest, EachBrowserCommandKeepsOneWindow) {
  // Without feature 12 the command 3068 would show the no-access dialog and make no window to
  // count.
  grant({12});
  run(3068, {stock_});
  run(3068, {stock_});
  // The host makes a new window at each request, so a count of 2 here would mean that the first
  // handle was still being held.
  EXPECT_EQ(host_.alive, 1);
  const InstrumentWindow* first = manager_.browser_window(3068);
  ASSERT_NE(first, nullptr);

  // Another command has a window of its own.
  run(3065, {stock_});
  EXPECT_EQ(host_.alive, 2);
  // The same pointer as before shows that 3065 left the window of 3068 alone, not just that the
  // total fits.
  EXPECT_EQ(manager_.browser_window(3068), first);

  // A window that cannot be made leaves the command without one, and the old
  // one closed.
  host_.make_windows = false;
  // The count drops from 2 to 1: the earlier window of 3065 is given up although nothing takes its
  // place, and the one of 3068 stays.
  run(3065, {stock_});
  EXPECT_EQ(manager_.browser_window(3065), nullptr);
  EXPECT_EQ(host_.alive, 1);
}

TEST_F(InstrumentCommandHostTest, SeveralCodesOpenOnlyTheAlertDialog) {
  // The dialog gets the codes in the order of the selection, not sorted.
  EXPECT_EQ(run(3054, {stock_, index_}),
            (std::vector<std::string>{"alert " + stock_ + " " + index_}));
  EXPECT_TRUE(run(3068, {stock_, index_}).empty());
  EXPECT_TRUE(run(110001, {stock_, index_}).empty());
  EXPECT_TRUE(run(3054, {}).empty());

  // Without a host nothing opens.
  manager_.SetInstrumentCommandHost(nullptr);
  // With no host nobody writes to the record, which run() has just cleared; the call must also get
  // by without using the missing host.
  EXPECT_TRUE(run(3054, {stock_}).empty());
  EXPECT_EQ(manager_.OpenFloatingPanel(3, stock_), nullptr);
}

// The alert command on a watchlist row carries the counter's note as the new
// alert's text; rows of other channels, and a selection of several, carry none.
TEST_F(InstrumentCommandHostTest, AWatchlistRowsAlertCarriesTheCountersNote) {
  const auto watchlist = std::make_shared<WatchlistChannel>(1, "SGD", "WATCHLIST_9", "Tech", 9, 1);
  // Notes are looked up by code and only stock_ has one, which makes index_ the counter without a
  // note.
  watchlist->set_notes({{stock_, "buy below 1.20"}});
  const auto other = std::make_shared<ChannelObject>("OTHER", "Other");
  host_.calls.clear();
  // These calls bypass run(), which passes no channel and would clear the record between them.
  manager_.ExecuteInstrumentCommand(3054, {stock_}, watchlist);
  manager_.ExecuteInstrumentCommand(3054, {index_}, watchlist);  // a counter without a note
  manager_.ExecuteInstrumentCommand(3054, {stock_}, other);
  manager_.ExecuteInstrumentCommand(3054, {stock_, index_}, watchlist);
  // The host writes quotes only round a note that is not empty, so a line without quotes proves
  // that an empty note arrived.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"alert " + stock_ + " 'buy below 1.20'",
                                                   "alert " + index_, "alert " + stock_,
                                                   "alert " + stock_ + " " + index_}));
}

TEST_F(InstrumentCommandHostTest, ChartFramesOpenOnTheCommandsPaneWithTheCodeInTheirCaption) {
  frames_test::RecordingFactory inner;
  host_.known_types.frames = true;
  // With the option on, 3056 would open panel 3 on its own and not the chart frame this test looks
  // into.
  OptionManagerImpl::instance().SetShowTSSeparately(0);
  struct Case {
    int id;
    int type;  // the panes brought to the front
  };
  // Command 3056 belongs to pane 3, 3057 to pane 4 and 3059 to pane 5; all three open the same
  // kind of frame and differ in the pane they bring up.
  for (const Case& c : std::vector<Case>{{3056, 3}, {3057, 4}, {3059, 5}}) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(run(c.id, {stock_}).empty());
    // The container appends, so the last panel is the one this command has just floated.
    const PaneletPtr panelet = host_.test_container.panelets().back();
    auto* frame = dynamic_cast<frames_test::FramePanelet<CChartFrame>*>(panelet.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(panelet->get_flags(), 34u);
    EXPECT_TRUE(host_.test_container.fake().IsFloating(panelet->get_pane_id()));
    ASSERT_NE(frame->GetCaptionObserver(), nullptr);
    EXPECT_EQ(frame->GetCaptionObserver()->code(), stock_);
    for (const PaneletPtr& pane : frame->panelets()) {
      EXPECT_EQ(dynamic_cast<qv2::AttachableObserver&>(*pane).code(), stock_) << pane->get_type();
      // The comparison checks both directions: the command's own pane was shown at least once, and
      // no other pane was shown at all.
      EXPECT_EQ(frame->fake().Find(pane->get_pane_id())->shows > 0, pane->get_type() == c.type)
          << pane->get_type();
    }
  }
  // The power chart frame's caption gets the code too.
  EXPECT_TRUE(run(3120, {stock_}).empty());
  auto* power = dynamic_cast<frames_test::FramePanelet<CPowerChartFrame>*>(
      host_.test_container.panelets().back().get());
  ASSERT_NE(power, nullptr);
  EXPECT_EQ(power->GetCaptionObserver()->code(), stock_);
}

// The menu's entry of a command, at any depth; null when it has none.
const InstrumentMenuEntry* find_entry(const InstrumentMenu& menu, int id) {
  // Looks at an entry before its children and returns a pointer into `menu`, so the menu must
  // outlive the result. Popups that only group others have id 0, so this is of use for real
  // command numbers.
  for (const InstrumentMenuEntry& entry : menu) {
    if (entry.id == id) return &entry;
    if (const InstrumentMenuEntry* inner = find_entry(entry.children, id)) return inner;
  }
  return nullptr;
}

TEST_F(InstrumentCommandHostTest, AStockFrameTemplateOpensAFrameWithTheCodeInItsCaption) {
  // In place before the template is saved. The later check that there is no second template
  // command needs a home that starts without templates.
  qv::testing::ScopedTempHome home;
  frames_test::RecordingFactory inner;
  host_.known_types.frames = true;
  {
    // The inner block destroys this frame before the command runs, so what opens afterwards can
    // come only from the stored template.
    frames_test::TestFrame<CStockFrame> saved;
    ASSERT_TRUE(saved.create());
    TemplateList list(GeneralStockFrame::kKind);
    CTemplateGroupHelper helper(&list, "", get_template_extension());
    ASSERT_TRUE(helper.SaveAs(&saved, "Quotes"));
  }
  const InstrumentMenu menu = manager_.BuildInstrumentMenu(nullptr, {stock_});
  // The first stored template takes kFirstTemplateCommand itself, the next one the number after
  // it. The entry sits inside a popup, hence the search through the children.
  const InstrumentMenuEntry* entry = find_entry(menu, kFirstTemplateCommand);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->caption, "Quotes");
  EXPECT_EQ(find_entry(menu, kFirstTemplateCommand + 1), nullptr);

  const std::size_t before = host_.test_container.size();
  EXPECT_TRUE(run(kFirstTemplateCommand, {stock_}).empty());
  ASSERT_EQ(host_.test_container.size(), before + 1);
  const PaneletPtr panelet = host_.test_container.panelets().back();
  // The caption joins the code, the template's name and the frame's own text with "--".
  EXPECT_EQ(panelet->get_caption(), stock_ + "--Quotes--Power Chart Frame");
  auto* frame = dynamic_cast<GeneralStockFrame*>(panelet->nested_container());
  ASSERT_NE(frame, nullptr);
  std::vector<int> types;
  for (const PaneletPtr& p : frame->panelets()) types.push_back(p->get_type());
  EXPECT_EQ(types, (std::vector<int>{0, 1, 3, 5, 6}));
  ASSERT_NE(frame->GetCaptionObserver(), nullptr);
  EXPECT_EQ(frame->GetCaptionObserver()->code(), stock_);
  // A template that is not there opens nothing.
  run(kFirstTemplateCommand + 1, {stock_});
  EXPECT_EQ(host_.test_container.size(), before + 1);
}

TEST_F(InstrumentCommandHostTest, PanelsOpenFloatingWithTheCodeAndTheirSizes) {
  auto& fake = host_.test_container.fake();
  // Narrower than the 950 the volume distribution frame asks for but higher than its 600, so only
  // the width is cut and the table expects {800, 600}.
  fake.SetScreenSize({800, 1000});
  struct Case {
    const char* name;
    std::initializer_list<int> features;
    bool ts_separately;
    bool advance_docking;
    int id;
    int type;  // 0: nothing opens
    unsigned flags;
    kit::PaneSize size;  // {0, 0}: the factory's own
  };
  // The option decides whether 3056 opens frame 17 or panel 3. Advanced docking turns the flags
  // from 34 into 2 for that panel, while the trade summary frame keeps 34 with the same setting.
  // 3060 needs feature 12 and 3062 needs feature 10.
  const std::vector<Case> cases = {
      {"time and sales in a chart frame", {}, false, false, 3056, 17, 34, {}},
      {"time and sales on its own", {}, true, false, 3056, 3, 34, {}},
      {"time and sales with the advanced docking", {}, true, true, 3056, 3, 2, {}},
      {"trade summary frame", {}, false, true, 3057, 17, 34, {720, 400}},
      {"volume distribution frame: screen width, at most 600 high",
       {},
       false,
       false,
       3059,
       17,
       34,
       {800, 600}},
      {"intraday chart frame", {}, false, false, 3058, 17, 34, {}},
      {"quote movement, wide enough for its sell side",
       {12},
       false,
       false,
       3060,
       11,
       34,
       {680, 320}},
      {"market depth, wide enough for its compact layout",
       {},
       false,
       false,
       3061,
       12,
       34,
       {470, 420}},
      {"dynamic charts", {10}, false, false, 3062, 30, 34, {}},
      {"power chart frame", {}, false, false, 3120, 32, 34, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grant(c.features);
    OptionManagerImpl::instance().SetShowTSSeparately(c.ts_separately ? 1 : 0);
    Panelet::set_advance_docking(c.advance_docking);
    const std::size_t before = host_.test_container.size();
    EXPECT_TRUE(run(c.id, {stock_}).empty());
    ASSERT_EQ(host_.test_container.size(), before + 1);
    const PaneletPtr panelet = host_.test_container.panelets().back();
    EXPECT_EQ(panelet->get_type(), c.type);
    EXPECT_EQ(panelet->get_flags(), c.flags);
    EXPECT_TRUE(fake.IsFloating(panelet->get_pane_id()));
    // `frames` is off in this test, so even types 17 and 32 are CodePanelets; any other class
    // would make the reference cast throw and fail the test.
    EXPECT_EQ(dynamic_cast<panels_test::CodePanelet&>(*panelet).code(), stock_);
    // A zero width marks a row that expects no size of its own, so there is nothing to compare.
    if (c.size.cx != 0) {
      EXPECT_EQ(panelet->get_default_size().cx, c.size.cx);
      EXPECT_EQ(panelet->get_default_size().cy, c.size.cy);
    }
  }

  // A large screen gives the volume distribution frame its full size.
  fake.SetScreenSize({1920, 1080});
  // Pane type 5 is what command 3059 opens, so this is the same frame as in the table, now with
  // room for its full width.
  const PaneletPtr frame = manager_.OpenChartFrame(stock_, 5);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->get_default_size().cx, 950);
  EXPECT_EQ(frame->get_default_size().cy, 600);

  // Types the factory does not make, and panels of indices, open nothing.
  const std::size_t count = host_.test_container.size();
  // From here chart frames fail in the factory, which covers 3058 and OpenChartFrame. Type 12 is
  // still known, so 3061 opens nothing because its code is an index.
  host_.known_types.known.erase(17);
  run(3058, {stock_});
  run(3061, {index_});
  EXPECT_EQ(manager_.OpenChartFrame(stock_, 4), nullptr);
  EXPECT_EQ(host_.test_container.size(), count);
}


TEST_F(InstrumentCommandHostTest, MultiplePaneCommandsFloatAGridOfTheFamilysPanels) {
  qv::testing::ScopedTempHome home;
  frames_test::RecordingFactory inner;
  host_.known_types.frames = true;
  const std::string other = peers::generated_instrument_code("SI", 2);
  // Three codes for a grid of four cells, so that one cell has to stay without a code.
  const CodeList codes{stock_, index_, other};

  // First use: each popup lists 2 x 2 under its "Add/Delete ...".
  const InstrumentMenu menu = manager_.BuildInstrumentMenu(nullptr, codes);
  // The base number is the entry that opens the size dialog, and base + 1 is the first stored
  // size. That base + 2 is absent shows that one size is stored.
  for (int base : {110000, 120000, 130000, 140000, 150000}) {
    SCOPED_TRACE(base);
    ASSERT_NE(find_entry(menu, base), nullptr);
    ASSERT_NE(find_entry(menu, base + 1), nullptr);
    EXPECT_EQ(find_entry(menu, base + 1)->caption, "2 x 2");
    EXPECT_EQ(find_entry(menu, base + 2), nullptr);
  }

  // Null when the container is empty or its newest panel is no grid. The container owns the panel,
  // so the pointer is only for looking at it.
  auto last_grid = [&]() -> frames_test::GridPanelet* {
    if (host_.test_container.size() == 0) return nullptr;
    return dynamic_cast<frames_test::GridPanelet*>(host_.test_container.panelets().back().get());
  };
  struct Case {
    int id;
    int type;
  };
  // The type is that of the panels inside the cells, not of the grid. For the dynamic charts it is
  // 31, whereas the single-code command 3062 opens type 30.
  for (const Case& c : std::vector<Case>{{110001, 3}, {120001, 5}, {130001, 12}, {140001, 11},
                                         {150001, 31}}) {
    SCOPED_TRACE(c.id);
    EXPECT_TRUE(run(c.id, codes).empty());
    frames_test::GridPanelet* grid = last_grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->get_type(), 16);
    EXPECT_EQ(grid->get_flags(), 2u);
    EXPECT_TRUE(host_.test_container.fake().IsFloating(grid->get_pane_id()));
    EXPECT_EQ(grid->cell_type(), c.type);
    ASSERT_EQ(grid->cells.size(), 4u);
    std::vector<std::string> shown;
    for (const auto& cell : grid->cells) {
      EXPECT_TRUE(cell->FindPaneletByType(c.type));
      shown.push_back(cell->GetCaptionObserver()->code());
    }
    // The codes fill the cells in the order of the selection, the index included, and the fourth
    // cell keeps an empty code.
    EXPECT_EQ(shown, (std::vector<std::string>{stock_, index_, other, ""}));
  }

  // A size that is no longer stored, and one cancelled in the dialog, open nothing.
  const std::size_t before = host_.test_container.size();
  // 110002 would be the second stored size. It neither opens a grid nor falls back to the dialog.
  EXPECT_TRUE(run(110002, codes).empty());
  // typed_size is still unset, so the host answers false, as for a cancelled dialog.
  EXPECT_EQ(run(110000, codes), std::vector<std::string>{"grid sizes"});
  EXPECT_EQ(host_.test_container.size(), before);
  // Typed with blanks round it: a 3 x 4 grid.
  host_.typed_size = {{" 3 ", "4"}};
  EXPECT_EQ(run(140000, codes), std::vector<std::string>{"grid sizes"});
  ASSERT_NE(last_grid(), nullptr);
  EXPECT_EQ(last_grid()->rows(), 3);
  EXPECT_EQ(last_grid()->columns(), 4);
  EXPECT_EQ(last_grid()->cells.size(), 12u);
  // Floated with room for each cell: four 400-pixel columns, three 300-pixel rows.
  EXPECT_EQ(last_grid()->get_default_size(), (kit::PaneSize{1600, 900}));
  // OK in the dialog leaves both texts empty: nothing opens.
  host_.typed_size = {{"", ""}};
  run(150000, codes);
  // The one panel more is the 3 x 4 grid from above; the run with empty texts added none.
  EXPECT_EQ(host_.test_container.size(), before + 1);

  // A size past the cap is refused with a box naming it; 0 columns float an
  // empty grid.
  kit::ScopedMessageBoxCapture boxes(0);
  // 11 x 10 makes 110 cells, over the limit of 100. The capture takes the box, so the test can
  // read its text.
  EXPECT_EQ(manager_.OpenMultiplePane(codes, 3, 11, 10), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "A grid holds at most 100 cells: 11 x 10 is too large.");
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  // A negative number of rows is refused as well, while 2 x 0 below is a valid size with no cells.
  EXPECT_EQ(manager_.OpenMultiplePane(codes, 3, -1, 2), nullptr);
  ASSERT_NE(manager_.OpenMultiplePane(codes, 3, 2, 0), nullptr);
  EXPECT_EQ(last_grid()->size(), 0u);
  EXPECT_TRUE(last_grid()->made);
  // A single code has no grids.
  EXPECT_TRUE(run(110001, {stock_}).empty());
  // The temporary menu lives until the end of this statement, so comparing the pointer into it is
  // fine; keeping the pointer would not be.
  EXPECT_EQ(find_entry(manager_.BuildInstrumentMenu(nullptr, {stock_}), 110001), nullptr);
}

}  // namespace
}  // namespace qv::channels
