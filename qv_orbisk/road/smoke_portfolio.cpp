/*
 * Plays a user's session on one portfolio tab and checks after each gesture what the view, its
 * panels and its channel show. Check() advances step_ and hands the later steps to StepViewMode(),
 * StepCommands(), StepGestures() or StepTransactions() by their place in the order of Step. Unless
 * the layout restores the tab, the run opens it from the watchlist button; a created portfolio is
 * then ready, while other rounds first count live cell changes. A step whose result has not come
 * returns kWaiting and is tried again until deadline_ or a fixed allowance after it. Proven
 * results collect in steps_ for Report().
 */
#include "qv_orbisk/road/smoke_portfolio.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/portfolio/portfolio_rows.h"
#include "qv_orbisk/portfolio/transaction_history.h"
#include "qv_orbisk/portfolio/ui/notes_dlg.h"
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"
#include "qv_orbisk/portfolio/ui/portfolio_panels.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/road/road_run.h"
#include "qv_orbisk/widgets/cell_value.h"

namespace {

namespace pr = qv2::portfolio_rows;

// After the first moves, a moment more so that the picture shows cells
// flashing.
constexpr auto kSettle = std::chrono::milliseconds(1500);

// The note the user types, with the brackets and braces a note may hold.
constexpr const char* kNote = "<stop 9.80> {add} below } and >";

// The open gain is left out on purpose: the change handler counts it apart, since the run wants to
// see both a quote and the gain worked out from it move.
bool IsQuoteCell(int cell) {
  return cell == pr::kLast || cell == pr::kBuy || cell == pr::kSell || cell == pr::kHigh ||
         cell == pr::kLow || cell == pr::kVolume;
}

}  // namespace

// The limit runs from construction, not from the first Check(), so time spent before the first
// tick counts against it.
SmokePortfolio::SmokePortfolio(COrbiskMainFrame& frame, std::string name,
                               std::chrono::seconds limit, Round round)
    : frame_(frame),
      name_(std::move(name)),
      deadline_(std::chrono::steady_clock::now() + limit),
      round_(round) {}

// The change handler captures this, so it has to be taken off a view that outlives the run; a cell
// change after that would otherwise call into a destroyed object.
SmokePortfolio::~SmokePortfolio() {
  if (view_) view_->SetCellChangeHandler({});
}

// step_ stays where it was, so the messages can name the step, and a further Check() would run
// that same step again rather than repeat the failure.
SmokePortfolio::State SmokePortfolio::Fail(std::string problem) {
  problem_ = std::move(problem);
  return State::kFailed;
}

