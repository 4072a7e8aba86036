/*
 * Shows the user's alerts as grid rows, keeps the rows in step with the alert store, and turns
 * toolbar and menu commands into calls on the alert manager. A row is first filled by
 * BuildRowValues; after that its observer refills its own copy of the cells from each batch that
 * holds its alert, and OnRowDataUpdated writes them to the grid. Reordering takes several steps:
 * MoveFocusedAlert sends alert contents under other alerts' ids, `moves_` tracks the replies, and
 * CheckMoveReplies either waits on a timer or sends the former contents back. The same updates
 * that refresh the rows also count as the replies to a move, so both paths meet in
 * OnRowDataUpdated. Indices passed between the methods are model indices, which need not match the
 * order on screen.
 */
#include "qv_orbisk/listviews/alert_list_view.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include <wx/aui/aui.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/timer.h>

#include "kit/settings_store.h"
#include "kit/shell_open.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/channels/alert_channel.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/panels/ui/no_access_wnd.h"
#include "qv_orbisk/panels/ui/wnd_panel.h"
#include "qv_orbisk/session/alert_settings.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/shell/redirect_links.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

using widget::kAlignCenter;
using widget::kAlignLeft;
using L = ListColumnSpec::Listed;
namespace R = alert_rows;

// The system's colour of disabled text, as the grid's colours are kept.
ThemeColor GrayTextColor() {
  // Worked out once per process, so a later change of the system colours is not picked up. Red
  // sits in the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x302010.
  static const ThemeColor grey = [] {
    const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    return static_cast<ThemeColor>(c.Red() | (c.Green() << 8) | (c.Blue() << 16));
  }();
  return grey;
}

// The "Status" cell: grey while the alert is inactive.
class CActiveItem : public widget::CTextRecordItem {
 public:
  // The normal colour is set first for every value, so an item that was grey for an inactive alert
  // does not stay grey when the next value is active. The search is case-sensitive: "Inactive"
  // holds "In", "Active" does not.
  void SetValue(const widget::CellValue& value) override {
    SetThemeTextColor(1);
    widget::CTextRecordItem::SetValue(value);
    if (widget::cell_value_as_text(value).find("In") != std::string::npos)
      SetTextColor(GrayTextColor());
  }
  // Copies the item as its own type; a copy made as a plain text item would lose the greying in
  // SetValue.
  std::unique_ptr<widget::CDyncReportItem> Clone() const override {
    return std::make_unique<CActiveItem>(*this);
  }
};

// The cell ids tie the columns to the row: FillRow writes the cells, and the view reads some of
// them back as data (the id, the code, the status). The text of a cell is therefore more than
// display; IsCommandEnabled, for one, compares the status with "Inactive".
std::vector<ListColumnSpec> AlertColumns() {
  auto text = ColumnItem<widget::CTextRecordItem>();
  return {
      {R::kPos, "Pos", ColumnItem<widget::CDynGeneralItem<std::int64_t>>(), 25, kAlignCenter},
      {R::kId, "Alert ID", text, 35, kAlignLeft, L::kNever, false, false},
      {R::kName, "Instrument Name", text, 70, kAlignLeft},
      {R::kCode, "Instrument Code", text, 40, kAlignLeft, L::kAlways, false, false},
      {R::kContent, "Alert Content", text, 120, kAlignLeft},
      {R::kStatus, "Status", ColumnItem<CActiveItem>(), 30, kAlignCenter},
      {R::kApplication, "Application", text, 25, kAlignCenter},
      {R::kSms, "SMS", text, 25, kAlignCenter},
      {R::kEmail, "Email", text, 25, kAlignCenter},
      {R::kRepeat, "Repeat", text, 28, kAlignCenter},
      {R::kNotes, "Notes", text, 80, kAlignLeft},
      {R::kUpdated, "Updated Time",
       ColumnItem<widget::CTimeRecordItem>(std::string("%H:%M:%S %d/%m/%y")), 60, kAlignLeft,
       L::kAlways, false},
  };
}

