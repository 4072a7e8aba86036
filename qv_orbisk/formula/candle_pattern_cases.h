// The reference bars of every candlestick pattern: for each pattern one or
// more cases, each the candles that meet every condition of the pattern after
// a lead-in in the trend it asks for, the mark they give, and rows that break
// one condition each. The pattern tests run them (candle_bars_fixture.h);
// the resource bundle's pattern pictures are drawn from them.
#pragma once

#include <string>
#include <vector>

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

// The cases of the patterns by candle count, and all of them.
std::vector<PatternCase> single_candle_cases();
std::vector<PatternCase> two_candle_cases();
std::vector<PatternCase> three_candle_cases();
std::vector<PatternCase> long_candle_cases();
std::vector<PatternCase> all_pattern_cases();

}  // namespace candle_test
