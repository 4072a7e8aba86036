/*
 * Feeds hand-made trades to the matrix that groups them by price and checks the rows it leaves in
 * a report data model. Each test delivers one or more batches through OnData, then reads prices
 * and cells back from the model, so matrix and model are checked together. State builds up over
 * the deliveries of one test: a later batch lands on the levels the earlier ones left. A listener
 * on the model counts change records, which shows whether a batch touched more rows than it had
 * to.
 */
#include "qv_orbisk/widgets/trade_matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/widgets/memory_record_backend.h"
#include "qv_orbisk/widgets/report_items_fixture.h"

namespace widget {
namespace {

using Trade = data_module::TimeSalesRecord;
using M = TradeMatrix;

// Type 2 counts as buy-up, so a test that ignores types gets its whole volume in one bucket.
Trade MakeTrade(double price, double volume, int type = 2) {
  Trade t;
  t.price = price;
  t.volume = volume;
  t.type = type;
  return t;
}

// Counts what the model tells, kind by kind.
struct ChangeCounter : ReportDataModel::ChangeListener {
  void on_data_changed(const ReportDataModel&, const ReportDataModel::Changes& changes) override {
    for (const ReportChangeRecord& c : changes) ++kinds[c.kind];
  }
  // The record kind is the index, so the array must have a slot for the highest kind. The counts
  // run on through a test and are not reset between deliveries.
  int kinds[4] = {0, 0, 0, 0};
};

class TradeMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override { model.add_listener(&counter); }
  // Members die in reverse order, counter before model, so the listener is taken off while both
  // still exist.
  void TearDown() override { model.remove_listener(&counter); }
  void Deliver(const M::Trades& trades, int kind = M::kBatch) {
    matrix.OnData(trades.begin(), trades.end(), kind, model);
  }
  std::vector<double> Prices() const {
    std::vector<double> prices;
    for (const auto& row : model.rows()) prices.push_back(cell_value_as_double(row[M::kPrice]));
    return prices;
  }
  // The trade count is held as an integer and the other items read here as doubles, so the
  // accessor has to follow the column.
  double Cell(int row, int item) const {
    const CellValue& v =
        model.rows()[static_cast<std::size_t>(row)][static_cast<std::size_t>(item)];
    return item == M::kTrades ? static_cast<double>(cell_value_as_int64(v))
                              : cell_value_as_double(v);
  }