// The whole text has to be a number. "12a" is read as 12 with two characters used out of three, so
// it gives 0, and an empty or too large text throws and gives 0 as well. Callers take 0 as "no
// alert id".
std::int64_t ParseId(const std::string& text) {
  try {
    std::size_t used = 0;
    const long long id = std::stoll(text, &used);
    return used == text.size() ? id : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// An empty name has a meaning to the callers: IsCommandEnabled disables the instrument commands on
// it.
std::string InstrumentName(const std::string& code) {
  if (code.empty()) return {};
  return CDataMediator::instance().instrument_engine().get_instrument(code).short_name;
}

// The cells of the alert's row as the list shows them.
void FillRow(const data_module::Alert& alert, R::Row& cells) {
  const std::string name = InstrumentName(alert.code);
  // The shift works on a copy, by the market of this alert's own code, so the alert keeps its
  // stored time and rows of different markets each show their own market's time.
  std::int64_t local = alert.date_time;
  data_module::shift_to_market_time(local, static_cast<int>(qv::market_of_instrument(alert.code)));
  const std::string condition = CAlertManager::GetInstance()->GetConditionText(
      alert.condition, alert.folder_id, R::DisplayName(name, alert.code));
  R::FillAlertCells(alert, name, condition, local, cells);
}

// The alert of the id as the alert store holds it (the rows' observers get
// it from there at the store's next tick), else as the alert manager does;
// null when neither has it.
const data_module::Alert* StoredAlert(std::int64_t id) {
  // The result points at the record itself, not at a copy. Use it at once, as BuildRowValues does,
  // and do not keep it across an update of the store or the manager.
  if (const auto* group = CDataMediator::instance().alert_engine().find_group({})) {
    for (const data_module::Alert& alert : group->store().records())
      if (alert.id == id) return &alert;
  }
  return CAlertManager::GetInstance()->FindAlert(id);
}

// The limit for a move's replies in milliseconds: a setting of 10 seconds gives 10000. If the
// settings can't be opened or read, the default is used instead of failing the view's
// construction. It is read once per view, so a changed setting reaches views opened later.
std::int64_t MoveReplySetting() {
  try {
    auto px = kit::ApplicationSettings().OpenSection(AlertSettings::kSection, true);
    AlertSettings settings;
    settings.Load(*px);
    return settings.move_reply_seconds * 1000LL;
  } catch (const std::exception&) {
    return CAlertListView::kDefaultMoveReplySeconds * 1000LL;
  }
}

}  // namespace

// ---- Row observer -------------------------------------------------------------

void CAlertListView::AlertRowObserver::on_records(const_iterator first, const_iterator last,
                                                  int kind) {
  // Rows of deleted alerts leave with the alerts channel's list.
  if (kind == data_module::kRecordDeleted) return;
  // A batch may hold many alerts or none of interest here; without a match the cells stay as they
  // are and the view is not called.
  const auto it = std::find_if(
      first, last, [this](const data_module::Alert& alert) { return alert.id == alert_id_; });
  if (it == last) return;
  FillRow(*it, cells_);
  if (callback_) callback_(std::to_string(alert_id_), cells_);
}

// ---- View -----------------------------------------------------------------------

CAlertListView::CAlertListView(kit::MdiTabHost& host)
    : CChannelListView(host, kSettingsName, R::kCellCount, R::kId),
      move_limit_ms_(MoveReplySetting()) {
  // The state is asked for whenever wxWidgets refreshes the command, so changes of selection,
  // focus or a pending move need not be pushed to the toolbar. The handler holds the id by value
  // because the loop variable is gone by the time an event arrives.
  for (int id : {R::kNewAlert, R::kCreateForRows, R::kDeleteAlerts, R::kEditAlerts,
                 R::kActivateAlerts, R::kMoveUp, R::kMoveDown, R::kMoveTop, R::kMoveBottom}) {
    Bind(
        wxEVT_UPDATE_UI,
        [this, id](wxUpdateUIEvent& event) {
          event.Enable(IsCommandEnabled(id, event.GetEnabled()));
        },
        id);
  }
  // Always open: the portal page of the user's SMS credits.
  Bind(
      wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(true); }, R::kCheckSmsCredits);
  for (int id : kInstrumentCommands) {
    Bind(
        wxEVT_UPDATE_UI,
        [this, id](wxUpdateUIEvent& event) {
          event.Enable(IsCommandEnabled(id, event.GetEnabled()));
        },
        id);
  }
  AddProbe();
}

// Called again on every activation; the new registration then takes the place of the one in
// `probe_`. Its callbacks use the view, which is why the registration is held as a member.
void CAlertListView::AddProbe() {
  probe_ = AddRoadProbe(
      {"alert-list", [this] { return IsFilled(); },
       [this] { return "alert list: " + std::to_string(GetRowCount()) + " alerts"; }, this});
}

void CAlertListView::activate() {
  CChannelListView::activate();
  // The window a command brought forward (a layout may have opened it
  // before) is the one a road run then looks at.
  AddProbe();
  // The cast of a null window gives null, so a missing pane is passed over just like a window that
  // does not implement AlertHistoryPane.
  if (auto* pane =
          dynamic_cast<AlertHistoryPane*>(history_panel_ ? history_panel_->get_wnd() : nullptr))
    pane->OnViewActivated();
}

