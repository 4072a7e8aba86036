#include "qv_orbisk/road/smoke_search.h"

#include <wx/textctrl.h>

#include "kit/wx/grid_combo_ctrl.h"
#include "kit/wx/report_control.h"
#include "qv_orbisk/channels/channel_catalogue.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/inst_row_observer.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "qv_orbisk/shell/ui/main_frame.h"

SmokeSearch::SmokeSearch(COrbiskMainFrame& frame, std::string text, std::chrono::seconds limit)
    : frame_(frame), text_(std::move(text)), deadline_(std::chrono::steady_clock::now() + limit) {
  // Bound after the frame's own handler, so heard first; passed on to it.
  frame_.Bind(kit::EVT_GRID_COMBO_CHOICE, &SmokeSearch::OnChoice, this);
}

SmokeSearch::~SmokeSearch() { frame_.Unbind(kit::EVT_GRID_COMBO_CHOICE, &SmokeSearch::OnChoice, this); }

void SmokeSearch::OnChoice(kit::GridComboChoiceEvent& event) {
  event.Skip();
  code_ = event.GetValue();
}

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

SmokeSearch::State SmokeSearch::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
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
      list.ApplyPendingChanges();
      if (list.GetModel().row_count() == 0) return Fail("nothing matches \"" + text_ + "\"");
      if (list.GetFocusedCode().empty()) {
        if (late) return Fail("the drop-down focused no match");
        // A window that opened by itself meanwhile (an announcement's pop-up)
        // can take the keyboard and close the drop-down: as a user would,
        // the run goes back into the box and types again.
        if (std::chrono::steady_clock::now() - typed_at_ > std::chrono::seconds(1))
          step_ = Step::kWaitForList;
        return State::kWaiting;
      }
      wxKeyEvent enter(wxEVT_KEY_DOWN);
      enter.m_keyCode = WXK_RETURN;
      enter.SetEventObject(combo->GetTextCtrl());
      combo->GetTextCtrl()->GetEventHandler()->ProcessEvent(enter);
      step_ = Step::kEntered;
      return State::kWaiting;
    }
    case Step::kEntered:
      if (code_.empty()) return late ? Fail("Enter chose nothing") : State::kWaiting;
      step_ = Step::kListed;
      return State::kWaiting;
    case Step::kListed: {
      // What the user looks at: the quick search list with the chosen row.
      const std::string shown = QuickSearchRows();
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
