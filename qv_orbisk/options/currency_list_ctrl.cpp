#include "qv_orbisk/options/currency_list_ctrl.h"

#include <memory>

#include "qv_orbisk/widgets/report_items.h"

namespace widget {

using Model = qv2::CurrencyOptionsModel;

CCurrencyListCtrl::CCurrencyListCtrl(Model& model) : ReportCtrl(kSettingsName), model_(model) {}

CCurrencyListCtrl::~CCurrencyListCtrl() {
  if (listening_) model_.Rows().remove_listener(this);
}

bool CCurrencyListCtrl::OnInitControl() {
  // Fixed columns, no sort: the rows keep the manager's order.
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), Model::kFrom, "From", 100, true, -1,
                         false),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), Model::kTo, "To", 100, true, -1,
                         false),
            kAlignLeft, false);
  ReportColumn rate(std::make_unique<CPriceRecordItem>(4), Model::kRate, "Rate", 100, true, -1,
                    false);
  rate.editable = true;
  AddColumn(std::move(rate), kAlignRight, false);
  if (kit::ReportControl* control = GetControl()) {
    control->SetFitIntoView(true);
    control->SetHeaderPermissions({false, false, false, false});
    control->SetLabel("Exchange rates");
  }
  model_.Rows().add_listener(this);
  listening_ = true;
  attach(static_cast<ReportCellEventListener*>(this));
  return true;
}

void CCurrencyListCtrl::on_cell_value_changed(int row, int column, const std::string& text) {
  if (column != Model::kRate) return;
  // The model shows the row's rate again either way: the new one or the old.
  const bool taken = model_.EditCell(row, column, text);
  if (on_edit_result) on_edit_result(taken);
}

}  // namespace widget
