// The news list's logic without a window: every headline the news store
// pushed, the ones of the sources the user shows (newest first), the keyword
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

  enum Cell : int { kSource = 0, kTime = 1, kHeadline = 2, kRelated = 3, kCellCount = 4 };

  using Record = data_module::NewsRecord;
  using Row = ReportDataModel::Row;

  explicit NewsList(ReportDataModel& model);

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
  // changes nothing.
  template <class It>
  void OnNews(It first, It last, int kind);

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
  void AddRecord(const Record& record, std::vector<Row>& rows);
  // Whether the shown item at `index` passes the (lower-case) filter.
  bool Matches(std::size_t index) const;

  ReportDataModel& model_;
  std::deque<Record> all_;
  std::deque<Record> shown_;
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
void NewsList::OnNews(It first, It last, int kind) {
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
