#pragma once
// The program's copy of the user's alerts. The data server evaluates the
// alerts and keeps their state; the manager mirrors the pushes of the alert
// subscription and is the one way the windows create, change, delete and
// check alerts. Writes go to the server and come back as pushes: between a
// send and its push the manager still holds the old state (only a delete
// changes it at once).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/alerts/alert_condition_text.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/panels/singleton.h"

// What of the alert windows the manager opens; the window layer installs
// its own, tests install a recording one.
class CDataMediator;

class AlertUserInterface {
 public:
  virtual ~AlertUserInterface() = default;
  // A box captioned "Warning" with the warning icon and no owner.
  virtual void ShowWarning(const std::string& text) = 0;
  // The modeless trigger pop-up, with its own copy of the alert.
  virtual void ShowTriggerPopup(const data_module::Alert& alert) = 0;
  // The alert edit dialog on the records, modal: new mode (which checks the
  // alert limit on OK) or edit mode, opening on the page of `initial_page`
  // (0 stock; 2 the target-price page of a partner scan's targets), which
  // a watchlist record or a news condition overrides. True when the user
  // closed it with OK.
  virtual bool ShowAlertEditDialog(std::vector<data_module::Alert>& alerts, bool new_mode,
                                   int initial_page) = 0;
};

// The user's watchlists as the alerts see them.
class WatchlistDirectory {
 public:
  virtual ~WatchlistDirectory() = default;
  // The name of the watchlist with the id; empty when there is none.
  virtual std::string GetWatchlistName(std::int64_t folder_id) const = 0;
  // Its codes in list order; empty when there is no such watchlist.
  virtual std::deque<std::string> GetWatchlistCodes(std::int64_t folder_id) const = 0;
};

// The user's watchlists as the channel tree holds them: the children of
// "WATCHLISTS.ALL" in the channel repository.
class ChannelWatchlistDirectory : public WatchlistDirectory {
 public:
  std::string GetWatchlistName(std::int64_t folder_id) const override;
  std::deque<std::string> GetWatchlistCodes(std::int64_t folder_id) const override;
};

// The watchlist part of a watchlist alert's condition:
// ((InstCode = c1) or (InstCode = c2)) or ... over the codes in order; an
// empty handle for no codes.
qv::ExprPtr BuildWatchlistCondition(const std::deque<std::string>& codes);