// The timer's handler uses the view, so it is stopped first. The grid is reached through the base
// class, which outlives this class's members: a listener left attached would leave it pointing at
// a destroyed `drag_`. Replies to a move that are still outstanding are held off by `alive_`,
// which expires with the members.
CAlertListView::~CAlertListView() {
  if (move_timer_) move_timer_->Stop();
  history_panel_.reset();
  GetReport().detach(static_cast<widget::ReportFocusedRowListener*>(this));
  GetReport().detach(static_cast<widget::ReportMouseListener*>(&drag_));
}

bool CAlertListView::IsFilled() {
  if (GetRowCount() == 0) {
    // An empty list is the list once the alerts have come.
    auto alerts = std::dynamic_pointer_cast<qv::channels::AlertChannel>(GetChannel());
    // No channel, or one of another type, counts as not filled.
    return alerts && alerts->state() == qv::channels::AlertChannel::ready;
  }
  // One row without a name is enough for "no", even if the others are complete.
  for (const Row& row : GetModel().rows())
    if (widget::cell_value_as_text(row[R::kName]).empty()) return false;
  return true;
}

void CAlertListView::SetupReport() {
  widget::ReportCtrl& report = GetReport();
  if (kit::ReportControl* control = report.GetControl()) control->SetFitIntoView(true);
  AddListColumns(report, AlertColumns(), [](L listed) { return listed != L::kNever; });
  // "Alert ID" is never offered, yet it is the row's key.
  if (kit::ReportControl* control = report.GetControl()) control->SetSortOrder({{R::kPos, true}});
  report.CaptureColumnLayout();
  CChannelListView::SetupReport();
  // The width the view gives the column, after the list's own set-up has
  // widened its columns to their captions.
  if (kit::ReportControl* control = report.GetControl()) {
    // The baseline for IsContentFitted. Read any earlier, the widening done by the base set-up
    // would look like a width chosen by the user and end the fitting.
    if (const kit::ReportColumnInfo* content = control->FindColumn(R::kContent))
      content_width_ = content->width;
  }
  report.attach(static_cast<widget::ReportFocusedRowListener*>(this));
  report.attach(static_cast<widget::ReportMouseListener*>(&drag_));
}

void CAlertListView::BuildRowValues(Row& row, const std::string& code) {
  // `code` is the alert's id as text here, not an instrument code. The row is numbered after those
  // already there: with four rows it gets 5. RenumberRows sets the numbers again later.
  row = R::NewRow(code, GetRowCount() + 1);
  // The alert that brought the row is stored already: the row shows it at
  // once, not blank until the store hands it to the row's observer at its
  // next tick (a second later, or the whole outage when the connection
  // broke in between).
  if (const data_module::Alert* alert = StoredAlert(ParseId(code))) FillRow(*alert, row);
}

std::unique_ptr<AttachableObserver> CAlertListView::CreateRowObserver(const std::string& code,
                                                                      const Row& cells) {
  // The observer gets its own copy of the cells and refills that one. An id that can't be parsed
  // becomes 0.
  return std::make_unique<AlertRowObserver>(
      [this](const std::string& id_text, Row& row_cells) { OnRowDataUpdated(id_text, row_cells); },
      cells, ParseId(code));
}

void CAlertListView::RenumberRows() { RenumberModelRows(GetModel(), R::kPos); }

// `cells` belongs to the observer and lives on between updates. A row that was fifth when it was
// made and is second after some deletions would jump back to 5 without the position being taken
// from the model here. An id without a row writes nothing, but is still counted for a move.
void CAlertListView::OnRowDataUpdated(const std::string& id_text, Row& cells) {
  for (std::size_t i : RowsOfCode(id_text)) {
    // The observer's copy holds the position the row had when it was made.
    cells[R::kPos] = GetModel().get_row(i)[R::kPos];
    WriteObservedRow(i, cells);
  }
  FitContentColumn(cells);
  // Only the ids a move sent count towards it.
  moves_.OnUpdated(ParseId(id_text));
}

// Works as a latch as well as a question: if the view gave 150 and the user drags the column to
// 180, the flag goes false and stays so, even if the column is dragged back to 150. Only loading a
// saved layout can set it again. A missing column answers false without touching the flag.
bool CAlertListView::IsContentFitted() {
  kit::ReportControl* control = GetReport().GetControl();
  const kit::ReportColumnInfo* column = control ? control->FindColumn(R::kContent) : nullptr;
  if (fit_content_ && column && column->width != content_width_) fit_content_ = false;
  return fit_content_ && column;
}

