// The instrument searches' matching: a typed text looked for, literally and
// ignoring case, in the fields of each entry in a fixed order (the search
// combo's list tries short name, full name, code; the stock listings short
// name, code). The first field holding the text decides how the entry
// matched: exactly (the text is the whole field), leading (the field starts
// with it) or elsewhere. Results list the exact matches first, the latest
// entry first, then the leading and the other matches, each in entry order;
// an empty text lists every entry in entry order.
//
// The fields are folded once when the entries are set and the text once a
// search, so a keystroke over a whole market is a scan of folded texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace widget {

enum class MatchKind : std::uint8_t { kNone, kExact, kLeading, kOther };

class InstrumentMatcher {
 public:
  // Every entry has `field_count` fields, tried in their order.
  explicit InstrumentMatcher(std::size_t field_count);

  void Clear();
  void Reserve(std::size_t entries);
  // Appends one entry; fields past the count are ignored, missing ones empty.
  void Add(std::initializer_list<std::string_view> fields);
  std::size_t size() const { return field_count_ ? folded_.size() / field_count_ : 0; }
  std::size_t field_count() const { return field_count_; }

  // The indices of the entries `text` matches, in result order, into `out`
  // (cleared first; its storage is reused).
  void Search(std::string_view text, std::vector<std::uint32_t>& out) const;
  // How an entry matches a folded text (kNone: in none of its fields).
  MatchKind Match(std::size_t entry, std::string_view folded_text) const;

  // How a folded field meets a folded, non-empty text.
  static MatchKind MatchField(std::string_view field, std::string_view text);

 private:
  std::size_t field_count_;
  std::vector<std::string> folded_;  // entry by entry, field by field
  // Scratch of the last search, kept for its storage.
  mutable std::string text_;
  mutable std::vector<std::uint32_t> leading_;
  mutable std::vector<std::uint32_t> other_;
};

}  // namespace widget
