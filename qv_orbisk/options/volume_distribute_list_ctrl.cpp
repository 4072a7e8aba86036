/*
 * Shows the model's rows as an editable grid with one currency column and three threshold columns,
 * and hands each committed cell to the model, which decides whether to take it. The drop-down
 * holds a snapshot of the free currencies, so RefreshChoices has to run after the model adds,
 * removes or restores rows.
 */
#include "qv_orbisk/options/options_list_ctrl.h"

#include <memory>

#include "qv_orbisk/widgets/report_items.h"

namespace widget {

using Bands = qv2::VolumeDistributeOptionsModel;

CVolumeDistributeListCtrl::CVolumeDistributeListCtrl(Bands& model)
    : COptionsListCtrl(kSettingsName, model.Rows(), kRefocusMessage), model_(model) {}

bool CVolumeDistributeListCtrl::OnInitControl() {
  ReportColumn currency(std::make_unique<CTextRecordItem>(), Bands::kCurrency, "Currency", 100,
                        true, -1, false);
  currency.editable = true;
  currency.choices = model_.CurrencyChoices();
  AddColumn(std::move(currency), kAlignCenter, false);
  static constexpr struct {
    int item;
    const char* caption;
  } kValues[] = {{Bands::kValue1, "Value1"}, {Bands::kValue2, "Value2"}, {Bands::kValue3, "Value3"}};
  for (const auto& v : kValues) {
    ReportColumn value(std::make_unique<CPriceRecordItem>(0), v.item, v.caption, 120, true, -1,
                       false);
    value.editable = true;
    AddColumn(std::move(value), kAlignCenter, false);
  }
  ListenToRows("Volume distribution");
  return true;
}

bool CVolumeDistributeListCtrl::CanEditCell(int row, int column) const {
  return column != Bands::kCurrency || Bands::IsCurrencyEditable(row);
}

void CVolumeDistributeListCtrl::RefreshChoices() {
  // Without a control there is nothing to update, and OnInitControl reads the choices itself.
  if (kit::ReportControl* grid = GetControl())
    grid->SetColumnChoices(Bands::kCurrency, model_.CurrencyChoices());
}

void CVolumeDistributeListCtrl::on_cell_value_changed(int row, int column,
                                                      const std::string& text) {
  const Outcome outcome = model_.EditCell(row, column, text);
  // A currency taken frees the row's former one for the others.
  if (column == Bands::kCurrency) RefreshChoices();
  // Only a note counts as a refusal here; an order error, such as Value1 not below Value2, comes
  // back in box and reaches the page through on_outcome.
  TellResult(outcome.note.empty());
  RefocusRow(row);
  if (on_outcome) on_outcome(outcome);
}

}  // namespace widget
