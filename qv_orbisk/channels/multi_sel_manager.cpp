/*
 * Holds the offered grid sizes as three parallel lists, the row texts, the column texts and the
 * display texts, where one index names one size in all three. Typed and stored sizes take the same
 * path, from add_layout through try_add to check_size, so both obey the same rules. While load()
 * reads a stored list it sets refusals_, which turns a warning box per refused size into one
 * summary at the end.
 */
#include "qv_orbisk/channels/multi_sel_manager.h"

#include <algorithm>
#include <cctype>

#include "kit/prop_exchange.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/session/template_store.h"

namespace qv::channels {
namespace {

constexpr const char* kInvalidEntry = "Invalid entry!";
constexpr const char* kAlreadyExists = "Template already exists!";

// Text made only of blanks comes back empty: the forward search then stops at the end and the
// backward one at the beginning, so first is not before last.
std::string trim(const std::string& text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto first = std::find_if_not(text.begin(), text.end(), blank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

// A whole number from 1 up as the user writes one: digits only, no leading
// zero. Nothing for anything else; texts too long for a count come back as
// past every cap.
std::optional<long long> whole_number(const std::string& text) {
  // Refusing a leading zero leaves one spelling per number. The duplicate check needs this because
  // it compares texts: "07" could otherwise stand beside "7".
  if (text.empty() || text.front() == '0') return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  // At most nine digits reach stoll, so it cannot overflow; a longer text is reported as too
  // large, not as an invalid entry.
  if (text.size() > 9) return CMultipleContainerFrame::kMaxCellsCeiling + 1LL;
  return std::stoll(text);
}

// The number of the leading digits; 0 when there are none.
int leading_number(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    // Held at 2^30, so the next multiplication stays in range and the result fits an int; "12ab"
    // gives 12.
    value = std::min<long long>(value * 10 + (c - '0'), 1LL << 30);
  }
  return static_cast<int>(value);
}

void enumerate(TemplateList& list) {
  CTemplateGroupHelper helper(&list, std::string(), get_template_extension());
  helper.Enumerate();
}

}  // namespace

MultiSelManager& MultiSelManager::instance() { return get_instance<MultiSelManager>(); }

std::string MultiSelManager::display_text(const std::string& rows, const std::string& columns) {
  return rows + " x " + columns;
}

std::optional<std::string> MultiSelManager::check_size(const std::string& rows,
                                                       const std::string& columns) {
  const std::optional<long long> r = whole_number(trim(rows));
  const std::optional<long long> c = whole_number(trim(columns));
  // Has to come before the cap check, which reads both numbers.
  if (!r || !c) return std::string(kInvalidEntry);
  if (!CMultipleContainerFrame::FitsCap(*r, *c))
    return "A grid holds at most " + std::to_string(CMultipleContainerFrame::MaxCells()) +
           " cells: " + display_text(trim(rows), trim(columns)) + " is too large.";
  return std::nullopt;
}

std::optional<std::string> MultiSelManager::try_add(const std::string& rows,
                                                    const std::string& columns) {
  if (auto refusal = check_size(rows, columns)) return refusal;
  const std::string r = trim(rows);
  const std::string c = trim(columns);
  const std::string text = display_text(r, c);
  // Compared after trimming, so " 3 " and "4" clash with a listed "3 x 4".
  if (std::find(entries_.begin(), entries_.end(), text) != entries_.end())
    return std::string(kAlreadyExists);
  rows_.push_back(r);
  columns_.push_back(c);
  entries_.push_back(text);
  return std::nullopt;
}

bool MultiSelManager::add_layout(wxWindow* owner, const std::string& rows,
                                 const std::string& columns) {
  const std::optional<std::string> refusal = try_add(rows, columns);
  if (!refusal) return true;
  if (refusals_)
    refusals_->push_back("\"" + display_text(trim(rows), trim(columns)) + "\": " + *refusal);
  else
    kit::ShowWarning(*refusal, owner);
  return false;
}

bool MultiSelManager::remove_layout(const std::string& text) {
  auto it = std::find(entries_.begin(), entries_.end(), text);
  if (it == entries_.end()) return false;
  // The index is taken before the erase, which invalidates the iterator; it then removes the same
  // size from the other two lists.
  const auto at = it - entries_.begin();
  entries_.erase(it);
  rows_.erase(rows_.begin() + at);
  columns_.erase(columns_.begin() + at);
  return true;
}

std::pair<int, int> MultiSelManager::get_layout(int position) const {
  // Tested before the cast, which would turn a negative position into a huge index.
  if (position < 0) return {-1, -1};
  const auto at = static_cast<std::size_t>(position);
  const int rows = at < rows_.size() ? leading_number(rows_[at]) : -1;
  const int columns = at < columns_.size() ? leading_number(columns_[at]) : -1;
  return {rows, columns};
}

void MultiSelManager::clear() {
  rows_.clear();
  columns_.clear();
  entries_.clear();
}

void MultiSelManager::load() {
  TemplateList list(kKind);
  enumerate(list);
  auto it = list.Find(kTemplateName);
  clear();
  if (it == list.items.end()) {
    add_layout(nullptr, "2", "2");
    return;
  }
  std::vector<std::string> refused;
  // Points at a local, so it must be reset before this function returns; the catch-all below lets
  // the reset be reached even when reading throws.
  refusals_ = &refused;
  bool loaded = false;
  try {
    loaded = (*it)->Load(this);
  } catch (...) {
    loaded = false;
  }
  refusals_ = nullptr;
  // A failure part way may have added some sizes already; they are dropped, and the refusals
  // collected so far are not shown.
  if (!loaded) {
    // What could not be read stays as it is in the store; the default serves.
    clear();
    add_layout(nullptr, "2", "2");
    return;
  }
  // A stored list that reads well but is empty stays empty; 2 x 2 stands in only for a missing or
  // unreadable one.
  if (refused.empty()) return;
  constexpr std::size_t kNamed = 10;
  std::string text = "These stored grid sizes were left out:";
  for (std::size_t i = 0; i < refused.size() && i < kNamed; ++i) text += "\n" + refused[i];
  if (refused.size() > kNamed)
    text += "\n... and " + std::to_string(refused.size() - kNamed) + " more.";
  kit::ShowWarning(text);
  // Told once: the store keeps only what was taken.
  save();
}

bool MultiSelManager::save() {
  TemplateList list(kKind);
  CTemplateGroupHelper helper(&list, std::string(), get_template_extension());
  helper.Enumerate();
  return helper.SaveAs(this, kTemplateName) != nullptr;
}

void MultiSelManager::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  kit::PropEnumerator list = px.GetEnumerator("data");
  if (px.IsLoading()) {
    const std::size_t count = std::min(list.Begin(), kMaxStoredLayouts);
    for (std::size_t i = 0; i < count; ++i) {
      auto item = list.Item(i);
      if (!item) continue;
      std::string rows;
      std::string columns;
      item->Exchange("row", rows);
      item->Exchange("column", columns);
      // Reading appends, which is why load() clears the lists first. An item without texts arrives
      // as two empty strings and is refused as an invalid entry.
      add_layout(nullptr, rows, columns);
    }
    return;
  }
  const std::size_t count = std::min(rows_.size(), columns_.size());
  list.Begin(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto item = list.Item(i);
    item->Exchange("row", rows_[i]);
    item->Exchange("column", columns_[i]);
  }
}

}  // namespace qv::channels
