/*
 * Shows a partner scan's results as a live grid. attach() takes the signal and the field names
 * from the channel; each later list passes through on_contents_changed(), which stamps a scan
 * time, lets the base class bring the rows up to date and then has ShowResult() write the label
 * and open the pop-up. Between lists, a PeloriaRowObserver turns market records into cells that
 * OnRowData() writes to the rows. The members scan_time_, first_load_ and first_list_time_ tie
 * these steps together: they decide which rows are news, so the order in which they are set
 * matters.
 */
#include "qv_orbisk/listviews/peloria_list_view.h"

#include <algorithm>
#include <iterator>

#include <wx/aui/aui.h>
#include <wx/stattext.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/peloria_channel.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/listviews/channel_trigger_info_dlg.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

namespace P = peloria_rows;
using widget::kAlignCenter;
using widget::kAlignLeft;
using widget::kAlignRight;
using L = ListColumnSpec::Listed;

// In the order the grid adds them: the previous close and the scan time
// before the changes, the scan's values before the last traded time.
std::vector<ListColumnSpec> PeloriaColumns() {
  auto price = ColumnItem<widget::CPriceHighlightItem>(3);
  std::vector<ListColumnSpec> columns = {
      {P::kArrow, "#Arrow", ColumnItem<widget::CArrowItem>(10, 10), 12, kAlignCenter, L::kAlways, true,
       false},
      {P::kPos, "Pos", ColumnItem<widget::CNumberRecordItem>(), 35, kAlignCenter},
      {P::kName, "Name", ColumnItem<widget::CTextRecordItem>(), 120, kAlignLeft},
      {P::kCode, "Code", ColumnItem<widget::CTextRecordItem>(), 40, kAlignLeft, L::kAlways, false, false},
      {P::kLastValue, "Last Value", price, 80, kAlignRight},
      {P::kVolume, "Volume", ColumnItem<widget::CVolumnHighlightItem>(), 50, kAlignRight},
      {P::kPrevClose, "Yesterday Close", price, 80, kAlignRight, L::kAlways, false},
      {P::kScanTime, "Scan Time", ColumnItem<widget::CTimeRecordItem>(std::string("%H:%M:%S")), 80,
       kAlignLeft},
      {P::kChange, "Change", ColumnItem<widget::CChangeHighlightItem>(3), 60, kAlignRight},
      {P::kChangePercent, "% Change", ColumnItem<widget::CChangeHighlightItem>(2), 60, kAlignRight},
  };
  // The value columns start unlisted under the placeholder caption "R"; NameValueColumns() gives
  // them their names once a scan is attached. With the ten columns above and the last traded time
  // below they make up the 21 cells of a row.
  for (int cell = P::kFirstValue; cell < P::kFirstValue + static_cast<int>(P::kValueCells); ++cell)
    columns.push_back({cell, "R", price, 70, kAlignRight, L::kNever, false});
  columns.push_back(
      {P::kLastTraded, "Last Traded Time", ColumnItem<widget::CTextRecordItem>(), 120, kAlignCenter});
  return columns;
}

// Null for a null channel as well as for one of another kind, so callers test the result before
// they use it.
std::shared_ptr<qv::channels::PeloriaChannel> ScanOf(
    const std::shared_ptr<qv::channels::ChannelObject>& channel) {
  return std::dynamic_pointer_cast<qv::channels::PeloriaChannel>(channel);
}

}  // namespace

CPeloriaListView::CPeloriaListView(kit::MdiTabHost& host)
    : CChannelListView(host, kSettingsName, P::kCellCount, P::kCode) {
  // Keep this list in step with the switch in IsCommandEnabled(): a command that is only here
  // falls to the default there, gets back the `true` passed below and is enabled for any focused
  // row.
  static constexpr int kUpdated[] = {3043, 3055, 3056, 3057, 3059, 3060, 3061,
                                     3062, 3064, 3071, 3072, 3076, 3078};
  for (int command : kUpdated) {
    Bind(wxEVT_UPDATE_UI,
         [this, command](wxUpdateUIEvent& event) {
           // Without a focused row Enable() is not called, which leaves the state of the command
           // as it was.
           if (!GetFocusedCode().empty()) event.Enable(IsCommandEnabled(command, true));
         },
         command);
  }
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(GetRowCount() > 0); },
       kAddToAlerts);
}

