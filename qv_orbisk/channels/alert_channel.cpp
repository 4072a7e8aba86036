/*
 * Applies deliveries of alert records to a duplicate-free list of id texts. Apart from updates,
 * each delivery edits a copy that set_contents receives once, so it can compare the finished list
 * with the old one.
 */
#include "qv_orbisk/channels/alert_channel.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace qv::channels {

std::string alert_entry(std::int64_t id) { return std::to_string(id); }

AlertChannel::AlertChannel(std::string code, std::string caption)
    : MonitorChannel(std::move(code), std::move(caption)) {}

void AlertChannel::on_records(record_iterator first, record_iterator last, int kind) {
  if (kind == data_module::kRecordUpdated) return;
  CodeList working = contents_;
  switch (kind) {
    case data_module::kRecordDeleted:
      // Erasing keeps the rest in order, so no sort follows; an id not in the list is passed over.
      for (auto it = first; it != last; ++it) {
        const auto hit = std::find(working.begin(), working.end(), alert_entry(it->id));
        if (hit != working.end()) working.erase(hit);
      }
      break;
    case data_module::kCompleteSet:
      working.clear();
      [[fallthrough]];
    case data_module::kNewRecords: {
      // Appending the missing ids and sorting once gives the list that
      // sorting after each one would.
      std::unordered_set<std::string> present(working.begin(), working.end());
      for (auto it = first; it != last; ++it) {
        std::string entry = alert_entry(it->id);
        if (present.insert(entry).second) working.push_back(std::move(entry));
      }
      std::sort(working.begin(), working.end());
      break;
    }
    // An unknown kind still makes the channel ready, with its list as it was.
    default:
      break;
  }
  set_state(ready);
  set_contents(working);
}

}  // namespace qv::channels
