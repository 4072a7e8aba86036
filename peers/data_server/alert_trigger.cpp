/*
 * Decides which stored alerts fire when a quote or a news item arrives. on_quote and on_news turn
 * the event into one or more rows and a detail text, and fire_matching tests the conditions of the
 * server's alerts against those rows. A firing first adds a history entry through trigger_alert
 * and then updates the alert's status and time. Between calls the object keeps the last firing
 * time of repeating alerts and the parsed conditions, both used under its mutex.
 */
#include "peers/data_server/alert_trigger.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <exception>
#include <vector>

#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "peers/data_server/account_domains.h"
#include "peers/data_server/domain_table.h"

namespace peers {
namespace {

constexpr int kObjectID = 20;
constexpr int kInstCode = 30;
constexpr int kExpressContent = 241;
constexpr int kAlertStatus = 244;
constexpr int kAlertRepeat = 246;
constexpr int kDateTime = 18;
constexpr int kDomainType = 14;
constexpr int kNewsDomain = 6;
constexpr int kNewsId = 101;
constexpr int kHeadline = 102;
constexpr int kRelated = 105;
constexpr int kNewsSource = 106;

constexpr long long kRepeatNever = 1;
constexpr long long kRepeatDaily = 4;
constexpr long long kRepeatForever = 8;

// The fallback covers both an absent field and one that holds another type.
long long integer_field(const DataRow& row, int field, long long fallback) {
  const qv::FieldValue* value = find_field(row, field);
  const long long* number = value ? std::get_if<long long>(value) : nullptr;
  return number ? *number : fallback;
}

// "YYYYMMDDhhmmss" in UTC, the history key's time.
std::string stamp(std::time_t t) {
  std::tm parts{};
  gmtime_r(&t, &parts);
  // Fourteen digits and the terminating zero need 15 bytes, so 16 are enough.
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
  return text;
}

// Compares the YYYYMMDD part, so the day changes at midnight UTC, not at local midnight.
bool same_day(std::time_t a, std::time_t b) {
  return stamp(a).substr(0, 8) == stamp(b).substr(0, 8);
}

}  // namespace

AlertTrigger::AlertTrigger(DataServer& server) : server_(server) {}

std::size_t AlertTrigger::on_quote(const std::string& code, const DataRow& quote) {
  DataRow fields = quote;
  // Conditions compare the code as a field, so a quote that lacks it gets it here; a code already
  // in the quote is kept.
  if (find_field(fields, kInstCode) == nullptr) fields.emplace_back(kInstCode, code);
  return fire_matching({std::move(fields)}, code + " triggered");
}

// Maps a news source key to the name used in alert conditions. The named cases are case-sensitive:
// "SGX" becomes "sgxnet", but "Sgx" falls through to plain lower case, "sgx".
std::string AlertTrigger::alert_news_source(const std::string& key) {
  if (key == "SGX") return "sgxnet";
  if (key == "BTO_S") return "stbt";
  if (key.find("Bursa") != std::string::npos) return "bursa_link";
  std::string lower = key;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::size_t AlertTrigger::on_news(const DataRow& news) {
  const auto text = [&](int field) {
    const qv::FieldValue* value = find_field(news, field);
    const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
    return s ? *s : std::string();
  };
  const std::string id = text(kNewsId);
  const std::string source = alert_news_source(text(kNewsSource));
  const std::string headline = text(kHeadline);
  if (id.empty()) return 0;
  DataRow item = {{kDomainType, static_cast<long long>(kNewsDomain)},
                  {kNewsSource, source},
                  {kHeadline, headline}};
  // The first row carries no code and serves conditions on any instrument; one more row follows
  // for each related code, so that a condition on a code can match.
  std::vector<DataRow> rows = {item};
  const std::string related = text(kRelated);
  // Splits at colons and skips empty parts: "A::B" yields A and B. An empty list runs the loop
  // once, adds nothing and ends.
  for (std::size_t at = 0; at <= related.size();) {
    const std::size_t end = std::min(related.find(':', at), related.size());
    if (end > at) {
      DataRow with_code = item;
      with_code.emplace_back(kInstCode, related.substr(at, end - at));
      rows.push_back(std::move(with_code));
    }
    at = end + 1;
  }
  return fire_matching(rows, "id=" + id + ";source=" + source + ";headline=" + headline);
}

std::size_t AlertTrigger::fire_matching(const std::vector<DataRow>& rows,
                                        const std::string& detail) {
  // Held for the whole pass, so two events at once cannot both see an alert as not yet fired.
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::system_clock::now();
  const std::time_t now_t = std::chrono::system_clock::to_time_t(now);

  std::size_t fired = 0;
  // Collects the conditions used in this pass and replaces the cache at the end, so text that was
  // edited or deleted does not pile up.
  std::map<std::string, qv::ExprPtr> conditions;
  // The returned reference stays valid while more conditions are added, since std::map does not
  // move its elements.
  const auto condition_of = [&](const std::string& xml) -> const qv::ExprPtr& {
    if (const auto kept = conditions.find(xml); kept != conditions.end()) return kept->second;
    qv::ExprPtr parsed;
    if (const auto known = conditions_.find(xml); known != conditions_.end()) {
      parsed = known->second;
    } else {
      try {
        parsed = qv::expr_from_xml(xml);
      } catch (const std::exception&) {
        // Unreadable: kept as null, so it is not read again and never fires.
      }
    }
    return conditions.emplace(xml, std::move(parsed)).first->second;
  };
  const auto matches = [&](const qv::ExprPtr& condition) {
    // One matching row is enough, and an alert fires once per event even if several rows match.
    // The try sits inside the loop so that a row of the wrong types does not keep the others from
    // being tested.
    for (const DataRow& row : rows) {
      try {
        if (row_matches(condition, row)) return true;
      } catch (const std::exception&) {
        // a condition whose types do not fit this row does not fire on it
      }
    }
    return false;
  };
  for (const DataRow& alert : server_.records(kAlertDomain)) {
    const long long id = integer_field(alert, kObjectID, 0);
    // Without a repeat field the alert counts as 2, which fires once.
    const long long repeat = integer_field(alert, kAlertRepeat, 2);
    if (id == 0 || repeat == kRepeatNever) continue;
    const bool repeating = repeat == kRepeatDaily || repeat == kRepeatForever;
    // Firing sets the status to 1, which stops an alert that does not repeat; repeating ones are
    // limited by time instead.
    if (integer_field(alert, kAlertStatus, 0) != 0 && !repeating) continue;
    if (const auto last = fired_.find(id); repeating && last != fired_.end()) {
      const std::time_t last_t = std::chrono::system_clock::to_time_t(last->second);
      // A daily alert waits for the next UTC day, a forever alert for a full minute: after
      // 10:00:30 it is skipped at 10:01:20 and may fire from 10:01:30.
      if (repeat == kRepeatDaily ? same_day(last_t, now_t)
                                 : now - last->second < std::chrono::minutes(1)) {
        continue;
      }
    }
    const qv::FieldValue* content = find_field(alert, kExpressContent);
    const std::string* xml = content ? std::get_if<std::string>(content) : nullptr;
    if (xml == nullptr || xml->empty()) continue;
    const qv::ExprPtr& condition = condition_of(*xml);
    if (!condition || !matches(condition)) continue;
    // False when the history already has this alert at this second; the alert is then left
    // unchanged and not counted.
    if (!server_.trigger_alert(id, stamp(now_t), detail)) continue;
    // Only the status and time: an edit the owner made since the rows were
    // read stays.
    server_.update_record_fields(kAlertDomain, id,
                                 {{kAlertStatus, 1LL}, {kDateTime, stamp(now_t)}});
    // Recorded after the history entry was accepted, so a refused one does not start the waiting
    // time.
    if (repeating) fired_[id] = now;
    ++fired;
  }
  conditions_ = std::move(conditions);
  return fired;
}

}  // namespace peers
