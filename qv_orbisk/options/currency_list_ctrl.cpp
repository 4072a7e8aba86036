#include "qv_orbisk/options/options_list_ctrl.h"

#include <memory>

#include "qv_orbisk/widgets/report_items.h"

namespace widget {

using Model = qv2::CurrencyOptionsModel;

CCurrencyListCtrl::CCurrencyListCtrl(Model& model)
    : COptionsListCtrl(kSettingsName, model.Rows(), kRefocusMessage), model_(model) {}

bool CCurrencyListCtrl::OnInitControl() {
  // Fixed columns, no sort: the rows keep the manager's order.
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), Model::kFrom, "From", 100, true, -1,
                         false),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), Model::kTo, "To", 100, true, -1,
                         false),
            kAlignLeft, false);
  ReportColumn rate(std::make_unique<CPriceRecordItem>(4), Model::kRate, "Exchange Rate", 120, true, -1,
                    false);
  rate.editable = true;
  AddColumn(std::move(rate), kAlignRight, false);
  ListenToRows("Exchange rates");
  return true;
}

void CCurrencyListCtrl::on_cell_value_changed(int row, int column, const std::string& text) {
  // The model shows the row's rate again either way: the new one or the old.
  if (column != Model::kRate) return;
  TellResult(model_.EditCell(row, column, text));
  RefocusRow(row);
}

}  // namespace widget
