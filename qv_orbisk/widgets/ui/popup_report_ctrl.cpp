#include "qv_orbisk/widgets/ui/popup_report_ctrl.h"

#include <map>
#include <ranges>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

data_module::InstrumentEngine& engine() { return CDataMediator::instance().instrument_engine(); }

SubjectSourceImpl<data_module::InstrumentListener>& store_listeners() {
  return static_cast<SubjectSourceImpl<data_module::InstrumentListener>&>(engine());
}

}  // namespace

CPopupReportCtrl::CPopupReportCtrl() : widget::ReportCtrl("CPopupReportCtrl") {}

CPopupReportCtrl::~CPopupReportCtrl() {
  if (listening_) store_listeners().detach(this);
  model_.remove_listener(this);
}

bool CPopupReportCtrl::SetupColumns() {
  struct Column {
    Cell cell;
    const char* caption;
    int width;
    bool sortable;
  };
  // Shares of the drop-down's width: the market's name ("BURSA DT") and the
  // whole code ("MD0019W.MY") fit in theirs.
  static const Column kColumns[] = {{kMarket, "Market", 70, true},
                                    {kShortName, "Short Name", 80, false},
                                    {kFullName, "Full Name", 120, false},
                                    {kCode, "Code", 100, false}};
  for (const Column& c : kColumns) {
    AddColumn(widget::ReportColumn(std::make_unique<widget::CTextRecordItem>(), c.cell, c.caption,
                                   c.width, true, -1, c.sortable),
              widget::kAlignLeft, false);
  }
  SetKeepFocusedRow(false);
  // The columns share the drop-down's width.
  if (kit::ReportControl* control = GetControl()) control->SetFitIntoView(true);
  CaptureColumnLayout();
  LoadTemplateView(0, false);
  // The grid does not follow the model through its change queue: a
  // keystroke re-orders records made once a load (see RebuildRows).
  store_listeners().attach(this);
  listening_ = true;
  SetMarketFilter(kAllMarkets);
  widget::ReportCtrlBase::SubjectSourceImpl<widget::ReportFocusedRowListener>::attach(this);
  widget::ReportCtrlBase::SubjectSourceImpl<widget::ReportMouseListener>::attach(this);
  return true;
}

void CPopupReportCtrl::SetMarketFilter(int market) {
  market_ = market;
  entries_ = engine().get_instruments_of_market(market);
  matcher_.Clear();
  matcher_.Reserve(entries_.size());
  entry_rows_.clear();
  entry_rows_.reserve(entries_.size());
  // Market names by number: a load names few markets.
  std::map<int, std::string> market_names;
  for (const data_module::InstrumentEntry& e : entries_) {
    matcher_.Add({e.short_name, e.full_name, e.code});
    const int m = static_cast<int>(qv::market_of_instrument(e.code));
    auto name = market_names.find(m);
    if (name == market_names.end()) {
      // A market without an entry of its own in the table (world indices,
      // the Singapore derivatives) is named by its code.
      std::string market = MarketSettings::instance().find_market(m).get_short_name();
      if (market.empty()) market = qv::market_code(static_cast<qv::Market>(m));
      name = market_names.emplace(m, std::move(market)).first;
    }
    entry_rows_.push_back({name->second, e.short_name, e.full_name, e.code});
  }
  // One record an entry, made now; a keystroke only picks and orders them.
  widget::ReportWindowBackend& window = GetWindowBackend();
  window.ReleaseAllRecords();
  shown_.clear();
  pool_.clear();
  if (GetControl()) {
    pool_.reserve(entry_rows_.size());
    for (const widget::ReportDataModel::Row& row : entry_rows_) pool_.push_back(BuildRecord(row));
  }
  RebuildRows();
}

void CPopupReportCtrl::SetSearchText(const std::string& text) {
  search_text_ = fold_case_utf8(text);
  RebuildRows();
  pending_row_ = search_text_.empty() ? -1 : 0;
  // The grid shows the new rows already: the first one takes the focus.
  if (pending_row_ >= 0 && FocusModelRow(pending_row_)) pending_row_ = -1;
}

