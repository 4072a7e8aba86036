/*
 * Finds the entries that hold a typed text and sorts them by how they match. Add stores the
 * case-folded fields of all entries in one flat vector; Search folds the text the same way, asks
 * Match about each entry and joins three groups of indices into the result.
 */
#include "qv_orbisk/widgets/instrument_matcher.h"

#include <algorithm>

#include "qv_orbisk/common/text_case.h"

namespace widget {

InstrumentMatcher::InstrumentMatcher(std::size_t field_count) : field_count_(field_count) {}

void InstrumentMatcher::Clear() { folded_.clear(); }

void InstrumentMatcher::Reserve(std::size_t entries) { folded_.reserve(entries * field_count_); }

void InstrumentMatcher::Add(std::initializer_list<std::string_view> fields) {
  auto field = fields.begin();
  // Runs over the field count and not over the given fields, so each entry takes exactly
  // field_count_ strings. Match finds an entry by that stride; with three fields, entry 2 starts
  // at string 6.
  for (std::size_t i = 0; i < field_count_; ++i) {
    std::string& folded = folded_.emplace_back();
    if (field != fields.end()) qv2::fold_case_utf8_append(*field++, folded);
  }
}

MatchKind InstrumentMatcher::MatchField(std::string_view field, std::string_view text) {
  const std::size_t at = field.find(text);
  if (at == std::string_view::npos) return MatchKind::kNone;
  if (at > 0) return MatchKind::kOther;
  return field.size() == text.size() ? MatchKind::kExact : MatchKind::kLeading;
}

// The entry must be below size(), as it is not checked here, and the text must already be folded.
MatchKind InstrumentMatcher::Match(std::size_t entry, std::string_view folded_text) const {
  const std::string* fields = folded_.data() + entry * field_count_;
  for (std::size_t f = 0; f < field_count_; ++f) {
    const MatchKind kind = MatchField(fields[f], folded_text);
    if (kind != MatchKind::kNone) return kind;
  }
  return MatchKind::kNone;
}

void InstrumentMatcher::Search(std::string_view text, std::vector<std::uint32_t>& out) const {
  out.clear();
  const auto count = static_cast<std::uint32_t>(size());
  if (text.empty()) {
    out.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) out[i] = i;
    return;
  }
  // Search is const but writes to the shared scratch members, so one matcher must not run two
  // searches at the same time.
  text_.clear();
  qv2::fold_case_utf8_append(text, text_);
  leading_.clear();
  other_.clear();
  // Exact matches gather in `out` and are turned round at the end: each one
  // goes before those found earlier.
  for (std::uint32_t i = 0; i < count; ++i) {
    switch (Match(i, text_)) {
      case MatchKind::kExact: out.push_back(i); break;
      case MatchKind::kLeading: leading_.push_back(i); break;
      case MatchKind::kOther: other_.push_back(i); break;
      case MatchKind::kNone: break;
    }
  }
  // Exact matches at entries 0 and 2 come out as 2, 0. This has to happen before the other groups
  // are appended, or they would be reversed too.
  std::reverse(out.begin(), out.end());
  out.insert(out.end(), leading_.begin(), leading_.end());
  out.insert(out.end(), other_.begin(), other_.end());
}

}  // namespace widget
