// For the chart benchmarks: the bar times of trading days and a main that
// starts the toolkit (fonts and off-screen images need it) around the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <vector>

namespace qv::bench {

// `count` Monday-to-Friday bar times from an OLE date in 2009 on.
inline std::vector<double> DailyBars(int count) {
  std::vector<double> times;
  for (double t = 40000; static_cast<int>(times.size()) < count; t += 1) {
    const int weekday = static_cast<int>(t) % 7;  // 0 Saturday, 1 Sunday
    if (weekday > 1) times.push_back(t);
  }
  return times;
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// Runs the registered benchmarks inside a started toolkit; `name` names
// the program in the message when it cannot start.
inline int RunWithToolkit(int argc, char** argv, const char* name) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "%s: wxWidgets could not start (is DISPLAY set?)\n", name);
    return 1;
  }
  wxTheApp->CallOnInit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}

}  // namespace qv::bench
