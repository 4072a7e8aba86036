// What a road run reports of a live list beside the market clock: the time
// of the list's newest row, so that a run sees a list whose times stand hours
// away from the clock's (a zone read wrongly) and fails on it.
#pragma once

#include <cstdint>
#include <string>

#include "qv_orbisk/widgets/report_data_model.h"

namespace widget {

// How far a list's newest row may trail the market clock on the stand-ins:
// the longest they leave between two rows of the deal, offer and news lists
// (a direct deal every third second), with the delivery's refresh tick on top.
inline constexpr std::int64_t kStandInDelaySeconds = 10;

// The newest time in the model's rows (the largest time cell); 0 when none.
std::int64_t NewestRowTime(const ReportDataModel& model);

// "newest 13:03:05, market clock 13:03:07" of two market times.
std::string NewestBesideClock(std::int64_t newest, std::int64_t clock);

// Empty when the newest row's time is within `slack` seconds of the clock,
// else what is wrong, for the run to fail with.
std::string ClockGapFault(const std::string& list, std::int64_t newest, std::int64_t clock,
                          std::int64_t slack = kStandInDelaySeconds);

}  // namespace widget
