#include <gtest/gtest.h>

#include "qv_orbisk/formula/candle_bars_fixture.h"

namespace {

using namespace candle_test;

// Seen from the second candle the levels take in the first one: after a
// body of 3 and a range of 3.5, long and short body 1.2, very short shadow
// 0.26, near 0.54.
TEST(TwoCandlePatterns, FixturesAndTheConditionsEachRowBreaks) {
  for (const PatternCase& c : two_candle_cases()) {
    check_case(c);
  }
}

}  // namespace
