// The data-cycle box's texts, without a window: an interval typed or picked
// ("05 Minute", "_5 Minute") as the cycle text the frame reads ("05MINUTE",
// "5MINUTE"), and a cycle as the box shows it ("05 Minute", "120 Tick").
#pragma once

#include <string>
#include <string_view>

#include "qv_orbisk/common/data_cycle.h"

// Every blank and underscore removed, the rest in upper case.
std::string normalize_cycle_text(std::string_view text);

struct CycleDisplayText {
  std::string count;  // at least two digits ("05"); empty without a count
  std::string unit;   // capitalised ("Minute", "Halfyear")
  std::string text;   // count, one blank, unit
};
// The cycle's written form split into its count and unit word; an empty
// text for a form that is no count and word.
CycleDisplayText cycle_display_text(const DataCycle& cycle);
