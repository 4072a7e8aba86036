// The grid of the currency page of the options sheet: each exchange rate
// the page shows as its from code, to code and rate, the rate edited in
// place. The rules are the page model's; the grid relays each committed edit
// by the row it was begun in and tells its owner whether the rate was taken,
// so that the owner can say under the grid what is accepted.
#pragma once

#include <functional>
#include <string>

#include "qv_orbisk/options/currency_options_model.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

class CCurrencyListCtrl : public ReportCtrl, public ReportCellEventListener {
 public:
  static constexpr const char* kSettingsName = "CurrencyList";

  explicit CCurrencyListCtrl(qv2::CurrencyOptionsModel& model);
  ~CCurrencyListCtrl() override;

  // The columns, then listening to the model's rows: the rows show from the
  // model's next Populate on.
  bool OnInitControl() override;

  // ReportCellEventListener: a rate typed into a row.
  void on_cell_value_changed(int row, int column, const std::string& text) override;
  // After each committed rate: whether it was taken.
  std::function<void(bool taken)> on_edit_result;

 private:
  qv2::CurrencyOptionsModel& model_;
  bool listening_ = false;
};

}  // namespace widget
