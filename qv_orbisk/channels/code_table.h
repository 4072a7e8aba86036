// A value per instrument code for one pass over lists of codes (a content
// diff, a row plan), or an index of codes that only grows: an open table with
// no node per code, sized once for the codes it is told to expect, where a
// hashed map allocates for every code (a re-filled list of 2,000 codes makes
// thousands). The keys view strings the caller keeps alive while the table
// holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::channels {

// A hash of an instrument code for the table, inline: a code is a few to
// some twenty bytes, read eight at a time (the last word overlapping the
// one before it) and mixed by a wide multiplication, where the library's
// string hash is a call that takes its bytes one word at a time and costs
// several times as much for a code.
inline std::size_t HashCode(std::string_view code) {
  // Each word joins the state, and a multiplication by an odd constant
  // folded to 64 bits spreads every bit of both over the low bits the table
  // takes.
  const auto mix = [](std::uint64_t state, std::uint64_t word) {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(state ^ word) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  };
  const auto word = [](const char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  const auto half = [](const char* at) {
    std::uint32_t w;
    std::memcpy(&w, at, sizeof w);
    return std::uint64_t{w};
  };
  const char* p = code.data();
  const std::size_t n = code.size();
  std::uint64_t h = mix(0xA0761D6478BD642Full, n);
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) h = mix(h, word(p + i));
    h = mix(h, word(p + n - 8));
  } else if (n >= 4) {
    h = mix(h, half(p) << 32 | half(p + n - 4));
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    h = mix(h, byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
  }
  return static_cast<std::size_t>(mix(h, 0x8EBC6AF09C88C6E3ull));
}

// The same hash for the library's hashed containers of codes.
struct CodeHash {
  std::size_t operator()(std::string_view code) const noexcept { return HashCode(code); }
};

template <class Value>
class CodeTable {
 public:
  // Room for `expected` codes without growing; more still fit (it grows).
  explicit CodeTable(std::size_t expected) { Resize(SlotsFor(expected)); }

  // The code's value, added as `initial` when the code is not there yet;
  // second is whether it was added.
  std::pair<Value*, bool> try_emplace(std::string_view code, Value initial) {
    if (2 * (used_ + 1) > slots_.size()) Resize(2 * slots_.size());
    const std::size_t hash = HashCode(code);
    Slot& slot = SlotOf(code, hash);
    if (slot.used) return {&slot.value, false};
    slot = Slot{code, hash, std::move(initial), true};
    ++used_;
    return {&slot.value, true};
  }
  // The code's value, or a default value added for it.
  Value& operator[](std::string_view code) { return *try_emplace(code, Value{}).first; }
  // Null when the code is not there.
  Value* find(std::string_view code) {
    Slot& slot = SlotOf(code, HashCode(code));
    return slot.used ? &slot.value : nullptr;
  }
  std::size_t size() const { return used_; }
  // Drops every code; the slots stay.
  void clear() {
    for (Slot& slot : slots_) slot = Slot{};
    used_ = 0;
  }

 private:
  struct Slot {
    std::string_view key;
    std::size_t hash = 0;
    Value value{};
    bool used = false;
  };

  // At most half the slots in use, and a power of two for the mask.
  static std::size_t SlotsFor(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    return slots;
  }
  // The code's slot, or the free one where it would go (linear probing; a
  // free slot is always there, the table being at most half full).
  Slot& SlotOf(std::string_view code, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.used || (slot.hash == hash && slot.key == code)) return slot;
    }
  }
  void Resize(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    for (Slot& slot : old)
      if (slot.used) SlotOf(slot.key, slot.hash) = std::move(slot);
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// A value per distinct code of one list of codes (a channel's contents), for
// one pass over lists of thousands: a slot holds the hash and the position
// of the code's first entry, the code itself read from the list, so that a
// slot is the value and eight bytes (a table of a 2,000-code list stays near
// 64 KB, where one of views takes several times that and each pass over it
// misses the cache the more). The list must outlive the table unchanged.
// Sized once, the table never grows: it takes at most `most` codes (by
// default one per entry of the list).
template <class Value>
class ListCodeTable {
 public:
  using List = std::deque<std::string>;  // as qv::channels::CodeList

  explicit ListCodeTable(const List& list) : ListCodeTable(list, list.size()) {}
  ListCodeTable(const List& list, std::size_t most) : list_(list) {
    std::size_t slots = 16;
    while (slots < 2 * most) slots *= 2;
    slots_.resize(slots);
  }

  // The value of the code at `position` of the list, added as `initial`
  // when the code has no value yet; second is whether it was added.
  std::pair<Value*, bool> try_emplace(std::size_t position, Value initial) {
    const std::string& code = list_[position];
    const auto hash = static_cast<std::uint32_t>(HashCode(code));
    Slot& slot = SlotOf(code, hash);
    if (slot.entry != 0) return {&slot.value, false};
    slot.hash = hash;
    slot.entry = static_cast<std::uint32_t>(position + 1);
    slot.value = std::move(initial);
    return {&slot.value, true};
  }
  // Null when no entry of the list with that code was added.
  Value* find(std::string_view code) {
    Slot& slot = SlotOf(code, static_cast<std::uint32_t>(HashCode(code)));
    return slot.entry != 0 ? &slot.value : nullptr;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;  // the position of the code's first entry + 1; 0 when free
    Value value{};
  };

  // The code's slot, or the free one where it would go (linear probing: at
  // most half the slots are used).
  Slot& SlotOf(std::string_view code, std::uint32_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.entry == 0 || (slot.hash == hash && list_[slot.entry - 1] == code)) return slot;
    }
  }

  const List& list_;
  std::vector<Slot> slots_;
};

}  // namespace qv::channels
