/*
 * Feeds hand-made trades to a TimeSalesBook and checks what comes out: rows and children in a
 * MemoryRecordBackend, buy and sell sums, cell tints, bar boxes and threshold texts. The fixture
 * holds one book and one set of rows, and both carry state from delivery to delivery, so the order
 * of calls within a test matters. Where trades are delivered, SetInstrument comes first, because
 * market, volume unit and decimals shape the rows. Text widths and the current time are fixed by
 * the tests, which makes box widths and trade ages exact numbers.
 */
#include "qv_orbisk/widgets/time_sales_book.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/widgets/memory_record_backend.h"
#include "qv_orbisk/widgets/report_items_fixture.h"

namespace widget {
namespace {

using Trade = data_module::TimeSalesRecord;
using Book = TimeSalesBook;
using testing::Color;

// A fixed clock for ItemMetrics. MakeTrade's default time lies 60 s before it, past the 19 s
// limit, so a trade is recent only where a test passes its own time.
constexpr std::int64_t kNow = 1'800'000'000;

// Type 2 counts as a buy and type 1 as a sell; type 3 joins neither sum. The average price is not
// set here, so a test that needs one writes it into the record itself.
Trade MakeTrade(double price, double volume, int type = 2, double cumulative = 0,
                std::string parts = {}, std::int64_t time = kNow - 60) {
  Trade t;
  t.price = price;
  t.volume = volume;
  t.type = type;
  t.cumulative_volume = cumulative;
  t.sub_trade_volumes = std::move(parts);
  t.time = time;
  return t;
}

class TimeSalesBookTest : public testing::ReportItemsTest {
 protected:
  // Drops OnData's result; the tests that check it call the book directly.
  void Deliver(const Book::Trades& trades, int kind) {
    book.OnData(trades.begin(), trades.end(), kind, rows);
  }
  // Reads the trade's own row for child -1, else that child's. There is no range check here, so
  // the tests assert the row count first.
  double Cell(int record, int item, int child = -1) {
    const ReportRecord* r = &rows.GetRecord(record);
    if (child >= 0) r = r->GetChild(static_cast<std::size_t>(child));
    return cell_value_as_double(r->GetItem(static_cast<std::size_t>(item))->GetValue());
  }
  // The shown text, which can differ from the value Cell returns, as it does for a trade without a
  // price.
  std::string Caption(int record, int item) {
    return rows.GetRecord(record).GetItem(static_cast<std::size_t>(item))->GetCaption();
  }
  // Starts from fresh metrics on each call, so a tint seen by a test was set by this call and not
  // by an earlier cell.
  ReportItemMetrics Metrics(int record, int item, int child = -1) {
    ReportItemMetrics m;
    book.ItemMetrics(rows, record, item, child, kNow, m);
    return m;
  }

