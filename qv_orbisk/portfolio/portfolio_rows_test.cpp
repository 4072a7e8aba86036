/*
 * Tests the portfolio rows by feeding quotes, transactions and rates to an observer and checking
 * its cells and the rows it pushes. The fixture holds one counter's trading line, the folder
 * totals and a currency manager, and collects a copy of each row handed on. Quotes go straight
 * into on_records, so no data cache takes part. The trading line is started explicitly and the
 * observer attached in the tests that need a position. Row finishing, decimals and layout are
 * checked without an observer.
 */
#include "qv_orbisk/portfolio/portfolio_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/portfolio/portfolio_test_fixture.h"
#include "qv_orbisk/widgets/report_items.h"

namespace {

using namespace qv2::portfolio_rows;
using portfolio_testing::make_transaction;
using qv2::PortfolioRowObserver;
using widget::cell_value_as_double;
using widget::cell_value_as_int64;
using widget::cell_value_as_text;
using widget::CellValue;

constexpr std::int64_t kDay = 1766000000;  // a time in 2025

// A folder with one counter: the counter's transactions, the folder's totals,
// the rates, and every row the observer handed on.
class PortfolioRowTest : public ::testing::Test {
 protected:
  // A counter missing from the map is in SGD, the folder's currency, so a test becomes a
  // foreign-currency one just by adding an entry.
  void SetUp() override {
    currencies_.SetCurrencyTextSource([this](const std::string& code) {
      const auto it = instrument_currencies_.find(code);
      return it == instrument_currencies_.end() ? std::string("SGD") : it->second;
    });
  }

  // The observer comes back detached. It points into the fixture, which is fine for a local of the
  // test body because locals are destroyed before the fixture's members.
  std::unique_ptr<PortfolioRowObserver> Make(const std::string& code,
                                             CurrencyPair currency = {"S", "SGD"}) {
    return std::make_unique<PortfolioRowObserver>(
        line_,
        [this](const std::string& at, Row& cells) {
          // The row is copied, so later changes by the observer do not alter what an earlier push
          // showed.
          pushed_.push_back({at, cells});
        },
        InitialRow(code, "Name of " + code, ""), &totals_, std::move(currency), &currencies_);
  }
  void Rates(std::initializer_list<std::pair<const char*, double>> list) {
    std::deque<data_module::CurrencyRecord> records;
    for (const auto& [code, rate] : list) records.push_back({code, "", rate, true});
    // Delivered as a complete set, through the same call that informs the rate listeners.
    currencies_.on_records(records.begin(), records.end(), data_module::kCompleteSet);
  }
  // The default volume is nonzero, so a price of 0 counts as traded unless the test also clears
  // the volume.
  static Instrument Quote(const std::string& code, double last, double volume = 1000) {
    Instrument r;
    r.code = code;
    r.last_price = last;
    r.volume = volume;
    r.updated_time = kDay;
    return r;
  }
  static void Feed(PortfolioRowObserver& observer, const Instrument& record,
                   int kind = data_module::kRecordUpdated) {
    std::deque<Instrument> records{record};
    observer.on_records(records.begin(), records.end(), kind);
  }
  // 1,000 shares bought at 2.00 with a fee of 10.
  void Bought() {
    // Uses code_ as it stands now, so a test with another counter must set code_ before buying.
    // The purchase is dated one day, 86400 seconds, before the quotes.
    line_->Insert(
        make_transaction(1, TransactionKind::kBuy, kDay - 86400, 1000, 2.0, 10.0, {}, code_));
  }

