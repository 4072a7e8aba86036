#pragma once

#include <chrono>
#include <functional>

namespace qv::testing {

// How long tests wait for something that happens on another thread or in
// another process.
inline constexpr std::chrono::milliseconds kWaitLimit{5000};

// For conditions nothing signals (a file another process writes, a flag a
// thread sets): checks `condition`, sleeping `step` between checks, until it
// holds or `limit` has passed; true when it held. Where an event or a
// callback exists, wait on that instead (Collector, kit::Event).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWaitLimit,
               std::chrono::milliseconds step = std::chrono::milliseconds(2));

}  // namespace qv::testing
