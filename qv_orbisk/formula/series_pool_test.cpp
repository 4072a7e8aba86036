#include "qv_orbisk/formula/series_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

// The counting hook: every operator new of this test program passes here,
// and counts while a test on the same thread asks it to.
namespace {
thread_local bool counting = false;
thread_local long long counted = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) {
    ++counted;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Heap allocations made by `action` on this thread.
template <class Action>
long long allocations_of(Action action) {
  counted = 0;
  counting = true;
  action();
  counting = false;
  return counted;
}

std::vector<double> walk(std::size_t n) {
  std::vector<double> closes;
  double c = 50;
  for (std::size_t i = 0; i < n; ++i) {
    c += std::sin(static_cast<double>(i) * 0.7) * 1.5 + ((i % 7) == 0 ? -0.8 : 0.3);
    closes.push_back(c);
  }
  return closes;
}

// Same length and the same bits in every place (NaN where NaN).
bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) ? !std::isnan(b[i]) : a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

std::vector<std::vector<double>> values_of(const FormulaOutputs& outputs) {
  std::vector<std::vector<double>> all;
  for (const auto& output : outputs) {
    all.push_back(output->values);
  }
  return all;
}

const char* const kMultiCallScripts[] = {
    "MA5 := MA(CLOSE,5); CROSS(MA5, MA(CLOSE,20), 1);",
    "INPUT N(5, 1, 100, 1, 'bars');\n"
    "M := MA(CLOSE, N);\n"
    "A : M;\n"
    "B : MA(CLOSE, 20), COLORRED;\n"
    "D : EMA(CLOSE, 12) - EMA(CLOSE, 26);\n"
    "E : HHV(HIGH, 10);\n"
    "F : LLV(LOW, 10);\n"
    "G : STD(CLOSE, 20);\n"
    "H : CROSS(M, B, 1);\n"
    "I : (CLOSE - OPEN) * 2;\n"
    "J : SUM(CLOSE, 10) / 10;\n"
    "K : WMA(CLOSE, 14);",
    // Library indicators: references to earlier bars, conditions, negation.
    "LC := REF(CLOSE, 1);\n"
    "RSI : SMA(MAX(CLOSE - LC, 0), 14, 1) / SMA(ABS(CLOSE - LC), 14, 1) * 100;",
    "TR := MAX(MAX(HIGH - LOW, ABS(REF(CLOSE, 1) - HIGH)), ABS(REF(CLOSE, 1) - LOW));\n"
    "ATR : MA(TR, 14);",
    "OBV : SUM(IF(CLOSE > REF(CLOSE, 1), VOL, IF(CLOSE < REF(CLOSE, 1), -VOL, 0)), 0);",
    "MID : MA(CLOSE, 20); UPPER : MID + 2 * STD(CLOSE, 20); LOWER : MID - 2 * STD(CLOSE, 20);",
    // The built-ins that read their operands lengthened to a common length,
    // a number among them, and CORR's window sums.
    "UP := CLOSE > REF(CLOSE, 1);\n"
    "A : IF_PREV(UP, CLOSE, 1);\n"
    "C : VALUEWHEN(UP, CLOSE, 0);\n"
    "E : RECUSIVE_LOOP(CLOSE, 0.5, 0.9);\n"
    "F : RECUSIVE_LOOP(CLOSE, 0.5, 0.25, VOL);\n"
    "G : RECUSIVE_LOOP(CLOSE, 1, 2, OPEN, 1);\n"
    "H : CORR(CLOSE, OPEN, 10);",
    // The extreme of one bar is the series itself, copied.
    "X : HHV(CLOSE - OPEN, 1) - LLV(HIGH, 1);",
};

TEST(SeriesPoolTest, RepeatedRunsAllocateNothingAndGiveTheSameValues) {
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(300)));
  for (const char* script : kMultiCallScripts) {
    SCOPED_TRACE(script);
    // The values of a formula of its own, which has never run before.
    const auto expected = values_of(compile_script(script, {})->Calculate(provider));

    const auto formula = compile_script(script, {});
    FormulaOutputs outputs;
    // The first run fills the pool (and shows that the hook counts).
    EXPECT_GT(allocations_of([&] { formula->Calculate(provider, outputs); }), 0);
    const long long second = allocations_of([&] { formula->Calculate(provider, outputs); });
    const long long third = allocations_of([&] { formula->Calculate(provider, outputs); });
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);

    const auto again = values_of(outputs);
    ASSERT_EQ(again.size(), expected.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
      EXPECT_TRUE(same_values(again[i], expected[i])) << "output " << i;
    }
  }
}

