// The commands of an open portfolio, without windows: which of them a user
// may run now (the toolbars' and menus' enabling rules), the row context
// menu built around the shared instrument menu, what the dispatcher does
// with a chosen id, where "Move Up" and its kin take the focused counter,
// the marks, the questions of a deletion and the toolbar rules of the
// layout commands. The window (ui/portfolio_folder_view.h) asks these and
// carries the answers out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/instrument_menu.h"

namespace qv2::portfolio_commands {

// Toolbars of the view, in the row they dock in.
inline constexpr int kSummaryBar = 101;
inline constexpr int kTransactionBar = 102;
inline constexpr int kEditBar = 103;
inline constexpr int kMiscBar = 104;

// Commands.
inline constexpr int kBuy = 3149;
inline constexpr int kSell = 3084;
inline constexpr int kEditTransactions = 3139;
inline constexpr int kMisc = 3098;
inline constexpr int kCash = 3082;
inline constexpr int kAddCounter = 3145;
inline constexpr int kDeleteCounters = 3142;
inline constexpr int kMoveUp = 3135;
inline constexpr int kMoveDown = 3136;
inline constexpr int kMoveToTop = 3133;
inline constexpr int kMoveToBottom = 3134;
inline constexpr int kEditNotes = 3003;
inline constexpr int kToggleSummaryRow = 3114;
inline constexpr int kShowAllTransactions = 3083;
inline constexpr int kRelatedNews = 3081;
inline constexpr int kConsensusEstimates = 3177;
inline constexpr int kNewsAlert = 3175;
inline constexpr int kAllocation = 3176;
inline constexpr int kResetTrend = 3115;
inline constexpr int kMarkSelected = 93785;
inline constexpr int kUnmark = 93786;
inline constexpr int kCopyToBase = 28500;  // + the target's position in the watchlists
inline constexpr int kMoveToBase = 29000;
inline constexpr int kTargetsPerBase = 100;
// The view's system menu.
inline constexpr int kToolBarsCommand = 93782;
inline constexpr int kRememberLayout = 93783;
inline constexpr int kResetLayout = 93784;
// Group icons of the context menu's popups.
inline constexpr int kTransactionsIcon = 1227;
inline constexpr int kCopyIcon = 1343;
inline constexpr int kMoveIcon = 1344;
// "Pos", the column whose order the move commands change.
inline constexpr int kPosColumn = 1;
// The option that asks before a counter's trading data goes with it.
inline constexpr const char* kDeleteConfirmOption = "EnableDelPortfolioConfirm";

// A watchlist's owner is the user when it holds the user's key (32 bits,
// sign-extended as the server stores it).
bool IsOwnPortfolio(std::int64_t owner_id, std::int32_t user_key);

// What the rules know of one counter.
struct CounterFacts {
  std::string name;  // empty: an instrument the data cache does not know
  std::string type;  // "S" stock, "W" warrant ...
  bool can_view = false;
  bool can_access = false;
  bool core_or_type7 = false;
  // Buy, Sell, Misc and Edit make sense for it (a stock or warrant of a
  // market the user may view).
  bool Tradable() const { return can_view && (type == "S" || type == "W"); }
};

// Everything the update handlers look at.
struct ViewFacts {
  bool has_channel = false;
  int counters = 0;
  int max_entries = 0;
  const CounterFacts* focused = nullptr;  // null: no focused row
  int first_sort_column = -1;             // item index; -1 when unsorted (the list order)
  int selected = 0;
  bool summary_shown = false;
  // The transaction entry and list dialogs are there; without them their
  // commands stay disabled.
  bool transaction_dialogs = false;
  // The cash account dialog: "Cash" stays disabled without it.
  bool cash_dialog = false;
  // The notes dialog, and the portfolio's web pages and news alert: until
  // they are there their commands stay disabled too.
  bool notes_dialog = false;
  bool portfolio_pages = false;
};

// What an update handler sets: nothing (`set` false, the toolkit's default
// applies), or the enabled and checked states.
struct CommandState {
  bool set = false;
  bool enabled = true;
  bool checked = false;
  bool operator==(const CommandState&) const = default;
};
CommandState StateOf(int id, const ViewFacts& facts);

// The buttons of a toolbar for the user: "Related News" and "News Alert"
// not for a restricted account, "Consensus Est." only with its market right.
struct MiscRights {
  bool restricted = false;
  bool consensus = false;
};
std::vector<int> MiscButtons(const MiscRights& rights);

// What the context menu needs beside the codes.
struct MenuFacts {
  bool own = false;
  bool on_row = false;
  CounterFacts first;   // the facts of the first code
  bool marked = false;  // the first code is marked
  // The other watchlists, at ids from kMoveToBase and kCopyToBase (this
  // portfolio left out, full ones disabled).
  qv::channels::InstrumentMenu move_targets;
  qv::channels::InstrumentMenu copy_targets;
};

// The row menu: `instrument` is the shared instrument menu of the codes (of
// the one code alone for one). One known code: the portfolio's entries go
// before the instrument menu's alert entry; one unknown code: only its
// removal and move for the owner; several: marking, removal, move and copy,
// then the instrument entries; none, off the rows of an own portfolio:
// "Add New Counter...".
qv::channels::InstrumentMenu BuildContextMenu(const qv::channels::CodeList& codes,
                                              const MenuFacts& facts,
                                              qv::channels::InstrumentMenu instrument);

// What the dispatcher does with a chosen id.
enum class Action {
  kNothing,
  kMoveTo,      // the codes to watchlist n, stopping at the first refused
  kCopyTo,      // the same, copying
  kUnmark,      // the first code loses its mark
  kAddCounter,  // the stock search dialog
  kAlert,       // the alert dialog for the codes
  kPriceSpread,
  kTransaction,  // Buy, Sell, Misc, Edit on the focused row
  kDelete,
  kMark,
  kInstrument,  // the channel manager's instrument command
};
struct Dispatch {
  Action action = Action::kNothing;
  int target = -1;  // the watchlist's position for kMoveTo and kCopyTo
  bool operator==(const Dispatch&) const = default;
};
Dispatch Classify(int id, bool has_codes);

// Where a move command takes the focused counter (`focused` -1 without
// one) in a list of `counters`: "Move Up" is (true, -1), "Move Down"
// (true, 1), "Move to Top" (false, 0), "Move to Bottom" (false, -1).
// Nothing when the counter stays where it is.
std::optional<int> MoveTarget(bool relative, int offset, int counters, int focused);
// The move of a command id; false for another command.
bool MoveOf(int id, bool* relative, int* offset);

// Marks: "&Mark Selected Counters" replaces them, "&Unmark" and a deletion
// take one code off.
using Codes = qv::channels::CodeList;
void Mark(Codes& marked, const qv::channels::CodeList& codes);
void Unmark(Codes& marked, const std::string& code);
bool IsMarked(const Codes& marked, const std::string& code);

// A counter going, by whether it has transactions and the option.
enum class DeleteStep { kRemove, kRemoveWithData, kAsk };
DeleteStep DeleteStepOf(bool has_trading_data, bool confirm_option);
std::string DeleteQuestion(const std::string& name, const std::string& code);

// The toolbars count as shown when 101-103 exist and one of the four is.
using BarTest = std::function<bool(int bar)>;
bool AreToolBarsVisible(const BarTest& exists, const BarTest& shown);
// "&Reset Layout": the bars to show (101-103 when all three exist); the
// rest are hidden.
std::vector<int> ResetLayoutBars(const BarTest& exists);

}  // namespace qv2::portfolio_commands
