// The indicator library document the program ships: every definition reads,
// compiles and runs, and the names other windows ask for give formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/builtin_indicators.h"
#include "qv_orbisk/formula/builtin_moving.h"
#include "qv_orbisk/formula/candlestick_patterns.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/reference_series_fixture.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/series_values_fixture.h"
#include "testing/build_paths.h"

namespace {

std::string shipped_document() {
  std::ifstream in(qv::testing::BuildPath("indicator_document"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class IndicatorDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string text = shipped_document();
    ASSERT_FALSE(text.empty());
    library.ReadNamespaces(text);
    for (const FormulaNamespace& space : library.GetNamespaces()) {
      for (const FormulaDefinition& d : space.definitions) definitions.push_back({space.groupType, d});
    }
  }

  FormulaOutputs Run(const std::string& call) {
    const std::shared_ptr<ScriptFormula> formula = library.CreateFormulaOrThrow(call);
    return formula->Calculate(provider);
  }

  FormulaLibrary library;
  std::vector<std::pair<int, FormulaDefinition>> definitions;
  std::shared_ptr<FixedBarProvider> provider =
      std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses(random_prices(80)));
};

TEST_F(IndicatorDocumentTest, EveryDefinitionCompilesAndRuns) {
  ASSERT_GT(definitions.size(), 90u);
  for (const auto& [group, d] : definitions) {
    SCOPED_TRACE(d.name);
    EXPECT_FALSE(d.fullName.empty());
    EXPECT_EQ(d.description.rfind("<p>", 0), 0u);  // HTML help
    FormulaOutputs outputs;
    ASSERT_NO_THROW(outputs = Run(d.name));
    ASSERT_FALSE(outputs.empty());
    for (const auto& output : outputs) {
      EXPECT_FALSE(output->name.empty());
      // One value per bar; the previous-period segments carry one more.
      if (d.name != "EPS") {
        EXPECT_GE(output->values.size(), 80u) << output->name;
      }
    }
  }
}

TEST_F(IndicatorDocumentTest, GroupsAreTheCataloguesOwn) {
  std::set<int> groups;
  for (const auto& [group, d] : definitions) {
    groups.insert(group);
    if (group == 5) {
      // Scanner indicators are listed by category and title.
      EXPECT_NE(d.fullName.find(':'), std::string::npos) << d.name;
    }
  }
  EXPECT_EQ(groups, (std::set<int>{0, 2, 5}));  // no study services
  // Each candlestick pattern has its definition, in the pattern group.
  for (const candle::CandlePattern& pattern : candle::candle_patterns()) {
    EXPECT_TRUE(library.HasFormula(pattern.name, 2)) << pattern.name;
  }
}

TEST_F(IndicatorDocumentTest, NamesOtherWindowsAskForGiveFormulas) {
  for (const char* name :
       {"MAIN", "VOL", "VOL(10)", "Compare", "MA", "EMA", "WMA", "SAR", "SAR(10,0.02,0.2)",
        // the default candlestick list of the charts
        "CSP_TASUKIGAP", "CSP_3INSIDE", "CSP_MEETINGLINES", "CSP_MORNINGDOJISTAR",
        "CSP_MORNINGSTAR", "CSP_PIERCING", "CSP_BREAKAWAY", "CSP_EVENINGDOJISTAR",
        "CSP_EVENINGSTAR", "CSP_INNECK", "CSP_STICKSANDWICH", "CSP_3BLACKCROWS",
        "CSP_2BLACKGAPPING", "CSP_RISEFALLWINDOW", "CSP_ABANDONEDBABY", "CSP_CONCEALBABYSWALL",
        "CSP_3OUTSIDE", "CSP_UNIQUE3RIVER", "CSP_IDENTICAL3CROWS", "CSP_RISEFALL3METHODS",
        "CSP_DOJISTAR", "CSP_INVERTEDHAMMER"}) {
    EXPECT_TRUE(library.CreateFormula(name)) << name;
  }
  const FormulaOutputs price = Run("MAIN");
  EXPECT_EQ(price.front()->drawKind, 14);  // drawn as the price bars
  EXPECT_TRUE(library.CreateFormula("MAIN")->IsMainView());
  EXPECT_FALSE(library.CreateFormula("VOL")->IsMainView());
}

TEST_F(IndicatorDocumentTest, CallsEqualTheBuiltIns) {
  const FormulaData close(provider->fields[DataProvider::kClose]);
  const FormulaData high(provider->fields[DataProvider::kHigh]);
  EXPECT_TRUE(same_values(Run("MA(13)").front()->values.Read(), moving_average(close, 13).values));
  EXPECT_TRUE(same_values(Run("EMA(High,5)").front()->values.Read(),
                          exponential_moving_average(high, 5).values));
  EXPECT_TRUE(same_values(Run("WMA(7)").front()->values.Read(),
                          weighted_moving_average(close, 7).values));
  // The legacy SAR call keeps its last two values and starts at 0.02.
  EXPECT_TRUE(same_values(Run("SAR(10,0.03,0.3)").front()->values.Read(),
                          parabolic_sar(provider->fields[DataProvider::kHigh],
                                        provider->fields[DataProvider::kLow], 0.02, 0.03, 0.3)));
  // Compare with no code given draws the chart's own close.
  EXPECT_TRUE(same_values(Run("Compare").front()->values.Read(), close.values));
}

TEST_F(IndicatorDocumentTest, PatternDefinitionsCallTheirOwnPatterns) {
  // Candles of every shape: opens, highs and lows scattered around a walk.
  const std::vector<double> walk = random_prices(3000);
  const std::vector<double> scatter = random_prices(4 * 3000, 99);
  auto bars = std::make_shared<FixedBarProvider>();
  auto& f = bars->fields;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    // Runs of rises and falls, gaps every eleventh bar, a doji every seventh.
    const double trend = 3.0 * std::sin(static_cast<double>(i) / 9);
    const double c = walk[i] + trend * static_cast<double>(i % 40) / 4 + (i % 11 == 0 ? 4 : 0);
    const double o = i % 7 == 0 ? c : c + (scatter[4 * i] - 100) / 3;
    const double up = std::fabs(scatter[4 * i + 1] - 100) / 3;
    const double down = std::fabs(scatter[4 * i + 2] - 100) / 3;
    f[DataProvider::kOpen].push_back(o);
    f[DataProvider::kClose].push_back(c);
    f[DataProvider::kHigh].push_back(std::max(o, c) + (i % 3 == 0 ? 0 : up));
    f[DataProvider::kLow].push_back(std::min(o, c) - (i % 5 == 0 ? 0 : down));
    f[DataProvider::kBarTime].push_back(static_cast<double>(i + 1));
  }
  const FormulaData open(f[DataProvider::kOpen]), close(f[DataProvider::kClose]),
      high(f[DataProvider::kHigh]), low(f[DataProvider::kLow]);
  int marking = 0;
  for (const candle::CandlePattern& pattern : candle::candle_patterns()) {
    SCOPED_TRACE(pattern.name);
    const FormulaOutputs out = library.CreateFormulaOrThrow(pattern.name)->Calculate(bars);
    ASSERT_EQ(out.size(), 1u);
    const FormulaData direct = candle::run_candle_pattern(
        pattern, open, close, high, low, pattern.hasPeriod ? std::optional<int>(10) : std::nullopt);
    EXPECT_TRUE(same_values(out[0]->values.Read(), direct.values));
    EXPECT_EQ(out[0]->attributeObjects.count(14), 1u);  // the candle count the chart reads
    bool marks = false;
    for (const double v : direct.values.Read()) marks = marks || (v != 0 && !std::isnan(v));
    marking += marks ? 1 : 0;
  }
  EXPECT_GE(marking, 20);  // enough patterns mark here to tell wrong wiring apart
}

// A chart recalculates its indicators on every tick: whatever built-ins a
// definition calls, its reruns over the same bars keep as many buffers as
// the first few runs did.
TEST_F(IndicatorDocumentTest, RerunsKeepAsManyBuffersAsTheFirstRuns) {
  for (const auto& [group, d] : definitions) {
    SCOPED_TRACE(d.name);
    const std::shared_ptr<ScriptFormula> formula = library.CreateFormulaOrThrow(d.name);
    FormulaOutputs outputs;
    for (int run = 0; run < 10; ++run) {
      formula->Calculate(provider, outputs);
    }
    const std::size_t level = formula->Pool().BufferCount();
    for (int run = 10; run < 200; ++run) {
      formula->Calculate(provider, outputs);
    }
    EXPECT_EQ(formula->Pool().BufferCount(), level);
  }
}

}  // namespace
