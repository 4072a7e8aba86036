#include "qv_orbisk/formula/fused_elements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bars of a swinging price; with `gaps` a few closes, highs and volumes
// are NaN (a run of them at the start, single ones later, one at a block
// edge of the fused evaluation).
std::shared_ptr<FixedBarProvider> bars(std::size_t n, bool gaps) {
  std::vector<double> closes;
  double c = 40;
  for (std::size_t i = 0; i < n; ++i) {
    c += std::sin(static_cast<double>(i) * 0.37) * 1.2 + ((i % 5) == 0 ? -0.4 : 0.2);
    closes.push_back(c);
  }
  auto provider = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(closes));
  if (gaps) {
    auto& f = provider->fields;
    for (const std::size_t i : {0u, 1u, 2u, 17u, 255u, 256u, 400u, 401u}) {
      if (i < n) f[DataProvider::kClose][i] = kNaN;
    }
    for (const std::size_t i : {3u, 120u, 257u}) {
      if (i < n) f[DataProvider::kHigh][i] = kNaN;
    }
    for (const std::size_t i : {5u, 300u}) {
      if (i < n) f[DataProvider::kVolume][i] = kNaN;
    }
  }
  return provider;
}

// Same length, the same bits in every place.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Where two value lists first differ, for the failure message.
std::string difference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return " lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) {
      return " at " + std::to_string(i) + ": " + std::to_string(a[i]) + " and " + std::to_string(b[i]);
    }
  }
  return {};
}

struct Outputs {
  std::vector<std::vector<double>> values;
  std::vector<std::string> names;
  std::vector<bool> flags;
  std::vector<int> kinds;
  std::vector<std::string> formats;
};

Outputs run(const std::string& script, const std::shared_ptr<FixedBarProvider>& provider, bool fuse,
        int times) {
  const auto formula = compile_script(script, {});
  formula->Pool().fuseElementwise = fuse;
  FormulaOutputs outputs;
  for (int i = 0; i < times; ++i) formula->Calculate(provider, outputs);
  Outputs result;
  for (const auto& output : outputs) {
    result.values.push_back(std::as_const(*output).values);
    result.names.push_back(output->name);
    result.flags.push_back(output->isSeries);
    result.kinds.push_back(output->drawKind);
    result.formats.push_back(
        output->visualAttribute.textAttributes[VisualAttribute::kValueFormat]);
  }
  return result;
}