  struct Pushed {
    std::string code;
    Row cells;
  };
  std::string code_ = "D05.SI";
  std::map<std::string, std::string> instrument_currencies_;
  CCurrencyManager currencies_;
  std::shared_ptr<SimpleTransactions> line_ = std::make_shared<SimpleTransactions>();
  TransactionStatisticsContainer totals_;
  std::vector<Pushed> pushed_;
};

TEST_F(PortfolioRowTest, ARecordFillsTheQuoteCellsByTheirRules) {
  // Starts each case from a plain quote at 10.5 and changes just the fields under test.
  const auto with = [](auto change) {
    Instrument r = Quote("D05.SI", 10.5);
    change(r);
    return r;
  };
  struct Case {
    const char* name;
    Instrument record;
    int cell;
    CellValue expected;
  };
  // The expected numbers follow from the last price of 10.5: a change of 0.5 means 10 before,
  // hence 5 percent, and a 52-week high of 21 gives 10.5 / 21 = 0.5. Where the high is 0, the cell
  // keeps the integer 0 of InitialRow.
  const Case cases[] = {
      {"a traded zero price is the zero marker", with([](Instrument& r) { r.last_price = 0; }),
       kLast, widget::kNoPriceMarker},
      {"no volume, no price: a plain zero",
       with([](Instrument& r) { r.last_price = 0, r.volume = 0; }), kLast, 0.0},
      {"open, high and low the same way",
       with([](Instrument& r) { r.open_price = r.high_price = r.low_price = 0; }), kHigh,
       widget::kNoPriceMarker},
      {"a buy volume without a price is a market order",
       with([](Instrument& r) { r.bid_price = 0, r.bid_size = 500; }), kBuy,
       widget::kMarketOrderPrice},
      {"a sell volume without a price too",
       with([](Instrument& r) { r.ask_price = 0, r.ask_size = 200; }), kSell,
       widget::kMarketOrderPrice},
      {"% change on the price before the change", with([](Instrument& r) { r.change = 0.5; }),
       kChangePercent, 5.0},
      {"% change 0 without a change", Quote("D05.SI", 10.5), kChangePercent, 0.0},
      {"52-week high ratio", with([](Instrument& r) { r.week52_high = 21; }), kHighRatio, 0.5},
      {"52-week high of 0 leaves the ratio", with([](Instrument& r) { r.week52_high = 0; }),
       kHighRatio, std::int64_t{0}},
      {"board lot as text", with([](Instrument& r) { r.board_lot = 100; }), kBoardLot,
       std::string("100")},
      {"a trade time before 1980 reads -", with([](Instrument& r) { r.updated_time = 1000; }),
       kLastTraded, std::string("-")},
      {"remark, board, sector and full name from the record's texts",
       with([](Instrument& r) { r.sector = "Finance"; }), kSector, std::string("Finance")},
  };
  for (const Case& c : cases) {
    // A new observer for each case, so a cell the record leaves alone still shows its initial
    // value and not one from the case before.
    auto observer = Make("D05.SI");
    Feed(*observer, c.record);
    const CellValue& cell = observer->cells()[static_cast<std::size_t>(c.cell)];
    // The failure text includes the alternative's index, since an integer 0 and a double 0 can
    // look alike as text.
    EXPECT_TRUE(widget::cell_value_equals(cell, c.expected))
        << c.name << ": " << cell_value_as_text(cell) << " (alternative " << cell.index() << ")";
  }
}

TEST_F(PortfolioRowTest, OnlySingleRecordsThatAreNoDeletionsCount) {
  auto observer = Make(code_);
  Feed(*observer, Quote(code_, 3.0));
  const std::size_t calls = pushed_.size();
  Feed(*observer, Quote(code_, 4.0), data_module::kRecordDeleted);
  // Neither two records nor an empty range counts as a single record. Had any of these calls been
  // accepted, the push count would have grown.
  std::deque<Instrument> two{Quote(code_, 5.0), Quote(code_, 6.0)};
  observer->on_records(two.begin(), two.end(), data_module::kRecordUpdated);
  observer->on_records(two.begin(), two.begin(), data_module::kRecordUpdated);
  EXPECT_EQ(pushed_.size(), calls);
  EXPECT_EQ(cell_value_as_double(observer->cells()[kLast]), 3.0);
}

TEST_F(PortfolioRowTest, AttachedWithTransactionsTheFirstRowIsValuedWithTheCodeAndRates) {
  // A counter in US dollars in a Singapore-dollar folder: 1,000 shares at
  // 2.00 USD plus 10 are 2,010 USD; at 1.35 the cost of the position is what
  // the core says and its value 1,000 x 2.50 x 1.35.
  code_ = "AAPL.SI";
  instrument_currencies_[code_] = "USD";
  // The rate has to be there before attaching, because that is when the observer reads it.
  Rates({{"U", 1.35}});
  Bought();
  auto observer = Make(code_);
  line_->Start();
  // The cached record, as the subscription hands it over at once.
  Feed(*observer, Quote(code_, 2.5));
  // Feeding the quote already pushed a row from the detached observer; clearing leaves just the
  // rows that attaching produces.
  pushed_.clear();
  observer->attach_code(code_);
  ASSERT_FALSE(pushed_.empty());
  // Never a row valued one to one: the first push already has the rate.
  for (const Pushed& p : pushed_) {
    EXPECT_EQ(p.code, code_);
    EXPECT_EQ(cell_value_as_int64(p.cells[kSharesHeld]), 1000);
    // The converted value is 1000 x 2.5 x 1.35 = 3375. A row computed before the code or the rate
    // was known would show 2500 here.
    EXPECT_NEAR(cell_value_as_double(p.cells[kOpenValue]), 1000 * 2.5 * 1.35, 1e-6);
  }
  EXPECT_NEAR(cell_value_as_double(observer->cells()[kOpenGain]),
              1000 * 2.5 * 1.35 - cell_value_as_double(observer->cells()[kOpenCost]), 1e-6);
  // Attaching made the observer a child of the folder totals exactly once.
  EXPECT_EQ(totals_.child_count(), 1u);
}

TEST_F(PortfolioRowTest, AFigureWithoutItsRateStaysUnconvertedUntilTheRateComes) {
  code_ = "AAPL.SI";
  instrument_currencies_[code_] = "USD";
  Bought();
  line_->Start();
  auto observer = Make(code_);
  observer->attach_code(code_);
  Feed(*observer, Quote(code_, 2.5));
  // No US dollar rate yet: the value, gain, ratio and break-even read "-".
  for (int cell : {kOpenValue, kOpenGain, kOpenGainPercent, kBreakeven})
    EXPECT_EQ(widget::price_caption(cell_value_as_double(observer->cells()[cell]), 2), "-") << cell;
  // The number of shares needs no rate, so it is known while the money figures are not.
  EXPECT_EQ(cell_value_as_int64(observer->cells()[kSharesHeld]), 1000);
  const std::size_t calls = pushed_.size();

  // The rate arrives later: the row is valued without a new record.
  currencies_.AddRatesListener([&] { observer->OnRatesChanged(); });
  // The listener calls OnRatesChanged(), which sees an absent rate become 1.35, records it and
  // recomputes: 2500 becomes 3375.
  Rates({{"U", 1.35}});
  EXPECT_GT(pushed_.size(), calls);
  EXPECT_NEAR(cell_value_as_double(observer->cells()[kOpenValue]), 1000 * 2.5 * 1.35, 1e-6);
  // And a changed rate revalues it again; an unchanged one pushes nothing.
  Rates({{"U", 1.40}});
  // Moving from 1.35 to 1.40 adds a second rate point, and the value becomes 3500.
  EXPECT_NEAR(cell_value_as_double(observer->cells()[kOpenValue]), 1000 * 2.5 * 1.40, 1e-6);
  const std::size_t after = pushed_.size();
  // Both rates equal the recorded ones, so RecordRates() returns false and the updater is not
  // called.
  observer->OnRatesChanged();
  EXPECT_EQ(pushed_.size(), after);
}

TEST_F(PortfolioRowTest, BeforeTheFirstPriceThePositionHasNoValueRatherThanALoss) {
  Bought();
  line_->Start();
  auto observer = Make(code_);
  observer->attach_code(code_);
  EXPECT_EQ(cell_value_as_int64(observer->cells()[kSharesHeld]), 1000);
  // The cost comes from the purchase alone, 1000 x 2.00 + 10, and therefore needs no quote.
  EXPECT_EQ(cell_value_as_double(observer->cells()[kOpenCost]), 2010);
  for (int cell : {kOpenValue, kOpenGain, kOpenGainPercent})
    EXPECT_EQ(widget::change_caption(cell_value_as_double(observer->cells()[cell]), 2), "-")
        << cell;
  Feed(*observer, Quote(code_, 2.5));
  // The first price values the shares at 2500, so the gain is 490. Treating the missing price as 0
  // would have shown a loss of 2010 before it.
  EXPECT_NEAR(cell_value_as_double(observer->cells()[kOpenGain]), 2500 - 2010, 1e-6);
}

TEST_F(PortfolioRowTest, EveryRecordPushesTheRowAndTransactionsRecomputeIt) {
  auto observer = Make(code_);
  line_->Start();
  observer->attach_code(code_);
  // Attaching pushes too, so the counts below are taken relative to this one.
  const std::size_t attached = pushed_.size();
  Feed(*observer, Quote(code_, 2.5));
  Feed(*observer, Quote(code_, 2.5));  // the same price: still a push
  EXPECT_EQ(pushed_.size(), attached + 2);
  EXPECT_EQ(cell_value_as_int64(observer->cells()[kSharesHeld]), 0);
  // No quote follows: the insertion itself reaches the observer through the trading line and
  // revalues the row at the last price, 1000 x 2.5.
  Bought();
  EXPECT_EQ(cell_value_as_int64(observer->cells()[kSharesHeld]), 1000);
  EXPECT_NEAR(cell_value_as_double(observer->cells()[kOpenValue]), 2500, 1e-6);
  // Selling 400 of the 1,000 leaves 600 open, and 400 x 3.00 gives the realised value of 1200.
  line_->Insert(make_transaction(2, TransactionKind::kSell, kDay - 3600, 400, 3.0, 0.0, {}, code_));
  EXPECT_EQ(cell_value_as_int64(observer->cells()[kSharesHeld]), 600);
  EXPECT_NEAR(cell_value_as_double(observer->cells()[kRealisedValue]), 1200, 1e-6);
}

TEST_F(PortfolioRowTest, DetachedTheFolderNoLongerCountsTheCounter) {
  Bought();
  line_->Start();
  auto observer = Make(code_);
  observer->attach_code(code_);
  Feed(*observer, Quote(code_, 2.5));
  const TimeRange whole = make_whole_time_range();
  EXPECT_EQ(totals_.GetOpenPosition(whole).shares, 1000);
  // Detaching takes the counter out of the totals at once, so the same query now finds no shares.
  observer->detach_code();
  EXPECT_EQ(totals_.child_count(), 0u);
  EXPECT_EQ(totals_.GetOpenPosition(whole).shares, 0);
  EXPECT_TRUE(observer->is_detached());
  // Attached again, it is counted once and pushes its row once more.
  const std::size_t calls = pushed_.size();
  observer->attach_code(code_);
  EXPECT_EQ(totals_.child_count(), 1u);
  // The second attachment finds the line already subscribed and recomputes directly, which gives
  // one push and leaves a single listener.
  EXPECT_EQ(pushed_.size(), calls + 1);
  EXPECT_EQ(line_->listener_count(), 1u);
  // Destroying an attached observer must undo both registrations, as the line and the totals hold
  // pointers to it.
  observer.reset();
  EXPECT_EQ(line_->listener_count(), 0u);
  EXPECT_EQ(totals_.child_count(), 0u);
}

TEST_F(PortfolioRowTest, TheChartKeepsItsNewestPricesAndTheItemDrawsThem) {
  auto observer = Make(code_);
  observer->SetChartPoints(120);
  widget::CChartItem item;
  for (int i = 1; i <= 130; ++i) {
    Feed(*observer, Quote(code_, i));
    // The item gets the text after every quote, so it meets both the growing chart and the sliding
    // one.
    item.SetValue(observer->cells()[kChart]);
  }
  const std::string text = cell_value_as_text(observer->cells()[kChart]);
  // Of 130 prices the first 10 have been dropped, so the text begins with the eleventh, "11.000;",
  // which is seven characters long.
  EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 120);
  EXPECT_EQ(text.substr(0, 7), "11.000;");
  // The line slides: the item holds the text's points, not one more a quote.
  ASSERT_EQ(item.GetPoints().size(), 120u);
  EXPECT_EQ(item.GetPoints().front(), 11.0);
  EXPECT_EQ(item.GetPoints().back(), 130.0);
  // A quote without a price adds nothing.
  Feed(*observer, Quote(code_, 0, 0));
  // A zero price is not appended, so the text stays identical and the oldest point is not pushed
  // out either.
  EXPECT_EQ(cell_value_as_text(observer->cells()[kChart]), text);
}

