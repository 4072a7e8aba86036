// What a position would bring if sold at each of the prices a few ticks
// above and below a base price, stepped on the exchanges' tick table
// (qv_orbisk/common/price_ticks.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "qv_orbisk/datacache/account_records.h"

class CBrokerBase;
class CCurrencyManager;

// The price moved by `ticks` ticks (up when positive, down when negative) on
// the market's tick table, after rounding it to 0.001. At a band edge the
// smaller tick applies downwards and the larger one upwards.
double StepPrice(double price, int ticks, int market);

class PriceSpreadTable {
 public:
  static constexpr int kMaxRows = 1000;
  static constexpr int kColumns = 6;
  // The six values of a row, in order.
  enum Column {
    kSellPrice = 0,
    kSellCommission = 1,
    kSellValue = 2,     // before commission
    kSellProceeds = 3,  // after commission
    kGain = 4,
    kGainPercent = 5,
  };

  PriceSpreadTable();

  // The most rows the next Compute fills, kept within 0..kMaxRows.
  void SetRowCount(int rows);
  // Before Compute the rows asked for; after it the rows filled.
  int GetRowCount() const noexcept { return rows_; }
  // 0 outside the table.
  double GetCell(int row, int column) const;
  // The position's currency has no exchange rate into its market's
  // currency yet: the rows' value, commission and gain figures are not
  // converted and are to be shown as "-".
  bool IsUnconverted() const noexcept { return unconverted_; }

  // Fills the rows from n / 2 - 1 ticks above the base price down to n - n / 2
  // ticks below it (n the row count asked for), each valued as if the
  // position were sold there with the broker's fees; steps that reach 0 or
  // below give no row. Rates come from `currencies`, or the program's
  // currency manager when none.
  void Compute(const data_module::Transaction& position, double base_price,
               const std::shared_ptr<CBrokerBase>& broker,
               const CCurrencyManager* currencies = nullptr);

 private:
  std::array<double, kMaxRows * kColumns> values_;
  int rows_ = 0;
  bool unconverted_ = false;
};
