/*
 * Shows one transaction set as a grouped grid and turns menu commands and box ticks into writes on
 * that set. A write is not shown directly: the set reports its change to OnTransactionsChanged,
 * which rebuilds the rows. A quote takes a shorter path, where on_records feeds the statistics,
 * UpdateGroupCaptions rewrites the group cells that changed, and the paint tick handler regroups
 * the grid. The model's rows, row_groups_ and the set's items share one index, and the menu, the
 * tick box and the captions rely on it. SetCode reads the currency that SetTransactions stores, so
 * the set comes first.
 */
#include "qv_orbisk/portfolio/ui/transaction_list_ctrl.h"

#include <ctime>
#include <iterator>

#include <wx/msgdlg.h>

#include "kit/wx/message_box.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/portfolio/broker_manager.h"
#include "qv_orbisk/session/user_privileges.h"

namespace th = qv2::transaction_history;
using widget::CellValue;
using widget::ReportColumn;

namespace {

// Built on the first call and kept for the life of the program, so the reference stays valid.
const TimeRange& WholeRange() {
  static const TimeRange whole = make_whole_time_range();
  return whole;
}

}  // namespace

CQvTransactionListCtrl::CQvTransactionListCtrl()
    : ReportCtrl(kSettingsName), model_(th::kCellCount) {}

// The set is shared and may outlive this control, so both listeners leave it here. The tick
// handler captures this and is replaced by an empty one for the same reason.
CQvTransactionListCtrl::~CQvTransactionListCtrl() {
  DetachSet();
  SetPaintTickHandler({});
  model_.remove_listener(this);
}

