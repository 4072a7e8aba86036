/*
 * Turns alerts into list rows, menu entries and changed copies, and plans and supervises the moves
 * that swap contents between rows. Row cells are rewritten only on a real difference. For a move,
 * MoveTarget names the destination, PlanMove lists the transfers, and AlertMoveTracker::Start must
 * run before replies can count. OnUpdated and OnRefused then drain the pending ids until Failed
 * can decide, and TakeUndo hands out what to send back and reuses the same pending set to wait for
 * those replies.
 */
#include "qv_orbisk/listviews/alert_list_rows.h"

#include <utility>

namespace qv2::alert_rows {
namespace {

// A cell holding another type counts as different, so it is overwritten and takes on type T.
template <class T>
void SetIfDifferent(widget::CellValue& cell, T value) {
  if (const T* held = std::get_if<T>(&cell); held && *held == value) return;
  cell = std::move(value);
}

qv::channels::InstrumentMenuEntry Entry(int id, std::string caption, bool begin_group = false) {
  qv::channels::InstrumentMenuEntry entry;
  entry.id = id;
  entry.caption = std::move(caption);
  entry.begin_group = begin_group;
  return entry;
}

// Menu captions of an alert's name: an ampersand is no mnemonic there.
std::string MenuText(const std::string& text) {
  // Menus take a single ampersand as the mark of a shortcut letter, so it is doubled to show as
  // itself: "R&D" becomes "R&&D".
  std::string out;
  for (char c : text) {
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

}  // namespace

// The value is compared whole, not bit by bit, so a combination such as 6 also falls to the
// default.
const char* RepeatText(int repeat) {
  switch (repeat) {
    case kRepeatOnce:
      return "Once";
    case kRepeatDaily:
      return "Daily";
    case kRepeatForever:
      return "Forever";
    default:
      return "Never";
  }
}

// Only kRepeatNever itself counts as inactive here: an unknown repeat such as 3 with status 0
// reads "Active", although RepeatText shows it as "Never".
const char* StatusText(int repeat, int status) {
  return repeat == kRepeatNever || status == 2 ? "Inactive" : "Active";
}

std::string DisplayName(const std::string& instrument_name, const std::string& code) {
  if (!instrument_name.empty()) return instrument_name;
  if (!code.empty()) return code;
  return "Any Counter";
}

Row NewRow(const std::string& id_text, std::size_t position) {
  // All cells start as empty text, so the row has its full size before FillAlertCells indexes into
  // it.
  Row row(kCellCount, widget::CellValue(std::string()));
  row[kPos] = static_cast<std::int64_t>(position);
  row[kId] = id_text;
  row[kUpdated] = widget::CTime(0);
  return row;
}

void FillAlertCells(const data_module::Alert& alert, const std::string& instrument_name,
                    const std::string& condition_text, std::int64_t local_time, Row& cells) {
  // Only grows a short row; cells already there keep their values, and so the comparisons below
  // stay meaningful.
  if (cells.size() < kCellCount) cells.resize(kCellCount, widget::CellValue(std::string()));
  SetIfDifferent(cells[kCode], alert.code);
  SetIfDifferent(cells[kName], DisplayName(instrument_name, alert.code));
  SetIfDifferent(cells[kContent], condition_text);
  // The method is a set of bits: 1 application, 2 SMS, 4 e-mail. A value of 5 gives Y, N, Y.
  SetIfDifferent(cells[kApplication], std::string((alert.method & 1) ? "Y" : "N"));
  SetIfDifferent(cells[kSms], std::string((alert.method & 2) ? "Y" : "N"));
  SetIfDifferent(cells[kEmail], std::string((alert.method & 4) ? "Y" : "N"));
  SetIfDifferent(cells[kNotes], alert.description);
  // Times are compared by their GetTime() value, so this cell does not go through SetIfDifferent.
  if (const auto* held = std::get_if<widget::CTime>(&cells[kUpdated]);
      !held || held->GetTime() != local_time)
    cells[kUpdated] = widget::CTime(local_time);
  SetIfDifferent(cells[kRepeat], std::string(RepeatText(alert.repeat)));
  SetIfDifferent(cells[kStatus], std::string(StatusText(alert.repeat, alert.status)));
}

AlertMenu BuildAlertMenu(int row, std::size_t selected, const std::string& code,
                         const std::string& name) {
  AlertMenu menu;
  auto& entries = menu.entries;
  // Tested first, so a click off the rows offers creation alone even while rows are selected.
  if (row < 0) {
    entries.push_back(Entry(kNewAlert, "&Create New Alert..."));
    return menu;
  }
  // Covers a selection of zero as well as several rows.
  if (selected != 1) {
    entries.push_back(Entry(kActivateAlerts, "&Activate Alerts"));
    entries.push_back(Entry(kDeleteAlerts, "&Delete Alerts"));
    entries.push_back(Entry(kDisableAlerts, "&Disable Alerts"));
    entries.push_back(Entry(kCreateForRows, "&Duplicate alerts"));
    return menu;
  }
  if (!code.empty() && name.empty()) {
    // An instrument the store does not know: nothing to edit it with.
    entries.push_back(Entry(kDeleteAlerts, "&Delete Alert"));
    entries.push_back(Entry(kDisableAlerts, "&Disable Alert"));
    return menu;
  }
  entries.push_back(Entry(kEditAlerts, "&Edit Alert"));
  entries.push_back(Entry(kActivateAlerts, "&Activate Alert"));
  entries.push_back(Entry(kDeleteAlerts, "&Delete Alert"));
  entries.push_back(Entry(kDisableAlerts, "&Disable Alert"));
  if (!code.empty()) {
    // Begins a new group, as the last entry, so that the instrument entries added by the caller
    // follow it.
    entries.push_back(Entry(kCreateForRows, "&Create New Alert On '" + MenuText(name) + "'", true));
    menu.with_instrument = true;
  }
  return menu;
}

// The alert is taken by value, so the caller's own stays as it was and can serve as the state to
// restore.
data_module::Alert ActivatedCopy(data_module::Alert alert) {
  alert.repeat = alert.repeat == kRepeatDaily ? kRepeatDaily : kRepeatOnce;
  alert.status = 0;
  return alert;
}

data_module::Alert DisabledCopy(data_module::Alert alert) {
  alert.repeat = kRepeatNever;
  alert.status = 0;
  return alert;
}

int MoveTarget(int focused, int rows, MoveMode mode, int step) {
  // Not clamped: from row 0 a step of -1 gives -1, which PlanMove turns down with an empty plan.
  // An empty list in absolute mode can give -1 too.
  if (mode == MoveMode::kRelative) return focused + step;
  return step < 0 ? 0 : rows - 1;
}

// Each step names rows as they stood before the move. Moving row 3 to 0 gives 2 to 3, 1 to 2, 0 to
// 1, then 3 to 0; the first step already overwrites row 3, so contents must be read from a
// snapshot.
std::vector<MoveStep> PlanMove(int focused, int target, int rows) {
  std::vector<MoveStep> steps;
  const auto valid = [rows](int row) { return row >= 0 && row < rows; };
  if (!valid(focused) || !valid(target) || focused == target) return steps;
  if (target < focused) {
    for (int d = focused - 1; d >= target; --d) steps.push_back({d, d + 1});
  } else {
    for (int d = focused + 1; d <= target; ++d) steps.push_back({d, d - 1});
  }
  steps.push_back({focused, target});
  return steps;
}

void AlertMoveTracker::Start(std::vector<Restore> updates, std::int64_t deadline) {
  pending_.clear();
  answered_.clear();
  for (Restore& update : updates) {
    // The id is copied out before the update is moved into the map. Of two updates with one id the
    // first is kept.
    const std::int64_t id = update.before.id;
    pending_.emplace(id, std::move(update));
  }
  refusal_.clear();
  deadline_ = deadline;
  undoing_ = false;
}

bool AlertMoveTracker::OnUpdated(std::int64_t id) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return false;
  answered_.insert(*it);
  pending_.erase(it);
  // After a refusal the undoing flag stays up until TakeUndo has seen it, or a failed undoing
  // would be undone again.
  if (pending_.empty() && refusal_.empty()) undoing_ = false;
  return true;
}

bool AlertMoveTracker::OnRefused(std::int64_t id, const std::string& reason) {
  const auto it = pending_.find(id);
  if (it == pending_.end()) return false;
  pending_.erase(it);
  // The first reason wins. A blank one is replaced, because an empty refusal_ means that nothing
  // was refused.
  if (refusal_.empty()) refusal_ = reason.empty() ? std::string("refused") : reason;
  return true;
}

bool AlertMoveTracker::Failed(std::int64_t now) const {
  // While ids are out only the deadline counts, so an early refusal waits for the remaining
  // replies.
  if (!pending_.empty()) return now >= deadline_;
  return !refusal_.empty();
}

std::vector<AlertMoveTracker::Restore> AlertMoveTracker::TakeUndo(std::int64_t now,
                                                                  std::int64_t deadline,
                                                                  std::string& why) {
  why.clear();
  if (!Failed(now)) return {};
  why = refusal_.empty() ? std::string("the server did not answer in time") : refusal_;
  std::vector<Restore> undo;
  if (!undoing_) {
    // What the server may hold now: the updates that came back, and those
    // that never answered.
    for (auto* held : {&answered_, &pending_})
      for (auto& [id, update] : *held) undo.push_back(update);
  }
  pending_.clear();
  answered_.clear();
  refusal_.clear();
  // With nothing to send back the tracker is idle again at once.
  undoing_ = !undo.empty();
  for (const Restore& update : undo) pending_.emplace(update.before.id, update);
  deadline_ = deadline;
  return undo;
}

}  // namespace qv2::alert_rows
