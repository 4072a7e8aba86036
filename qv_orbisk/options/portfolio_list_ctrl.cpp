/*
 * Builds the grid of transaction groups over the model's own rows and sends a finished name edit
 * back to the model. CanEditCell lets an edit begin, on_cell_value_changed passes the text to
 * Rename, and the note that comes back goes to the base class as a yes or no and to on_rename as
 * text.
 */
#include "qv_orbisk/options/options_list_ctrl.h"

#include <memory>

#include "qv_orbisk/widgets/report_items.h"

namespace widget {

using Groups = qv2::PortfolioGroupsModel;

CPortfolioListCtrl::CPortfolioListCtrl(Groups& model)
    : COptionsListCtrl(kSettingsName, model.Rows(), kRefocusMessage), model_(model) {}

bool CPortfolioListCtrl::OnInitControl() {
  ReportColumn name(std::make_unique<CTextRecordItem>(), Groups::kName, "Transaction Group Name",
                    100, true, -1, false);
  name.editable = true;
  AddColumn(std::move(name), kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CNumberRecordItem>(), Groups::kId, "Id", 10, true, -1,
                         false, false, false),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CNumberRecordItem>(), Groups::kFolder, "Folder Id", 10,
                         true, -1, false, false, false),
            kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<CTextRecordItem>(), Groups::kPortfolio, "Portfolio", 10,
                         true, -1, false, false, false),
            kAlignLeft, false);
  ListenToRows("Transaction groups");
  if (kit::ReportControl* control = GetControl()) {
    // The groups under their watchlist's caption; no header menu here.
    control->SetGroupOrder({Groups::kPortfolio});
    control->on_header_right_click = [](int) {};
  }
  return true;
}

// The row plays no part: names are open to editing in all rows or in none, as the model's CanEdit
// says.
bool CPortfolioListCtrl::CanEditCell(int /*row*/, int column) const {
  return column == Groups::kName && model_.CanEdit();
}

// on_rename is called after a success too, with an empty note, which lets the page clear an
// earlier refusal.
void CPortfolioListCtrl::on_cell_value_changed(int row, int column, const std::string& text) {
  if (column != Groups::kName) return;
  const std::string note = model_.Rename(row, text);
  TellResult(note.empty());
  if (on_rename) on_rename(note);
}

}  // namespace widget
