#include "qv_orbisk/formula/builtin_dispersion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "qv_orbisk/formula/builtin_elementwise.h"
#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/builtin_series_support.h"

using builtin_support::kNaN;

namespace {

// MA(X * X, n) - MA(X, n)^2.
FormulaData population_variance(const FormulaData& x, int n) {
  return series_difference(moving_average(square(x), n), square(moving_average(x, n)));
}

// Counts and sums of values by rank (a Fenwick tree of both).
class RankSums {
 public:
  explicit RankSums(std::size_t size) : count_(size + 1), sum_(size + 1) {}
  void Add(std::size_t rank, double count, double value) {
    for (std::size_t i = rank + 1; i < count_.size(); i += i & (~i + 1)) {
      count_[i] += count;
      sum_[i] += value;
    }
  }
  // Count and sum of the ranks below `end`.
  std::pair<double, double> Prefix(std::size_t end) const {
    double count = 0;
    double sum = 0;
    for (std::size_t i = end; i > 0; i -= i & (~i + 1)) {
      count += count_[i];
      sum += sum_[i];
    }
    return {count, sum};
  }

 private:
  std::vector<double> count_;
  std::vector<double> sum_;
};

// A whole series' window sums, the tails' storage from the pool.
template <std::size_t K, class Terms, class Visit>
void each_window_sums(std::size_t length, std::size_t window, Terms terms, Visit visit) {
  WindowSums<K> sums;
  for (auto& tail : sums.tails) tail = pooled_values(window + 1, 0.0);
  sums.Start(length, window);
  sums.Advance(length, terms, visit);
  for (auto& tail : sums.tails) give_back(std::move(tail));
}

// The variance over n >= 1 bars (the sample variance from n = 2 on, the
// population variance, 0 where the bar is valid, for n = 1), or its square
// root with rounding noise below zero read as 0. Equal to
// (MA(X * X, n) - MA(X, n)^2) * n / (n - 1), from the window sums above.
// A NaN or infinity in the window gives NaN, as the definition does.
FormulaData window_variance(const FormulaData& x, int n, bool root) {
  const std::size_t length = x.values.size();
  if (!VarianceRun::Runs(length, n)) {
    return builtin_support::missing_series(length);
  }
  FormulaData result(pooled_buffer(length));
  VarianceRun run;
  for (auto& tail : run.sums.tails) tail = pooled_values(builtin_support::length_of(n) + 1, 0.0);
  run.Start(x.values.data(), length, n, root);
  run.Advance(length, result.values.data());
  for (auto& tail : run.sums.tails) give_back(std::move(tail));
  return result;
}

// The regression's zero test for the spread of the bar positions.
bool spread_is_zero(double x) { return std::fabs(x) < 1e-8; }

}  // namespace

void VarianceRun::Start(const double* x, std::size_t length, int n, bool root) {
  x_ = x;
  window_ = builtin_support::length_of(n);
  divisor_ = static_cast<double>(n);
  factor_ = n == 1 ? 1.0 : divisor_ / (n - 1);
  root_ = root;
  next_ = 0;
  sums.Start(length, window_);
}

namespace {

// Variances (or deviations) from window sums, s the sums of the bars less
// one bar's value, q of their squares; built for the wider vectors where
// the processor has them (division and square root round the same on every
// lane).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void finish_variances(const double* __restrict s, const double* __restrict q, std::size_t count,
                      double divisor, double factor, bool root, double* __restrict out) {
  if (!root) {
    for (std::size_t j = 0; j < count; ++j) {
      const double mean = s[j] / divisor;
      out[j] = (q[j] / divisor - mean * mean) * factor;
    }
    return;
  }
  for (std::size_t j = 0; j < count; ++j) {
    const double mean = s[j] / divisor;
    const double v = (q[j] / divisor - mean * mean) * factor;
    out[j] = std::sqrt(v > -1e-10 && v < 0 ? 0.0 : v);
  }
}

}  // namespace

