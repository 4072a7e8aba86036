/*
 * Keeps news items in arrival order in all_ and the visible ones newest first in shown_, and
 * mirrors those as rows of a ReportDataModel. OnNews sends a delivery through AddRecord, puts the
 * new rows in front and then lets DropOldest trim the far end. shown_, shown_arrival_ and
 * shown_lower_ run in parallel, so each change has to touch all three. Opening an item is
 * separate: NewsOpener turns a link into an address and shows it.
 */
#include "qv_orbisk/widgets/news_list.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "kit/shell_open.h"
#include "qv_orbisk/common/url_escape.h"

namespace widget {

namespace {

std::string lower_copy(const std::string& text) {
  std::string lower = text;
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which bytes above 127 become where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

NewsOpener& NewsOpener::instance() {
  static NewsOpener opener;
  return opener;
}

NewsOpener::LinkBuilder NewsOpener::SetLinkBuilder(LinkBuilder builder) {
  return std::exchange(builder_, std::move(builder));
}

NewsOpener::WindowMaker NewsOpener::SetWindowMaker(WindowMaker maker) {
  return std::exchange(maker_, std::move(maker));
}

std::string NewsOpener::Address(const NewsLink& link) const {
  return builder_ ? builder_(link) : std::string();
}

bool NewsOpener::Open(const NewsLink& link) {
  const std::string url = Address(link);
  // Tested before the window is reset, so a refused address leaves the previous item's window
  // open.
  if (!is_web_address(url)) return false;
  // One news window in the process: the previous item's goes first.
  window_.reset();
  if (maker_) {
    window_ = maker_(url);
    return window_ != nullptr;
  }
  return kit::ShellOpen(url);
}

// Only a reference to the model is kept, so the model has to outlive the list.
NewsList::NewsList(ReportDataModel& model, std::size_t kept_items)
    : model_(model), kept_items_(kept_items) {
  hidden_.push_back(kUnlistedSource);
}

void NewsList::ShowSource(const std::string& label) {
  const auto it = std::find(hidden_.begin(), hidden_.end(), label);
  if (it != hidden_.end()) hidden_.erase(it);
}

void NewsList::HideSource(const std::string& label) {
  // The test keeps each label in hidden_ at most once, which is why ShowSource can erase a single
  // entry. Items already listed follow only at RebuildShownNews.
  if (IsSourceShown(label)) hidden_.push_back(label);
}

bool NewsList::IsSourceShown(const std::string& label) const {
  return std::find(hidden_.begin(), hidden_.end(), label) == hidden_.end();
}

void NewsList::AddRecord(const Record& record, std::vector<Row>& rows) {
  all_.push_back(record);
  if (!IsSourceShown(record.name)) return;
  shown_.push_front(record);
  // all_ already holds the record, hence the - 1: with first_arrival_ 100 and four items, the
  // newest is number 103. Hidden items use up a number too.
  shown_arrival_.push_front(first_arrival_ + all_.size() - 1);
  shown_lower_.push_front(lower_copy(record.headline));
  rows.push_back(MakeNewsRow(record));
}

void NewsList::DropOldest() {
  while (all_.size() > kept_items_) {
    // When the oldest item belongs to a hidden source the numbers differ, and only all_ shrinks.
    if (!shown_.empty() && shown_arrival_.back() == first_arrival_) {
      // The oldest shown item is the last row (or, under a filter, the last
      // row when it passed).
      const std::size_t position = shown_.size() - 1;
      if (!filtering_) {
        if (position < model_.row_count()) model_.remove_row(position);
      } else if (!filtered_.empty() && filtered_.back() == position) {
        // filtered_ ascends, so only its last entry can be the oldest item. With three shown items
        // and filtered_ {0, 2}, position 2 goes and row 1 is removed; the other positions stay
        // right.
        filtered_.pop_back();
        if (filtered_.size() < model_.row_count()) model_.remove_row(filtered_.size());
      }
      shown_.pop_back();
      shown_arrival_.pop_back();
      shown_lower_.pop_back();
    }
    all_.pop_front();
    ++first_arrival_;
  }
}

void NewsList::RebuildShownNews() {
  shown_.clear();
  shown_arrival_.clear();
  shown_lower_.clear();
  std::uint64_t arrival = first_arrival_;
  for (const Record& record : all_) {
    const std::uint64_t number = arrival++;
    if (!IsSourceShown(record.name)) continue;
    shown_.push_front(record);
    shown_arrival_.push_front(number);
    shown_lower_.push_front(lower_copy(record.headline));
  }
  RebuildRows();
}

void NewsList::RebuildRows() {
  // The text in filter_ stays, so the next batch finds it set with filtering_ off and applies it
  // again.
  filtering_ = false;
  filtered_.clear();
  std::vector<Row> rows;
  rows.reserve(shown_.size());
  for (const Record& record : shown_) rows.push_back(MakeNewsRow(record));
  model_.set_rows(rows.begin(), rows.end(), false);
}

bool NewsList::Matches(std::size_t index) const {
  const std::string& headline = shown_lower_[index];
  return std::any_of(keywords_.begin(), keywords_.end(), [&](const std::string& keyword) {
    return headline.find(keyword) != std::string::npos;
  });
}

void NewsList::ApplyKeywordFilter(const std::string& text) {
  if (text.empty()) {
    RebuildRows();
    return;
  }
  filter_ = lower_copy(text);
  applied_ = filter_;
  keywords_.clear();
  // For "oil;;gold" the pieces start at 0, 4 and 5; the empty one is skipped, and the last sets
  // from to 10, past the size of 9, which ends the loop.
  for (std::size_t from = 0; from <= filter_.size();) {
    std::size_t to = filter_.find(';', from);
    if (to == std::string::npos) to = filter_.size();
    if (to > from) keywords_.push_back(filter_.substr(from, to - from));
    from = to + 1;
  }
  filtering_ = true;
  filtered_.clear();
  if (shown_.empty()) return;
  model_.clear();
  std::vector<Row> rows;
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    if (!Matches(i)) continue;
    rows.push_back(MakeNewsRow(shown_[i]));
    // Pushed together with its row, so filtered_[r] is the shown position behind row r, as
    // RecordOfRow expects.
    filtered_.push_back(i);
  }
  model_.insert_rows(0, rows.begin(), rows.end());
}

void NewsList::ClearNews() {
  // Numbering moves past the dropped items, so arrival numbers are not reused: 100 with five items
  // becomes 105.
  first_arrival_ += all_.size();
  all_.clear();
  model_.clear();
  shown_.clear();
  shown_arrival_.clear();
  shown_lower_.clear();
  filtered_.clear();
}

const NewsList::Record* NewsList::RecordOfRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return nullptr;
  const auto at = static_cast<std::size_t>(row);
  // The pointer refers into shown_ and is valid only until the item is dropped or the shown news
  // are rebuilt.
  if (filtering_) return at < filtered_.size() ? &shown_[filtered_[at]] : nullptr;
  return at < shown_.size() ? &shown_[at] : nullptr;
}

std::optional<NewsLink> NewsList::LinkOfRow(int row) const {
  const Record* record = RecordOfRow(row);
  if (!record) return std::nullopt;
  return NewsLink{LinkTypeOf(record->type), record->identity};
}

NewsList::Row NewsList::MakeNewsRow(const Record& record) {
  // The cells have to stand in the order of the Cell enum.
  return Row{CellValue(record.name), CellValue(CTime(record.time)), CellValue(record.headline),
             CellValue(record.related_names)};
}

int NewsList::LinkTypeOf(const std::string& key) {
  if (key.find("Bursa") != std::string::npos) return kBursaLink;
  // From here the whole key must match: "SGX1" falls through to kQvNewsById.
  if (key == "BTO_S") return kBtNewsById;
  if (key == "SGX") return kSgxAnnouncementById;
  return kQvNewsById;
}

}  // namespace widget