// Finds the entry by its label and sends its menu command, as a click would. Both a missing button
// and a missing entry give false, which Check() reads as "not there yet" and retries until the
// deadline. Entries of submenus are not searched, and of two entries with the same name the first
// is taken.
bool SmokePortfolio::OpenFromButton() {
  kit::PopupButton* button = frame_.command_bars().GetPopup(COrbiskMainFrame::kWatchlistButton);
  if (!button) return false;
  // The button's menu is made again at each opening, as the user opens it.
  wxMenu& menu = button->menu();
  // The menu is not really popped up, so the open event is sent by hand; the items must be read
  // after it, since its handler makes them.
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
  menu.ProcessEvent(open);
  for (wxMenuItem* item : menu.GetMenuItems()) {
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
  // The tests run from the last group of steps to the first, because each one matches everything
  // from its first step upwards. A new step must therefore be declared inside its group in Step,
  // or it goes to the wrong method.
  if (step_ >= Step::kTransactionRoom) return StepTransactions(now);
  if (step_ >= Step::kEditNotes) return StepGestures(now);
  if (step_ >= Step::kCommandRoom) return StepCommands(now);
  if (step_ >= Step::kPortfolioView) return StepViewMode(now);
  if (step_ == Step::kFindEntry) {
    // The user's watchlists come with the folders' first delivery.
    if (!OpenFromButton()) {
      if (now > deadline_) return Fail("the watchlist button lists no \"" + name_ + "\"");
      return State::kWaiting;
    }
    auto* view = dynamic_cast<qv2::CPortfolioFolderView*>(
        qv::channels::CChannelManager::instance().active_window());
    // The entry's command has to open the tab before it returns: the active window is read right
    // after it, and anything but a portfolio fails without a wait.
    if (!view) return Fail("\"" + name_ + "\" opened no portfolio");
    view_ = view;
    if (round_ == Round::kCreated) return State::kReady;
    // Called with a row and the half-open cell range [first, end). One call adds at most one to
    // each counter: a range that covers the last price, the volume and the open gain gives one
    // quote change and one gain change, not three.
    view_->SetCellChangeHandler([this](std::size_t row, int first, int end) {
      // A row's first live record fills what the view could not know; only
      // what moves after it is the market.
      if (filled_rows_.insert(row).second) return;
      bool quote = false;
      bool gain = false;
      for (int cell = first; cell < end; ++cell) {
        quote = quote || IsQuoteCell(cell);
        gain = gain || cell == pr::kOpenGain;
      }
      if (quote) ++quote_changes_;
      if (gain) ++gain_changes_;
      // A default time point means "not moved yet". The time is taken once, when both counters
      // have left zero, so later changes do not put off the end of the settling time.
      if (quote_changes_ > 0 && gain_changes_ > 0 && moved_at_ == decltype(moved_at_){})
        moved_at_ = std::chrono::steady_clock::now();
    });
    step_ = Step::kWatching;
    return State::kWaiting;
  }
  // This is tested before the deadline, so moves that came just in time still get their full
  // settling time instead of failing in the middle of it.
  if (moved_at_ != decltype(moved_at_){} && now - moved_at_ >= kSettle) {
    if (round_ == Round::kOpen) return State::kReady;
    step_ = round_ == Round::kCommands       ? Step::kCommandRoom
            : round_ == Round::kTransactions ? Step::kTransactionRoom
                                             : Step::kPortfolioView;
    return State::kWaiting;
  }
  if (now > deadline_) {
    return Fail("\"" + name_ + "\" showed " + std::to_string(quote_changes_) + " quote and " +
                std::to_string(gain_changes_) + " P/L changes in time");
  }
  return State::kWaiting;
}

// SetSelection() sends no event, so the choice event is made here and given to the combo. Its
// handlers have run when this returns, which lets callers check the new mode on the next line. The
// index is the place in the combo, so the view mode constants passed in must match the order of
// its entries.
void SmokePortfolio::Choose(int index) {
  wxChoice* combo = view_->GetViewCombo();
  if (!combo) return;
  combo->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, combo->GetId());
  event.SetEventObject(combo);
  event.SetInt(index);
  combo->ProcessWindowEvent(event);
}

// Focuses the n-th counter with shares, counted from 0 in the order the grid shows, and returns
// its code, or an empty string if there are not that many. The grid's order can differ from the
// model's, so each grid row is first turned into a model index, and rows without one are skipped.
std::string SmokePortfolio::FocusHolding(std::size_t n) {
  kit::ReportControl* control = view_->GetReport().GetControl();
  if (!control) return {};
  for (int row = 0; row < control->GetRowCount(); ++row) {
    const int index = widget::ReportWindowBackend::TopLevelIndex(control->GetRowRecord(row));
    if (index < 0 || static_cast<std::size_t>(index) >= view_->GetRowCount()) continue;
    const auto& cells = view_->GetModel().get_row(static_cast<std::size_t>(index));
    // The order of the two tests matters: n goes down only on rows with shares. With shares 0, 500
    // and 200 and n = 1, the first row leaves n alone, the second lowers it to 0 and is passed
    // over, and the third is focused.
    if (widget::cell_value_as_int64(cells[pr::kSharesHeld]) <= 0 || n-- > 0) continue;
    control->SetFocusedRow(row);
    return widget::cell_value_as_text(cells[pr::kCode]);
  }
  return {};
}

