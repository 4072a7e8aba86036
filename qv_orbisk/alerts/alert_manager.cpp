/*
 * Mirrors the pushes of the mediator's alert subscription in a map by alert id, and turns requests
 * from windows and watchlists into calls on the mediator's engines. The map fills only after Start
 * has succeeded; OnAlertsUpdated then keeps it current, DeleteAlert takes an entry out at once and
 * Stop empties it. Creates and edits stamp a copy with the current time, and an edit is sent as a
 * comparison with a known record, so an id missing from the map cannot be edited. Pop-ups and
 * dialogs need an installed ui_; warnings have a fallback.
 */
#include "qv_orbisk/alerts/alert_manager.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <ctime>
#include <utility>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

constexpr int kTradePriceField = 41;
constexpr int kInstCodeField = 30;
constexpr int kStatusTriggered = 1;
// Tested as a bit and not as a value: a method of 3 includes it, a method of 2 does not.
constexpr int kMethodApplication = 1;

// The == on expression handles builds a comparison node; nothing is compared here.
qv::ExprPtr instrument_term(const std::string& code) {
  return qv::make_field_expr(kInstCodeField) == qv::make_code_expr(code);
}

}  // namespace

namespace {

// Searches only the direct children of the container. The shared pointer keeps the watchlist alive
// while the caller reads it; null means no container or no such id.
std::shared_ptr<qv::channels::WatchlistChannel> watchlist_of(std::int64_t folder_id) {
  const auto container =
      qv::channels::ChannelRepository::instance().find_channel(qv::channels::kWatchlistContainerCode);
  if (!container) return {};
  for (const auto& child : *container) {
    // Children of another channel type cast to null and are passed over.
    auto watchlist = std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(child);
    if (watchlist && watchlist->get_id() == folder_id) return watchlist;
  }
  return {};
}

}  // namespace

std::string ChannelWatchlistDirectory::GetWatchlistName(std::int64_t folder_id) const {
  const auto watchlist = watchlist_of(folder_id);
  return watchlist ? watchlist->caption() : std::string();
}

std::deque<std::string> ChannelWatchlistDirectory::GetWatchlistCodes(std::int64_t folder_id) const {
  const auto watchlist = watchlist_of(folder_id);
  if (!watchlist) return {};
  // Copies the codes, so later changes to the watchlist do not reach the caller's list.
  return {watchlist->contents().begin(), watchlist->contents().end()};
}

// Folds from the left: A, B, C gives ((A or B) or C), and a single code gives its plain
// comparison.
qv::ExprPtr BuildWatchlistCondition(const std::deque<std::string>& codes) {
  qv::Term result;
  for (const std::string& code : codes) {
    // The term starts without an expression, so the first code replaces it instead of being joined
    // to nothing.
    result = result.expr() ? (result || instrument_term(code)) : qv::Term(instrument_term(code));
  }
  return result;
}

// Makes no subscription; the map stays empty until Start.
CAlertManager::CAlertManager(CDataMediator& mediator)
    : mediator_(mediator), watchlists_(std::make_shared<ChannelWatchlistDirectory>()) {}

// The mediator and the watchlist hook both refer to this object, so it has to detach from them
// before it goes.
CAlertManager::~CAlertManager() { Stop(); }

CAlertManager* CAlertManager::GetInstance() {
  return qv::instance_slot<CAlertManager>().get(
      [] { return new CAlertManager(CDataMediator::instance()); });
}

// Handing back the old interface lets a caller restore it later. Null is allowed and switches
// pop-ups and dialogs off.
std::shared_ptr<AlertUserInterface> CAlertManager::SetUserInterface(
    std::shared_ptr<AlertUserInterface> ui) {
  return std::exchange(ui_, std::move(ui));
}

// Null is allowed here too: conditions then get no watchlist part and names come out empty.
std::shared_ptr<WatchlistDirectory> CAlertManager::SetWatchlists(
    std::shared_ptr<WatchlistDirectory> lists) {
  return std::exchange(watchlists_, std::move(lists));
}

bool CAlertManager::Start() {
  started_ = mediator_.subscribe_alert({}, *this);
  if (!started_) {
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance("orbisk.alerts"),
                   "The alert subscription could not be started; alerts are not kept.");
  }
  // The hook is taken only after a successful subscription, so a failed start leaves the
  // watchlists with the hook they had.
  if (started_) qv::channels::set_watchlist_alerts(this);
  return started_;
}

