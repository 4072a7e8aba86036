// The main of a benchmark program that draws with wxWidgets: starts the
// toolkit without a window (fonts and off-screen images need the display),
// runs the benchmarks and shuts the toolkit down.
#pragma once

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

namespace qv::bench {

class WxBenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

inline int RunWxBenchmarks(int argc, char** argv, const char* program) {
  wxApp::SetInstance(new WxBenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "%s: wxWidgets could not start (is DISPLAY set?)\n", program);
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
