/*
 * Polls a condition until it holds or time runs out.
 */
#include "testing/wait.h"

#include <thread>

namespace qv::testing {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds step) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // Checks once more, since it may have come true after the loop's test.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace qv::testing