// Returns the code the view itself reports as focused, so a grid focus that did not reach the view
// shows up as a wrong or empty code.
std::string SmokePortfolio::FocusRow(int row) {
  kit::ReportControl* control = view_->GetReport().GetControl();
  if (!control || row >= control->GetRowCount()) return {};
  control->SetFocusedRow(row);
  control->SelectRows({row});
  return view_->GetFocusedCode();
}

// Asks for both the channel's order and the view's focus, since a move is complete when the list
// has changed and the focus went with the counter. Places count from 0, so 1 is the second place;
// a list that is too short gives false.
bool SmokePortfolio::MovedCodeStandsAt(std::size_t place) const {
  const auto& contents = view_->GetChannel()->contents();
  return contents.size() > place && contents[place] == moved_code_ &&
         view_->GetFocusedCode() == moved_code_;
}

// A pane the frame does not know counts as closed.
bool SmokePortfolio::PaneOpen(int pane) const {
  const auto panelet = frame_.get_panelet(pane);
  return panelet && panelet->is_open();
}

// Makes room, checks the toolbars, moves the first counter down, then tries the row menu and the
// tab menu. It ends by setting kEditNotes, so the next Check() goes on in StepGestures() with
// moved_code_ still naming the counter in the second row.
SmokePortfolio::State SmokePortfolio::StepCommands(std::chrono::steady_clock::time_point now) {
  namespace pc = qv2::portfolio_commands;
  // The allowance comes on top of the limit: with a limit of 60 s these steps may last until 90 s
  // after construction.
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
      // The buttons toggle, so they are clicked only for an open pane; a click for a closed one
      // would open it and take the room away.
      if (PaneOpen(COrbiskMainFrame::kNavigatorPane))
        frame_.command_bars().ClickButton(COrbiskMainFrame::kToggleNavigator);
      if (PaneOpen(COrbiskMainFrame::kStockFramePane))
        frame_.command_bars().ClickButton(COrbiskMainFrame::kToggleStockFrame);
      step_ = Step::kCommandBars;
      return State::kWaiting;
    case Step::kCommandBars: {
      // The four bars in their order along the top, in one row or wrapped
      // under it, each whole inside the tab's width.
      const std::vector<int> four{pc::kSummaryBar, pc::kTransactionBar, pc::kEditBar, pc::kMiscBar};
      // The docked rows are flattened into one list of our bars, and bars of other kinds are
      // passed over. Summary and Transaction in one row with Edit and Miscellaneous in the next
      // give the wanted order and two used rows; Transaction before Summary does not match.
      const auto rows = bars->DockedRows();
      std::vector<int> laid_out;
      std::size_t used_rows = 0;
      for (const auto& r : rows) {
        bool ours = false;
        for (int id : r)
          if (std::find(four.begin(), four.end(), id) != four.end()) {
            laid_out.push_back(id);
            ours = true;
          }
        used_rows += ours ? 1 : 0;
      }
      // The tab takes its new width a few layouts after the frame's: the bars
      // are judged once it has kept one for a moment.
      const int width = view_->GetClientSize().x;
      if (PaneOpen(COrbiskMainFrame::kNavigatorPane) || PaneOpen(COrbiskMainFrame::kStockFramePane))
        return State::kWaiting;
      // Each new width restarts the half second, so the bars are judged against a width that has
      // held still, not one in the middle of a layout.
      if (width != settled_width_) {
        settled_width_ = width;
        step_at_ = now;
        return State::kWaiting;
      }
      if (now - step_at_ < std::chrono::milliseconds(500)) return State::kWaiting;
      std::string cut;
      for (int id : four) {
        const wxWindow* bar = bars->GetToolBar(id);
        if (!bar || !bar->IsShown()) continue;
        const wxRect rect(view_->ScreenToClient(bar->GetScreenPosition()), bar->GetSize());
        // GetRight() is the last pixel inside the rectangle. In a tab 800 wide, a bar of 800 from
        // x = 0 ends at 799 and fits; one of 801 ends at 800 and is cut. Hidden bars are passed
        // over here, as the order check already needs all four docked.
        if (rect.GetRight() >= width) cut += " " + std::to_string(id);
      }
      if (laid_out != four || !cut.empty()) {
        // A bad layout is given until the plain deadline to come right; the longer allowance above
        // does not apply to it.
        if (now < deadline_) return State::kWaiting;
        std::ostringstream laid;
        for (const auto& r : rows) {
          laid << " [";
          for (int id : r)
            laid << ' ' << id << '('
                 << (bars->GetToolBar(id) ? bars->GetToolBar(id)->GetSize().x : 0) << ')';
          laid << " ]";
        }
        return Fail("the four toolbars are not laid out whole:" + laid.str() + " in " +
                    std::to_string(width) + (cut.empty() ? "" : ", cut:" + cut));
      }
      steps_.push_back(
          "portfolio commands: toolbars Portfolio Summary, Transaction, Portfolio Edit, "
          "Miscellaneous in " +
          std::to_string(used_rows) + (used_rows == 1 ? " row" : " rows") + ", all inside " +
          std::to_string(width) + " px");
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
      if (!MovedCodeStandsAt(1)) return State::kWaiting;
      steps_.push_back("portfolio commands: Move Down took " + moved_code_ +
                       " to the second place, the focus followed");
      // Two rows selected, then the right click on one of them.
      control->SelectRows({0, 1});
      const auto codes = view_->GetCodesOfRows(view_->GetReport().GetSelectedRowIndices());
      std::string entries;
      // The chooser stands in for the popup, which would wait for a user: it notes the offered
      // entries and answers with "mark selected". It holds a reference to the local entries, so
      // the previous chooser must be put back before this block ends.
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
      // The count covers the whole portfolio, so the step needs a list with no counters marked
      // beforehand. The test on codes also guards the two index reads below.
      if (view_->GetMarkedCodes().size() != 2 || codes.size() != 2)
        return Fail("the row menu marked " + std::to_string(view_->GetMarkedCodes().size()) +
                    " counters; it offered: " + entries);
      steps_.push_back("portfolio commands: right click on two rows offered " + entries +
                       "; marked " + codes[0] + ", " + codes[1]);
      // This menu is filled but never shown; the entries are looked up by their ids, and the
      // labels serve the report.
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
      step_ = Step::kEditNotes;
      return State::kWaiting;
    }
    default:
      return State::kReady;
  }
}