  ReportDataModel model{M::kColumnCount};
  ChangeCounter counter;
  M matrix;
};

TEST_F(TradeMatrixTest, PricesAreKeyedAtTenThousandthsRoundedHalfAwayFromZero) {
  struct Case {
    double price;
    std::int64_t key;
  };
  // 1.23005 is 12300.5 ten-thousandths and rounds up to 12301, and its negative goes to -12301;
  // 1.23004999 falls just short of the half and stays at 12300.
  for (const Case& c : std::vector<Case>{{1.23, 12300},
                                         {1.2300004, 12300},
                                         {1.23005, 12301},
                                         {1.23004999, 12300},
                                         {0.00005, 1},
                                         {-1.23005, -12301},
                                         {0, 0},
                                         {123.4567, 1234567}}) {
    EXPECT_EQ(M::PriceKey(c.price), c.key) << c.price;
  }
  // The first two prices share key 12300, hence one row with 10 + 20 = 30 and two trades. The
  // third shows as 1.2301, the rounded key and not the price delivered.
  Deliver({MakeTrade(1.23, 10), MakeTrade(1.2300004, 20), MakeTrade(1.23005, 5)});
  ASSERT_EQ(model.row_count(), 2u);
  EXPECT_EQ(Prices(), (std::vector<double>{1.2301, 1.23}));
  EXPECT_DOUBLE_EQ(Cell(1, M::kTotal), 30);
  EXPECT_DOUBLE_EQ(Cell(1, M::kTrades), 2);
}

TEST_F(TradeMatrixTest, VolumesGoIntoTheBucketOfTheirTradeType) {
  // Types 3 and 15 both count as mid, 30 + 40 = 70, and type 7 ends up among the others.
  Deliver({MakeTrade(1.0, 10, 1), MakeTrade(1.0, 20, 2), MakeTrade(1.0, 30, 3),
           MakeTrade(1.0, 40, 15), MakeTrade(1.0, 50, 7)});
  ASSERT_EQ(model.row_count(), 1u);
  EXPECT_DOUBLE_EQ(Cell(0, M::kSellDown), 10);
  EXPECT_DOUBLE_EQ(Cell(0, M::kBuyUp), 20);
  EXPECT_DOUBLE_EQ(Cell(0, M::kMid), 70);
  EXPECT_DOUBLE_EQ(Cell(0, M::kOthers), 50);
  EXPECT_DOUBLE_EQ(Cell(0, M::kTotal), 150);
  EXPECT_DOUBLE_EQ(Cell(0, M::kTrades), 5);
  // Price 2.0 is above 1.0, so the new level becomes row 0 and the cells below are read from it.
  Deliver(
      {MakeTrade(2.0, 1, 4), MakeTrade(2.0, 2, 5), MakeTrade(2.0, 3, 6), MakeTrade(2.0, 4, 14)});
  EXPECT_DOUBLE_EQ(Cell(0, M::kPreOpen), 1);
  EXPECT_DOUBLE_EQ(Cell(0, M::kPreClose), 2);
  EXPECT_DOUBLE_EQ(Cell(0, M::kUnknown), 3);
  EXPECT_DOUBLE_EQ(Cell(0, M::kTradeCancel), 4);
  EXPECT_DOUBLE_EQ(Cell(0, M::kOthers), 0);
}

TEST_F(TradeMatrixTest, RowsRunFromTheHighestPriceAndABatchChangesOnlyWhatItTouched) {
  Deliver({MakeTrade(1.20, 10), MakeTrade(1.25, 10), MakeTrade(1.22, 10)});
  EXPECT_EQ(Prices(), (std::vector<double>{1.25, 1.22, 1.20}));
  // The first delivery has already inserted rows, so later counts are compared with these starting
  // values.
  const int inserts = counter.kinds[ReportChangeRecord::kInsert];
  const int removes = counter.kinds[ReportChangeRecord::kRemove];
  // One more trade at a known price: one row updated; a new price: one row in.
  Deliver({MakeTrade(1.22, 5)});
  EXPECT_EQ(counter.kinds[ReportChangeRecord::kUpdate], 1);
  Deliver({MakeTrade(1.21, 5)});
  EXPECT_EQ(counter.kinds[ReportChangeRecord::kInsert], inserts + 1);
  EXPECT_EQ(counter.kinds[ReportChangeRecord::kRemove], removes);
  EXPECT_EQ(Prices(), (std::vector<double>{1.25, 1.22, 1.21, 1.20}));
  EXPECT_DOUBLE_EQ(Cell(1, M::kTotal), 15);
  // A trade without a price forms its own level, shown with the marker.
  Deliver({MakeTrade(0, 7)});
  // The marker is the largest number in the column, yet its row comes last: the order follows the
  // price of 0, not the number shown.
  EXPECT_DOUBLE_EQ(Prices().back(), 899999999.0);
}

TEST_F(TradeMatrixTest, ACompleteSetReplacesTheLevelsBatchesOnlyAdd) {
  Deliver({MakeTrade(1.0, 10), MakeTrade(2.0, 10)});
  Deliver({MakeTrade(3.0, 10)});
  EXPECT_EQ(model.row_count(), 3u);
  Deliver({MakeTrade(5.0, 1), MakeTrade(4.0, 2)}, M::kComplete);
  EXPECT_EQ(Prices(), (std::vector<double>{5.0, 4.0}));
  // The 10s of the replaced levels no longer count, and the last price is that of the last trade
  // delivered, not the highest.
  EXPECT_EQ(matrix.largest_volume(), 2);
  EXPECT_DOUBLE_EQ(matrix.last_price(), 4.0);
  M::Trades more{MakeTrade(9.0, 1)};
  // Neither kind adds a level: 9.0 never appears and the two rows stay.
  matrix.OnData(more.begin(), more.end(), M::kUpdated, model);
  matrix.OnData(more.begin(), more.end(), M::kDeleted, model);
  EXPECT_EQ(model.row_count(), 2u);
}

TEST_F(TradeMatrixTest, TheMarkTintsTheLastDonePriceOrEveryLargestTotal) {
  Deliver({MakeTrade(1.0, 300), MakeTrade(2.0, 100), MakeTrade(3.0, 300), MakeTrade(2.0, 50)});
  // Rows: 3.0 (300), 2.0 (150), 1.0 (300).
  auto marked = [&] {
    std::vector<int> rows;
    // Starts one below the first row and ends one past the last, so rows outside the model are
    // shown to be unmarked too.
    for (int r = -1; r <= static_cast<int>(model.row_count()); ++r) {
      if (matrix.IsMarked(model, r)) rows.push_back(r);
    }
    return rows;
  };
  EXPECT_EQ(matrix.mark_mode(), M::kMarkLastDone);
  // The last trade delivered was at 2.0, which is row 1. In the other mode rows 0 and 2 tie at 300
  // and both are marked.
  EXPECT_EQ(marked(), std::vector<int>{1});
  matrix.set_mark_mode(M::kMarkSignificant);
  EXPECT_EQ(marked(), (std::vector<int>{0, 2}));
  matrix.set_mark_mode(0);
  EXPECT_TRUE(marked().empty());
}

TEST_F(TradeMatrixTest, ColumnsCarryTheDecimalsAndMarketFiveCallsMidSL) {
  // Captions are looked up by item number, so this also pins the column order to the item order.
  for (int market : {0, 5}) {
    MemoryRecordBackend backend;
    ReportCtrlBase grid("TSMList", backend);
    M::AddColumns(grid, 2, 1, market);
    ASSERT_EQ(backend.ColumnCaptions().size(), 11u);
    EXPECT_EQ(backend.ColumnCaptions()[M::kMid], market == 5 ? "SL" : "Mid");
    EXPECT_EQ(backend.ColumnCaptions()[M::kTradeCancel], "Trade Cancel");
    EXPECT_TRUE(grid.GetColumn(M::kPrice)->sortable);
    EXPECT_FALSE(grid.GetColumn(M::kTotal)->sortable);
    EXPECT_TRUE(grid.GetColumn(M::kTotal)->summary);
    EXPECT_FALSE(grid.GetColumn(M::kPrice)->summary);
  }
}

}  // namespace
}  // namespace widget
