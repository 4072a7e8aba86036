/*
 * Holds the installed maker in a function-local static, so it can be set before the application
 * starts, and calls it only for an unattended start.
 */
#include "qv_orbisk/shell/ui/unattended_run.h"

#include <utility>

#include "qv_orbisk/shell/ui/main_app.h"

namespace {

RoadRunMaker& Maker() {
  static RoadRunMaker maker;
  return maker;
}

}  // namespace

void InstallRoadRuns(RoadRunMaker maker) { Maker() = std::move(maker); }

bool RoadRunsBuiltIn() { return static_cast<bool>(Maker()); }

std::unique_ptr<RoadRun> AskedRoadRun(RoadRunHost host) {
  if (!CMainApp::Unattended() || !Maker()) return nullptr;
  return Maker()(std::move(host));
}