// drag_ is a member here and is destroyed before the base class, so both listeners leave the
// report first; otherwise it would keep pointers to objects that are gone.
CPeloriaListView::~CPeloriaListView() {
  GetReport().detach(static_cast<widget::ReportMouseListener*>(&drag_));
  GetReport().detach(static_cast<widget::ReportMetricsListener*>(this));
}

void CPeloriaListView::SetupReport() {
  widget::ReportCtrl& report = GetReport();
  if (kit::ReportControl* control = report.GetControl()) control->SetFitIntoView(false);
  AddListColumns(report, PeloriaColumns(), [](L listed) { return listed != L::kNever; });
  if (kit::ReportControl* control = report.GetControl())
    control->SetSortOrder({{P::kScanTime, false}});
  report.CaptureColumnLayout();
  report.StartRefreshTimer(kRefreshPeriod);
  report.attach(static_cast<widget::ReportMouseListener*>(&drag_));
  report.attach(static_cast<widget::ReportMetricsListener*>(this));
  CChannelListView::SetupReport();
}

// The main bar is added only when the base class has set up its own panes, which it reports with
// 1.
int CPeloriaListView::pre_install_panes() {
  if (CChannelListView::pre_install_panes() != 1) return 0;
  CreateMainBar();
  return 1;
}

void CPeloriaListView::CreateMainBar() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  // Set before AddToolBar(), which needs it to make the label. If the bar is never made,
  // result_label_ stays null and ShowResult() skips the label.
  bars->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id != kResultLabel) return nullptr;
    result_label_ = new wxStaticText(&bar, item.id, wxEmptyString);
    return result_label_;
  });
  bars->AddToolBar(kMainBar, kBarResource, "Main");
}

bool CPeloriaListView::HasAddToAlerts() const {
  kit::CommandBars* bars = GetCommandBars();
  wxAuiToolBar* bar = bars ? bars->GetToolBar(kMainBar) : nullptr;
  return bar && bar->FindTool(kAddToAlerts);
}

void CPeloriaListView::attach(const std::string& code) {
  CChannelListView::attach(code);
  // The channel is read after the base class has attached it. For a channel that is no scan the
  // signal and the placeholder columns stay as they are.
  if (auto scan = ScanOf(GetChannel())) {
    signal_ = scan->get_info_text();
    NameValueColumns();
  }
}

void CPeloriaListView::NameValueColumns() {
  auto scan = ScanOf(GetChannel());
  kit::ReportControl* control = GetReport().GetControl();
  if (!scan || !control) return;
  const std::vector<std::string> fields = scan->get_fields();
  const std::size_t named = std::min(fields.size(), P::kValueCells);
  // Runs over all ten columns, not just the named ones: with three fields the other seven get null
  // and stay hidden, and with eleven the last field has no column.
  for (std::size_t i = 0; i < P::kValueCells; ++i)
    NameResultColumn(*control, P::kFirstValue + static_cast<int>(i),
                     i < named ? &fields[i] : nullptr);
  // The button is for scans whose first value is the price to alert at.
  if (fields.empty() || fields.front() != P::kAlertPriceField) {
    if (kit::CommandBars* bars = GetCommandBars()) {
      if (wxAuiToolBar* bar = bars->GetToolBar(kMainBar); bar && bar->FindTool(kAddToAlerts)) {
        // The comparison above is exact, so "Alert price" also removes the button. Nothing in this
        // class puts it back. Realize() lays the bar out again without it.
        bar->DeleteTool(kAddToAlerts);
        bar->Realize();
      }
    }
  }
}

