/*
 * Checks the derivatives grid, partly through its static cell functions and partly through windows
 * opened on test channels. The fixture grants all data privileges, records orders through a hook,
 * and puts both back afterwards. Feed hands a record straight to a row's observer, so it takes the
 * usual path through the observer's cells and the view into the model. Tests that read the control
 * call ApplyGrid first, because the model changes ahead of the grid.
 */
#include "qv_orbisk/listviews/derivative_list_view.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/aui.h>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2::testing {
namespace {

using V = CDerivativeListView;
using Row = widget::ReportDataModel::Row;

// Counts the rows the model rewrites (whole-row updates).
class UpdateCounter : public widget::ReportDataModel::ChangeListener {
 public:
  std::set<std::uint32_t> rows;
  void on_data_changed(const widget::ReportDataModel&,
                       const widget::ReportDataModel::Changes& changes) override {
    // Insertions, removals and other kinds of change are passed over. end_row is exclusive, so a
    // change from 2 to 4 adds rows 2 and 3, and the set counts a row once however often it is
    // written.
    for (const auto& change : changes) {
      if (change.kind != widget::ReportChangeRecord::kUpdate) continue;
      for (std::uint32_t r = change.first_row; r < change.end_row; ++r) rows.insert(r);
    }
  }
};

// Grants all 128 data privileges except the listed ones. The positions are not checked and must
// lie between 0 and 127.
std::string DataBits(std::initializer_list<int> cleared) {
  std::string bits(128, '1');
  for (int bit : cleared) bits[static_cast<std::size_t>(bit)] = '0';
  return bits;
}

// The privileges and the hooks are shared by the whole process, so a test that changes them relies
// on TearDown to keep the next one unaffected.
class DerivativeViewTest : public ChannelWindowTest {
 protected:
  void SetUp() override {
    ChannelWindowTest::SetUp();
    saved_data_ = UserPrivileges::instance().GetDataPrivileges();
    UserPrivileges::instance().SetPrivileges("", DataBits({}), "");
    GetInstrumentViewHooks() = {};
    // The hook captures the fixture, so it must be cleared before the fixture goes; TearDown does
    // that first.
    GetInstrumentViewHooks().new_order = [this](const std::string& code, const std::string& side,
                                                double price, double quantity) {
      orders.push_back({code, side, price, quantity});
    };
  }
  void TearDown() override {
    GetInstrumentViewHooks() = {};
    UserPrivileges::instance().SetPrivileges("", saved_data_, "");
    ChannelWindowTest::TearDown();
  }
  // Needs an open view with an observer for the code; at() throws if there is none. A failed
  // assertion here leaves only this function, and the calling test goes on.
  static void Feed(CChannelListView& view, const std::string& code, const Instrument& record) {
    auto* observer = dynamic_cast<V::InstRowObserver*>(view.GetObservers().at(code).get());
    ASSERT_NE(observer, nullptr) << code;
    // The observer takes ranges of exactly one record, so the single record is wrapped in a
    // container of its own.
    std::deque<Instrument> records{record};
    observer->on_records(records.begin(), records.end(), data_module::kRecordUpdated);
  }
  // Gives the first row of a code. The reference points into the model, so callers fetch it again
  // after feeding and do not keep it.
  static const Row& RowOf(CChannelListView& view, const std::string& code) {
    return view.GetModel().get_row(view.RowsOfCode(code).at(0));
  }
  struct Order {
    std::string code, side;
    double price, quantity;
    // Prices are compared exactly, which works because the expected values are the same literals
    // that were fed in.
    bool operator==(const Order&) const = default;
  };
  std::vector<Order> orders;
  std::string saved_data_;
};

TEST_F(DerivativeViewTest, ColumnsAndDefaultLayoutsFollowTheKindAndTheMarketAccess) {
  struct Case {
    const char* name;
    V::Kind kind;
    bool basic_access;
  };
  for (const Case& c : {Case{"futures", V::kFutures, true}, Case{"options", V::kOptions, true},
                        Case{"forex", V::kForex, true},
                        Case{"futures without access", V::kFutures, false}}) {
    SCOPED_TRACE(c.name);
    // Set before the window opens, because the default layout reads the access while the window is
    // set up. Clearing flags 48 and 49 together is what takes the basic access to this market
    // away.
    UserPrivileges::instance().SetPrivileges(
        "", c.basic_access ? DataBits({}) : DataBits({48, 49}), "");
    // A channel of its own per case gives each case its own window.
    const std::string code = std::string("TEST.") + c.name;
    AddChannel(code, c.name, {"FKLIH7.MD"});
    CDerivativeListView* view = nullptr;
    if (c.kind == V::kOptions)
      view = OpenView<CDerivativeOptionListView>(code);
    else if (c.kind == V::kForex)
      view = OpenView<CDerivativeForexListView>(code);
    else
      view = OpenView<CDerivativeFutureListView>(code);
    kit::ReportControl& control = *view->GetReport().GetControl();
    EXPECT_EQ(control.GetColumnCount(), V::kCellCount);
    const Captions shown = ShownColumns(*view);
    const bool options = c.kind == V::kOptions;
    EXPECT_EQ(Has(shown, "Strike Price"), options);
    // The strike column is added for all kinds; what differs is whether the user can pick it in
    // the menu.
    EXPECT_EQ(control.FindColumn(V::kStrike)->in_menu, options);
    if (options) {
      // The layout's 55, widened to the caption's room.
      EXPECT_GE(control.FindColumn(V::kStrike)->width, 55);
      EXPECT_GE(control.FindColumn(V::kStrike)->width, control.GetCaptionWidth(V::kStrike));
    }
    // Without the access the column is only left out of the default; it is not removed from the
    // control, whose count is the same in all four cases.
    EXPECT_EQ(Has(shown, "Pre-Session"), c.basic_access);
    EXPECT_TRUE(Has(shown, "Sett.Price"));
    for (const char* hidden : {"Pos", "Code", "Trade", "Board", "Sector", "Full Name", "Name"})
      EXPECT_FALSE(Has(shown, hidden)) << hidden;
    for (int unlisted : {V::kPos, V::kTrade, V::kBoard, V::kSector, V::kFullName})
      EXPECT_FALSE(control.FindColumn(unlisted)->in_menu) << unlisted;
    // The table's order: the arrow, the contract, its month and expiry.
    ASSERT_GE(shown.size(), 4u);
    // The arrow column is added as " #Arrow" but is expected to show just the blank.
    EXPECT_EQ(Captions(shown.begin(), shown.begin() + 4),
              (Captions{" ", "Contract", "Month", "Expiry Date"}));
    // Groups by contract; by expiry, options then by strike.
    EXPECT_EQ(control.GetGroupOrder(), std::vector<int>{V::kContract});
    std::vector<kit::ReportSortKey> sort = {{V::kExpiry, true}};
    if (options) sort.push_back({V::kStrike, true});
    EXPECT_EQ(control.GetSortOrder(), sort);
    // The captured default shows the layout's columns.
    std::set<int> captured, laid_out;
    for (const auto& entry : view->GetReport().GetDefaultLayout()) captured.insert(entry.item_index);
    for (const auto& entry : V::MakeDefaultColumnLayout(c.kind)) laid_out.insert(entry.item_index);
    // Compares which columns there are, not their order or widths.
    EXPECT_EQ(captured, laid_out);
  }
  EXPECT_EQ(V::PriceDecimals(), 4);
}

// A first window subscribes the codes, so that the cache holds their
// records, which a second window then builds its rows from.
TEST_F(DerivativeViewTest, RowsGroupByContractAndSortByExpiryThenStrike) {
  struct Contract {
    const char* code;
    const char* family;
    std::int64_t expiry;
    double strike;
  };
  // The two March options expire one day before the March future, and the palm oil contract one
  // day after the June ones. That makes the first expiries of the three groups differ, so their
  // order is certain.
  const std::int64_t day = 86400, june = 1'813'000'000, march = june - 90 * day;
  // The list is shuffled on purpose: neither its order nor that of the codes matches the expected
  // one. The two options of equal expiry come with the higher strike first, so only a sort by
  // strike can put them right.
  const Contract contracts[] = {
      {"OKLIM7C1600.MD", "OKLI", june, 1600},      {"FKLIM7.MD", "FKLI", june, 0},
      {"OKLIH7C1650.MD", "OKLI", march - day, 1650}, {"OKLIH7C1550.MD", "OKLI", march - day, 1550},
      {"FCPOM7.MD", "FCPO", june + day, 0},        {"FKLIH7.MD", "FKLI", march, 0},
  };
  CodeList codes;
  for (const Contract& c : contracts) codes.push_back(c.code);
  AddChannel("TEST.WARM", "Warm", codes);
  AddChannel("TEST.OPT", "Options", codes);
  OpenView<CDerivativeOptionListView>("TEST.WARM");
  for (const Contract& c : contracts) {
    auto* group = CDataMediator::instance().instrument_engine().find_group(c.code);
    ASSERT_NE(group, nullptr) << c.code;
    // Written straight into the cached record. The first window has built its rows already; the
    // second one picks the values up when it builds its own.
    group->record().family = c.family;
    group->record().expiry_date = c.expiry;
    group->record().exercise_price = c.strike;
    group->record().short_name = std::string("Name ") + c.code;
  }
  auto* view = OpenView<CDerivativeOptionListView>("TEST.OPT");
  for (const Contract& c : contracts) {
    Instrument r = CDataMediator::instance().instrument_engine().get_instrument(c.code);
    r.code = c.code;
    // BuildRowValues does not fill the strike, so without this record the options would all sort
    // with a strike of 0.
    Feed(*view, c.code, r);  // the strike comes live
  }
  ApplyGrid(*view);
  // The strikes arrived after the rows were first laid out, so the grid has to sort again.
  view->GetReport().Populate();
  const Row& built = RowOf(*view, "FKLIH7.MD");
  EXPECT_EQ(widget::cell_value_as_text(built[V::kContract]), "FKLI");
  EXPECT_EQ(widget::cell_value_as_text(built[V::kName]), "Name FKLIH7.MD");
  EXPECT_EQ(widget::cell_value_as_time(built[V::kExpiry]).GetTime(), march);
  kit::ReportControl& control = *view->GetReport().GetControl();
  std::vector<std::string> shown;
  for (int row = 0; row < control.GetRowCount(); ++row) {
    // A group heading stands for no contract, so it is noted before a record is asked for.
    if (control.IsGroupByRow(row)) {
      shown.push_back("[group]");
      continue;
    }
    shown.push_back(control.GetRowRecord(row)->GetCaption(V::kCode));
  }
  // Groups in the order their first contract expires; within a group by
  // expiry, then strike.
  EXPECT_EQ(shown, (std::vector<std::string>{"[group]", "OKLIH7C1550.MD", "OKLIH7C1650.MD",
                                             "OKLIM7C1600.MD", "[group]", "FKLIH7.MD", "FKLIM7.MD",
                                             "[group]", "FCPOM7.MD"}));
  gui::SaveScreenshot(*top, "derivative_list_groups");
}

// A restart: the layout the window kept goes into a fresh window of the
// channel, which keeps its contract groups and its expiry order under the
// user's own sort.
TEST_F(DerivativeViewTest, AKeptLayoutComesBackWithTheContractGroups) {
  // Covers saving and loading of a window's layout within one process.
  AddChannel("TEST.FUT", "Futures", {"FKLIH7.MD", "FKLIM7.MD", "FCPOH7.MD"});
  auto* view = OpenView<CDerivativeFutureListView>("TEST.FUT");
  ApplyGrid(*view);
  kit::ReportControl& control = *view->GetReport().GetControl();
  // 123 and the hidden volume both differ from the defaults (80 and shown), so finding them later
  // proves that they were loaded.
  control.SetColumnWidth(V::kLast, 123);
  control.SetColumnVisible(V::kVolume, false);
  std::vector<kit::ReportSortKey> sort = control.GetSortOrder();
  // The user's key goes in front, leaving the built-in expiry key behind it. Descending order also
  // differs from how the view adds its own keys.
  sort.insert(sort.begin(), {V::kCode, false});
  control.SetSortOrder(sort);
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    view->DoPropExchange(store, 0);
  }

