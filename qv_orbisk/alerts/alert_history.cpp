/*
 * Turns pushed alert firings into display rows, carries out requests to delete history, and
 * decides what goes back to the server when a trigger pop-up closes. A push runs through
 * MergeHistoryPush, which looks up the alert, splits its news detail, renders its condition and
 * shifts its time to the market's. NewsRedirectType then works on the id and source that
 * ParseNewsDetail filled in. On the pop-up side, AlertAfterTrigger computes the changed alert and
 * CloseTriggeredAlert checks and submits it. No state is kept between calls beyond the compiled
 * news pattern.
 */
#include "qv_orbisk/alerts/alert_history.h"

#include <boost/regex.hpp>

#include <charconv>
#include <exception>
#include <map>
#include <tuple>
#include <utility>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "qv_orbisk/alerts/alert_manager.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/datacache/monitor_group.h"

namespace alert_history {
namespace {

using data_module::Alert;

constexpr const char* kAnyCounter = "Any Counter";

const boost::regex& news_detail_pattern() {
  static const boost::regex pattern(
      "id=([[:space:][:alnum:]]+);source=([[:space:][:word:]]+);"
      "headline=([[:space:][:alnum:][:punct:]]+)");
  return pattern;
}

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// Splits "id=12;source=dj;headline=A &amp; B" into news_id "12", source "dj" and detail "A & B".
// The pattern is searched for, not matched against the whole text, so anything before "id=" is
// dropped. Each part needs at least one character: with an empty headline the whole text becomes
// the detail and the id stays empty.
NewsDetail ParseNewsDetail(const std::string& text) {
  NewsDetail out;
  boost::smatch match;
  bool found = false;
  try {
    found = boost::regex_search(text, match, news_detail_pattern());
  } catch (const std::exception&) {
    found = false;  // a text too complex to search is shown whole
  }
  if (!found) {
    out.detail = text;
    return out;
  }
  if (match[1].matched) out.news_id = match[1].str();
  if (match[2].matched) out.source = match[2].str();
  // The headline runs to the end of the text, also past a character the
  // pattern does not list (a letter outside ASCII): nothing of it is lost.
  if (match[3].matched)
    out.detail = XmlDocument::decode_text(
        std::string_view(&*match[3].first, static_cast<std::size_t>(text.end() - match[3].first)));
  return out;
}

int NewsRedirectType(const std::string& news_id, const std::string& source) {
  // This test comes first, so a source holding both "bursa_link" and "dj" gives 0, not 32.
  if (news_id.empty() || contains(source, "bursa_link")) return 0;
  if (contains(source, "dj")) return 32;  // "dj_news_by_id"
  if (source == "sgxnet") return 353;     // "sgx_annoucement_by_id"
  if (source == "stbt") return 27;        // "bt_news_by_id"
  return 30;                              // "qv_news_by_id"
}

std::int64_t MarketTimeOf(std::int64_t time, const std::string& code) {
  return data_module::shift_to_market_time(time, static_cast<int>(qv::market_of_instrument(code)));
}

const Alert* ManagerHistorySource::FindAlert(std::int64_t id) const {
  return manager_.FindAlert(id);
}

std::string ManagerHistorySource::ShortName(const std::string& code) const {
  return manager_.ShortName(code);
}

std::string ManagerHistorySource::ConditionText(const qv::ExprPtr& condition,
                                                std::int64_t folder_id,
                                                const std::string& name) const {
  return manager_.GetConditionText(condition, folder_id, name);
}

HistoryPush MergeHistoryPush(const HistorySource& source, HistoryIterator first,
                             HistoryIterator last, int kind) {
  HistoryPush push;
  if (kind == data_module::kCompleteSet) {
    push.clear = true;
  } else if (kind != data_module::kNewRecords) {
    // The push is still empty here and clear is false, so the list stays as it is.
    return push;  // rows are never changed or removed one by one
  }
  // Entries of one alert mostly share their condition: each text is read
  // and written out once per push.
  std::map<std::tuple<std::string, std::int64_t, std::string>, std::string> contents;
  std::map<std::string, std::string> names;
  push.entries.reserve(static_cast<std::size_t>(std::distance(first, last)));
  for (auto it = first; it != last; ++it) {
    const data_module::AlertHistoryRecord& record = *it;
    const Alert* alert = source.FindAlert(record.id);
    if (!alert) continue;  // the alert is gone: its entries are not shown
    HistoryEntry entry;
    entry.detail = ParseNewsDetail(record.text);
    entry.alert_id = record.id;
    auto named = names.find(alert->code);
    if (named == names.end())
      named = names.emplace(alert->code, source.ShortName(alert->code)).first;
    // The reference stays valid while the loop goes on, because inserting into a std::map does not
    // move its elements.
    const std::string& short_name = named->second;
    entry.name = short_name.empty() ? kAnyCounter : short_name;
    // Folder and name are part of the key because ConditionText takes them too: the same condition
    // in two folders gets two texts. The name goes in as it is, empty if unknown, not as "Any
    // Counter".
    auto key = std::make_tuple(record.content, alert->folder_id, short_name);
    auto content = contents.find(key);
    if (content == contents.end()) {
      qv::ExprPtr condition;
      try {
        if (!record.content.empty()) condition = qv::expr_from_xml(record.content);
      } catch (const std::exception&) {
        // A condition that does not read shows as none; the entry stays.
      }
      content = contents
                    .emplace(std::move(key),
                             source.ConditionText(condition, alert->folder_id, short_name))
                    .first;
    }
    entry.content = content->second;
    entry.time = MarketTimeOf(record.date_time, alert->code);
    push.entries.push_back(std::move(entry));
  }
  return push;
}

bool ClearHistory(data_module::AlertHistoryEngine& engine, const std::string& key) {
  if (key == kAllKey) {
    engine.delete_user_history();
    return true;
  }
  std::int64_t id = 0;
  const char* end = key.data() + key.size();
  const auto [ptr, error] = std::from_chars(key.data(), end, id);
  // The whole key must be a positive number: "12" passes, while "12x" stops before the end, "-5"
  // is not positive and a number too large for 64 bits sets the error.
  if (key.empty() || error != std::errc() || ptr != end || id <= 0) return false;
  engine.delete_history_entry(id);
  return true;
}

bool InitialKeepActive(const Alert& alert) { return alert.repeat == kRepeatForever; }

// Works on its own copy, so the caller's alert is unchanged. Kept active, repeat 1 becomes 2 and
// status 0; switched off, repeat 8 becomes 1 and 4 stays 4, both with status 2.
Alert AlertAfterTrigger(Alert alert, bool keep_active) {
  if (keep_active) {
    if (alert.repeat == kRepeatNever) alert.repeat = kRepeatOnce;
    alert.status = kStatusActive;
  } else {
    if (alert.repeat != kRepeatDaily) alert.repeat = kRepeatNever;
    alert.status = kStatusInactive;
  }
  return alert;
}

std::optional<Alert> CloseTriggeredAlert(alert_edit::AlertSender& sender,
                                         const std::function<void(std::int64_t)>& mark_read,
                                         const Alert& fired, bool keep_active,
                                         bool service_account) {
  std::optional<Alert> sent;
  if (!service_account) {
    Alert changed = AlertAfterTrigger(fired, keep_active);
    // A true result from either check means a problem and stops the sending; a duplicate is not
    // checked for its condition.
    if (!sender.CheckDuplicateAlert(changed) && !sender.ValidateCondition(changed)) {
      sender.SubmitAlert(changed);
      // The move must follow SubmitAlert, which still reads the alert.
      sent = std::move(changed);
    }
  }
  // Runs whether or not anything was sent; calling an empty std::function would throw, hence the
  // test.
  if (mark_read) mark_read(fired.id);
  return sent;
}

std::string TriggerCaption(const std::string& short_name) {
  return "Alert Triggered - " + (short_name.empty() ? std::string(kAnyCounter) : short_name);
}

bool ToolEnabled(int command, const std::string& short_name, const std::string& type,
                 bool script_privilege) {
  // Comes before the switch, so without a name even 3056 and 3062 are disabled.
  if (short_name.empty()) return false;
  switch (command) {
    case 3043:
      return type == "S" || type == "W";
    case 3056:
      return true;
    case 3057:
    case 3059:
    case 3060:
    case 3061:
      // These windows (the charts of 4 and 5, depth, the broker queue) open
      // for anything but an index, which has none of them.
      return type != "I";
    case 3062:
      return script_privilege;
    default:
      return false;
  }
}

}  // namespace alert_history