void CAlertListView::FitContentColumn(const Row& cells) {
  if (!IsContentFitted()) return;
  // Neither pointer can be null here: IsContentFitted answers true only when the control and the
  // column exist.
  kit::ReportControl& control = *GetReport().GetControl();
  kit::ReportColumnInfo column = *control.FindColumn(R::kContent);
  // The condition and the cell's margins, rounded up to whole pixels at 96 dpi.
  static constexpr int kMargins = 12;
  wxClientDC dc(&control);
  // The text has to be measured in the font the grid draws with, or the width would not match the
  // condition.
  dc.SetFont(control.GetGridFont().IsOk() ? control.GetGridFont()
                                          : widget::ReportCtrl::GetReportFont());
  const wxString condition = wxString::FromUTF8(widget::cell_value_as_text(cells[R::kContent]));
  const int text = dc.GetTextExtent(condition).GetWidth();
  // Column widths are kept in 96-dpi pixels, while the text is measured in the window's own. On
  // Windows at 144 dpi a text of 300 pixels becomes 200, and 213 with the additions; one of 600
  // would need 413 and is cut to 320.
  const int wanted = std::min(control.ToDIP(text) + 1 + kMargins, kMaxContentWidth);
  // A width of its own: fitting the others into the view takes nothing from it.
  if (wanted <= column.width && !column.auto_size) return;
  // The column never gets narrower here. It can also come this far with enough width, when it was
  // still sized automatically; then only its present width is fixed.
  column.width = std::max(column.width, wanted);
  column.auto_size = false;
  // Recorded together with the change; otherwise the next IsContentFitted would take the view's
  // own widening for the user's.
  content_width_ = column.width;
  control.AddColumn(std::move(column));
}

// Gives the instrument's code, unlike BuildRowValues and RowsOfCode, where "code" is the alert id
// as text. An invalid row gives an empty code, which CreateAlertForRow relies on.
std::string CAlertListView::GetRowCode(int row) const {
  if (!IsValidRow(row)) return {};
  return widget::cell_value_as_text(const_cast<CAlertListView*>(this)->GetModel().get_row(
      static_cast<std::size_t>(row))[R::kCode]);
}

// Gives 0 both for an invalid row and for a cell that holds no whole number.
std::int64_t CAlertListView::GetRowAlertId(int row) const {
  if (!IsValidRow(row)) return 0;
  return ParseId(widget::cell_value_as_text(const_cast<CAlertListView*>(this)->GetModel().get_row(
      static_cast<std::size_t>(row))[R::kId]));
}

// Invalid rows are dropped, so the result can be shorter than `rows` and its places need not match
// those of the input.
std::vector<std::int64_t> CAlertListView::GetAlertIds(const std::vector<int>& rows) const {
  std::vector<std::int64_t> ids;
  for (int row : rows)
    if (IsValidRow(row)) ids.push_back(GetRowAlertId(row));
  return ids;
}

std::deque<std::string> CAlertListView::GetRowCodes(const std::vector<int>& rows) const {
  std::deque<std::string> codes;
  for (int row : rows)
    if (IsValidRow(row)) codes.push_back(GetRowCode(row));
  return codes;
}

// Alert commands work on alerts found by id; any other id goes to the shared instrument hook with
// the instrument codes of the rows. Two alerts on one instrument pass its code twice. Without a
// hook installed such a command does nothing.
void CAlertListView::ExecuteCommand(int id, const std::vector<int>& rows) {
  switch (id) {
    case 0:
      return;  // a dismissed menu
    case R::kEditAlerts:
      return EditAlerts(rows);
    case R::kDeleteAlerts:
      return DeleteAlerts(rows);
    case R::kNewAlert:
      return CreateAlertForRow(-1);
    case R::kCreateForRows:
      if (!rows.empty()) CreateAlertsForRows(rows);
      return;
    case R::kActivateAlerts:
      return ActivateAlerts(rows);
    case R::kDisableAlerts:
      return DisableAlerts(rows);
    default:
      break;
  }
  const std::deque<std::string> codes = GetRowCodes(rows);
  if (const auto& hook = GetInstrumentViewHooks().execute_command) hook(id, codes);
}

// A row of -1 is the way to ask for a new alert with no instrument filled in: GetRowCode then
// gives an empty code.
void CAlertListView::CreateAlertForRow(int row) {
  CAlertManager::GetInstance()->ShowAlertDialog(GetRowCode(row), 0, std::string());
}