// A data name reads the provider's series in place; whatever the script
// changes and every output it gives are copies, so neither the provider's
// series nor the outputs see the other's later changes.
TEST(SeriesPoolTest, DataNamesViewTheProviderAndOutputsOwnTheirValues) {
  // Closes for every bar, and for fewer bars than there are (the output is
  // lengthened to the 200 bars).
  for (const std::size_t length : {200u, 150u}) {
    SCOPED_TRACE(length);
    auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(200)));
    std::vector<double>& closes = provider->fields[DataProvider::kClose];
    closes.resize(length);
    const std::vector<double> before = closes;
    const auto formula = compile_script("X : CLOSE; Y : MA(CLOSE, 3); Z : CLOSE * 2;", {});
    FormulaOutputs outputs;
    for (int run = 0; run < 2; ++run) {
      formula->Calculate(provider, outputs);
      ASSERT_EQ(outputs.size(), 3u);
      EXPECT_TRUE(same_values(closes, before));
      const FormulaData& x = *outputs[0];
      EXPECT_EQ(x.values.size(), 200u);
      EXPECT_EQ(x.values[length - 1], before[length - 1]);
    }
    // Read as the chart reads them: through const series, which never copy.
    std::vector<std::vector<double>> kept;
    for (const auto& output : outputs) {
      kept.push_back(std::as_const(*output).values);
    }
    closes.assign(closes.size(), -1.0);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      EXPECT_TRUE(same_values(std::as_const(*outputs[i]).values, kept[i])) << "output " << i;
    }
  }
}

TEST(SeriesPoolTest, OutputsTheCallerKeepsAreNeverReused) {
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(100)));
  const auto formula = compile_script(kMultiCallScripts[1], {});
  const FormulaOutputs kept = formula->Calculate(provider);
  const auto keptValues = values_of(kept);

  // The same formula over other closes, twice, while the first outputs live.
  auto other = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(140)));
  FormulaOutputs outputs;
  formula->Calculate(other, outputs);
  formula->Calculate(other, outputs);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_TRUE(same_values(kept[i]->values, keptValues[i])) << "output " << i;
    for (const auto& fresh : outputs) {
      EXPECT_NE(fresh.get(), kept[i].get());
    }
  }
  EXPECT_EQ(outputs.front()->values.size(), 140u);
}

TEST(SeriesPoolTest, ARecycledSeriesStartsAsItsModel) {
  SeriesPool pool;
  const SeriesPool::Scope scope(pool);
  FormulaData model;
  model.name = "Volume";
  model.drawKind = 3;
  model.visualAttribute.textAttributes[VisualAttribute::kValueFormat] = "%.1f";

  FormulaData* first = nullptr;
  {
    FormulaDataPtr series = pool.Acquire(model, 0);
    first = series.get();
    series->values = {1, 2, 3};
    // Changed in place, as a script's setter would.
    series->name = "Mine";
    series->visualAttribute.textAttributes[VisualAttribute::kAxisLower] = "0";
    series->attributeSeries[FormulaData::kOpenSeries] = {4};
  }
  FormulaDataPtr again = pool.Acquire(model, 0);
  EXPECT_EQ(again.get(), first);  // the free slot comes back
  EXPECT_EQ(again->name, "Volume");
  EXPECT_EQ(again->drawKind, 3);
  EXPECT_TRUE(again->values.empty());
  EXPECT_TRUE(again->attributeSeries.empty());
  EXPECT_EQ(again->visualAttribute, model.visualAttribute);

  // A slot still held is not handed out again; other tags have their own.
  EXPECT_NE(pool.Acquire(model, 0).get(), again.get());
  EXPECT_NE(pool.Acquire(model, 1).get(), first);
}

TEST(SeriesPoolTest, BuffersComeBackBySize) {
  SeriesPool pool;
  const SeriesPool::Scope scope(pool);
  std::vector<double> small = pool.Take(4, nullptr);
  std::vector<double> large = pool.Take(1000, nullptr);
  const double* smallData = small.data();
  const double* largeData = large.data();
  pool.Give(std::move(large));
  pool.Give(std::move(small));

  // The smallest spare that fits, filled as asked.
  const double fill = 7;
  std::vector<double> three = pool.Take(3, &fill);
  EXPECT_EQ(three.data(), smallData);
  EXPECT_EQ(three, std::vector<double>(3, 7.0));
  std::vector<double> many = pool.Take(900, &fill);
  EXPECT_EQ(many.data(), largeData);
  EXPECT_EQ(many.size(), 900u);
  EXPECT_EQ(many[899], 7.0);
  // Nothing spare fits: a new buffer.
  EXPECT_EQ(pool.Take(2000, nullptr).size(), 2000u);
}

TEST(SeriesPoolTest, WithoutARunningFormulaSeriesAreOrdinary) {
  ASSERT_EQ(SeriesPool::Current(), nullptr);
  EXPECT_EQ(pooled_values(3, 1.5), std::vector<double>(3, 1.5));
  FormulaData data;
  data.values = {1, 2};
  const FormulaDataPtr shared = share_series(std::move(data));
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(shared->values, (std::vector<double>{1, 2}));
}

}  // namespace
