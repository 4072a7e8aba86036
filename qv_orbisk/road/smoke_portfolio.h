// The road run's portfolio: a watchlist picked by its name from the main
// toolbar's watchlist button, as a user picks it, opens as a portfolio; the
// run waits until a quote cell moved and a row's "P/L, Unrealized" followed,
// then reports the rows and the summary's "P/L, Unrealized". With the view
// mode round it then chooses "Portfolio View" in the view combo and works
// the docked panels as a user does: the focused counter's history and the
// pie, the focus moved to another counter, a transaction validated,
// invalidated and removed on the server, "Quote View" and back. The commands
// round works the portfolio's toolbars, row menu and tab menu; the
// transactions round its transaction and cash dialogs. Restored,
// it waits for the portfolio the saved layout brought back in its mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class COrbiskMainFrame;
class wxWindow;

namespace qv2 {
class CPortfolioFolderView;
}

class SmokePortfolio {
 public:
  enum class State { kWaiting, kReady, kFailed };

  // kCreated: a portfolio the run has just made, still empty: found in the
  // watchlist button's menu and opened as a portfolio is all it shows.
  enum class Round { kOpen, kViewMode, kRestored, kCommands, kTransactions, kCreated };

  SmokePortfolio(COrbiskMainFrame& frame, std::string name, std::chrono::seconds limit,
                 Round round = Round::kOpen);
  ~SmokePortfolio();
  SmokePortfolio(const SmokePortfolio&) = delete;
  SmokePortfolio& operator=(const SmokePortfolio&) = delete;

  // One step a tick: waits for the watchlist in the button's menu, picks it,
  // then waits for the moves.
  State Check();
  const std::string& name() const { return name_; }
  const std::string& problem() const { return problem_; }
  qv2::CPortfolioFolderView* view() const { return view_; }
  // "portfolio NAME: N rows, M quote changes, K P/L changes", one line per
  // row ("row CODE NAME: last L, shares S, P/L, Unrealized G"), and
  // "summary P/L, Unrealized: G" of the summary row.
  // With the view mode round, a line per step ("portfolio view: ...").
  std::string Report() const;
  Round round() const { return round_; }

 private:
  enum class Step {
    kFindEntry,
    kWatching,
    kPortfolioView,
    kFirstHistory,
    kMovedFocus,
    kValidated,
    kInvalidated,
    kRemoved,
    kPortfolioAgain,
    kHistoryFolded,
    kCommandRoom,
    kCommandBars,
    kMoveDown,
    kMovedDown,
    kEditNotes,
    kNotesDialog,
    kNotesPicture,
    kNoteShown,
    kNoteCellPicture,
    kAltDrag,
    kAltPicture,
    kAltDropped,
    kRelatedNews,
    kNewsWindow,
    kNewsPicture,
    kTransactionRoom,
    kBuyDialog,
    kBuyPriced,
    kBrokerDialog,
    kBrokerPicture,
    kBrokerClosed,
    kBuyInserted,
    kBuyClosed,
    kHistoryDialog,
    kAllTransactions,
    kListDialog,
    kListPicture,
    kCashDialog,
    kCashBalanced,
    kDone,
  };
  State Fail(std::string problem);
  bool OpenFromButton();
  // One step of the view mode round (or of the restored portfolio).
  State StepViewMode(std::chrono::steady_clock::time_point now);
  // The view combo's choice, as the user makes it.
  void Choose(int index);
  // One step of the commands round: the four toolbars in one row, "Move
  // Down" from the toolbar, two rows marked from the row menu, the tab menu.
  State StepCommands(std::chrono::steady_clock::time_point now);
  // Then the gestures and pages: "Edit Notes" typed and OKed, an Alt-drag
  // of the first row onto the third, "Related News" in its browser window.
  State StepGestures(std::chrono::steady_clock::time_point now);
  // The transactions round: "Buy" from the toolbar with the last done
  // price and an insert, "Edit" from the row's "Transactions on" submenu,
  // "Show all transactions" and "Cash" with its balance.
  State StepTransactions(std::chrono::steady_clock::time_point now);
  // The screen's area of the window, windows over it included, as NAME.png
  // in the road run's folder and beside the other windows' pictures.
  void SavePicture(wxWindow& window, const std::string& name);
  // Whether the moved counter stands at the place in the server's list,
  // with the focus on it.
  bool MovedCodeStandsAt(std::size_t place) const;
  // Whether the frame's panel of the pane shows.
  bool PaneOpen(int pane) const;
  // Focuses the grid's row at a position; its code.
  std::string FocusRow(int row);
  // Focuses the grid's row of the n-th counter holding shares; its code.
  std::string FocusHolding(std::size_t n);
  std::size_t HistoryRows() const;
  std::size_t PieSlices() const;
  // The validation of the history's transaction of the id (-1: not shown).
  int Validation(std::int64_t id) const;

  COrbiskMainFrame& frame_;
  std::string name_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point moved_at_;
  Step step_ = Step::kFindEntry;
  qv2::CPortfolioFolderView* view_ = nullptr;
  std::set<std::size_t> filled_rows_;
  std::uint64_t quote_changes_ = 0;
  std::uint64_t gain_changes_ = 0;
  std::string problem_;
  Round round_;
  std::string history_code_;
  std::string moved_code_;
  std::int64_t worked_id_ = 0;
  int worked_validation_ = 0;
  std::size_t rows_before_ = 0;
  // The history's group cell when its group was folded, and when.
  std::string folded_group_;
  std::chrono::steady_clock::time_point folded_at_;
  std::chrono::steady_clock::time_point step_at_;
  wxWindow* shown_ = nullptr;
  int settled_width_ = -1;
  std::size_t list_rows_ = 0;
  bool cash_asked_ = false;
  std::vector<std::string> steps_;
};
