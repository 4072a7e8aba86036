/*
 * Keeps the grid's rows in step with a channel's codes, reusing rows and observers so that a
 * change costs little. An arriving code first gets a fresh row and an observer; the content change
 * that follows then moves, drops or inserts model rows and takes those fresh cells through
 * MakeRow. FollowContentChange leads that second step and builds the rows again when a change does
 * not fit them. The search bar, the export and print commands and the saved layout sit around the
 * grid, which pre_install_panes has to create first.
 */
#include "qv_orbisk/listviews/channel_list_view.h"

#include <cstdint>
#include <iterator>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/combobox.h>
#include <wx/menu.h>

#include "kit/prop_exchange.h"
#include "qv_orbisk/channels/row_plan.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/listviews/listviews_log.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace qv2 {
namespace {

using qv::channels::CodeList;
using qv::channels::ContentChange;

constexpr int kFrozenColumns = 3;
// The entries BuildSystemMenu adds; OnSystemCommand sends these to OnCommand. An entry added there
// belongs here too. The frame's own kClose and kKeepActiveCommand must stay out: OnCommand passes
// them to the frame, which calls OnSystemCommand again, and the two would call each other without
// end.
constexpr int kSystemMenuEntries[] = {CChannelListView::kExport, CChannelListView::kPrint,
                                      CChannelListView::kSpreadsheetChannelExport,
                                      CChannelListView::kSpreadsheetExport};

// One exporter shared by the views, empty until SetSpreadsheetExporter is called.
CChannelListView::SpreadsheetExporter& spreadsheet_exporter() {
  static CChannelListView::SpreadsheetExporter exporter;
  return exporter;
}

}  // namespace

CChannelListView::CChannelListView(kit::MdiTabHost& host, std::string settings_name,
                                   int cells_per_row, int code_cell)
    : CChannelFrame(host),
      model_(cells_per_row),
      report_(std::move(settings_name)),
      code_cell_(code_cell) {
  // Listens from the start, so that no change of the rows slips past the code index.
  // PutReportFirst later moves it behind the grid.
  model_.add_listener(&watch_);
  for (const int command : {kSpreadsheetExport, kSpreadsheetChannelExport}) {
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(IsCommandEnabled(event.GetId())); },
         command);
  }
}

CChannelListView::~CChannelListView() {
  // The observers end their subscriptions before the grid goes, and the grid
  // leaves the docking manager before its window does.
  observer_index_.clear();
  // The index cleared above holds iterators into this table, so it has to be emptied first.
  observers_.clear();
  if (kit::ReportControl* control = report_.GetControl())
    pane_manager().GetAuiManager().DetachPane(control);
  model_.remove_listener(&report_);
  model_.remove_listener(&watch_);
}

// Does two jobs: a change that is not an update marks the code index stale, and an update made by
// WriteObservedRow is counted. An update leaves the index alone, which holds only as long as it
// does not alter a row's code cell. Columns 2 up to 5 (end excluded) count as one row and three
// cells.
void CChannelListView::ModelWatch::on_data_changed(const widget::ReportDataModel& /*model*/,
                                                   const widget::ReportDataModel::Changes& changes) {
  for (const widget::ReportChangeRecord& change : changes) {
    if (change.kind != widget::ReportChangeRecord::kUpdate) {
      view_.code_rows_stale_ = true;
      continue;
    }
    if (!view_.writing_observed_ || change.first_column >= change.end_column) continue;
    ++view_.observed_.rows;
    view_.observed_.cells += change.end_column - change.first_column;
    if (view_.on_cells_changed_) {
      view_.on_cells_changed_(change.first_row, static_cast<int>(change.first_column),
                              static_cast<int>(change.end_column));
    }
  }
}