  auto* again = OpenView<CDerivativeFutureListView>("TEST.FUT");
  // Opening the channel again must give a new window; with the old one the checks below would pass
  // without anything being loaded.
  ASSERT_NE(again, view);
  {
    kit::MemoryPropExchange load(node, true);
    again->DoPropExchange(load, 0);
  }
  ApplyGrid(*again);
  again->GetReport().Populate();
  kit::ReportControl& restored = *again->GetReport().GetControl();
  EXPECT_EQ(restored.FindColumn(V::kLast)->width, 123);
  EXPECT_FALSE(restored.FindColumn(V::kVolume)->visible);
  EXPECT_EQ(restored.GetGroupOrder(), std::vector<int>{V::kContract});
  ASSERT_GE(restored.GetSortOrder().size(), 2u);
  // The code must still lead and the expiry must come second, once the loaded keys and the
  // built-in ones are put together.
  EXPECT_EQ(restored.GetSortOrder()[0].item, V::kCode);
  EXPECT_FALSE(restored.GetSortOrder()[0].ascending);
  EXPECT_EQ(restored.GetSortOrder()[1].item, V::kExpiry);
  int groups = 0;
  for (int row = 0; row < restored.GetRowCount(); ++row) groups += restored.IsGroupByRow(row);
  // The group order alone does not prove grouping, so at least one heading must be among the rows.
  EXPECT_GE(groups, 1);
}

