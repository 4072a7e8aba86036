/*
 * Checks the moving averages and running sums of builtin_moving.h at three levels of strictness.
 * Small hand-worked tables and long random series are compared within a tolerance, the latter
 * against reference functions that add up each window afresh or run the textbook recursion. The
 * bar-by-bar runs must match the loops of namespace plain bit for bit, however the series is cut
 * into pieces. NaN stands for a missing bar in inputs and expected results alike, so the position
 * of the gaps is tested together with the values.
 */
#include "qv_orbisk/formula/builtin_moving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/formula/reference_series_fixture.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Values = std::vector<double>;
using Unary = std::function<FormulaData(const FormulaData&)>;

// One row of the worked examples: the label shown on failure, the function with its parameters
// already bound, the input and the expected result, which has one value for each bar.
struct Case {
  const char* what;
  Unary function;
  Values x;
  Values expected;
};

// Binds the period, so that functions of one integer parameter fit the same table. The pointer and
// the period are captured by value, and the result can therefore outlive this call.
Unary with(FormulaData (*f)(const FormulaData&, int), int n) {
  return [f, n](const FormulaData& x) { return f(x, n); };
}

Unary sma(int n, int m) {
  return [n, m](const FormulaData& x) { return smoothed_moving_average(x, n, m); };
}

