/*
 * Shows index quotes in a grid whose rows follow their records. SetupReport lays out the columns,
 * and BuildRowValues makes the first cells of a row, from which CreateRowObserver starts an
 * observer. Each accepted record fills the observer's own cells and passes through its callback to
 * OnRowDataUpdated, which adds the row number and arrow and writes the result to the rows of that
 * code. The view's own commands act on the focused row through a hook; other ids go to the base
 * class.
 */
#include "qv_orbisk/listviews/index_list_view.h"

#include <algorithm>
#include <iterator>

#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

using widget::kAlignCenter;
using widget::kAlignLeft;
using widget::kAlignRight;
using L = ListColumnSpec::Listed;

std::vector<ListColumnSpec> IndexColumns() {
  using V = CIndexListView;
  auto price = ColumnItem<widget::CPriceHighlightItem>(3);
  return {
      {V::kArrow, " #Arrow", ColumnItem<widget::CArrowItem>(10, 10), 12, kAlignCenter, L::kAlways, true,
       false},
      {V::kPos, "Pos", ColumnItem<widget::CNumberRecordItem>(), 35, kAlignCenter},
      {V::kName, "Name", ColumnItem<widget::CTextRecordItem>(), 120, kAlignLeft},
      {V::kCode, "Code", ColumnItem<widget::CTextRecordItem>(), 40, kAlignLeft, L::kAlways, false, false},
      {V::kLastValue, "Last Value", price, 80, kAlignRight},
      {V::kOpen, "Open", price, 80, kAlignRight},
      {V::kPrevClose, "Yesterday Close", price, 80, kAlignRight, L::kAlways, false},
      {V::kChange, "Change", ColumnItem<widget::CChangeHighlightItem>(3), 60, kAlignRight},
      {V::kChangePercent, "% Change", ColumnItem<widget::CChangeHighlightItem>(2), 60, kAlignRight},
      {V::kHigh, "High", price, 80, kAlignRight},
      {V::kLow, "Low", price, 80, kAlignRight},
      {V::kUpdateTime, "Update Time", ColumnItem<widget::CTextRecordItem>(), 120, kAlignCenter},
  };
}

}  // namespace

CIndexListView::CIndexListView(kit::MdiTabHost& host)
    : CChannelListView(host, kSettingsName, kCellCount, kCode) {
  for (int command : kCommands) {
    // The command is captured by value because the handler runs long after the loop variable is
    // gone.
    Bind(wxEVT_UPDATE_UI,
         [this, command](wxUpdateUIEvent& event) { event.Enable(IsCommandEnabled(command)); },
         command);
  }
}

CIndexListView::~CIndexListView() {
  // drag_ is a member of this class and is destroyed before the base part, so the report must let
  // go of it here. The cast names the same listener base as the attach in SetupReport.
  GetReport().detach(static_cast<widget::ReportMouseListener*>(&drag_));
}

void CIndexListView::SetupReport() {
  widget::ReportCtrl& report = GetReport();
  if (kit::ReportControl* control = report.GetControl()) {
    control->SetFitIntoView(false);
  }
  // The filter accepts every column, whatever its Listed value.
  AddListColumns(report, IndexColumns(), [](L) { return true; });
  if (kit::ReportControl* control = report.GetControl()) control->SetSortOrder({{kName, true}});
  report.CaptureColumnLayout();
  report.StartRefreshTimer(kRefreshPeriod);
  report.attach(static_cast<widget::ReportMouseListener*>(&drag_));
  CChannelListView::SetupReport();
}

// Sets only what is known without a quote; the price cells hold default values until the first
// record comes through the observer.
void CIndexListView::BuildRowValues(Row& row, const std::string& code) {
  row.assign(kCellCount, widget::CellValue());
  row[kCode] = code;
  row[kName] = CDataMediator::instance().instrument_engine().get_instrument(code).short_name;
  // The position of a row appended at the end; renumbering puts it right.
  row[kPos] = static_cast<std::int64_t>(GetRowCount() + 1);
  UpdateArrow(row);
}

std::unique_ptr<AttachableObserver> CIndexListView::CreateRowObserver(const std::string& /*code*/,
                                                                      const Row& cells) {
  // The observer takes a copy of the cells. Name and code are set only in that starting row and
  // reach every later update from there, since FillIndexCells does not write them.
  return std::make_unique<IndexRowObserver>(
      [this](const std::string& row_code, Row& row_cells) {
        OnRowDataUpdated(row_code, row_cells);
      },
      cells);
}

void CIndexListView::RenumberRows() { RenumberModelRows(GetModel(), kPos); }

void CIndexListView::UpdateArrow(Row& cells) {
  const double change = widget::cell_value_as_double(cells[kChange]);
  cells[kArrow] = std::int64_t{change > 0 ? 1 : change < 0 ? 3 : 0};
}

// Leaves the arrow, number, name and code cells untouched; OnRowDataUpdated sets the first two
// afterwards.
void CIndexListView::FillIndexCells(const Instrument& r, bool end_of_day, Row& cells) {
  cells[kLastValue] = r.last_price;
  cells[kOpen] = r.open_price;
  cells[kPrevClose] = r.prev_close;
  SetLastTradeCell(r.updated_time, end_of_day, cells[kUpdateTime]);
  cells[kHigh] = r.high_price;
  cells[kLow] = r.low_price;
  cells[kChange] = r.change;
  cells[kChangePercent] = PercentChange(r.last_price, r.change);
}

void CIndexListView::IndexRowObserver::on_records(const_iterator first, const_iterator last,
                                                  int kind) {
  // Only a range of exactly one record is used; an empty one has nothing to read at first, and a
  // longer one is ignored as a whole.
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  FillIndexCells(*first, IsEndOfDayMarket(code()), cells_);
  if (callback_) callback_(code(), cells_);
}

void CIndexListView::OnRowDataUpdated(const std::string& code, Row& cells) {
  // A code may stand in several rows, which differ only in their number. The number is therefore
  // taken from the model for each row before writing: for rows numbered 3 and 10 the same cells go
  // out first with 3, then with 10.
  for (std::size_t i : RowsOfCode(code)) {
    cells[kPos] = GetModel().get_row(i)[kPos];
    UpdateArrow(cells);
    WriteObservedRow(i, cells);
  }
}

bool CIndexListView::IsCommandEnabled(int /*command*/) const { return !GetFocusedCode().empty(); }

// The view's own ids count as handled even when no row is focused or no hook is set, so they never
// reach the base class.
bool CIndexListView::OnCommand(int id) {
  if (std::find(std::begin(kCommands), std::end(kCommands), id) == std::end(kCommands))
    return CChannelListView::OnCommand(id);
  CodeDeque codes = GetCodesOfRows({GetReport().GetFocusedRowIndex()});
  if (!codes.empty()) {
    if (const auto& hook = GetInstrumentViewHooks().execute_command) hook(id, codes);
  }
  return true;
}

void CIndexListView::on_cell_right_click(int row, int /*column*/) { ShowInstrumentMenu(*this, row); }

void CIndexListView::on_cell_double_click(int row, int /*column*/) { RelayCodeOfRow(*this, row); }

}  // namespace qv2
