#pragma once

// Price bars for the candlestick-pattern tests: a lead-in of 14 bars of one
// shape (body 1, shadows 0.75 each, range 2.5, the last one closing at 100)
// stepping 10 per bar up or down, followed by the candles of a pattern.
// Seen from the first pattern candle the reference levels are round: long
// and short body 1, very short shadow 0.25, short shadow 0.75, near 0.5,
// far 1.5, equal 0.125.

#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/formula/formula_data.h"

namespace candle_test {

struct Bar {
  double o, h, l, c;
};

// Candles the fixtures share: bodies of 3 (long) and 1 (small) at the
// lead-in's last close.
inline constexpr Bar kLongWhite{100, 103.25, 99.75, 103};
inline constexpr Bar kLongBlack{103, 103.25, 99.75, 100};
inline constexpr Bar kSmallWhite{100, 101.25, 99.75, 101};
inline constexpr Bar kSmallBlack{101, 101.25, 99.75, 100};

enum class Lead { kRising, kFalling };

// The trend that a pattern's trend tests ask for before its first candle.
enum class Trend { kNone, kRising, kFalling };

// One price change: candle 0 is the last lead bar, 1.. the pattern candles;
// field is one of 'o', 'h', 'l', 'c'.
struct Edit {
  int candle;
  char field;
  double value;
};

// A variation of a fixture and the mark it gives at the last candle.
struct Row {
  std::string label;
  std::vector<Edit> edits;
  double mark = 0;
};

struct PatternCase {
  std::string name;
  Trend trend;
  std::vector<Bar> candles;
  double mark;
  std::vector<Row> rows;
  // The mark after the opposite trend with the filter on.
  double otherTrendMark = 0;
  // The mark when the last candle's close is missing.
  double missingCloseMark = 0;
};

constexpr int kLeadBars = 14;

std::vector<Bar> with_lead(Lead lead, const std::vector<Bar>& candles,
                           const std::vector<Edit>& edits = {});
FormulaData run_pattern(const std::string& name, const std::vector<Bar>& bars,
                        std::optional<int> period);

// Runs a case in both flavours of the trend period (on over 10 closes, off
// with 1) and every row; failures name the case and the row.
void check_case(const PatternCase& c);

}  // namespace candle_test