// Finds the rows that show a code through an index rebuilt on the first call after the rows
// changed. Rows with codes A, B, A give {0, 2} for A. The result refers into the index, so a
// caller must not keep it across a change of the rows.
const std::vector<std::size_t>& CChannelListView::RowsOfCode(const std::string& code) {
  if (code_rows_stale_) {
    // Each code's row list keeps its storage: rebuilding after a change of
    // the rows allocates only for codes it has not seen.
    for (auto& entry : code_rows_) entry.second.clear();
    const auto& rows = model_.rows();
    const auto cell = static_cast<std::size_t>(code_cell_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (cell < rows[i].size()) code_rows_[widget::cell_value_text_ref(rows[i][cell])].push_back(i);
    }
    code_rows_stale_ = false;
  }
  // Gives an unknown code an empty list that can still be returned by reference.
  static const std::vector<std::size_t> kNone;
  auto it = code_rows_.find(code);
  return it == code_rows_.end() ? kNone : it->second;
}

// Indexes outside the model are left out, so the result can be shorter than the input: with three
// rows, {-1, 0, 7} gives one code. A row too short to have the code cell gives an empty string.
std::deque<std::string> CChannelListView::GetCodesOfRows(const std::vector<int>& rows) const {
  std::deque<std::string> codes;
  const auto cell = static_cast<std::size_t>(code_cell_);
  for (int row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) continue;
    const Row& cells = model_.get_row(static_cast<std::size_t>(row));
    codes.push_back(cell < cells.size() ? widget::cell_value_as_text(cells[cell]) : std::string());
  }
  return codes;
}

std::string CChannelListView::GetFocusedCode() const {
  std::deque<std::string> codes = GetCodesOfRows({report_.GetFocusedRowIndex()});
  return codes.empty() ? std::string() : codes.front();
}

// The flag tells ModelWatch that the update comes from an observer. It has to fall on an exception
// too, or later updates from elsewhere would be counted as observed.
void CChannelListView::WriteObservedRow(std::size_t row, const Row& cells) {
  writing_observed_ = true;
  try {
    model_.update_row(row, cells, 0, model_.column_count());
  } catch (...) {
    writing_observed_ = false;
    throw;
  }
  writing_observed_ = false;
}

// Returns 1 when the panes stand and 0 on failure. The frame's part runs first because it makes
// the command bars that CreateSearchBar fills.
int CChannelListView::pre_install_panes() {
  if (CChannelFrame::pre_install_panes() != 1) return 0;
  if (!report_.Create(this, kReportId, wxPoint(0, 0), GetClientSize(),
                      wxWANTS_CHARS | wxTAB_TRAVERSAL))
    return 0;
  // The grid is the docking manager's client area: the panes dock around it.
  pane_manager().GetAuiManager().AddPane(
      report_.GetControl(), wxAuiPaneInfo().Name("MainList").CenterPane().PaneBorder(false));
  SetupReport();
  CreateSearchBar();
  return 1;
}

bool CChannelListView::post_install_panes() {
  // Unlike other containers the client area stays: it is the grid.
  pane_manager().HideClient(false);
  pane_manager().GetAuiManager().Update();
  return true;
}

void CChannelListView::SetupReport() {
  report_.SetKeepFocusedRow(false);
  report_.LoadTemplateView(0, false);
  PutReportFirst();
  report_.attach(static_cast<widget::ReportCellEventListener*>(this));
  refresh();
}

// Puts the grid ahead of the other listeners, which keep their order among themselves: watch,
// other, grid becomes grid, watch, other. They are collected first, so that the list is not
// altered while for_each walks it.
void CChannelListView::PutReportFirst() {
  std::vector<widget::ReportDataModel::ChangeListener*> others;
  model_.listeners().for_each([&](widget::ReportDataModel::ChangeListener* listener) {
    if (listener != &report_) others.push_back(listener);
  });
  for (auto* listener : others) model_.remove_listener(listener);
  model_.add_listener(&report_);
  for (auto* listener : others) model_.add_listener(listener);
}

// Runs once from SetupReport and again whenever the options are to be applied, so it must stay
// repeatable. Without a grid control the lines and frozen columns are skipped.
void CChannelListView::refresh() {
  // The rows' colours, font and heights follow the appearance options too.
  report_.RefreshAppearance();
  const CAppearanceManagerImpl& appearance = CAppearanceManagerImpl::instance();
  report_.SetKeepSelection(appearance.IsReportAlwayHighlight());
  if (kit::ReportControl* control = report_.GetControl()) {
    control->SetGridLines(appearance.IsReportVerticalLine(), appearance.IsReportHorizontalLine());
    control->SetFrozenColumns(appearance.IsReportFreezeColumns() ? kFrozenColumns : 0);
  }
}

