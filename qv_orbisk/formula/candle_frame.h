#pragma once

// The frame shared by the candlestick-pattern built-ins: the candle
// quantities, the table of reference measures with their running sums, the
// trend filter and the one-pass scan that writes a mark at the last candle
// of every pattern found.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/formula/formula_data.h"

namespace candle {

// What a reference measure averages.
enum class Quantity { kBody, kSpan, kShadows };

// The reference measures, by their row in the measure table.
enum Measure : int {
  LongBody,
  VeryLongBody,
  ShortBody,
  DojiBody,
  LongShadow,
  VeryLongShadow,
  ShortShadow,
  VeryShortShadow,
  NearDistance,
  FarDistance,
  EqualDistance,
};

struct MeasureRow {
  Measure measure;
  Quantity quantity;
  int window;  // bars averaged before the candle; 0 reads the candle itself
  double factor;
};

inline constexpr std::array<MeasureRow, 11> kMeasureTable{{
    {LongBody, Quantity::kBody, 10, 1.0},
    {VeryLongBody, Quantity::kBody, 10, 3.0},
    {ShortBody, Quantity::kBody, 10, 1.0},
    {DojiBody, Quantity::kSpan, 10, 0.1},
    {LongShadow, Quantity::kBody, 0, 1.0},
    {VeryLongShadow, Quantity::kBody, 0, 2.0},
    {ShortShadow, Quantity::kShadows, 10, 1.0},
    {VeryShortShadow, Quantity::kSpan, 10, 0.1},
    {NearDistance, Quantity::kSpan, 5, 0.2},
    {FarDistance, Quantity::kSpan, 5, 0.6},
    {EqualDistance, Quantity::kSpan, 5, 0.05},
}};

constexpr int window(Measure m) { return kMeasureTable[m].window; }

// Key of the attribute object in which a pattern output carries its candle
// count; the chart's pattern marking reads it as an int.
constexpr int kCandleCountObject = 14;

// The candle count of a pattern output; 0 when the output carries none or
// carries it in another type, so that a reader never throws on it.
int candle_count_of(const FormulaData& output);

// Prices equal within 1e-8 (strict bounds); a NaN difference is unequal.
inline bool equal(double x, double y) { return is_zero(x - y); }
inline bool differs(double x, double y) { return !equal(x, y); }

// The four price series of one call, all as long as the open series: a
// shorter close, high or low series reads as missing values beyond its end.
class CandleBars {
 public:
  CandleBars(const FormulaData& open, const FormulaData& close, const FormulaData& high,
             const FormulaData& low);
  std::size_t size() const { return n_; }
  const double* open() const { return open_; }
  const double* close() const { return close_; }
  const double* high() const { return high_; }
  const double* low() const { return low_; }

 private:
  const double* Fit(const FormulaData& series, std::vector<double>& storage) const;

  std::size_t n_;
  std::vector<double> closeCopy_, highCopy_, lowCopy_;
  const double* open_;
  const double* close_;
  const double* high_;
  const double* low_;
};

// The least-squares slope of the last `period` closes ending at a bar; NaN
// before the first full window, and everywhere when the period is at most 1
// or longer than the history of n bars.
class TrendLine {
 public:
  TrendLine(int period, std::size_t n);
  double SlopeAt(const double* close, int x) const;

 private:
  int period_;  // 0: no slope anywhere
  double m_ = 0;
  double denominator_ = 0;
  bool flat_ = false;
};

// The slope at every bar.
std::vector<double> trend_slope(const double* close, std::size_t n, int period);

// One running sum of a pattern: measure M seen from candle j.
struct SumSpec {
  Measure measure;
  int candle;
};

// What the scan needs to know of a pattern.
struct PatternShape {
  int candles;  // k: the number of candles, also written as the candle count
  int start;    // L: the first bar examined
  std::vector<SumSpec> sums;
};

// The view a pattern test has of the bar being examined. Candle j of a
// k-candle pattern ending at bar b lies at bar b-k+j; candles 0 and -1 name
// the bars before the first candle.
class CandleFrame {
 public:
  CandleFrame(const CandleBars& bars, const PatternShape& shape, std::optional<int> period);

