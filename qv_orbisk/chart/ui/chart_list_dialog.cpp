/*
 * Shows the saved charts in a report and lets the user delete and reorder them before anything is
 * applied. The dialog edits its own row list, rows_, and rebuilds the report from it after each
 * change, so a report row number serves as an index into that list. Toolbar clicks go through
 * RunCommand, which changes rows_ and calls Refill. Only OnOk passes the remaining files to the
 * callback.
 */
#include "qv_orbisk/chart/ui/chart_list_dialog.h"

#include <algorithm>
#include <memory>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "kit/wx/report_control.h"

namespace {

// Holds its own copy of the row, so it doesn't depend on rows_, whose elements shift as rows are
// moved or erased. The item numbers match the columns the constructor adds.
class ChartRecord : public kit::ReportRecord {
 public:
  explicit ChartRecord(const CChartConfig::Row& row) : row_(row) {}
  std::string GetCaption(int item) const override {
    switch (item) {
      case 0: return row_.code;
      case 1: return row_.name;
      default: return row_.file;
    }
  }

 private:
  CChartConfig::Row row_;
};

}  // namespace

std::vector<CChartConfig::Row> CChartConfig::MakeRows(
    const std::vector<std::pair<std::string, std::string>>& charts, const NameOf& nameOf) {
  std::vector<Row> rows;
  for (const auto& [file, code] : charts) {
    if (code.empty())
      rows.push_back({"-", "-", file});
    else
      rows.push_back({code, nameOf ? nameOf(code) : std::string(), file});
  }
  return rows;
}

// Swapping neighbours step by step keeps the other rows in their order: moving 3 to 0 in A B C D
// gives D A B C, where a single swap would give D B C A.
bool CChartConfig::MoveRow(std::vector<Row>& rows, int from, int to) {
  const int last = static_cast<int>(rows.size()) - 1;
  if (from < 0 || from > last || to < 0 || to > last || from == to) return false;
  const int step = to < from ? -1 : 1;
  for (int k = from; k != to; k += step)
    std::swap(rows[static_cast<std::size_t>(k)], rows[static_cast<std::size_t>(k + step)]);
  return true;
}

CChartConfig::CChartConfig(wxWindow* parent, std::vector<Row> rows, Apply apply)
    : wxDialog(parent, kDialogId, "Organize Dynamic Charts", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rows_(std::move(rows)),
      apply_(std::move(apply)) {
  tools_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
  const wxSize icon = FromDIP(wxSize(16, 16));
  tools_->SetToolBitmapSize(icon);
  const struct {
    int id;
    const char* tip;
    wxArtID art;
  } buttons[] = {{kDelete, "Delete", wxART_DELETE},
                 {kMoveUp, "Move Up", wxART_GO_UP},
                 {kMoveDown, "Move Down", wxART_GO_DOWN},
                 {kMoveToTop, "Move to Top", wxART_GOTO_FIRST},
                 {kMoveToBottom, "Move to Bottom", wxART_GOTO_LAST}};
  for (const auto& b : buttons)
    tools_->AddTool(b.id, b.tip, wxArtProvider::GetBitmap(b.art, wxART_TOOLBAR, icon), b.tip);
  tools_->Realize();
  tools_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { RunCommand(event.GetId()); });

  report_ = new kit::ReportControl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(420, 260)));
  report_->SetMultipleSelection(true);
  const struct {
    const char* caption;
    int width;
    bool shown;
  } columns[] = {{"Code", 100, true}, {"Name", 200, true}, {"File", 200, false}};
  for (int item = 0; item < 3; ++item) {
    kit::ReportColumnInfo c;
    c.item = item;
    c.caption = columns[item].caption;
    c.width = columns[item].width;
    c.visible = columns[item].shown;
    // RunCommand uses report row numbers as indexes into rows_, so the report must not be sorted
    // into an order of its own.
    c.sortable = false;
    c.auto_size = false;
    report_->AddColumn(c);
  }
  Refill(-1);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tools_, 0, wxEXPAND);
  sizer->Add(report_, 1, wxEXPAND | wxALL, FromDIP(4));
  sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(6));
  SetSizerAndFit(sizer);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

// Rebuilding drops the old records, so the row to focus is passed in and set after Populate; -1
// asks for none, as after a deletion.
void CChartConfig::Refill(int focus) {
  report_->RemoveAllRecords();
  for (const Row& row : rows_)
    report_->InsertRecord(report_->GetRecordCount(), std::make_unique<ChartRecord>(row));
  report_->Populate();
  if (focus >= 0 && focus < report_->GetRowCount()) {
    report_->SetFocusedRow(focus);
    report_->SelectRows({focus});
  }
}

void CChartConfig::RunCommand(int id) {
  if (id == kDelete) {
    std::vector<int> selected = report_->GetSelectedRows();
    if (selected.empty()) return;
    // Erasing from the highest index down keeps the remaining indexes valid: with rows 1 and 3
    // selected, 3 goes first and 1 still names the same row.
    std::sort(selected.rbegin(), selected.rend());
    for (const int row : selected)
      if (row >= 0 && row < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + row);
    Refill(-1);
    return;
  }
  // Moves act on the focused row alone, even when several are selected.
  const int focused = report_->GetFocusedRow();
  if (rows_.empty() || focused < 0) return;
  const int last = static_cast<int>(rows_.size()) - 1;
  int target = focused;
  switch (id) {
    case kMoveUp: target = focused - 1; break;
    case kMoveDown: target = focused + 1; break;
    case kMoveToTop: target = 0; break;
    case kMoveToBottom: target = last; break;
    default: return;
  }
  // Move Up on row 0 gives target -1 and Move to Top gives 0 again; MoveRow refuses both, so the
  // report is left as it is.
  if (MoveRow(rows_, focused, target)) Refill(target);
}

// Deleted charts are simply absent from the list handed over, and an empty list is passed on too.
// The callback runs before the dialog closes, and EndModal requires that it was shown with
// ShowModal.
void CChartConfig::OnOk() {
  std::vector<std::string> files;
  for (const Row& row : rows_) files.push_back(row.file);
  if (apply_) apply_(files);
  EndModal(wxID_OK);
}
