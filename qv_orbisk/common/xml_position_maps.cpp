/*
 * Keeps element positions by name: the name's hash picks a bucket in a numbered map, and a linear
 * search there compares names exactly, case included.
 */
#include "qv_orbisk/common/xml_position_maps.h"

#include "qv_orbisk/common/xml_markup_scanner.h"

#include <algorithm>

// Missing lower maps get the same bucket count: with no maps yet, set_size(3, 50) makes maps 0 to
// 3 with 50 buckets each, so a later set_size(1, 9) returns false.
bool PositionMaps::make_maps(int map, int buckets) {
  if (map < 0 || map >= max_maps || buckets <= 0) return false;
  while (static_cast<int>(maps_.size()) <= map) maps_.emplace_back(buckets);
  return true;
}

bool PositionMaps::save(std::string_view name, int map, Entry entry) {
  if (name.empty() || !make_maps(map, default_buckets)) return false;
  Map& m = maps_[map];
  Bucket& bucket = m[xml::text_hash(name, static_cast<int>(m.size()))];
  for (Slot& slot : bucket) {
    if (slot.name == name) {
      slot.entry = entry;
      return true;
    }
  }
  bucket.push_back({std::string(name), entry});
  return true;
}

bool PositionMaps::find(std::string_view name, int map, Entry& entry) const {
  if (name.empty() || map < 0 || map >= static_cast<int>(maps_.size())) return false;
  const Map& m = maps_[map];
  for (const Slot& slot : m[xml::text_hash(name, static_cast<int>(m.size()))]) {
    if (slot.name == name) {
      entry = slot.entry;
      return true;
    }
  }
  return false;
}

bool PositionMaps::set_size(int map, int buckets) {
  // A new bucket count would change which bucket a stored name hashes to, and find would miss it.
  if (map >= 0 && map < static_cast<int>(maps_.size())) return false;
  return make_maps(map, buckets);
}

// Emptied maps remain, so set_size still refuses them.
void PositionMaps::purge(const std::function<bool(std::uint32_t)>& is_gone) {
  for (Map& m : maps_) {
    for (Bucket& bucket : m) {
      std::erase_if(bucket, [&](const Slot& s) { return is_gone(s.entry.position); });
    }
  }
}