TEST_F(DerivativeViewTest, RecordsFillTheLiveCellsAndTheDerivedOnes) {
  struct Case {
    const char* name;
    Instrument record;
    int cell;
    double want;
  };
  // Starts from an instrument with nothing but a code, so a case shows only the fields it sets
  // itself.
  auto record = [](auto set) {
    Instrument r("F");
    r.code = "FKLIH7.MD";
    set(r);
    return r;
  };
  const Case cases[] = {
      {"not traded: a zero price is none", record([](Instrument& r) { r.last_price = 0; }),
       V::kLast, 0},
      {"traded: a zero price is a real zero", record([](Instrument& r) { r.volume = 5; }),
       V::kLast, widget::kNoPriceMarker},
      {"traded: a zero open", record([](Instrument& r) { r.volume = 5; }), V::kOpen,
       widget::kNoPriceMarker},
      {"traded: a zero high", record([](Instrument& r) { r.volume = 5; }), V::kHigh,
       widget::kNoPriceMarker},
      {"traded: a zero low", record([](Instrument& r) { r.volume = 5; }), V::kLow,
       widget::kNoPriceMarker},
      {"a bid size without a bid price", record([](Instrument& r) { r.bid_size = 10; }), V::kBuy,
       widget::kNoPriceMarker},
      {"no bid size and no bid price", record([](Instrument&) {}), V::kBuy, 0},
      {"an ask size without an ask price", record([](Instrument& r) { r.ask_size = 10; }),
       V::kSell, widget::kNoPriceMarker},
      {"% change", record([](Instrument& r) { r.change = 0.5, r.last_price = 10.5; }),
       V::kChangePercent, 5},
      {"% change of no change", record([](Instrument& r) { r.last_price = 10.5; }),
       V::kChangePercent, 0},
      {"% change with nothing before it",
       record([](Instrument& r) { r.change = 10.5, r.last_price = 10.5; }), V::kChangePercent, 0},
      {"settlement", record([](Instrument& r) { r.settlement_price = 100; }), V::kSettlement, 100},
      {"strike", record([](Instrument& r) { r.exercise_price = 1600; }), V::kStrike, 1600},
      {"open interest", record([](Instrument& r) { r.open_interest = 420; }), V::kOpenInterest,
       420},
      {"arrow up", record([](Instrument& r) { r.change = 0.5; }), V::kArrow, 1},
      {"arrow down", record([](Instrument& r) { r.change = -0.5; }), V::kArrow, 3},
  };
  // Works on bare cells without a window. A fresh row and pre-session value per case keep one case
  // from leaking into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row cells(V::kCellCount);
    widget::PriceVolumeInfo pre;
    V::InstRowObserver::FillCells(c.record, pre, cells);
    // Has to follow FillCells, since the arrow is worked out from the change written there.
    V::UpdateDerivedCells(cells);
    // The arrow is held as an integer and the other cells under test as doubles, so they need
    // different readers.
    const double got = c.cell == V::kArrow ? static_cast<double>(widget::cell_value_as_int64(cells[c.cell]))
                                           : widget::cell_value_as_double(cells[c.cell]);
    EXPECT_DOUBLE_EQ(got, c.want);
  }
  // The pre-session change is against the settlement price.
  struct Pre {
    double pre_session, settlement, want;
  };
  // One ordinary case, then a zero on either side, which must give 0 and not the other price.
  for (const Pre& p : {Pre{101, 100, 1}, Pre{0, 100, 0}, Pre{101, 0, 0}}) {
    Row cells(V::kCellCount);
    widget::PriceVolumeInfo pre;
    Instrument r = record([&](Instrument& i) {
      i.pre_session_price = p.pre_session;
      i.pre_session_volume = 30;
      i.settlement_price = p.settlement;
    });
    V::InstRowObserver::FillCells(r, pre, cells);
    V::UpdateDerivedCells(cells);
    EXPECT_DOUBLE_EQ(widget::cell_value_as_price_volume(cells[V::kPreSession]).value, p.want)
        << p.pre_session << " against " << p.settlement;
  }

  // On screen: "-" before the first trade, 0 after it.
  AddChannel("TEST.F", "Futures", {"FKLIH7.MD"});
  auto* view = OpenView<CDerivativeFutureListView>("TEST.F");
  auto caption = [&](int cell) {
    // Without this the control would still show the record before.
    ApplyGrid(*view);
    return view->GetReport().GetControl()->GetRecord(0).GetCaption(cell);
  };
  Instrument r = record([](Instrument&) {});
  Feed(*view, "FKLIH7.MD", r);
  EXPECT_EQ(caption(V::kLast), "-");
  // Only the volume changes, so the step from "-" to "0.0000" comes from the trade alone.
  r.volume = 3;
  Feed(*view, "FKLIH7.MD", r);
  EXPECT_EQ(caption(V::kLast), "0.0000");
  r.last_price = 1580.5;
  Feed(*view, "FKLIH7.MD", r);
  EXPECT_EQ(caption(V::kLast), "1,580.5000");
}