void CAlertManager::Stop() {
  // Makes a second Stop, or one after a failed Start, do nothing. The destructor relies on this.
  if (!started_) return;
  mediator_.unsubscribe_alert(*this);
  // Another manager may have become the hook since, and its registration must stay.
  if (qv::channels::watchlist_alerts() == this) qv::channels::set_watchlist_alerts(nullptr);
  started_ = false;
  whole_list_ = false;
  // Comes after the unsubscribe, so that the map is emptied once this manager has left the
  // subscription.
  alerts_.clear();
}

// A delete uses just the ids of its records. A complete set replaces the map, while new and
// updated records are both written over whatever is stored under their id. Other kinds leave the
// map as it is.
void CAlertManager::OnAlertsUpdated(const_iterator first, const_iterator last, int kind) {
  switch (kind) {
    case data_module::kRecordDeleted:
      for (auto it = first; it != last; ++it) alerts_.erase(it->id);
      return;
    case data_module::kCompleteSet:
      // Without this, alerts that are no longer in the server's list would stay in the map.
      alerts_.clear();
      whole_list_ = true;
      [[fallthrough]];
    case data_module::kNewRecords:
    case data_module::kRecordUpdated:
      for (auto it = first; it != last; ++it) {
        // Stored before the pop-up is shown, so a pop-up that looks the alert up finds the state
        // it was opened for.
        alerts_[it->id] = *it;
        // Looks at the pushed state alone, not at a change from the stored one, so a triggered
        // alert inside a complete set opens its pop-up too.
        if (it->status == kStatusTriggered && (it->method & kMethodApplication) != 0 && ui_) {
          ui_->ShowTriggerPopup(*it);
        }
      }
      return;
    default:
      return;
  }
}

// The pointer stays valid until the entry is erased, by a delete, a complete set or Stop. An
// update overwrites the record in place, so its contents can change under a holder.
const data_module::Alert* CAlertManager::FindAlert(std::int64_t id) const {
  const auto it = alerts_.find(id);
  return it == alerts_.end() ? nullptr : &it->second;
}

// Returns copies because callers delete or submit while they loop. Zero is not treated specially:
// it finds the alerts whose folder_id is 0.
std::vector<data_module::Alert> CAlertManager::GetAlertsOf(std::int64_t folder_id) const {
  std::vector<data_module::Alert> found;
  for (const auto& [id, alert] : alerts_) {
    if (alert.folder_id == folder_id) found.push_back(alert);
  }
  return found;
}

// Runs none of the checks, so callers do that first. Nothing is added to the map here; the alert
// appears in it with the server's push.
void CAlertManager::CreateAlert(const data_module::Alert& alert) {
  data_module::Alert sent = alert;
  sent.date_time = static_cast<std::int64_t>(std::time(nullptr));
  mediator_.alert_engine().insert_alert(std::move(sent));
}

// The stored record is the base of the comparison, which is why an unknown id has to be turned
// away before anything is sent.
bool CAlertManager::SubmitAlert(const data_module::Alert& alert) {
  const data_module::Alert* stored = FindAlert(alert.id);
  if (stored == nullptr) return false;
  data_module::Alert edited = alert;
  edited.date_time = static_cast<std::int64_t>(std::time(nullptr));
  return mediator_.alert_engine().update_alert(*stored, std::move(edited));
}

// When the alert is not stored, on_refused is dropped without being called, and the false result
// is the sole sign of it.
bool CAlertManager::SubmitAlert(const data_module::Alert& alert,
                                data_module::ErrorCallback on_refused) {
  const data_module::Alert* stored = FindAlert(alert.id);
  if (stored == nullptr) return false;
  data_module::Alert edited = alert;
  edited.date_time = static_cast<std::int64_t>(std::time(nullptr));
  return mediator_.alert_engine().update_alert(*stored, std::move(edited), std::move(on_refused));
}

// Suppose a move sent folder 12 and the map still holds 10. Comparing the old contents with the
// map would find 10 on both sides and write nothing; comparing them with what was sent finds 12
// against 10 and writes 10 back.
bool CAlertManager::RestoreAlert(const data_module::Alert& sent, const data_module::Alert& before,
                                 data_module::ErrorCallback on_refused) {
  if (!HasAlert(before.id) || sent.id != before.id) return false;
  data_module::Alert edited = before;
  edited.date_time = static_cast<std::int64_t>(std::time(nullptr));
  // Against what was sent: a field the move changed is written back even
  // while the manager still holds the old value.
  return mediator_.alert_engine().update_alert(sent, std::move(edited), std::move(on_refused));
}

