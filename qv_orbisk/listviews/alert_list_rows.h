// The rows of the alert list without the toolkit: how an alert reads in its
// 12 cells, the context menu's alert entries, what activating and disabling
// make of an alert, which contents a move sends to which row, and the watch
// over a move's updates that puts the alerts back when the server refuses
// one or does not answer in time. User-interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qv_orbisk/channels/instrument_menu.h"
#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2::alert_rows {

using Row = widget::ReportDataModel::Row;

enum Cell : int {
  kPos = 0,
  kName = 1,
  kCode = 2,
  kId = 3,
  kContent = 4,
  kStatus = 5,
  kApplication = 6,
  kSms = 7,
  kEmail = 8,
  kRepeat = 9,
  kNotes = 10,
  kUpdated = 11,
  kCellCount = 12,
};

// Command ids of the list.
enum Command : int {
  kNewAlert = 3145,
  kDeleteAlerts = 3142,
  kEditAlerts = 3139,
  kActivateAlerts = 3163,
  kDisableAlerts = 3208,
  kCreateForRows = 3162,
  kMoveUp = 3135,
  kMoveDown = 3136,
  kMoveTop = 3133,
  kMoveBottom = 3134,
  kCheckSmsCredits = 3125,
};

// Repeat values of an alert.
enum Repeat : int { kRepeatNever = 1, kRepeatOnce = 2, kRepeatDaily = 4, kRepeatForever = 8 };

// "Once", "Daily", "Forever"; "Never" for any other value.
const char* RepeatText(int repeat);
// "Inactive" for repeat 1 or status 2, else "Active".
const char* StatusText(int repeat, int status);
// The instrument's name, else the code, else "Any Counter".
std::string DisplayName(const std::string& instrument_name, const std::string& code);

// The first cells of the row of an alert id: its position, the id, time 0.
Row NewRow(const std::string& id_text, std::size_t position);

// What an alert puts in its row's cells (all but the position and the id),
// each written only when it differs. `local_time` is the update time on the
// clock of the instrument's market; `condition_text` the condition as it reads.
void FillAlertCells(const data_module::Alert& alert, const std::string& instrument_name,
                    const std::string& condition_text, std::int64_t local_time, Row& cells);

// The context menu's own entries. `row` below 0: a click off the rows;
// `selected` how many rows are selected; for one row its code and its
// instrument's name (empty: not in the instrument store). With `with_instrument`
// set the caller appends the instrument entries of the code after these.
struct AlertMenu {
  qv::channels::InstrumentMenu entries;
  bool with_instrument = false;
};
AlertMenu BuildAlertMenu(int row, std::size_t selected, const std::string& code,
                         const std::string& name);

// Activation keeps Daily and makes every other repeat Once; disabling makes
// it Never. Both clear the status.
data_module::Alert ActivatedCopy(data_module::Alert alert);
data_module::Alert DisabledCopy(data_module::Alert alert);

// One step of a move: the contents of the alert of row `from` go to the id
// of row `to`.
struct MoveStep {
  int from = 0;
  int to = 0;
  bool operator==(const MoveStep&) const = default;
};
enum class MoveMode { kRelative, kAbsolute };
// The row a move of the focused row reaches: focused + step, or the first
// (step -1) or last row (step +1) in absolute mode.
int MoveTarget(int focused, int rows, MoveMode mode, int step);
// The steps of moving row `focused` to `target` of `rows`: the rows between
// shift by one towards the gap, then the focused row's contents go to the
// target. Empty when either row is not one of the rows or they are the same.
std::vector<MoveStep> PlanMove(int focused, int target, int rows);

// Follows the updates one move sent. Moves are off while any is out; only
// the replies for the ids the move sent count. Once every id has answered
// (its update came back or was refused) or the deadline has passed, a move
// with a refusal or a late reply gives the contents taken before it for the
// ids the server may have changed (those that came back or never answered),
// to send back once; a refused update changed nothing and is left alone.
class AlertMoveTracker {
 public:
  struct Restore {
    data_module::Alert sent;    // what the move sent to the id
    data_module::Alert before;  // what the id held before
  };

  // A move about to be sent: for each id what it held before and what goes
  // to it. Replies may arrive from the moment it is started.
  void Start(std::vector<Restore> updates, std::int64_t deadline);
  // An id's update came back; true when the move waited for it.
  bool OnUpdated(std::int64_t id);
  // The server refused the update of an id; true when the move waited for it.
  bool OnRefused(std::int64_t id, const std::string& reason);
  // True while updates of the move (or of its undoing) are out.
  bool Busy() const { return !pending_.empty(); }
  bool Undoing() const { return undoing_; }
  // Whether the move has failed by `now`: every id answered with a refusal
  // among them, or some id still out at the deadline.
  bool Failed(std::int64_t now) const;
  // When the move failed: the contents to send back (possibly none, when
  // every update was refused) and the reason for the user, and the tracker
  // then waits for the undoing's replies until `deadline` (an undoing that
  // fails is not undone again, `why` tells it). Nothing, `why` empty, when
  // the move has not failed.
  std::vector<Restore> TakeUndo(std::int64_t now, std::int64_t deadline, std::string& why);
  std::int64_t Deadline() const { return deadline_; }

 private:
  std::map<std::int64_t, Restore> pending_;
  std::map<std::int64_t, Restore> answered_;  // came back: the server holds what was sent
  std::string refusal_;
  std::int64_t deadline_ = 0;
  bool undoing_ = false;
};

}  // namespace qv2::alert_rows
