/*
 * Prepares what a pattern test reads while the scan moves over the bars. CandleBars gives the
 * price series a common length, TrendLine turns closes into a slope, and CandleFrame offers both
 * along with reference levels from running sums. Start must fill these sums once at the first
 * examined bar; Advance then follows each test, before the bar index is raised.
 */
#include "qv_orbisk/formula/candle_frame.h"

#include <any>
#include <limits>

namespace candle {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

int candle_count_of(const FormulaData& output) {
  const auto it = output.attributeObjects.find(kCandleCountObject);
  if (it == output.attributeObjects.end()) {
    return 0;
  }
  // The pointer form of any_cast gives null for another type instead of throwing, so a stored 2.0
  // reads as 0.
  const int* count = std::any_cast<int>(&it->second);
  return count ? *count : 0;
}

// The pointers refer to the caller's series or to the copies held here, so the series must outlive
// this object. Fit reads n_ and fills the copies during construction, so those members must be
// declared before the pointers.
CandleBars::CandleBars(const FormulaData& open, const FormulaData& close, const FormulaData& high,
                       const FormulaData& low)
    : n_(open.values.size()),
      open_(open.values.data()),
      close_(Fit(close, closeCopy_)),
      high_(Fit(high, highCopy_)),
      low_(Fit(low, lowCopy_)) {}

const double* CandleBars::Fit(const FormulaData& series, std::vector<double>& storage) const {
  if (series.values.size() >= n_) {
    return series.values.data();
  }
  storage.assign(n_, kNaN);
  std::copy(series.values.begin(), series.values.end(), storage.begin());
  return storage.data();
}

TrendLine::TrendLine(int period, std::size_t n)
    : period_(period > 1 && static_cast<std::size_t>(period) <= n ? period : 0) {
  if (period_ == 0) {
    return;
  }
  const double p = period_;
  m_ = (p - 1) * 0.5;
  double xx = 0;
  for (int i = 0; i < period_; ++i) {
    xx += static_cast<double>(i) * i;
  }
  // The sum of squared distances of the indices from their mean m_: for a period of 3, 5 - 3 * 1 *
  // 1 = 2.
  denominator_ = xx - (p * m_) * m_;
  flat_ = denominator_ > -1e-8 && denominator_ < 1e-8;
}

double TrendLine::SlopeAt(const double* close, int x) const {
  if (period_ == 0 || x < period_ - 1) {
    return kNaN;
  }
  const double* window = close + (x + 1 - period_);
  double y = 0;
  double xy = 0;
  for (int i = 0; i < period_; ++i) {
    y += window[i];
    xy += i * window[i];
  }
  const double p = period_;
  // For closes 2, 4, 8: y = 14, xy = 20, and (20 - 3 * 14 / 3) / 2 = 3 per bar.
  return flat_ ? 0.0 : (xy - (p * m_) * (y / p)) / denominator_;
}

std::vector<double> trend_slope(const double* close, std::size_t n, int period) {
  const TrendLine line(period, n);
  std::vector<double> slope(n);
  for (std::size_t x = 0; x < n; ++x) {
    slope[x] = line.SlopeAt(close, static_cast<int>(x));
  }
  return slope;
}

CandleFrame::CandleFrame(const CandleBars& bars, const PatternShape& shape,
                         std::optional<int> period)
    : o_(bars.open()),
      c_(bars.close()),
      h_(bars.high()),
      l_(bars.low()),
      n_(static_cast<int>(bars.size())),
      k_(shape.candles),
      period_(period),
      trend_(period.value_or(0), bars.size()) {
  sums_.reserve(shape.sums.size());
  for (const SumSpec& s : shape.sums) {
    sums_.push_back({s.measure, s.candle, 0.0});
  }
}

bool CandleFrame::rising(int j) const {
  const int x = Bar(j);
  if (x != slopeBar_) {
    slopeBar_ = x;
    slope_ = trend_.SlopeAt(c_, x);
  }
  // NaN compares false, so a bar without a slope counts as falling; a slope of 0 counts as rising.
  return slope_ >= 0;
}

bool CandleFrame::bare(int j) const {
  if (!differs(open(j), close(j))) {
    return false;
  }
  if (white(j)) {
    return equal(open(j), low(j)) && equal(close(j), high(j));
  }
  return equal(open(j), high(j)) && equal(close(j), low(j));
}

double CandleFrame::QuantityAt(Measure m, int x) const {
  if (x < 0 || x >= n_) {
    return kNaN;
  }
  switch (kMeasureTable[m].quantity) {
    case Quantity::kBody:
      return std::fabs(c_[x] - o_[x]);
    case Quantity::kSpan:
      return h_[x] - l_[x];
    case Quantity::kShadows:
      return (h_[x] - std::fmax(o_[x], c_[x])) + (std::fmin(o_[x], c_[x]) - l_[x]);
  }
  return kNaN;
}

double CandleFrame::ref(Measure m, int j) const {
  const MeasureRow& row = kMeasureTable[m];
  // The shadow quantity adds both shadows, so halving gives the average of one: 0.75 + 0.75
  // becomes 0.75.
  const double divisor = row.quantity == Quantity::kShadows ? 2.0 : 1.0;
  if (row.window == 0) {
    return row.factor * QuantityAt(m, Bar(j)) / divisor;
  }
  for (const RunningSum& s : sums_) {
    if (s.measure == m && s.candle == j) {
      return row.factor * (s.sum / row.window) / divisor;
    }
  }
  return kNaN;
}

// Sums the w bars before the candle, not the candle itself. It adds to what is there, so a second
// call would count the window twice.
void CandleFrame::Start() {
  for (RunningSum& s : sums_) {
    const int w = kMeasureTable[s.measure].window;
    const int c = Bar(s.candle);
    for (int x = c - w; x < c; ++x) {
      s.sum += QuantityAt(s.measure, x);
    }
  }
}

void CandleFrame::Advance() {
  for (RunningSum& s : sums_) {
    const int c = Bar(s.candle);
    // With a window of 5 and the candle at bar 20, bar 20 enters and bar 15 leaves, which gives
    // bars 16 to 20 for the candle at bar 21. A NaN once added cannot be subtracted out again.
    s.sum += QuantityAt(s.measure, c) - QuantityAt(s.measure, c - kMeasureTable[s.measure].window);
  }
}

FormulaData make_pattern_output(std::size_t n, const PatternShape& shape) {
  FormulaData out(n, 0.0);
  if (n >= static_cast<std::size_t>(shape.start)) {
    out.attributeObjects[kCandleCountObject] = shape.candles;
  }
  return out;
}

}  // namespace candle
