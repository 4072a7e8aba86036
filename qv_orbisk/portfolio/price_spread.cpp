/*
 * Values one position as if it were sold at a ladder of prices around a base price. Compute puts
 * the position into a set of its own, steps the base with StepPrice and lets a fresh statistics
 * object work out each row. The row count is both request and result, so SetRowCount has to come
 * before each Compute.
 */
#include "qv_orbisk/portfolio/price_spread.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/price_ticks.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/transaction_sets.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"

double StepPrice(double price, int ticks, int market) {
  // Thousandths in 64 bits, so that no price overflows the arithmetic.
  auto b = static_cast<std::int64_t>((price + 0.0005) * 1000);
  const bool up = ticks > 0;
  // Each step lands on a multiple of the tick, so a price between two ticks spends its first step
  // reaching one: 0.203 goes up to 0.205 and down to 0.2. The tick is looked up anew each time
  // because a step may cross a band edge.
  for (int i = std::abs(ticks); i > 0; --i) {
    const std::int64_t tick = qv2::tick_thousandths(market, {}, b, up);
    const std::int64_t r = ((b % tick) + tick) % tick;
    if (up)
      b += tick - r;
    else
      b -= r != 0 ? r : tick;
  }
  return static_cast<double>(b) / 1000.0;
}

PriceSpreadTable::PriceSpreadTable() { values_.fill(0); }

void PriceSpreadTable::SetRowCount(int rows) { rows_ = std::clamp(rows, 0, kMaxRows); }

double PriceSpreadTable::GetCell(int row, int column) const {
  if (row < 0 || row >= kMaxRows || column < 0 || column >= kColumns) return 0;
  return values_[static_cast<std::size_t>(row * kColumns + column)];
}

void PriceSpreadTable::Compute(const data_module::Transaction& position, double base_price,
                               const std::shared_ptr<CBrokerBase>& broker,
                               const CCurrencyManager* currencies) {
  const int asked = rows_;
  values_.fill(0);
  rows_ = 0;
  SimpleTransactions set;
  set.Add(position);  // an invalid position leaves the set empty
  const CCurrencyManager& rates = currencies ? *currencies : CCurrencyManager::instance();
  const OptionalRate rate = rates.GetExchangeRate(position.code);
  unconverted_ = !rate.has_value();
  const int market = qv::market_of_instrument(position.code);
  const TimeRange whole = make_whole_time_range();
  const std::int64_t now = std::time(nullptr);

  // Ten rows run from 4 ticks above the base to 5 below.
  const int highest = asked / 2 - 1;
  for (int i = 0; i < asked; ++i) {
    const double price = StepPrice(base_price, highest - i, market);
    if (!(price > 0)) continue;
    CustomTransactionStatistics statistics;
    statistics.SetCode(position.code);
    statistics.SetBroker(broker);
    set.attach(&statistics);
    statistics.AddPricePoint(now, price);
    statistics.AddExchangeRatePoint(now, rate);
    const StatisticsGroup open = statistics.GetOpenPosition(whole);
    // The statistics object ends with this pass, so the set must let go of it first; `open` is a
    // copy and stays valid.
    set.detach(&statistics);
    double* row = &values_[static_cast<std::size_t>(rows_ * kColumns)];
    row[kSellPrice] = price;
    row[kSellCommission] = open.sell_commission;
    row[kSellValue] = open.value + open.sell_commission;
    row[kSellProceeds] = open.value;
    row[kGain] = open.gain;
    row[kGainPercent] = open.gain_ratio * 100;
    ++rows_;
  }
}