// Writes the picture twice: with QV_SMOKE_ROAD_DIR set to /out/road it goes to /out/road and to
// /out/screenshots. Without the variable nothing is written and the run goes on. What is passed on
// is the window's rectangle on the screen, not the window, so a dialog lying over the frame can be
// pictured through the frame.
void SmokePortfolio::SavePicture(wxWindow& window, const std::string& name) {
  const char* road = std::getenv("QV_SMOKE_ROAD_DIR");
  if (!road || !*road) return;
  const std::filesystem::path folder(road);
  std::error_code ignored;
  for (const auto& into : {folder, folder.parent_path() / "screenshots"}) {
    std::filesystem::create_directories(into, ignored);
    save_window_picture_of_area(window.GetScreenRect(), (into / (name + ".png")).string());
  }
}

// Types a note through the dialog, reorders a counter by an Alt-drag and opens the related news.
// Gestures and their pictures are on separate ticks, so the event loop can paint in between.
// shown_ carries the window at hand from one tick to the next.
SmokePortfolio::State SmokePortfolio::StepGestures(std::chrono::steady_clock::time_point now) {
  namespace pc = qv2::portfolio_commands;
  constexpr unsigned kAltDrag = kit::ReportControl::kAltFlag | kit::ReportControl::kLeftButtonFlag;
  if (now > deadline_ + std::chrono::seconds(60))
    return Fail("the gestures stopped at step " + std::to_string(static_cast<int>(step_)) +
                " (code " + moved_code_ + ", focus on " + view_->GetFocusedCode() +
                ") after: " + (steps_.empty() ? std::string("nothing") : steps_.back()));
  kit::CommandBars* bars = view_->GetCommandBars();
  kit::ReportControl* control = view_->GetReport().GetControl();
  if (!bars || !control) return Fail("the portfolio has no command bars or grid");
  // Gives the middle of a row, counted from the first visible one. With rows 18 high, row 2 is at
  // y = 45 when the grid stands at the top and at y = 27 when it is scrolled by one row.
  const auto row_point = [control](int row) {
    return widget::CellPoint{
        20, (row - control->GetTopRow()) * control->GetRowHeight() + control->GetRowHeight() / 2};
  };
  // Rows are found by code, not by place, because the gestures change the order. A code that is
  // not in the grid gives an empty note, which reads as "not yet".
  const auto notes_of = [this](const std::string& code) {
    for (const auto& row : view_->GetModel().rows())
      if (widget::cell_value_as_text(row[pr::kCode]) == code)
        return widget::cell_value_as_text(row[pr::kNotes]);
    return std::string();
  };
  switch (step_) {
    case Step::kEditNotes:
      // Row 1 is where Move Down left the counter, so focusing it again brings moved_code_ back if
      // the focus has strayed.
      if (view_->GetFocusedCode() != moved_code_) {
        control->SelectRows({1});
        control->SetFocusedRow(1);
      }
      // The bar enables the button for the focused counter at idle time.
      if (!bars->IsButtonEnabled(pc::kEditNotes)) return State::kWaiting;
      // The dialog is modal: the click runs from the event loop, so that
      // these steps go on from the loop's timer while it is open.
      wxTheApp->CallAfter([bars] { bars->ClickButton(pc::kEditNotes); });
      step_ = Step::kNotesDialog;
      return State::kWaiting;
    case Step::kNotesDialog: {
      auto* dialog = [] {
        for (wxWindow* top : wxTopLevelWindows)
          if (auto* notes = dynamic_cast<qv2::CNotesDlg*>(top); notes && notes->IsShown())
            return notes;
        return static_cast<qv2::CNotesDlg*>(nullptr);
      }();
      if (!dialog) return State::kWaiting;
      auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(qv2::CNotesDlg::kNotesEdit));
      if (!edit) return Fail("the notes dialog has no edit");
      edit->SetFocus();
      edit->ChangeValue(wxString::FromUTF8(kNote));
      dialog->Raise();
      dialog->Refresh();
      dialog->Update();
      shown_ = dialog;
      steps_.push_back("portfolio notes: \"" + dialog->GetTitle().utf8_string() + "\" typed " +
                       kNote);
      step_at_ = now;
      step_ = Step::kNotesPicture;
      return State::kWaiting;
    }
    case Step::kNotesPicture: {
      if (now - step_at_ < std::chrono::milliseconds(300)) return State::kWaiting;
      SavePicture(frame_, "portfolio_notes");
      // The user's OK.
      wxWindow* ok = shown_->FindWindow(wxID_OK);
      if (!ok) return Fail("the notes dialog has no OK button");
      wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
      click.SetEventObject(ok);
      ok->ProcessWindowEvent(click);
      // The pointer must be cleared here: the dialog is on its way out, and kNewsWindow takes any
      // value left in shown_ for the news window it is looking for.
      shown_ = nullptr;
      step_ = Step::kNoteShown;
      return State::kWaiting;
    }
    case Step::kNoteShown: {
      auto watchlist =
          std::dynamic_pointer_cast<qv::channels::WatchlistChannel>(view_->GetChannel());
      if (notes_of(moved_code_) != kNote) return State::kWaiting;
      // The cell may take its time, but once it shows the note the channel must hold it too,
      // without a further wait; otherwise the note would be no more than text in the grid.
      if (!watchlist || watchlist->get_counter_note(moved_code_) != kNote)
        return Fail("the note of " + moved_code_ + " shows but the list does not hold it");
      steps_.push_back("portfolio notes: OK, the Notes cell of " + moved_code_ + " shows " + kNote);
      // The grid scrolled sideways to its "Notes" column, as the user
      // looks for the note, for a picture of the cell.
      const auto& order = control->GetColumnOrder();
      int place = -1;
      for (std::size_t i = 0; i < order.size(); ++i)
        if (const auto* column = control->GetColumn(order[i]); column && column->item == pr::kNotes)
          place = static_cast<int>(i);
      if (place < 0) return Fail("the grid has no \"Notes\" column");
      // Leaves up to four scrolling columns to the left of the notes. With the column at place 12
      // and two frozen columns the grid scrolls to 6; at place 5 the sum is -1 and is held at 0.
      control->SetLeftColumn(std::max(0, place - control->GetFrozenColumns() - 4));
      control->Update();
      step_at_ = now;
      step_ = Step::kNoteCellPicture;
      return State::kWaiting;
    }
    case Step::kNoteCellPicture:
      if (now - step_at_ < std::chrono::milliseconds(300)) return State::kWaiting;
      SavePicture(frame_, "portfolio_notes_cell");
      control->SetLeftColumn(0);
      // Alt held, the first row dragged over the third.
      rows_before_ = view_->GetChannel()->contents().size();
      if (rows_before_ < 3) return Fail("the portfolio has fewer than three counters to reorder");
      moved_code_ = view_->GetChannel()->contents()[0];
      // The view's own mouse handlers are called, so the real pointer plays no part and the drag
      // stays open across ticks. It ends with on_left_button_up in kAltPicture, which must use the
      // same flags and the same row.
      view_->on_left_button_down(kAltDrag, row_point(0));
      view_->on_mouse_move(kAltDrag, row_point(2));
      step_ = Step::kAltDrag;
      return State::kWaiting;
    case Step::kAltDrag:
      if (view_->GetDropMarker().IsEmpty() || view_->GetDragSourceRow() != 0)
        return Fail("the Alt-drag from the first row drew no line over the third");
      frame_.Raise();
      frame_.Refresh();
      frame_.Update();
      step_at_ = now;
      step_ = Step::kAltPicture;
      return State::kWaiting;
    case Step::kAltPicture:
      if (now - step_at_ < std::chrono::milliseconds(300)) return State::kWaiting;
      SavePicture(frame_, "portfolio_alt_reorder");
      steps_.push_back("portfolio gestures: Alt-drag of " + moved_code_ +
                       " drew the red line over row 3");
      view_->on_left_button_up(kAltDrag, row_point(2));
      step_ = Step::kAltDropped;
      return State::kWaiting;
    case Step::kAltDropped: {
      // Dragging A over C in A, B, C, D has to give B, C, A, D, so the counter is expected at
      // index 2.
      if (!MovedCodeStandsAt(2)) return State::kWaiting;
      if (!view_->GetDropMarker().IsEmpty()) return Fail("the red line stayed after the drop");
      steps_.push_back("portfolio gestures: the drop took " + moved_code_ +
                       " to the third place, the focus followed");
      if (!bars->IsButtonEnabled(pc::kRelatedNews)) return State::kWaiting;
      bars->ClickButton(pc::kRelatedNews);
      step_at_ = now;
      step_ = Step::kNewsWindow;
      return State::kWaiting;
    }
    case Step::kNewsWindow: {
      // The news window is known by its title alone, built from the channel's caption; it is
      // searched for at each tick until one with that title is shown.
      const std::string title = view_->GetChannel()->caption() + " - Related News";
      for (wxWindow* top : wxTopLevelWindows)
        if (top->IsShown() && top->GetLabel().utf8_string() == title) shown_ = top;
      if (!shown_) return State::kWaiting;
      shown_->Raise();
      steps_.push_back("portfolio pages: Related News opened \"" + title + "\"");
      step_at_ = now;
      step_ = Step::kNewsPicture;
      return State::kWaiting;
    }
    case Step::kNewsPicture:
      // A moment for the page to load.
      if (now - step_at_ < std::chrono::milliseconds(1500)) return State::kWaiting;
      SavePicture(*shown_, "portfolio_related_news");
      shown_ = nullptr;
      control->SelectRows({1});
      step_ = Step::kDone;
      return State::kReady;
    default:
      return State::kReady;
  }
}

