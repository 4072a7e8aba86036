/*
 * Plays a user's session on one portfolio watchlist, moved on by repeated Check calls until one
 * returns kReady or kFailed. It opens the list from the watchlist button, counts live quote and
 * P/L changes through a cell handler, and then, depending on the round, ends there or goes on to
 * the view-mode or the command steps. A restored round skips the opening and the counting and
 * joins the view-mode steps near their end. step_ holds the place between calls, steps_ collects
 * what succeeded for Report and the failure texts, and an action's effect is usually awaited in a
 * later call, so that the program's events can run.
 */
#include "qv_orbisk/shell/ui/smoke_portfolio.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include <wx/choice.h>
#include <wx/display.h>
#include <wx/menu.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/portfolio/portfolio_rows.h"
#include "qv_orbisk/portfolio/transaction_history.h"
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"
#include "qv_orbisk/portfolio/ui/portfolio_panels.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace {

namespace pr = qv2::portfolio_rows;

// After the first moves, a moment more so that the picture shows cells
// flashing.
constexpr auto kSettle = std::chrono::milliseconds(1500);

// The P/L cell is left out, because the handler in Check counts it apart.
bool IsQuoteCell(int cell) {
  return cell == pr::kLast || cell == pr::kBuy || cell == pr::kSell || cell == pr::kHigh ||
         cell == pr::kLow || cell == pr::kVolume;
}

}  // namespace

// The time limit starts here, so it covers finding the watchlist as well as waiting for its cells
// to move.
SmokePortfolio::SmokePortfolio(COrbiskMainFrame& frame, std::string name,
                               std::chrono::seconds limit, Round round)
    : frame_(frame),
      name_(std::move(name)),
      deadline_(std::chrono::steady_clock::now() + limit),
      round_(round) {}

// The handler captures this, so it is taken off the view, which may outlive this object.
SmokePortfolio::~SmokePortfolio() {
  if (view_) view_->SetCellChangeHandler({});
}

SmokePortfolio::State SmokePortfolio::Fail(std::string problem) {
  problem_ = std::move(problem);
  return State::kFailed;
}

// Returns false while the button or the entry is missing, and Check then tries again at its next
// call. A true result means that the entry's command has been sent.
bool SmokePortfolio::OpenFromButton() {
  kit::PopupButton* button = frame_.command_bars().GetPopup(COrbiskMainFrame::kWatchlistButton);
  if (!button) return false;
  // The button's menu is made again at each opening, as the user opens it.
  wxMenu& menu = button->menu();
  // The menu's open handler fills it, so the event must come before the entries are read.
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
  menu.ProcessEvent(open);
  for (wxMenuItem* item : menu.GetMenuItems()) {
    // GetItemLabelText drops the mnemonic mark, so an entry "&Growth" matches the name "Growth".
    if (item->IsSeparator() || item->GetItemLabelText().utf8_string() != name_) continue;
    menu.SendEvent(item->GetId());
    return true;
  }
  return false;
}