void CAlertListView::CreateAlertsForRows(const std::vector<int>& rows) {
  CAlertManager::GetInstance()->ShowAlertDialogForList(GetRowCodes(rows), 0, std::string());
}

void CAlertListView::EditAlerts(const std::vector<int>& rows) {
  // One invalid row calls off the whole edit, whereas an alert the manager doesn't know is merely
  // left out below.
  if (!std::all_of(rows.begin(), rows.end(), [this](int row) { return IsValidRow(row); })) return;
  CAlertManager& manager = *CAlertManager::GetInstance();
  // Copies, so the dialog's input does not depend on the manager's records staying in place.
  std::vector<data_module::Alert> alerts;
  for (std::int64_t id : GetAlertIds(rows))
    if (const data_module::Alert* alert = manager.FindAlert(id)) alerts.push_back(*alert);
  manager.ShowAlertDialogForAlerts(alerts);
}

void CAlertListView::DeleteAlerts(const std::vector<int>& rows) {
  CAlertManager& manager = *CAlertManager::GetInstance();
  // The ids are gathered before the first deletion. Working by row index, deleting rows 2 and 3
  // could go wrong: once row 2 is gone, index 3 means the former row 4.
  for (std::int64_t id : GetAlertIds(rows))
    if (const data_module::Alert* alert = manager.FindAlert(id)) manager.DeleteAlert(*alert);
}

void CAlertListView::ActivateAlerts(const std::vector<int>& rows) {
  CAlertManager& manager = *CAlertManager::GetInstance();
  for (std::int64_t id : GetAlertIds(rows)) {
    const data_module::Alert* stored = manager.FindAlert(id);
    if (!stored) continue;
    // The checks below run on the activated copy, since that is what would be sent; the stored
    // alert stays as it is.
    const data_module::Alert copy = R::ActivatedCopy(*stored);
    const bool news = CAlertManager::IsNewsCondition(copy.condition);
    if (!manager.CheckSubscription(news ? CAlertManager::kNewsAlert : CAlertManager::kStockAlert,
                                   copy.code))
      continue;
    // Both calls answer true for an alert that must not be sent. As with the subscription, this
    // skips one alert and the loop goes on with the rest.
    if (manager.CheckDuplicateAlert(copy) || manager.ValidateCondition(copy)) continue;
    manager.SubmitAlert(copy);
  }
}

// Unlike activating, disabling asks for no subscription, duplicate or condition check.
void CAlertListView::DisableAlerts(const std::vector<int>& rows) {
  CAlertManager& manager = *CAlertManager::GetInstance();
  for (std::int64_t id : GetAlertIds(rows))
    if (const data_module::Alert* stored = manager.FindAlert(id))
      manager.SubmitAlert(R::DisabledCopy(*stored));
}

// The steady clock does not jump when the system time is changed, so a move's deadline holds.
// Deadlines and the times compared with them must both come from here, or they would be on
// different scales.
std::int64_t CAlertListView::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sends nothing; it only adds one planned update to `sent`. The contents change place while the
// ids stay: with A under id 11 in the target row, moving B there records B under id 11 as the
// update and A under id 11 as what to put back. An invalid target or an unknown alert gives false
// and adds nothing.
bool CAlertListView::MoveAlertTo(const data_module::Alert& copy, int target,
                                 std::vector<R::AlertMoveTracker::Restore>& sent) {
  if (!IsValidRow(target)) return false;
  const data_module::Alert* before = CAlertManager::GetInstance()->FindAlert(GetRowAlertId(target));
  if (!before) return false;
  data_module::Alert moved = copy;
  moved.id = before->id;
  sent.push_back({std::move(moved), *before});
  return true;
}

