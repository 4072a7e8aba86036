// The road runs' side of the door the application opens to them
// (qv_orbisk/shell/ui/unattended_run.h): the program's main installs this maker
// when the program is built with road runs.
#pragma once

#include <memory>

#include "qv_orbisk/shell/ui/unattended_run.h"

// The run of an unattended start, as the environment asks for it.
std::unique_ptr<RoadRun> MakeRoadRunner(RoadRunHost host);
