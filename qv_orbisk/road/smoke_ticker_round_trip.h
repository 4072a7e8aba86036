// The road run of ticker mode's way back: the main window goes into ticker
// mode and comes back three times, as a user double-clicks the bar; each
// time it must stand where it stood, as large (a window manager's
// decorations included), maximised or not as it was.
#pragma once

#include <chrono>
#include <string>

#include <wx/gdicmn.h>

class COrbiskMainFrame;

class SmokeTickerRoundTrip {
 public:
  enum class State { kWaiting, kPassed, kFailed };
  static constexpr int kRounds = 3;

  SmokeTickerRoundTrip(COrbiskMainFrame& frame, std::chrono::seconds limit);

  // One step a tick.
  State Check();
  // "ticker round trips: 3, the main window stays at 162,140 1278x775 ...".
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kStart, kWaitForBar, kWaitForWindow, kDone };
  struct Place {
    wxRect rect;
    wxSize client;
    bool maximized = false;
    bool operator==(const Place&) const = default;
  };
  Place PlaceNow() const;
  static std::string Text(const Place& place);
  State Fail(std::string problem);

  COrbiskMainFrame& frame_;
  std::chrono::seconds limit_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point back_at_;
  Step step_ = Step::kStart;
  int round_ = 0;
  Place before_;
  Place last_;
  std::string report_;
  std::string problem_;
};
