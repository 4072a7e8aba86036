// The news list's logic without a window: the headlines the news store
// pushed (the newest kKeptItems of them: a list left open all day under live
// news would otherwise grow without end; the store keeps what the server
// keeps), the ones of the sources the user shows (newest first), the keyword
// filter, the rows the grid shows, which item a row stands for, which portal
// page opens an item and how long an item counts as new. The window half
// (ui/news_list_ctrl.h) puts the rows on a grid and feeds it the news group's
// batches.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace widget {

// The portal page of one news item: its redirect type and the item's id.
struct NewsLink {
  int type = 0;
  std::string id;
  friend bool operator==(const NewsLink&, const NewsLink&) = default;
};

// The one window that shows an opened news item; destroying it closes it.
class NewsContentWindow {
 public:
  virtual ~NewsContentWindow() = default;
};

// How opened news items reach the user, shared by every news list of the
// process: the portal address of a link (the shell's redirect builder, which
// percent-encodes the id on the checked site address) and the window that
// shows it. Only http and https addresses are shown; the window of the
// previous item is closed before the next one opens. Without a window maker
// the system browser shows the page (and there is no window to close).
class NewsOpener {
 public:
  using LinkBuilder = std::function<std::string(const NewsLink& link)>;
  using WindowMaker = std::function<std::unique_ptr<NewsContentWindow>(const std::string& url)>;

  static NewsOpener& instance();

  // Each returns the one in place; an empty function restores the default.
  LinkBuilder SetLinkBuilder(LinkBuilder builder);
  WindowMaker SetWindowMaker(WindowMaker maker);

  // The address of the link; empty without a builder.
  std::string Address(const NewsLink& link) const;
  // Closes the open item's window, then shows the link's page. False (and
  // nothing opened) for an address that is not http or https.
  bool Open(const NewsLink& link);
  bool HasWindow() const { return window_ != nullptr; }
  // Closes the window of the open item (at exit).
  void Close() { window_.reset(); }

 private:
  LinkBuilder builder_;
  WindowMaker maker_;
  std::unique_ptr<NewsContentWindow> window_;
};

class NewsList {
 public:
  // The source no button of the news window shows: stored, never shown.
  static constexpr const char* kUnlistedSource = "Bursa Link";
  // Items younger than this (by the market clock) are tinted.
  static constexpr std::int64_t kFreshSeconds = 300;
  // The redirect types of news pages.
  static constexpr int kBursaLink = 33;
  static constexpr int kBtNewsById = 27;
  static constexpr int kSgxAnnouncementById = 353;
  static constexpr int kQvNewsById = 30;
  // How many of the newest items the list keeps; older ones leave it (and
  // its rows) as new ones come.
  static constexpr std::size_t kKeptItems = 5000;

  enum Cell : int { kSource = 0, kTime = 1, kHeadline = 2, kRelated = 3, kCellCount = 4 };

  using Record = data_module::NewsRecord;
  using Row = ReportDataModel::Row;

  explicit NewsList(ReportDataModel& model, std::size_t kept_items = kKeptItems);

  void ShowSource(const std::string& label);
  void HideSource(const std::string& label);
  bool IsSourceShown(const std::string& label) const;

  // The shown news again from all news, then the rows.
  void RebuildShownNews();
  // One row per shown item, newest first, without the keyword filter.
  void RebuildRows();
  void SetFilterText(const std::string& text) { filter_ = text; }
  const std::string& GetFilterText() const { return filter_; }
  // The rows of the shown items whose headline holds any of the
  // ';'-separated keywords, ignoring case (spaces belong to a keyword;
  // empty keywords match nothing); all shown items for an empty text. The
  // stored filter text becomes lower case.
  void ApplyKeywordFilter(const std::string& text);
  void ClearNews();

  // A delivery of the news store: a batch (kind 0) adds its items in front,
  // the complete set (3) replaces everything, an update (1) or a removal (2)
  // changes nothing. Beyond the kept number the oldest items go.
  template <class It>
  void OnNews(It first, It last, int kind) {
    AddNews(first, last, kind);
    DropOldest();
  }

  // The item a grid row shows (by the filter in force); null for a row the
  // grid does not hold.
  const Record* RecordOfRow(int row) const;
  std::optional<NewsLink> LinkOfRow(int row) const;

  const std::deque<Record>& AllNews() const { return all_; }
  const std::deque<Record>& ShownNews() const { return shown_; }
  const std::vector<std::string>& HiddenSources() const { return hidden_; }

  static Row MakeNewsRow(const Record& record);
  // The redirect type of an item's key: "Bursa" anywhere, "BTO_S", "SGX"
  // (exactly, case-sensitive), else the program's own news.
  static int LinkTypeOf(const std::string& key);
  // Whether an item timed `time` is new at `now` (a future time is).
  static bool IsFresh(std::int64_t now, std::int64_t time) { return now - time < kFreshSeconds; }

 private:
  template <class It>
  void AddNews(It first, It last, int kind);
  void AddRecord(const Record& record, std::vector<Row>& rows);
  // The oldest items beyond the kept number leave the list, their rows with
  // them.
  void DropOldest();
  // Whether the shown item at `index` passes the (lower-case) filter.
  bool Matches(std::size_t index) const;

  ReportDataModel& model_;
  std::size_t kept_items_;
  std::deque<Record> all_;
  // The arrival number of all_'s first item; all_[i] arrived as number
  // first_arrival_ + i.
  std::uint64_t first_arrival_ = 0;
  std::deque<Record> shown_;
  // The arrival number of each shown item, beside it: the oldest item of
  // all_ is the oldest shown one when the numbers agree.
  std::deque<std::uint64_t> shown_arrival_;
  // The lower-case headline of each shown item, kept beside it so that a
  // filter pass lower-cases nothing.
  std::deque<std::string> shown_lower_;
  std::vector<std::string> hidden_;
  std::string filter_;
  // The keywords of the filter in force; `filtered_` holds the shown
  // positions of the rows while one is.
  std::vector<std::string> keywords_;
  std::string applied_;  // the filter text the rows were made with
  bool filtering_ = false;
  std::deque<std::size_t> filtered_;
};

template <class It>
void NewsList::AddNews(It first, It last, int kind) {
  if (kind == data_module::kRecordUpdated || kind == data_module::kRecordDeleted) return;
  if (kind == data_module::kCompleteSet) ClearNews();
  std::vector<Row> rows;  // in arrival order
  const std::size_t before = shown_.size();
  for (It it = first; it != last; ++it) AddRecord(*it, rows);
  const std::size_t added = shown_.size() - before;
  if (filter_.empty()) {
    // The new rows in front are exactly the shown news: nothing to rebuild.
    if (filtering_) {
      RebuildRows();
      return;
    }
    model_.insert_rows(0, rows.rbegin(), rows.rend());
    return;
  }
  if (!filtering_ || filter_ != applied_) {
    ApplyKeywordFilter(filter_);
    return;
  }
  // The same filter in force: the new items that pass go in front, and the
  // rows already shown stand for items that moved back by the new ones.
  for (std::size_t& position : filtered_) position += added;
  std::vector<Row> passing;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < added; ++i) {
    if (!Matches(i)) continue;
    passing.push_back(MakeNewsRow(shown_[i]));
    positions.push_back(i);
  }
  filtered_.insert(filtered_.begin(), positions.begin(), positions.end());
  model_.insert_rows(0, passing.begin(), passing.end());
}

}  // namespace widget
