// What the benchmarks of grids on screen share: an application object that
// only starts, and a pump of its event loop.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <functional>

namespace bench {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs the event loop until the condition holds (or ten seconds passed).
inline bool Pump(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->Pending()) {
      loop->Dispatch();
    } else {
      wxTheApp->ProcessIdle();
      wxMilliSleep(1);
    }
  }
  return true;
}

}  // namespace bench
