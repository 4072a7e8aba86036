// Element positions saved by name, in numbered maps of hashed buckets, so that
// a caller can come back to an element after walking elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PositionMaps {
 public:
  static constexpr int default_buckets = 7;
  static constexpr int max_maps = 256;
  // Slot bits: what the stored position was.
  static constexpr int slot_current = 0x1;
  static constexpr int slot_child = 0x2;

  struct Entry {
    std::uint32_t position = 0;
    int bits = 0;  // slot_current, slot_child, or neither for a parent
  };

  // Stores name -> entry in map `map`, creating the missing maps up to it.
  bool save(std::string_view name, int map, Entry entry);
  // The stored entry, or false when the name is not stored.
  bool find(std::string_view name, int map, Entry& entry) const;
  // Creates the missing maps up to `map` with `buckets` buckets; false when
  // that map already exists.
  bool set_size(int map, int buckets);
  // Drops the slots whose position `is_gone` says was removed.
  void purge(const std::function<bool(std::uint32_t)>& is_gone);
  void clear() { maps_.clear(); }

 private:
  struct Slot {
    std::string name;
    Entry entry;
  };
  using Bucket = std::vector<Slot>;
  using Map = std::vector<Bucket>;

  bool make_maps(int map, int buckets);

  std::vector<Map> maps_;
};
