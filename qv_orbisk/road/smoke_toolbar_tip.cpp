/*
 * Moves the real pointer over two toolbar buttons and checks which tooltip is up and where. Check
 * takes both buttons' middles and texts first, rests on one, steps across to the other, and
 * finally leaves the window. The tooltip is read once at the start of a tick, before that tick's
 * pointer moves, so the effect of a move is judged on a later tick. since_ restarts whenever a new
 * wait begins after the crossing.
 */
#include "qv_orbisk/road/smoke_toolbar_tip.h"

#include <optional>
#include <utility>

#include <wx/aui/auibar.h>
#include <wx/uiaction.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/part_tooltip.h"
#include "qv_orbisk/road/road_run.h"
#include "qv_orbisk/shell/ui/main_frame.h"

namespace {
constexpr int kSteps = 12;  // the pointer's steps from one button to the other
}  // namespace

SmokeToolbarTip::SmokeToolbarTip(COrbiskMainFrame& frame, int first, int second,
                                 std::string road_dir, std::chrono::seconds limit)
    : frame_(frame), first_(first), second_(second), road_dir_(std::move(road_dir)),
      limit_(limit), since_(std::chrono::steady_clock::now()) {}

SmokeToolbarTip::State SmokeToolbarTip::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
}

// False also stands for a button with an empty rectangle or no help text, since either would leave
// nothing to rest on or to compare. The outputs are fit for use only when it returns true.
bool SmokeToolbarTip::Button(int command, wxPoint& middle, std::string& tip) const {
  wxAuiToolBar* bar = nullptr;
  wxAuiToolBarItem* item = frame_.command_bars().FindButton(command, &bar);
  if (!item || !bar) return false;
  const wxRect place = bar->GetToolRect(command);
  if (place.IsEmpty()) return false;
  // The tool's rectangle is in the bar's own coordinates, while the simulated pointer needs screen
  // ones.
  middle = bar->ClientToScreen(place.GetPosition() + place.GetSize() / 2);
  tip = item->GetShortHelp().utf8_string();
  return !tip.empty();
}

SmokeToolbarTip::State SmokeToolbarTip::Check() {
  if (step_ == Step::kDone) return problem_.empty() ? State::kShown : State::kFailed;
  // The waits for the second tooltip and for its going each get the full limit, because since_ is
  // reset before them. The steps of the crossing are not timed.
  const bool late = std::chrono::steady_clock::now() - since_ > limit_;
  const std::optional<kit::ShownToolTip> tip = kit::FindShownToolTip();
  const auto describe = [&] {
    return tip ? "\"" + tip->text + "\" at x " + std::to_string(tip->rect.x) + ".." +
                     std::to_string(tip->rect.GetRight())
               : std::string("no tooltip");
  };
  wxUIActionSimulator pointer;
  switch (step_) {
    case Step::kFirst:
      if (!Button(first_, from_, first_tip_) || !Button(second_, to_, second_tip_))
        return Fail("the main toolbar has no buttons " + std::to_string(first_) + " and " +
                    std::to_string(second_) + " with tooltips");
      frame_.Raise();
      // Coming from 40 pixels below gives the button a real entry even if the pointer already lay
      // on it.
      pointer.MouseMove(from_ + wxPoint(0, 40));
      pointer.MouseMove(from_);
      step_ = Step::kFirstTip;
      return State::kWaiting;
    case Step::kFirstTip:
      if (!tip || tip->text != first_tip_)
        return late ? Fail("resting on the button " + std::to_string(first_) + " showed " +
                           describe() + ", not \"" + first_tip_ + "\"")
                    : State::kWaiting;
      step_ = Step::kMove;
      return State::kWaiting;
    case Step::kMove:
      // One step a tick, as a hand moves the pointer.
      ++moves_;
      // Each point is reckoned from the start, multiplying before dividing, so rounding does not
      // add up. Over a distance of 90 with 12 steps, the first lands at 7 and the last at exactly
      // 90.
      pointer.MouseMove(from_ + wxPoint((to_.x - from_.x) * moves_ / kSteps,
                                        (to_.y - from_.y) * moves_ / kSteps));
      if (moves_ == kSteps) {
        since_ = std::chrono::steady_clock::now();
        step_ = Step::kSecondTip;
      }
      return State::kWaiting;
    case Step::kSecondTip: {
      constexpr int kSlack = 8;
      // The right text is not enough: the pointer's x must fall within the tooltip's width, give
      // or take kSlack. A tooltip at 255..315 accepts 247 to 323, so one left standing under a
      // distant first button fails.
      const bool under = tip && tip->text == second_tip_ && to_.x >= tip->rect.x - kSlack &&
                         to_.x <= tip->rect.GetRight() + kSlack;
      if (!under) {
        if (!late) return State::kWaiting;
        save_road_picture_in(road_dir_, frame_.GetScreenRect(), "toolbar-tooltip.png");
        return Fail("with the pointer at x " + std::to_string(to_.x) + " on the button " +
                    std::to_string(second_) + " the tooltip is " + describe());
      }
      report_ = "toolbar tooltip: " + describe() + " under the pointer at x " +
                std::to_string(to_.x);
      // The union keeps the tooltip in the picture where it reaches past the frame. tip is set
      // here, as under cannot be true without it.
      save_road_picture_in(road_dir_, frame_.GetScreenRect().Union(tip->rect),
                           "toolbar-tooltip.png");
      // Straight down from the second button to 40 pixels below the frame's bottom edge, which is
      // off the window.
      pointer.MouseMove(wxPoint(to_.x, frame_.GetScreenRect().GetBottom() + 40));
      since_ = std::chrono::steady_clock::now();
      step_ = Step::kGone;
      return State::kWaiting;
    }
    case Step::kGone:
      if (tip) return late ? Fail("off the window the tooltip stays: " + describe()) : State::kWaiting;
      report_ += ", gone once the pointer left";
      step_ = Step::kDone;
      return State::kShown;
    case Step::kDone:
      break;
  }
  return State::kWaiting;
}
