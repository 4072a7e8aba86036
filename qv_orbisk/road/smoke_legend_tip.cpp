/*
 * Drives the pointer onto a legend button, waits for its balloon, pictures it, moves the pointer
 * off again and checks that the balloon goes. Check() is a state machine: each call does one small
 * piece of work and returns, so that the event loop can run between the pointer's steps. The
 * button is looked up afresh at each call, while the two pointer places, on_ and off_, are fixed
 * once at the start. since_ restarts after each journey of the pointer and so times the wait that
 * follows it.
 */
#include "qv_orbisk/road/smoke_legend_tip.h"

#include <functional>
#include <utility>

#include <wx/uiaction.h>

#include "qv_orbisk/panels/ui/tooltip_wnd.h"
#include "qv_orbisk/road/road_run.h"

namespace {

constexpr int kSteps = 8;      // the pointer's steps onto the button and off it
constexpr int kApproach = 80;   // pixels left of the button the pointer comes from

std::string Where(const wxRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) +
         "x" + std::to_string(rect.height);
}

}  // namespace

SmokeLegendTip::SmokeLegendTip(wxWindow& window, std::string road_dir, std::chrono::seconds limit)
    : window_(&window), road_dir_(std::move(road_dir)), limit_(limit),
      since_(std::chrono::steady_clock::now()) {}

// kDone makes the failure stick: later Check() calls find problem_ filled and answer kFailed
// again.
SmokeLegendTip::State SmokeLegendTip::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
}

TooltipWndBase<LegendIconButton>* SmokeLegendTip::Button() const {
  if (!window_) return nullptr;
  // The search goes depth first and takes the first button that is on the screen and already has
  // tooltip text. std::function lets the lambda call itself.
  std::function<TooltipWndBase<LegendIconButton>*(wxWindow&)> find =
      [&](wxWindow& at) -> TooltipWndBase<LegendIconButton>* {
    auto* button = dynamic_cast<TooltipWndBase<LegendIconButton>*>(&at);
    if (button && button->IsShownOnScreen() && !button->tooltip.GetContent().empty()) return button;
    for (wxWindow* child : at.GetChildren())
      if (auto* found = find(*child)) return found;
    return nullptr;
  };
  return find(*window_);
}

void SmokeLegendTip::MovePointer(const wxPoint& from, const wxPoint& to, Step next) {
  // One step a tick, as a hand moves the pointer.
  ++moves_;
  // With 80 pixels in 8 steps each tick moves 10: on the way in, the third call stands at off_ +
  // 30 and the eighth exactly on the target.
  wxUIActionSimulator().MouseMove(from + (to - from) * moves_ / kSteps);
  if (moves_ < kSteps) return;
  moves_ = 0;
  since_ = std::chrono::steady_clock::now();
  step_ = next;
}

SmokeLegendTip::State SmokeLegendTip::Check() {
  if (step_ == Step::kDone) return problem_.empty() ? State::kShown : State::kFailed;
  const bool late = std::chrono::steady_clock::now() - since_ > limit_;
  TooltipWndBase<LegendIconButton>* button = Button();
  // The button may be missing only while the run still looks for it; once the pointer is under
  // way, its loss fails the run at once.
  if (!button)
    return late || step_ != Step::kFind ? Fail("the window has no legend button with a tooltip")
                                        : State::kWaiting;
  wxWindow* top = wxGetTopLevelParent(button);
  switch (step_) {
    case Step::kFind:
      if (top) top->Raise();
      on_ = button->GetScreenRect().GetPosition() + button->GetSize() / 2;
      off_ = on_ - wxPoint(kApproach, 0);
      wxUIActionSimulator().MouseMove(off_);
      step_ = Step::kMoveIn;
      return State::kWaiting;
    case Step::kMoveIn:
      MovePointer(off_, on_, Step::kShown);
      return State::kWaiting;
    case Step::kShown: {
      const wxRect balloon = button->tooltip.GetBalloonRect();
      if (balloon.IsEmpty())
        return late ? Fail("resting on the legend button showed no balloon") : State::kWaiting;
      report_ = "legend tooltip: \"" + button->tooltip.GetContent().title + "\" at " +
                Where(balloon) + " beside the button at " + Where(button->GetScreenRect());
      if (top) save_road_picture_in(road_dir_, top->GetScreenRect().Union(balloon), "legend-tooltip.png");
      step_ = Step::kMoveOut;
      return State::kWaiting;
    }
    case Step::kMoveOut:
      MovePointer(on_, off_, Step::kGone);
      return State::kWaiting;
    case Step::kGone:
      if (button->tooltip.IsShown()) {
        if (std::chrono::steady_clock::now() - since_ < std::chrono::seconds(3)) return State::kWaiting;
        const wxRect balloon = button->tooltip.GetBalloonRect();
        if (top)
          save_road_picture_in(road_dir_, top->GetScreenRect().Union(balloon), "legend-tooltip-stays.png");
        return Fail("with the pointer off the legend button the balloon stays at " + Where(balloon));
      }
      report_ += ", gone once the pointer left";
      step_ = Step::kDone;
      return State::kShown;
    case Step::kDone:
      break;
  }
  return State::kWaiting;
}