// Builds the columns first, then the grouping, sorting and listeners that refer to them. The saved
// view is loaded last, over the finished default layout.
bool CQvTransactionListCtrl::OnInitControl() {
  using widget::kAlignCenter;
  using widget::kAlignLeft;
  using widget::kAlignRight;
  // The flags in the table below follow this order. For "TID" they read false, true, false, false,
  // false: no summary, auto-sized, not sortable, hidden and not listed.
  struct Column {
    int item;
    const char* caption;
    std::unique_ptr<widget::CDyncReportItem> (*make)();
    int width;
    int alignment;
    bool summary, auto_size, sortable, visible, listed;
  };
  using Item = std::unique_ptr<widget::CDyncReportItem>;
  // The table is shared by all instances, so it holds functions that make a cell item, not items.
  // The lambdas capture nothing, which lets them convert to plain function pointers.
  static const Column kColumns[] = {
      {th::kDate, "Date", [] { return Item(new widget::CTimeRecordItem("%d/%m/%y %H:%M")); }, 110,
       kAlignCenter, false, true, true, true, true},
      {th::kId, "TID", [] { return Item(new widget::CDynGeneralItem<std::int64_t>()); }, 80,
       kAlignCenter, false, true, false, false, false},
      {th::kCode, "Code", [] { return Item(new widget::CTextRecordItem()); }, 50, kAlignLeft, false,
       true, true, false, true},
      {th::kName, "Name", [] { return Item(new widget::CTextRecordItem()); }, 90, kAlignLeft, false,
       true, true, true, true},
      {th::kActivity, "Activity", [] { return Item(new th::CTransactionTypeItem()); }, 50,
       kAlignCenter, false, true, true, true, true},
      {th::kBroker, "Broker", [] { return Item(new widget::CTextRecordItem()); }, 70, kAlignRight,
       true, true, true, true, true},
      {th::kShares, "Shares", [] { return Item(new widget::CNumberRecordItem()); }, 70, kAlignRight,
       true, true, true, true, true},
      {th::kPrice, "Price", [] { return Item(new widget::CPriceRecordItem(3)); }, 50, kAlignRight,
       true, true, true, true, true},
      {th::kFee, "Commission & Fee", [] { return Item(new widget::CPriceRecordItem(2)); }, 80,
       kAlignRight, true, true, true, true, true},
      {th::kCost, "Cost", [] { return Item(new widget::CPriceRecordItem(2)); }, 85, kAlignRight,
       true, true, true, true, true},
      {th::kProceeds, "Proceeds", [] { return Item(new widget::CPriceRecordItem(2)); }, 85,
       kAlignRight, true, true, true, true, true},
      {th::kDetail, "Detail", [] { return Item(new widget::CTextRecordItem()); }, 70, kAlignLeft,
       false, true, true, true, true},
      {th::kRate, "Exch Rate", [] { return Item(new widget::CPriceRecordItem(4)); }, 70, kAlignLeft,
       true, true, true, true, true},
      {th::kValidated, "Validated", [] { return Item(new widget::CCheckBoxRecordItem(false)); }, 40,
       kAlignCenter, false, true, false, true, true},
      {th::kNotes, "Notes", [] { return Item(new widget::CTextRecordItem()); }, 100, kAlignLeft,
       false, true, false, true, true},
      {th::kGainLost, "Gain/Lost", [] { return Item(new widget::CChangeRecordItem(2)); }, 70,
       kAlignRight, true, true, false, false, true},
      {th::kGroup, "Group", [] { return Item(new widget::CTextRecordItem()); }, 40, kAlignRight,
       false, false, false, false, false},
  };
  for (const Column& c : kColumns) {
    AddColumn(ReportColumn(c.make(), c.item, c.caption, c.width, c.auto_size, -1, c.sortable,
                           c.visible, c.listed),
              c.alignment, c.summary);
  }
  model_.add_listener(this);
  if (kit::ReportControl* control = GetControl()) {
    // Rows are grouped by the text of the hidden "Group" column, so a changed caption in that cell
    // also changes the text the grid groups by.
    control->SetGroupOrder({th::kGroup});
    // A folded group stays folded while the price moves its figures.
    control->group_identity = th::GroupOfCellText;
    // False sorts dates descending, which puts the newest transaction first within its group.
    control->SetSortOrder({{th::kDate, false}});
  }
  widget::ReportCtrlBase::attach(static_cast<widget::ReportCellEventListener*>(this));
  widget::ReportCtrlBase::attach(static_cast<widget::ReportMouseListener*>(this));
  // New group captions regroup the rows once a paint tick, however many
  // quotes came in it.
  SetPaintTickHandler([this] {
    // While changes are still queued the flag stays set and a later tick tries again, so Populate
    // runs only once the grid has received the new group cells.
    if (!regroup_pending_ || GetQueuedChangeCount() != 0) return;
    regroup_pending_ = false;
    ++caption_populates_;
    Populate();
  });
  // The layout is captured before a saved view can alter it. When no saved view loads, the first
  // rows that arrive set the widths.
  CaptureColumnLayout();
  fit_first_rows_ = !LoadTemplateView(0, true);
  return true;
}

void CQvTransactionListCtrl::ShowColumn(int item, bool show) {
  if (kit::ReportControl* control = GetControl()) control->SetColumnVisible(item, show);
}

// Removes both listeners, the control and its statistics, but leaves set_ in place for the caller
// to replace.
void CQvTransactionListCtrl::DetachSet() {
  if (!set_) return;
  set_->detach(static_cast<TransactionsListener*>(this));
  set_->detach(&statistics_);
}

// The old set is detached before its pointer is replaced. The new set, groups and currency must be
// stored before the attach, because attaching calls OnTransactionsChanged, which compares the
// sender with set_ and reads groups_. A null set leaves the list empty.
void CQvTransactionListCtrl::SetTransactions(std::shared_ptr<Transactions> set,
                                             std::shared_ptr<TransactionGrps> groups,
                                             CurrencyPair currency) {
  model_.clear();
  row_groups_.clear();
  DetachSet();
  set_ = std::move(set);
  groups_ = std::move(groups);
  currency_ = std::move(currency);
  statistics_.ClearPricePoints();
  captions_.Clear();
  if (!set_) return;
  // Each tells its listener the contents at once: the rows come now.
  set_->attach(static_cast<TransactionsListener*>(this));
  set_->attach(&statistics_);
}

