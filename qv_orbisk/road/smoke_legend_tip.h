// The road run of a legend button's balloon: the pointer comes onto the
// small legend button of a window as a hand moves it and rests there until
// the button's balloon shows beside it; the window is pictured with it
// (<road>/legend-tooltip.png); then the pointer moves off the button onto the
// window under it, and the balloon must go at once, not when its minute is
// up.
#pragma once

#include <chrono>
#include <string>

#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

class LegendIconButton;
template <class T>
class TooltipWndBase;

class SmokeLegendTip {
 public:
  enum class State { kWaiting, kShown, kFailed };

  SmokeLegendTip(wxWindow& window, std::string road_dir, std::chrono::seconds limit);

  // One step a tick.
  State Check();
  // "legend tooltip: \"Legend\" at 612,80 640x180 beside the button at 700,52, gone once the pointer left".
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kFind, kMoveIn, kShown, kMoveOut, kGone, kDone };
  State Fail(std::string problem);
  TooltipWndBase<LegendIconButton>* Button() const;
  // One of the pointer's steps from `from` to `to`; after the last one the run goes on to `next`.
  void MovePointer(const wxPoint& from, const wxPoint& to, Step next);

  wxWeakRef<wxWindow> window_;
  std::string road_dir_;
  std::chrono::seconds limit_;
  std::chrono::steady_clock::time_point since_;
  Step step_ = Step::kFind;
  wxPoint off_, on_;
  int moves_ = 0;
  std::string report_;
  std::string problem_;
};