SmokePortfolio::State SmokePortfolio::Check() {
  const auto now = std::chrono::steady_clock::now();
  if (step_ == Step::kFindEntry && round_ == Round::kRestored) {
    // The saved layout brings the portfolio back by itself.
    view_ = dynamic_cast<qv2::CPortfolioFolderView*>(
        qv::channels::CChannelManager::instance().active_window());
    if (!view_) {
      if (now > deadline_) return Fail("the layout brought no portfolio back");
      return State::kWaiting;
    }
    step_ = Step::kPortfolioAgain;
    return State::kWaiting;
  }
  // The ranges are tested from the top, so the command steps must rank above the view-mode steps
  // in Step, and those above the opening and watching steps.
  if (step_ >= Step::kCommandRoom) return StepCommands(now);
  if (step_ >= Step::kPortfolioView) return StepViewMode(now);
  if (step_ == Step::kFindEntry) {
    // The user's watchlists come with the folders' first delivery.
    if (!OpenFromButton()) {
      if (now > deadline_) return Fail("the watchlist button lists no \"" + name_ + "\"");
      return State::kWaiting;
    }
    // The entry's command is expected to have opened its window by now, so another kind of active
    // window fails at once instead of waiting for the deadline.
    auto* view = dynamic_cast<qv2::CPortfolioFolderView*>(
        qv::channels::CChannelManager::instance().active_window());
    if (!view) return Fail("\"" + name_ + "\" opened no portfolio");
    view_ = view;
    view_->SetCellChangeHandler([this](std::size_t row, int first, int end) {
      // A row's first live record fills what the view could not know; only
      // what moves after it is the market.
      if (filled_rows_.insert(row).second) return;
      bool quote = false;
      bool gain = false;
      // The range is half-open: first 2 and end 5 cover cells 2, 3 and 4. One call adds at most
      // one to each counter, however many cells it covers.
      for (int cell = first; cell < end; ++cell) {
        quote = quote || IsQuoteCell(cell);
        gain = gain || cell == pr::kOpenGain;
      }
      if (quote) ++quote_changes_;
      if (gain) ++gain_changes_;
      // A default time point stands for "not yet". The time is taken once, when both kinds of
      // change have been seen, and later changes leave it alone.
      if (quote_changes_ > 0 && gain_changes_ > 0 && moved_at_ == decltype(moved_at_){})
        moved_at_ = std::chrono::steady_clock::now();
    });
    step_ = Step::kWatching;
    return State::kWaiting;
  }
  if (moved_at_ != decltype(moved_at_){} && now - moved_at_ >= kSettle) {
    if (round_ == Round::kOpen) return State::kReady;
    // The commands round and the view-mode round share everything up to this point.
    step_ = round_ == Round::kCommands ? Step::kCommandRoom : Step::kPortfolioView;
    return State::kWaiting;
  }
  if (now > deadline_) {
    return Fail("\"" + name_ + "\" showed " + std::to_string(quote_changes_) + " quote and " +
                std::to_string(gain_changes_) + " P/L changes in time");
  }
  return State::kWaiting;
}

// wxChoice sends no event when its selection is set from code, so the event a user's choice would
// cause is made and sent by hand. Without a combo nothing happens, and the callers find out by
// checking the view afterwards.
void SmokePortfolio::Choose(int index) {
  wxChoice* combo = view_->GetViewCombo();
  if (!combo) return;
  combo->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, combo->GetId());
  event.SetEventObject(combo);
  event.SetInt(index);
  combo->ProcessWindowEvent(event);
}

// Focuses the holding number n, counted from 0 in the order shown, and returns its code, or empty
// text if there are too few. Rows without a valid top-level index in the model are passed over.
std::string SmokePortfolio::FocusHolding(std::size_t n) {
  kit::ReportControl* control = view_->GetReport().GetControl();
  if (!control) return {};
  for (int row = 0; row < control->GetRowCount(); ++row) {
    const int index = widget::ReportWindowBackend::TopLevelIndex(control->GetRowRecord(row));
    if (index < 0 || static_cast<std::size_t>(index) >= view_->GetRowCount()) continue;
    const auto& cells = view_->GetModel().get_row(static_cast<std::size_t>(index));
    // The short circuit counts n down for rows with shares and no others. With n 1 and shares 0,
    // 500, 0, 200, the row with 500 lowers n to 0 and the row with 200 is focused.
    if (widget::cell_value_as_int64(cells[pr::kSharesHeld]) <= 0 || n-- > 0) continue;
    control->SetFocusedRow(row);
    return widget::cell_value_as_text(cells[pr::kCode]);
  }
  return {};
}

// Selects the row as well as focusing it, and returns the code the view reports, so the caller
// also learns whether the view followed the grid. A missing grid or a row past the end gives empty
// text.
std::string SmokePortfolio::FocusRow(int row) {
  kit::ReportControl* control = view_->GetReport().GetControl();
  if (!control || row >= control->GetRowCount()) return {};
  control->SetFocusedRow(row);
  control->SelectRows({row});
  return view_->GetFocusedCode();
}

