#include "qv_orbisk/formula/series_pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_function_table.h"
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
    // Extremes since a condition: their index lists come from the pool.
    "UP := CLOSE > REF(CLOSE, 1);\n"
    "A : HIGHESTSINCE(UP, HIGH, 2);\n"
    "B : LOWESTSINCE(UP, LOW, 1);\n"
    "C : HIGHESTSINCE(UP, CLOSE, 0);",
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

// After a run over a long history, runs over a short one keep the room the
// short one takes, not the long one's, and still allocate nothing once they
// are warm.
TEST(SeriesPoolTest, RunsOverFewerBarsGiveBackTheRoomOfALongerRun) {
  const auto longer = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(100000)));
  const auto shorter = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(1000)));
  for (const char* script : kMultiCallScripts) {
    SCOPED_TRACE(script);
    const auto only_short = compile_script(script, {});
    const auto after_long = compile_script(script, {});
    FormulaOutputs outputs;
    after_long->Calculate(longer, outputs);
    for (int run = 0; run < 3; ++run) {
      only_short->Calculate(shorter, outputs);
      after_long->Calculate(shorter, outputs);
    }
    EXPECT_LE(after_long->Pool().HeldValues(), 2 * only_short->Pool().HeldValues());
    EXPECT_EQ(allocations_of([&] { after_long->Calculate(shorter, outputs); }), 0);
  }
}

// 200 bars with closes for the first `length` of them.
std::shared_ptr<FixedBarProvider> bars_with_closes(std::size_t length) {
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(200)));
  provider->fields[DataProvider::kClose].resize(length);
  return provider;
}