  // The book writes its trades into these rows but does not own them. Each test gets a new pair,
  // since the fixture is constructed per test.
  MemoryRecordBackend rows;
  Book book;
};

TEST_F(TimeSalesBookTest, ACompleteSetOfHongKongShowsItsLastFourTradesOthersAll) {
  struct Case {
    qv::Market market;
    int shown;
  };
  for (const Case& c : {Case{qv::HK, 4}, Case{qv::SI, 10}, Case{qv::MY, 10}}) {
    book.SetInstrument(static_cast<int>(c.market), 1, 3, -1);
    Book::Trades trades;
    for (int i = 1; i <= 10; ++i) trades.push_back(MakeTrade(1.0 + i / 100.0, 100, 2, 100.0 * i));
    Deliver(trades, Book::kComplete);
    ASSERT_EQ(rows.GetRecordCount(), c.shown) << c.market;
    // Newest first: the last trade of the set on top.
    EXPECT_DOUBLE_EQ(Cell(0, Book::kTotal), 1000);
    // For Hong Kong 4 rows remain, trades 7 to 10, so the bottom total is 100 * (11 - 4) = 700;
    // with all 10 shown it is 100.
    EXPECT_DOUBLE_EQ(Cell(c.shown - 1, Book::kTotal), 100.0 * (11 - c.shown));
  }
}

TEST_F(TimeSalesBookTest, BatchesGoOnTopCompleteSetsReplaceAndUpdatesChangeNothing) {
  book.SetInstrument(0, 1, 3, -1);
  Deliver({MakeTrade(1.0, 100, 2, 100), MakeTrade(1.01, 50, 1, 150)}, Book::kComplete);
  Deliver({MakeTrade(1.02, 10, 2, 160), MakeTrade(1.03, 20, 3, 180)}, Book::kBatch);
  ASSERT_EQ(rows.GetRecordCount(), 4);
  EXPECT_DOUBLE_EQ(Cell(0, Book::kTotal), 180);
  EXPECT_DOUBLE_EQ(Cell(3, Book::kTotal), 100);
  // Buys are 100 + 10 and the sell is 50; the type 3 trade of 20 goes to neither. The cumulative
  // volume is not summed but taken from the newest trade, 180.
  EXPECT_DOUBLE_EQ(book.buy_volume(), 110);
  EXPECT_DOUBLE_EQ(book.sell_volume(), 50);
  EXPECT_DOUBLE_EQ(book.cumulative_volume(), 180);
  EXPECT_FALSE(book.OnData({}, {}, Book::kUpdated, rows));
  Book::Trades one{MakeTrade(9, 9, 2, 9)};
  EXPECT_FALSE(book.OnData(one.begin(), one.end(), Book::kDeleted, rows));
  EXPECT_EQ(rows.GetRecordCount(), 4);
  // A complete set restarts the sums along with the rows: the 110 bought before must be gone, not
  // carried over.
  Deliver({MakeTrade(2.0, 5, 1, 5)}, Book::kComplete);
  EXPECT_EQ(rows.GetRecordCount(), 1);
  EXPECT_DOUBLE_EQ(book.buy_volume(), 0);
  EXPECT_DOUBLE_EQ(book.sell_volume(), 5);
}

TEST_F(TimeSalesBookTest, NothingTradedIsSkippedAndAVolumeWithoutAPriceShowsTheMarker) {
  book.SetInstrument(0, 1, 3, -1);
  // The first trade has neither price nor volume and gets no row; the second has 300 shares and
  // keeps its row despite the zero price.
  Deliver({MakeTrade(0, 0, 2, 0), MakeTrade(0, 300, 2, 300)}, Book::kComplete);
  ASSERT_EQ(rows.GetRecordCount(), 1);
  EXPECT_DOUBLE_EQ(Cell(0, Book::kPrice), 899999999.0);
  EXPECT_EQ(Caption(0, Book::kPrice), "0.000");
}

TEST_F(TimeSalesBookTest, SubTradesAreChildrenWithTotalsCountingDownFromTheTrades) {
  struct Case {
    int unit;
    std::string parts;
    std::vector<double> volumes, totals;
  };
  // The first child shows the trade's total and each further one subtracts the volumes before it:
  // 1000, then 1000 - 100 = 900. With a unit of 100 the parts become 1 and 2, and the total drops
  // by the converted volume, to 999.
  const std::vector<Case> cases = {
      {1, "100,200", {100, 200}, {1000, 900}},
      {100, "100,200", {1, 2}, {1000, 999}},
      {1, ",100,,200,", {100, 200}, {1000, 900}},  // empty tokens add no child
  };
  for (const Case& c : cases) {
    book.SetInstrument(0, c.unit, 3, -1);
    // Cleared before each delivery, so that the flag checked below must come from this case's
    // parts.
    book.clear_sub_trades();
    Deliver({MakeTrade(1.5, 300, 2, 1000, c.parts)}, Book::kComplete);
    ASSERT_EQ(rows.GetRecordCount(), 1);
    const ReportRecord& trade = rows.GetRecord(0);
    ASSERT_EQ(trade.GetChildCount(), c.volumes.size()) << c.parts;
    for (std::size_t i = 0; i < c.volumes.size(); ++i) {
      EXPECT_DOUBLE_EQ(Cell(0, Book::kVolume, static_cast<int>(i)), c.volumes[i]) << c.parts;
      EXPECT_DOUBLE_EQ(Cell(0, Book::kTotal, static_cast<int>(i)), c.totals[i]) << c.parts;
      EXPECT_DOUBLE_EQ(Cell(0, Book::kPrice, static_cast<int>(i)), 1.5);
    }
    EXPECT_TRUE(book.has_sub_trades());
  }
  Deliver({MakeTrade(1.5, 300, 2, 1000)}, Book::kComplete);
  EXPECT_EQ(rows.GetRecord(0).GetChildCount(), 0u);
}

TEST_F(TimeSalesBookTest, RowsAreTintedBySizeAndAgeAndThePriceByItsMove) {
  book.SetInstrument(0, 1, 3, -1);
  // Puts the limit between the trades of 499 and 500 shares: reaching the threshold is enough to
  // be significant.
  book.set_threshold(500);
  // Record order, newest first: each trade's price against the one below.
  Deliver({MakeTrade(1.0, 100, 2, 0, {}, kNow - 40),     // 4: the last record
           MakeTrade(0.998, 499, 2, 0, {}, kNow - 40),   // 3: -0.002
           MakeTrade(0.9985, 500, 2, 0, {}, kNow - 40),  // 2: +0.0005
           MakeTrade(1.0005, 1, 2, 0, "1", kNow - 10),   // 1: +0.002, recent, a child
           MakeTrade(1.0, 10000, 2, 0, {}, kNow - 19)},  // 0: 19 s old is still recent
          Book::kComplete);
  const ThemeColor none = 0;
  struct Case {
    int record, item, child;
    bool tinted;
    ThemeColor colour;
  };
  // Record 0 is both significant (10000 shares) and recent (19 s); it expects the recent colour,
  // so age wins over size.
  const std::vector<Case> cases = {
      {4, Book::kVolume, -1, false, none},      // 100 < 500, 40 s
      {3, Book::kVolume, -1, false, none},      // 499 at 40 s
      {2, Book::kVolume, -1, true, Color(15)},  // 500 at 40 s: significant
      {1, Book::kVolume, -1, true, Color(16)},  // 10 s: recent, whatever its size
      {0, Book::kVolume, -1, true, Color(16)}, {1, Book::kPrice, -1, true, Color(8)},  // +0.002: up
      {2, Book::kPrice, -1, true, Color(15)},  // +0.0005: the row's tint stays
      {3, Book::kPrice, -1, true, Color(9)},   // -0.002: down
      {4, Book::kPrice, -1, false, none},      // the last record has none below
      {1, Book::kPrice, 0, true, Color(8)},    // a child by its parent's price
  };
  for (const Case& c : cases) {
    const ReportItemMetrics m = Metrics(c.record, c.item, c.child);
    EXPECT_EQ(m.has_background, c.tinted) << c.record << "/" << c.item;
    if (c.tinted) {
      EXPECT_EQ(m.background, c.colour) << c.record << "/" << c.item;
    }
  }
  // There are five records, so position 9 has no trade and must leave the metrics untinted.
  const ReportItemMetrics past = Metrics(9, Book::kPrice);
  EXPECT_FALSE(past.has_background);
}

TEST_F(TimeSalesBookTest, TheTradeSummaryBarSplitsByBuyAndSellShares) {
  book.SetInstrument(0, 1, 3, -1);
  // Every character counts as 6 wide, so the expected widths can be worked out by hand.
  auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 6; };
  // 4 characters of average, 20 least: 200 - 30 - 20 = 150 to split.
  auto boxes = book.TradeSummaryBoxes(200, width, 20, true);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "-");
  EXPECT_EQ(boxes[1].text, "-");
  EXPECT_EQ(boxes[0].width, boxes[1].width);
  Deliver({MakeTrade(1.0, 300, 2, 300), MakeTrade(1.234, 100, 1, 400)}, Book::kComplete);
  // Type 3 leaves the split at 300 to 100 shares, so this batch changes just the average price.
  Book::Trades last{MakeTrade(1.2, 1, 3, 401)};
  last.back().average_price = 1.2346;
  book.OnData(last.begin(), last.end(), Book::kBatch, rows);
  boxes = book.TradeSummaryBoxes(200, width, 20, true);
  EXPECT_EQ(boxes[0].text, "75.0%");
  EXPECT_EQ(boxes[1].text, "25.0%");
  EXPECT_EQ(boxes[2].text, "1.235");  // the average with the price decimals
  const int available = 200 - 30 - 20;
  EXPECT_EQ(boxes[0].width, 113);  // round(150 * 0.75)
  // 150 * 0.25 = 37.5 rounds up to 38, as 112.5 did to 113. Together they take 151, one more than
  // was to be split, and the average box gives way with 49 to keep the bar at 200.
  EXPECT_EQ(boxes[1].width, 38);
  EXPECT_EQ(boxes[0].width + boxes[1].width + boxes[2].width, 200);
  EXPECT_LE(boxes[0].width + boxes[1].width, available + 1);
  EXPECT_EQ(boxes[0].text_color, 11);
  EXPECT_EQ(boxes[0].background_color, 13);
  EXPECT_EQ(boxes[1].background_color, 14);
  EXPECT_EQ(book.TradeSummaryBoxes(200, width, 20, false)[0].background_color, 2);
}