TEST(MovingBuiltinsTest, WorkedExamples) {
  // The recursions can be followed by hand. EMA 3 has weight 2 / 4, so 1, 2, 3, 4 gives 1, 1.5,
  // 2.25, 3.125, and the first two are not written. SMA 3 1 starts at (3 + 6 + 9) / 3 = 6 and goes
  // on to 6 * 2/3 + 12 * 1/3 = 8. WilderSum 2 over 2, 2, NaN, 4 holds the unwritten seed 4 across
  // the gap, then gives 4 + 4 - 4 / 2 = 6.
  const std::vector<Case> cases = {
      {"MA 2", with(moving_average, 2), {1, 2, 3, 4}, {kNaN, 1.5, 2.5, 3.5}},
      {"MA 2, NaN inside", with(moving_average, 2), {1, kNaN, 3, 4}, {kNaN, kNaN, kNaN, 3.5}},
      {"MA longer than the series", with(moving_average, 5), {1, 2, 3}, {kNaN, kNaN, kNaN}},
      {"MA negative", with(moving_average, -1), {1, 2, 3}, {kNaN, kNaN, kNaN}},
      {"MA 0", with(moving_average, 0), {1, 2, 3}, {kNaN, kNaN, kNaN}},
      {"EMA 1: bar 0 is the seed",
       with(exponential_moving_average, 1),
       {1, 2, 3, 4},
       {kNaN, 2, 3, 4}},
      {"EMA 3", with(exponential_moving_average, 3), {1, 2, 3, 4}, {kNaN, kNaN, 2.25, 3.125}},
      {"EMA 2, NaN at the start",
       with(exponential_moving_average, 2),
       {kNaN, kNaN, 1, 2, 3},
       {kNaN, kNaN, kNaN, 5.0 / 3, 23.0 / 9}},
      {"EMA 1, NaN inside keeps the average",
       with(exponential_moving_average, 1),
       {1, kNaN, 3},
       {kNaN, kNaN, 3}},
      {"EMA 3, NaN inside is passed over",
       with(exponential_moving_average, 3),
       {1, 2, kNaN, 3, kNaN},
       {kNaN, kNaN, kNaN, 2.25, kNaN}},
      {"EMA negative", with(exponential_moving_average, -1), {1, 2}, {kNaN, kNaN}},
      {"SMA 3 1", sma(3, 1), {3, 6, 9, 12}, {kNaN, kNaN, 6, 8}},
      {"SMA 2 1, NaN at the start", sma(2, 1), {kNaN, 2, 4, 6}, {kNaN, kNaN, 3, 4.5}},
      {"SMA 2 1, restart after a gap", sma(2, 1), {2, 4, kNaN, 8, 10}, {kNaN, 3, kNaN, 8, 9}},
      {"SMA 0 1: one bar seed", sma(0, 1), {5, 7}, {5, 7}},
      {"SMA too few valid values", sma(3, 1), {1, kNaN, kNaN, 2}, {kNaN, kNaN, kNaN, kNaN}},
      {"WMA 3", with(weighted_moving_average, 3), {1, 2, 3}, {kNaN, kNaN, 14.0 / 6}},
      {"WMA 2, NaN inside",
       with(weighted_moving_average, 2),
       {1, kNaN, 3, 4, 5},
       {kNaN, kNaN, kNaN, 11.0 / 3, 14.0 / 3}},
      {"WMA 0", with(weighted_moving_average, 0), {1, 2}, {kNaN, kNaN}},
      {"WilderSum 2", with(wilder_sum, 2), {1, 1, 1, 1}, {kNaN, kNaN, 2, 2}},
      {"WilderSum 2, NaN inside and at the end",
       with(wilder_sum, 2),
       {2, 2, kNaN, 4, kNaN},
       {kNaN, kNaN, kNaN, 6, kNaN}},
      {"WilderSum 2, missing seed",
       with(wilder_sum, 2),
       {kNaN, kNaN, 3, 4},
       {kNaN, kNaN, kNaN, 5.5}},
      {"SUM 0 is cumulative", with(window_sum, 0), {1, kNaN, 2}, {1, kNaN, 3}},
      {"SUM 2, NaN inside", with(window_sum, 2), {1, kNaN, 2}, {kNaN, kNaN, kNaN}},
      {"SUM 2", with(window_sum, 2), {1, 2, 3, kNaN}, {kNaN, 3, 5, kNaN}},
      {"SUM longer than the series", with(window_sum, 4), {1, 2, 3}, {kNaN, kNaN, kNaN}},
      {"SUM negative", with(window_sum, -1), {1, 2}, {kNaN, kNaN}},
      {"SUM cumulative, NaN at the start", cumulative_sum, {kNaN, 1, 2}, {kNaN, 1, 3}},
      {"MUL", cumulative_product, {2, kNaN, 3}, {2, kNaN, 6}},
      {"MUL, NaN at the start and end",
       cumulative_product,
       {kNaN, 4, 0.5, kNaN},
       {kNaN, 4, 2, kNaN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FormulaData result = c.function(FormulaData(c.x));
    EXPECT_TRUE(same_values(result.values, c.expected, 1e-12));
    // A result must come back unnamed, as the header promises.
    EXPECT_TRUE(result.name.empty());
  }
  // An empty series must give an empty result without a read of bar 0. The braced list needs one
  // element type, so the plain function cumulative_sum is wrapped by hand.
  for (const Unary& f : {with(moving_average, 2), with(exponential_moving_average, 2),
                         with(weighted_moving_average, 2), with(window_sum, 2), sma(2, 1),
                         with(wilder_sum, 2), Unary(cumulative_sum)}) {
    EXPECT_TRUE(f(FormulaData(Values{})).values.empty());
  }
}

// The textbook definitions, one plain loop per bar.
Values reference_ma(const Values& x, int n) {
  Values out(x.size(), kNaN);
  // Requires n >= 1. Bar n - 1 is the first with a full window; when n exceeds the length the loop
  // does not run and the result stays NaN. Adding each window afresh carries no rounding error or
  // NaN over to the next one.
  for (std::size_t e = n - 1; e < x.size(); ++e) {
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      sum += x[e - j];
    }
    out[e] = sum / n;
  }
  return out;
}

// Scales the mean back up, which keeps the NaN bars in place. Dividing and multiplying again can
// change the last bits, so this serves for comparison within a tolerance, not bit for bit.
Values reference_sum(const Values& x, int n) {
  Values out = reference_ma(x, n);
  for (double& v : out) {
    v *= n;
  }
  return out;
}

Values reference_wma(const Values& x, int n) {
  Values out(x.size(), kNaN);
  for (std::size_t e = n - 1; e < x.size(); ++e) {
    double sum = 0;
    for (int j = 1; j <= n; ++j) {
      // Weight 1 falls on bar e - n + 1 and weight n on bar e. For e = n - 1 the unsigned e - n
      // wraps round, and adding j brings it back into range: with n = 3, e = 2 and j = 1 the index
      // is 0.
      sum += j * x[e - n + j];
    }
    // The weights 1 to n add up to n (n + 1) / 2, so 1, 2, 3 with n = 3 gives (1 + 4 + 9) / 6.
    out[e] = sum / (n * (n + 1) / 2.0);
  }
  return out;
}

// e(0) = x(0), e(j) = a x(j) + (1 - a) e(j - 1).
Values reference_ema(const Values& x, int n) {
  const double a = 2.0 / (n + 1);
  Values out(x.size());
  // Needs at least one bar. The recursion would also carry a NaN on to the last bar, so this
  // reference suits series without gaps.
  out[0] = x[0];
  for (std::size_t j = 1; j < x.size(); ++j) {
    out[j] = a * x[j] + (1 - a) * out[j - 1];
  }
  return out;
}

TEST(MovingBuiltinsTest, AgreeWithTheTextbookDefinitions) {
  const FormulaData x(random_prices(10000));
  for (int n : {1, 2, 20, 250}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    EXPECT_TRUE(agrees_with(moving_average(x, n).values, reference_ma(x.values, n)));
    EXPECT_TRUE(agrees_with(window_sum(x, n).values, reference_sum(x.values, n)));
    EXPECT_TRUE(agrees_with(weighted_moving_average(x, n).values, reference_wma(x.values, n)));

    // Differs on purpose: the seed bar and the first n - 1 bars are not
    // written; from bar max(1, n - 1) on the values are the textbook ones.
    Values ema = reference_ema(x.values, n);
    // For n = 1 the maximum still clears bar 0, the seed; for n = 20 it clears bars 0 to 18, and
    // bar 19 is the first one compared by value.
    for (std::size_t j = 0; j < std::max<std::size_t>(1, n - 1); ++j) {
      ema[j] = kNaN;
    }
    EXPECT_TRUE(agrees_with(exponential_moving_average(x, n).values, ema));
  }
  Values running(x.values.size());
  double total = 0;
  for (std::size_t i = 0; i < running.size(); ++i) {
    // The inner assignment runs first, so each bar stores the total that already includes it.
    running[i] = total += x.values[i];
  }
  EXPECT_TRUE(agrees_with(window_sum(x, 0).values, running));
}

// Missing prices after the first window: each window holding one gives NaN
// and the sums go on without it, as the definitions have it.
TEST(MovingBuiltinsTest, MissingPricesLateInTheSeries) {
  Values prices = random_prices(3000, 11);
  // Bars 400 and 401 put two gaps into one window, and 2999 is the last bar. With n = 250 the pair
  // blanks bars 400 to 650, and bar 651 is the first whole window again.
  for (std::size_t i : {400u, 401u, 999u, 2500u, 2999u}) {
    prices[i] = kNaN;
  }
  const FormulaData x(prices);
  for (int n : {1, 2, 20, 250}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    EXPECT_TRUE(agrees_with(moving_average(x, n).values, reference_ma(prices, n)));
    EXPECT_TRUE(agrees_with(window_sum(x, n).values, reference_sum(prices, n)));
    EXPECT_TRUE(agrees_with(weighted_moving_average(x, n).values, reference_wma(prices, n)));
  }
}

// An average that turns NaN by itself (an infinity met by the opposite
// one) starts again from the next valid value, as after a NaN bar.
TEST(MovingBuiltinsTest, SmoothedAverageRestartsAfterItsOwnNaN) {
  // With weight 1/2 the seed is (1 + 3) / 2 = 2, the next bar is infinite, and the opposite
  // infinity makes the average NaN. The following 6 is then taken as it stands, and 8 gives (6 +
  // 8) / 2 = 7.
  const FormulaData result =
      smoothed_moving_average(FormulaData(Values{1, 3, kInf, -kInf, 6, 8}), 2, 1);
  ASSERT_EQ(result.values.size(), 6u);
  EXPECT_TRUE(std::isnan(result.values[0]));
  EXPECT_EQ(result.values[1], 2);
  EXPECT_EQ(result.values[2], kInf);
  EXPECT_TRUE(std::isnan(result.values[3]));
  EXPECT_EQ(result.values[4], 6);
  EXPECT_EQ(result.values[5], 7);
}

// A value that leaves the window leaves nothing behind: an infinity (the
// log of a zero volume) or a huge spike spoils only the windows that hold
// it, and every later window is its own weighted sum again.
TEST(MovingBuiltinsTest, WeightedAverageRecoversOnceASpikeLeavesTheWindow) {
  struct Spike {
    const char* what;
    double value;
  };
  const Values prices = random_prices(400, 3);
  for (const Spike& spike : {Spike{"minus infinity", -kInf}, Spike{"infinity", kInf},
                             Spike{"1e300", 1e300}, Spike{"-1e300", -1e300}}) {
    for (int n : {1, 5, 14, 60}) {
      SCOPED_TRACE(std::string(spike.what) + ", n = " + std::to_string(n));
      Values x = prices;
      // Two adjacent spikes make the windows hold one, then two, then one again; the last window
      // touched ends at bar 101 + n - 1. Subtracting 1e300 from a running sum would not bring back
      // the prices it had swallowed, and subtracting an infinity would leave NaN.
      x[100] = spike.value;
      x[101] = spike.value;
      const Values got = weighted_moving_average(FormulaData(x), n).values;
      const Values expected = reference_wma(x, n);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t e = 0; e < x.size(); ++e) {
        // Both spikes have the same sign and never cancel to NaN, so the NaN bars here are the
        // first n - 1. Infinities need an exact comparison, because the difference of two equal
        // infinities is NaN.
        if (std::isnan(expected[e])) {
          EXPECT_TRUE(std::isnan(got[e])) << "bar " << e;
        } else if (std::isinf(expected[e])) {
          EXPECT_EQ(got[e], expected[e]) << "bar " << e;  // the windows holding the spike
        } else {
          EXPECT_NEAR(got[e], expected[e], 1e-9 * std::fmax(1.0, std::fabs(expected[e])))
              << "bar " << e;
        }
      }
    }
  }
  // The script's case: one bar of zero volume.
  Values volume(30, 1000);
  // The log of zero is minus infinity. With n = 5, bar 14 is the last whose window (10 to 14)
  // still holds bar 10, there with the smallest weight; bar 15 must be finite again.
  volume[10] = 0;
  for (double& v : volume) v = std::log(v);
  const Values wma = weighted_moving_average(FormulaData(volume), 5).values;
  EXPECT_EQ(wma[14], -kInf);
  EXPECT_NEAR(wma[15], std::log(1000.0), 1e-12);
  EXPECT_NEAR(wma[29], std::log(1000.0), 1e-12);
}