  int Bar(int j) const { return b_ - k_ + j; }
  double open(int j) const { return o_[Bar(j)]; }
  double close(int j) const { return c_[Bar(j)]; }
  double high(int j) const { return h_[Bar(j)]; }
  double low(int j) const { return l_[Bar(j)]; }
  double body(int j) const { return std::fabs(close(j) - open(j)); }
  double top(int j) const { return std::fmax(open(j), close(j)); }
  double bottom(int j) const { return std::fmin(open(j), close(j)); }
  double upperShadow(int j) const { return high(j) - top(j); }
  double lowerShadow(int j) const { return bottom(j) - low(j); }
  double span(int j) const { return high(j) - low(j); }
  // +1 white (close at or above open), -1 black; a missing open or close
  // counts as black.
  double colour(int j) const { return close(j) >= open(j) ? 1.0 : -1.0; }
  bool white(int j) const { return close(j) >= open(j); }
  bool black(int j) const { return !white(j); }

  // No body, a shadow above and one below.
  bool cross(int j) const {
    return equal(open(j), close(j)) && differs(high(j), open(j)) && differs(low(j), open(j));
  }
  // A body without shadows at either end.
  bool bare(int j) const;
  bool gapUp(int i, int j) const { return low(j) > high(i); }
  bool gapDown(int i, int j) const { return low(i) > high(j); }
  bool bodyGapUp(int i, int j) const { return bottom(j) > top(i); }
  bool bodyGapDown(int i, int j) const { return bottom(i) > top(j); }

  // The reference level of measure M seen from candle j. M must be one of
  // the pattern's sums unless its window is 0.
  double ref(Measure m, int j) const;

  // The slope is computed when a test first asks for it at a bar.
  bool rising(int j) const;
  bool falling(int j) const { return !rising(j); }
  // The trend tests that a period of 1 switches off.
  bool filterOff() const { return period_ == 1; }
  bool trendUp(int j) const { return filterOff() || rising(j); }
  bool trendDown(int j) const { return filterOff() || falling(j); }

  // The scan's own steps.
  void Start();
  void Advance();
  int b_ = 0;

 private:
  struct RunningSum {
    Measure measure;
    int candle;
    double sum;
  };
  double QuantityAt(Measure m, int x) const;

  const double* o_;
  const double* c_;
  const double* h_;
  const double* l_;
  int n_;
  int k_;
  std::optional<int> period_;
  TrendLine trend_;
  mutable int slopeBar_ = -1;
  mutable double slope_ = 0;
  std::vector<RunningSum> sums_;
};

// A new all-zero output of n bars. It carries the pattern's candle count
// once the history reaches the start bar (also when no bar is left to
// examine); a shorter history has nothing to mark and carries none.
FormulaData make_pattern_output(std::size_t n, const PatternShape& shape);

// The scan: tests every bar from the start bar on and writes the mark that
// the test returns (0 for none). A pattern without trend parameter passes no
// period.
template <class Test>
FormulaData scan_pattern(const CandleBars& bars, const PatternShape& shape,
                         std::optional<int> period, Test test) {
  FormulaData out = make_pattern_output(bars.size(), shape);
  if (bars.size() <= static_cast<std::size_t>(shape.start)) {
    return out;
  }
  CandleFrame frame(bars, shape, period);
  double* marks = out.values.data();
  const int n = static_cast<int>(bars.size());
  frame.b_ = shape.start;
  frame.Start();
  for (; frame.b_ < n; ++frame.b_) {
    marks[frame.b_] = test(static_cast<const CandleFrame&>(frame));
    frame.Advance();
  }
  return out;
}

}  // namespace candle
