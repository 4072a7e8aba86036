// What the benchmarks of grids on screen share: an application object that
// only starts, a pump of its event loop, and a main that runs the
// benchmarks inside that loop.
#pragma once

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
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

// Starts wxWidgets, runs the benchmarks inside an active event loop, then
// `finish` (the fixtures go before wxWidgets does); the program's exit code.
inline int RunInEventLoop(int argc, char** argv, const char* name,
                          const std::function<void()>& finish) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "%s: wxWidgets could not start (is DISPLAY set?)\n", name);
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    finish();
  }
  wxEntryCleanup();
  return 0;
}

}  // namespace bench