void CAlertListView::MoveFocusedAlert(R::MoveMode mode, int step) {
  const int rows = static_cast<int>(GetRowCount());
  const int focused = GetReport().GetFocusedRowIndex();
  if (focused < 0) return;
  const int target = R::MoveTarget(focused, rows, mode, step);
  const std::vector<R::MoveStep> steps = R::PlanMove(focused, target, rows);
  // An empty plan means there is nothing to move.
  if (steps.empty()) return;
  // Every copy is taken before anything is sent: the manager keeps the old
  // contents until the server's updates come back.
  CAlertManager& manager = *CAlertManager::GetInstance();
  std::vector<R::AlertMoveTracker::Restore> updates;
  for (const R::MoveStep& s : steps) {
    const data_module::Alert* alert = manager.FindAlert(GetRowAlertId(s.from));
    // Any step that can't be prepared ends the move while nothing has been sent, so the list is
    // not left half reordered.
    if (!alert || !MoveAlertTo(*alert, s.to, updates)) return;
  }
  // Watched before the first is sent: a refusal may come at once.
  moves_.Start(updates, Now() + move_limit_ms_);
  // A reply can come after the view is closed. The handler holds only a weak reference and checks
  // it before it touches `this`.
  std::weak_ptr<int> alive = alive_;
  for (const R::AlertMoveTracker::Restore& update : updates) {
    const std::int64_t id = update.sent.id;
    const bool sent =
        manager.SubmitAlert(update.sent, [this, alive, id](const std::string& reason) {
          if (!alive.expired()) OnMoveRefused(id, reason);
        });
    // Only noted here; the check after the loop acts on it.
    if (!sent) moves_.OnRefused(id, "the alert is no longer there");
  }
  CheckMoveReplies();
  // The row of the target id takes the focus (the grid is sorted by "Pos").
  const std::string target_id = std::to_string(GetRowAlertId(target));
  const std::vector<std::size_t>& found = RowsOfCode(target_id);
  if (found.empty()) return;
  widget::ReportWindowBackend& backend = GetReport().GetWindowBackend();
  // The grid's rows follow the sort order and the model's indices need not, so the row that shows
  // the record has to be searched for.
  for (int row = 0; row < backend.GetRowCount(); ++row) {
    if (backend.RecordOfRow(row) == static_cast<int>(found.front())) {
      backend.SetFocusedRowPosition(row);
      break;
    }
  }
}

// Does nothing when no reply is awaited, so callers need not check first.
void CAlertListView::ArmMoveTimer() {
  if (!moves_.Busy()) return;
  if (!move_timer_) {
    move_timer_ = std::make_unique<wxTimer>();
    move_timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CheckMoveReplies(); });
  }
  // A deadline already passed, say by 20 ms, gives a wait of 1 and so an almost immediate check.
  // Waits are cut to ten minutes: with a limit of 900 seconds the timer fires after 600,
  // CheckMoveReplies finds nothing late and arms it again for the remaining 300.
  const std::int64_t wait = std::max<std::int64_t>(moves_.Deadline() - Now(), 1);
  move_timer_->StartOnce(static_cast<int>(std::min<std::int64_t>(wait, 600000)));
}

void CAlertListView::OnMoveRefused(std::int64_t id, const std::string& reason) {
  moves_.OnRefused(id, reason);
  CheckMoveReplies();
}

// Reached from the timer, from a refusal and right after sending, so it must cope with being
// called when nothing has failed: it then just arms the timer for whatever is still awaited.
void CAlertListView::CheckMoveReplies() {
  const std::int64_t now = Now();
  if (!moves_.Failed(now)) {
    ArmMoveTimer();
    return;
  }
  // Has to be read before TakeUndo, which moves the tracker on; the answer decides below whether
  // the move or the putting back is reported as failed.
  const bool undoing = moves_.Undoing();
  std::string why;
  const std::vector<R::AlertMoveTracker::Restore> undo =
      moves_.TakeUndo(now, now + move_limit_ms_, why);
  CAlertManager& manager = *CAlertManager::GetInstance();
  std::weak_ptr<int> alive = alive_;
  for (const R::AlertMoveTracker::Restore& update : undo) {
    const std::int64_t id = update.before.id;
    const bool sent = manager.RestoreAlert(update.sent, update.before,
                                           [this, alive, id](const std::string& reason) {
                                             if (!alive.expired()) OnMoveRefused(id, reason);
                                           });
    // No update will come for an alert that could not be sent, so it is counted as answered;
    // otherwise the undo would wait for it until the deadline.
    if (!sent) moves_.OnUpdated(id);
  }
  if (undoing) {
    manager.ShowWarning("The alerts could not be put back as they were (" + why + ").");
  } else {
    manager.ShowWarning("The alerts could not be moved (" + why +
                        ").\nThey are kept as they were.");
  }
  // The undo's replies need watching too, as they can be refused or late like those of the move.
  ArmMoveTimer();
}

void CAlertListView::OnCheckSmsCredits() {
  kit::ShellOpen(build_redirect_url(kSmsCreditLink, std::nullopt, false));
}