void CPopupReportCtrl::RebuildRows() {
  matcher_.Search(search_text_, order_);
  auto rows = order_ | std::views::transform([this](std::uint32_t i) -> const widget::ReportDataModel::Row& {
                return entry_rows_[i];
              });
  model_.set_rows(rows.begin(), rows.end(), false);
  if (!GetControl() || pool_.size() != entry_rows_.size()) return;
  // The grid's records are the entries' own: those shown go back to the
  // pool, the matches come out of it in their order. Row k of the grid's
  // record list is row k of the model.
  widget::ReportWindowBackend& window = GetWindowBackend();
  std::vector<std::unique_ptr<widget::ReportRecord>> released = window.ReleaseAllRecords();
  for (std::size_t k = 0; k < released.size() && k < shown_.size(); ++k)
    pool_[shown_[k]] = std::move(released[k]);
  shown_ = order_;
  for (std::size_t k = 0; k < order_.size(); ++k)
    window.InsertRecord(static_cast<int>(k), std::move(pool_[order_[k]]));
  Populate();
}

void CPopupReportCtrl::SelectByShortName(const std::string& text) {
  pending_row_ = -1;
  const auto& rows = model_.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto* name = std::get_if<std::string>(&rows[i][kShortName]);
    if (!name || !equal_ignoring_case(*name, text)) continue;
    if (!FocusModelRow(static_cast<int>(i))) pending_row_ = static_cast<int>(i);
    return;
  }
}

std::string CPopupReportCtrl::GetFocusedCode() const {
  const int row = GetFocusedRowIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return {};
  return widget::cell_value_as_text(model_.get_row(static_cast<std::size_t>(row))[kCode]);
}

std::string CPopupReportCtrl::GetFocusedShortName() const {
  const int row = GetFocusedRowIndex();
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return {};
  return widget::cell_value_as_text(model_.get_row(static_cast<std::size_t>(row))[kShortName]);
}

void CPopupReportCtrl::ApplyPendingChanges() {
  if (GetQueuedChangeCount() > 0) OnApplyDataChanges();
}

bool CPopupReportCtrl::FocusModelRow(int index) {
  kit::ReportControl* control = GetControl();
  if (!control || index < 0 || static_cast<std::size_t>(index) >= model_.row_count()) return false;
  if (GetQueuedChangeCount() > 0) return false;  // the grid does not show the model yet
  widget::ReportWindowBackend& window = GetWindowBackend();
  for (int row = 0; row < control->GetRowCount(); ++row) {
    if (window.RecordOfRow(row) != index) continue;
    // The focused row is the highlighted one: what Enter would choose.
    control->SelectRows({row});
    control->SetFocusedRow(row);
    control->EnsureVisible(row);
    return true;
  }
  return false;
}

void CPopupReportCtrl::Populate() {
  widget::ReportCtrl::Populate();
  // The rows a new text brought are on screen: the row waiting for the
  // focus gets it.
  if (pending_row_ >= 0 && FocusModelRow(pending_row_)) pending_row_ = -1;
}

void CPopupReportCtrl::on_instruments_loaded(int market) {
  // The store forgets its listeners once every market is in: the popup
  // hears no more after that notice.
  if (market == kAllMarkets) listening_ = false;
  if (market == market_) SetMarketFilter(market);
}

void CPopupReportCtrl::on_focused_row_changed(int row) {
  if (pending_row_ == -1 || pending_row_ == row) return;
  const int pending = pending_row_;
  pending_row_ = -1;
  FocusModelRow(pending);
}

void CPopupReportCtrl::on_mouse_move(unsigned, widget::CellPoint point) {
  const int row = HitTestRowIndex(point);
  if (row < 0 || row == GetFocusedRowIndex()) return;
  FocusModelRow(row);
}

void CPopupReportCtrl::on_left_button_down(unsigned, widget::CellPoint point) {
  const int row = HitTestRowIndex(point);
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return;
  FocusModelRow(row);
  Notify(kClickNotice);
}

void CPopupReportCtrl::Notify(int notice) {
  if (notice_) notice_(notice);
}

}  // namespace qv2
