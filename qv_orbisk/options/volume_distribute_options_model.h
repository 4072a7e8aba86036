// What the volume-distribution page of the options sheet does, without a
// window: the manager's thresholds per currency as grid rows, the currencies
// not yet listed offered for new rows, and each add, remove, restore, edit
// and colour change made in the manager at once (OK and Cancel add nothing),
// its listeners told 0 after a colour, 1 after thresholds or a currency.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/portfolio/volume_distribute.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2 {

class VolumeDistributeOptionsModel {
 public:
  // The grid's cells, by item index: the currency code, Value1..3 (doubles).
  enum Cell { kCurrency = 0, kValue1 = 1, kValue2 = 2, kValue3 = 3, kCellCount = 4 };
  // The leading rows (the built-in currencies) whose currency is fixed and
  // which cannot be removed.
  static constexpr int kProtectedRows = 10;

  // The message boxes the page keeps.
  static constexpr const char* kNoCurrencyLeft = "No more currency available!";
  static constexpr const char* kProtectedRow = "Default Currency cannot be removed!";
  static constexpr const char* kValue1Order = "Value1 must be less than Value2!";
  static constexpr const char* kValue2Order =
      "Value1 must be less than Value2 and Value2 must be less than Value3!";
  static constexpr const char* kValue3Order = "Value3 must be greater than Value2!";
  // The notes under the grid for a refused entry.
  static constexpr const char* kValueNote = "A threshold is a number above 0.";
  static constexpr const char* kCurrencyNote =
      "The currency is one of the choices offered; that of the first ten rows is fixed.";

  // What came of an action: whether the manager's items changed, and the
  // message box or the note under the grid that says why not (each empty
  // when none).
  struct Outcome {
    bool changed = false;
    std::string box;
    std::string note;
  };

  explicit VolumeDistributeOptionsModel(CVolumeDistributeManager& manager);

  // The rows for the manager's items, unchanged leading rows kept.
  void Populate();
  widget::ReportDataModel& Rows() { return rows_; }
  // The currencies without an item, offered for new rows: the currency
  // table's order at first, a removed or replaced one at the end.
  const std::vector<CurrencyPair>& Available() const { return available_; }
  // The codes of the "Currency" column's drop-down.
  std::vector<std::string> CurrencyChoices() const;
  // Whether a row's currency may be changed (not one of the protected rows),
  // asked at every edit so a repopulation cannot lose the lock.
  static bool IsCurrencyEditable(int row) { return row >= kProtectedRows; }

  // A row for the first available currency with the default thresholds.
  Outcome AddCurrency();
  // The row's item removed and its currency offered again; a protected
  // row is refused, row -1 (none chosen) does nothing.
  Outcome RemoveCurrency(int row);
  // One item per built-in currency with its default thresholds, every other
  // currency offered again; the listeners told 1. Colours untouched.
  void RestoreDefaults();
  // An edit committed in a row's cell (the row and column the edit names):
  // a currency one of the choices, or a threshold (a finite number above 0)
  // keeping Value1 < Value2 < Value3. The listeners are told 1 for an edit
  // of a row there is, taken or not; the row shows what the manager holds.
  Outcome EditCell(int row, int column, std::string_view text);
  // A colour button's colour: entry `index` (0..3) of "VolumeColors" or,
  // with `trade_summary`, of "TradeSummaryColors"; the listeners told 0.
  void SetColour(bool trade_summary, int index, VolumeColor colour);

  // A threshold as typed: its leading number when finite and above 0; 0 for
  // another ("abc", "0", "-1", "1e400", "inf").
  static double ParseThreshold(std::string_view text);

 private:
  void ComputeAvailable();

  CVolumeDistributeManager& manager_;
  std::vector<CurrencyPair> available_;
  widget::ReportDataModel rows_{kCellCount};
};

}  // namespace qv2
