#pragma once
// What the alert history shows and what the trigger pop-up decides, without
// a window: every firing of an alert is a history entry the server pushes;
// the list turns each push into rows (newest first), news alerts' entries
// into headlines that open their story, and the pop-up turns the user's
// "keep active" choice into the alert it sends back on close.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/alerts/alert_edit_pages.h"
#include "qv_orbisk/datacache/account_monitors.h"

class CAlertManager;

namespace alert_history {

// The key of every entry of the user; any other key is an alert's id.
inline constexpr const char* kAllKey = "ALL";

// The cells of a history row, in column order.
enum Cell : int {
  kTime = 0,
  kAlertId = 1,
  kName = 2,
  kContent = 3,
  kDetail = 4,
  kNewsId = 5,
  kNewsSource = 6,
  kCellCount = 7
};

// A history entry's trigger detail. A news alert's detail is
// "id=<news id>;source=<source key>;headline=<headline>", its headline with
// XML character references; any other detail is shown whole.
struct NewsDetail {
  std::string detail;   // the headline (references decoded), or the whole text
  std::string news_id;  // empty when the detail is not of the news form
  std::string source;
  friend bool operator==(const NewsDetail&, const NewsDetail&) = default;
};
NewsDetail ParseNewsDetail(const std::string& text);

// The portal page type of a news entry: 32 for a source holding "dj", 353
// for "sgxnet", 27 for "stbt", else 30; 0 (nothing opens) without a news id
// or for a source holding "bursa_link", whose stories the portal does not
// serve.
int NewsRedirectType(const std::string& news_id, const std::string& source);

// A history time (the wire's reading of UTC) in the local time of the
// market of `code`; a code without a market suffix counts as +8 h.
std::int64_t MarketTimeOf(std::int64_t time, const std::string& code);

// One row of the list.
struct HistoryEntry {
  std::int64_t time = 0;  // already in market time
  std::int64_t alert_id = 0;
  std::string name;     // the instrument's short name, or "Any Counter"
  std::string content;  // the condition as it stood when the alert fired
  NewsDetail detail;
};

// What one push of the history subscription does to the list: a complete
// set clears it first; new entries of alerts the manager holds are added
// (entries of alerts that are gone are skipped); single updates and
// deletes change nothing, as the list never edits rows one by one.
struct HistoryPush {
  bool clear = false;
  std::vector<HistoryEntry> entries;  // in the push's order
};

// The instrument's short name (empty when unknown) and a condition's
// display text for a folder and name; the manager's, or a bench's own.
class HistorySource {
 public:
  virtual ~HistorySource() = default;
  virtual const data_module::Alert* FindAlert(std::int64_t id) const = 0;
  virtual std::string ShortName(const std::string& code) const = 0;
  virtual std::string ConditionText(const qv::ExprPtr& condition, std::int64_t folder_id,
                                    const std::string& name) const = 0;
};

// The alert manager as the history's source.
class ManagerHistorySource : public HistorySource {
 public:
  explicit ManagerHistorySource(const CAlertManager& manager) : manager_(manager) {}
  const data_module::Alert* FindAlert(std::int64_t id) const override;
  std::string ShortName(const std::string& code) const override;
  std::string ConditionText(const qv::ExprPtr& condition, std::int64_t folder_id,
                            const std::string& name) const override;

 private:
  const CAlertManager& manager_;
};

using HistoryIterator = AlertHistoryMonitor::const_iterator;
HistoryPush MergeHistoryPush(const HistorySource& source, HistoryIterator first,
                             HistoryIterator last, int kind);

// "&Clear All...": every entry of the user for the key "ALL", else the
// entries of the alert whose id the key is. False, and nothing sent, for a
// key that is neither.
bool ClearHistory(data_module::AlertHistoryEngine& engine, const std::string& key);

// ---- The trigger pop-up --------------------------------------------------------

inline constexpr int kRepeatNever = 1;
inline constexpr int kRepeatOnce = 2;
inline constexpr int kRepeatDaily = 4;
inline constexpr int kRepeatForever = 8;
inline constexpr int kStatusActive = 0;
inline constexpr int kStatusInactive = 2;

// The keep-active box as the pop-up opens: ticked for a forever alert. With
// alerts switched off the pop-up closes at once with the same box, so an
// alert keeps the repeat the user gave it.
bool InitialKeepActive(const data_module::Alert& alert);

// The alert as closing sends it: kept active, a once alert stays once (a
// "never" one becomes once) and is armed again; switched off, it becomes
// "never" (a daily one stays daily, for the next day) and inactive.
data_module::Alert AlertAfterTrigger(data_module::Alert alert, bool keep_active);

// The close of a pop-up: unless the user is logged in under a shared
// service account, the changed alert is checked (duplicate, then empty
// condition) and sent when both pass; the alert's entries are marked read
// in every case. Returns the alert that was sent.
std::optional<data_module::Alert> CloseTriggeredAlert(
    alert_edit::AlertSender& sender, const std::function<void(std::int64_t)>& mark_read,
    const data_module::Alert& fired, bool keep_active, bool service_account);

// The pop-up's caption for the instrument's short name.
std::string TriggerCaption(const std::string& short_name);

// The pop-up's toolbar commands, in order (3056 begins a group); 3058 is
// carried out too but has no button.
inline constexpr int kToolCommands[] = {3043, 3056, 3057, 3059, 3060, 3061, 3062};
// Whether the command's button is enabled for the instrument's short name
// and type code: nothing without a name; 3043 for stocks and warrants
// ("S", "W"), 3056 always, 3057 to 3061 for anything but an index ("I"):
// the commands open nothing for one; 3062 with the user's script right.
bool ToolEnabled(int command, const std::string& short_name, const std::string& type,
                 bool script_privilege);

}  // namespace alert_history