// A missing list and an empty one both give 0, so the steps can wait for "some rows" without
// asking whether the panel exists yet. PieSlices() does the same for the chart.
std::size_t SmokePortfolio::HistoryRows() const {
  const auto* list = view_->GetHistoryList();
  return list ? list->GetModel().row_count() : 0;
}

std::size_t SmokePortfolio::PieSlices() const {
  const auto* pie = view_->GetAllocationChart();
  return pie ? pie->slices().size() : 0;
}

// Answers 1 for validated, 0 for not validated and -1 when no row has this id. The id is used
// because row numbers shift when a transaction goes. A missing list gives -1 too, so the removal
// step also checks the row count.
int SmokePortfolio::Validation(std::int64_t id) const {
  namespace th = qv2::transaction_history;
  const auto* list = view_->GetHistoryList();
  if (!list) return -1;
  for (const auto& row : list->GetModel().rows())
    if (widget::cell_value_as_int64(row[th::kId]) == id)
      return widget::cell_value_as_bool(row[th::kValidated]) ? 1 : 0;
  return -1;
}

// Walks through the portfolio view: the history follows the focus, a validation is flipped and put
// back, a transaction is removed, and the panels go and come back with the mode. A restored
// portfolio joins at kPortfolioAgain and so skips the changes to its transactions.
SmokePortfolio::State SmokePortfolio::StepViewMode(std::chrono::steady_clock::time_point now) {
  namespace th = qv2::transaction_history;
  if (now > deadline_ + std::chrono::seconds(30))
    return Fail("the view mode round stopped at step " + std::to_string(static_cast<int>(step_)) +
                " (mode " + std::to_string(view_->GetViewMode()) + ", " +
                std::to_string(HistoryRows()) + " history rows, " + std::to_string(PieSlices()) +
                " slices) after: " + (steps_.empty() ? std::string("nothing") : steps_.back()));
  // Read afresh at each tick, because switching the mode takes the history panel away and makes it
  // again.
  auto* list = view_->GetHistoryList();
  switch (step_) {
    case Step::kPortfolioView:
      Choose(qv2::CPortfolioFolderView::kPortfolioView);
      if (view_->GetViewMode() != qv2::CPortfolioFolderView::kPortfolioView)
        return Fail("\"Portfolio View\" in the view combo changed no mode");
      // A counter that holds shares is picked because the next step waits for a history with at
      // least one transaction and a pie with at least one slice.
      history_code_ = FocusHolding(0);
      if (history_code_.empty()) return Fail("no counter of \"" + name_ + "\" holds shares");
      step_ = Step::kFirstHistory;
      return State::kWaiting;
    case Step::kFirstHistory:
      // The code is compared as well as the row count, so that rows still standing from another
      // counter are not taken for this one's.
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
      worked_id_ = widget::cell_value_as_int64(newest[th::kId]);
      worked_validation_ = widget::cell_value_as_bool(newest[th::kValidated]) ? 1 : 0;
      // Kept for the removal step, which expects exactly one row fewer.
      rows_before_ = HistoryRows();
      // The user's click in the row's "Validated" box.
      list->OnReportCheck(0, th::kValidated);
      step_ = Step::kValidated;
      return State::kWaiting;
    }
    case Step::kValidated:
      if (Validation(worked_id_) != 1 - worked_validation_) return State::kWaiting;
      // The menu command undoes the click: a transaction that was validated (1) went to 0 and is
      // validated again, and one that was not (0) went to 1 and is invalidated.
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
      if (Validation(worked_id_) != -1 || HistoryRows() + 1 != rows_before_) return State::kWaiting;
      steps_.push_back("portfolio view: validation flipped and back on the server, transaction " +
                       std::to_string(worked_id_) + " removed, " + std::to_string(HistoryRows()) +
                       " left");
      Choose(qv2::CPortfolioFolderView::kQuoteView);
      // The panels and the summary row must be gone as soon as Choose() returns; nothing is waited
      // for here.
      if (view_->GetHistoryPanel() || view_->GetAllocationPanel() ||
          view_->GetReport().IsSummaryRowShown())
        return Fail("\"Quote View\" left the panels or the summary row");
      steps_.push_back("portfolio view: quote view without panels");
      Choose(qv2::CPortfolioFolderView::kPortfolioView);
      step_ = Step::kPortfolioAgain;
      return State::kWaiting;
    case Step::kPortfolioAgain:
      if (view_->GetViewMode() != qv2::CPortfolioFolderView::kPortfolioView || !list ||
          PieSlices() == 0)
        return State::kWaiting;
      // A restored view has no focused row yet: the user picks a holding.
      if (list->GetCode().empty()) {
        if (FocusHolding(0).empty()) return State::kWaiting;
      }
      // Asked again after the focus was set, since the list may take the new code later; the next
      // tick then looks once more.
      if (list->GetCode().empty() || HistoryRows() == 0) return State::kWaiting;
      steps_.push_back(std::string(round_ == Round::kRestored ? "restored portfolio " + name_ + ": "
                                                              : "portfolio view: again, ") +
                       "Portfolio View, history of " + list->GetCode() + " (" +
                       std::to_string(HistoryRows()) + " transactions), pie of " +
                       std::to_string(PieSlices()) + " slices");
      // From here moved_at_ no longer stands for the market's first move but for the start of the
      // settling time that kDone waits out.
      moved_at_ = now;
      step_ = Step::kDone;
      if (round_ == Round::kViewMode) {
        // The history's group folded by a click on its caption row, as the
        // user folds it.
        kit::ReportControl* control = list->GetControl();
        const wxRect caption = control ? control->GetCellRect(0, control->GetShownTreeColumn())
                                       : wxRect();
        // Row 0 has to be the group's caption and be visible, or the click below would land on a
        // transaction or on nothing.
        if (!control || !control->IsGroupByRow(0) || caption.IsEmpty())
          return Fail("the history of " + list->GetCode() + " shows no group caption row");
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.SetPosition(caption.GetPosition() + wxPoint(30, caption.height / 2));
        down.SetEventObject(control->GetBody());
        control->GetBody()->ProcessWindowEvent(down);
        // The caption's text at the moment of folding; kHistoryFolded waits for it to differ,
        // which shows that a new price has reached the group.
        folded_group_ = widget::cell_value_as_text(list->GetModel().get_row(0)[th::kGroup]);
        folded_at_ = now;
        step_ = Step::kHistoryFolded;
      }
      return State::kWaiting;
    case Step::kHistoryFolded: {
      // The live price moves the proceeds the caption row shows; the group
      // stays folded.
      kit::ReportControl* control = list ? list->GetControl() : nullptr;
      if (!control) return Fail("the history went away while its group was folded");
      // A folded group shows no data records, so one record here means it has opened. This comes
      // before the text is compared, so a changed caption passes only with the group still folded.
      if (!control->GetDataRecords().empty())
        return Fail("the folded group of the history of " + list->GetCode() +
                    " opened again as its caption changed");
      const std::string group = widget::cell_value_as_text(list->GetModel().get_row(0)[th::kGroup]);
      if (group == folded_group_) {
        // Without a price move the check proves nothing, so a caption that stays the same for 40 s
        // is a failure and not a pass.
        if (now - folded_at_ < std::chrono::seconds(40)) return State::kWaiting;
        return Fail("the price of " + list->GetCode() + " did not move the history's proceeds in 40 s");
      }
      steps_.push_back("portfolio view: the history's folded group stayed folded as the price moved its proceeds");
      moved_at_ = now;
      step_ = Step::kDone;
      return State::kWaiting;
    }
    case Step::kDone:
      return now - moved_at_ >= kSettle ? State::kReady : State::kWaiting;
    default:
      return State::kWaiting;
  }
}

// Can be asked for at any stage: without a view it says "none", and otherwise it gives the
// counters so far, the rows in the model's order, the summary and one line for each entry of
// steps_.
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
  // The vector is given its full size first, because the open gain is read from it by index after
  // the view has filled it.
  std::vector<widget::CellValue> summary(pr::kCellCount);
  view_->FillSummaryRow(summary);
  out << "\nsummary P/L, Unrealized: "
      << format_number(widget::cell_value_as_double(summary[pr::kOpenGain]), 2);
  for (const std::string& step : steps_) out << "\n" << step;
  return out.str();
}
