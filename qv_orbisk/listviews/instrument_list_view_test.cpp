/*
 * Opens the instrument, top, warrant and index list views on test channels and checks their
 * columns, clicks, commands, tooltips, scan announcements and live rows. Each test registers a
 * channel, opens a view on it, then acts through the channel, the view's handlers or its row
 * observers and reads back the grid or the model. The shell's hooks stand in for the rest of the
 * program: the fixture supplies the broker count and the clock, and single tests add hooks that
 * record what was relayed. Records reach rows in two ways, straight into an observer with Feed or
 * through the cached group with Publish.
 */
#include "qv_orbisk/listviews/instrument_list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <wx/aui/aui.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/listviews/index_list_view.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"

namespace qv2::testing {
namespace {

// False both for a column that the control does not have and for one that is hidden from the
// column menu.
bool InMenu(CChannelListView& view, int cell) {
  const kit::ReportColumnInfo* info = view.GetReport().GetControl()->FindColumn(cell);
  return info && info->in_menu;
}

// Position among the shown columns from 0. An absent caption gives the number of shown columns,
// not -1, so a position says nothing about presence by itself.
std::ptrdiff_t At(const Captions& captions, const std::string& caption) {
  return std::find(captions.begin(), captions.end(), caption) - captions.begin();
}

// Gives each test a fresh set of hooks whose broker count and clock read the members `featured`
// and `now`, so a test steers both by assignment.
class InstrumentViewTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    ChannelWindowTest::SetUp();
    // The hooks are process-wide, so whatever was set before is dropped first. Entries that a test
    // does not set stay empty and do nothing, or fall back to the program's own source.
    GetInstrumentViewHooks() = {};
    GetInstrumentViewHooks().featured_brokers = [this] { return featured; };
    // `now` is kept in UTC seconds and converted here, because the views compare and show scan
    // times on the home market's clock.
    GetInstrumentViewHooks().market_now = [this] {
      return MarketTimerImpl::MarketTimeAt(now, qv::SI);
    };
  }
  void TearDown() override {
    // The lambdas hold `this`, and those that tests add hold references to locals. They have to go
    // before the fixture does, or a later call would reach dead objects.
    GetInstrumentViewHooks() = {};
    ChannelWindowTest::TearDown();
  }
  // Hands one record to the row observer of a code without going through the data cache. The code
  // must be in the view's channel, since `at` throws for an unknown one. The casts pick between
  // the two observer types, which share no call that takes records.
  static void Feed(CChannelListView& view, const std::string& code, const Instrument& record) {
    auto& observer = *view.GetObservers().at(code);
    // The observers take a range of records, so the single record is wrapped in a container.
    std::deque<Instrument> records{record};
    if (auto* row = dynamic_cast<InstRowObserver*>(&observer))
      row->on_records(records.begin(), records.end(), data_module::kRecordUpdated);
    else if (auto* index = dynamic_cast<CIndexListView::IndexRowObserver*>(&observer))
      index->on_records(records.begin(), records.end(), data_module::kRecordUpdated);
    else
      FAIL() << "no row observer for " << code;
  }
  int featured = 0;
  std::int64_t now = 1'800'000'000;
};