void CPeloriaListView::BuildRowValues(Row& row, const std::string& code) {
  const std::vector<std::string>* values = nullptr;
  // Holds a copy of the entry's values because `entries` ends with the block below, while `values`
  // is still read when the row is made. It stays null if the scan has no entry for the code.
  std::vector<std::string> found;
  if (auto scan = ScanOf(GetChannel())) {
    const auto entries = scan->get_entry_map();
    if (auto it = entries.find(code); it != entries.end()) {
      found = it->second;
      values = &found;
    }
  }
  // The row is not in the grid yet, hence the 1 added for its position: the first row gets 1. The
  // time is the one on_contents_changed() set just before.
  row = P::NewRow(code, CDataMediator::instance().instrument_engine().get_instrument(code).short_name,
                  GetRowCount() + 1, scan_time_, values);
}

std::unique_ptr<AttachableObserver> CPeloriaListView::CreateRowObserver(const std::string& /*code*/,
                                                                        const Row& cells) {
  // The observer works on its own copy of the cells and calls back into this view, so it must not
  // outlive it.
  return std::make_unique<PeloriaRowObserver>(
      [this](const std::string& row_code, Row& row_cells) { OnRowData(row_code, row_cells); },
      cells);
}

void CPeloriaListView::PeloriaRowObserver::on_records(const_iterator first, const_iterator last,
                                                      int kind) {
  // Only a single record that is not a deletion updates the row; batches are passed over.
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  P::FillRecordCells(*first, IsEndOfDayMarket(code()), cells_);
  if (callback_) callback_(code(), cells_);
}

void CPeloriaListView::OnRowData(const std::string& code, Row& cells) {
  for (std::size_t i : RowsOfCode(code)) {
    // The observer's copy still has the position from when the row was built. RenumberRows()
    // changes the model alone, so a row built as 3 and now at 2 would jump back to 3 without this.
    cells[P::kPos] = GetModel().get_row(i)[P::kPos];
    // A row keeps the scan time it came with.
    cells[P::kScanTime] = GetModel().get_row(i)[P::kScanTime];
    P::UpdateArrow(cells);
    WriteObservedRow(i, cells);
  }
}

void CPeloriaListView::RenumberRows() { RenumberModelRows(GetModel(), P::kPos); }

void CPeloriaListView::on_contents_changed(const qv::channels::CodeList& codes) {
  // Set before the base class runs, as the rows it builds take this time. The first list's time is
  // kept too, so that its rows can be told from later ones. first_load_ is cleared last because
  // ShowResult() still needs it to keep the first list quiet.
  scan_time_ = ScanClockNow();
  if (first_load_) first_list_time_ = scan_time_;
  CChannelListView::on_contents_changed(codes);
  ShowResult();
  first_load_ = false;
}

void CPeloriaListView::ShowResult() {
  auto channel = GetChannel();
  if (!ScanOf(channel) || channel->extra_text().empty()) return;
  const std::int64_t result_time = CInstrumentListViewBase::ParseResultTime(channel->extra_text());
  if (result_label_) {
    result_label_->SetLabel(wxString::FromUTF8(P::ResultLabel(result_time, GetRowCount())));
    // The bar's item takes the width of the new text.
    if (auto* tools = dynamic_cast<wxAuiToolBar*>(result_label_->GetParent())) {
      if (wxAuiToolBarItem* item = tools->FindTool(kResultLabel)) {
        item->SetMinSize(result_label_->GetBestSize());
        tools->Realize();
        // The pane keeps sizes of its own, so they are set from the bar again; the Update() below
        // makes them take effect.
        wxAuiPaneInfo& pane = pane_manager().GetAuiManager().GetPane(tools);
        if (pane.IsOk()) pane.BestSize(tools->GetBestSize()).MinSize(tools->GetBestSize());
      }
    }
    pane_manager().GetAuiManager().Update();
  }
  // The age is judged by the result's market time, not by the time parsed for the label. A result
  // 80 seconds old may pop up, one of 600 may not.
  if (!P::MayPopUp(first_load_, scan_time_,
                   CInstrumentListViewBase::ResultMarketTime(channel->extra_text()),
                   IsEndOfDayMarket(channel->code()), GetRowCount()))
    return;
  const std::vector<std::string> codes = P::NewCodes(GetModel().rows(), scan_time_, ScanClockNow());
  if (codes.empty()) return;
  const CodeDeque fresh(codes.begin(), codes.end());
  // A hook takes the place of the dialog, so only one of them gets the codes.
  if (const auto& hook = GetInstrumentViewHooks().new_results) {
    hook(channel->code(), fresh);
  } else {
    show_channel_trigger_info_dialog(channel->code(), codes);
  }
}