SmokePortfolio::State SmokePortfolio::StepCommands(std::chrono::steady_clock::time_point now) {
  namespace pc = qv2::portfolio_commands;
  // Thirty seconds beyond the limit that the watching had to keep, for all the command steps
  // together.
  if (now > deadline_ + std::chrono::seconds(30))
    return Fail(
        "the commands round stopped at step " + std::to_string(static_cast<int>(step_)) +
        " (moving " + moved_code_ + ", focus on " + view_->GetFocusedCode() + ", second counter " +
        (view_->GetChannel()->contents().size() > 1 ? view_->GetChannel()->contents()[1] : "") +
        ") after: " + (steps_.empty() ? std::string("nothing") : steps_.back()));
  kit::CommandBars* bars = view_->GetCommandBars();
  kit::ReportControl* control = view_->GetReport().GetControl();
  if (!bars || !control) return Fail("the portfolio has no command bars or grid");
  switch (step_) {
    case Step::kCommandRoom:
      // The room a trader gives a portfolio's four bars: the frame across
      // the screen, the navigator and the stock frame closed.
      frame_.SetSize(wxDisplay().GetClientArea());
      // These buttons toggle, so the step moves on at once; a second pass would bring the panes
      // back.
      frame_.command_bars().ClickButton(COrbiskMainFrame::kToggleNavigator);
      frame_.command_bars().ClickButton(COrbiskMainFrame::kToggleStockFrame);
      step_ = Step::kCommandBars;
      return State::kWaiting;
    case Step::kCommandBars: {
      const std::vector<int> row{pc::kSummaryBar, pc::kTransactionBar, pc::kEditBar, pc::kMiscBar};
      const auto rows = bars->DockedRows();
      // The row must hold these four bars in this order and no others.
      if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
        if (now < deadline_) return State::kWaiting;
        // The failure text gives each docked row as bar ids with their widths, such as 12(340),
        // and then the view's width, which shows whether the room was too small.
        std::ostringstream laid;
        for (const auto& r : rows) {
          laid << " [";
          for (int id : r)
            laid << ' ' << id << '('
                 << (bars->GetToolBar(id) ? bars->GetToolBar(id)->GetSize().x : 0) << ')';
          laid << " ]";
        }
        return Fail("the four toolbars are not in one row:" + laid.str() + " in " +
                    std::to_string(view_->GetClientSize().x));
      }
      steps_.push_back(
          "portfolio commands: toolbars Portfolio Summary, Transaction, Portfolio Edit, "
          "Miscellaneous in one row");
      moved_code_ = FocusRow(0);
      if (moved_code_.empty()) return Fail("the portfolio has no first row");
      step_ = Step::kMoveDown;
      return State::kWaiting;
    }
    case Step::kMoveDown:
      // The bar enables "Move Down" for the focused row at its idle time;
      // then the user's click.
      if (!bars->ClickButton(pc::kMoveDown)) return State::kWaiting;
      step_ = Step::kMovedDown;
      return State::kWaiting;
    case Step::kMovedDown: {
      const auto& contents = view_->GetChannel()->contents();
      // With A and B in the list and A moved, the contents become B, A, so A must stand at index
      // 1. The size is tested first because a shorter list has no such index.
      if (contents.size() < 2 || contents[1] != moved_code_ ||
          view_->GetFocusedCode() != moved_code_)
        return State::kWaiting;
      steps_.push_back("portfolio commands: Move Down took " + moved_code_ +
                       " to the second place, the focus followed");
      // Two rows selected, then the right click on one of them.
      control->SelectRows({0, 1});
      const auto codes = view_->GetCodesOfRows(view_->GetReport().GetSelectedRowIndices());
      std::string entries;
      // The chooser stands in for the popup: it notes the entries and answers with the "mark
      // selected" item, so no menu waits for a user. It refers to the local text, which is why the
      // previous chooser is put back right after the click.
      auto previous = qv2::SetInstrumentMenuChooser([&entries](wxWindow&, wxMenu& menu) {
        for (wxMenuItem* item : menu.GetMenuItems()) {
          if (item->IsSeparator()) continue;
          if (!entries.empty()) entries += ", ";
          entries += item->GetItemLabelText().utf8_string();
        }
        return qv2::InstrumentMenuItemOf(pc::kMarkSelected);
      });
      if (control->on_right_click) control->on_right_click(1, 0);
      qv2::SetInstrumentMenuChooser(std::move(previous));
      // Both sizes are checked before codes[0] and codes[1] are read below.
      if (view_->GetMarkedCodes().size() != 2 || codes.size() != 2)
        return Fail("the row menu marked " + std::to_string(view_->GetMarkedCodes().size()) +
                    " counters; it offered: " + entries);
      steps_.push_back("portfolio commands: right click on two rows offered " + entries +
                       "; marked " + codes[0] + ", " + codes[1]);
      // The tab menu is built but not shown; its entries are looked up by id.
      wxMenu tab;
      view_->BuildSystemMenu(tab);
      std::string tab_entries;
      for (wxMenuItem* item : tab.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (!tab_entries.empty()) tab_entries += ", ";
        tab_entries += item->GetItemLabelText().utf8_string();
      }
      if (tab.FindItem(qv2::CPortfolioFolderView::kToolBarsMenuItem) == nullptr ||
          tab.FindItem(qv2::CPortfolioFolderView::kResetLayoutItem) == nullptr)
        return Fail("the tab menu has no toolbar or layout entries: " + tab_entries);
      steps_.push_back("portfolio commands: tab menu " + tab_entries);
      control->SelectRows({1});
      step_ = Step::kDone;
      return State::kReady;
    }
    default:
      return State::kReady;
  }
}

