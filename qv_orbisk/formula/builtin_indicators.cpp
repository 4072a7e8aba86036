/*
 * Computes the parabolic stop, the intraday volume-weighted average and the pivot segments. The
 * first two keep their arithmetic in functions over plain vectors, and their built-in wrappers
 * fetch the bars from the provider and convert the arguments. The pivot segments work inside the
 * built-in itself, because the result also carries period marks and the cycle. All of them walk
 * the bars in time order with running state, and NaN stands for a bar without a value.
 */
#include "qv_orbisk/formula/builtin_indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/formula/builtin_adaptors.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/builtin_other_data.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The running value of a period under a PIVOTSEGMENT mode.
double pivot_update(double current, double v, int mode) {
  // In the minimum and maximum modes a NaN input blanks the running value and the next input
  // restarts it: a maximum over 5, NaN, 3 runs 5, NaN, 3. Mode 2 keeps the first number, and any
  // other mode keeps the latest input.
  if (mode == -1 || mode == 1) {
    if (std::isnan(current)) return v;
    if (std::isnan(v)) return kNaN;
    return mode == 1 ? std::max(current, v) : std::min(current, v);
  }
  if (mode == 2) return std::isnan(current) ? v : current;
  return v;
}

}  // namespace

// Each bar gets the stop worked out from the bars before it, then the stop for the next bar is
// prepared. The state is the direction, the stop, the extreme price ep of the current run and the
// factor af. The result is as long as high, and fewer than two bars give only NaN.
std::vector<double> parabolic_sar(const std::vector<double>& high, const std::vector<double>& low,
                                  double a0, double step, double amax) {
  const std::size_t n = std::min(high.size(), low.size());
  std::vector<double> r(high.size(), kNaN);
  if (n < 2) return r;
  bool up = (high[1] - high[0]) + (low[1] - low[0]) >= 0;
  double sar = up ? low[0] : high[0];
  r[0] = sar;
  double af = a0;
  double ep = up ? high[1] : low[1];
  double prevH = high[1];
  double prevL = low[1];
  // NaN compares false everywhere, so it flows into the stop as written.
  const auto larger = [](double a, double b) { return a > b ? a : b; };
  // When either side is NaN both helpers return the second argument: larger(NaN, 5) is 5 but
  // larger(5, NaN) is NaN. Swapping arguments, or using std::max, would change how gaps spread.
  const auto smaller = [](double a, double b) { return a < b ? a : b; };
  for (std::size_t i = 1; i < n; ++i) {
    const double h = high[i];
    const double l = low[i];
    const double hi2 = larger(prevH, h);
    const double lo2 = smaller(prevL, l);
    const double nextAf = smaller(af + step, amax);
    if (up) {
      // The low has reached the stop, so the run turns. This bar shows the old run's extreme, and
      // the new stop starts just inside it: with ep 12, a0 0.02 and a low of 9 it is 12 - 0.06 =
      // 11.94, raised to the higher of the last two highs if that is above.
      if (sar >= l) {
        ep = larger(ep, hi2);
        r[i] = ep;
        up = false;
        sar = larger(ep + a0 * (l - ep), hi2);
        af = a0;
        ep = l;
      } else {
        r[i] = sar;
        if (h > ep) {
          af = nextAf;
          ep = h;
        }
        // Moves the stop by af of its distance to ep, from 10 to 10.1 for ep 15 and af 0.02, but
        // not above the last two lows.
        sar = smaller(sar + af * (ep - sar), lo2);
      }
    } else {
      if (sar <= h) {
        ep = smaller(ep, lo2);
        r[i] = ep;
        up = true;
        sar = smaller(ep + a0 * (h - ep), lo2);
        af = a0;
        ep = h;
      } else {
        r[i] = sar;
        if (l < ep) {
          af = nextAf;
          ep = l;
        }
        sar = larger(sar + af * (ep - sar), hi2);
      }
    }
    prevH = h;
    prevL = l;
  }
  return r;
}

std::vector<double> intraday_vwap(const std::vector<double>& times, const DataCycle& cycle,
                                  const std::vector<double>& secondTimes,
                                  const std::vector<double>& secondCloses,
                                  const std::vector<double>& secondVolumes) {
  const std::size_t n = times.size();
  std::vector<double> r(n, kNaN);
  if (n == 0) return r;
  const DataCycle day{DAY, 1};
  const std::size_t m =
      std::min({secondTimes.size(), secondCloses.size(), secondVolumes.size()});
  // One average per chart bar that had one-second bars, oldest first, with
  // the number of that bar's period.
  std::vector<std::pair<std::int64_t, double>> averages;
  double sumV = 0;
  double sumPV = 0;
  bool open = false;  // the current chart bar has had a one-second bar
  std::optional<std::int64_t> period;
  std::optional<std::int64_t> dayKey;
  const auto close_bar = [&] {
    // The sums run on through the day, so each average covers the day so far. Closes 10 and 12
    // with volumes 100 and 300 give 4600 / 400 = 11.5, and 100 more at 13 in the next bar gives
    // 5900 / 500 = 11.8. Zero volume gives 0.
    averages.emplace_back(*period, is_zero(sumV) ? 0.0 : sumPV / sumV);
    open = false;
  };
  for (std::size_t e = 0; e < m; ++e) {
    const std::int64_t pk = cycle.PeriodIndex(secondTimes[e]);
    const std::int64_t dk = day.PeriodIndex(secondTimes[e]);
    if (!period) period = pk;
    if (!dayKey) dayKey = dk;
    if (pk > *period) {
      // Must come before the day reset below, or the last bar of a day would be averaged from
      // cleared sums.
      if (open) close_bar();
      period = pk;
    }
    if (dk > *dayKey) {
      dayKey = dk;
      sumV = 0;
      sumPV = 0;
    }
    if (pk == *period) {
      const double v = secondVolumes[e];
      const double p = secondCloses[e];
      sumV += v;
      sumPV += v * p;
      open = !std::isnan(p);
    }
  }
  if (open) close_bar();
  // Each average goes to the chart bar of its period, both walked from the
  // end; bars without one-second bars keep NaN.
  std::size_t j = averages.size();
  // The index j stays put after a match, so chart bars that share a period get the same average.
  // Both lists must be in ascending time order.
  for (std::size_t i = n; i-- > 0 && j > 0;) {
    const std::int64_t k = cycle.PeriodIndex(times[i]);
    while (j > 0 && averages[j - 1].first > k) --j;
    if (j > 0 && averages[j - 1].first == k) r[i] = averages[j - 1].second;
  }
  return r;
}