void CQvTransactionListCtrl::SetCode(const std::string& code) {
  if (code.empty()) {
    ShowSummaryRow(false);
    return;
  }
  // The loop value serves as enum value, caption index and row position, so kUnrealised to kTotal
  // must stay consecutive and in the order of kSummaryCaptions.
  for (int n = th::kUnrealised; n <= th::kTotal; ++n) {
    const auto which = static_cast<th::SummaryRow>(n);
    AddSummaryRow(
        th::kSummaryCaptions[n],
        [this, which](std::vector<CellValue>& cells) {
          th::FillSummaryRow(which, statistics_, summary_rate_, cells);
        },
        static_cast<std::size_t>(n));
  }
  ShowSummaryRow(true);
  // One instrument is followed at a time, so an earlier subscription ends before the new one
  // starts.
  if (!is_detached()) detach_code();
  attach_code(code);
  statistics_.SetCode(code);
  const CCurrencyManager& currencies = CCurrencyManager::instance();
  summary_rate_ = currencies.GetExchangeRate(code);
  statistics_.AddExchangeRatePoint(data_module::home_market_now(), summary_rate_);
  statistics_.AddMarketRatePoint(data_module::home_market_now(), currencies.GetMarketCurrencyRate(code, currency_.first));
}

// Rebuilds all rows instead of patching them. Each pass of the loop appends one group name and one
// row, which keeps row i, row_groups_[i] and item i of the set together.
void CQvTransactionListCtrl::OnTransactionsChanged(Transactions& set) {
  // A notice from a set other than the one shown is ignored.
  if (&set != set_.get()) return;
  const data_module::InstrumentEngine& instruments = CDataMediator::instance().instrument_engine();
  const BrokerManager& brokers = BrokerManager::GetInstance();
  std::vector<th::Row> rows;
  rows.reserve(set.size());
  row_groups_.clear();
  row_groups_.reserve(set.size());
  for (const Transaction& t : set.items()) {
    row_groups_.push_back(th::GroupName(groups_.get(), t.group_id));
    rows.push_back(th::MakeRow(t, instruments.find_instrument(t.code).short_name,
                               brokers.GetBrokerName(t.broker_id), row_groups_.back()));
  }
  captions_.Rebuild(set, row_groups_);
  // With a price known the groups come with their captions: one change.
  const double price = statistics_.GetLatestPrice(WholeRange());
  // With no price, or no caption changed by it, the group cells stay as MakeRow filled them.
  if (!is_zero(price) && captions_.Revalue(data_module::home_market_now(), price)) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i][th::kGroup] = th::GroupCellText(row_groups_[i], captions_.CaptionOf(row_groups_[i]));
  }
  model_.set_rows(rows.begin(), rows.end(), false);
  // Only the first delivery that has rows fits the columns; an empty one leaves the flag set for
  // the next.
  if (fit_first_rows_ && !rows.empty()) {
    fit_first_rows_ = false;
    // The grid takes the rows now, so that the widths fit them.
    OnApplyDataChanges();
    FitColumnsToContent({th::kDate, th::kName, th::kActivity, th::kBroker, th::kDetail}, true);
  }
}

// Writes only the cells of groups whose caption changed: if one of two groups has a new caption,
// the other's rows are untouched. The regrouping is left to the paint tick, so several quotes
// between two ticks cost one Populate.
void CQvTransactionListCtrl::UpdateGroupCaptions(double price) {
  if (!captions_.Revalue(data_module::home_market_now(), price)) return;
  // Both sizes bound the loop, so a row without a group name, or a name without a row, is skipped.
  for (std::size_t i = 0; i < row_groups_.size() && i < model_.row_count(); ++i) {
    const std::string& group = row_groups_[i];
    if (!captions_.Changed(group)) continue;
    model_.set_cell(i, th::kGroup, th::GroupCellText(group, captions_.CaptionOf(group)));
  }
  regroup_pending_ = true;
}

// Takes a single record that is not a deletion. A zero last price counts as no price and leaves
// the captions as they are.
void CQvTransactionListCtrl::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted || std::distance(first, last) != 1) return;
  const double price = first->last_price;
  if (is_zero(price)) return;
  statistics_.AddPricePoint(data_module::home_market_now(), price);
  UpdateGroupCaptions(statistics_.GetLatestPrice(WholeRange()));
}

