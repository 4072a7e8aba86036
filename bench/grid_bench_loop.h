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
#include <cstdlib>
#include <functional>

namespace bench {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs the event loop until the condition holds. A condition still false
// after ten seconds (a paint that never comes) ends the program with an
// error: every figure measured after it would be wrong, and each later wait
// would spend its ten seconds again, so the run would go on for minutes
// without a result.
inline void Pump(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) {
      std::fprintf(stderr,
                   "the event loop did not reach what the benchmark waits for within 10 s "
                   "(a paint that never came?); stopping\n");
      std::fflush(stdout);
      std::_Exit(2);
    }
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->Pending()) {
      loop->Dispatch();
    } else {
      // As the toolkit's own idle time does: events queued to windows
      // (the grids' posted messages, such as the one that applies a
      // model's changes) first, then the idle handlers.
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
      wxMilliSleep(1);
    }
  }
}

// Starts wxWidgets, runs the benchmarks inside an active event loop, then
// `finish` (the fixtures go before wxWidgets does); the program's exit code.
// `run`, where given, runs the benchmarks instead (one that prints a ratio to
// its yardstick after them).
inline int RunInEventLoop(int argc, char** argv, const char* name,
                          const std::function<void()>& finish,
                          const std::function<void()>& run = {}) {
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
    if (run) {
      run();
    } else {
      benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    finish();
  }
  wxEntryCleanup();
  return 0;
}

}  // namespace bench