// A data name reads the provider's series in place; whatever the script
// changes and every output it gives are copies, so neither the provider's
// series nor the outputs see the other's later changes.
TEST(SeriesPoolTest, DataNamesViewTheProviderAndOutputsOwnTheirValues) {
  // Closes for every bar, and for fewer bars than there are (the output is
  // lengthened to the 200 bars).
  for (const std::size_t length : {200u, 150u}) {
    SCOPED_TRACE(length);
    const auto provider = bars_with_closes(length);
    std::vector<double>& closes = provider->fields[DataProvider::kClose];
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

// A run answers a call or operation it has already made with the same
// operands once (the pool keeps the answers' entries): the library's
// indicators name REF(CLOSE, 1), STD(CLOSE, 20) or CLOSE - LC twice. The
// values are those of the script that computes the repeated part once into
// a variable, bit for bit, and outputs that share a result are still series
// of their own.
// Runs the script through the built-ins, counting the calls of each name.
struct CountedRun {
  std::map<std::string, int> calls;
  FormulaOutputs outputs;

  CountedRun(const std::string& script, const std::shared_ptr<DataProvider>& provider,
             SeriesPool& pool) {
    const auto formula = compile_script(script, {});
    const FunctionResolver counting = [this](FormulaValue& result,
                                             std::shared_ptr<DataProvider> bars,
                                             const std::string& name,
                                             std::deque<FormulaValue>& arguments) {
      ++calls[name];
      resolve_function(result, std::move(bars), name, arguments);
    };
    formula->Program()->Run(provider, {}, outputs, counting, pool);
  }
};

TEST(RepeatedCallsTest, ARunAnswersTheSameCallOnceWithTheValuesOfOneCall) {
  const auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(300)));
  struct Case {
    const char* what;
    const char* script;
    const char* once;  // the same with the repeated part in a variable
    std::map<std::string, int> calls;
  };
  const Case cases[] = {
      {"ATR", "TR := MAX(MAX(HIGH - LOW, ABS(REF(CLOSE, 1) - HIGH)), ABS(REF(CLOSE, 1) - LOW));\n"
              "ATR : MA(TR, 14);",
       "LC := REF(CLOSE, 1);\n"
       "TR := MAX(MAX(HIGH - LOW, ABS(LC - HIGH)), ABS(LC - LOW));\nATR : MA(TR, 14);",
       {{"REF", 1}, {"CLOSE", 1}, {"HIGH", 1}, {"LOW", 1}, {"ABS", 2}, {"MAX", 2}, {"MA", 1}}},
      {"BOLL", "MID : MA(CLOSE, 20); UPPER : MID + 2 * STD(CLOSE, 20);\n"
               "LOWER : MID - 2 * STD(CLOSE, 20);",
       "MID : MA(CLOSE, 20); S := STD(CLOSE, 20); UPPER : MID + 2 * S; LOWER : MID - 2 * S;",
       {{"MA", 1}, {"STD", 1}, {"CLOSE", 1}}},
      {"RSI, an operation repeated",
       "LC := REF(CLOSE, 1);\n"
       "RSI : SMA(MAX(CLOSE - LC, 0), 14, 1) / SMA(ABS(CLOSE - LC), 14, 1) * 100;",
       "LC := REF(CLOSE, 1); D := CLOSE - LC;\n"
       "RSI : SMA(MAX(D, 0), 14, 1) / SMA(ABS(D), 14, 1) * 100;",
       {{"REF", 1}, {"CLOSE", 1}, {"SMA", 2}, {"MAX", 1}, {"ABS", 1}}},
      {"other arguments are other calls", "A : MA(CLOSE, 5) + MA(CLOSE, 6) + MA(OPEN, 5);",
       "A : MA(CLOSE, 5) + MA(CLOSE, 6) + MA(OPEN, 5);",
       {{"MA", 3}, {"CLOSE", 1}, {"OPEN", 1}}},
      {"a copy asked for stays a copy", "A : CLONE(CLOSE) + CLONE(CLOSE);",
       "A : CLONE(CLOSE) + CLONE(CLOSE);", {{"CLONE", 2}, {"CLOSE", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeriesPool pool, other;
    for (int run = 0; run < 2; ++run) {  // the second run answers as the first
      const CountedRun repeated(c.script, provider, pool);
      const CountedRun once(c.once, provider, other);
      EXPECT_EQ(repeated.calls, c.calls);
      ASSERT_EQ(repeated.outputs.size(), once.outputs.size());
      for (std::size_t i = 0; i < once.outputs.size(); ++i) {
        EXPECT_EQ(repeated.outputs[i]->name, once.outputs[i]->name);
        EXPECT_TRUE(same_values(repeated.outputs[i]->values, once.outputs[i]->values))
            << "output " << i;
      }
    }
  }
}

// An output is renamed and given its attributes: outputs of one answer are
// series of their own. A series shorter than the bars, which an output
// lengthens in place, answers nothing again: what is computed from it after
// the output sees it lengthened, as it would without the repeats.
TEST(RepeatedCallsTest, OutputsOfOneAnswerAreSeriesOfTheirOwn) {
  for (const std::size_t length : {200u, 150u}) {
    SCOPED_TRACE(length);
    const auto provider = bars_with_closes(length);
    std::vector<double>& closes = provider->fields[DataProvider::kClose];
    const std::vector<double> before = closes;
    const auto formula = compile_script(
        "A : MA(CLOSE, 5), COLORRED; B : MA(CLOSE, 5), COLORBLUE;\n"
        "X := CLOSE; P := REF(X, 1); C : X; D : REF(X, 1); E : REF(X, 1), COLORGREEN;",
        {});
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      const FormulaOutputs outputs = formula->Calculate(provider);
      ASSERT_EQ(outputs.size(), 5u);
      const FormulaData& a = *outputs[0];
      const FormulaData& b = *outputs[1];
      EXPECT_NE(&a, &b);
      EXPECT_EQ(a.name, "A");
      EXPECT_EQ(b.name, "B");
      EXPECT_EQ(a.visualAttribute.color.argb, 0xFFFF0000u);
      EXPECT_NE(b.visualAttribute.color.argb, a.visualAttribute.color.argb);
      EXPECT_TRUE(same_values(a.values, b.values));

      const FormulaData& c = *outputs[2];
      const FormulaData& d = *outputs[3];
      const FormulaData& e = *outputs[4];
      EXPECT_NE(&d, &e);
      EXPECT_EQ(c.name, "C");
      EXPECT_EQ(d.name, "D");
      EXPECT_EQ(e.name, "E");
      EXPECT_NE(d.visualAttribute.color.argb, e.visualAttribute.color.argb);
      ASSERT_EQ(c.values.size(), 200u);
      ASSERT_EQ(d.values.size(), 200u);
      // D is the reference of X lengthened by C: bar 150 holds bar 149.
      EXPECT_EQ(d.values[150], c.values[149]);
      EXPECT_TRUE(same_values(d.values, e.values));
      EXPECT_TRUE(same_values(closes, before));
    }
  }
}

}  // namespace