// Scripts whose element-wise chains are fused, beside the same run one
// operation at a time: the library's indicators, references to earlier
// bars (REF of data names, of results, of numbers, by a series, negative),
// the recursions and built-ins that read their operands whole, every
// operator, numbers on either side, one-value constants, IF with number
// branches, chains reused after an output, averages fed from chains and a
// chain deeper than the evaluation goes in one piece; EMAs, the recursion
// carried through the blocks.
const char* const kScripts[] = {
    "LC := REF(CLOSE, 1);\n"
    "RSI : SMA(MAX(CLOSE - LC, 0), 14, 1) / SMA(ABS(CLOSE - LC), 14, 1) * 100;",
    "RSV := (CLOSE - LLV(LOW, 9)) / (HHV(HIGH, 9) - LLV(LOW, 9)) * 100;\n"
    "K : SMA(RSV, 3, 1); D : SMA(K, 3, 1); J : 3 * K - 2 * D;",
    "DIF : EMA(CLOSE, 12) - EMA(CLOSE, 26); DEA : EMA(DIF, 9);\n"
    "MACD : (DIF - DEA) * 2, COLORSTICK;",
    "MID : MA(CLOSE, 20); UPPER : MID + 2 * STD(CLOSE, 20); LOWER : MID - 2 * STD(CLOSE, 20);",
    "TR := MAX(MAX(HIGH - LOW, ABS(REF(CLOSE, 1) - HIGH)), ABS(REF(CLOSE, 1) - LOW));\n"
    "ATR : MA(TR, 14);",
    "OBV : SUM(IF(CLOSE > REF(CLOSE, 1), VOL, IF(CLOSE < REF(CLOSE, 1), -VOL, 0)), 0);",
    "A : REF(CLOSE, 0); B : REF(VOL, 3); C : REF(CLOSE, 300); D : REF(CLOSE, -2);\n"
    "E : REF(MA(CLOSE, 5), 2) - CLOSE; F : REF(CLOSE - OPEN, 1) * 2; G : REF(CLOSE, 1.6);\n"
    "H : REF(7, 2) + CLOSE; I : REF(CLOSE, REF(2, 0)); J : REF(HIGH, 1);",
    "UP := CLOSE > REF(CLOSE, 1);\n"
    "A : IF_PREV(UP, CLOSE, 1) + 1; B : VALUEWHEN(UP, CLOSE - OPEN, 0);\n"
    "C : RECUSIVE_LOOP(CLOSE * 0.5, 0.5, 0.9); D : HIGHESTSINCE(UP, HIGH - 1, 2);\n"
    "E : BARSSINCE(UP) * -1; F : COUNT(UP && CLOSE > OPEN, 5) / 5;",
    "A : CLOSE * OPEN / (HIGH - LOW) % 3; B : 2 - CLOSE + 1; C : -(CLOSE - 40);\n"
    "D : CLOSE >= OPEN; E : CLOSE <= 40; F : CLOSE == REF(CLOSE, 1); G : CLOSE != 40;\n"
    "H : CLOSE > 40 || OPEN < 39; I : CLOSE > 40 && VOL > 500; J : MIN(CLOSE, 41) + MAX(1, OPEN);\n"
    "K : IF(CLOSE > 40, 1, 0); L : IF(VOL > 300, CLOSE, OPEN); M : IF(1, CLOSE, 0);\n"
    "N : ABS(CLOSE - 40) / 0; O : CLOSE / (OPEN - OPEN);",
    "X := CLOSE - OPEN; A : X; B : X * 2 + A; C : MA(X, 3) - X;",
    // Averages and totals fed from a chain block by block, with arguments
    // that give no average.
    "A : SMA(CLOSE - OPEN, 0, 1); B : SMA(CLOSE * 2, 300, 1); C : SUM(VOL - 500);\n"
    "D : SUM(CLOSE - OPEN, 0) + SMA(REF(CLOSE, 2), 5, 2); E : SMA(HIGH - LOW, -1, 1);\n"
    "F : SMA(CLOSE > OPEN, 3, 5); G : SUM(CLOSE - OPEN, 3); H : SMA(CLOSE - 1, 4, 1) - (CLOSE - 1);",
    "A : MA(CLOSE - OPEN, 256); B : MA(HIGH - LOW, 257); C : SUM(CLOSE * 2, 1);\n"
    "D : MA(ABS(CLOSE - REF(CLOSE, 1)), 1000); E : MA(CLOSE + 1, 0); F : MA(VOL / 2, 5);",
    // EMAs carried through the blocks: of chains, of each other, two of one
    // input and of two inputs stepping together, weights that give nothing
    // or a bar's own value, infinities that make the average
    // NaN and seed it again.
    "A : EMA(CLOSE - OPEN, 5) + EMA(HIGH, 0); B : EMA(EMA(CLOSE, 3), 4);\n"
    "C : EMA(CLOSE, 1) - EMA(CLOSE, 300); D : EMA(VOL, 2) * EMA(HIGH - LOW, 7);\n"
    "F : SMA(EMA(VOL, 2), 3, 1); G : EMA(CLOSE, -1) + EMA(CLOSE, 2.5); H : MA(EMA(CLOSE, 4) * 2, 3);\n"
    "I : EMA(IF(CLOSE > 40, EXP(1000), -EXP(1000)), 3); J : REF(EMA(LOW, 6), 2);",
    // SMAs carried through the blocks the same way: of data names and
    // chains, of each other, more of them than step in one loop, seeds
    // longer than a block beside seeded ones, weights of none and of the
    // whole value, read by a built-in before the end and mixed with EMAs.
    "A : SMA(CLOSE, 5, 1) - SMA(OPEN, 7, 2); B : SMA(SMA(HIGH - LOW, 3, 1), 4, 1);\n"
    "C : SMA(VOL, 2, 1) + SMA(VOL, 3, 1) + SMA(VOL, 4, 1) + SMA(VOL, 5, 1) + SMA(VOL, 6, 1);\n"
    "D : SMA(CLOSE, 200, 1) / SMA(CLOSE, 1, 1); E : SMA(CLOSE - OPEN, 3, 0) + SMA(LOW, 3, 3);\n"
    "F : LLV(SMA(ABS(CLOSE - REF(CLOSE, 1)), 6, 1), 4); G : EMA(SMA(CLOSE, 3, 1), 5) - SMA(EMA(CLOSE, 5), 3, 1);\n"
    "H : SMA(IF(CLOSE > 40, EXP(1000), -EXP(1000)), 2, 1); I : SMA(CLOSE, 2.5, 1.5); J : SMA(5, 3, 1);",
    // STDs carried through the blocks: of data names and of chains (worked
    // out first), fed into chains and EMAs, windows of one bar, of a block
    // and one more, longer than the bars, none.
    "A : STD(CLOSE, 20); B : STD(CLOSE - OPEN, 5) * 2; C : STD(HIGH, 1) + STD(CLOSE, 300);\n"
    "D : STD(CLOSE, 0); E : EMA(STD(CLOSE, 4), 3); F : STD(VOL, 128) - STD(VOL, 129);\n"
    "G : STD(LOW, 2.6) / STD(HIGH, 1000); H : MA(CLOSE, 128) + SUM(HIGH - LOW, 129);",
    // IFs of comparisons and ABS of differences worked out in one step where
    // nothing else reads the comparison or the difference; kept, read twice
    // or by a reader lagging behind it (an EMA in a branch) where something
    // does.
    "A : IF(CLOSE > OPEN, VOL, -VOL) + IF(CLOSE < OPEN, 1, 2);\n"
    "B : IF(CLOSE >= 40, HIGH, LOW) - IF(CLOSE <= 40, LOW, HIGH);\n"
    "C : IF(CLOSE == REF(CLOSE, 1), 1, IF(CLOSE != OPEN, OPEN, 0)); U := CLOSE > OPEN;\n"
    "D : IF(U, 1, 0) + U; E : IF(CLOSE - OPEN > 0, EMA(HIGH - LOW, 3), EMA(EMA(LOW, 3), 2));\n"
    "F : IF(EMA(CLOSE, 4) > CLOSE, CLOSE, EMA(OPEN, 2));\n"
    "G : ABS(CLOSE - OPEN) + ABS(HIGH - REF(LOW, 2)); X := HIGH - LOW; H : ABS(X) * X;\n"
    "I : SUM(ABS(CLOSE - OPEN), 0); J : IF(CLOSE > OPEN, CLOSE > OPEN, 0);\n"
    "K : MA(IF(CLOSE > 40, VOL, 0), 5); L : IF(VOL > 500, 1, 0) * IF(VOL < 500, 1, 0);",
    // MAX and MIN of an ABS of a difference in the same step, the distance
    // on either side (zeros of both signs tell the sides apart); not where
    // the ABS or its difference is read elsewhere (the same expression
    // twice is one record) or kept.
    "A : MAX(HIGH - LOW, ABS(REF(CLOSE, 1) - HIGH)); B : MIN(ABS(CLOSE - OPEN), VOL / 1000);\n"
    "C : MIN(ABS(CLOSE - CLOSE), -(VOL - VOL)); D : MIN(-(LOW * 0), ABS(OPEN - OPEN));\n"
    "K : MAX(-(OPEN * 0), ABS(HIGH - HIGH)); L : MAX(ABS(LOW - LOW), -(CLOSE * 0));\n"
    "E : MAX(ABS(OPEN - HIGH), ABS(HIGH - REF(LOW, 2))); Y := ABS(CLOSE - LOW);\n"
    "F : MAX(Y, Y) + MIN(Y, 40); X := OPEN - LOW; G : MAX(ABS(X), X); H : ABS(HIGH - OPEN);\n"
    "I : MAX(H, 1); J : MAX(EMA(CLOSE, 3), ABS(HIGH - REF(LOW, 1)));\n"
    "M : MIN(40, ABS(EMA(LOW, 2) - OPEN));",
    "A : C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+"
    "C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C+C;",
};