// The bar-by-bar runs behind SMA, SUM(X, 0), MA and SUM(X, n) fed in pieces
// of any length (as the fused chains feed them) give the bits of the plain
// definitions: through NaN bars at the start, alone, at the edges of the
// runs' inner stretches and in runs longer than a window, and through an
// infinity met by the opposite one.
namespace plain {

Values smoothed(const Values& x, int n, int m) {
  // A period of 0 counts as 1, so the first valid value is its own seed and the weight becomes m /
  // 1.
  const std::size_t count = n == 0 ? 1 : static_cast<std::size_t>(n);
  const double w = static_cast<double>(m) / static_cast<double>(count);
  Values out(x.size(), kNaN);
  std::size_t seen = 0;
  double sum = 0;
  bool seeded = false;
  double previous = kNaN;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double v = x[i];
    if (!seeded) {
      // The comma adds and counts the value before the comparison. NaN bars are skipped without
      // resetting the count, so the seed values need not be adjacent: NaN, 2, 4 with n = 2 gives
      // its first value, 3, at the last bar.
      if (!std::isnan(v) && (sum += v, ++seen == count)) {
        seeded = true;
        out[i] = previous = sum / static_cast<double>(count);
      }
      continue;
    }
    // The tests go in this order: a NaN bar clears the average, a cleared average restarts from
    // the value itself, and otherwise the two are blended. The form of the blend matters too,
    // since regrouping it could round differently and break the bit comparison.
    previous = std::isnan(v) ? kNaN : std::isnan(previous) ? v : (1 - w) * previous + w * v;
    out[i] = previous;
  }
  return out;
}