void VarianceRun::Advance(std::size_t end, double* out) {
  const std::size_t first = next_;  // bar e at out[e - first]
  for (; next_ < end && next_ + 1 < window_; ++next_) out[next_ - first] = kNaN;
  const double* in = x_;
  // The sums of a stretch of bars, then their values in one loop.
  constexpr std::size_t kStretch = 128;
  std::array<double, kStretch> s;
  std::array<double, kStretch> q;
  for (std::size_t from = next_; from < end; from += kStretch) {
    const std::size_t to = std::min(end, from + kStretch);
    sums.Advance(
        to,
        [in](std::size_t i, std::size_t b) {
          const double y = in[i] - in[b];
          return std::array<double, 2>{y, y * y};
        },
        [&](std::size_t e, const std::array<double, 2>& sum) {
          s[e - from] = sum[0];
          q[e - from] = sum[1];
        });
    finish_variances(s.data(), q.data(), to - from, divisor_, factor_, root_, out + (from - first));
  }
  next_ = std::max(next_, end);
}

FormulaData variance(const FormulaData& x, int n) {
  if (n <= 0) {
    return x;
  }
  return window_variance(x, n, false);
}

FormulaData standard_deviation(const FormulaData& x, int n) {
  if (n <= 0) {
    return square_root(x);
  }
  return window_variance(x, n, true);
}

FormulaData average_deviation(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  FormulaData result = builtin_support::missing_series(length);
  if (n <= 0 || builtin_support::length_of(n) > length) {
    return result;
  }
  const FormulaData mean = moving_average(x, n);
  const std::size_t window = builtin_support::length_of(n);
  if (window <= kAverageDeviationDirectWindow) {
    for (std::size_t e = window - 1; e < length; ++e) {
      double sum = 0;
      for (std::size_t j = e + 1 - window; j <= e; ++j) {
        sum += std::fabs(x.values[j] - mean.values[e]);
      }
      result.values[e] = sum / n;
    }
    return result;
  }
  // Long windows: the window's values by rank, with their counts and sums,
  // so that the deviations below and above the mean add up in log time:
  // (m * below - sum below) + (sum above - m * above).
  std::vector<double> ranks;
  for (double v : x.values) {
    if (!std::isnan(v)) {
      ranks.push_back(v);
    }
  }
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  // Each bar's rank, found once (NaN bars get none).
  std::vector<std::size_t> rank(length, 0);
  for (std::size_t i = 0; i < length; ++i) {
    if (!std::isnan(x.values[i])) {
      rank[i] = static_cast<std::size_t>(std::lower_bound(ranks.begin(), ranks.end(), x.values[i]) -
                                         ranks.begin());
    }
  }
  RankSums window_values(ranks.size());
  std::size_t missing = 0;
  double windowSum = 0;
  const auto move = [&](std::size_t bar, bool entering) {
    const double v = x.values[bar];
    if (std::isnan(v)) {
      entering ? ++missing : --missing;
    } else {
      const double sign = entering ? 1.0 : -1.0;
      window_values.Add(rank[bar], sign, sign * v);
      windowSum += sign * v;
    }
  };
  for (std::size_t e = 0; e < length; ++e) {
    move(e, true);
    if (e >= window) {
      move(e - window, false);
    }
    if (e + 1 < window || missing > 0) {
      continue;
    }
    const double m = mean.values[e];
    const std::size_t atOrBelow =
        static_cast<std::size_t>(std::upper_bound(ranks.begin(), ranks.end(), m) - ranks.begin());
    const auto [countBelow, sumBelow] = window_values.Prefix(atOrBelow);
    const double countAbove = static_cast<double>(window) - countBelow;
    const double deviation =
        (m * countBelow - sumBelow) + ((windowSum - sumBelow) - m * countAbove);
    result.values[e] = deviation / n;
  }
  return result;
}