bool CAlertListView::IsCommandEnabled(int id, bool current) const {
  const widget::ReportCtrl& report = const_cast<CAlertListView*>(this)->GetReport();
  switch (id) {
    case R::kNewAlert:
    case R::kCreateForRows:
      // The limit is raised to at least 0 before the cast: a limit of -1 would turn into a huge
      // unsigned number and lift the restriction, while 0 keeps the commands disabled.
      return CAlertManager::GetInstance()->GetAlertCount() <
             static_cast<std::size_t>(std::max(UserPrivileges::GetMaxAlerts(), 0));
    case R::kDeleteAlerts:
      return !report.GetSelectedRowIndices().empty();
    case R::kActivateAlerts: {
      // One inactive alert among the selected is enough.
      for (int row : report.GetSelectedRowIndices()) {
        if (!IsValidRow(row)) break;
        if (widget::cell_value_as_text(const_cast<CAlertListView*>(this)->GetModel().get_row(
                static_cast<std::size_t>(row))[R::kStatus]) == "Inactive")
          return true;
      }
      return false;
    }
    case R::kMoveUp:
    case R::kMoveDown:
    case R::kMoveTop:
    case R::kMoveBottom:
      // "Up" and "down" follow the positions, so they need the list sorted by "Pos". While a move
      // is pending the manager still holds the old contents, and a second move would copy those.
      return report.GetFocusedRowIndex() >= 0 && report.GetFirstOrderedColumnIndex() == R::kPos &&
             !moves_.Busy();
    default:
      break;
  }
  // The rules from here on look at the focused row, not at the selection.
  const int focused = report.GetFocusedRowIndex();
  if (!IsValidRow(focused)) return current;
  const std::string code = GetRowCode(focused);
  const std::string name = InstrumentName(code);
  // An alert without an instrument can be edited; one with a code only when the instrument's name
  // is known.
  if (id == R::kEditAlerts) return code.empty() || !name.empty();
  const bool listed = std::find(std::begin(kInstrumentCommands), std::end(kInstrumentCommands),
                                id) != std::end(kInstrumentCommands);
  if (!listed) return current;
  if (name.empty()) return false;
  const int market = static_cast<int>(qv::market_of_instrument(code));
  const UserPrivileges& rights = UserPrivileges::instance();
  // Two ids have a rule of their own; the other instrument commands need the right to view the
  // market.
  if (id == 3056) return rights.CanAccessMarket(market);
  if (id == 3076) return UserPrivileges::IsCoreOrType7(market);
  return rights.CanViewMarket(market);
}

// The alert and instrument commands act on the selected rows, the moves on the focused one. True
// means the command was dealt with here; ids not known to the view go on to the base class.
bool CAlertListView::OnCommand(int id) {
  const std::vector<int> selected = GetReport().GetSelectedRowIndices();
  switch (id) {
    case R::kNewAlert:
      CreateAlertForRow(-1);
      return true;
    case R::kDeleteAlerts:
    case R::kEditAlerts:
    case R::kActivateAlerts:
    case R::kDisableAlerts:
      ExecuteCommand(id, selected);
      return true;
    case R::kMoveUp:
      MoveFocusedAlert(R::MoveMode::kRelative, -1);
      return true;
    case R::kMoveDown:
      MoveFocusedAlert(R::MoveMode::kRelative, 1);
      return true;
    case R::kMoveTop:
      // In absolute mode the sign picks the end of the list: -1 the top, 1 the bottom.
      MoveFocusedAlert(R::MoveMode::kAbsolute, -1);
      return true;
    case R::kMoveBottom:
      MoveFocusedAlert(R::MoveMode::kAbsolute, 1);
      return true;
    case R::kCheckSmsCredits:
      OnCheckSmsCredits();
      return true;
    default:
      break;
  }
  if (std::find(std::begin(kInstrumentCommands), std::end(kInstrumentCommands), id) !=
      std::end(kInstrumentCommands)) {
    ExecuteCommand(id, selected);
    return true;
  }
  return CChannelListView::OnCommand(id);
}

void CAlertListView::on_cell_right_click(int row, int /*column*/) {
  const std::vector<int> selected = GetReport().GetSelectedRowIndices();
  std::string code;
  std::string name;
  // The instrument is filled in only for a click on a row with exactly one row selected; otherwise
  // code and name stay empty.
  if (row >= 0 && selected.size() == 1) {
    code = GetRowCode(selected.front());
    name = InstrumentName(code);
  }
  R::AlertMenu menu = R::BuildAlertMenu(IsValidRow(row) ? row : -1, selected.size(), code, name);
  if (menu.with_instrument) {
    const auto channel = qv::channels::ChannelRepository::instance().find_channel(this->code());
    qv::channels::InstrumentMenu more =
        qv::channels::CChannelManager::instance().BuildInstrumentMenuForCode(channel, code);
    menu.entries.insert(menu.entries.end(), more.begin(), more.end());
  }
  // The selection was taken before the menu opened, so the command runs on the rows the menu was
  // built for, even if the selection changes meanwhile.
  const int chosen = ChooseMenuCommand(*this, menu.entries);
  // A dismissed menu runs nothing.
  if (chosen != 0) ExecuteCommand(chosen, selected);
}

