/*
 * Keeps the edited groups in groups_ and the names the server is taken to hold in snapshot_, and
 * derives the writes by comparing the two. Start or AwaitWatchlists resets everything, Loaded
 * fills both from the read, and edits then touch only groups_ until Apply sends the differences
 * through the writer. Pushed later gives ids to inserted groups, matching on watchlist and sent
 * name. Show rebuilds the grid rows from groups_ in the same order, so a row index is also an
 * index into groups_.
 */
#include "qv_orbisk/options/portfolio_groups_model.h"

#include <algorithm>
#include <utility>

#include <boost/algorithm/string/trim.hpp>

#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace qv2 {

namespace {

class EngineWriter : public TransactionGroupWriter {
 public:
  void Insert(const TransactionGrp& group) override { engine().insert_transaction_group(group); }
  void Update(const TransactionGrp& group) override { engine().update_transaction_group(group); }
  void Delete(std::int64_t id) override { engine().delete_transaction_group(id); }

 private:
  // Looked up on each write, so the shared static writer holds no reference to an engine between
  // calls.
  static data_module::TransactionGrpEngine& engine() {
    return qv::channels::channel_mediator().transaction_grp_engine();
  }
};

// Trims a copy, for the test only: Rename stores the name with any outer spaces as typed, while
// Add stores the trimmed one.
bool blank(const std::string& name) { return boost::algorithm::trim_copy(name).empty(); }

}  // namespace

TransactionGroupWriter& EngineGroupWriter() {
  static EngineWriter writer;
  return writer;
}

// The writer is held by reference, so it must outlive the model.
PortfolioGroupsModel::PortfolioGroupsModel(TransactionGroupWriter& writer) : writer_(writer) {}

void PortfolioGroupsModel::Start(std::vector<Watchlist> watchlists) {
  watchlists_ = std::move(watchlists);
  groups_.clear();
  snapshot_.clear();
  orphans_.clear();
  awaiting_watchlists_ = false;
  state_ = watchlists_.empty() ? State::kReady : State::kLoading;
  Show();
}

void PortfolioGroupsModel::AwaitWatchlists() {
  Start({});
  // These two come after Start, which clears the flag and, given no watchlists, sets the state to
  // kReady.
  awaiting_watchlists_ = true;
  state_ = State::kLoading;
}

std::string PortfolioGroupsModel::CaptionOf(std::int64_t folder) const {
  for (const Watchlist& w : watchlists_) {
    if (w.id == folder) return w.caption;
  }
  return {};
}

void PortfolioGroupsModel::Loaded(const std::vector<TransactionGrp>& groups) {
  // Also drops a second answer to the same read, which would otherwise append its rows twice.
  if (state_ != State::kLoading || awaiting_watchlists_) return;
  for (const TransactionGrp& g : groups) {
    snapshot_[g.id] = g.name;
    groups_.push_back({g.id, g.name, g.folder_id, CaptionOf(g.folder_id), false, {}});
  }
  state_ = State::kReady;
  Show();
}

void PortfolioGroupsModel::TimedOut() {
  if (state_ != State::kLoading) return;
  state_ = State::kUnread;
  awaiting_watchlists_ = false;
}

std::string PortfolioGroupsModel::NoteOfState() const {
  switch (state_) {
    case State::kLoading: return kLoadingNote;
    case State::kUnread: return kUnreadNote;
    case State::kReady: break;
  }
  return {};
}

std::string PortfolioGroupsModel::Add(std::int64_t folder, const std::string& name) {
  if (!CanEdit()) return NoteOfState();
  const std::string trimmed = boost::algorithm::trim_copy(name);
  if (trimmed.empty()) return kBlankNameNote;
  groups_.push_back({0, trimmed, folder, CaptionOf(folder), false, {}});
  Show();
  return {};
}

bool PortfolioGroupsModel::Remove(int row) {
  if (!CanEdit() || row < 0 || static_cast<std::size_t>(row) >= groups_.size()) return false;
  const auto it = groups_.begin() + row;
  // A group with an id needs no note here: its id stays in snapshot_, and Apply deletes it from
  // there. One never sent just vanishes.
  if (it->id == 0 && it->sent) orphans_.push_back(*it);
  groups_.erase(it);
  Show();
  return true;
}

