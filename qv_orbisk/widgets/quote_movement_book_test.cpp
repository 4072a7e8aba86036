#include "qv_orbisk/widgets/quote_movement_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/widgets/depth_items.h"

namespace widget {
namespace {

using Q = QuoteMovementBook;
using Move = data_module::QuoteMovementRecord;

Move M(int type, double price, double volume) {
  static std::int64_t id = 0;
  Move m;
  m.id = ++id;
  m.type = type;
  m.price = price;
  m.volume = volume;
  m.time = 1'800'000'000;
  return m;
}
Move Ask(double p, double v) { return M(Q::kAskType, p, v); }
Move Bid(double p, double v) { return M(Q::kBidType, p, v); }

class QuoteMovementBookTest : public ::testing::Test {
 protected:
  void Deliver(const Q::Records& records, int kind = Q::kComplete) {
    book.OnData(records.begin(), records.end(), kind, model);
  }
  // Change and size of a volume cell, or nothing.
  std::vector<double> Vol(int row, int item) const {
    double change = 0, size = 0;
    if (!parse_volume_change(model.get_row(static_cast<std::size_t>(row))[item], change, size))
      return {};
    return {change, size};
  }
  double Price(int row, int item) const {
    return cell_value_as_double(model.get_row(static_cast<std::size_t>(row))[item]);
  }
  ReportItemMetrics Metrics(int row, int item) const {
    ReportItemMetrics m;
    book.ItemMetrics(model, row, item, m);
    return m;
  }
  Q book;
  ReportDataModel model{Q::kColumnCount};
};

TEST_F(QuoteMovementBookTest, RowLimitsByMarket) {
  Q::Records ten;
  for (int i = 0; i < 10; ++i) ten.push_back(M(2, 10.0 + i, 100));
  book.SetInstrument(2, 2, -1, false);
  Deliver(ten);
  ASSERT_EQ(model.row_count(), 4u);
  EXPECT_DOUBLE_EQ(Price(0, Q::kPriceDone), 19.0);  // the newest on top
  EXPECT_EQ(book.marks().size(), 4u);
  book.SetInstrument(9, 2, -1, false);
  EXPECT_EQ(book.row_limit(), 3000);
  book.SetInstrument(9, 2, -1, true);
  EXPECT_GT(book.row_limit(), 3000);
  // A batch adds on top and the oldest rows go, marks and tints with them.
  book.SetInstrument(2, 2, -1, false);
  Deliver(ten);
  Deliver({Ask(30, 1), M(2, 31, 1)}, Q::kBatch);
  ASSERT_EQ(model.row_count(), 4u);
  EXPECT_EQ(book.marks().size(), 4u);
  EXPECT_DOUBLE_EQ(Price(0, Q::kPriceDone), 31.0);
  EXPECT_DOUBLE_EQ(Price(1, Q::kSellPrice), 30.0);
  EXPECT_DOUBLE_EQ(Price(3, Q::kPriceDone), 18.0);
}

TEST_F(QuoteMovementBookTest, AskAndBidMovesWithRemovalRows) {
  book.SetInstrument(9, 2, -1, false);
  Deliver({Ask(10.10, 500), Ask(10.10, 800)});
  ASSERT_EQ(model.row_count(), 2u);
  EXPECT_EQ(Vol(0, Q::kSellVol), (std::vector<double>{300, 800}));
  EXPECT_FALSE(Metrics(0, Q::kSellPrice).has_background);
  EXPECT_EQ(Vol(1, Q::kSellVol), (std::vector<double>{500, 500}));
  EXPECT_EQ(Metrics(1, Q::kSellPrice).background, get_theme_color(8));

  struct Case {
    const char* name;
    Q::Records records;
    std::size_t rows;
    int price_item;
    double removed_price;  // 0: no removal row
    int new_row_colour;
  };
  const Case cases[] = {
      {"best ask up", {Ask(10.10, 500), Ask(10.20, 200)}, 3, Q::kSellPrice, 10.10, 8},
      {"best ask down", {Ask(10.10, 500), Ask(10.05, 200)}, 2, Q::kSellPrice, 0, 9},
      {"best bid down", {Bid(10.00, 500), Bid(9.95, 300)}, 3, Q::kBuyPrice, 10.00, 9},
      {"best bid up", {Bid(10.00, 500), Bid(10.05, 300)}, 2, Q::kBuyPrice, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deliver(c.records);
    ASSERT_EQ(model.row_count(), c.rows);
    EXPECT_EQ(Metrics(0, c.price_item).background, get_theme_color(c.new_row_colour));
    const int volume_item = c.price_item == Q::kSellPrice ? Q::kSellVol : Q::kBuyVol;
    EXPECT_DOUBLE_EQ(Vol(0, volume_item)[0], 0);  // a moved price shows no change
    if (c.removed_price != 0) {
      EXPECT_DOUBLE_EQ(Price(1, c.price_item), c.removed_price);
      EXPECT_EQ(Vol(1, volume_item), (std::vector<double>{-500, 0}));
    }
  }
}

TEST_F(QuoteMovementBookTest, TradesMarksAndZeroPrices) {
  book.SetInstrument(9, 2, -1, false);
  Deliver({M(2, 10.00, 1000), M(2, 0, 0)});
  ASSERT_EQ(model.row_count(), 1u);  // nothing at all is skipped
  EXPECT_DOUBLE_EQ(Price(0, Q::kVolDone), 1000);
  EXPECT_TRUE(Metrics(0, Q::kTime).has_background);
  EXPECT_EQ(Metrics(0, Q::kTime).background, get_theme_color(15));
  book.set_threshold(5000);
  EXPECT_FALSE(Metrics(0, Q::kTime).has_background);
  book.set_threshold(-5);
  EXPECT_EQ(book.threshold(), 0);
  // A bid at price 0: a market order in market 0, a priceless bid elsewhere.
  for (auto [market, price] : {std::pair{0, 899999998.0}, std::pair{9, 899999999.0}}) {
    book.SetInstrument(market, 2, -1, false);
    Deliver({Bid(0, 300)});
    EXPECT_DOUBLE_EQ(Price(0, Q::kBuyPrice), price);
  }
}

// The changes the model told, by kind, and the rows of each.
struct ChangeTally : ReportDataModel::ChangeListener {
  void on_data_changed(const ReportDataModel&, const ReportDataModel::Changes& changes) override {
    for (const ReportChangeRecord& c : changes) seen.push_back(c);
  }
  std::size_t RowsOf(std::uint32_t kind) const {
    std::size_t rows = 0;
    for (const ReportChangeRecord& c : seen)
      if (c.kind == kind) rows += c.end_row - c.first_row;
    return rows;
  }
  std::vector<ReportChangeRecord> seen;
};

// A removal of the oldest entry sends the whole store again: the list takes
// away the rows of what went and adds those of what came, and rebuilds only
// for a store that is not the one it holds moved on.
TEST_F(QuoteMovementBookTest, AStoreMovedOnIsAppliedAsAChange) {
  book.SetInstrument(9, 2, -1, false);
  Q::Records day;
  for (int i = 0; i < 300; ++i) day.push_back(i % 3 == 0 ? M(2, 10.0, 100 + i) : Ask(10 + i % 2, 50));
  Deliver(day);
  const std::size_t rows = model.row_count();
  const double oldest_price = Price(static_cast<int>(rows) - 1, Q::kPriceDone);
  ChangeTally tally;
  model.add_listener(&tally);

  // The oldest entry (a trade) went, two came (a trade and an ask one
  // level up, which also shows the old level as removed).
  day.pop_front();
  day.push_back(M(2, 12.5, 7));
  day.push_back(Ask(13, 60));
  Deliver(day);
  EXPECT_EQ(tally.RowsOf(ReportChangeRecord::kRemove), 1u);
  EXPECT_EQ(tally.RowsOf(ReportChangeRecord::kInsert), 3u);
  ASSERT_EQ(model.row_count(), rows + 2);
  EXPECT_EQ(book.marks().size(), model.row_count());
  EXPECT_DOUBLE_EQ(Price(0, Q::kSellPrice), 13);
  EXPECT_DOUBLE_EQ(Price(1, Q::kSellPrice), 11);  // the level left
  EXPECT_DOUBLE_EQ(Price(2, Q::kPriceDone), 12.5);
  EXPECT_NE(Price(static_cast<int>(model.row_count()) - 1, Q::kPriceDone), oldest_price);

  // The same store again changes nothing; a batch then the store with it.
  tally.seen.clear();
  Deliver(day);
  EXPECT_TRUE(tally.seen.empty());
  const Q::Records batch{M(2, 14, 9)};
  Deliver(batch, Q::kBatch);
  day.push_back(batch.front());
  tally.seen.clear();
  Deliver(day);
  EXPECT_TRUE(tally.seen.empty());

  // A correction of an entry among them, and a removal among them, rebuild.
  struct Case {
    const char* name;
    void (*change)(Q::Records&);
  };
  const Case cases[] = {
      {"correction", [](Q::Records& d) { d[100].volume = 123456; }},
      {"removal among them", [](Q::Records& d) { d.erase(d.begin() + 100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(day);
    tally.seen.clear();
    Deliver(day);
    EXPECT_GE(tally.RowsOf(ReportChangeRecord::kInsert), day.size());
    Q fresh;
    ReportDataModel rebuilt{Q::kColumnCount};
    fresh.SetInstrument(9, 2, -1, false);
    fresh.OnData(day.begin(), day.end(), Q::kComplete, rebuilt);
    ASSERT_EQ(model.row_count(), rebuilt.row_count());
    for (std::size_t r = 0; r < rebuilt.row_count(); ++r)
      EXPECT_TRUE(ReportDataModel::rows_equal(model.get_row(r), rebuilt.get_row(r))) << r;
  }
  model.remove_listener(&tally);

  // Under a row limit the store is cut to it first: market 2 keeps 4 rows.
  book.SetInstrument(2, 2, -1, false);
  Q::Records ten;
  for (int i = 0; i < 10; ++i) ten.push_back(M(2, 10.0 + i, 100));
  Deliver(ten);
  ten.pop_front();
  ten.push_back(M(2, 20, 100));
  Deliver(ten);
  ASSERT_EQ(model.row_count(), 4u);
  EXPECT_DOUBLE_EQ(Price(0, Q::kPriceDone), 20.0);
  EXPECT_DOUBLE_EQ(Price(3, Q::kPriceDone), 17.0);
}

}  // namespace
}  // namespace widget
