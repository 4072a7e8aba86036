// Indicators for the panel tests: a small formula library (three main pane
// averages, a band, an oscillator with its own pane and a comparison), panes, and
// outputs the tests make by hand and hand to the pages as a pane's.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/panels/indicator_panel_model.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"

namespace chart_panels::testing {

// MA, BAND, EMA and SAR are marked as main view programs, RSI and VOL are not, so both ways of
// placing a row can be tested. MA and BAND together bring a string, an integer and a double
// parameter: N runs from 1 to 250 and K from 0 to 2.
inline const char* const kPanelLibrary =
    "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"Trend\" GroupType=\"5\">"
    "<Program Name=\"MA\" IsMainView=\"true\"><FullName>Moving Average</FullName>"
    "<Code IsEnabled=\"true\">MA1 : MA(CLOSE, N);</Code><Params>"
    "<FormulaParam Name=\"P\" Description=\"Price\" DefaultValue=\"Close\" ParamType=\"string\"/>"
    "<FormulaParam Name=\"N\" Description=\"Periods\" DefaultValue=\"10\" MinValue=\"1\" "
    "MaxValue=\"250\" ParamType=\"integer\"/></Params></Program>"
    "<Program Name=\"BAND\" IsMainView=\"true\"><FullName>Band</FullName>"
    "<Code IsEnabled=\"true\">B1 : CLOSE * K;</Code><Params>"
    "<FormulaParam Name=\"N\" Description=\"Periods\" DefaultValue=\"10\" MinValue=\"1\" "
    "MaxValue=\"250\" ParamType=\"integer\"/>"
    "<FormulaParam Name=\"K\" Description=\"Factor\" DefaultValue=\"0.5\" MinValue=\"0\" "
    "MaxValue=\"2\" ParamType=\"double\"/></Params></Program>"
    "<Program Name=\"EMA\" IsMainView=\"true\"><FullName>Exponential Average</FullName>"
    "<Code IsEnabled=\"true\">EMA1 : CLOSE;</Code></Program>"
    "<Program Name=\"SAR\" IsMainView=\"true\"><FullName>Parabolic SAR</FullName>"
    "<Code IsEnabled=\"true\">S : CLOSE;</Code></Program>"
    "<Program Name=\"RSI\"><FullName>Relative Strength Index</FullName>"
    "<Code IsEnabled=\"true\">R : CLOSE;</Code></Program>"
    "<Program Name=\"VOL\"><FullName>Volume</FullName>"
    "<Code IsEnabled=\"true\">V : VOL;</Code></Program>"
    "</Namespace></Namespaces>";

class PanelFormulasTest : public ::testing::Test {
 protected:
  // A library that cannot be read is a fatal failure here, and the test's body is then not run.
  void SetUp() override { ASSERT_TRUE(library.ReadNamespaces(kPanelLibrary)); }

  // The check does not stop the test, because a function that returns a value cannot use the fatal
  // form. After a failure the caller gets the null pointer.
  std::shared_ptr<ScriptFormula> Create(const std::string& call) {
    std::shared_ptr<ScriptFormula> formula = library.CreateFormula(call);
    EXPECT_TRUE(formula) << call;
    return formula;
  }
  static std::shared_ptr<FormulaData> Output(const std::string& name, int kind) {
    auto output = std::make_shared<FormulaData>();
    output->name = name;
    output->drawKind = kind;
    return output;
  }
  // The outputs the pages read: those given here, for any pane.
  OutputsOf Outputs() {
    // The map is read at each call, so outputs a test adds or changes later are seen by a page
    // that already holds this function. It captures the fixture and must not outlive it. A null
    // pane or an unknown formula gives empty outputs, which empties a page.
    return [this](const PanePtr& pane, const FormulaPtr& formula) {
      const auto it = outputs.find(formula);
      return pane && it != outputs.end() ? it->second : FormulaOutputs{};
    };
  }

  FormulaLibrary library;
  // The key is the formula alone, so the same outputs are given whichever pane is asked for.
  std::map<FormulaPtr, FormulaOutputs> outputs;
  PanePtr main = make_formula_panel("Main", 0);
  PanePtr own = make_formula_panel("Ind_RSI", 0);
};

}  // namespace chart_panels::testing
