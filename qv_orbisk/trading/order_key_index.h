// The rows of one order list found by their folded row key. Refreshing a tab
// looks up every order of the list, so the table is laid out for that: an
// open-addressing table of small slots (a part of the key's hash and the
// entry's number) over entries kept in the order they came, with the keys'
// texts side by side in one buffer. A lookup reads one slot and, only when
// the hash matches, the entry and its key, which follow one another as the
// list does. The hashes and fingerprints sit apart from the rest of the
// entries, so the lookup of an unchanged order reads 24 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trading {

class OrderKeyIndex {
 public:
  using Row = const void*;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Entry {
    Row row = nullptr;
    std::uint32_t key_at = 0;
    std::uint32_t key_size = 0;
    bool top = false;
    bool live = false;
  };

  // The hash every call below expects for a key.
  static std::uint64_t Hash(std::string_view key);

  // The entry with this key, or kNone.
  std::uint32_t Find(std::uint64_t hash, std::string_view key) const;
  // The entry with this key hash and fingerprint, or kNone, without reading
  // keys: two 64-bit digests of one order's values stand for its key. For a
  // kNone, Find says whether the key is held.
  std::uint32_t FindUnchanged(std::uint64_t hash, std::uint64_t fingerprint) const;
  // Adds an entry for a key the index does not hold; returns its number.
  std::uint32_t Insert(std::uint64_t hash, std::string_view key, Row row, bool top,
                       std::uint64_t fingerprint);
  // Removes the entry; its number may be given to a later one.
  void Erase(std::uint32_t entry);
  void Clear();

  // What the merge keeps about the row's order (its fingerprint).
  std::uint64_t& Fingerprint(std::uint32_t entry) { return hot_[entry].fingerprint; }
  std::uint64_t Fingerprint(std::uint32_t entry) const { return hot_[entry].fingerprint; }
  Entry& operator[](std::uint32_t entry) { return entries_[entry]; }
  const Entry& operator[](std::uint32_t entry) const { return entries_[entry]; }
  std::string_view KeyOf(std::uint32_t entry) const;
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t tag = 0;    // the high half of the key's hash
    std::uint32_t entry = 0;  // the entry's number + 1; 0 = empty
  };

  struct Hot {
    std::uint64_t hash = 0;
    std::uint64_t fingerprint = 0;
  };

  std::size_t Home(std::uint64_t hash) const { return static_cast<std::size_t>(hash) & mask_; }
  void Grow();
  void Place(std::uint64_t hash, std::uint32_t entry);
  void CompactKeys();

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<Hot> hot_;  // by entry number, as entries_
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> free_;
  std::string keys_;
  std::size_t dead_key_bytes_ = 0;
  std::size_t size_ = 0;
};

}  // namespace trading
