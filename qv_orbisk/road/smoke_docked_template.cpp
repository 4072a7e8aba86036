/*
 * Drives a docked stock frame through a saved template and checks that it still follows a channel
 * list and its own caption. Repeated calls to Check() move a step counter forward, one step at
 * most per call, and the caller goes on calling while the answer is kWaiting. In between, the
 * application can handle the double-click, the data and the typing that a step set off. The codes
 * picked and typed, the deadline and the texts for the outcome are kept in members from one call
 * to the next.
 */
#include "qv_orbisk/road/smoke_docked_template.h"

#include <wx/timer.h>

#include "kit/wx/report_control.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/stock_summary_view.h"
#include "qv_orbisk/panels/panelet_frames.h"
#include "qv_orbisk/panels/ui/frame_wnd.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/shell/ui/main_frame.h"

namespace {

// The first window below `root` of the type that `accept` takes.
template <class T, class Accept>
T* FindBelow(wxWindow& root, const Accept& accept) {
  // Depth first: a child is tested before its own children, and those before its next sibling.
  // `root` itself is not tested.
  for (wxWindow* child : root.GetChildren()) {
    if (auto* found = dynamic_cast<T*>(child); found && accept(*found)) return found;
    if (T* found = FindBelow<T>(*child, accept)) return found;
  }
  return nullptr;
}

}  // namespace

// One deadline for the whole run, not one per step: with a limit of 30 seconds, a list that takes
// 25 to show rows leaves 5 for the steps after it.
SmokeDockedTemplate::SmokeDockedTemplate(COrbiskMainFrame& frame, std::chrono::seconds limit)
    : frame_(frame), deadline_(std::chrono::steady_clock::now() + limit) {}

SmokeDockedTemplate::~SmokeDockedTemplate() = default;

// Ends the run. The problem must not be empty, as Check() tells a failed run from a finished one
// by that text alone.
SmokeDockedTemplate::State SmokeDockedTemplate::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
}

// Looked up again on every Check(), so no pointer to the frame is held between calls. Null when
// the pane is missing or holds another kind of container.
GeneralStockFrame* SmokeDockedTemplate::DockedFrame() const {
  PaneletPtr panelet = frame_.get_panelet(COrbiskMainFrame::kStockFramePane);
  return panelet ? dynamic_cast<GeneralStockFrame*>(panelet->nested_container()) : nullptr;
}

qv2::CChannelListView* SmokeDockedTemplate::OpenList() {
  for (qv::channels::ChannelFrame* window :
       qv::channels::CChannelManager::instance().open_windows()) {
    auto* list = dynamic_cast<qv2::CChannelListView*>(window);
    kit::ReportControl* control = list ? list->GetReport().GetControl() : nullptr;
    // At least two rows, because the steps need a row with another code than the one the frame
    // shows.
    if (control && control->GetRowCount() > 1) return list;
  }
  return nullptr;
}

