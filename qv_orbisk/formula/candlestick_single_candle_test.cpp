#include <gtest/gtest.h>

#include "qv_orbisk/formula/candle_bars_fixture.h"

namespace {

using namespace candle_test;

// Each fixture meets every condition of its pattern after the lead-in; each
// row breaks one condition (or sits exactly on an inclusive bound).
TEST(SingleCandlePatterns, FixturesAndTheConditionsEachRowBreaks) {
  for (const PatternCase& c : single_candle_cases()) {
    check_case(c);
  }
}

}  // namespace
