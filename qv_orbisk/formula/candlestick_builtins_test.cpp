/*
 * Runs candlestick patterns through compiled scripts instead of calling their tests directly. A
 * list of bars becomes a data provider, the script is compiled and calculated over it, and the
 * marks are read from its first output. The cases cover calling by name, how the trend period
 * reaches a pattern, and the error raised for a wrong number of arguments.
 */
#include <gtest/gtest.h>

#include <memory>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/candle_bars_fixture.h"
#include "qv_orbisk/formula/candle_frame.h"
#include "qv_orbisk/formula/candlestick_patterns.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

using namespace candle_test;

std::shared_ptr<FixedBarProvider> provider_of(const std::vector<Bar>& bars) {
  auto provider = std::make_shared<FixedBarProvider>();
  for (const Bar& b : bars) {
    provider->fields[DataProvider::kOpen].push_back(b.o);
    provider->fields[DataProvider::kHigh].push_back(b.h);
    provider->fields[DataProvider::kLow].push_back(b.l);
    provider->fields[DataProvider::kClose].push_back(b.c);
  }
  return provider;
}

// A failed compile is recorded without stopping here; the empty result then trips the caller's
// ASSERT_EQ on the output count, so outputs[0] is not touched.
FormulaOutputs calculate(const std::string& script, const std::vector<Bar>& bars) {
  const auto formula = compile_script(script, {});
  if (!formula) {
    ADD_FAILURE() << "does not compile: " << script;
    return {};
  }
  return formula->Calculate(provider_of(bars));
}

// Every pattern answers by name from a script, and its output reaches the
// chart with the candle count it reads.
TEST(CandlestickBuiltins, EveryPatternAnswersByName) {
  const std::vector<Bar> bars = with_lead(Lead::kRising, {{100, 101, 99, 100}});
  for (const candle::CandlePattern& p : candle::candle_patterns()) {
    // The argument has to match hasPeriod, since a call with the wrong argument count finds no
    // function.
    const std::string call = std::string(p.name) + (p.hasPeriod ? "(1)" : "");
    SCOPED_TRACE(call);
    const FormulaOutputs outputs = calculate("X : " + call + ";", bars);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0]->values.size(), bars.size());
    EXPECT_GT(candle::candle_count_of(*outputs[0]), 0);
  }
}

TEST(CandlestickBuiltins, ScriptCallsPassTheTrendPeriod) {
  const Bar hammer{98.75, 99.125, 97.75, 99};
  const Bar cross{100, 101, 99, 100};
  const Bar lowCross{99.5, 100.5, 98.5, 99.5};  // closes below the bar before
  struct Case {
    std::string script;
    Lead lead;
    Bar candle;
    double mark;
  };
  // A period of 1 marks the hammer even after a rising lead, where 10 gives 0. The doji rows tell
  // the roundings apart: 1.4 becomes 1 and gives -10, 1.6 becomes 2 and gives 10 on the same
  // candle.
  const std::vector<Case> cases = {
      {"X : CSP_HAMMER(1);", Lead::kRising, hammer, 10},
      {"X : CSP_HAMMER(10);", Lead::kFalling, hammer, 10},
      {"X : CSP_HAMMER(10);", Lead::kRising, hammer, 0},
      {"X : csp_hammer(10) * 2;", Lead::kFalling, hammer, 20},
      {"INPUT N(10); X : CSP_HAMMER(N);", Lead::kRising, hammer, 0},
      // A real argument is rounded to the nearest integer.
      {"X : CSP_DOJI(1.4);", Lead::kRising, lowCross, -10},
      {"X : CSP_DOJI(0.4);", Lead::kRising, cross, 10},
      {"X : CSP_DOJI(1.6);", Lead::kRising, lowCross, 10},
      {"X : CSP_LONGLEGGEDDOJI;", Lead::kRising, cross, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const FormulaOutputs outputs = calculate(c.script, with_lead(c.lead, {c.candle}));
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0]->values.back(), c.mark);
  }
}

TEST(CandlestickBuiltins, WrongArgumentCountsFindNoFunction) {
  const std::vector<Bar> bars = with_lead(Lead::kRising, {});
  for (const std::string script :
       {"X : CSP_HAMMER;", "X : CSP_HIKKAKE(1);", "X : CSP_DOJI(1, 2);"}) {
    SCOPED_TRACE(script);
    const auto formula = compile_script(script, {});
    // Compiling must succeed: the function is looked up when the formula is calculated, so that is
    // where the error is expected.
    ASSERT_TRUE(formula);
    try {
      formula->Calculate(provider_of(bars));
      ADD_FAILURE() << "ran";
    } catch (const std::runtime_error& error) {
      // rfind with position 0 matches at the start of the message and nowhere else, which makes
      // this a prefix test.
      EXPECT_EQ(std::string(error.what()).rfind("cannot find function named: CSP_", 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