TEST(PortfolioRowFinish, DirectionPreSessionAndTrend) {
  struct Case {
    const char* name;
    double change, last, pre, old_last, old_volume, volume;
    const char* old_trend;
    std::int64_t arrow;
    double difference;
    const char* trend;
  };
  // A letter is added only when the volume moved and both an old volume and an old price exist: U
  // for a higher price, D for a lower one, "-" for an equal one. It is appended, so "U" followed
  // by a fall reads "UD".
  const Case cases[] = {
      {"up", 0.1, 10, 0, 9.9, 100, 200, "", 1, 0, "U"},
      {"down", -0.1, 10, 0, 10.1, 100, 200, "U", 3, 0, "UD"},
      {"unchanged price", 0, 10, 0, 10, 100, 200, "", 0, 0, "-"},
      {"same volume: no trade, no letter", 0.1, 10.2, 0, 10, 100, 100, "U", 1, 0, "U"},
      {"no volume before: no letter", 0.1, 10.2, 0, 10, 0, 100, "", 1, 0, ""},
      {"no price before: no letter", 0.1, 10.2, 0, 0, 100, 200, "", 1, 0, ""},
      {"pre-session above the last", 0, 10, 10.2, 10, 100, 100, "", 0, 0.2, ""},
      {"pre-session without a last", 0, 0, 10.2, 0, 0, 0, "", 0, 0, ""},
      {"last without a pre-session", 0, 10, 0, 10, 0, 0, "", 0, 0, ""},
      {"the zero marker is no last", 0, widget::kNoPriceMarker, 10.2, 0, 0, 0, "", 0, 0, ""},
  };
  for (const Case& c : cases) {
    // This is the row as the grid has it, with position 7 and a note. The incoming row has
    // neither, so finding them afterwards proves they were taken over.
    Row current = InitialRow("A.SI", "A", "kept note");
    current[kPos] = std::int64_t{7};
    current[kLast] = c.old_last;
    current[kVolume] = c.old_volume;
    current[kTrend] = std::string(c.old_trend);
    Row cells = InitialRow("A.SI", "A", "");
    cells[kChange] = c.change;
    cells[kLast] = c.last;
    cells[kVolume] = c.volume;
    // The stored difference starts at 0, so the 0.2 expected in one case must come from FinishRow.
    cells[kPreSession] = widget::PriceVolumeInfo(c.pre, 500, 0);
    FinishRow(current, cells);
    EXPECT_EQ(cell_value_as_int64(cells[kArrow]), c.arrow) << c.name;
    EXPECT_NEAR(widget::cell_value_as_price_volume(cells[kPreSession]).value, c.difference, 1e-9)
        << c.name;
    EXPECT_EQ(cell_value_as_text(cells[kTrend]), c.trend) << c.name;
    EXPECT_EQ(cell_value_as_int64(cells[kPos]), 7) << c.name;
    EXPECT_EQ(cell_value_as_text(cells[kNotes]), "kept note") << c.name;
  }
}