TEST_F(InstrumentViewTest, DefaultLayoutsOfTheThreeViews) {
  struct Case {
    const char* name;
    int featured;
  };
  for (const Case& c : {Case{"no featured broker", 0}, Case{"a featured broker", 1}}) {
    SCOPED_TRACE(c.name);
    // The count is set before the views open, because the layout they start with depends on it.
    featured = c.featured;
    // The case name is part of the channel code, so the second pass opens new channels instead of
    // meeting those of the first.
    AddChannel(std::string("TEST.I") + c.name, "I", {"A.SI"});
    AddChannel(std::string("TEST.T") + c.name, "T", {"A.SI"});
    AddChannel(std::string("TEST.W") + c.name, "W", {"A.SI"});
    auto* instrument = OpenView<CInstrumentListView>(std::string("TEST.I") + c.name);
    auto* top = OpenView<CTopInstrumentListView>(std::string("TEST.T") + c.name);
    auto* warrant = OpenView<CTopWarrantListView>(std::string("TEST.W") + c.name);
    for (CChannelListView* view : {static_cast<CChannelListView*>(instrument),
                                   static_cast<CChannelListView*>(top),
                                   static_cast<CChannelListView*>(warrant)}) {
      const Captions shown = ShownColumns(*view);
      EXPECT_EQ(Has(shown, "Trade"), c.featured > 0);
      // Shown and listed are separate states, so both are checked: a column that is merely hidden
      // could still be brought back from the menu.
      EXPECT_EQ(InMenu(*view, kTradeCell), c.featured > 0);
      EXPECT_FALSE(Has(shown, "Code"));
      EXPECT_FALSE(InMenu(*view, kScanTimeCell));
      EXPECT_FALSE(InMenu(*view, kRoeCell));  // only the scanner lists the fundamentals
      if (c.featured) {
        // The table's order, whatever the order of the layout list.
        EXPECT_EQ(At(shown, "Trade"), At(shown, "Low Ratio, (Price/52 Wks)") + 1);
        EXPECT_EQ(At(shown, "Last Traded Time"), At(shown, "Trade") + 1);
      }
      EXPECT_EQ(shown.front(), " ");
      EXPECT_EQ(view->GetReport().GetWindowBackend().Icons().size(), 1u);  // the "Trade" image
      // The control holds a column for every cell, hidden and unlisted ones included, so the count
      // is the same in all three views.
      EXPECT_EQ(view->GetReport().GetControl()->GetColumnCount(), kInstCellCount);
      // The layout's widths leave every caption whole in the header.
      const kit::ReportControl& control = *view->GetReport().GetControl();
      // The order list holds column indexes, while the caption width is asked for by cell, hence
      // the step through `info.item`.
      for (int index : control.GetColumnOrder()) {
        const kit::ReportColumnInfo& info = *control.GetColumn(index);
        if (!info.visible) continue;
        EXPECT_GE(info.width, control.GetCaptionWidth(info.item)) << info.caption;
      }
    }
    // Warrant columns: shown in the warrant view, not even listed in the others.
    const Captions warrant_shown = ShownColumns(*warrant);
    EXPECT_TRUE(Has(warrant_shown, "Exercise Price"));
    EXPECT_TRUE(Has(warrant_shown, "Expiry Date"));
    for (const char* gone : {"PE", "Price/NAV", "Dividend Yield"})
      EXPECT_FALSE(Has(warrant_shown, gone)) << gone;
    // Gearing is checked in the menu only, since the warrant layout need not show it.
    EXPECT_TRUE(InMenu(*warrant, kGearingCell));
    for (int cell : {kExercisePriceCell, kExpiryCell, kGearingCell}) {
      EXPECT_FALSE(InMenu(*instrument, cell)) << cell;
      EXPECT_FALSE(InMenu(*top, cell)) << cell;
    }
    EXPECT_TRUE(Has(ShownColumns(*instrument), "PE"));
    // The top list sorts by "Pos", the others by "Name".
    using Keys = std::vector<kit::ReportSortKey>;
    EXPECT_EQ(top->GetReport().GetControl()->GetSortOrder(), (Keys{{kPosCell, true}}));
    EXPECT_EQ(instrument->GetReport().GetControl()->GetSortOrder(), (Keys{{kNameCell, true}}));
    EXPECT_EQ(warrant->GetReport().GetControl()->GetSortOrder(), (Keys{{kNameCell, true}}));
    for (CChannelListView* view : {static_cast<CChannelListView*>(instrument),
                                   static_cast<CChannelListView*>(top),
                                   static_cast<CChannelListView*>(warrant)})
      host->CloseChild(view);
  }
}