TEST(FusedElementsTest, FusedChainsGiveTheValuesOfOneOperationAtATime) {
  // Blocks of either length (passes with recursions lagging behind take the
  // shorter), whole and one bar more.
  for (const std::size_t n : {1u, 2u, 7u, 128u, 129u, 255u, 256u, 257u, 513u, 1000u}) {
    for (const bool gaps : {false, true}) {
      const auto provider = bars(n, gaps);
      for (const char* script : kScripts) {
        SCOPED_TRACE(testing::Message() << n << " bars, gaps " << gaps << ": " << script);
        const Outputs expected = run(script, provider, false, 1);
        // Reruns go through the pool's kept buffers and records.
        for (const int times : {1, 3}) {
          const Outputs fused = run(script, provider, true, times);
          ASSERT_EQ(fused.values.size(), expected.values.size());
          for (std::size_t k = 0; k < expected.values.size(); ++k) {
            EXPECT_TRUE(same_bits(fused.values[k], expected.values[k]))
                << "output " << k << difference(fused.values[k], expected.values[k]);
          }
          EXPECT_EQ(fused.names, expected.names);
          EXPECT_EQ(fused.flags, expected.flags);
          EXPECT_EQ(fused.kinds, expected.kinds);
          EXPECT_EQ(fused.formats, expected.formats);
        }
      }
    }
  }
}

// A failing operation after a fused chain reports its error as before, and
// a later run of the same formula is whole again.
TEST(FusedElementsTest, AFailureAfterADeferredChainLeavesTheNextRunWhole) {
  const auto provider = bars(300, true);
  for (const bool fuse : {false, true}) {
    const auto formula = compile_script("A : CLOSE - OPEN; B : (CLOSE + 1) * 'x';", {});
    formula->Pool().fuseElementwise = fuse;
    FormulaOutputs outputs;
    EXPECT_ANY_THROW(formula->Calculate(provider, outputs));
  }
  const Outputs expected = run("A : (CLOSE - OPEN) * 2;", provider, false, 1);
  const auto formula = compile_script("A : (CLOSE - OPEN) * 2;", {});
  FormulaOutputs outputs;
  formula->Calculate(provider, outputs);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_TRUE(same_bits(std::as_const(*outputs[0]).values, expected.values[0]));
}

}  // namespace