void CChannelListView::CreateSearchBar() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  // Set before AddToolBar, so that the bar finds it when its items are made. Null leaves an item
  // as the bar would make it.
  bars->SetCreateControl([this](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id != kFindBox) return nullptr;
    // The bar is the box's parent window and destroys it. Without wxTE_PROCESS_ENTER the box would
    // not send the Enter event bound below.
    find_box_ = new wxComboBox(&bar, kFindBox, wxEmptyString, wxDefaultPosition,
                               wxSize(bar.FromDIP(kFindBoxWidth), -1), 0, nullptr,
                               wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    find_box_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { FindFromSearchBar(); });
    return find_box_;
  });
  if (!bars->AddToolBar(kSearchBar, kSearchBarResource, "Search")) {
    log_listviews_warning("The search bar's toolbar is missing from the resources");
    return;
  }
  wxAuiManager& aui = pane_manager().GetAuiManager();
  // The bar starts hidden until ToggleSearchBar or a loaded layout shows it.
  aui.GetPane(kit::CommandBars::PaneName(kSearchBar)).Hide();
  aui.Update();
}

bool CChannelListView::IsSearchBarShown() {
  wxAuiPaneInfo& pane =
      pane_manager().GetAuiManager().GetPane(kit::CommandBars::PaneName(kSearchBar));
  // An unknown pane name gives wxAUI's null pane, for which IsOk is false; so a missing bar counts
  // as hidden.
  return pane.IsOk() && pane.IsShown();
}

void CChannelListView::ToggleSearchBar() {
  wxAuiManager& aui = pane_manager().GetAuiManager();
  wxAuiPaneInfo& pane = aui.GetPane(kit::CommandBars::PaneName(kSearchBar));
  if (!pane.IsOk()) return;
  const bool show = !pane.IsShown();
  pane.Show(show);
  aui.Update();
  if (show && find_box_) {
    SetFocus();
    find_box_->SetFocus();
  }
}

void CChannelListView::FindFromSearchBar() {
  if (find_box_) report_.FindAndSelect(find_box_->GetValue().utf8_string());
}

bool CChannelListView::IsChannelExportable() const {
  auto channel = GetChannel();
  if (!channel) return false;
  const int kind = channel->get_kind();
  // Takes an inclusive range of kinds, so the order of the kind constants matters: one numbered
  // between these two becomes exportable.
  return kind >= qv::channels::kWatchlistKind && kind <= qv::channels::kScannerKind;
}

void CChannelListView::SetSpreadsheetExporter(SpreadsheetExporter exporter) {
  spreadsheet_exporter() = std::move(exporter);
}

bool CChannelListView::HasSpreadsheetExporter() { return static_cast<bool>(spreadsheet_exporter()); }

// Asked by the tab menu, by the update events and by OnCommand itself, so that the three agree.
// The whole-market export needs only an exporter, the channel export also a channel of a fitting
// kind.
bool CChannelListView::IsCommandEnabled(int id) const {
  switch (id) {
    case kSpreadsheetExport: return HasSpreadsheetExporter();
    case kSpreadsheetChannelExport: return HasSpreadsheetExporter() && IsChannelExportable();
    default: return true;
  }
}

void CChannelListView::BuildSystemMenu(wxMenu& menu) {
  menu.Append(kExport, "&Export...");
  menu.Append(kPrint, "&Print...");
  menu.AppendSeparator();
  menu.Append(kSpreadsheetChannelExport, "Export Active &Channel")
      ->Enable(IsCommandEnabled(kSpreadsheetChannelExport));
  menu.Append(kSpreadsheetExport, "Export &Whole Market...")->Enable(IsCommandEnabled(kSpreadsheetExport));
  menu.AppendSeparator();
  CChannelFrame::BuildSystemMenu(menu);
}