void CAlertListView::on_cell_double_click(int row, int /*column*/) {
  if (!IsValidRow(row)) return;
  const std::string code = GetRowCode(row);
  // A row without an instrument code does nothing. Pressing Enter on a row comes through here too.
  if (!code.empty()) qv::channels::CChannelManager::instance().attach_code(code);
}

int CAlertListView::pre_install_panes() {
  // Only a result of 1 from the base counts as success; anything else is passed on as 0 and no
  // toolbar is made.
  if (CChannelListView::pre_install_panes() != 1) return 0;
  CreateToolbar();
  return 1;
}

void CAlertListView::CreateToolbar() {
  kit::CommandBars* bars = GetCommandBars();
  if (!bars) return;
  static const std::vector<kit::CommandIcons::Pair> kIcons = {
      {1117, R::kNewAlert},       {1116, R::kDeleteAlerts}, {1115, R::kEditAlerts},
      {3163, R::kActivateAlerts}, {3135, R::kMoveUp},       {3136, R::kMoveDown},
      {3133, R::kMoveTop},        {3134, R::kMoveBottom},   {3125, R::kCheckSmsCredits}};
  // The icons are registered before the toolbar is added. Without a resource bundle the bar is
  // added all the same.
  if (auto bundle = kit::ResourceBundle::Current()) bars->Icons().Register(kIcons, *bundle);
  bars->AddToolBar(kMainBar, kMainBar, "Main");
}

// Shared by all views and built on first use, so a maker can be installed at any time, even during
// static initialisation.
CAlertListView::HistoryPanelMaker& CAlertListView::HistoryMaker() {
  static HistoryPanelMaker maker;
  return maker;
}

// Affects the panes of views set up afterwards, not those already open. The former maker is handed
// back so that the caller can restore it.
CAlertListView::HistoryPanelMaker CAlertListView::SetHistoryPanelMaker(HistoryPanelMaker maker) {
  return std::exchange(HistoryMaker(), std::move(maker));
}

bool CAlertListView::post_install_panes() {
  if (!CChannelListView::post_install_panes()) return false;
  // The history list of every alert of the user; without its maker the
  // pane says the feature is not open.
  const int pane_id = next_pane_id();
  PaneletPtr panel = HistoryMaker() ? HistoryMaker()(pane_id) : nullptr;
  if (!panel) panel = std::make_shared<CWndPanel<CNoAccessWnd>>(0, pane_id);
  panel->set_flags(kHistoryFlags);
  panel->set_caption("Alert History");
  panel->set_default_size({400, 140});
  panel->set_min_track_size({100, 90});
  history_panel_ = panel;
  add_panelet(panel, kit::DockDirection::Bottom);
  // Changes to the panes take effect in wxAUI only with Update.
  pane_manager().GetAuiManager().Update();
  return true;
}

void CAlertListView::DoPropExchange(kit::PropExchange& px, int mode) {
  if (history_panel_) {
    if (auto section = px.GetSection("AlertHist")) {
      if (auto* settings = dynamic_cast<SerializableUI*>(history_panel_.get()))
        settings->DoPropExchange(*section, mode);
    }
  }
  // Called for its side effect: a column the user has dragged since the last check must clear the
  // flag before it is stored, or the layout would come back as still fitted.
  if (px.IsStoring()) IsContentFitted();
  px.Exchange("FitAlertContent", fit_content_, true);
  // The base call has to come before the column is looked up, as the width read below is the one
  // it restores.
  CChannelListView::DoPropExchange(px, mode);
  kit::ReportControl* control = GetReport().GetControl();
  const kit::ReportColumnInfo* column = control ? control->FindColumn(R::kContent) : nullptr;
  if (!px.IsLoading() || !column) return;
  // The width that comes back is the view's own while it fits the conditions.
  content_width_ = column->width;
  if (!fit_content_) return;
  // With automatic sizing left on, fitting the columns into the view could take back the restored
  // width.
  kit::ReportColumnInfo fixed = *column;
  fixed.auto_size = false;
  control->AddColumn(std::move(fixed));
}

}  // namespace qv2
