// The grids of the options pages, and what they share: fixed columns over the rows of
// their page model, cells edited in place and relayed to the model by the
// row they were begun in, and the owner told whether an entry was taken, so
// that it can say under the grid what is accepted.
#pragma once

#include <functional>
#include <string>

#include "qv_orbisk/options/currency_options_model.h"
#include "qv_orbisk/options/market_options_model.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

class COptionsListCtrl : public ReportCtrl, public ReportCellEventListener {
 public:
  COptionsListCtrl(std::string settings_name, ReportDataModel& rows);
  ~COptionsListCtrl() override;

  // After each committed entry: whether it was taken.
  std::function<void(bool taken)> on_edit_result;

 protected:
  // Called by OnInitControl once the columns are in: the header's gestures
  // off, the columns fitted, then the model's rows and the cell events
  // heard. The rows show from the model's next Populate on.
  void ListenToRows(const char* label);
  void TellResult(bool taken) const {
    if (on_edit_result) on_edit_result(taken);
  }

 private:
  ReportDataModel& rows_;
  bool listening_ = false;
};

// The currency page's grid: each exchange rate the page shows as its from
// code, to code and rate, the rate edited in place.
class CCurrencyListCtrl : public COptionsListCtrl {
 public:
  static constexpr const char* kSettingsName = "CurrencyList";
  explicit CCurrencyListCtrl(qv2::CurrencyOptionsModel& model);
  bool OnInitControl() override;
  // A rate typed into a row.
  void on_cell_value_changed(int row, int column, const std::string& text) override;

 private:
  qv2::CurrencyOptionsModel& model_;
};

// The market page's grid: whether each market is active (a box the user
// ticks), its name and its unit size, edited in place.
class CMarketListCtrl : public COptionsListCtrl {
 public:
  explicit CMarketListCtrl(qv2::MarketOptionsModel& model);
  static constexpr const char* kSettingsName = "MarketList";
  bool OnInitControl() override;
  // A tick in "Active"; a unit size typed in.
  void on_cell_check(int row, int column) override;
  void on_cell_value_changed(int row, int column, const std::string& text) override;

 private:
  qv2::MarketOptionsModel& model_;
};

}  // namespace widget