void CAlertManager::DeleteAlert(const data_module::Alert& alert) {
  // An id of 0 marks an alert the server has never been given.
  if (alert.id == 0) return;
  mediator_.alert_engine().delete_alerts(alert.id);
  // Taken out without waiting for the push, so the count and the duplicate check stop seeing it
  // right away.
  alerts_.erase(alert.id);
}

void CAlertManager::DeleteAlertsOf(std::int64_t folder_id) {
  // Loops over copies, because each DeleteAlert erases from the map.
  for (const data_module::Alert& alert : GetAlertsOf(folder_id)) DeleteAlert(alert);
}

qv::ExprPtr CAlertManager::BuildWatchlistCondition(std::int64_t folder_id) const {
  if (!watchlists_) return {};
  // The leading :: is needed: inside the class the member of the same name hides the free
  // function.
  return ::BuildWatchlistCondition(watchlists_->GetWatchlistCodes(folder_id));
}

// Works on copies and submits them one by one. An alert that fails a check keeps its old
// condition, and the loop goes on with the next.
void CAlertManager::RefreshWatchlistAlerts(std::int64_t folder_id) {
  for (data_module::Alert alert : GetAlertsOf(folder_id)) {
    // The stored condition holds the user's part joined with the old list of codes. The parser
    // gives back the user's part, which is then joined with the new list; otherwise each refresh
    // would add another list.
    const qv::ExprPtr own = ExprParser().parse(alert.condition);
    const qv::ExprPtr watchlist = BuildWatchlistCondition(folder_id);
    alert.condition = qv::Term(own) && qv::Term(watchlist);
    // The second check runs only if the first one passes, so an alert causes at most one warning.
    if (!CheckDuplicateAlert(alert) && !ValidateCondition(alert)) SubmitAlert(alert);
  }
}

bool CAlertManager::MarkHistoryRead(std::int64_t alert_id) {
  return mediator_.alert_history_engine().update_history_entry(alert_id);
}

std::string CAlertManager::short_name(const std::string& code) const {
  if (code.empty()) return {};
  return mediator_.instrument_engine().get_instrument(code).short_name;
}

// Never empty, so it can stand in a warning as it is.
std::string CAlertManager::counter_name(const std::string& code) const {
  std::string name = short_name(code);
  return name.empty() ? "Any Counter" : name;
}

void CAlertManager::ShowWarning(const std::string& text) {
  if (ui_) {
    ui_->ShowWarning(text);
  } else {
    data_module::show_error_box("Warning", text);
  }
}

// Judges the condition by its written form: one that gives no XML counts as empty. True means
// refused, with the warning already shown.
bool CAlertManager::ValidateCondition(const data_module::Alert& alert) {
  if (!qv::expr_to_xml(alert.condition).empty()) return false;
  ShowWarning("Fail to create alert On \"" + counter_name(alert.code) +
              "\".\nAlert condition cannot be empty!");
  return true;
}

// Stops at the first match in id order, so one warning is shown however many alerts are the same.
bool CAlertManager::CheckDuplicateAlert(const data_module::Alert& alert) {
  for (const auto& [id, stored] : alerts_) {
    // Skips the alert's own stored record, or every edit that leaves the condition alone would be
    // refused as its own duplicate.
    if (id == alert.id || !stored.condition) continue;
    bool same = false;
    if (alert.folder_id != 0 && alert.folder_id == stored.folder_id) {
      // Both share the watchlist part; only what the user chose counts.
      same = qv::same_expr(ExprParser().parse(alert.condition),
                           ExprParser().parse(stored.condition));
    } else {
      // Alerts on different watchlists, or on none, are compared whole, so the same user condition
      // on two lists with different codes is no duplicate.
      same = qv::same_expr(alert.condition, stored.condition);
    }
    if (!same) continue;
    const std::string name = counter_name(alert.code);
    ShowWarning("Fail to create alert On \"" + name +
                "\".\nYou already created an alert with the same condition - (" +
                GetConditionText(alert.condition, alert.folder_id, name) + ").");
    return true;
  }
  return false;
}