TEST_F(TimeSalesBookTest, TheStatisticBarColoursAgainstTheReferenceAndRetriesAtMostTenTimes) {
  book.SetInstrument(0, 1, 2, -1);
  auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 6; };
  auto boxes = book.StatisticBoxes(300, width, 20);
  EXPECT_EQ(boxes[0].text, "-");
  EXPECT_EQ(boxes[1].text, "H: -");
  EXPECT_EQ(boxes[2].text, "L: -");
  EXPECT_EQ(boxes[0].text_color, 1);
  // The boxes measure the signed change even while "-" shows.
  const int l = (300 - width(format_signed_number(0.0, 2)) - 20) / 2;
  // High and low get equal halves; the change box takes the rest, including a pixel lost in the
  // integer division.
  EXPECT_EQ(boxes[1].width, l);
  EXPECT_EQ(boxes[2].width, l);
  EXPECT_EQ(boxes[0].width, 300 - 2 * l);
  // All values are still zero, so calls 0 to 9 ask again; calls 10 and 11 are refused because the
  // ten retries are used up.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(book.TakeStatisticRetry(), i < 10) << i;
  book.SetStatisticField(47, 1.50);
  book.SetStatisticField(70, -0.05);
  book.SetStatisticField(82, 1.50);
  book.SetStatisticField(83, 1.40);
  book.SetStatisticField(99, 7);  // not the bar's
  boxes = book.StatisticBoxes(300, width, 20);
  EXPECT_EQ(boxes[0].text, "-0.05");
  // Colour entry 6 marks a value below its base: a change under zero here, and further down a low
  // of 1.40 under the reference of 1.50.
  EXPECT_EQ(boxes[0].text_color, 6);
  EXPECT_EQ(boxes[1].text, "H: 1.50");
  EXPECT_EQ(boxes[1].text_color, 1);  // the high is the reference
  EXPECT_EQ(boxes[2].text, "L: 1.40");
  EXPECT_EQ(boxes[2].text_color, 6);

  // Needs a new book: the other one has spent its retries and would refuse for that reason alone.
  Book fresh;
  fresh.SetStatisticField(82, 1.0);
  EXPECT_FALSE(fresh.TakeStatisticRetry());  // something came: no retry
}

