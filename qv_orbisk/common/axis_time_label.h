// How a bar time reads on a chart: the time axis labels, its crosshair box
// and the figures that name a bar's date all write it the same way.
#pragma once

#include <string>

#include "qv_orbisk/common/data_cycle.h"

// The label of a bar time under a cycle's unit (its count plays no part):
// the long form for the crosshair box, the short form for the axis labels.
// Empty for NaN and for a time that is no calendar date.
std::string format_axis_time_label(double time, const DataCycle& cycle, bool longForm);
