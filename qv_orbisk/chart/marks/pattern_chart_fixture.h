// For tests of the pattern page: the chart as the page sees it, a pattern
// manager behind the listener, recording each call.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"

namespace qv::testing {

struct PatternChart : PatternDialogListener {
  CandleStickPatternManager marks;
  std::vector<std::string> calls;
  void OnPatternsChanged(const CandlePatterns& patterns) override {
    marks.SetPatterns(patterns);
    calls.push_back("patterns " + std::to_string(patterns.size()));
  }
  void OnPatternColorsChanged(const CandlePatternColors& c) override {
    marks.SetColors(c);
    char text[64];
    std::snprintf(text, sizeof text, "colours %08X %08X %08X", c.Bull, c.Bear, c.Indecision);
    calls.push_back(text);
  }
};

}  // namespace qv::testing
