// A run answers a call or operation it has already made with the same
// operands once: the library's indicators name REF(CLOSE, 1), STD(CLOSE, 20)
// or CLOSE - LC twice. The values are those of the script that computes the
// repeated part once into a variable, bit for bit, and outputs that share a
// result are still series of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/series_pool.h"
#include "qv_orbisk/formula/series_values_fixture.h"

namespace {

std::vector<double> walk(std::size_t n) {
  std::vector<double> closes;
  double c = 50;
  for (std::size_t i = 0; i < n; ++i) {
    c += std::sin(static_cast<double>(i) * 0.7) * 1.5 + ((i % 7) == 0 ? -0.8 : 0.3);
    closes.push_back(c);
  }
  return closes;
}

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
    auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(walk(200)));
    std::vector<double>& closes = provider->fields[DataProvider::kClose];
    closes.resize(length);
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
