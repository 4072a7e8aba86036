// The road run of a second start: while the terminal runs (hidden, as a user
// leaves it minimised) the same program is started again with the same
// settings, as a user double-clicks its icon once more. The second copy must
// hand over to the running one and end with exit code 0, and the running one
// must come to the front.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

class COrbiskMainFrame;

class SmokeSecondCopy {
 public:
  enum class State { kWaiting, kHandedOver, kFailed };

  SmokeSecondCopy(COrbiskMainFrame& frame, std::chrono::seconds limit);
  // A second copy still running is ended.
  ~SmokeSecondCopy();
  SmokeSecondCopy(const SmokeSecondCopy&) = delete;
  SmokeSecondCopy& operator=(const SmokeSecondCopy&) = delete;

  // One step a tick.
  State Check();
  // "second copy: ended with 0 after N ms; the running copy came to the front".
  const std::string& report() const { return report_; }
  const std::string& problem() const { return problem_; }

 private:
  enum class Step { kStart, kWaitForExit, kWaitForFront, kDone };
  State Fail(std::string problem);
  // Starts this program again with this one's environment less the road
  // run's settings: a copy that did not hand over runs as a user's would.
  bool StartCopy();

  COrbiskMainFrame& frame_;
  std::chrono::seconds limit_;
  std::chrono::steady_clock::time_point started_;
  Step step_ = Step::kStart;
  pid_t copy_ = -1;
  std::string report_;
  std::string problem_;
};