FormulaValue builtin_sar(std::shared_ptr<DataProvider> provider,
                         std::deque<FormulaValue>& arguments) {
  DataProvider& p = builtin_adaptor_detail::require_provider(provider);
  builtin_adaptor_detail::require_arguments(arguments, 3);
  return std::make_shared<FormulaData>(parabolic_sar(
      p.GetSeries(DataProvider::kHigh), p.GetSeries(DataProvider::kLow), to_double(arguments[0]),
      to_double(arguments[1]), to_double(arguments[2])));
}

FormulaValue builtin_ivwap(std::shared_ptr<DataProvider> provider, std::deque<FormulaValue>&) {
  DataProvider& p = builtin_adaptor_detail::require_provider(provider);
  const DataCycle second{SECOND, 1};
  // The one-second series are long: read in place where the provider lends them.
  std::vector<double> copies[3];
  const auto read = [&](int field, std::vector<double>& copy) -> const std::vector<double>& {
    if (const std::vector<double>* lent = p.FindSeriesForCycle(second, field)) return *lent;
    copy = p.GetSeriesForCycle(second, field);
    return copy;
  };
  // The references point into the provider's vectors or into copies, one slot per field, so copies
  // must live until intraday_vwap returns.
  const std::vector<double>& times = read(DataProvider::kBarTime, copies[0]);
  const std::vector<double>& closes = read(DataProvider::kClose, copies[1]);
  const std::vector<double>& volumes = read(DataProvider::kVolume, copies[2]);
  return std::make_shared<FormulaData>(intraday_vwap(p.GetSeries(DataProvider::kBarTime),
                                                     p.GetDataCycle(), times, closes, volumes));
}

FormulaValue builtin_pivot_segment(std::shared_ptr<DataProvider> provider,
                                   std::deque<FormulaValue>& arguments) {
  DataProvider& p = builtin_adaptor_detail::require_provider(provider);
  builtin_adaptor_detail::require_arguments(arguments, 4);
  const DataCycle cycle = data_cycle_of(to_text(arguments[0]), to_int(arguments[1]));
  const FormulaDataPtr x = to_series(arguments[2]);
  const int mode = to_int(arguments[3]);
  const int periods = arguments.size() > 4 ? to_int(arguments[4]) : 0;
  // Chart bars longer than the requested period cannot be grouped into it, so the answer is a
  // single NaN.
  if (p.GetDataCycle() > cycle) return std::make_shared<FormulaData>(1u, kNaN);

  const std::vector<double> times = p.GetSeries(DataProvider::kBarTime);
  const std::size_t n = times.size();
  // The extra last value holds the running result of the unfinished period, while each bar shows
  // the result of the period before its own. In maximum mode, bars 5, 7 in one period and 6, 4 in
  // the next give NaN, NaN, 7, 7 and then 6, with marks 1, 0, 1, 0, 1.
  auto result = std::make_shared<FormulaData>(std::vector<double>(n + 1, kNaN));
  if (n == 0) return result;
  std::vector<double>& r = result->values.Own();
  std::vector<double> marks(n + 1, 0.0);
  const std::vector<double> empty;
  const std::vector<double>& xs = x ? x->values.Read() : empty;
  double cur = kNaN;
  double prev = kNaN;
  std::int64_t key = -10000;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t k = cycle.PeriodIndex(times[i]);
    if (k > key) {
      prev = cur;
      cur = kNaN;
      marks[i] = 1;
      key = k;
    } else if (k < key) {
      // A bar dated before the current period is left NaN and does not touch the running value.
      continue;
    }
    r[i] = prev;
    cur = pivot_update(cur, i < xs.size() ? xs[i] : kNaN, mode);
  }
  marks[n] = 1;
  r[n] = cur;
  if (periods > 0) {
    int seen = 0;
    for (std::size_t idx = n; idx >= 1; --idx) {
      // Clearing comes before counting, so seen stays at the limit once reached. With periods = 2
      // the example above keeps 7, 7, 6, and with periods = 1 only the final 6.
      if (seen == periods) {
        marks[idx] = 0;
        r[idx] = kNaN;
      }
      if (marks[idx] == 1) ++seen;
    }
  }
  result->attributeObjects[attribute_object::kCount] = static_cast<int>(n);
  result->attributeObjects[attribute_object::kDataCycle] = cycle;
  result->attributeSeries[FormulaData::kConditionSeries] = std::move(marks);
  return result;
}