// A tick needs a rise in volume; its letter tells how the last price moved: U up, D down, "-"
// unchanged.
TEST_F(DerivativeViewTest, TrendTicksFollowTradesAndKeepTheLatestTwelve) {
  AddChannel("TEST.T", "Trend", {"FKLIH7.MD", "FKLIM7.MD"});
  auto* view = OpenView<CDerivativeFutureListView>("TEST.T");
  Instrument r("F");
  r.code = "FKLIH7.MD";
  auto trend = [&] { return widget::cell_value_as_text(RowOf(*view, "FKLIH7.MD")[V::kTrend]); };
  // The first trade of the day adds no tick.
  r.volume = 10;
  r.last_price = 100;
  Feed(*view, "FKLIH7.MD", r);
  EXPECT_EQ(trend(), "");
  std::string want;
  const double moves[] = {1, 0, -1, 1, 1};
  for (int i = 0; i < 20; ++i) {
    const double move = moves[i % 5];
    // The volume rises in every round, so a round with no price move adds "-" and is not skipped.
    r.volume += 5;
    r.last_price += move;
    want.push_back(move > 0 ? 'U' : move < 0 ? 'D' : '-');
    Feed(*view, "FKLIH7.MD", r);
  }
  // Twenty ticks were added and eight must have dropped off the front, which leaves
  // "UUU-DUUU-DUU".
  EXPECT_EQ(trend(), want.substr(want.size() - 12));
  // A record without a trade leaves the trend.
  r.last_price += 3;
  // The price moves by 3 but the volume stays, so no tick may appear.
  Feed(*view, "FKLIH7.MD", r);
  EXPECT_EQ(trend(), want.substr(want.size() - 12));

  // 3115 empties every trend; a row without one is not written.
  ApplyGrid(*view);
  // Added only after the grid has caught up, so that the count covers the command and nothing
  // earlier.
  UpdateCounter counter;
  view->GetModel().add_listener(&counter);
  EXPECT_TRUE(view->OnCommand(V::kClearTrendsCommand));
  // The counter is a local object and must be taken off before it goes out of scope.
  view->GetModel().remove_listener(&counter);
  EXPECT_EQ(trend(), "");
  EXPECT_EQ(counter.rows, (std::set<std::uint32_t>{
                              static_cast<std::uint32_t>(view->RowsOfCode("FKLIH7.MD").at(0))}));
  // Clearing touches the trend only; the last price, with its final move of 3, is still there.
  EXPECT_DOUBLE_EQ(widget::cell_value_as_double(RowOf(*view, "FKLIH7.MD")[V::kLast]), r.last_price);
}

