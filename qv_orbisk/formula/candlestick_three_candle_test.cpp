/*
 * Runs check_case() over the rows of three_candle_cases() in one test, so failures come from
 * there.
 */
#include <gtest/gtest.h>

#include "qv_orbisk/formula/candle_bars_fixture.h"

namespace {

using namespace candle_test;

TEST(ThreeCandlePatterns, FixturesAndTheConditionsEachRowBreaks) {
  for (const PatternCase& c : three_candle_cases()) {
    check_case(c);
  }
}

}  // namespace