TEST(PortfolioRowDecimals, ByMarketScaleAndSixDecimalTypes) {
  struct Case {
    const char* code;
    const char* type;
    int decimals;
  };
  // The two currency codes end in .SI like the first share, which has 3 decimals, so their 4 comes
  // from the instrument type and not from the market.
  for (const Case& c : {Case{"D05.SI", "S", 3}, Case{"FKLI.MD", "F", 4}, Case{"USDSGD.SI", "QX", 4},
                        Case{"EURUSD.SI", "X", 4}, Case{"NOSUFFIX", "S", 3}}) {
    Instrument r(c.type);
    r.code = c.code;
    EXPECT_EQ(PriceDecimals(r), c.decimals) << c.code;
  }
}

TEST(PortfolioRowLayout, TradeOnlyWithAFeaturedBrokerAndSortedByPosition) {
  const widget::ColumnLayout plain = DefaultLayout(false);
  const widget::ColumnLayout featured = DefaultLayout(true);
  // The fixed list has 35 entries, and the last-traded and notes columns make 37; the trade column
  // is the 38th.
  EXPECT_EQ(plain.size(), 37u);
  EXPECT_EQ(featured.size(), 38u);
  const auto has = [](const widget::ColumnLayout& layout, int item) {
    return std::any_of(layout.begin(), layout.end(),
                       [item](const widget::ColumnLayoutEntry& e) { return e.item_index == item; });
  };
  EXPECT_FALSE(has(plain, kTrade));
  EXPECT_TRUE(has(featured, kTrade));
  // These cells exist in every row but have no column in a new view, not even with a featured
  // broker.
  for (int hidden : {kCode, kOpen, kPrevClose, kRealisedCost, kRealisedValue, kSettlement,
                     kOpenInterest, kBoard, kSector, kFullName, kRssVolume, kRssValue})
    EXPECT_FALSE(has(featured, hidden)) << hidden;
  for (const widget::ColumnLayoutEntry& e : featured)
    EXPECT_EQ(e.sort, e.item_index == kPos ? -1 : 0) << e.item_index;
  // The trade column must be inserted before the notes, not appended after them.
  EXPECT_EQ(featured.back().item_index, kNotes);
}

