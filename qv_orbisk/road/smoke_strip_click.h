// The road run's click on the announcement strip: once the toolbar's strips
// run live (the top counters priced, the announcement on the tape), the
// pop-up the announcement brought is closed as a user closes it, the main
// frame is pictured with its strips, and the announcement's unit is clicked
// where it passes; the window the click opens is what the run reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "qv_orbisk/road/road_run.h"

class COrbiskMainFrame;

class SmokeStripClick {
 public:
  enum class State { kWaiting, kOpened, kFailed };

  // `frame_picture`: where the frame with its strips is saved; `picture`:
  // where the opened window is (both skipped when empty).
  SmokeStripClick(COrbiskMainFrame& frame, std::int64_t announcement, std::string frame_picture,
                  std::string picture, std::chrono::seconds limit);

  // One step a tick.
  State Check();
  // The opened window's report line ("announcement 2 (privilege 11): ...").
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kWaitForStrips, kFramePainted, kClicked, kWindowPainted, kDone };
  State Fail(std::string problem);
  // The strips run live: a priced unit of the top counters on the tape, and
  // the announcement's unit in view.
  bool StripsLive(std::string& missing) const;
  // Closes the announcement pop-ups that are up.
  void ClosePopups();
  bool ClickUnit();

  COrbiskMainFrame& frame_;
  std::int64_t announcement_;
  std::string frame_picture_;
  std::string picture_;
  std::chrono::steady_clock::time_point deadline_;
  Step step_ = Step::kWaitForStrips;
  std::uint64_t serial_ = 0;
  // The opened pop-up's face, shown before the run repaints it.
  RoadFaceWatch face_;
  std::string report_;
  std::string problem_;
};
