#include "qv_orbisk/listviews/inst_row_observer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/local_zone_fixture.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/listviews/listviews_live_fixture.h"
#include "qv_orbisk/listviews/listviews_test_fixture.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2::testing {
namespace {

using widget::cell_value_as_double;
using widget::cell_value_as_text;

// Records of one code, fed one by one to the row observer of an open view.
class InstRowTest : public ChannelWindowTest {
 protected:
  // A view already asks the hooks while it sets up its columns, so they have to be in place before
  // the first Open.
  void SetUp() override {
    ChannelWindowTest::SetUp();
    UseFixedInstrumentHooks();
  }
  // The hooks live in a static object that outlives the test. Without this reset the next test
  // would run with hooks left over from this one.
  void TearDown() override {
    GetInstrumentViewHooks() = {};
    ChannelWindowTest::TearDown();
  }

  // Each call makes a new channel, TEST.ROWS1, then TEST.ROWS2 and so on, so one test can open
  // several views that share no contents. The counter is raised in the first statement and only
  // read in the second, which keeps both on the same code.
  CInstrumentListView* Open(const CodeList& codes) {
    AddChannel("TEST.ROWS" + std::to_string(++channels_), "Rows", codes);
    return OpenView<CInstrumentListView>("TEST.ROWS" + std::to_string(channels_));
  }
  // Hands the record over as a batch of one, the size the observer accepts. A code without an
  // observer makes at() throw, and a failed ASSERT here leaves only this helper, not the test that
  // called it.
  static void Feed(CChannelListView& view, const std::string& code, const Instrument& record) {
    auto* observer = dynamic_cast<InstRowObserver*>(view.GetObservers().at(code).get());
    ASSERT_NE(observer, nullptr);
    std::deque<Instrument> records{record};
    observer->on_records(records.begin(), records.end(), data_module::kRecordUpdated);
  }
  // The record carries the code A.SI whichever observer it is fed to. Tests also give it to the
  // observer of B.SI and expect B.SI's row to change, so the row follows from the observer and not
  // from the record's code.
  static Instrument Quote(double last, double volume, double change = 0) {
    Instrument r;
    r.code = "A.SI";
    r.last_price = last;
    r.volume = volume;
    r.change = change;
    return r;
  }
  int channels_ = 0;
};

// The records are fed in order to a newly opened view, and after the last one the single cell at
// index `cell` is compared with `expected`.
struct RowCase {
  const char* name;
  std::vector<Instrument> records;
  int cell;
  widget::CellValue expected;
};

// Every case opens and closes its own view, so the trend and the previous price of one case cannot
// leak into the next. Most cases check a cell that is worked out from several fields or from
// earlier records.
TEST_F(InstRowTest, RecordsFillTheCellsOfTheirRow) {
  // Price and size are separate arguments because a price of 0 is read in two ways: with a size of
  // 1000 it is a market order, with a size of 0 it stays a plain 0.
  auto bid = [](double price, double size) {
    Instrument r = Quote(1.0, 100);
    r.bid_price = price;
    r.bid_size = size;
    return r;
  };
  auto ask = [](double price, double size) {
    Instrument r = Quote(1.0, 100);
    r.ask_price = price;
    r.ask_size = size;
    return r;
  };
  // The ratio is the last price over the 52-week figure, here 1.0 / 2.0 = 0.5.
  auto high52 = [](double last, double high) {
    Instrument r = Quote(last, 100);
    r.week52_high = high;
    return r;
  };
  // For the low, 1.0 / 0.5 = 2.0. A later record with a low of 0 has nothing to divide by, so the
  // 2.0 must survive even though the price moved to 1.5.
  auto low52 = [](double last, double low) {
    Instrument r = Quote(last, 100);
    r.week52_low = low;
    return r;
  };
  // The volume is fixed at 500 so that the checks below can see it arrive even where the change is
  // 0.
  auto pre = [](double pre_price, double last) {
    Instrument r = Quote(last, 100);
    r.pre_session_price = pre_price;
    r.pre_session_volume = 500;
    return r;
  };
  // Fourteen records make thirteen trades, since the first only supplies the previous price. The
  // price alternates between 1.00 and 1.01, which gives U, D, U and so on up to a last U, and the
  // volume grows by 100 each time so that every record counts as a trade. Dropping the oldest U
  // leaves twelve letters that begin with D.
  std::vector<Instrument> thirteen;
  for (int i = 0; i < 14; ++i) thirteen.push_back(Quote(1.0 + 0.01 * (i % 2), 100.0 * (i + 1)));
  // For the percentage, a price of 1.05 with a change of 0.05 means 1.00 before, hence 5 percent.
  // A change of 1.05 would put the earlier price at 0, and the cell shows 0 instead of dividing by
  // it.
  const RowCase cases[] = {
      {"buy volume without a price is a market order", {bid(0, 1000)}, kBuyCell,
       widget::kMarketOrderPrice},
      {"no buy volume keeps the zero price", {bid(0, 0)}, kBuyCell, 0.0},
      {"sell volume without a price is a market order", {ask(0, 200)}, kSellCell,
       widget::kMarketOrderPrice},
      {"a real sell price stays", {ask(1.02, 200)}, kSellCell, 1.02},
      {"percentage change on the price before it", {Quote(1.05, 100, 0.05)}, kChangePercentCell,
       0.05 / 1.00 * 100},
      {"a change equal to the price gives 0", {Quote(1.05, 100, 1.05)}, kChangePercentCell, 0.0},
      {"no change gives 0", {Quote(1.05, 100, 0)}, kChangePercentCell, 0.0},
      {"arrow up", {Quote(1.05, 100, 0.05)}, kArrowCell, std::int64_t{1}},
      {"arrow down", {Quote(1.05, 100, -0.05)}, kArrowCell, std::int64_t{3}},
      {"52-week high ratio", {high52(1.0, 2.0)}, kHighRatioCell, 0.5},
      {"a 52-week high of 0 keeps the ratio", {high52(1.0, 2.0), high52(1.5, 0)}, kHighRatioCell,
       0.5},
      {"a 52-week low of 0 keeps the ratio", {low52(1.0, 0.5), low52(1.5, 0)}, kLowRatioCell, 2.0},
      {"trend U, -, D; the first record only gives the previous values",
       {Quote(1.00, 100), Quote(1.01, 200), Quote(1.01, 300), Quote(0.99, 400)}, kTrendCell,
       std::string("U-D")},
      {"a record with the same volume adds nothing",
       {Quote(1.00, 100), Quote(1.01, 200), Quote(1.05, 200)}, kTrendCell, std::string("U")},
      {"thirteen trades keep the last twelve", thirteen, kTrendCell, std::string("DUDUDUDUDUDU")},
      {"board lot as a decimal", {[] { Instrument r = Quote(1, 1); r.board_lot = 100; return r; }()},
       kBoardLotCell, std::string("100")},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* view = Open({"A.SI"});
    for (const Instrument& record : c.records) Feed(*view, "A.SI", record);
    const auto& row = view->GetModel().get_row(0);
    EXPECT_TRUE(widget::cell_value_equals(row[static_cast<std::size_t>(c.cell)], c.expected))
        << cell_value_as_double(row[static_cast<std::size_t>(c.cell)]) << " / "
        << cell_value_as_text(row[static_cast<std::size_t>(c.cell)]);
    host->CloseChild(view);
  }
  // The price item shows the marker as "MO".
  widget::CPriceHighlightItem item(3);
  item.SetValue(widget::kMarketOrderPrice);
  EXPECT_EQ(item.GetCaption(), "MO");
  // The pre-session change: 0 without a pre-session price, whatever the last price.
  const struct {
    double pre;
    double last;
    double change;
  } pre_cases[] = {{0, 1.2, 0}, {1.25, 1.2, 0.05}, {1.25, 0, 0}};
  // The change is the pre-session price less the last price: 1.25 - 1.2 = 0.05. Without a last
  // price it is 0, not 1.25.
  for (const auto& c : pre_cases) {
    auto* view = Open({"A.SI"});
    Feed(*view, "A.SI", pre(c.pre, c.last));
    const auto info = widget::cell_value_as_price_volume(view->GetModel().get_row(0)[kPreSessionCell]);
    EXPECT_NEAR(info.value, c.change, 1e-9) << c.pre << " on " << c.last;
    EXPECT_EQ(info.volume, 500);
    host->CloseChild(view);
  }
}

// B.SI stands between the two rows of A.SI, so a write that lands on a neighbouring row would be
// noticed.
TEST_F(InstRowTest, ACodeListedTwiceUpdatesBothRowsAndOnlyChangedCellsReachTheGrid) {
  auto* view = Open({"A.SI", "B.SI", "A.SI"});
  ApplyGrid(*view);
  std::vector<std::size_t> written;
  view->SetCellChangeHandler([&](std::size_t row, int, int) { written.push_back(row); });
  Feed(*view, "A.SI", Quote(1.10, 100, 0.10));
  EXPECT_EQ(written, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(cell_value_as_double(view->GetModel().get_row(2)[kLastCell]), 1.10);
  EXPECT_EQ(cell_value_as_double(view->GetModel().get_row(1)[kLastCell]), 0.0);
  // The same record again changes nothing.
  const auto cells_before = view->GetObservedChanges().cells;
  // Price, change and volume are all as before, and an unchanged volume adds no trade to the trend
  // either, so the count of changed cells must stand still.
  Feed(*view, "A.SI", Quote(1.10, 100, 0.10));
  EXPECT_EQ(view->GetObservedChanges().cells, cells_before);
  // Rows keep their numbers; a deletion or a batch is ignored.
  EXPECT_EQ(widget::cell_value_as_int64(view->GetModel().get_row(2)[kPosCell]), 3);
  auto* observer = dynamic_cast<InstRowObserver*>(view->GetObservers().at("B.SI").get());
  // The two calls below each break one condition only: the first passes two records with the right
  // kind of change, the second a single record marked as deleted.
  std::deque<Instrument> two{Quote(2, 1), Quote(3, 1)};
  observer->on_records(two.begin(), two.end(), data_module::kRecordUpdated);
  observer->on_records(two.begin(), two.begin() + 1, data_module::kRecordDeleted);
  EXPECT_EQ(cell_value_as_double(view->GetModel().get_row(1)[kLastCell]), 0.0);
}

// A code that leaves the channel has its observer detached but kept, and the same object is taken
// up again when the code returns. `first` has to stay a raw pointer: a shared pointer would count
// as another holder, and the view would then make a new observer, as the end of this test shows
// with `held`.
TEST_F(InstRowTest, ACodeThatComesBackKeepsItsObserverWhichStartsFromTheNewRow) {
  auto* view = Open({"A.SI", "B.SI"});
  auto channel = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(view->GetChannel());
  Feed(*view, "B.SI", Quote(2.00, 300, 0.20));
  const AttachableObserver* first = view->GetObservers().at("B.SI").get();
  channel->set_contents({"A.SI"});
  EXPECT_TRUE(first->is_detached());
  // Renamed while away: the new row has the new name, the old one had none.
  auto* group = CDataMediator::instance().instrument_engine().find_group("B.SI");
  ASSERT_NE(group, nullptr);
  // Kept for the last line of the test. The engine is one instance for the process, so a name left
  // changed would reach later tests.
  const std::string old_name = group->record().short_name;
  group->record().short_name = "Bee Holdings";
  // B.SI returns at the top, while it was the second row before. A position of 1 further down
  // therefore proves that the observer no longer works from its old row.
  channel->set_contents({"B.SI", "A.SI"});
  EXPECT_EQ(view->GetObservers().at("B.SI").get(), first);
  EXPECT_FALSE(first->is_detached());
  EXPECT_EQ(first->code(), "B.SI");
  const auto& row = view->GetModel().get_row(0);
  EXPECT_EQ(cell_value_as_text(row[kNameCell]), "Bee Holdings");
  // The old row showed 2.00. The new one has no price until a record arrives.
  EXPECT_EQ(cell_value_as_double(row[kLastCell]), 0.0);
  // A record after the return writes the new row's cells, not the old ones.
  Feed(*view, "B.SI", Quote(2.10, 400, 0.30));
  EXPECT_EQ(cell_value_as_text(view->GetModel().get_row(0)[kNameCell]), "Bee Holdings");
  EXPECT_EQ(cell_value_as_double(view->GetModel().get_row(0)[kLastCell]), 2.10);
  EXPECT_EQ(widget::cell_value_as_int64(view->GetModel().get_row(0)[kPosCell]), 1);
  // An observer somebody else still holds is not taken over.
  const auto held = view->GetObservers().at("A.SI");
  channel->set_contents({"B.SI"});
  channel->set_contents({"B.SI", "A.SI"});
  // `held` keeps the old observer alive, so its address cannot be reused and comparing the
  // pointers really tells two objects apart.
  EXPECT_NE(view->GetObservers().at("A.SI"), held);
  EXPECT_TRUE(held->is_detached());
  group->record().short_name = old_name;
}

// A restarted observer takes only the row's own cells from its new row: every
// other cell must be written by any record, whatever the row held before.
TEST(InstRowCells, ARecordWritesEveryCellButTheRowsOwn) {
  // `plain` leaves the figures at their defaults and `full` sets them, so that both the branch for
  // a missing figure and the one for a present figure must write their cells.
  Instrument plain;
  plain.code = "A.SI";
  Instrument full = plain;
  full.last_price = 2.5;
  full.week52_high = 3.0;
  full.week52_low = 1.0;
  full.pre_session_price = 2.4;
  full.pre_session_volume = 100;
  full.board_lot = 100;
  full.status = "XD";
  for (const Instrument& record : {plain, full}) {
    // Two rows as unlike as can be: every cell of another kind and value.
    widget::ReportDataModel::Row texts(kInstCellCount, widget::CellValue(std::string("old")));
    // A cell the record fails to write would still hold "old" in one row and 7 in the other, and
    // the comparison below would fail on it.
    widget::ReportDataModel::Row numbers(kInstCellCount, widget::CellValue(std::int64_t{7}));
    widget::PriceVolumeInfo scratch;
    FillInstrumentCells(record, false, scratch, texts);
    // Cleared so that the second fill cannot profit from what the first one left behind.
    scratch = {};
    FillInstrumentCells(record, false, scratch, numbers);
    for (int cell = 0; cell < kInstCellCount; ++cell) {
      if (std::find(std::begin(kRowOwnedCells), std::end(kRowOwnedCells), cell) !=
          std::end(kRowOwnedCells))
        continue;
      EXPECT_TRUE(widget::cell_value_equals(texts[cell], numbers[cell]))
          << "cell " << cell << ", 52-week high " << record.week52_high;
    }
  }
}

// Subscription counts alone could be right with the wrong code cancelled. That is why C.SI gets a
// new price after each removal: the count shows how many subscriptions are left, the price shows
// that C.SI is among them.
TEST_F(InstRowTest, TheCodesOfOneChangeSubscribeAsARunAndEachStaysLiveOnItsOwn) {
  constexpr int kCode = 30, kPrice = 41;
  LiveStandIn live;
  ASSERT_TRUE(live.connected);
  live.server->define_domain(0, kCode);
  const auto quote = [&](const std::string& code, double price) {
    live.server->upsert_record(0, {{kCode, code}, {kPrice, price}});
  };
  quote("A.SI", 1.0);
  quote("B.SI", 2.0);
  quote("C.SI", 3.0);
  quote("D.SI", 4.0);
  auto* view = Open({"A.SI"});
  auto channel = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(view->GetChannel());
  // Gives -1.0 for a code without a row, a price no quote here uses, so a wait cannot be met by a
  // missing row. A row still without a price reads as 0.0.
  const auto last = [&](const std::string& code) {
    const auto& rows = view->RowsOfCode(code);
    return rows.empty() ? -1.0 : cell_value_as_double(view->GetModel().get_row(rows[0])[kLastCell]);
  };
  ASSERT_TRUE(TickUntil([&] { return last("A.SI") == 1.0; }));
  // One run: two codes of the market and one of no market, which sends nothing.
  channel->set_contents({"A.SI", "B.SI", "ZZ9.XX", "C.SI", "D.SI"});
  ASSERT_TRUE(
      TickUntil([&] { return last("B.SI") == 2.0 && last("C.SI") == 3.0 && last("D.SI") == 4.0; }));
  // A, B, C and D make four. ZZ9.XX has its row but adds no subscription.
  EXPECT_EQ(live.server->subscription_count(0), 4u);
  EXPECT_EQ(last("ZZ9.XX"), 0.0);
  quote("C.SI", 3.5);
  ASSERT_TRUE(TickUntil([&] { return last("C.SI") == 3.5; }));
  EXPECT_EQ(last("B.SI"), 2.0);
  // B and D leave as one run; C stays live, and they come back live.
  channel->set_contents({"A.SI", "ZZ9.XX", "C.SI"});
  // Only A.SI and C.SI are left once the count is 2. Waiting for this before B.SI is quoted at 2.5
  // means that B.SI can get that price only after it has come back.
  ASSERT_TRUE(live.server->wait_for_subscriptions(0, 2, gui::kGuiWaitLimit));
  quote("C.SI", 3.75);
  quote("B.SI", 2.5);
  ASSERT_TRUE(TickUntil([&] { return last("C.SI") == 3.75; }));
  channel->set_contents({"D.SI", "A.SI", "C.SI", "B.SI"});
  ASSERT_TRUE(TickUntil([&] { return last("B.SI") == 2.5 && last("D.SI") == 4.0; }));
  EXPECT_EQ(live.server->subscription_count(0), 4u);
  quote("D.SI", 4.25);
  ASSERT_TRUE(TickUntil([&] { return last("D.SI") == 4.25; }));
  // They leave again: each cancel names the subscription it ends (a group
  // cancels again on its last cancel's node), so the stand-in drops them
  // and C stays live.
  channel->set_contents({"A.SI", "C.SI"});
  ASSERT_TRUE(live.server->wait_for_subscriptions(0, 2, gui::kGuiWaitLimit));
  quote("C.SI", 3.875);
  ASSERT_TRUE(TickUntil([&] { return last("C.SI") == 3.875; }));
  host->CloseChild(view);
  EXPECT_TRUE(live.server->wait_for_subscriptions(0, 0, gui::kGuiWaitLimit));
}

TEST_F(InstRowTest, RenumberingWritesOnlyTheRowsWhoseNumberIsWrong) {
  widget::ReportDataModel model(3);
  // Rows 0 and 2 already hold the numbers that fit their places, 1 and 3. Rows 1 and 3 hold 5 and
  // 0 and must become 2 and 4, so exactly two writes are expected.
  for (std::int64_t n : {1, 5, 3, 0}) model.insert_row(model.row_count(), {n, std::string("x"), 0.0});
  struct Counter : widget::ReportDataModel::ChangeListener {
    std::vector<std::uint32_t> rows;
    void on_data_changed(const widget::ReportDataModel&, const widget::ReportDataModel::Changes& c) override {
      for (const auto& change : c) rows.push_back(change.first_row);
    }
  } counter;
  model.add_listener(&counter);
  // The result is 4 although only two rows were written, so it is not a count of the writes.
  EXPECT_EQ(RenumberModelRows(model, 0), 4u);
  EXPECT_EQ(counter.rows, (std::vector<std::uint32_t>{1, 3}));
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(widget::cell_value_as_int64(model.get_row(i)[0]), static_cast<std::int64_t>(i + 1));
  widget::ReportDataModel empty(3);
  EXPECT_EQ(RenumberModelRows(empty, 0), 0u);
  // `counter` is declared after the model and is destroyed before it, so it is taken off the
  // listener list while both still exist.
  model.remove_listener(&counter);
  // Removing the first row of a view renumbers every row after it.
  auto* view = Open({"A.SI", "B.SI", "C.SI"});
  auto channel = std::dynamic_pointer_cast<qv::channels::SubscribableChannel>(view->GetChannel());
  channel->set_contents({"B.SI", "C.SI"});
  EXPECT_EQ(widget::cell_value_as_int64(view->GetModel().get_row(0)[kPosCell]), 1);
  EXPECT_EQ(widget::cell_value_as_int64(view->GetModel().get_row(1)[kPosCell]), 2);
}

// One instant is converted to a market's clock and turned into text under four different process
// time zones. The text has to be the same in each, which fails as soon as the machine's local time
// enters the formatting.
TEST(LastTradeText, MarketTimesReadTheMarketClockInAnyZoneAndEndOfDayShowsTheDate) {
  using data_module::testing::utc;
  // 01:30 UTC is 09:30 in Singapore (market 0) and 08:30 in Bangkok (7).
  const std::int64_t instant = utc(2026, 12, 17, 1, 30, 0);
  for (const char* zone : {"UTC", "America/New_York", "Asia/Singapore", "Australia/Sydney"}) {
    SCOPED_TRACE(zone);
    data_module::testing::ScopedTimeZone tz(zone);
    widget::CellValue cell;
    SetLastTradeCell(MarketTimerImpl::MarketTimeAt(instant, 0), false, cell);
    EXPECT_EQ(cell_value_as_text(cell), "09:30:00 17/12/26");
    SetLastTradeCell(MarketTimerImpl::MarketTimeAt(instant, 7), false, cell);
    EXPECT_EQ(cell_value_as_text(cell), "08:30:00 17/12/26");
    SetLastTradeCell(MarketTimerImpl::MarketTimeAt(instant, 0), true, cell);
    EXPECT_EQ(cell_value_as_text(cell), "EOD 17/12/26");
    // Before 1980: no time, and "EOD " alone at end of day.
    SetLastTradeCell(utc(1979, 6, 1), false, cell);
    EXPECT_EQ(cell_value_as_text(cell), "");
    SetLastTradeCell(utc(1979, 6, 1), true, cell);
    EXPECT_EQ(cell_value_as_text(cell), "EOD ");
  }
}

}  // namespace
}  // namespace qv2::testing