// The brokers arrive after the lists opened (a layout's lists at start-up):
// the first featured broker brings the "Trade" column, in its place, and a
// click on it asks for the row's broker page; none takes it away again.
TEST_F(InstrumentViewTest, TheTradeColumnComesAndGoesWithTheFeaturedBrokers) {
  // Collects the codes for which the hook was asked to open a broker page.
  std::vector<std::string> asked;
  GetInstrumentViewHooks().open_broker_page = [&](const std::string& code) {
    asked.push_back(code);
  };
  AddChannel("TEST.T", "T", {"A.SI"});
  auto* top = OpenView<CTopInstrumentListView>("TEST.T");
  ASSERT_FALSE(Has(ShownColumns(*top), "Trade"));
  // The counts make the column appear, vanish and appear again. The last one is 2, to show that
  // any positive count brings the column and not just exactly one.
  for (const int brokers : {1, 0, 2}) {
    SCOPED_TRACE(brokers);
    featured = brokers;
    // Changing the count alone does not touch an open view; this call makes the views read it
    // again.
    UpdateTradeColumns();
    const Captions shown = ShownColumns(*top);
    EXPECT_EQ(Has(shown, "Trade"), brokers > 0);
    EXPECT_EQ(InMenu(*top, kTradeCell), brokers > 0);
    if (brokers > 0) {
      EXPECT_EQ(At(shown, "Trade"), At(shown, "Low Ratio, (Price/52 Wks)") + 1);
    }
  }
  // The loop ended with two brokers, so the column is there for the click. Row 0 is the channel's
  // only code.
  top->on_cell_click(0, kTradeCell);
  EXPECT_EQ(asked, std::vector<std::string>{"A.SI"});
}

TEST_F(InstrumentViewTest, TheDescriptionBarShowsOnlyForADescription) {
  // The third argument is the description. The channel has no codes, so the bar depends on the
  // text alone and not on there being rows.
  auto described = std::make_shared<SubscribableChannel>("TEST.D", "D", "Most active today");
  root->push_back(described);
  AddChannel("TEST.E", "E", {"A.SI"});
  auto* with = OpenView<CTopInstrumentListView>("TEST.D");
  auto* without = OpenView<CTopInstrumentListView>("TEST.E");
  auto shown = [](CChannelListView& view) {
    // The pane is found by a name built from the bar's number. An unknown name gives a pane that
    // is not OK rather than an error, so that is tested before the shown state.
    wxAuiPaneInfo& pane = view.pane_manager().GetAuiManager().GetPane(
        kit::CommandBars::PaneName(CInstrumentListViewBase::kDescriptionBar));
    return pane.IsOk() && pane.IsShown();
  };
  EXPECT_TRUE(shown(*with));
  EXPECT_FALSE(shown(*without));
  auto* label = with->FindWindow(CInstrumentListViewBase::kDescriptionLabel);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetLabel().utf8_string(), "Most active today");
}