// Also the watchlists' alert hook: a watchlist's alerts follow its codes and
// go with it.
class CAlertManager : public qv::Singleton<CAlertManager>,
                      public AlertMonitor,
                      public qv::channels::WatchlistAlerts {
 public:
  // The alert kinds of the subscription check.
  enum AlertKind : int { kStockAlert = 0, kNewsAlert = 1, kTargetPriceAlert = 2 };

  // On the mediator whose alert subscription and engines it uses (the
  // process's own for the one manager).
  explicit CAlertManager(CDataMediator& mediator);
  ~CAlertManager() override;
  CAlertManager(const CAlertManager&) = delete;
  CAlertManager& operator=(const CAlertManager&) = delete;

  // The one manager of the process, made on first use.
  static CAlertManager* GetInstance();

  // Until a user interface is installed, warnings go to the data cache's
  // error box and pop-ups and dialogs are not shown. The watchlists are the
  // channel tree's unless replaced. Each returns the one it replaces.
  std::shared_ptr<AlertUserInterface> SetUserInterface(std::shared_ptr<AlertUserInterface> ui);
  // Whether the dialogs can be shown (a user interface is installed).
  bool HasUserInterface() const { return ui_ != nullptr; }
  std::shared_ptr<WatchlistDirectory> SetWatchlists(std::shared_ptr<WatchlistDirectory> lists);

  // ---- Lifetime and data ------------------------------------------------
  // Attaches to the user's alert subscription and becomes the watchlists'
  // alert hook; what the mediator answers (a failure is logged).
  bool Start();
  // Detaches and forgets every alert (a logout, a test's end).
  void Stop();
  void on_records(const_iterator first, const_iterator last, int kind) override {
    OnAlertsUpdated(first, last, kind);
  }
  void OnAlertsUpdated(const_iterator first, const_iterator last, int kind);

  // The stored alert of the id, or null. Looking up never adds a record.
  const data_module::Alert* FindAlert(std::int64_t id) const;
  bool HasAlert(std::int64_t id) const { return alerts_.count(id) != 0; }
  std::size_t GetAlertCount() const { return alerts_.size(); }
  // Whether the server's whole list has come since Start: until then the
  // count tells only what arrived so far.
  bool HasWholeList() const { return whole_list_; }
  // Copies of the alerts watching the watchlist, in id order.
  std::vector<data_module::Alert> GetAlertsOf(std::int64_t folder_id) const;

  // ---- Sending ------------------------------------------------------------
  void CreateAlert(const data_module::Alert& alert);
  // The changes against the stored alert; false, and nothing sent, for an
  // alert not stored.
  bool SubmitAlert(const data_module::Alert& alert);
  // The same, told of the server's refusal (its reason) on this thread.
  bool SubmitAlert(const data_module::Alert& alert, data_module::ErrorCallback on_refused);
  // Puts the alert's contents back to `before` while the server may hold
  // `sent` (an update not yet come back): every field that either could
  // differ in is written. Told of a refusal as SubmitAlert is.
  bool RestoreAlert(const data_module::Alert& sent, const data_module::Alert& before,
                    data_module::ErrorCallback on_refused);
  // Nothing for an alert never created; else sent and forgotten at once.
  void DeleteAlert(const data_module::Alert& alert);
  void DeleteAlertsOf(std::int64_t folder_id) override;
  // The watchlists' name for RefreshWatchlistAlerts.
  void CreateAlerts(std::int64_t folder_id) override { RefreshWatchlistAlerts(folder_id); }
  // Rebuilds the watchlist part of the watchlist's alerts from its current
  // codes and sends each alert that passes the checks.
  void RefreshWatchlistAlerts(std::int64_t folder_id);
  bool MarkHistoryRead(std::int64_t alert_id);

  // ---- Checks: true when they reject (after showing why) ------------------
  bool ValidateCondition(const data_module::Alert& alert);
  bool CheckDuplicateAlert(const data_module::Alert& alert);
  // True when `count` more alerts would pass the user's limit.
  bool CheckAlertLimit(std::size_t count);
  // True when the user's data rights allow the alert (the one check that
  // answers true to pass).
  bool CheckSubscription(int alert_kind, const std::string& code);

  // ---- Dialogs ------------------------------------------------------------
  void ShowAlertDialog(const std::string& code, std::int64_t folder_id, const std::string& note);
  void ShowAlertDialogForList(std::deque<std::string> codes, std::int64_t folder_id,
                              const std::string& note);
  bool ShowEditAlertDialog(const data_module::Alert& alert);
  bool ShowAlertDialogForAlerts(std::vector<data_module::Alert>& alerts);
  // New alerts on the targets of a partner scan, one record whose condition
  // joins them: the dialog's target-price page.
  bool ShowTargetPriceAlertDialog(std::vector<data_module::Alert>& alerts);
  void CreateStopLossAlert(const std::string& code, double level, const std::string& note);
  void CreateTakeProfitAlert(const std::string& code, double level, const std::string& note);

  // ---- Display --------------------------------------------------------------
  std::string GetConditionText(const qv::ExprPtr& condition, std::int64_t folder_id,
                               const std::string& name) const;
  static std::string GetNewsConditionText(const std::string& text) {
    return ::GetNewsConditionText(text);
  }
  static std::string GetTimeConditionText(const std::string& text) {
    return ::GetTimeConditionText(text);
  }
  static bool IsNewsCondition(const qv::ExprPtr& condition) { return ::IsNewsCondition(condition); }

  // The instrument's short name; empty when there is none or it is unknown.
  std::string ShortName(const std::string& code) const { return short_name(code); }

  // The watchlist part for the watchlist with the id, from its current codes.
  qv::ExprPtr BuildWatchlistCondition(std::int64_t folder_id) const;

  // A "Warning" box through the user interface (the data cache's error box
  // until one is installed); the alert windows' one way to warn.
  void ShowWarning(const std::string& text);

 private:
  void ShowNewAlertDialog(std::vector<data_module::Alert> alerts);
  // The short name of the alert's instrument, or "Any Counter".
  std::string counter_name(const std::string& code) const;
  // The instrument's short name; empty when there is none or it is unknown.
  std::string short_name(const std::string& code) const;

  CDataMediator& mediator_;
  std::map<std::int64_t, data_module::Alert> alerts_;
  std::shared_ptr<AlertUserInterface> ui_;
  std::shared_ptr<WatchlistDirectory> watchlists_;
  bool started_ = false;
  bool whole_list_ = false;
};
