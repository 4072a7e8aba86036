// The road run of the main toolbar's tooltips: the pointer rests on one
// button until its tooltip shows, then moves on to another button in small
// steps as a hand moves it; that button's tooltip must come up under the
// pointer (not stand where the first one's came up), and the window with the
// tooltip is pictured (<road>/toolbar-tooltip.png); then the pointer leaves
// the window and the tooltip must go.
#pragma once

#include <chrono>
#include <string>

#include <wx/gdicmn.h>

class COrbiskMainFrame;

class SmokeToolbarTip {
 public:
  enum class State { kWaiting, kShown, kFailed };

  SmokeToolbarTip(COrbiskMainFrame& frame, int first, int second, std::string road_dir,
                  std::chrono::seconds limit);

  // One step a tick.
  State Check();
  // "toolbar tooltip: \"Tools\" at x 255..315 under the pointer at x 290, gone off the window".
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kFirst, kFirstTip, kMove, kSecondTip, kGone, kDone };
  State Fail(std::string problem);
  // The button's middle on the screen and its tooltip; false when no bar has it.
  bool Button(int command, wxPoint& middle, std::string& tip) const;

  COrbiskMainFrame& frame_;
  int first_;
  int second_;
  std::string road_dir_;
  std::chrono::seconds limit_;
  std::chrono::steady_clock::time_point since_;
  Step step_ = Step::kFirst;
  wxPoint from_, to_;
  std::string first_tip_, second_tip_;
  int moves_ = 0;
  std::string report_;
  std::string problem_;
};
