/*
 * Puts columns over the market model's rows and passes a tick or a typed unit size on to the model
 * by row number; the model changes its copy and rewrites the row the grid shows.
 */
#include "qv_orbisk/options/options_list_ctrl.h"

#include <memory>

#include "qv_orbisk/widgets/report_items.h"

namespace widget {

using Markets = qv2::MarketOptionsModel;

CMarketListCtrl::CMarketListCtrl(Markets& model)
    : COptionsListCtrl(kSettingsName, model.Rows(), kRefocusMessage), model_(model) {}

bool CMarketListCtrl::OnInitControl() {
  // Columns are tied to the model's cells by index; cell 1, the market id, gets no column.
  AddColumn(ReportColumn(std::make_unique<CCheckBoxRecordItem>(false), Markets::kActive, " #Active",
                         60, false, -1, false),
            kAlignCenter, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), Markets::kMarket, "Market", 160,
                         true, -1, false),
            kAlignLeft, false);
  ReportColumn unit(std::make_unique<CTextRecordItem>(), Markets::kUnit, "Lotsize", 100, true, -1,
                    false);
  unit.editable = true;
  AddColumn(std::move(unit), kAlignRight, false);
  ListenToRows("Markets");
  return true;
}

void CMarketListCtrl::on_cell_check(int row, int column) { model_.Toggle(row, column); }

void CMarketListCtrl::on_cell_value_changed(int row, int column, const std::string& text) {
  if (column != Markets::kUnit) return;
  // EditCell has already rewritten the row when the owner hears the result, so "abc" shows the old
  // size and reports false.
  TellResult(model_.EditCell(row, column, text));
  RefocusRow(row);
}

}  // namespace widget