void CPeloriaListView::on_item_metrics(int record, int /*column*/, int /*child*/,
                                       widget::ReportItemMetrics& metrics) {
  if (record < 0 || static_cast<std::size_t>(record) >= GetRowCount()) return;
  const Row& row = GetModel().get_row(static_cast<std::size_t>(record));
  // Worked out from the clock at each call and stored nowhere: a row is lit 9 seconds after it
  // came and no longer at 10, without anything having to clear it.
  if (!P::IsFresh(row, first_load_, ScanClockNow(), first_list_time_)) return;
  metrics.has_background = true;
  metrics.background = get_theme_color(kRecentlyChangedColor);
}

bool CPeloriaListView::IsCommandEnabled(int command, bool current) const {
  const std::string code = GetFocusedCode();
  if (code.empty()) return current;
  const int market = qv::market_of_instrument(code);
  const UserPrivileges& rights = UserPrivileges::instance();
  switch (command) {
    // 3056 asks for access to the market and 3076 for its kind, whatever the user's rights; the
    // others need the right to view it.
    case 3056:
      return rights.CanAccessMarket(market);
    case 3076:
      return UserPrivileges::IsCoreOrType7(market);
    case 3043:
    case 3055:
    case 3057:
    case 3059:
    case 3060:
    case 3061:
    case 3062:
    case 3064:
    case 3071:
    case 3072:
    case 3078:
      return rights.CanViewMarket(market);
    default:
      return current;
  }
}

bool CPeloriaListView::OnCommand(int id) {
  if (id == kAddToAlerts) {
    OnAddToAlerts();
    return true;
  }
  // Commands in kCommands end here even when no row is focused or no hook is set; the base class
  // sees only the rest.
  if (std::find(std::begin(kCommands), std::end(kCommands), id) == std::end(kCommands))
    return CChannelListView::OnCommand(id);
  CodeDeque codes = GetCodesOfRows({GetReport().GetFocusedRowIndex()});
  if (!codes.empty()) {
    if (const auto& hook = GetInstrumentViewHooks().execute_command) hook(id, codes);
  }
  return true;
}

void CPeloriaListView::OnAddToAlerts() {
  if (GetRowCount() == 0) return;
  data_module::Alert alert(code(), 2, 1);
  // The code up to its first dot: "PS_STUDY_1 Trend:Up.SI" gives "PS_STUDY_1 Trend:Up". A code
  // without a dot is taken whole.
  alert.description = code().substr(0, code().find('.'));
  // One clause per row, joined by "or". Rows A.SI at 1.5 and B.SI at 2 with the signal "long" give
  // price >= 1.5 for A.SI or price >= 2 for B.SI.
  alert.condition = P::ResultsCondition(GetModel().rows(), signal_);
  std::vector<data_module::Alert> alerts{std::move(alert)};
  if (alert_opener_) {
    alert_opener_(alerts);
  } else if (CAlertManager* manager = CAlertManager::GetInstance()) {
    manager->ShowTargetPriceAlertDialog(alerts);
  }
}

void CPeloriaListView::on_cell_right_click(int row, int /*column*/) { ShowInstrumentMenu(*this, row); }

void CPeloriaListView::on_cell_double_click(int row, int /*column*/) { RelayCodeOfRow(*this, row); }

}  // namespace qv2
