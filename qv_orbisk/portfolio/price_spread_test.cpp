/*
 * Checks the tick stepping on its own and then the whole price table against figures worked out by
 * hand. The table tests share a fixture with its own currency manager, so a rate added in one test
 * reaches neither the others nor the program's manager. The commission option, by contrast, is
 * global to the process, and a scope guard sets it and puts it back.
 */
#include "qv_orbisk/portfolio/price_spread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/portfolio/broker_base.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/portfolio_test_fixture.h"
#include "qv_orbisk/session/user_options.h"

namespace {

using portfolio_testing::make_transaction;

// A partial tick counts as a whole step: 2.013 down two goes to 2.01 and then to 2.0. The last two
// cases show that StepPrice itself does not stop at zero; leaving such prices out is the work of
// Compute.
TEST(StepPrice, TicksOfBothTablesAcrossTheBandEdges) {
  struct Case {
    double price;
    int ticks;
    int market;
    double expected;
  };
  const Case cases[] = {
      // Rounding to 0.001 (1.2345 is just below its half in binary).
      {1.234, 0, qv::SI, 1.234}, {1.2344, 0, qv::SI, 1.234}, {1.2346, 0, qv::MY, 1.235},
      {1.2345, 0, qv::SI, 1.234},
      // Other markets: 0.001 below 0.20, 0.005 to 2.00, 0.01 above.
      {0.2, 1, qv::SI, 0.205}, {0.2, -1, qv::SI, 0.199}, {0.203, 1, qv::SI, 0.205},
      {0.203, -1, qv::SI, 0.2}, {2.0, -2, qv::SI, 1.99}, {1.995, 1, qv::SI, 2.0},
      {2.0, 1, qv::SI, 2.01}, {0.15, 3, qv::HK, 0.153}, {0.198, 3, qv::SI, 0.205},
      {2.013, -2, qv::SI, 2.0}, {5.0, 10, qv::SI, 5.1},
      // Malaysia: 0.005 to 1.00, 0.01 to 10.00, 0.02 to 100.00, 0.10 above.
      {1.0, -1, qv::MY, 0.995}, {1.0, 1, qv::MY, 1.01}, {10.0, 1, qv::MY, 10.02},
      {10.0, -1, qv::MY, 9.99}, {100.0, 1, qv::MY, 100.1}, {100.0, -1, qv::MY, 99.98},
      {0.997, 1, qv::MY, 1.0}, {0.2, 1, qv::MY, 0.205}, {0.203, -1, qv::MY, 0.2},
      {99.99, 1, qv::MY, 100.0}, {100.05, -1, qv::MY, 100.0},
      // Down to and below nothing.
      {0.001, -1, qv::SI, 0.0}, {0.002, -3, qv::SI, -0.001},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(StepPrice(c.price, c.ticks, c.market), c.expected)
        << c.price << " " << c.ticks << " on " << c.market;
}

// Sets the global option for one scope and restores the value found at construction. Guards may be
// nested: they end in reverse order, so the inner one brings back the outer one's setting and the
// outer one the original.
class ScopedCommissionOption {
 public:
  explicit ScopedCommissionOption(bool on)
      : saved_(OptionManagerImpl::instance().IsCommissionInUnrealizePL()) {
    OptionManagerImpl::instance().SetCommissionInUnrealizePL(on ? 1 : 0);
  }
  ~ScopedCommissionOption() { OptionManagerImpl::instance().SetCommissionInUnrealizePL(saved_ ? 1 : 0); }

 private:
  bool saved_;
};

class PriceSpreadTest : public ::testing::Test {
 protected:
  PriceSpreadTest() {
    // Codes beginning with "US" count as US dollars and the rest as Singapore dollars, so the
    // default D05.SI needs no rate while USX.SI does.
    currencies_.SetCurrencyTextSource([](const std::string& code) {
      return code.rfind("US", 0) == 0 ? std::string("USD") : std::string("SGD");
    });
  }
  void add_rate(const char* letter, double rate) {
    std::deque<data_module::CurrencyRecord> records{{letter, "", rate, true}};
    currencies_.on_records(records.begin(), records.end(), data_module::kNewRecords);
  }
  // Takes a new table each time, since Compute overwrites the row count it was asked for.
  PriceSpreadTable compute(int rows, const data_module::Transaction& position, double base,
                           std::shared_ptr<CBrokerBase> broker) {
    PriceSpreadTable table;
    table.SetRowCount(rows);
    table.Compute(position, base, broker, &currencies_);
    return table;
  }
  static std::vector<double> prices(const PriceSpreadTable& table) {
    std::vector<double> column;
    for (int r = 0; r < table.GetRowCount(); ++r) column.push_back(table.GetCell(r, 0));
    return column;
  }

  CCurrencyManager currencies_;
};

// Row 0 by hand: 10,000 at 1.02 is 10,200; 0.275% of that is 28.05, the two small charges add
// 3.315 and 0.765, and 1.07 times the sum is 34.3791. Against a cost of 10,030 the gain is
// 135.6209.
TEST_F(PriceSpreadTest, EachRowIsTheSaleAtThatPriceWithTheBrokersFee) {
  ScopedCommissionOption on(true);
  const auto broker = std::make_shared<SGXBrokerBase>();
  // 10,000 shares bought at 1.00 for a fee of 30.
  const auto position = make_transaction(1, 0, 1'600'000'000, 10'000, 1.0, 30.0);
  const PriceSpreadTable table = compute(10, position, 1.0, broker);
  ASSERT_EQ(table.GetRowCount(), 10);
  EXPECT_FALSE(table.IsUnconverted());
  const double expected_prices[] = {1.02, 1.015, 1.01, 1.005, 1.0,
                                    0.995, 0.99, 0.985, 0.98, 0.975};
  const double cost = 10'000 * 1.0 + 30.0;
  for (int r = 0; r < 10; ++r) {
    SCOPED_TRACE(r);
    const double p = expected_prices[r];
    const double value = 10'000 * p;
    // The minimum of 25 does not decide any row here: even the lowest value, 9,750, gives 26.81.
    double commission = std::max(25.0, value * 0.00275);  // the Singapore schedule by hand
    commission = (commission + value * 0.000325 + value * 0.000075) * 1.07;
    const double gain = value - commission - cost;
    EXPECT_DOUBLE_EQ(table.GetCell(r, PriceSpreadTable::kSellPrice), p);
    EXPECT_NEAR(table.GetCell(r, PriceSpreadTable::kSellCommission), commission, 1e-9);
    EXPECT_NEAR(table.GetCell(r, PriceSpreadTable::kSellValue), value, 1e-9);
    EXPECT_NEAR(table.GetCell(r, PriceSpreadTable::kSellProceeds), value - commission, 1e-9);
    EXPECT_NEAR(table.GetCell(r, PriceSpreadTable::kGain), gain, 1e-9);
    EXPECT_NEAR(table.GetCell(r, PriceSpreadTable::kGainPercent), gain / cost * 100, 1e-9);
  }
  EXPECT_EQ(table.GetCell(10, 0), 0.0);  // nothing behind the rows filled

  // Without the option no commission is counted.
  ScopedCommissionOption off(false);
  const PriceSpreadTable plain = compute(4, position, 1.0, broker);
  for (int r = 0; r < plain.GetRowCount(); ++r) {
    EXPECT_EQ(plain.GetCell(r, PriceSpreadTable::kSellCommission), 0.0);
    EXPECT_DOUBLE_EQ(plain.GetCell(r, PriceSpreadTable::kSellValue),
                     plain.GetCell(r, PriceSpreadTable::kSellProceeds));
  }
}

// The fee plays no part in these cases; what counts is how the rows split around the base when
// their number is odd, even, zero or beyond the limit.
TEST_F(PriceSpreadTest, RowsRunFromAboveTheBaseToBelowIt) {
  const auto broker = std::make_shared<OverseasBrokerBase>();
  const auto position = make_transaction(1, 0, 1'600'000'000, 100, 0.5, 0.0);
  struct Case {
    int rows;
    double base;
    std::vector<double> prices;
  };
  const Case cases[] = {
      {1, 0.2, {0.199}},                     // one row: one tick below
      {2, 0.2004, {0.2, 0.199}},             // the base (rounded) and one below
      {3, 2.0, {2.0, 1.995, 1.99}},
      {4, 2.0, {2.01, 2.0, 1.995, 1.99}},    // the larger tick above the edge
      {10, 0.003, {0.007, 0.006, 0.005, 0.004, 0.003, 0.002, 0.001}},  // none at 0 or below
      {0, 1.0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(prices(compute(c.rows, position, c.base, broker)), c.prices) << c.rows << " " << c.base;

  PriceSpreadTable table;
  table.SetRowCount(5000);
  EXPECT_EQ(table.GetRowCount(), PriceSpreadTable::kMaxRows);
  table.Compute(position, 50.0, broker, &currencies_);
  EXPECT_EQ(table.GetRowCount(), PriceSpreadTable::kMaxRows);
  // With 1000 rows the ticks run from 499 to -500. Prices from 54.99 down to 45.00 stay in the
  // band with the 0.01 tick, so plain multiplication gives both ends.
  EXPECT_DOUBLE_EQ(table.GetCell(0, 0), 50.0 + 499 * 0.01);
  EXPECT_DOUBLE_EQ(table.GetCell(999, 0), 50.0 - 500 * 0.01);
  table.SetRowCount(-3);
  EXPECT_EQ(table.GetRowCount(), 0);
}

// The set refuses a transaction without a price and stays empty, yet the price ladder is still
// filled. The gain percentage is a ratio, so the test insists on 0 and not a NaN.
TEST_F(PriceSpreadTest, AnInvalidPositionGivesPricesOnly) {
  const auto position = make_transaction(1, 0, 1'600'000'000, 100, 0.0, 0.0);  // no price
  const PriceSpreadTable table = compute(3, position, 1.0, std::make_shared<SGXBrokerBase>());
  ASSERT_EQ(table.GetRowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_GT(table.GetCell(r, 0), 0.0);
    for (int c = 1; c < PriceSpreadTable::kColumns; ++c) {
      EXPECT_EQ(table.GetCell(r, c), 0.0) << r << " " << c;
      EXPECT_FALSE(std::isnan(table.GetCell(r, c)));
    }
  }
}

TEST_F(PriceSpreadTest, AMissingRateLeavesTheRowsUnconverted) {
  ScopedCommissionOption off(false);
  const auto broker = std::make_shared<OverseasBrokerBase>();
  const auto position = make_transaction(1, 0, 1'600'000'000, 100, 2.0, 0.0, {}, "USX.SI");
  EXPECT_TRUE(compute(2, position, 2.0, broker).IsUnconverted());  // no rate for USD yet
  add_rate("U", 1.35);
  const PriceSpreadTable table = compute(2, position, 2.0, broker);
  EXPECT_FALSE(table.IsUnconverted());
  // Two rows start at the base itself, so row 0 is 100 shares at 2.00 times 1.35, or 270.
  EXPECT_NEAR(table.GetCell(0, PriceSpreadTable::kSellValue), 100 * 2.0 * 1.35, 1e-9);
}

}  // namespace
