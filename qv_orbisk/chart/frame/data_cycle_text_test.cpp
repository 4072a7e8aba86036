/*
 * Runs both text conversions over tables of cases, and reads one normalised text back into a
 * DataCycle to show that the cycle's input operator accepts it.
 */
#include "qv_orbisk/chart/frame/data_cycle_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The rows cover blanks inside a word, an underscore on either side of the digit, a missing count
// and empty input.
TEST(DataCycleText, PickedAndTypedIntervalsBecomeCycleTexts) {
  const struct {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"05 Minute", "05MINUTE"}, {"_5 Minute", "5MINUTE"}, {"3_ Minute", "3MINUTE"},
      {"15 Minute", "15MINUTE"}, {"01 Day", "01DAY"},     {"  1 w e e k ", "1WEEK"},
      {"__ Minute", "MINUTE"},   {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(normalize_cycle_text(c.typed), c.sent);
  }
  // What the frame reads of them.
  DataCycle read;
  // This literal is the result of the "3_ Minute" row, so together the two checks follow typed
  // text through to a cycle.
  std::istringstream("3MINUTE") >> read;
  EXPECT_EQ(read, (DataCycle{MINUTE, 3}));
}

TEST(DataCycleText, ACycleShowsTwoCountDigitsAndACapitalisedUnit) {
  const struct {
    DataCycle cycle;
    const char* count;
    const char* unit;
    const char* text;
  } cases[] = {
      {{MINUTE, 5}, "05", "Minute", "05 Minute"},
      {{TICK, 120}, "120", "Tick", "120 Tick"},
      {{DAY, 1}, "01", "Day", "01 Day"},
      {{HALFYEAR, 1}, "01", "Halfyear", "01 Halfyear"},
      {{MINUTE, 15}, "15", "Minute", "15 Minute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CycleDisplayText shown = cycle_display_text(c.cycle);
    EXPECT_EQ(shown.count, c.count);
    EXPECT_EQ(shown.unit, c.unit);
    EXPECT_EQ(shown.text, c.text);
  }
}

}  // namespace