void CChannelListView::OnSystemCommand(int command) {
  for (int entry : kSystemMenuEntries) {
    if (command == entry) {
      OnCommand(command);
      return;
    }
  }
  CChannelFrame::OnSystemCommand(command);
}

// Returns true for a command that was recognised, even when it did nothing, so that the event goes
// no further. Others fall through to the frame.
bool CChannelListView::OnCommand(int id) {
  switch (id) {
    case kDefaultView:
      report_.LoadTemplateView(0, true);
      return true;
    case kSecondView:
      report_.LoadTemplateView(1, false);
      return true;
    case kThirdView:
      report_.LoadTemplateView(2, false);
      return true;
    case kPageSetup:
      widget::CReportCtrlPrinter::PageSetup(this);
      return true;
    case kExport: {
      widget::CReportCtrlExporter exporter(report_);
      if (export_chooser_) exporter.SetFileChooser(export_chooser_);
      exporter.ExportCsv(GetTitle(), false);
      return true;
    }
    case kPrint:
      if (report_.GetControl()) widget::CReportCtrlPrinter(report_).Print(GetTitle());
      return true;
    case kToggleSearch:
      ToggleSearchBar();
      return true;
    case kSpreadsheetExport:
    case kSpreadsheetChannelExport: {
      // A channel of another kind (an alert list) is not exported.
      if (!IsCommandEnabled(id)) return true;
      // Stays null for the whole-market export; only the channel export names a channel.
      std::shared_ptr<qv::channels::ChannelObject> channel;
      if (id == kSpreadsheetChannelExport) channel = GetChannel();
      // The exporter may run a modal dialog: it gets its own copy.
      const SpreadsheetExporter exporter = spreadsheet_exporter();
      exporter(channel);
      return true;
    }
    default:
      return CChannelFrame::OnCommand(id);
  }
}

// The first fresh_count_ entries of fresh_rows_ are in use and fresh_index_ finds them by code.
// The uses count says how many model rows will still ask for the cells: a code added twice has one
// entry with two uses, of which MakeRow copies the first and moves out the second.
void CChannelListView::on_code_added(const std::string& code) {
  // The row is built once, here: the observer starts from its cells and the
  // grid's row takes them when the change is applied. A code added twice
  // shares the row.
  std::size_t* index = fresh_index_.find(code);
  if (!index) {
    if (fresh_count_ == fresh_rows_.size()) fresh_rows_.emplace_back();
    FreshRow& entry = fresh_rows_[fresh_count_];
    entry.code = code;
    entry.cells = TakeSpareRow();
    entry.uses = 0;
    BuildRowValues(entry.cells, code);
    index = fresh_index_.try_emplace(entry.code, fresh_count_++).first;
  }
  FreshRow& fresh = fresh_rows_[*index];
  ++fresh.uses;
  const Row& cells = fresh.cells;
  auto known = FindObserver(code);
  // An old observer is started again only when nobody else holds it, its subscription has ended
  // and the derived view agrees; otherwise a new one takes its place.
  if (known != observers_.end() && known->second && known->second.use_count() == 1 &&
      known->second->is_detached() && RestartRowObserver(*known->second, code, cells)) {
    known->second->attach_code(code);
    return;
  }
  std::shared_ptr<AttachableObserver> observer(CreateRowObserver(code, cells));
  // A view may make no observer for a code; the row is still built, and an earlier table entry
  // stays as it was.
  if (!observer) return;
  // An earlier observer of the code goes now.
  if (known != observers_.end()) {
    known->second = observer;
  } else {
    known = observers_.emplace(code, observer).first;
    // The index stores the table's iterator, so adding entries must not invalidate the iterators
    // already handed out.
    observer_index_.try_emplace(known->first, known);
  }
  observer->attach_code(code);
}

CChannelListView::ObserverTable::iterator CChannelListView::FindObserver(const std::string& code) {
  ObserverTable::iterator* found = observer_index_.find(code);
  return found ? *found : observers_.end();
}

// Ends the subscription only. The model row goes separately, through the content change.
void CChannelListView::on_code_removed(const std::string& code) {
  auto it = FindObserver(code);
  // The entry stays until the code comes back or the view goes.
  if (it != observers_.end() && it->second) it->second->detach_code();
}

