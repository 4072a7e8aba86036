/*
 * Decides what the commands of a portfolio do, as free functions that work on facts passed in and
 * keep no state. StateOf settles whether a command is enabled, BuildContextMenu assembles the row
 * menu, and Classify turns the id chosen there into an action, with a list position for moves and
 * copies. For the four move commands, MoveOf yields a direction that MoveTarget turns into a row.
 * The marks live in a list owned by the caller. Ids set by the menu builder and ids read by
 * Classify must stay in step.
 */
#include "qv_orbisk/portfolio/portfolio_commands.h"

#include <algorithm>

namespace qv2::portfolio_commands {
namespace {

using qv::channels::InstrumentMenu;
using qv::channels::InstrumentMenuEntry;

InstrumentMenuEntry Button(int id, std::string caption, bool begin_group = false) {
  InstrumentMenuEntry entry;
  entry.id = id;
  entry.caption = std::move(caption);
  entry.begin_group = begin_group;
  return entry;
}

// The entry keeps its default id, since a popup is only opened and the choice falls on one of its
// children.
InstrumentMenuEntry Popup(std::string caption, int icon, InstrumentMenu children,
                          bool begin_group = false) {
  InstrumentMenuEntry entry;
  entry.caption = std::move(caption);
  entry.icon_id = icon;
  entry.popup = true;
  entry.begin_group = begin_group;
  entry.children = std::move(children);
  return entry;
}

InstrumentMenuEntry TransactionsPopup(const std::string& name) {
  return Popup("Transactions on '" + name + "'", kTransactionsIcon,
               {Button(kBuy, "Buy"), Button(kSell, "Sell"), Button(kMisc, "Misc"),
                Button(kEditTransactions, "Edit")},
               true);
}

// Both ends count, which is why callers pass base + kTargetsPerBase - 1: 29000 to 29099 for moves.
bool InRange(int id, int first, int last) { return id >= first && id <= last; }

}  // namespace

// The cast widens with the sign, so key -5 matches an owner of -5 but not 4294967291, the same 32
// bits widened with zeros.
bool IsOwnPortfolio(std::int64_t owner_id, std::int32_t user_key) {
  return owner_id == static_cast<std::int64_t>(user_key);
}

// There are three outcomes: enabled, disabled, or an unset state that leaves the toolkit's
// default. The helper lambda produces the first two, and a bare {} is the third.
CommandState StateOf(int id, const ViewFacts& facts) {
  const auto state = [](bool enabled, bool checked = false) {
    return CommandState{true, enabled, checked};
  };
  const CounterFacts* focused = facts.focused;
  // Also covers the null case: where known is tested first, the short circuit keeps focused from
  // being dereferenced.
  const bool known = focused && !focused->name.empty();
  switch (id) {
    case kBuy:
    case kSell:
    case kMisc:
    case kEditTransactions:
      // Tested before the focus, so without the dialogs the command is disabled even when no row
      // is focused; with them, a missing focus leaves the state unset.
      if (!facts.transaction_dialogs) return state(false);
      if (!focused) return {};
      return state(known && focused->can_view);
    case kCash:
      return state(facts.cash_dialog && facts.has_channel);
    case kShowAllTransactions:
      return state(facts.transaction_dialogs && facts.has_channel);
    case kEditNotes:
      if (!facts.notes_dialog) return state(false);
      if (!focused) return {};
      return state(known && focused->can_view);
    case kRelatedNews:
    case kConsensusEstimates:
    case kAllocation:
      return state(facts.portfolio_pages && facts.has_channel);
    case 3043:
    case 3057:
    case 3058:
    case 3059:
    case 3060:
    case 3061:
    case 3062:
    case 3064:
    case 3078:
      if (!focused) return {};
      return state(known && focused->can_view);
    case 3056:
      if (!focused) return {};
      return state(known && focused->can_access);
    case 3076:
      if (!focused) return {};
      return state(known && focused->core_or_type7);
    // Here a missing focus disables the command, unlike the counter commands above, which leave it
    // unset.
    case kMoveUp:
    case kMoveDown:
    case kMoveToTop:
    case kMoveToBottom:
      // Unsorted, the rows stand in the list's order as by "Pos".
      return state(focused &&
                   (facts.first_sort_column == kPosColumn || facts.first_sort_column < 0));
    case kAddCounter:
      // Strictly below the limit: with max_entries at 50, the command is enabled at 49 counters
      // and disabled at 50.
      return state(facts.has_channel && facts.counters < facts.max_entries);
    case kDeleteCounters:
      return state(facts.selected > 0);
    case kNewsAlert:
      return state(facts.portfolio_pages && facts.has_channel && facts.counters > 0);
    case kToggleSummaryRow:
      return state(true, facts.summary_shown);
    default:
      return {};
  }
}

std::vector<int> MiscButtons(const MiscRights& rights) {
  std::vector<int> buttons;
  if (!rights.restricted) buttons.push_back(kRelatedNews);
  // Independent of the restriction: a restricted account with the consensus right gets this button
  // and Allocation.
  if (rights.consensus) buttons.push_back(kConsensusEstimates);
  if (!rights.restricted) buttons.push_back(kNewsAlert);
  buttons.push_back(kAllocation);
  return buttons;
}

InstrumentMenu BuildContextMenu(const qv::channels::CodeList& codes, const MenuFacts& facts,
                                InstrumentMenu instrument) {
  InstrumentMenu menu;
  if (codes.size() == 1 && !facts.first.name.empty()) {
    menu = std::move(instrument);
    const auto alert = std::find_if(menu.begin(), menu.end(), [](const InstrumentMenuEntry& e) {
      return e.id == qv::channels::kAlertCommand;
    });
    // An index into the menu; 0 when there is no alert entry, which puts the portfolio's entries
    // at the front.
    const auto at = alert == menu.end() ? 0 : alert - menu.begin();
    InstrumentMenu inserted;
    const std::string& name = facts.first.name;
    if (facts.own) {
      inserted.push_back(Button(kDeleteCounters, "&Remove '" + name + "'", true));
      inserted.push_back(Popup("Move '" + name + "' to...", kMoveIcon, facts.move_targets));
      inserted.push_back(Popup("Copy '" + name + "' to...", kCopyIcon, facts.copy_targets));
    }
    // Outside the owner's block on purpose of the rule: transactions depend on the instrument and
    // the view right, not on who owns the list.
    if (facts.first.Tradable()) inserted.push_back(TransactionsPopup(name));
    // The mark's entry is inserted first at the same place, so it ends last.
    if (facts.marked) inserted.push_back(Button(kUnmark, "&Unmark '" + name + "'", true));
    menu.insert(menu.begin() + at, inserted.begin(), inserted.end());
  } else if (codes.size() == 1) {
    // A menu for an unknown instrument leaves the shared entries out; for a list that is not the
    // user's own it stays empty.
    if (facts.own) {
      menu.push_back(Button(kDeleteCounters, "&Remove counter", true));
      menu.push_back(Popup("Move counter to...", kMoveIcon, facts.move_targets));
    }
  } else if (codes.size() > 1) {
    menu.push_back(Button(kMarkSelected, "&Mark Selected Counters"));
    if (facts.own) {
      menu.push_back(Button(kDeleteCounters, "&Remove Selected Counters", true));
      menu.push_back(Popup("Move Selected Counters to...", kMoveIcon, facts.move_targets));
      menu.push_back(Popup("Copy Selected Counters to...", kCopyIcon, facts.copy_targets));
    }
    menu.insert(menu.end(), instrument.begin(), instrument.end());
  } else if (!facts.on_row && facts.own) {
    menu.push_back(Button(kAddCounter, "Add New Counter..."));
  }
  return menu;
}

// The order of the tests matters. Moves, copies and adding are settled before the check for codes,
// so 28542 gives a copy to position 42 even without any, while the remaining commands need codes.
Dispatch Classify(int id, bool has_codes) {
  if (InRange(id, kMoveToBase, kMoveToBase + kTargetsPerBase - 1))
    return {Action::kMoveTo, id - kMoveToBase};
  if (InRange(id, kCopyToBase, kCopyToBase + kTargetsPerBase - 1))
    return {Action::kCopyTo, id - kCopyToBase};
  if (id == kUnmark) return {has_codes ? Action::kUnmark : Action::kNothing};
  if (id == kAddCounter) return {Action::kAddCounter};
  if (!has_codes || id == 0) return {};
  switch (id) {
    case qv::channels::kAlertCommand:
      return {Action::kAlert};
    case qv::channels::kPriceSpreadCommand:
      return {Action::kPriceSpread};
    case kBuy:
    case kSell:
    case kMisc:
    case kEditTransactions:
      return {Action::kTransaction};
    case kDeleteCounters:
      return {Action::kDelete};
    case kMarkSelected:
      return {Action::kMark};
    // Any other id goes on as an instrument command, including 29100, the first one past the move
    // range.
    default:
      return {Action::kInstrument};
  }
}

std::optional<int> MoveTarget(bool relative, int offset, int counters, int focused) {
  // An empty list has no target, and clamp below needs an upper bound that is not under 0.
  if (counters <= 0) return std::nullopt;
  // An offset of -1 has two meanings: one row up when relative, the last row when not. With 5
  // counters and row 0 focused, up gives -1, is clamped to 0, equals the focus and so yields
  // nothing.
  int target = relative ? focused + offset : (offset == -1 ? counters - 1 : offset);
  target = std::clamp(target, 0, counters - 1);
  if (target == focused) return std::nullopt;
  return target;
}

// The two outputs are written only when the result is true; otherwise they keep the caller's
// values.
bool MoveOf(int id, bool* relative, int* offset) {
  switch (id) {
    case kMoveUp:
      *relative = true, *offset = -1;
      return true;
    case kMoveDown:
      *relative = true, *offset = 1;
      return true;
    case kMoveToTop:
      *relative = false, *offset = 0;
      return true;
    case kMoveToBottom:
      *relative = false, *offset = -1;
      return true;
    default:
      return false;
  }
}

void Mark(Codes& marked, const qv::channels::CodeList& codes) { marked = codes; }

// Removes the first match only; a code that is not marked changes nothing.
void Unmark(Codes& marked, const std::string& code) {
  const auto it = std::find(marked.begin(), marked.end(), code);
  if (it != marked.end()) marked.erase(it);
}

bool IsMarked(const Codes& marked, const std::string& code) {
  return std::find(marked.begin(), marked.end(), code) != marked.end();
}

DeleteStep DeleteStepOf(bool has_trading_data, bool confirm_option) {
  if (!has_trading_data) return DeleteStep::kRemove;
  return confirm_option ? DeleteStep::kAsk : DeleteStep::kRemoveWithData;
}

std::string DeleteQuestion(const std::string& name, const std::string& code) {
  return "Are you sure you want to delete " + name + "(" + code +
         ") and all its related trading data?";
}

bool AreToolBarsVisible(const BarTest& exists, const BarTest& shown) {
  // Existence is settled first, so shown is only asked about bars that exist; the fourth bar gets
  // its own check below because it may be absent.
  if (!exists(kSummaryBar) || !exists(kTransactionBar) || !exists(kEditBar)) return false;
  return shown(kSummaryBar) || shown(kTransactionBar) || shown(kEditBar) ||
         (exists(kMiscBar) && shown(kMiscBar));
}

std::vector<int> ResetLayoutBars(const BarTest& exists) {
  // All or nothing: one missing bar gives an empty list, and kMiscBar is never in it.
  if (exists(kSummaryBar) && exists(kTransactionBar) && exists(kEditBar))
    return {kSummaryBar, kTransactionBar, kEditBar};
  return {};
}

}  // namespace qv2::portfolio_commands
