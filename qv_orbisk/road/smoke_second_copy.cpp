/*
 * Runs a child of the same executable next to the live program and judges both by ticks. Check
 * hides the frame, spawns the copy, polls for its exit without blocking, and then waits for the
 * frame to be shown again. One limit, counted from just before the spawn, covers both waits, and
 * copy_ holds the child's pid only while it is still to be reaped.
 */
#include "qv_orbisk/road/smoke_second_copy.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "qv_orbisk/shell/ui/main_frame.h"

extern char** environ;

SmokeSecondCopy::SmokeSecondCopy(COrbiskMainFrame& frame, std::chrono::seconds limit)
    : frame_(frame), limit_(limit) {}

SmokeSecondCopy::~SmokeSecondCopy() {
  // Without this guard a copy_ of -1 would make kill signal every process it may reach. The
  // waitpid after the kill reaps the child, so no zombie stays behind.
  if (copy_ <= 0) return;
  kill(copy_, SIGKILL);
  waitpid(copy_, nullptr, 0);
}

SmokeSecondCopy::State SmokeSecondCopy::Fail(std::string problem) {
  problem_ = std::move(problem);
  step_ = Step::kDone;
  return State::kFailed;
}

bool SmokeSecondCopy::StartCopy() {
  char self[PATH_MAX] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return false;
  std::vector<char*> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    if (std::strncmp(*entry, "QV_SMOKE", 8) == 0) continue;
    env.push_back(*entry);
  }
  env.push_back(nullptr);
  char* argv[] = {self, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, self, nullptr, nullptr, argv, env.data()) != 0) return false;
  copy_ = child;
  return true;
}

SmokeSecondCopy::State SmokeSecondCopy::Check() {
  if (step_ == Step::kDone) return problem_.empty() ? State::kHandedOver : State::kFailed;
  const auto now = std::chrono::steady_clock::now();
  // Means nothing at kStart, where started_ is not set yet; only the later steps read it.
  const bool late = now - started_ > limit_;
  switch (step_) {
    case Step::kStart:
      // Out of sight, as a user leaves it minimised, so that coming to the
      // front shows.
      frame_.Hide();
      started_ = now;
      if (!StartCopy()) return Fail("the second copy could not be started");
      step_ = Step::kWaitForExit;
      return State::kWaiting;
    case Step::kWaitForExit: {
      int status = 0;
      const pid_t done = waitpid(copy_, &status, WNOHANG);
      if (done == 0) {
        if (!late) return State::kWaiting;
        return Fail("the second copy still runs after " + std::to_string(limit_.count()) +
                    " s: it did not hand over");
      }
      // The pid is given up before any verdict, since the system may reuse it and the destructor
      // must not kill a stranger.
      copy_ = -1;
      if (done < 0 || !WIFEXITED(status))
        return Fail("the second copy ended without an exit code");
      if (WEXITSTATUS(status) != 0)
        return Fail("the second copy ended with " + std::to_string(WEXITSTATUS(status)));
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(now - started_);
      report_ = "second copy: ended with 0 after " + std::to_string(took.count()) + " ms";
      step_ = Step::kWaitForFront;
      return State::kWaiting;
    }
    case Step::kWaitForFront:
      if (!frame_.IsShown()) {
        if (!late) return State::kWaiting;
        return Fail("the running copy did not come to the front after the second ended");
      }
      report_ += "; the running copy came to the front";
      step_ = Step::kDone;
      return State::kHandedOver;
    case Step::kDone:
      break;
  }
  return State::kWaiting;
}