TEST_F(InstrumentViewTest, ResultTimesParseInTheServersFormatOnly) {
  // The server writes the time in UTC, read so whatever the machine's zone.
  const std::int64_t expected = data_module::testing::utc(2026, 12, 17, 9, 30);
  // Both accepted spellings give the same time. The others must give 0: day and month written with
  // slashes, month 13, a well-formed date that is too early, empty text, and a valid time followed
  // by more characters.
  const struct {
    const char* text;
    std::int64_t time;
  } cases[] = {
      {"20261217093000", expected},       {"2026-12-17 09:30:00", expected},
      {"12/17/2026 09:30:00", 0},         {"17/12/2026 09:30", 0},
      {"2026-13-01 00:00:00", 0},         {"1899-12-30 00:00:00", 0},
      {"20261217093000x", 0},             {"", 0},
      {"2026-12-17 09:30:00 junk", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CInstrumentListViewBase::ParseResultTime(c.text), c.time) << c.text;
}

TEST_F(InstrumentViewTest, CommandsRelayTheFocusedCodeAndClearTrendsEmptiesEveryTrend) {
  std::vector<std::pair<int, CodeDeque>> ran;
  GetInstrumentViewHooks().execute_command = [&](int id, const CodeDeque& codes) {
    ran.emplace_back(id, codes);
  };
  AddChannel("TEST.C", "C", {"A.SI", "B.SI"});
  auto* view = OpenView<CInstrumentListView>("TEST.C");
  ApplyGrid(*view);
  // No row has the focus yet. The command still counts as handled and reaches the hook, with an
  // empty code list.
  EXPECT_TRUE(view->OnCommand(3043));
  view->GetReport().GetControl()->SetFocusedRow(1);
  const std::string focused = view->GetFocusedCode();
  ASSERT_FALSE(focused.empty());
  EXPECT_TRUE(view->OnCommand(3058));
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_TRUE(ran[0].second.empty());
  EXPECT_EQ(ran[1], (std::pair<int, CodeDeque>{3058, {focused}}));
  // The current state passed in is false, so a true result comes from the command's own rule for
  // the focused row.
  EXPECT_TRUE(view->IsInstrumentCommandEnabled(3043, false));
  // The codes come back in the order of the rows asked for, not in list order. Rows -1 and 7 do
  // not exist in this list of two and are skipped.
  EXPECT_EQ(view->GetCodesOfRows({1, -1, 7, 0}), (CodeDeque{"B.SI", "A.SI"}));
  // Trends go, the rest of the row stays.
  Instrument r;
  r.code = "A.SI";
  // A trend needs two prices to compare: the first record gives 1.0, the second 2.0, which leaves
  // one "U".
  for (double volume : {100.0, 200.0}) {
    r.volume = volume;
    r.last_price = volume / 100;
    Feed(*view, "A.SI", r);
  }
  ASSERT_EQ(widget::cell_value_as_text(view->GetModel().get_row(0)[kTrendCell]), "U");
  EXPECT_TRUE(view->OnCommand(CInstrumentListViewBase::kClearTrendsCommand));
  EXPECT_EQ(widget::cell_value_as_text(view->GetModel().get_row(0)[kTrendCell]), "");
  EXPECT_EQ(widget::cell_value_as_double(view->GetModel().get_row(0)[kLastCell]), 2.0);
}

TEST_F(InstrumentViewTest, DoubleClickEnterAndSpaceRelayTheRowsCodeInBothViews) {
  AddChannel("TEST.L", "L", {"A.SI", "B.SI"});
  AddChannel("TEST.LI", "LI", {"FSTI.SI"});
  // Records the codes that the channel manager relays to its linked windows.
  LinkedWindow linked;
  manager().attach(&linked);
  auto* list = OpenView<CTopInstrumentListView>("TEST.L");
  auto* index = OpenView<CIndexListView>("TEST.LI");
  // The clicked column does not matter; row 1 gives the second code.
  list->on_cell_double_click(1, kLastCell);
  list->on_row_enter(0);
  list->on_cell_double_click(5, 0);  // no such row
  list->on_cell_double_click(-1, 0);
  index->on_row_enter(0);
  index->on_cell_click(0, 4);  // a click does nothing
  EXPECT_EQ(linked.codes, (std::vector<std::string>{"B.SI", "A.SI", "FSTI.SI"}));
  // The linked window is a local, so it must leave the manager before the test returns, or the
  // manager would keep a dangling pointer.
  manager().detach(&linked);
}

TEST_F(InstrumentViewTest, VolumeColumnsTellTheMarketsVolumeUnit) {
  // The markets are a process-wide setting, so they are kept here and put back at the end for the
  // tests that follow.
  const auto saved = MarketSettings::instance().get_markets();
  const struct {
    int unit;
    const char* tip;
  } cases[] = {{1000, "Volume ('000)"}, {100, "Volume ('00)"}, {1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    MarketSettings::instance().set_markets(
        {MarketInfo(qv::SI, "SGX", "Singapore", "si", "SGX_EXCH", c.unit, 1)});
    // The channel code itself ends in the market's suffix, since the tooltips go by the channel's
    // market. The unit in the code keeps the channels of the three passes apart.
    const std::string code = "TEST.VOL" + std::to_string(c.unit) + ".SI";
    AddChannel(code, "Volumes", {"A.SI"});
    auto* view = OpenView<CTopInstrumentListView>(code);
    kit::ReportControl* control = view->GetReport().GetControl();
    // Other units leave the tips as they are: the captions.
    for (int cell : {kVolumeCell, kBuyVolumeCell, kSellVolumeCell}) {
      const kit::ReportColumnInfo* info = control->FindColumn(cell);
      EXPECT_EQ(info->tooltip, c.tip ? c.tip : info->caption) << cell;
    }
    // Turnover is not counted in volume units, so its tooltip remains the caption for each unit.
    EXPECT_EQ(control->FindColumn(kTurnoverCell)->tooltip, "Turnover");
    // The columns keep their place and visibility.
    EXPECT_EQ(At(ShownColumns(*view), "Volume"), At(ShownColumns(*view), "% Change") + 1);
    host->CloseChild(view);
  }
  MarketSettings::instance().set_markets(saved);
}

TEST_F(InstrumentViewTest, NewCodesOfAFreshScanResultAreAnnouncedButNeverTheFirstList) {
  // Each entry pairs the channel's code with the codes that were new to it.
  std::vector<std::pair<std::string, CodeDeque>> announced;
  GetInstrumentViewHooks().new_results = [&](const std::string& channel, const CodeDeque& codes) {
    announced.emplace_back(channel, codes);
  };
  // 01:30 UTC, shown in the home market's time.
  const std::string result = "2026-12-17 01:30:00";
  const std::int64_t result_time = CInstrumentListViewBase::ParseResultTime(result);
  ASSERT_NE(result_time, 0);
  // The result is 60 seconds old when the view opens, well within the 600 that count as fresh. The
  // silence that follows is therefore due to this being the first list, not to age.
  now = result_time + 60;
  auto scan = std::make_shared<SubscribableChannel>("TEST.MarketScan", "Scan", "", result);
  scan->set_contents({"A.SI"});
  root->push_back(scan);
  auto* view = OpenView<CTopInstrumentListView>("TEST.MarketScan");
  EXPECT_TRUE(announced.empty());
  auto* label = view->FindWindow(CInstrumentListViewBase::kResultTimeLabel);
  ASSERT_NE(label, nullptr);
  // 01:30 UTC is 09:30 in the home market, eight hours ahead, so the label shows the converted
  // time and not the text of the channel.
  EXPECT_EQ(label->GetLabel().utf8_string(), "Result last updated: 17-12-26 09:30:00");
  // The scan time is the home market's, as the result time beside it.
  EXPECT_EQ(widget::cell_value_as_time(view->GetModel().get_row(0)[kScanTimeCell]).GetTime(),
            MarketTimerImpl::MarketTimeAt(now, qv::SI));

  now += 5;
  // The result is now 65 seconds old. A.SI was already listed, so only B.SI and C.SI are
  // announced, in the channel's order.
  scan->set_contents({"B.SI", "A.SI", "C.SI"});
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], (std::pair<std::string, CodeDeque>{"TEST.MarketScan", {"B.SI", "C.SI"}}));
  // A result older than ten minutes is not announced.
  now = result_time + CInstrumentListViewBase::kFreshResultSeconds;
  scan->set_contents({"B.SI", "A.SI", "C.SI", "D.SI"});
  EXPECT_EQ(announced.size(), 1u);
}

