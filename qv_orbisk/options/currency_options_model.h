// What the currency page of the options sheet does, without a window: the
// exchange rates of the currency manager shown as rows of a grid model (the
// zero rates and those from Singapore dollars left out) and a rate edit
// stored into the manager's entry the row shows at once. OK and Cancel add
// nothing: an override holds until the server sends that currency's rate.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2 {

class CurrencyOptionsModel {
 public:
  // The grid's cells, by item index: from code, to code, the rate (double).
  enum Cell { kFrom = 0, kTo = 1, kRate = 2, kCellCount = 3 };
  // Said under the grid when an entry is refused.
  static constexpr const char* kRateNote = "An exchange rate is a number above 0.";

  explicit CurrencyOptionsModel(CCurrencyManager& manager) : manager_(manager) {}

  // The rows for the manager's rates as they are now, unchanged leading
  // rows kept.
  void Populate();
  widget::ReportDataModel& Rows() { return rows_; }
  // The manager's entry that a row shows; npos for none.
  std::size_t EntryOfRow(int row) const;

  // An edit committed in a row's cell (the row and column the edit names):
  // a rate taken when it is a finite number above 0 (read as the leading
  // number of the text), stored unrounded; anything else is refused and the
  // row shows the old rate again. False when refused (or not a rate cell).
  bool EditCell(int row, int column, std::string_view text);

  // A rate as typed: its leading number when finite and above 0 (and not
  // below the system's zero test, 1e-8); 0 for another ("abc", "0", "-1",
  // "1e400", "inf").
  static double ParseRate(std::string_view text);
  // A rate as the grid shows it: four decimals.
  static std::string ShownRate(double rate);

 private:
  CCurrencyManager& manager_;
  std::vector<std::size_t> entries_;  // the manager's index of each row
  widget::ReportDataModel rows_{kCellCount};
};

}  // namespace qv2
