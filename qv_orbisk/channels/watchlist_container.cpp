/*
 * Keeps one child channel per folder record from the server and sends the requests to create or
 * delete folders. The constructor sets the state to waiting and subscribes; on_records then brings
 * the children in line with each delivery and sets the state to ready. Creating and deleting are
 * put off until then, and they change no children themselves: the result comes back through
 * on_records. contents_ lists the children's codes in their order.
 */
#include "qv_orbisk/channels/watchlist_container.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv::channels {
namespace {

constexpr int kOwnFolders = 1;
constexpr int kMasterFolders = 2;

std::int64_t position_of(const ChannelPtr& child) {
  const auto* watchlist = dynamic_cast<const WatchlistChannel*>(child.get());
  return watchlist ? watchlist->get_position() : 0;
}

}  // namespace

WatchlistContainerChannel::WatchlistContainerChannel(std::string code, std::string caption)
    : WatchlistContainerChannel(std::move(code), std::move(caption), kOwnFolders) {}

WatchlistContainerChannel::WatchlistContainerChannel(std::string code, std::string caption,
                                                     int key_kind)
    : MonitorChannel(std::move(code), std::move(caption)), key_kind_(key_kind) {
  // The state is set before subscribing, so a delivery that makes it ready cannot be overwritten
  // by waiting. key_kind_ is already initialised by then, as make_request reads it.
  set_state(waiting);
  subscribe_now();
}

data_module::InstrumentGroupSubscription WatchlistContainerChannel::make_request() const {
  return data_module::InstrumentGroupSubscription(code(), key_kind_, "");
}

std::shared_ptr<WatchlistChannel> WatchlistContainerChannel::find_watchlist(
    std::int64_t id) const {
  for (const ChannelPtr& child : *this) {
    auto watchlist = std::dynamic_pointer_cast<WatchlistChannel>(child);
    if (watchlist && watchlist->get_id() == id) return watchlist;
  }
  return {};
}

void WatchlistContainerChannel::on_records(record_iterator first, record_iterator last,
                                           int kind) {
  bool children_changed = false;
  if (kind == data_module::kRecordDeleted) {
    for (auto record = first; record != last; ++record) {
      for (auto child = begin(); child != end(); ++child) {
        auto watchlist = std::dynamic_pointer_cast<WatchlistChannel>(*child);
        if (!watchlist || watchlist->get_id() != record->id) continue;
        // The local pointer keeps the watchlist alive after the erase for the notification. The
        // break is needed because erase invalidates the loop's iterator.
        erase(child);
        watchlist->notify_channel_removed();
        children_changed = true;
        break;
      }
    }
  } else if (kind == data_module::kNewRecords || kind == data_module::kRecordUpdated ||
             kind == data_module::kCompleteSet) {
    std::unordered_set<const ChannelObject*> seen;
    for (auto record = first; record != last; ++record) {
      // A record whose id came earlier in the same batch finds the child just added, so a repeated
      // id makes no second child.
      std::shared_ptr<WatchlistChannel> watchlist = find_watchlist(record->id);
      if (watchlist) {
        watchlist->rename(record->name);
      } else {
        watchlist = std::make_shared<WatchlistChannel>(record->sequence, record->report_currency,
                                                       make_watchlist_code(record->id),
                                                       record->name, record->id, record->user_id);
        push_back(watchlist);
        children_changed = true;
      }
      watchlist->set_notes(record->item_values);
      watchlist->set_contents(record->items);
      watchlist->set_currency(record->report_currency);
      watchlist->set_position(record->sequence);
      watchlist->set_email_format(record->email_portfolio);
      watchlist->set_owner_id(record->user_id);
      seen.insert(watchlist.get());
    }
    // Folders a complete set no longer holds go without a word.
    if (kind == data_module::kCompleteSet) {
      // With children 3, 5 and 7 and a complete set of 3 and 7, only 5 is missing from seen and
      // goes. An empty complete set removes every child.
      erase(std::remove_if(begin(), end(),
                           [&](const ChannelPtr& child) { return !seen.count(child.get()); }),
            end());
    }
  }
  // Must come before the default watchlist below, since create_watchlist defers itself while the
  // state is not ready.
  set_state(ready);
  if (children_changed) {
    sort_watchlists();
  } else if (kind == data_module::kCompleteSet) {
    // A new subscription emptied the entries; the kept children are still
    // listed, in their order, without telling anybody.
    refill_contents();
  }
  // Applies to a user without folders and also after the last one was deleted. The new child
  // appears only when its record arrives.
  if (key_kind_ == kOwnFolders && empty()) {
    create_watchlist(kDefaultWatchlistName, kDefaultWatchlistCurrency,
                     kDefaultWatchlistEmailFormat, 0);
  }
}

void WatchlistContainerChannel::create_watchlist(const std::string& name,
                                                 const std::string& currency,
                                                 const std::string& email_format,
                                                 std::int64_t position) {
  // Before the first delivery the number of children says nothing about the limit below. The
  // lambda copies the strings, since the caller's may be gone when it runs, and the repeated call
  // checks state and limit again.
  if (state() != ready) {
    run_or_defer([this, name, currency, email_format, position] {
      create_watchlist(name, currency, email_format, position);
    });
    return;
  }
  if (static_cast<int>(size()) >= UserPrivileges::instance().GetMaxWatchlists()) {
    show_warning_box("Reach maximum number of available watchlist.");
    return;
  }
  channel_mediator().instrument_group_engine().insert_folder(name, currency, email_format,
                                                             position);
}

void WatchlistContainerChannel::delete_watchlist(
    const std::shared_ptr<WatchlistChannel>& watchlist) {
  if (!watchlist) return;
  if (state() != ready) {
    run_or_defer([this, watchlist] { delete_watchlist(watchlist); });
    return;
  }
  channel_mediator().instrument_group_engine().delete_folder(watchlist->get_id());
  if (WatchlistAlerts* alerts = watchlist_alerts()) alerts->DeleteAlertsOf(watchlist->get_id());
}

// The sort is stable, so equal positions keep their order: A at 2, B at 1 and C at 1 become B, C,
// A. The codes are refilled before the notification so that listeners find them in the new order.
void WatchlistContainerChannel::sort_watchlists() {
  std::stable_sort(begin(), end(), [](const ChannelPtr& a, const ChannelPtr& b) {
    return position_of(a) < position_of(b);
  });
  refill_contents();
  notify_children_changed();
}

void WatchlistContainerChannel::refill_contents() {
  contents_.clear();
  for (const ChannelPtr& child : *this) contents_.push_back(child->code());
}

// With this key kind on_records never creates a default watchlist.
MasterWatchlistContainerChannel::MasterWatchlistContainerChannel(std::string code,
                                                                 std::string caption)
    : WatchlistContainerChannel(std::move(code), std::move(caption), kMasterFolders) {}

}  // namespace qv::channels
