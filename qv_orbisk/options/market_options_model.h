// What the market page of the options sheet does, without a window: a copy
// of the market table the user edits (which markets are active, each one's
// unit size), shown as rows of a grid model, handed back whole at OK. The
// built-in "WORLD" entry (market 3) is not shown and goes back unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2 {

class MarketOptionsModel {
 public:
  // The grid's cells, by item index.
  enum Cell { kActive = 0, kMarketId = 1, kMarket = 2, kUnit = 3, kCellCount = 4 };
  static constexpr int kHiddenMarket = 3;
  static constexpr int kLargestUnit = 1'000'000;
  // Said under the grid when an entry is refused.
  static constexpr const char* kUnitNote = "A unit size is a whole number from 1 to 1000000.";

  explicit MarketOptionsModel(std::vector<MarketInfo> markets);

  // The rows for the working copy, unchanged leading rows kept.
  void Populate();
  widget::ReportDataModel& Rows() { return rows_; }
  const std::vector<MarketInfo>& Markets() const { return markets_; }

  // A click in the "Active" column of a row: its flag flips. False for a
  // row or column that has none.
  bool Toggle(int row, int column);
  // An edit committed in a row's cell (the row and column the edit names):
  // a unit size read as its leading whole number, taken when it is from 1
  // to kLargestUnit; anything else is refused and the row shows its old
  // value again. False when refused (or not a unit cell).
  bool EditCell(int row, int column, std::string_view text);
  // The built-in table in place of the edits; nothing is stored.
  void RestoreDefaults(std::vector<MarketInfo> defaults);

  // At OK: the whole copy, the hidden entry among it, into the settings.
  void Apply(MarketSettings& settings) const { settings.set_markets(markets_); }

  // A unit size as typed: its leading whole number within the range; 0
  // when it has none, is out of range (overflow among it) or is the start
  // of a number of another form ("2.5", "1e400").
  static int ParseUnit(std::string_view text);

 private:
  // The working-copy entry the row shows; null for none.
  MarketInfo* EntryOfRow(int row);

  std::vector<MarketInfo> markets_;
  widget::ReportDataModel rows_{kCellCount};
};

}  // namespace qv2