Values total(const Values& x) {
  Values out(x.size(), kNaN);
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // A NaN bar leaves the total alone, but once an infinity has met its opposite the total itself
    // is NaN and stays so to the end.
    if (!std::isnan(x[i])) out[i] = sum += x[i];
  }
  return out;
}

Values window(const Values& x, std::size_t n, bool divide) {
  Values out(x.size(), kNaN);
  double sum = 0;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // NaN bars are counted instead of added, so the sum survives them and a result is written when
    // the count is back at zero. The entering value is added before the leaving one is subtracted;
    // the other order could round differently.
    if (std::isnan(x[i])) {
      ++missing;
    } else {
      sum += x[i];
    }
    if (i >= n) {
      if (std::isnan(x[i - n])) {
        --missing;
      } else {
        sum -= x[i - n];
      }
    }
    if (i + 1 >= n && missing == 0) out[i] = divide ? sum / static_cast<double>(n) : sum;
  }
  return out;
}

}  // namespace plain

// Same length, the same bits in every place; the first difference told.
::testing::AssertionResult same_bits(const Values& got, const Values& expected) {
  if (got.size() != expected.size()) return ::testing::AssertionFailure() << "lengths differ";
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Comparing bytes lets a NaN equal a NaN of the same pattern, which == would not, and tells
    // 0.0 from -0.0.
    if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0) {
      return ::testing::AssertionFailure()
             << "bar " << i << ": " << got[i] << ", expected " << expected[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// Feeds bars [0, size) in pieces of `piece` bars: feed(first bar, bars).
template <class Feed>
void in_pieces(std::size_t size, std::size_t piece, Feed feed) {
  for (std::size_t first = 0; first < size; first += piece) {
    // The last piece may be shorter: 1000 bars in pieces of 33 end with one of 10.
    feed(first, std::min(piece, size - first));
  }
}

TEST(MovingBuiltinsTest, RunsFedInPiecesGiveTheBitsOfTheirPlainDefinitions) {
  Values gaps = random_prices(1000, 5);
  // The first three gaps delay the seeds. The stretch of 31 from bar 100 is longer than the
  // windows of 1, 5 and 14 but shorter than the one of 128, and it falls inside the seed of SMA
  // 200.
  for (std::size_t i : {0u, 1u, 2u, 40u, 517u, 999u}) gaps[i] = kNaN;
  for (std::size_t i = 100; i < 131; ++i) gaps[i] = kNaN;
  gaps[700] = kInf;
  gaps[701] = -kInf;
  for (const Values& x : {random_prices(1000, 7), gaps}) {
    for (const std::size_t piece : {1000u, 1u, 7u, 16u, 33u, 128u}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece) + (std::isnan(x[0]) ? ", gaps" : ""));
      const std::size_t size = x.size();
      // The pair 3, 0 has weight 0 and holds its average between gaps, 0, 1 takes a seed of one
      // bar, and 200, 1 spreads its seed over many of the smaller pieces.
      for (const auto& [n, m] : {std::pair{1, 1}, {3, 1}, {14, 1}, {5, 2}, {3, 0}, {0, 1}, {200, 1}}) {
        // A run carries its state from one Feed to the next, so each piece length starts with a
        // new one.
        SmoothedAverageRun run(n, m);
        Values out(size);
        in_pieces(size, piece, [&](std::size_t b, std::size_t c) { run.Feed(&x[b], c, &out[b]); });
        EXPECT_TRUE(same_bits(out, plain::smoothed(x, n, m))) << "SMA " << n << ", " << m;
      }
      RunningTotal total;
      Values totals(size);
      in_pieces(size, piece, [&](std::size_t b, std::size_t c) { total.Feed(&x[b], c, &totals[b]); });
      EXPECT_TRUE(same_bits(totals, plain::total(x))) << "running total";
      for (const std::size_t n : {1u, 5u, 14u, 128u}) {
        for (const bool divide : {false, true}) {
          WindowRun run(n, divide ? static_cast<double>(n) : 1.0, divide, size);
          Values out(size);
          in_pieces(size, piece,
                    [&](std::size_t b, std::size_t c) { run.Feed(x.data(), 0, c, &out[b]); });
          EXPECT_TRUE(same_bits(out, plain::window(x, n, divide)))
              << "window " << n << (divide ? ", divided" : "");
        }
      }
      // Six SMAs stepping together, four in one loop and two in another.
      const std::pair<int, int> params[] = {{3, 1}, {14, 1}, {5, 2}, {200, 1}, {1, 1}, {9, 4}};
      std::vector<SmoothedAverageRun> runs;
      for (const auto& [n, m] : params) runs.emplace_back(n, m);
      std::vector<Values> outs(std::size(params), Values(size));
      in_pieces(size, piece, [&](std::size_t b, std::size_t c) {
        std::vector<SmoothedAverageRun*> r;
        std::vector<const double*> in;
        std::vector<double*> out;
        for (std::size_t k = 0; k < runs.size(); ++k) {
          // The pointers are taken after the vector has stopped growing, so they stay valid. The
          // six runs read the same bars and each writes its own output; while the run with period
          // 200 is still collecting its seed, others are already past theirs.
          r.push_back(&runs[k]);
          in.push_back(&x[b]);
          out.push_back(&outs[k][b]);
        }
        const std::vector<std::size_t> lengths(runs.size(), c);
        SmoothedAverageRun::FeedTogether(r.data(), in.data(), out.data(), lengths.data(), r.size());
      });
      for (std::size_t k = 0; k < std::size(params); ++k) {
        EXPECT_TRUE(same_bits(outs[k], plain::smoothed(x, params[k].first, params[k].second)))
            << "SMA " << params[k].first << ", " << params[k].second << " stepped together";
      }
    }
  }
}

}  // namespace
