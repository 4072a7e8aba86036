/*
 * Types a text into the toolbar's search box, presses Enter and checks that the quick search list
 * ends up showing exactly the chosen counter with a price. Check() is called again and again and
 * moves through the steps: wait for instruments, type, inspect the drop-down and press Enter, wait
 * for the choice, wait for the list. The choice itself arrives between those calls through an
 * event bound on the frame, which leaves the code for the later steps to compare. One deadline,
 * set at construction, covers all the waits.
 */
#include "qv_orbisk/road/smoke_search.h"

#include <string>
#include <vector>

#include <wx/textctrl.h>

#include "kit/wx/grid_combo_ctrl.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/inst_row_observer.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/widgets/cell_value.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "qv_orbisk/shell/ui/main_frame.h"

SmokeSearch::SmokeSearch(COrbiskMainFrame& frame, std::string text, std::chrono::seconds limit)
    : frame_(frame), text_(std::move(text)), deadline_(std::chrono::steady_clock::now() + limit) {
  // Bound after the frame's own handler, so heard first; passed on to it.
  frame_.Bind(kit::EVT_GRID_COMBO_CHOICE, &SmokeSearch::OnChoice, this);
}

// The frame keeps a pointer to this object in its handler table, so the binding has to go before
// the object does. The frame must therefore outlive the search.
SmokeSearch::~SmokeSearch() { frame_.Unbind(kit::EVT_GRID_COMBO_CHOICE, &SmokeSearch::OnChoice, this); }

void SmokeSearch::OnChoice(kit::GridComboChoiceEvent& event) {
  // Without Skip() the event would stop here and the frame's own handler, which is asked later,
  // would never hear of the choice.
  event.Skip();
  code_ = event.GetValue();
}

// Gives the codes of the list's rows, separated by spaces, with " (no price)" after a code whose
// last price is empty or "-". Two rows might read "A1 B2 (no price)". Without an open quick search
// list or its grid the result is empty.
std::string SmokeSearch::QuickSearchRows() const {
  for (qv::channels::ChannelFrame* window :
       qv::channels::CChannelManager::instance().open_windows()) {
    if (window->code() != qv::channels::kQuickSearchCode) continue;
    auto* list = dynamic_cast<qv2::CChannelListView*>(window);
    kit::ReportControl* control = list ? list->GetReport().GetControl() : nullptr;
    if (!control) return {};
    std::string shown;
    for (int row = 0; row < control->GetRowCount(); ++row) {
      const kit::ReportRecord* record = control->GetRowRecord(row);
      const std::string last = record ? record->GetCaption(qv2::kLastCell) : std::string();
      for (const std::string& code : list->GetCodesOfRows({row})) {
        shown += (shown.empty() ? "" : " ") + code;
        if (last.empty() || last == "-") shown += " (no price)";
      }
    }
    return shown;
  }
  return {};
}

// Moving to kDone makes the failure final: later calls of Check() find problem_ filled and return
// kFailed again.
SmokeSearch::State SmokeSearch::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
}

// Returns what is wrong with the drop-down, or an empty string. Each row must name its market, and
// if the focused name is also listed in the home market, the first of the configured markets, the
// focus must be on a home market row. Along the way rows_ is refilled with up to five rows.
std::string SmokeSearch::CheckRows(const qv2::CPopupReportCtrl& list) {
  using Popup = qv2::CPopupReportCtrl;
  const std::vector<MarketInfo> markets = MarketSettings::instance().get_markets();
  const std::string home = markets.empty() ? std::string() : markets.front().get_short_name();
  const auto text = [](const auto& row, int cell) { return widget::cell_value_as_text(row[cell]); };
  const std::string focused = list.GetFocusedCode();
  std::string focused_name, focused_market, home_code;
  rows_.clear();
  const auto& rows = list.GetModel().rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const std::string market = text(row, Popup::kMarket), code = text(row, Popup::kCode);
    if (i < 5) rows_ += (i ? "; " : "") + market + " " + text(row, Popup::kShortName) + " " + code;
    if (market.empty()) return "the drop-down's row " + code + " names no market";
    if (code == focused) {
      focused_name = text(row, Popup::kShortName);
      focused_market = market;
    }
  }
  // A second pass is needed because the focused row may come after its namesake in the home
  // market, and its name is known only when the first pass is over.
  for (const auto& row : rows)
    if (text(row, Popup::kMarket) == home && text(row, Popup::kShortName) == focused_name)
      home_code = text(row, Popup::kCode);
  // With home market "AA", a focused "BB" row named X fails if an "AA" row named X exists. If
  // there is none, the "BB" row is accepted.
  if (!home_code.empty() && focused_market != home)
    return "Enter would take " + focused + " (" + focused_market + "), not the home market's " +
           home_code;
  return {};
}