void CChannelListView::on_codes_added(const std::vector<std::string>& codes) {
  data_module::QueryPump::Run run;
  for (const std::string& code : codes) on_code_added(code);
}

void CChannelListView::on_codes_removed(const std::vector<std::string>& codes) {
  data_module::QueryPump::Run run;
  for (const std::string& code : codes) on_code_removed(code);
}

// While the base class works, applying_ points to the caller's list, so that the diff handlers can
// plan from the whole new list. The pointer is good for this call alone and is cleared on an
// exception too.
void CChannelListView::on_contents_changed(const CodeList& codes) {
  applying_ = &codes;
  try {
    CChannelFrame::on_contents_changed(codes);
  } catch (...) {
    applying_ = nullptr;
    throw;
  }
  applying_ = nullptr;
}

void CChannelListView::on_contents_diff(const std::vector<ContentChange>& changes) {
  FollowContentChange(changes.empty(), &changes);
}

// The short way needs a model that still matches the kept list. A plain swap of two rows goes the
// long way, where swap_rows handles it. FollowContentChange plans from kept_codes() and
// *applying_, so the two arguments have to be those same lists.
void CChannelListView::on_contents_diff_of(const CodeList& kept, const CodeList& next) {
  // A new list as a whole is planned from the two lists (as
  // ApplyContentChanges would plan it): its change list, which names every
  // code of a new scan's result twice, is not made.
  if (applying_ && kept.size() == model_.row_count() && !qv::channels::swapped_pair(kept, next)) {
    FollowContentChange(kept == next, nullptr);
    return;
  }
  qv::channels::ChannelContentListener::on_contents_diff_of(kept, next);
}

// Without a change list the rows are planned from the kept codes and *applying_, which must then
// be set. After a failure the rows are built for an empty list while clearing, else for the list
// being applied, else for the channel's present contents.
void CChannelListView::FollowContentChange(bool unchanged,
                                           const std::vector<ContentChange>* changes) {
  // The rows built for this change's new codes go with it, used or not;
  // their storage, and that of the rows it dropped, stays for the next.
  struct FreshRowsDropped {
    CChannelListView& view;
    ~FreshRowsDropped() { view.SpareLeftoverRows(); }
  } dropped{*this};
  if (unchanged) return;
  try {
    if (changes)
      ApplyContentChanges(*changes);
    else
      ApplyRowPlan(kept_codes(), *applying_);
  } catch (const std::exception& e) {
    // The changes do not fit the rows: the rows start again from the list
    // the changes lead to, so that none is left half changed.
    const CodeList target =
        clearing_ ? CodeList{}
                  : applying_ ? *applying_ : (GetChannel() ? GetChannel()->contents() : CodeList{});
    log_listviews_error("Window \"" + GetTitle() + "\": content changes do not fit its " +
                        std::to_string(model_.row_count()) + " rows (" + e.what() + "); the " +
                        std::to_string(target.size()) + " rows are built again");
    RebuildRows(target);
  }
  // Staying rows keep their old numbers when rows above them go: after the first of three is
  // dropped, the others still say 2 and 3.
  RenumberRows();
}