// Zero stands both for no list and for an empty one, so the steps can wait for either with one
// test. PieSlices does the same for the chart.
std::size_t SmokePortfolio::HistoryRows() const {
  const auto* list = view_->GetHistoryList();
  return list ? list->GetModel().row_count() : 0;
}

std::size_t SmokePortfolio::PieSlices() const {
  const auto* pie = view_->GetAllocationChart();
  return pie ? pie->slices().size() : 0;
}

// Gives 1 for validated, 0 for not validated and -1 when the transaction or the whole list is
// absent.
int SmokePortfolio::Validation(std::int64_t id) const {
  namespace th = qv2::transaction_history;
  const auto* list = view_->GetHistoryList();
  if (!list) return -1;
  for (const auto& row : list->GetModel().rows())
    if (widget::cell_value_as_int64(row[th::kId]) == id)
      return widget::cell_value_as_bool(row[th::kValidated]) ? 1 : 0;
  return -1;
}

SmokePortfolio::State SmokePortfolio::StepViewMode(std::chrono::steady_clock::time_point now) {
  namespace th = qv2::transaction_history;
  if (now > deadline_ + std::chrono::seconds(30))
    return Fail("the view mode round stopped at step " + std::to_string(static_cast<int>(step_)) +
                " (mode " + std::to_string(view_->GetViewMode()) + ", " +
                std::to_string(HistoryRows()) + " history rows, " + std::to_string(PieSlices()) +
                " slices) after: " + (steps_.empty() ? std::string("nothing") : steps_.back()));
  // Fetched again at each call, because changing the view mode makes or removes the panels.
  auto* list = view_->GetHistoryList();
  switch (step_) {
    case Step::kPortfolioView:
      Choose(qv2::CPortfolioFolderView::kPortfolioView);
      if (view_->GetViewMode() != qv2::CPortfolioFolderView::kPortfolioView)
        return Fail("\"Portfolio View\" in the view combo changed no mode");
      history_code_ = FocusHolding(0);
      // Empty if no row has shares, and without a holding there is no history to wait for.
      if (history_code_.empty()) return Fail("no counter of \"" + name_ + "\" holds shares");
      step_ = Step::kFirstHistory;
      return State::kWaiting;
    case Step::kFirstHistory:
      // The list must already show the focused counter; rows alone could still belong to the one
      // before.
      if (!list || list->GetCode() != history_code_ || HistoryRows() == 0 || PieSlices() == 0)
        return State::kWaiting;
      steps_.push_back("portfolio view: history of " + history_code_ + " (" +
                       std::to_string(HistoryRows()) + " transactions), pie of " +
                       std::to_string(PieSlices()) + " slices");
      history_code_ = FocusHolding(1);
      if (history_code_.empty()) return Fail("only one counter of \"" + name_ + "\" holds shares");
      step_ = Step::kMovedFocus;
      return State::kWaiting;
    case Step::kMovedFocus: {
      if (!list || list->GetCode() != history_code_ || HistoryRows() == 0) return State::kWaiting;
      steps_.push_back("portfolio view: the focus moved, history of " + history_code_ + " (" +
                       std::to_string(HistoryRows()) + " transactions)");
      const auto& newest = list->GetModel().get_row(0);
      // The id is kept rather than the row number, so the transaction is still found if the list
      // is reloaded or sorted anew.
      worked_id_ = widget::cell_value_as_int64(newest[th::kId]);
      worked_validation_ = widget::cell_value_as_bool(newest[th::kValidated]) ? 1 : 0;
      rows_before_ = HistoryRows();
      // The user's click in the row's "Validated" box.
      list->OnReportCheck(0, th::kValidated);
      step_ = Step::kValidated;
      return State::kWaiting;
    }
    case Step::kValidated:
      // 1 - worked_validation_ is the flipped state: 1 becomes 0 and 0 becomes 1. An absent row
      // gives -1, which equals neither, so the step keeps waiting and the list is not used while
      // it is null.
      if (Validation(worked_id_) != 1 - worked_validation_) return State::kWaiting;
      // Puts the first state back: a transaction that was validated has just lost its mark, so it
      // is validated again, and the other way round.
      list->OnContextMenuCommand(worked_validation_ ? th::kValidate : th::kInvalidate, {0});
      step_ = Step::kInvalidated;
      return State::kWaiting;
    case Step::kInvalidated: {
      if (Validation(worked_id_) != worked_validation_) return State::kWaiting;
      // "&Remove" on the oldest transaction.
      const int oldest = static_cast<int>(HistoryRows()) - 1;
      worked_id_ = widget::cell_value_as_int64(list->GetModel().get_row(oldest)[th::kId]);
      list->OnContextMenuCommand(th::kRemove, {oldest});
      step_ = Step::kRemoved;
      return State::kWaiting;
    }
    case Step::kRemoved:
      // The row count is tested too, since -1 also comes back when there is no list. With 5 rows
      // before, 4 must be left.
      if (Validation(worked_id_) != -1 || HistoryRows() + 1 != rows_before_) return State::kWaiting;
      steps_.push_back("portfolio view: validation flipped and back on the server, transaction " +
                       std::to_string(worked_id_) + " removed, " + std::to_string(HistoryRows()) +
                       " left");
      // The list belongs to the panels that go away here, so it is not used again in this call.
      Choose(qv2::CPortfolioFolderView::kQuoteView);
      if (view_->GetHistoryPanel() || view_->GetAllocationPanel() ||
          view_->GetReport().IsSummaryRowShown())
        return Fail("\"Quote View\" left the panels or the summary row");
      steps_.push_back("portfolio view: quote view without panels");
      Choose(qv2::CPortfolioFolderView::kPortfolioView);
      step_ = Step::kPortfolioAgain;
      return State::kWaiting;
    case Step::kPortfolioAgain:
      // A restored round has chosen no mode, so here the saved layout itself must have brought
      // back Portfolio View.
      if (view_->GetViewMode() != qv2::CPortfolioFolderView::kPortfolioView || !list ||
          PieSlices() == 0)
        return State::kWaiting;
      // A restored view has no focused row yet: the user picks a holding.
      if (list->GetCode().empty()) {
        // The focus change may take until a later call to fill the history, so the test below can
        // still send this step round again.
        if (FocusHolding(0).empty()) return State::kWaiting;
      }
      if (list->GetCode().empty() || HistoryRows() == 0) return State::kWaiting;
      steps_.push_back(std::string(round_ == Round::kRestored ? "restored portfolio " + name_ + ": "
                                                              : "portfolio view: again, ") +
                       "Portfolio View, history of " + list->GetCode() + " (" +
                       std::to_string(HistoryRows()) + " transactions), pie of " +
                       std::to_string(PieSlices()) + " slices");
      // Used again as the start of the settling time, this time for the picture of the finished
      // view.
      moved_at_ = now;
      step_ = Step::kDone;
      return State::kWaiting;
    case Step::kDone:
      return now - moved_at_ >= kSettle ? State::kReady : State::kWaiting;
    default:
      return State::kWaiting;
  }
}

