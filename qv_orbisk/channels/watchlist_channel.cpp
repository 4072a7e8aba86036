/*
 * Edits a watchlist by sending new field values of its folder record to the server, and holds the
 * warning box and the alert manager these edits use. Changes to the entries end in save_counters,
 * which writes the whole list with its notes and tells the listeners. Inserting and removing
 * change contents_ first, while moving and clearing leave it until the server's copy returns. The
 * box and the alert manager are shared by the whole process and may be absent.
 */
#include "qv_orbisk/channels/watchlist_channel.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/field_template.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.channels");
  return instance;
}

WarningBoxFunction& installed_box() {
  static WarningBoxFunction box;
  return box;
}

WatchlistAlerts*& installed_alerts() {
  static WatchlistAlerts* alerts = nullptr;
  return alerts;
}

void update_folder(std::int64_t id, int field, qv::ExprPtr value) {
  channel_mediator().instrument_group_engine().update_folder(id, field, std::move(value));
}

// The stored list form keeps a code between "<" and ">": one that holds
// either, or nothing, would not read back and would spoil its neighbours.
bool storable_code(const std::string& code) {
  return !code.empty() && code.find_first_of("<>") == std::string::npos;
}

}  // namespace

// A 64-bit id takes at most 20 characters with its sign, so prefix, id and terminator need at most
// 25 of the 32 bytes.
std::string make_watchlist_code(std::int64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "*9WL%02" PRId64, id);
  return text;
}

// An empty name counts as blank, since all_of holds for an empty range. The characters pass as
// unsigned char because isspace is undefined for most negative values.
bool is_blank_name(const std::string& name) {
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

bool is_storable_watchlist_name(const std::string& name) {
  return !is_blank_name(name) && name.find_first_of("<>") == std::string::npos;
}

WarningBoxFunction set_warning_box(WarningBoxFunction box) {
  return std::exchange(installed_box(), std::move(box));
}

void show_warning_box(const std::string& text) {
  if (installed_box()) {
    installed_box()(text, "Warning");
    return;
  }
  LOG4CPLUS_WARN(logger(), text);
}

WatchlistAlerts* set_watchlist_alerts(WatchlistAlerts* alerts) {
  return std::exchange(installed_alerts(), alerts);
}

WatchlistAlerts* watchlist_alerts() { return installed_alerts(); }

WatchlistChannel::WatchlistChannel(std::int64_t position, std::string currency, std::string code,
                                   std::string caption, std::int64_t watchlist_id,
                                   std::int64_t owner_id)
    : SubscribableChannel(std::move(code), std::move(caption)),
      owner_id_(owner_id),
      watchlist_id_(watchlist_id),
      currency_(std::move(currency)),
      position_(position) {}

std::string WatchlistChannel::get_counter_note(const std::string& code) { return notes_[code]; }

// The length returned for an absent code is what insert_counter takes as "not listed" and what
// remove_counter_at refuses as out of range.
int WatchlistChannel::find_counter(const std::string& code) const {
  return static_cast<int>(std::find(contents_.begin(), contents_.end(), code) - contents_.begin());
}

void WatchlistChannel::rename_watchlist(const std::string& name) {
  update_folder(watchlist_id_, data_module::wire::Name, qv::make_string_expr(name));
  rename(name);
}

void WatchlistChannel::save_email_format(const std::string& format) {
  update_folder(watchlist_id_, data_module::wire::EmailPortfolio, qv::make_string_expr(format));
  email_format_ = format;
}

void WatchlistChannel::save_position(std::int64_t position) {
  update_folder(watchlist_id_, data_module::wire::Sequence, qv::make_int64_expr(position));
  position_ = position;
}

// Only the record and the listeners get the list here. contents_ is not assigned, so a caller
// whose edit must be visible at once changes contents_ itself first.
void WatchlistChannel::save_counters(const CodeList& list) {
  update_folder(watchlist_id_, data_module::wire::Content,
                qv::make_string_expr(data_module::expand_field_template(list, notes_)));
  notify_contents_changed(list);
}

bool WatchlistChannel::has_room() const {
  const int limit = UserPrivileges::instance().GetMaxWatchlistEntries();
  if (static_cast<int>(contents_.size()) < limit) return true;
  show_warning_box("Reach maximum " + std::to_string(limit) + " of available entries for '" +
                   caption() + "'.");
  return false;
}

bool add_codes_to_watchlist(WatchlistChannel& watchlist, const std::string& code,
                            const std::string& note) {
  // Checked before the insert, so a full watchlist warns once and returns before insert_counter
  // would ask again. The result is also true when insert_counter then drops a listed or unstorable
  // code.
  if (!watchlist.has_room()) return false;
  if (OptionManagerImpl::instance().IsInsertAsLastEntry())
    watchlist.add_counter(code, note);
  else
    watchlist.insert_counter(0, code, note);
  return true;
}

void WatchlistChannel::add_counter(const std::string& code, const std::string& note) {
  insert_counter(static_cast<int>(contents_.size()), code, note);
}

void WatchlistChannel::insert_counter(int position, const std::string& code,
                                      const std::string& note) {
  const int length = static_cast<int>(contents_.size());
  if (position < 0 || position > length) return;
  // Duplicates are dropped before the room check, so adding a listed code to a full watchlist
  // through this method gives no warning.
  if (find_counter(code) < length) return;
  if (!storable_code(code)) return;
  if (!has_room()) return;
  contents_.insert(contents_.begin() + position, code);
  // The note must be in notes_ before save_counters, which builds the written text from it.
  notes_[code] = note;
  save_counters(contents_);
  create_alerts();
}

void WatchlistChannel::remove_counter(const std::string& code) {
  remove_counter_at(find_counter(code));
}

void WatchlistChannel::remove_counter_at(int index) {
  if (index < 0 || index >= static_cast<int>(contents_.size())) return;
  contents_.erase(contents_.begin() + index);
  save_counters(contents_);
  if (contents_.empty()) {
    delete_alerts();
  } else {
    create_alerts();
  }
}

// `to` is the index in the finished list. Moving 0 to 2 in [A, B, C] first leaves [B, C], then
// inserts A at 2, its end, giving [B, C, A]. The range check uses the old length, so `to` cannot
// pass the end of the shortened list.
void WatchlistChannel::move_counter(int from, int to) {
  const int length = static_cast<int>(contents_.size());
  if (from == to || from < 0 || to < 0 || from >= length || to >= length) return;
  CodeList moved = contents_;
  std::string code = std::move(moved[from]);
  moved.erase(moved.begin() + from);
  moved.insert(moved.begin() + to, std::move(code));
  save_counters(moved);
}

// Notes are stored inside the list text, so a changed note means writing all entries again.
void WatchlistChannel::set_counter_note(const std::string& code, const std::string& note) {
  notes_[code] = note;
  save_counters(contents_);
}

void WatchlistChannel::clear_counters() {
  save_counters({});
  delete_alerts();
}

void WatchlistChannel::create_alerts() const {
  if (WatchlistAlerts* alerts = watchlist_alerts()) alerts->CreateAlerts(watchlist_id_);
}

void WatchlistChannel::delete_alerts() const {
  if (WatchlistAlerts* alerts = watchlist_alerts()) alerts->DeleteAlertsOf(watchlist_id_);
}

}  // namespace qv::channels