TEST_F(TimeSalesBookTest, MarkCaptionsAndTheThresholdBox) {
  EXPECT_EQ(Book::MarkCaption(20, 1), "Greater Than 20 Shares");
  EXPECT_EQ(Book::MarkCaption(20, 1000), "Greater Than 20 (x 1000) Shares");
  // 100 is the third menu threshold, hence index 2. While an entry is checked the edit box offers
  // "1000" and not the 100 in force.
  book.set_threshold(100);
  EXPECT_EQ(book.CheckedMark(), 2);
  EXPECT_EQ(book.ThresholdEditText(), "1000");
  book.set_threshold(750);
  EXPECT_EQ(book.CheckedMark(), -1);
  EXPECT_EQ(book.ThresholdEditText(), "750");
  book.set_threshold(-3);
  EXPECT_EQ(book.threshold(), 0);

  struct Case {
    std::string text;
    std::optional<int> threshold;
  };
  // Spaces around the number and a leading sign are accepted, but any other character rejects the
  // whole text, so "12abc" does not count as 12. Too many digits give the largest int instead of a
  // rejection.
  const std::vector<Case> cases = {
      {"250", 250}, {" 7 ", 7}, {"-5", 0},   {"+12", 12},
      {"abc", {}},  {"", {}},   {"  ", {}},  {"12abc", {}},
      {"1e3", {}},  {"-", {}},  {"3.5", {}}, {"99999999999999999999", INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(Book::ParseThreshold(c.text), c.threshold) << c.text;
}

}  // namespace
}  // namespace widget