bool CAlertManager::CheckAlertLimit(std::size_t count) {
  const auto limit = static_cast<std::size_t>(UserPrivileges::GetMaxAlerts());
  // With a limit of 50 and 48 alerts held, 2 more pass, since 50 <= 50, and 3 more are refused.
  if (GetAlertCount() + count <= limit) return false;
  ShowWarning("Reach maximum " + std::to_string(limit) + " of available alerts.");
  return true;
}

// Stock and target-price alerts need access to the instrument itself, news alerts only to its
// market. News without a code passes, as does any other kind.
bool CAlertManager::CheckSubscription(int alert_kind, const std::string& code) {
  const UserPrivileges& rights = UserPrivileges::instance();
  if (alert_kind == kStockAlert || alert_kind == kTargetPriceAlert) {
    if (!rights.CanAccessInstrument(code)) {
      ShowWarning("Please subscribe to real-time data for stock alert on " + code);
      return false;
    }
  } else if (alert_kind == kNewsAlert) {
    if (!code.empty() && !rights.CanAccessInstrumentMarket(code)) {
      ShowWarning("Please subscribe to market data for news alert on " + code);
      return false;
    }
  }
  return true;
}

// Takes the alerts by value, so what the dialog changes in the vector ends here, and so does its
// answer.
void CAlertManager::ShowNewAlertDialog(std::vector<data_module::Alert> alerts) {
  if (ui_) ui_->ShowAlertEditDialog(alerts, true, kStockAlert);
}

void CAlertManager::ShowAlertDialog(const std::string& code, std::int64_t folder_id,
                                    const std::string& note) {
  ShowAlertDialogForList({code}, folder_id, note);
}

// Makes one record per code, all with the same folder and note, and opens a single dialog for
// them. No condition is set yet.
void CAlertManager::ShowAlertDialogForList(std::deque<std::string> codes, std::int64_t folder_id,
                                           const std::string& note) {
  std::vector<data_module::Alert> alerts;
  for (std::string& code : codes) {
    data_module::Alert alert(std::move(code), 2, 1);
    alert.folder_id = folder_id;
    alert.description = note;
    alerts.push_back(std::move(alert));
  }
  ShowNewAlertDialog(std::move(alerts));
}

// The dialog works on a copy, so the caller's alert stays as it was and the result tells only
// whether OK was pressed.
bool CAlertManager::ShowEditAlertDialog(const data_module::Alert& alert) {
  std::vector<data_module::Alert> alerts{alert};
  return ShowAlertDialogForAlerts(alerts);
}

// Without a user interface the answer is false, the same as for a cancelled dialog.
bool CAlertManager::ShowAlertDialogForAlerts(std::vector<data_module::Alert>& alerts) {
  return ui_ && ui_->ShowAlertEditDialog(alerts, false, kStockAlert);
}

bool CAlertManager::ShowTargetPriceAlertDialog(std::vector<data_module::Alert>& alerts) {
  return ui_ && ui_->ShowAlertEditDialog(alerts, true, kTargetPriceAlert);
}

// Opens the dialog with the condition filled in and sends nothing itself. A level of 9.5 is met at
// 9.5 and at anything below it.
void CAlertManager::CreateStopLossAlert(const std::string& code, double level,
                                        const std::string& note) {
  data_module::Alert alert(code, 2, 1);
  alert.description = note;
  alert.condition = (qv::make_field_expr(kTradePriceField) <= qv::make_double_expr(level)) &&
                    instrument_term(code);
  ShowNewAlertDialog({std::move(alert)});
}

// The mirror of the stop-loss: the level is met at the price itself and at anything above it.
void CAlertManager::CreateTakeProfitAlert(const std::string& code, double level,
                                          const std::string& note) {
  data_module::Alert alert(code, 2, 1);
  alert.description = note;
  alert.condition = (qv::make_field_expr(kTradePriceField) >= qv::make_double_expr(level)) &&
                    instrument_term(code);
  ShowNewAlertDialog({std::move(alert)});
}

// The name of the watchlist is looked up when the text is made, so a renamed list shows its
// current name.
std::string CAlertManager::GetConditionText(const qv::ExprPtr& condition,
                                            std::int64_t folder_id,
                                            const std::string& name) const {
  return condition_display_text(condition, folder_id, name, [this](std::int64_t id) {
    return watchlists_ ? watchlists_->GetWatchlistName(id) : std::string();
  });
}