SmokeSearch::State SmokeSearch::Check() {
  if (step_ == Step::kDone) return problem_.empty() ? State::kChosen : State::kFailed;
  qv2::CCounterSearchCombo* combo = frame_.search_combo();
  if (!combo) return Fail("the toolbar has no search box");
  const bool late = std::chrono::steady_clock::now() > deadline_;
  switch (step_) {
    case Step::kWaitForList:
      if (combo->GetPopupList().GetModel().row_count() == 0) {
        return late ? Fail("the search box listed no instruments") : State::kWaiting;
      }
      // As typed: the box's text changes, and with it the drop-down.
      combo->GetTextCtrl()->SetFocus();
      combo->GetTextCtrl()->SetValue(wxString::FromUTF8(text_));
      typed_at_ = std::chrono::steady_clock::now();
      step_ = Step::kTyped;
      return State::kWaiting;
    case Step::kTyped: {
      qv2::CPopupReportCtrl& list = combo->GetPopupList();
      // Queued changes are applied first, so that the row count and focus read below belong to the
      // text just typed.
      list.ApplyPendingChanges();
      if (list.GetModel().row_count() == 0) return Fail("nothing matches \"" + text_ + "\"");
      if (list.GetFocusedCode().empty()) {
        // No focus yet is given time, whereas an empty drop-down fails at once, whatever the
        // deadline.
        if (late) return Fail("the drop-down focused no match");
        // A window that opened by itself meanwhile (an announcement's pop-up)
        // can take the keyboard and close the drop-down: as a user would,
        // the run goes back into the box and types again.
        if (std::chrono::steady_clock::now() - typed_at_ > std::chrono::seconds(1))
          step_ = Step::kWaitForList;
        return State::kWaiting;
      }
      // Checked before Enter is sent, because Enter takes the focused row.
      if (std::string wrong = CheckRows(list); !wrong.empty()) return Fail(std::move(wrong));
      wxKeyEvent enter(wxEVT_KEY_DOWN);
      enter.m_keyCode = WXK_RETURN;
      enter.SetEventObject(combo->GetTextCtrl());
      combo->GetTextCtrl()->GetEventHandler()->ProcessEvent(enter);
      step_ = Step::kEntered;
      return State::kWaiting;
    }
    case Step::kEntered:
      // code_ is filled by OnChoice(), which may run during the Enter event or later.
      if (code_.empty()) return late ? Fail("Enter chose nothing") : State::kWaiting;
      step_ = Step::kListed;
      return State::kWaiting;
    case Step::kListed: {
      // What the user looks at: the quick search list with the chosen row.
      const std::string shown = QuickSearchRows();
      // The whole text has to equal the code, so a second row or a missing price keeps the wait
      // going: "A1 (no price)" is not "A1". Once the deadline has passed, the difference goes into
      // the problem text.
      if (shown != code_) {
        if (!late) return State::kWaiting;
        return Fail("the quick search list shows " + (shown.empty() ? "no row" : shown) +
                    ", not " + code_);
      }
      step_ = Step::kDone;
      return State::kChosen;
    }
    case Step::kDone:
      break;
  }
  return State::kWaiting;
}