// Takes one of two ways: a full new list goes to ApplyRowPlan, while a swap, or changes that come
// without the list, are carried out one by one in their order.
void CChannelListView::ApplyContentChanges(const std::vector<ContentChange>& changes) {
  // A new list as a whole (a scan's result, a list ranked again): taken as
  // runs of rows, so that the grid drops and makes spans, not row after row.
  const bool swap = changes.size() == 1 && changes.front().kind == ContentChange::kSwapped;
  if (applying_ && !swap && kept_codes().size() == model_.row_count()) {
    ApplyRowPlan(kept_codes(), *applying_);
    return;
  }
  // First pass, before any row changes: the cells of every row that a removal
  // names, so that a code that only moved keeps them.
  std::unordered_map<std::string, Row> saved;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const ContentChange& change = changes[i];
    if (change.kind != ContentChange::kRemoved) continue;
    // Each position counts the rows as they are after the changes before it, but nothing has been
    // removed yet in this pass. Two removals in a row, both at 2, therefore mean rows 2 and 3: the
    // second is read with offset 1.
    if (i > 0 && changes[i - 1].kind == ContentChange::kRemoved) ++offset;
    const Row& row = model_.get_row(static_cast<std::size_t>(change.first) + offset);
    saved.try_emplace(change.code, row);
  }
  for (const ContentChange& change : changes) {
    switch (change.kind) {
      case ContentChange::kRemoved:
        model_.remove_row(static_cast<std::size_t>(change.first));
        break;
      case ContentChange::kAdded: {
        // Copied and not moved out, so that a code added at two places finds its cells both times.
        auto it = saved.find(change.code);
        if (it != saved.end())
          model_.insert_row(static_cast<std::size_t>(change.first), it->second);
        else
          model_.insert_row(static_cast<std::size_t>(change.first), MakeRow(change.code));
        break;
      }
      case ContentChange::kSwapped:
        model_.swap_rows(static_cast<std::size_t>(change.first),
                         static_cast<std::size_t>(change.second));
        break;
      default:
        break;
    }
  }
}

// plan.from[j] is the old row of the code now at j, negative for a new code; plan.stays marks old
// rows that are not touched. Say A B C D becomes B C X A with B and C staying: D and then A are
// taken out, and X and A go in together at 2, numbered 3 and 4.
void CChannelListView::ApplyRowPlan(const CodeList& kept, const CodeList& next) {
  const qv::channels::RowPlan plan = qv::channels::plan_rows(kept, next);
  const auto staying = [&](std::size_t j) {
    return plan.from[j] >= 0 && plan.stays[static_cast<std::size_t>(plan.from[j])];
  };
  // The rows that do not stay leave in runs, from the last up, taken whole:
  // those that move go back in below, with their cells as they are, and the
  // rest become spare rows for the rows made next.
  taken_rows_.clear();
  // Maps an old row to its place in taken_rows_; only rows that left have a meaningful entry. In
  // the example above D gets slot 0 and A slot 1.
  taken_slot_.resize(kept.size());
  // Working from the end keeps the indexes of the rows above valid while runs are removed.
  for (std::size_t end = kept.size(); end > 0;) {
    if (plan.stays[end - 1]) {
      --end;
      continue;
    }
    std::size_t first = end - 1;
    while (first > 0 && !plan.stays[first - 1]) --first;
    for (std::size_t i = first; i < end; ++i) taken_slot_[i] = taken_rows_.size() + (i - first);
    model_.remove_rows(first, end, taken_rows_);
    end = first;
  }
  // Then every gap between staying rows is filled in one go, each row
  // numbered for the place it takes.
  const int number_cell = RowNumberCell();
  std::vector<Row> run;
  // Going upwards, the rows before j already stand in their final places, so j is also the model
  // index at which to insert.
  for (std::size_t j = 0; j < next.size();) {
    if (staying(j)) {
      ++j;
      continue;
    }
    const std::size_t first = j;
    // The vector was moved from in the round before; clearing it makes it usable again.
    run.clear();
    for (; j < next.size() && !staying(j); ++j) {
      Row& row = run.emplace_back(
          plan.from[j] >= 0
              ? std::move(taken_rows_[taken_slot_[static_cast<std::size_t>(plan.from[j])]])
              : MakeRow(next[j]));
      if (number_cell >= 0 && static_cast<std::size_t>(number_cell) < row.size())
        row[static_cast<std::size_t>(number_cell)] =
            widget::CellValue(static_cast<std::int64_t>(j + 1));
    }
    model_.insert_rows(first, std::move(run));  // handed over, not copied
  }
}

// Gives the cells for one model row: those prepared by on_code_added while uses remain, copied
// until the last use moves them out, else newly built in a spare row.
CChannelListView::Row CChannelListView::MakeRow(const std::string& code) {
  Row row;
  if (std::size_t* index = fresh_index_.find(code); index && fresh_rows_[*index].uses > 0) {
    FreshRow& fresh = fresh_rows_[*index];
    if (--fresh.uses > 0)
      row = fresh.cells;
    else
      row = std::move(fresh.cells);
  } else {
    row = TakeSpareRow();
    BuildRowValues(row, code);
  }
  // Brings the row to the model's width, whatever the derived view filled in.
  row.resize(static_cast<std::size_t>(model_.column_count()));
  return row;
}

