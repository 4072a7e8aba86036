// What the portfolio page of the options sheet does with the transaction
// groups, without a window: the groups of the user's watchlists as grid
// rows (id, name, watchlist id, watchlist caption), added, removed and
// renamed on the rows only, and at OK or Apply the differences from the
// groups as read sent to the server once each. After an apply the rows are
// what was sent: a second apply sends only what changed since, and an added
// group takes its id from the server's push.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2 {

using data_module::TransactionGrp;

// Where the group writes go: the data cache's transaction-group engine, or a
// test's record of them.
class TransactionGroupWriter {
 public:
  virtual ~TransactionGroupWriter() = default;
  virtual void Insert(const TransactionGrp& group) = 0;
  virtual void Update(const TransactionGrp& group) = 0;
  virtual void Delete(std::int64_t id) = 0;
};
// The writer into the data cache's engine.
TransactionGroupWriter& EngineGroupWriter();

class PortfolioGroupsModel {
 public:
  // The grid's cells, by item index.
  enum Cell { kId = 0, kName = 1, kFolder = 2, kPortfolio = 3, kCellCount = 4 };
  enum class State { kLoading, kReady, kUnread };
  // Said under the grid.
  static constexpr const char* kLoadingNote = "Reading the transaction groups...";
  static constexpr const char* kUnreadNote =
      "The transaction groups could not be read, so they cannot be changed now. "
      "Open the options again to try once more.";
  static constexpr const char* kBlankNameNote =
      "A transaction group needs a name: nothing was changed.";

  struct Watchlist {
    std::int64_t id = 0;
    std::string caption;
  };

  explicit PortfolioGroupsModel(TransactionGroupWriter& writer);

  widget::ReportDataModel& Rows() { return rows_; }
  State GetState() const { return state_; }
  // Adding, removing and renaming are open only once the groups were read.
  bool CanEdit() const { return state_ == State::kReady; }
  const std::vector<Watchlist>& Watchlists() const { return watchlists_; }

  // The watchlists whose groups are read; without any there is nothing to
  // read and the (empty) rows are ready at once.
  void Start(std::vector<Watchlist> watchlists);
  // The user's watchlists have not arrived yet: the rows stay empty and shut
  // until Start names them (or the wait times out).
  void AwaitWatchlists();
  // Start has not been told the watchlists since AwaitWatchlists.
  bool AwaitingWatchlists() const { return awaiting_watchlists_; }
  // The groups as read: one row each, under its watchlist's caption (empty
  // for a watchlist no longer there). Only while reading.
  void Loaded(const std::vector<TransactionGrp>& groups);
  // The read did not answer in time: the rows stay empty and shut, so
  // nothing is written.
  void TimedOut();

  // The name is trimmed; a blank one is refused. The refusal's note, empty
  // when taken (also kUnreadNote or kLoadingNote while shut).
  std::string Add(std::int64_t folder, const std::string& name);
  // The row of that data index goes; false when there is none or the rows
  // are shut.
  bool Remove(int row);
  // The row's new name as typed; a blank one is refused and the row shows
  // its name again.
  std::string Rename(int row, const std::string& name);

  // Sends an update for each read group whose name differs (exactly), an
  // insert for each group added and not yet sent, a delete for each read
  // group removed; then what was sent is what the rows are compared with.
  void Apply();
  // Groups the server pushed after the read: a group added here and sent
  // takes the id of the pushed group of its watchlist and name.
  void Pushed(const std::vector<TransactionGrp>& groups);

  std::string NoteOfState() const;

 private:
  struct Group {
    std::int64_t id = 0;
    std::string name;
    std::int64_t folder = 0;
    std::string caption;
    // An added group sent as `sent_name`, waiting for its id.
    bool sent = false;
    std::string sent_name;
  };

  std::string CaptionOf(std::int64_t folder) const;
  void Show();
  // Whether the id is one the rows or the compared state know.
  bool Known(std::int64_t id) const;

  TransactionGroupWriter& writer_;
  std::vector<Watchlist> watchlists_;
  State state_ = State::kLoading;
  bool awaiting_watchlists_ = false;
  std::vector<Group> groups_;
  // The server's names of the groups as read or last sent, by id.
  std::map<std::int64_t, std::string> snapshot_;
  // Added groups sent and removed again before their id came back: the id,
  // once pushed, is deleted at the next apply.
  std::vector<Group> orphans_;
  widget::ReportDataModel rows_{kCellCount};
};

}  // namespace qv2
