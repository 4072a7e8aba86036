// The grids of the options pages, and what they share: fixed columns over the rows of
// their page model, cells edited in place and relayed to the model by the
// row they were begun in, and the owner told whether an entry was taken, so
// that it can say under the grid what is accepted.
#pragma once

#include <functional>
#include <string>

#include "qv_orbisk/options/currency_options_model.h"
#include "qv_orbisk/options/market_options_model.h"
#include "qv_orbisk/options/volume_distribute_options_model.h"
#include "qv_orbisk/widgets/report_data_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

class COptionsListCtrl : public ReportCtrl, public ReportCellEventListener {
 public:
  // `refocus_message`: the grid's own message that focuses the edited row
  // again once the repopulation an edit caused has been applied.
  COptionsListCtrl(std::string settings_name, ReportDataModel& rows, unsigned refocus_message);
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
  // After an edit of the row: the rows its repopulation rebuilt are in the
  // grid only once the changes queued before are applied, so the focus
  // comes back to it by a message posted behind them.
  void RefocusRow(int row);

 private:
  ReportDataModel& rows_;
  unsigned refocus_message_;
  bool listening_ = false;
};

// The currency page's grid: each exchange rate the page shows as its from
// code, to code and rate, the rate edited in place.
class CCurrencyListCtrl : public COptionsListCtrl {
 public:
  static constexpr const char* kSettingsName = "CurrencyList";
  static constexpr unsigned kRefocusMessage = 8024;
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
  static constexpr unsigned kRefocusMessage = 8034;
  bool OnInitControl() override;
  // A tick in "Active"; a unit size typed in.
  void on_cell_check(int row, int column) override;
  void on_cell_value_changed(int row, int column, const std::string& text) override;

 private:
  qv2::MarketOptionsModel& model_;
};

// The volume-distribution page's grid: each currency's three thresholds,
// all edited in place; the currency of a row past the ten built-in ones is
// chosen from a drop-down of the currencies without a row.
class CVolumeDistributeListCtrl : public COptionsListCtrl {
 public:
  static constexpr const char* kSettingsName = "VolumeDistributeList";
  static constexpr unsigned kRefocusMessage = 8026;
  using Outcome = qv2::VolumeDistributeOptionsModel::Outcome;

  explicit CVolumeDistributeListCtrl(qv2::VolumeDistributeOptionsModel& model);
  bool OnInitControl() override;
  // A currency picked or a threshold typed into a row.
  void on_cell_value_changed(int row, int column, const std::string& text) override;
  // The currency cells of the built-in rows stay shut, asked at each edit.
  bool CanEditCell(int row, int column) const override;
  // The drop-down offers the model's currencies as they are now: after a
  // row was added or removed, or the defaults restored.
  void RefreshChoices();

  // After each committed entry: what came of it (the box to show, the note
  // under the grid).
  std::function<void(const Outcome& outcome)> on_outcome;

 private:
  qv2::VolumeDistributeOptionsModel& model_;
};

}  // namespace widget