TEST_F(PortfolioRowTest, TheSummaryRowShowsTheFolderTotalsWithoutABreakEven) {
  auto a = Make(code_);
  Bought();
  line_->Start();
  a->attach_code(code_);
  Feed(*a, Quote(code_, 2.5));
  auto other_line = std::make_shared<SimpleTransactions>();
  other_line->Insert(
      make_transaction(7, TransactionKind::kBuy, kDay - 86400, 500, 1.0, 0.0, {}, "O39.SI"));
  // A second counter in the same folder with its own trading line; its rows are discarded, since
  // just its share in the totals matters here.
  PortfolioRowObserver b(
      other_line, [](const std::string&, Row&) {}, InitialRow("O39.SI", "O", ""), &totals_,
      {"S", "SGD"}, &currencies_);
  other_line->Start();
  b.attach_code("O39.SI");
  Feed(b, Quote("O39.SI", 1.2));
  Row summary = InitialRow("", "Summary", "");
  FillSummaryRow(totals_, summary);
  // The totals add both counters: 1000 + 500 shares, worth 1000 x 2.5 + 500 x 1.2 = 3100.
  EXPECT_EQ(cell_value_as_int64(summary[kSharesHeld]), 1500);
  EXPECT_NEAR(cell_value_as_double(summary[kOpenValue]), 2500 + 600, 1e-6);
  EXPECT_NEAR(
      cell_value_as_double(summary[kOpenCost]),
      cell_value_as_double(a->cells()[kOpenCost]) + cell_value_as_double(b.cells()[kOpenCost]),
      1e-6);
  // A break-even price is not written for the folder, so the cell still holds the integer 0 it
  // began with.
  EXPECT_TRUE(widget::cell_value_equals(summary[kBreakeven], CellValue(std::int64_t{0})));
}

}  // namespace
