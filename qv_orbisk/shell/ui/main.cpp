// The terminal program.
#include "qv_orbisk/shell/ui/main_app.h"

#if QV_ROAD_RUNS
#include "qv_orbisk/road/road_runner.h"

namespace {

// A program built with road runs hands the application their maker before
// it starts.
[[maybe_unused]] const bool road_runs_installed = (InstallRoadRuns(MakeRoadRunner), true);

}  // namespace
#endif

wxIMPLEMENT_APP(CMainApp);