std::string PortfolioGroupsModel::Rename(int row, const std::string& name) {
  if (row < 0 || static_cast<std::size_t>(row) >= groups_.size()) return {};
  std::string note;
  if (!CanEdit()) {
    note = NoteOfState();
  } else if (blank(name)) {
    note = kBlankNameNote;
  } else {
    groups_[static_cast<std::size_t>(row)].name = name;
  }
  // A refused name: the row shows the one it had.
  widget::ReportDataModel::Row cells = rows_.get_row(static_cast<std::size_t>(row));
  cells[kName] = groups_[static_cast<std::size_t>(row)].name;
  rows_.update_row(static_cast<std::size_t>(row), cells, 0, kCellCount);
  return note;
}

void PortfolioGroupsModel::Apply() {
  if (!CanEdit()) return;
  // Starts as every id the server is taken to hold; each id still in a row is struck out, and what
  // remains was removed by the user.
  std::map<std::int64_t, std::string> removed = snapshot_;
  for (Group& g : groups_) {
    if (g.id != 0) {
      const auto it = snapshot_.find(g.id);
      const std::string stored = it == snapshot_.end() ? std::string() : it->second;
      if (stored != g.name) writer_.Update(TransactionGrp(g.name, g.folder, g.id));
      removed.erase(g.id);
    } else if (!g.sent) {
      writer_.Insert(TransactionGrp(g.name, g.folder, 0));
      g.sent = true;
      // Kept apart from name, which may be edited before the push: sent as "Core" and renamed
      // "Core holdings", the group still matches a pushed "Core", and the next apply sends the
      // update.
      g.sent_name = g.name;
    }
    // A group sent and still without its id is compared once the id is back.
  }
  for (const auto& [id, name] : removed) writer_.Delete(id);
  snapshot_.clear();
  for (const Group& g : groups_) {
    if (g.id != 0) snapshot_[g.id] = g.name;
  }
}

bool PortfolioGroupsModel::Known(std::int64_t id) const {
  if (snapshot_.count(id)) return true;
  return std::any_of(groups_.begin(), groups_.end(), [id](const Group& g) { return g.id == id; });
}

void PortfolioGroupsModel::Pushed(const std::vector<TransactionGrp>& groups) {
  bool changed = false;
  for (const TransactionGrp& pushed : groups) {
    // Known ids are skipped, so a push never overwrites a row's name or revives a removed row not
    // yet applied.
    if (pushed.id == 0 || Known(pushed.id)) continue;
    const auto matches = [&pushed](const Group& g) {
      return g.id == 0 && g.sent && g.folder == pushed.folder_id && g.sent_name == pushed.name;
    };
    if (auto it = std::find_if(groups_.begin(), groups_.end(), matches); it != groups_.end()) {
      it->id = pushed.id;
      // Ends the match for this group, so of two added with the same name and watchlist, the next
      // pushed id goes to the second.
      it->sent = false;
      // What the server holds; a rename since is sent at the next apply.
      snapshot_[pushed.id] = pushed.name;
      changed = true;
    } else if (auto orphan = std::find_if(orphans_.begin(), orphans_.end(), matches);
               orphan != orphans_.end()) {
      // With its id in snapshot_ but in no row, the next Apply finds it among the removed and
      // deletes it.
      orphans_.erase(orphan);
      snapshot_[pushed.id] = pushed.name;
    }
  }
  if (changed) Show();
}

void PortfolioGroupsModel::Show() {
  std::vector<widget::ReportDataModel::Row> rows;
  rows.reserve(groups_.size());
  for (const Group& g : groups_) {
    widget::ReportDataModel::Row row(kCellCount);
    row[kId] = g.id;
    row[kName] = g.name;
    row[kFolder] = g.folder;
    row[kPortfolio] = g.caption;
    rows.push_back(std::move(row));
  }
  rows_.set_rows(rows.begin(), rows.end(), true);
}

}  // namespace qv2