TEST_F(InstrumentViewTest, IndexListSortsByNameBuildsNumberedRowsAndNeedsAFocusedRow) {
  AddChannel("TEST.IDX", "Indices", {"FSTI.SI", "FSTM.SI", "FSTA.SI", "FSTB.SI"});
  auto* view = OpenView<CIndexListView>("TEST.IDX");
  ApplyGrid(*view);
  kit::ReportControl* control = view->GetReport().GetControl();
  using Keys = std::vector<kit::ReportSortKey>;
  EXPECT_EQ(control->GetSortOrder(), (Keys{{CIndexListView::kName, true}}));
  EXPECT_EQ(control->GetColumnCount(), CIndexListView::kCellCount);
  const Captions shown = ShownColumns(*view);
  EXPECT_FALSE(Has(shown, "Code"));
  EXPECT_FALSE(Has(shown, "Yesterday Close"));
  // The previous close is hidden at first but stays in the column menu, so the user can bring it
  // back.
  EXPECT_TRUE(InMenu(*view, CIndexListView::kPrevClose));
  EXPECT_FALSE(Has(shown, "Trade"));
  // A fifth row is numbered 5 at once.
  auto channel = view->GetChannel();
  channel->set_contents({"FSTI.SI", "FSTM.SI", "FSTA.SI", "FSTB.SI", "FSTX.SI"});
  EXPECT_EQ(widget::cell_value_as_int64(view->GetModel().get_row(4)[CIndexListView::kPos]), 5);
  // Records fill the row.
  Instrument r;
  r.code = "FSTM.SI";
  // A last value of 1050 after a change of 50 means a previous close of 1000, so the percentage
  // must be 50 / 1000 = 5.0. The positive change also sets the arrow to 1.
  r.last_price = 1050;
  r.change = 50;
  Feed(*view, "FSTM.SI", r);
  const auto& row = view->GetModel().get_row(1);
  EXPECT_EQ(widget::cell_value_as_double(row[CIndexListView::kLastValue]), 1050);
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(row[CIndexListView::kChangePercent]), 5.0);
  EXPECT_EQ(widget::cell_value_as_int64(row[CIndexListView::kArrow]), 1);
  // The update leaves the row's number alone: model row 1 is still numbered 2.
  EXPECT_EQ(widget::cell_value_as_int64(row[CIndexListView::kPos]), 2);
  // The commands need a focused row.
  std::vector<int> ran;
  GetInstrumentViewHooks().execute_command = [&](int id, const CodeDeque&) { ran.push_back(id); };
  // Takes the focus away from every row. Unlike the instrument list, which relays a command with
  // no codes, the index list must relay nothing in this state.
  control->SetFocusedRow(-1);
  for (int command : CIndexListView::kCommands) {
    EXPECT_FALSE(view->IsCommandEnabled(command));
    // Called although the command is disabled, to show that the handler checks for a focused row
    // itself and does not rely on the menu state.
    view->OnCommand(command);
  }
  EXPECT_TRUE(ran.empty());
  control->SetFocusedRow(0);
  EXPECT_TRUE(view->IsCommandEnabled(3056));
  view->OnCommand(3056);
  EXPECT_EQ(ran, (std::vector<int>{3056}));
}