bool CQvTransactionListCtrl::MayViewMarketOf(const std::string& code) const {
  return UserPrivileges::instance().CanViewMarket(static_cast<int>(qv::market_of_instrument(code)));
}

void CQvTransactionListCtrl::AddMenuItem(qv::channels::InstrumentMenu& menu,
                                         const std::string& caption, bool begins_group, int id) {
  qv::channels::InstrumentMenuEntry entry;
  entry.id = id;
  entry.caption = caption;
  entry.begin_group = begins_group;
  menu.push_back(std::move(entry));
}

// The first selected row decides between the validate entries and whether they may appear. A
// validated buy in a viewable market gives Remove, Invalidate and Remove All; without the view
// right, Invalidate is left out. An index outside the set leaves both flags false.
void CQvTransactionListCtrl::BuildContextMenu(qv::channels::InstrumentMenu& menu,
                                              const std::vector<int>& selection) {
  if (!set_ || selection.empty()) return;
  const int first = selection.front();
  bool validated = false;
  bool may_view = false;
  if (first >= 0 && static_cast<std::size_t>(first) < set_->size()) {
    const Transaction& t = set_->GetAt(static_cast<std::size_t>(first));
    validated = t.enabled != 0;
    may_view = MayViewMarketOf(t.code);
  }
  for (const th::MenuItem& item : th::MenuItems(true, selection.size(), validated, may_view))
    AddMenuItem(menu, std::string(item.text), item.begins_group, item.id);
}

// Rows are resolved to transactions before anything is written, and removal goes by id, so
// positions that shift after the first removal do no harm. Indices outside the set are skipped,
// and an unknown command does nothing.
void CQvTransactionListCtrl::OnContextMenuCommand(int command, const std::vector<int>& selection) {
  if (!set_) return;
  // Copies first: each write may change the set.
  std::vector<Transaction> chosen;
  for (int index : selection) {
    if (index >= 0 && static_cast<std::size_t>(index) < set_->size())
      chosen.push_back(set_->GetAt(static_cast<std::size_t>(index)));
  }
  switch (command) {
    case th::kRemove:
      for (const Transaction& t : chosen) set_->Remove(t.id);
      break;
    // Ignores the selection and clears the whole set, so any answer but Yes leaves it alone.
    case th::kRemoveAll:
      if (kit::MessageBox(th::kRemoveAllQuestion, "Warning", wxYES_NO | wxICON_QUESTION) == wxYES)
        set_->RemoveAll();
      break;
    case th::kInvalidate:
    case th::kValidate:
      for (const Transaction& t : chosen)
        set_->Modify(th::WithValidation(t, command == th::kValidate));
      break;
    default:
      break;
  }
}

// The selection is read once, so the command acts on the rows the menu was built for, even if the
// selection changes while it is open.
void CQvTransactionListCtrl::on_cell_right_click(int /*row*/, int /*column*/) {
  kit::ReportControl* control = GetControl();
  if (!control) return;
  const std::vector<int> selection = GetSelectedRowIndices();
  qv::channels::InstrumentMenu menu;
  BuildContextMenu(menu, selection);
  if (menu.empty()) return;
  OnContextMenuCommand(qv2::ChooseMenuCommand(*control, menu), selection);
}

// The negative test comes first because the cast to an unsigned size would turn -1 into a huge
// index. Without the right to view the market the tick writes nothing, so the transaction keeps
// its state.
void CQvTransactionListCtrl::on_cell_check(int row, int column) {
  if (row < 0 || column != th::kValidated || !set_ || static_cast<std::size_t>(row) >= set_->size())
    return;
  const Transaction& t = set_->GetAt(static_cast<std::size_t>(row));
  if (!MayViewMarketOf(t.code)) return;
  set_->Modify(th::Toggled(t));
}

void CQvTransactionListCtrl::on_left_button_up(unsigned /*flags*/, widget::CellPoint point) {
  if (IsPointOffRows(point)) Populate();
}