// Can be called at any stage: without a view it says so, and otherwise it lists the rows as they
// stand, the summary and the steps done so far.
std::string SmokePortfolio::Report() const {
  std::ostringstream out;
  if (!view_) return "portfolio " + name_ + ": none";
  out << "portfolio " << name_ << ": " << view_->GetRowCount() << " rows, " << quote_changes_
      << " quote changes, " << gain_changes_ << " P/L changes, currency "
      << view_->GetCurrency().second;
  for (const auto& row : view_->GetModel().rows()) {
    out << "\nrow " << widget::cell_value_as_text(row[pr::kCode]) << " "
        << widget::cell_value_as_text(row[pr::kName]) << ": last "
        << format_number(widget::cell_value_as_double(row[pr::kLast]), 3) << ", shares "
        << widget::cell_value_as_int64(row[pr::kSharesHeld]) << ", P/L, Unrealized "
        << format_number(widget::cell_value_as_double(row[pr::kOpenGain]), 2);
  }
  // The summary is worked out into a row of its own, sized to hold every cell, so it does not
  // depend on the view showing its summary row.
  std::vector<widget::CellValue> summary(pr::kCellCount);
  view_->FillSummaryRow(summary);
  out << "\nsummary P/L, Unrealized: "
      << format_number(widget::cell_value_as_double(summary[pr::kOpenGain]), 2);
  for (const std::string& step : steps_) out << "\n" << step;
  return out.str();
}