SmokeDockedTemplate::State SmokeDockedTemplate::Check() {
  // A finished run keeps giving the same answer, even if the docked frame has gone since.
  if (step_ == Step::kDone) return problem_.empty() ? State::kFollowed : State::kFailed;
  GeneralStockFrame* docked = DockedFrame();
  if (!docked) return Fail("the main frame has no docked stock frame");
  const bool late = std::chrono::steady_clock::now() > deadline_;
  switch (step_) {
    case Step::kApply: {
      // Kept under a name of its own, then chosen from the "Template" menu.
      TemplateList kept(GeneralStockFrame::kKind);
      CTemplateGroupHelper helper(&kept, std::string(), get_template_extension());
      if (!helper.SaveAs(docked, kTemplateName)) return Fail("the frame was not kept as a template");
      TemplateList list(GeneralStockFrame::kKind);
      docked->GetTemplateGroup(list);
      for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (list.items[i]->GetName() != kTemplateName) continue;
        // The menu entry is the position in this very list, so the same list goes to
        // RunTemplateCommand: the template at index 2 is entry kFirstTemplateEntry + 2.
        const int entry = InteractiveFrame::kFirstTemplateEntry + static_cast<int>(i);
        if (!docked->RunTemplateCommand(entry, list)) return Fail("the template menu took no entry");
        step_ = Step::kPick;
        return State::kWaiting;
      }
      return Fail("the template menu does not list \"" + std::string(kTemplateName) + "\"");
    }
    case Step::kPick: {
      qv2::CChannelListView* list = OpenList();
      if (!list) return late ? Fail("no channel list shows rows") : State::kWaiting;
      kit::ReportControl& control = *list->GetReport().GetControl();
      const qv2::LinkableObserver* caption = docked->GetCaptionObserver();
      const std::string shown = caption ? caption->code() : std::string();
      // A row whose code the frame does not show yet, double-clicked.
      for (int row = 0; row < control.GetRowCount(); ++row) {
        const auto codes = list->GetCodesOfRows({row});
        // Rows without a code are passed over, as is the code already shown, which would make the
        // next step succeed without any following.
        if (codes.empty() || codes.front().empty() || codes.front() == shown) continue;
        picked_ = codes.front();
        if (control.on_double_click) control.on_double_click(row, 0);
        step_ = Step::kFollow;
        return State::kWaiting;
      }
      return Fail("the list has no row of another code than " + shown);
    }
    case Step::kFollow: {
      const qv2::LinkableObserver* caption = docked->GetCaptionObserver();
      const std::string shown = caption ? caption->code() : std::string();
      // The caption may change some calls after the double-click, so a mismatch is a failure only
      // once the deadline has passed.
      if (shown != picked_) {
        if (!late) return State::kWaiting;
        return Fail("the docked stock frame shows " + (shown.empty() ? "no code" : shown) +
                    " after its template, not " + picked_ + " double-clicked in the list");
      }
      // The reported milliseconds count from here, when the caption was seen to follow, not from
      // the double-click.
      followed_ = std::chrono::steady_clock::now();
      step_ = Step::kFilled;
      return State::kWaiting;
    }
    case Step::kFilled: {
      // Its panels show the code's price and trades as the data cache hands
      // them what it holds, at its next tick: the picture shows them filled.
      wxWindow* window = docked->get_wnd();
      const CStockSummaryViewBase* price =
          window ? FindBelow<CStockSummaryViewBase>(*window, [](auto&) { return true; }) : nullptr;
      const kit::ReportControl* trades =
          window ? FindBelow<kit::ReportControl>(
                       *window, [](const kit::ReportControl& c) { return c.GetLabel() == "Time & Sales"; })
                 : nullptr;
      const bool priced = price && price->has_values();
      const bool traded = trades && trades->GetRecordCount() > 0;
      if (!priced || !traded) {
        if (!late) return State::kWaiting;
        // When both are missing, the price line is the one named.
        return Fail("the docked stock frame shows " + picked_ + " without " +
                    (priced ? "trades in its Time & Sales" : "its price line"));
      }
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - followed_);
      report_ = "docked stock frame: template \"" + std::string(kTemplateName) +
                "\" applied, follows " + picked_ + " from the list, priced with its trades after " +
                std::to_string(waited.count()) + " ms";
      step_ = Step::kType;
      return State::kWaiting;
    }
    case Step::kType: {
      // Another row's code, typed as a user types it.
      qv2::CChannelListView* list = OpenList();
      kit::ReportControl* control = list ? list->GetReport().GetControl() : nullptr;
      // Stops at the first row that fits: if the rows hold A, B and C and A was picked, B is
      // typed. With no list open the loop is skipped and the step fails below.
      for (int row = 0; control && row < control->GetRowCount() && typed_.empty(); ++row) {
        const auto codes = list->GetCodesOfRows({row});
        if (!codes.empty() && !codes.front().empty() && codes.front() != picked_)
          typed_ = codes.front();
      }
      if (typed_.empty()) return Fail("the list has no row of another code than " + picked_);
      typing_ = frame_wnd_detail::TypeCaptionCode(*docked, typed_, typing_pending_, typing_fault_);
      if (!typing_) return Fail("the docked stock frame has no caption to type into");
      step_ = Step::kTyped;
      return State::kWaiting;
    }
    case Step::kTyped: {
      // The pending count is looked at before the fault, so a fault is reported once nothing is
      // left pending.
      if (typing_pending_ > 0) return State::kWaiting;
      if (!typing_fault_.empty()) return Fail("the docked stock frame after its template: " + typing_fault_);
      report_ += ", then " + typed_ + " typed into its caption";
      step_ = Step::kDone;
      return State::kFollowed;
    }
    case Step::kDone:
      break;
  }
  return State::kWaiting;
}
