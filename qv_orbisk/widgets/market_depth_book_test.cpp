/*
 * Checks the depth book without a window by feeding it small hand-made books and reading back
 * rows, totals, boxes, menu choices and orders. The fixture's Book helper runs OnBook and Rebuild
 * in the order the class needs, and the tests set instrument and layout before calling it. Later
 * books in a test build on earlier ones, which is how size changes and their lit time are
 * exercised.
 */
#include "qv_orbisk/widgets/market_depth_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/widgets/depth_items.h"

namespace widget {
namespace {

using B = MarketDepthBook;
using Rec = data_module::MarketDepthRecord;

// One record with the bid side first and price before size. `level` counts from 0, while the rows
// show it from 1.
Rec Level(int level, double bid_price, double bid_size, double ask_price, double ask_size) {
  Rec r;
  r.code = "1234.SI";
  r.level = level;
  r.bid_price = bid_price;
  r.bid_size = bid_size;
  r.ask_price = ask_price;
  r.ask_size = ask_size;
  r.bid_orders = 2;
  r.ask_orders = 3;
  return r;
}

struct Sizes {
  double change = 0, size = 0;
};
// Splits a size cell into its parts, so a test can check the change apart from the size.
Sizes SizesOf(const CellValue& v) {
  Sizes s;
  parse_volume_change(v, s.change, s.size);
  return s;
}
double D(const CellValue& v) { return cell_value_as_double(v); }

// GoogleTest makes a new fixture for each test, so no book or statistic passes from one test to
// another.
class MarketDepthBookTest : public ::testing::Test {
 protected:
  // The default time is not 0, because the book reads a change time of 0 as no change.
  void Book(const B::Records& records, std::int64_t now = 100) {
    book.OnBook(records.begin(), records.end(), now);
    book.Rebuild(rows);
  }
  B book;
  std::vector<B::Row> rows;
};

TEST_F(MarketDepthBookTest, LayoutsOfOneBook) {
  // The same books in both layouts: what the rows hold, top to bottom.
  struct Case {
    const char* name;
    int market;
    bool compact;
    B::Records records;
    std::vector<double> prices;  // Price (ladder) or Buy Price (compact), per row
    std::vector<double> sells;   // Sell Price per row
    // A 0 stands for a side without a level in that row. Compact rows carry their number on both
    // sides.
    std::vector<std::int64_t> bid_levels, ask_levels;
  };
  // In the four-price ladder the asks come first and their levels read 2, 1, since the better ask
  // of 10.05 lies below 10.10; the bids then read 1, 2. The zero-price cases use the same record
  // in markets 0 and 2: the first makes it a market order on top, the second a priceless level at
  // the bottom.
  const Case cases[] = {
      {"compact one level", 2, true, {Level(0, 10.00, 500, 10.05, 300)}, {10.00}, {10.05},
       {1}, {1}},
      {"ladder four prices", 2, false,
       {Level(0, 10.00, 500, 10.05, 300), Level(1, 9.95, 400, 10.10, 200)},
       {10.10, 10.05, 10.00, 9.95}, {10.10, 10.05, 0, 0}, {0, 0, 1, 2}, {2, 1, 0, 0}},
      {"crossed book, one row", 2, false, {Level(0, 10.00, 500, 10.00, 300)}, {10.00}, {10.00},
       {1}, {1}},
      {"market 0 bid market order on top", 0, false, {Level(0, 0, 1000, 10.05, 300)},
       {B::kMarketOrderPrice, 10.05}, {0, 10.05}, {1, 0}, {0, 1}},
      {"market 0 compact market order", 0, true, {Level(0, 0, 1000, 10.05, 300)},
       {B::kMarketOrderPrice}, {10.05}, {1}, {1}},
      {"market 2 zero price is a level", 2, true, {Level(0, 0, 1000, 10.05, 300)},
       {B::kNoPrice}, {10.05}, {1}, {1}},
      {"market 2 zero price lowest in the ladder", 2, false, {Level(0, 0, 1000, 10.05, 300)},
       {10.05, B::kNoPrice}, {10.05, 0}, {0, 1}, {1, 0}},
      {"market 2 zero bid without ask skipped", 2, true, {Level(0, 0, 1000, 0, 0)}, {}, {}, {},
       {}},
      {"empty book", 2, false, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new book keeps sizes of the last case from counting as earlier ones. `rows` is kept on
    // purpose of reuse: leftovers must be overwritten or cut off by Rebuild.
    book = B();
    book.SetInstrument(c.market, 2, -1);
    book.set_compact(c.compact);
    Book(c.records);
    // Stops here on a mismatch, as the loop below indexes the expected lists by row.
    ASSERT_EQ(rows.size(), c.prices.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_DOUBLE_EQ(D(rows[i][c.compact ? B::kBuyPrice : B::kPrice]), c.prices[i]);
      EXPECT_DOUBLE_EQ(D(rows[i][B::kSellPrice]), c.sells[i]);
      EXPECT_EQ(cell_value_as_int64(rows[i][B::kBidLevel]), c.bid_levels[i]);
      EXPECT_EQ(cell_value_as_int64(rows[i][B::kAskLevel]), c.ask_levels[i]);
    }
  }
}

TEST_F(MarketDepthBookTest, TotalsBarsAndDepthLimit) {
  book.SetInstrument(2, 2, -1);
  book.set_compact(true);
  // The largest size is the bid of 1000 at the second level, so the first row's bars are 500 /
  // 1000 and 300 / 1000.
  Book({Level(0, 10.00, 500, 10.05, 300), Level(1, 9.95, 1000, 0, 0)});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(book.bid_volume(), 1500);
  EXPECT_DOUBLE_EQ(book.ask_volume(), 300);
  EXPECT_DOUBLE_EQ(book.bid_value(), 10.00 * 500 + 9.95 * 1000);
  EXPECT_DOUBLE_EQ(D(rows[0][B::kBuyBar]), 0.5);
  EXPECT_DOUBLE_EQ(D(rows[0][B::kSellBar]), 0.3);
  EXPECT_DOUBLE_EQ(D(rows[1][B::kSellBar]), 0.0);
  book.set_max_depth(1);
  // A new depth takes effect only with a Rebuild, but needs no new book. With one level left the
  // largest size is 500, so the bars become 1.0 and 300 / 500.
  book.Rebuild(rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(D(rows[0][B::kBuyBar]), 1.0);
  EXPECT_DOUBLE_EQ(D(rows[0][B::kSellBar]), 0.6);
  // An empty ask side: the summary says 100.0%.
  book.set_max_depth(10);
  Book({Level(0, 10.00, 500, 0, 0)});
  EXPECT_EQ(book.SummaryBoxes(300, true)[0].text, "100.0%");
}

TEST_F(MarketDepthBookTest, SizeChangesLitAndKept) {
  book.SetInstrument(2, 2, -1);
  book.set_compact(true);
  // The first book has nothing to compare with and must not show its whole size as a change.
  Book({Level(0, 10.00, 500, 10.05, 300)}, 100);
  EXPECT_DOUBLE_EQ(SizesOf(rows[0][B::kBuyVol]).change, 0);
  Book({Level(0, 10.00, 800, 10.05, 300)}, 101);
  EXPECT_DOUBLE_EQ(SizesOf(rows[0][B::kBuyVol]).change, 300);
  ReportItemMetrics lit;
  // One second after the change at 101 the cell is still lit; at 103 the two seconds are over.
  book.ItemMetrics(rows[0], B::kBuyVol, 102, lit, false);
  EXPECT_TRUE(lit.has_background);
  EXPECT_EQ(lit.background, lighten_color(get_theme_color(5), 20));
  ReportItemMetrics later;
  book.ItemMetrics(rows[0], B::kBuyVol, 103, later, false);
  EXPECT_FALSE(later.has_background);
  // The change stays while the size does, also when the price moves.
  Book({Level(0, 10.01, 800, 10.05, 300)}, 104);
  EXPECT_DOUBLE_EQ(SizesOf(rows[0][B::kBuyVol]).change, 300);
  // A new price and a new size together show no change.
  Book({Level(0, 10.02, 900, 10.05, 300)}, 105);
  EXPECT_DOUBLE_EQ(SizesOf(rows[0][B::kBuyVol]).change, 0);
}

TEST_F(MarketDepthBookTest, LevelMenu) {
  book.set_max_depth(10);
  // The depth of 10 is more than the 5 allowed, so the last choice offered is checked in its
  // place.
  auto five = book.LevelChoices(5);
  ASSERT_EQ(five.size(), 3u);
  EXPECT_EQ(five[2].levels, 5);
  // The third choice, so the first command 19338 plus 2.
  EXPECT_EQ(five[2].command, 19340);
  EXPECT_TRUE(five[2].checked);
  EXPECT_FALSE(five[0].checked);
  EXPECT_TRUE(book.LevelChoices(3).empty());
  EXPECT_TRUE(book.LevelChoices(1).empty());
  EXPECT_EQ(B::LevelCaption(5), " 5 Level Depth");
  EXPECT_EQ(book.LevelChoices(20).size(), 7u);
}

TEST_F(MarketDepthBookTest, OrdersFromCells) {
  book.SetInstrument(0, 2, -1);
  // In market 0 the first bid, with a size but no price, is a market order and takes the top row.
  Book({Level(0, 0, 1000, 10.05, 300), Level(1, 10.00, 400, 10.10, 200)});
  // Ladder: MO bid row, 10.10, 10.05, 10.00.
  ASSERT_EQ(rows.size(), 4u);
  auto sell = book.OrderFromCell(rows[1], B::kSellVol);
  ASSERT_TRUE(sell);
  EXPECT_EQ(sell->side, "Sell");
  EXPECT_DOUBLE_EQ(sell->price, 10.10);
  EXPECT_DOUBLE_EQ(sell->quantity, 200);
  // The marker in the price cell must come out as price 0, and the side follows from the row's bid
  // level.
  auto market = book.OrderFromCell(rows[0], B::kPrice);
  ASSERT_TRUE(market);
  EXPECT_EQ(market->side, "Buy");
  EXPECT_DOUBLE_EQ(market->price, 0);
  EXPECT_DOUBLE_EQ(market->quantity, 1);
  auto bid_price = book.OrderFromCell(rows[3], B::kPrice);
  ASSERT_TRUE(bid_price);
  EXPECT_EQ(bid_price->side, "Buy");
  // Level and bar cells start no order.
  EXPECT_FALSE(book.OrderFromCell(rows[1], B::kLevel));
  EXPECT_FALSE(book.OrderFromCell(rows[1], B::kSellBar));
}

TEST_F(MarketDepthBookTest, Bars) {
  book.SetInstrument(2, 2, -1);
  book.set_compact(true);
  // Six units per character stand in for a font, so the widths can be worked out by hand.
  auto width = [](const std::string& t) { return static_cast<int>(t.size()) * 6; };
  struct Case {
    double bid, ask;
    bool backgrounds;
    const char* ratio;
    const char* diff;
    int text, back;
  };
  // More bids, more asks, more asks without side backgrounds, and a balance. The numbers at the
  // end are colour entries: 11 and 13 for buy, 12 and 14 for sell, 1 and 2 for neutral.
  const Case cases[] = {
      {1500, 500, true, "50.0%", "1,000", 11, 13},
      {500, 1500, true, "-50.0%", "1,000", 12, 14},
      {500, 1500, false, "-50.0%", "1,000", 12, 2},
      {700, 700, true, "0.0%", "0", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    Book({Level(0, 10.00, c.bid, 10.05, c.ask)});
    const auto boxes = book.SummaryBoxes(200, c.backgrounds);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, c.ratio);
    EXPECT_EQ(boxes[1].text, c.diff);
    EXPECT_EQ(boxes[1].text_color, c.text);
    EXPECT_EQ(boxes[1].background_color, c.back);
    EXPECT_EQ(boxes[0].width + boxes[1].width, 200);
  }
  // With the ask side empty, its average and volume must show dashes instead of a division by
  // zero.
  Book({Level(0, 10.00, 1500, 0, 0)});
  const auto depth = book.DepthStatisticBoxes(400, true);
  ASSERT_EQ(depth.size(), 4u);
  EXPECT_EQ(depth[0].text, "1,500");
  EXPECT_EQ(depth[1].text, "10.000");
  EXPECT_EQ(depth[2].text, "-");
  EXPECT_EQ(depth[3].text, "-");
  // Statistics that have not come show dashes.
  auto none = book.TradeStatisticBoxes(300, width, 20);
  EXPECT_EQ(none[0].text, "-");
  EXPECT_EQ(none[1].text, "H: -");
  // The pre-session price is what adds a third summary box. It is 0.05 above the trade price set
  // below, hence the up colour, entry 5.
  book.SetStatisticField(90, 10.05, 1);
  book.SetStatisticField(91, 12000, 1);
  book.SetStatisticField(41, 10.00, 1);
  book.SetStatisticField(70, 0.05, 1);
  book.SetStatisticField(82, 10.10, 1);
  book.SetStatisticField(83, 9.90, 1);
  book.SetStatisticField(47, 10.00, 1);
  const auto summary = book.SummaryBoxes(300, true);
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary[0].text, "10.05 (12,000)");
  EXPECT_EQ(summary[0].text_color, 5);
  const auto trade = book.TradeStatisticBoxes(300, width, 20);
  ASSERT_EQ(trade.size(), 3u);
  EXPECT_EQ(trade[0].text, "+0.05");
  EXPECT_EQ(trade[0].text_color, 5);
  // High and low are coloured against the previous close of 10.00, so 10.10 is up and 9.90 down.
  EXPECT_EQ(trade[1].text, "H: 10.10");
  EXPECT_EQ(trade[1].text_color, 5);
  EXPECT_EQ(trade[2].text, "L: 9.90");
  EXPECT_EQ(trade[2].text_color, 6);
  // "+0.05" is 5 characters or 30 units, so high and low get 125 each and the change box the
  // remaining 50.
  EXPECT_EQ(trade[0].width, 300 - 2 * ((300 - 30 - 20) / 2));
  // The next instrument starts from nothing.
  book.ResetStatistics();
  // The levels and totals survive the reset, so the ratio and difference boxes stay and only the
  // pre-session box goes.
  EXPECT_EQ(book.SummaryBoxes(300, true).size(), 2u);
  EXPECT_EQ(book.TradeStatisticBoxes(300, width, 20)[1].text, "H: -");
}

}  // namespace
}  // namespace widget