// The cached group of a code: its record as the data cache would hold it,
// delivered to the group's monitors as the group delivers an update.
data_module::InstrumentMonitorGroup* GroupOf(const std::string& code) {
  return CDataMediator::instance().instrument_engine().find_group(code);
}
// Sends a record the way the cache does: it is stored in the group first, so that views opened
// later start from it, and then passed to the monitors attached now. The code must already have a
// group, which takes a view that subscribed it.
void Publish(const Instrument& record) {
  data_module::InstrumentMonitorGroup* group = GroupOf(record.code);
  ASSERT_NE(group, nullptr) << record.code;
  group->refresh();  // the monitors that joined take part
  group->record() = record;
  // Parentheses choose the constructor for one copy of the record.
  const data_module::InstrumentMonitorGroup::Records one(1, record);
  group->notify_monitors(group->attached_monitors(), one, data_module::kRecordUpdated);
}

TEST_F(InstrumentViewTest, ListsFedByTheInstrumentGroupsOnScreen) {
  const char* codes[] = {"D05.SI", "O39.SI", "U11.SI", "Z74.SI", "C6L.SI"};
  const char* names[] = {"DBS", "OCBC Bank", "UOB", "SingTel", "SIA"};
  AddChannel("TEST.SHOT", "Top Active", CodeList(std::begin(codes), std::end(codes)));
  AddChannel("TEST.SHOTIDX", "Indices", {"FSTI.SI", "FSTM.SI"});
  // A first window subscribes the codes, so that the cache holds their
  // groups, which then get their names.
  auto* warm = OpenView<CTopInstrumentListView>("TEST.SHOT");
  auto* warm_index = OpenView<CIndexListView>("TEST.SHOTIDX");
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    ASSERT_NE(GroupOf(codes[i]), nullptr);
    // The names are written into the groups without notifying anyone. The second window must
    // therefore pick them up from the cache when it builds its rows.
    GroupOf(codes[i])->record().short_name = names[i];
  }
  GroupOf("FSTI.SI")->record().short_name = "Straits Times Index";
  GroupOf("FSTM.SI")->record().short_name = "FTSE ST Mid Cap";
  auto* list = OpenView<CTopInstrumentListView>("TEST.SHOT");
  ASSERT_EQ(widget::cell_value_as_text(list->GetModel().get_row(1)[kNameCell]), "OCBC Bank");
  // Two rounds are needed for a trend: each code's price rises by 0.05 in the second, for example
  // from 10 to 10.05 for the first code.
  for (int round = 0; round < 2; ++round) {
    int n = 0;
    for (const char* code : codes) {
      // Starting from the cached record keeps the short name, which a fresh record would overwrite
      // with an empty one in Publish.
      Instrument r = GroupOf(code)->record();
      r.code = code;
      r.last_price = 10 + n + 0.05 * round;
      r.change = (n % 2 ? 0.12 : -0.08) + 0.05 * round;
      r.volume = 1000.0 * (n + 1) + 100 * round;
      // The third code has a bid size of 500 but no bid price, the case that the grid shows as a
      // market order, "MO", in row 2.
      r.bid_price = n == 2 ? 0 : 9.9 + n;
      r.bid_size = 500;
      r.ask_price = 10.1 + n;
      r.ask_size = 700;
      r.high_price = 10.5 + n;
      r.low_price = 9.5 + n;
      r.board_lot = 100;
      r.updated_time = 1'800'000'000 + 60 * n;
      Publish(r);
      ++n;
    }
  }
  ApplyGrid(*list);
  // Both windows of the channel follow the records.
  EXPECT_EQ(list->GetObservedChanges().rows, warm->GetObservedChanges().rows);
  EXPECT_EQ(list->GetReport().GetControl()->GetRecord(2).GetCaption(kBuyCell), "MO");
  EXPECT_EQ(widget::cell_value_as_text(list->GetModel().get_row(0)[kTrendCell]), "U");
  gui::SaveScreenshot(*top, "instrument_list");
  // A second window on the index channel; the warm one still holds the subscription, so the group
  // is there for the record published next.
  auto* index = OpenView<CIndexListView>("TEST.SHOTIDX");
  Instrument r = GroupOf("FSTI.SI")->record();
  r.code = "FSTI.SI";
  r.last_price = 3512.4;
  r.change = 12.3;
  r.high_price = 3520;
  r.low_price = 3490;
  r.updated_time = 1'800'000'000;
  Publish(r);
  ApplyGrid(*index);
  EXPECT_EQ(widget::cell_value_as_double(index->GetModel().get_row(0)[CIndexListView::kLastValue]),
            3512.4);
  gui::SaveScreenshot(*top, "index_list");
  host->CloseChild(warm_index);
}

}  // namespace
}  // namespace qv2::testing