CChannelListView::Row CChannelListView::TakeSpareRow() {
  if (spare_rows_.empty()) return Row();
  Row row = std::move(spare_rows_.back());
  spare_rows_.pop_back();
  row.clear();  // the block stays
  return row;
}

// Called from a destructor, possibly while an exception is on its way, so it must not throw. Rows
// already moved out have no storage left and are passed over.
void CChannelListView::SpareLeftoverRows() noexcept {
  const auto spare = [this](Row& row) {
    if (row.capacity() > 0) spare_rows_.push_back(std::move(row));
  };
  // Declared outside the try block, so that the handler goes on from the first row not yet saved.
  std::size_t i = 0;
  try {
    for (Row& row : taken_rows_) spare(row);
    for (; i < fresh_count_; ++i) spare(fresh_rows_[i].cells);
  } catch (const std::bad_alloc&) {
    // Without room for them the rows are freed instead.
    for (; i < fresh_count_; ++i) fresh_rows_[i].cells = Row();
  }
  taken_rows_.clear();
  // The entries themselves stay in fresh_rows_ for reuse; only the count starts again.
  fresh_count_ = 0;
  if (fresh_index_.size() > 0) fresh_index_.clear();
  // Caps the store at the number of rows shown: when 1000 rows shrink to 10, at most 10 spares are
  // kept.
  if (spare_rows_.size() > model_.row_count()) spare_rows_.resize(model_.row_count());
}

// The rows are finished before the model is touched, so a failure while building them leaves the
// model as it was.
void CChannelListView::RebuildRows(const CodeList& codes) {
  std::vector<Row> rows;
  rows.reserve(codes.size());
  for (const std::string& code : codes) rows.push_back(MakeRow(code));
  model_.set_rows(rows.begin(), rows.end(), false);
}

// Empties the view by reporting the kept codes as removed. It calls the listener's version
// directly, because the frame's would also close the window. The clearing_ flag makes an empty
// list the target if the rows have to be rebuilt on the way.
void CChannelListView::ReloadChannelContent() {
  clearing_ = true;
  try {
    qv::channels::ChannelContentListener::on_channel_removed();
  } catch (...) {
    clearing_ = false;
    throw;
  }
  clearing_ = false;
}

void CChannelListView::detach() {
  // The channel stops telling the view first, so that nothing new arrives while the content is
  // dropped.
  CChannelFrame::detach();
  ReloadChannelContent();
}

// One routine serves loading and saving. The visibility of the bars comes after the pane layout,
// so on loading it has the last word.
void CChannelListView::DoPropExchange(kit::PropExchange& px, int mode) {
  CChannelFrame::DoPropExchange(px, mode);
  report_.DoPropExchange(*px.GetSection("MainList"), mode);
  {
    auto layout = px.GetSection("PaneLayout");
    if (px.IsLoading())
      pane_manager().LoadLayout(*layout);  // changes nothing when it does not fit
    else
      pane_manager().SaveLayout(*layout);
  }
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  auto section = px.GetSection("CommandBars");
  wxAuiManager& aui = pane_manager().GetAuiManager();
  bool changed = false;
  for (int id : bars->GetBarIds()) {
    wxAuiPaneInfo& pane = aui.GetPane(kit::CommandBars::PaneName(id));
    if (!pane.IsOk()) continue;
    auto bar = section->GetSection("Bar" + std::to_string(id));
    bool shown = pane.IsShown();
    // With no stored value the bar keeps the state it has.
    if (px.IsLoading() && !bar->HasValue("Visible")) continue;
    bar->Exchange("Visible", shown, pane.IsShown());
    if (px.IsLoading() && shown != pane.IsShown()) {
      pane.Show(shown);
      changed = true;
    }
  }
  // One layout pass after the loop covers all the bars that changed.
  if (changed) aui.Update();
}

}  // namespace qv2