TEST_F(DerivativeViewTest, PriceAndSizeCellsOpenTheOrderDialogForTradableContracts) {
  AddChannel("TEST.O", "Orders", {"FKLIH7.MD", "FKLI-CC.MD", "A.SI"});
  auto* view = OpenView<CDerivativeFutureListView>("TEST.O");
  std::vector<std::string> broker_pages;
  GetInstrumentViewHooks().open_broker_page = [&](const std::string& code) {
    broker_pages.push_back(code);
  };
  // All three contracts get the same quotes, so what a click does can differ only through the
  // code.
  for (const char* code : {"FKLIH7.MD", "FKLI-CC.MD", "A.SI"}) {
    Instrument r("F");
    r.code = code;
    r.volume = 50;  // traded: the zero last done is a real zero
    r.bid_price = 3.5;
    r.bid_size = 20;
    r.ask_price = 3.6;
    r.ask_size = 30;
    Feed(*view, code, r);
  }
  ApplyGrid(*view);
  const int row = static_cast<int>(view->RowsOfCode("FKLIH7.MD").at(0));
  struct Case {
    int column;
    std::vector<Order> want;
  };
  // The last price was never set, so its cell holds the marker for a real zero, and the order must
  // still receive 0 and not the marker. "Volume" stands for the columns that open nothing.
  const Case cases[] = {
      {V::kBuyVolume, {{"FKLIH7.MD", "Buy", 3.5, 20}}},
      {V::kBuy, {{"FKLIH7.MD", "Buy", 3.5, 1}}},
      {V::kSell, {{"FKLIH7.MD", "Sell", 3.6, 1}}},
      {V::kSellVolume, {{"FKLIH7.MD", "Sell", 3.6, 30}}},
      {V::kLast, {{"FKLIH7.MD", "", 0, 1}}},
      {V::kVolume, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    orders.clear();
    view->on_cell_click(row, c.column);
    EXPECT_EQ(orders, c.want);
  }
  // A continuous contract, another market, no trade privilege, no row: nothing.
  orders.clear();
  view->on_cell_click(static_cast<int>(view->RowsOfCode("FKLI-CC.MD").at(0)), V::kBuy);
  view->on_cell_click(static_cast<int>(view->RowsOfCode("A.SI").at(0)), V::kBuy);
  // The channel has three rows, so row 7 does not exist and must be ignored.
  view->on_cell_click(7, V::kBuy);
  // Flag 56 is what allows trading here. It is cleared after the other refusals, which therefore
  // fail for their own reasons.
  UserPrivileges::instance().SetPrivileges("", DataBits({56}), "");
  view->on_cell_click(row, V::kBuy);
  EXPECT_TRUE(orders.empty());
  // "Trade" opens the broker's page whatever the market.
  view->on_cell_click(row, V::kTrade);
  EXPECT_EQ(broker_pages, std::vector<std::string>{"FKLIH7.MD"});
}

TEST_F(DerivativeViewTest, RenumberingRewritesOnlyTheRowsOutOfPlace) {
  auto channel = AddChannel("TEST.N", "Numbers", {"A.MD", "B.MD", "C.MD", "D.MD"});
  auto* view = OpenView<CDerivativeFutureListView>("TEST.N");
  ApplyGrid(*view);
  auto numbers = [&] {
    std::vector<std::int64_t> out;
    for (const Row& row : view->GetModel().rows()) out.push_back(widget::cell_value_as_int64(row[V::kPos]));
    return out;
  };
  // Positions count from 1, while model rows count from 0.
  EXPECT_EQ(numbers(), (std::vector<std::int64_t>{1, 2, 3, 4}));
  UpdateCounter counter;
  view->GetModel().add_listener(&counter);
  // B and C swap places; A and D stay where they were.
  channel->set_contents({"A.MD", "C.MD", "B.MD", "D.MD"});
  // Lets the window work through the changed contents while the counter is still listening.
  gui::Flush();
  view->GetModel().remove_listener(&counter);
  // The numbers read the same as before because they follow the places and not the codes.
  EXPECT_EQ(numbers(), (std::vector<std::int64_t>{1, 2, 3, 4}));
  // Rows 0 and 3 keep both contract and number, so a rewrite there would be needless work. The two
  // swapped rows are not checked, as they may be written.
  EXPECT_EQ(counter.rows.count(0), 0u);
  EXPECT_EQ(counter.rows.count(3), 0u);
}

TEST_F(DerivativeViewTest, CommandsRunOnTheFocusedRowAndTheDescriptionShows) {
  std::vector<std::pair<int, CodeDeque>> ran;
  // Keeps the command together with the codes it was run on, so the calls with and without a
  // focused row can be told apart.
  GetInstrumentViewHooks().execute_command = [&](int id, const CodeDeque& codes) {
    ran.emplace_back(id, codes);
  };
  auto described = std::make_shared<SubscribableChannel>("TEST.D", "D", "Kuala Lumpur futures");
  described->set_contents({"FKLIH7.MD", "FKLIM7.MD"});
  root->push_back(described);
  auto* view = OpenView<CDerivativeFutureListView>("TEST.D");
  ApplyGrid(*view);
  // Nothing is focused yet. The command still counts as handled and reaches the hook, only with no
  // codes; it is the menu entry that is disabled, not the command.
  EXPECT_TRUE(view->OnCommand(3056));
  kit::ReportControl& control = *view->GetReport().GetControl();
  // The first row may be a group heading, which has no code, so the first contract row is looked
  // for.
  for (int row = 0; row < control.GetRowCount(); ++row) {
    if (!control.IsGroupByRow(row)) {
      control.SetFocusedRow(row);
      break;
    }
  }
  const std::string focused = view->GetFocusedCode();
  ASSERT_FALSE(focused.empty());
  EXPECT_TRUE(view->OnCommand(3058));
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_TRUE(ran[0].second.empty());
  // With a focused row the hook gets exactly that one code.
  EXPECT_EQ(ran[1], (std::pair<int, CodeDeque>{3058, {focused}}));
  wxAuiPaneInfo& pane = view->pane_manager().GetAuiManager().GetPane(
      kit::CommandBars::PaneName(ChannelDescriptionBar::kBar));
  // The manager returns an invalid entry for an unknown pane name, so IsOk has to be asked before
  // the pane counts as shown.
  EXPECT_TRUE(pane.IsOk() && pane.IsShown());
  ASSERT_NE(view->GetDescriptionBar().DescriptionLabel(), nullptr);
  EXPECT_EQ(view->GetDescriptionBar().DescriptionLabel()->GetLabel().utf8_string(),
            "Kuala Lumpur futures");
  // The label exists but stays hidden, because pre_install_panes hides it right after creating the
  // bar.
  EXPECT_FALSE(view->GetDescriptionBar().ResultLabel()->IsShown());
}

}  // namespace
}  // namespace qv2::testing
