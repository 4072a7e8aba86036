/*
 * Maps a key and its hash to an entry number by linear probing; hashes, rows and key offsets sit
 * in arrays indexed by that number. Insert grows the table if needed, takes a freed number or a
 * new one, and places its slot. Erase closes the gap in the slots, frees the number and, when
 * enough key bytes are dead, has the key buffer rewritten. Live entry numbers survive growth and
 * rewriting, but a view from KeyOf must not be held across an Insert or Erase.
 */
#include "qv_orbisk/trading/order_key_index.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace trading {

namespace {

std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

}  // namespace

std::uint64_t OrderKeyIndex::Hash(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

std::string_view OrderKeyIndex::KeyOf(std::uint32_t entry) const {
  const Entry& e = entries_[entry];
  return std::string_view(keys_).substr(e.key_at, e.key_size);
}

std::uint32_t OrderKeyIndex::Find(std::uint64_t hash, std::string_view key) const {
  if (slots_.empty()) return kNone;
  const std::uint32_t tag = TagOf(hash);
  // The loop needs no bound: Insert keeps at least half the slots empty, so the walk meets one.
  for (std::size_t i = Home(hash);; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.entry == 0) return kNone;
    if (slot.tag != tag) continue;
    const std::uint32_t entry = slot.entry - 1;
    if (hot_[entry].hash == hash && KeyOf(entry) == key) return entry;
  }
}

std::uint32_t OrderKeyIndex::FindUnchanged(std::uint64_t hash, std::uint64_t fingerprint) const {
  if (slots_.empty()) return kNone;
  const std::uint32_t tag = TagOf(hash);
  for (std::size_t i = Home(hash);; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.entry == 0) return kNone;
    if (slot.tag != tag) continue;
    const Hot& hot = hot_[slot.entry - 1];
    if (hot.hash == hash && hot.fingerprint == fingerprint) return slot.entry - 1;
  }
}

void OrderKeyIndex::Place(std::uint64_t hash, std::uint32_t entry) {
  std::size_t i = Home(hash);
  while (slots_[i].entry != 0) i = (i + 1) & mask_;
  slots_[i] = Slot{TagOf(hash), entry + 1};
}

void OrderKeyIndex::Grow() {
  // At most half the slots are taken, so a probe ends after a few.
  const std::size_t capacity = slots_.empty() ? 64 : slots_.size() * 2;
  slots_.assign(capacity, Slot{});
  // The capacity is a power of two, so the mask wraps positions: 64 slots give 63, and (63 + 1) &
  // 63 is 0.
  mask_ = capacity - 1;
  for (std::uint32_t entry = 0; entry < entries_.size(); ++entry) {
    if (entries_[entry].live) Place(hot_[entry].hash, entry);
  }
}

std::uint32_t OrderKeyIndex::Insert(std::uint64_t hash, std::string_view key, Row row, bool top,
                                    std::uint64_t fingerprint) {
  // With 64 slots the 32nd key still fits; the 33rd, as 66 > 64, doubles the table first.
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  // Offsets are 32-bit, and dead bytes count too until a rewrite. The throw comes before an entry
  // number is taken.
  if (keys_.size() + key.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("order key index: too many key bytes");
  }
  std::uint32_t entry;
  if (!free_.empty()) {
    entry = free_.back();
    free_.pop_back();
  } else {
    entry = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
    hot_.emplace_back();
  }
  hot_[entry] = Hot{hash, fingerprint};
  entries_[entry] = Entry{row, static_cast<std::uint32_t>(keys_.size()),
                          static_cast<std::uint32_t>(key.size()), top, true};
  keys_.append(key);
  Place(hash, entry);
  ++size_;
  return entry;
}

void OrderKeyIndex::Erase(std::uint32_t entry) {
  Entry& e = entries_[entry];
  if (!e.live) return;
  std::size_t hole = Home(hot_[entry].hash);
  while (slots_[hole].entry != entry + 1) hole = (hole + 1) & mask_;
  // Backward shift: every later slot of the run that may sit in the hole
  // moves into it, so a lookup never meets a gap before its key.
  for (std::size_t next = (hole + 1) & mask_; slots_[next].entry != 0; next = (next + 1) & mask_) {
    // Say homes 5, 5, 6 fill slots 5, 6, 7 and slot 5 is erased: the second key moves to 5, the
    // third to 6, and slot 7 is emptied. A key already in its home has distance 0 and stays.
    const std::size_t home = Home(hot_[slots_[next].entry - 1].hash);
    // Movable when its home is not inside the circular range (hole, next].
    const bool home_after_hole = ((next - home) & mask_) < ((next - hole) & mask_);
    if (home_after_hole) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole] = Slot{};
  e.live = false;
  e.row = nullptr;
  dead_key_bytes_ += e.key_size;
  free_.push_back(entry);
  --size_;
  // Keys are never freed one by one; once most of the buffer is dead it is
  // written again with the live keys alone.
  if (dead_key_bytes_ > 4096 && dead_key_bytes_ * 2 > keys_.size()) CompactKeys();
}

// The buffer holds the live bytes plus dead_key_bytes_, so the reserve is exact. Erased entries
// keep stale offsets, which Insert overwrites on reuse.
void OrderKeyIndex::CompactKeys() {
  std::string live;
  live.reserve(keys_.size() - dead_key_bytes_);
  for (Entry& e : entries_) {
    if (!e.live) continue;
    const auto at = static_cast<std::uint32_t>(live.size());
    live.append(keys_, e.key_at, e.key_size);
    e.key_at = at;
  }
  keys_ = std::move(live);
  dead_key_bytes_ = 0;
}

void OrderKeyIndex::Clear() {
  slots_.clear();
  mask_ = 0;
  entries_.clear();
  hot_.clear();
  free_.clear();
  keys_.clear();
  dead_key_bytes_ = 0;
  size_ = 0;
}

}  // namespace trading