FormulaData correlation(const FormulaData& x, const FormulaData& y, int n) {
  const std::size_t length = x.values.size();
  const std::size_t window = builtin_support::length_of(n);
  if (n <= 0 || window > length || y.values.size() != length || !x.isSeries || !y.isSeries) {
    // The definition itself: MA(X * Y) - MA(X) * MA(Y) over the product of
    // the two deviations, for the forms the window sums do not cover.
    const FormulaData mx = moving_average(x, n);
    const FormulaData my = moving_average(y, n);
    const FormulaData covariance =
        series_difference(moving_average(series_product(x, y), n), series_product(mx, my));
    const FormulaData spread = series_product(square_root(population_variance(x, n)),
                                              square_root(population_variance(y, n)));
    return series_quotient(covariance, spread);
  }
  // The same from sums of the two series less their values at one bar of
  // each window: the running sums of products the definition reads lose
  // every digit of a correlation at high prices with small moves.
  const double divisor = static_cast<double>(n);
  FormulaData result(pooled_buffer(length));
  const double* a = x.values.data();
  const double* b = y.values.data();
  double* out = result.values.data();
  std::fill(out, out + window - 1, kNaN);
  const auto root = [](double v) { return std::sqrt(v > -1e-10 && v < 0 ? 0.0 : v); };
  each_window_sums<5>(
      length, window,
      [a, b](std::size_t i, std::size_t at) {
        const double u = a[i] - a[at];
        const double v = b[i] - b[at];
        return std::array<double, 5>{u, v, u * u, v * v, u * v};
      },
      [&](std::size_t e, const std::array<double, 5>& s) {
        const double mu = s[0] / divisor;
        const double mv = s[1] / divisor;
        const double covariance = s[4] / divisor - mu * mv;
        const double spread = root(s[2] / divisor - mu * mu) * root(s[3] / divisor - mv * mv);
        out[e] = std::isnan(covariance) || std::isnan(spread)   ? kNaN
                 : builtin_support::is_zero(spread) ? 0.0
                                                    : covariance / spread;
      });
  return result;
}

RegressionLine series_linear_regression(const FormulaData& s, int last, int n) {
  if (last < n - 1 || s.values.empty() || n <= 0) {
    return {kNaN, kNaN};
  }
  const std::size_t end = s.values.size() - 1;
  double sumY = 0;
  double sumIY = 0;
  double sumII = 0;
  for (int i = 0; i < n; ++i) {
    const std::size_t bar = static_cast<std::size_t>(last - n + 1 + i);
    const double y = s.values[bar > end ? end : bar];
    sumY += y;
    sumIY += i * y;
    sumII += static_cast<double>(i) * i;
  }
  const double xm = (n - 1) * 0.5;
  const double sxx = sumII - n * xm * xm;
  const double b = spread_is_zero(sxx) ? 0.0 : (sumIY - n * xm * (sumY / n)) / sxx;
  return {sumY / n - b * xm, b};
}

FormulaData slope(const FormulaData& x, int n) {
  const std::size_t length = x.values.size();
  FormulaData result = builtin_support::missing_series(length);
  if (n <= 1 || builtin_support::length_of(n) > length) {
    return result;
  }
  // The line of each window from running sums of y and of i * y (i the
  // position in the window), so that the work does not grow with n. The
  // sums move by one bar as: sumIY - (sumY - leaving) + (n - 1) * entering.
  // Values that are not finite are counted instead of summed; a window
  // holding one has no line.
  const std::size_t window = builtin_support::length_of(n);
  double sumII = 0;
  for (int i = 0; i < n; ++i) {
    sumII += static_cast<double>(i) * i;
  }
  const double xm = (n - 1) * 0.5;
  const double sxx = sumII - n * xm * xm;
  const auto usable = [](double v) { return std::isfinite(v) ? v : 0.0; };
  double sumY = 0;
  double sumIY = 0;
  std::size_t spoilt = 0;
  for (std::size_t e = 0; e < length; ++e) {
    const double entering = x.values[e];
    spoilt += std::isfinite(entering) ? 0 : 1;
    if (e < window) {
      sumIY += static_cast<double>(e) * usable(entering);
      sumY += usable(entering);
    } else if (e % window == 0) {
      // Once per window length the sums start afresh, so that rounding does
      // not build up over a long series; the work stays one pass.
      spoilt -= std::isfinite(x.values[e - window]) ? 0 : 1;
      sumY = 0;
      sumIY = 0;
      for (std::size_t i = 0; i < window; ++i) {
        const double y = usable(x.values[e + 1 - window + i]);
        sumY += y;
        sumIY += static_cast<double>(i) * y;
      }
    } else {
      const double leaving = x.values[e - window];
      spoilt -= std::isfinite(leaving) ? 0 : 1;
      sumIY += (n - 1) * usable(entering) - (sumY - usable(leaving));
      sumY += usable(entering) - usable(leaving);
    }
    if (e + 1 >= window && spoilt == 0) {
      result.values[e] = (sumIY - n * xm * (sumY / n)) / sxx;
    }
  }
  return result;
}
