/*
 * Checks script formulas from two sides. Scripts are compiled and run over six fixed bars, with
 * results, error texts and attributes compared against values worked out by hand. Naming,
 * description, cloning and persistence are tested on formulas made with a null program, as these
 * need no compiler or bars. The persistence tests store into a property tree in memory and load it
 * into a second formula, so that nothing can pass merely because the first one still holds it.
 */
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/series_values_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_compiler.h"

namespace {

// Stands in the expected lists for bars without a value. NaN is unequal to itself, so a plain
// vector comparison would fail; same_values is used instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ScriptFormulaTest : public ::testing::Test {
 protected:
  // The closes 1, 3, 2, 6, 5, 9 are the base of the expected numbers in this fixture's tests.
  std::shared_ptr<FixedBarProvider> provider =
      std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({1, 3, 2, 6, 5, 9}));

  FormulaOutputs Calculate(const std::string& script) {
    return compile_script(script, {})->Calculate(provider);
  }
  // Gives the text of the error, or "ran" when nothing was thrown, so a missing failure shows up
  // as a text mismatch. Exceptions not derived from std::runtime_error pass through and fail the
  // test.
  std::string RunFailure(const std::string& script) {
    try {
      Calculate(script);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "ran";
  }
};

// One row for each language rule. Only the last output's values are compared, but the names of all
// outputs are, which shows that ":=" makes no output and that a bare expression makes one with an
// empty name.
TEST_F(ScriptFormulaTest, ScriptsRunOverBars) {
  struct Case {
    std::string script;
    std::vector<std::string> names;
    std::vector<double> lastOutput;
  };
  // MA over 2 bars starts with NaN, then (1+3)/2 = 2 and (3+2)/2 = 2.5. CROSS(C, MA2, 1) gives 1
  // at the fourth bar, where the close goes from 2 under 2.5 to 6 over 4, and at the sixth, from 5
  // under 5.5 to 9 over 7. With the fixed level 4 the sixth bar gives 0, as the fifth close was
  // above it already. Dividing by zero differs by operand: 7 / 0 gives NaN, C / 0 gives 0.
  const std::vector<Case> cases = {
      {"N := 2;\nM : MA(CLOSE, N);", {"M"}, {kNaN, 2, 2.5, 4, 5.5, 7}},
      {"A := CLOSE; B : A * 2;", {"B"}, {2, 6, 4, 12, 10, 18}},
      {"C - O; c + 1;", {"", ""}, {2, 4, 3, 7, 6, 10}},
      {"X : 5;", {"X"}, {5, 5, 5, 5, 5, 5}},
      {"F : FALSE; T : TRUE * C;", {"F", "T"}, {1, 3, 2, 6, 5, 9}},
      {"Z : NAN + C;", {"Z"}, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
      {"D : 7 / 0;", {"D"}, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
      {"D : C / 0;", {"D"}, {0, 0, 0, 0, 0, 0}},
      {"MA2 := MA(CLOSE, 2); X : CROSS(C, MA2, 1);", {"X"}, {0, 0, 0, 1, 0, 1}},
      {"X : CROSS(C, 4, 1) || C < 2;", {"X"}, {1, 0, 0, 1, 0, 0}},
      {"U : MA('high', 2) - MA(H, 2);", {"U"}, {kNaN, 0, 0, 0, 0, 0}},
      {"G : C > 2 || C < 2;", {"G"}, {1, 1, 0, 1, 1, 1}},
      {"INPUT N(3); M : MA(N);", {"M"}, {kNaN, kNaN, 2, 11.0 / 3, 13.0 / 3, 20.0 / 3}},
      {"@SET_ATTRIBUTE(C, 'COLORRED'); ; K : -C + ++C;", {"K"}, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const FormulaOutputs outputs = Calculate(c.script);
    std::vector<std::string> names;
    for (const auto& output : outputs) {
      names.push_back(output->name);
      // One value per bar, also for a constant such as "X : 5".
      EXPECT_EQ(output->values.size(), 6u);
    }
    EXPECT_EQ(names, c.names);
    // Must be an ASSERT, as back() on an empty list is undefined.
    ASSERT_FALSE(outputs.empty());
    EXPECT_TRUE(same_values(outputs.back()->values, c.lastOutput));
  }
}

// The number after "parameter" is the count of arguments given: none for Y, two for CROSS(C, C),
// while the table above calls CROSS with three. Compiling happens inside RunFailure too, so the
// texts are checked without regard to the stage that throws.
TEST_F(ScriptFormulaTest, RunFailuresReachTheCaller) {
  EXPECT_EQ(RunFailure("X : Y;"), "cannot find function named: Y parameter 0");
  EXPECT_EQ(RunFailure("A := 1; B : A & A;"), "not implement yet.");
  EXPECT_EQ(RunFailure("B : 1 && 1;"), " && operation not applicable on this type");
  EXPECT_EQ(RunFailure("B : CROSS(C, C);"), "cannot find function named: CROSS parameter 2");
  EXPECT_EQ(RunFailure("T := 'x'; B : T * 2;"), "empty fml data ptr in * operation");
}

// Attributes after a comma belong to the output before them, named or not. The test covers colour,
// width, draw kind, line style and number format, and "Dotdash" shows that capitals are not
// required.
TEST_F(ScriptFormulaTest, AttributesWrittenAfterAnOutputReachIt) {
  const FormulaOutputs outputs =
      Calculate("M : MA(C, 2), COLORRED, WIDTH3, COLORSTICK; C * 2, Dotdash, FORMAT.1F;");
  ASSERT_EQ(outputs.size(), 2u);
  const FormulaData& m = *outputs[0];
  EXPECT_EQ(m.visualAttribute.color.argb, 0xFFFF0000u);
  EXPECT_EQ(m.visualAttribute.width, 3.0f);
  EXPECT_EQ(m.drawKind, kDrawColorStick);
  const FormulaData& unnamed = *outputs[1];
  EXPECT_EQ(unnamed.name, "");
  EXPECT_EQ(unnamed.visualAttribute.lineStyle, 2);
  EXPECT_EQ(unnamed.visualAttribute.textAttributes.at(0), "%.1f");
}

// N starts at its declared default 2 and is then set to 3, so the first run averages two closes
// and the second three: (1+3+2)/3 = 2 at the third bar.
TEST_F(ScriptFormulaTest, ParametersDriveLaterCalculations) {
  const auto formula = compile_script("INPUT N(2, 1, 10); M : MA(C, N);", {});
  const FormulaOutputs first = formula->Calculate(provider);
  EXPECT_TRUE(formula->SetParameter({"N", 3}));
  EXPECT_FALSE(formula->SetParameter({"Q", 3}));
  ParameterValue read{"N", 0};
  EXPECT_TRUE(formula->GetParameter(read));
  EXPECT_EQ(read.value, FormulaValue(3));
  ParameterValue unknown{"Q", 9};
  EXPECT_FALSE(formula->GetParameter(unknown));
  const FormulaOutputs second = formula->Calculate(provider);
  // Checked after the second run on purpose: outputs a caller still holds must not be overwritten
  // by a later run.
  EXPECT_TRUE(same_values(first[0]->values, {kNaN, 2, 2.5, 4, 5.5, 7}));
  EXPECT_TRUE(same_values(second[0]->values, {kNaN, kNaN, 2, 11.0 / 3, 13.0 / 3, 20.0 / 3}));
  const FormulaOutputs again = formula->Calculate(provider);
  // While second is still held, a further run must deliver a different object with equal values.
  EXPECT_NE(again[0], second[0]);
  EXPECT_TRUE(same_values(again[0]->values, second[0]->values));
  // Without a program there is nothing to run, and the result is an empty list, not an error.
  EXPECT_TRUE(make_script_formula(nullptr, {}, "")->Calculate(provider).empty());
}

// The counter is shared by the whole process and other tests advance it, so the first number is
// read from the name (after the three letters "Fml") and later ones are compared with it. The
// clone made in between takes no number: the next formula gets n + 2.
TEST(ScriptFormulaNamesTest, CounterNamesNewFormulasNotClones) {
  const auto first = make_script_formula(nullptr, {}, "");
  const int n = std::stoi(first->GetName().substr(3));
  EXPECT_EQ(first->GetName(), "Fml" + std::to_string(n));
  const auto second = make_script_formula(nullptr, {}, "");
  EXPECT_EQ(second->GetName(), "Fml" + std::to_string(n + 1));
  EXPECT_EQ(second->Clone()->GetName(), second->GetName());
  EXPECT_EQ(make_script_formula(nullptr, {}, "")->GetName(), "Fml" + std::to_string(n + 2));
  EXPECT_FALSE(first->IsMainView());
  EXPECT_TRUE(first->IsEditable());
  EXPECT_TRUE(first->IsDeletable());
}

// Covers the printed form of each kind of value: 0.1234567 is cut to six significant digits, and
// "close price" is quoted because of its space, while "abc" is not.
TEST(ScriptFormulaNamesTest, Description) {
  FormulaParam count("N", FormulaParam::kInteger);
  count.defaultValue = 13;
  FormulaParam ratio("R", FormulaParam::kDouble);
  ratio.defaultValue = 0.1234567;
  FormulaParam price("P", FormulaParam::kText);
  price.defaultValue = std::string("close price");
  auto formula = make_script_formula(nullptr, {count, ratio, price}, "");
  formula->SetName("MA");
  EXPECT_EQ(formula->GetDescription(), "MA(13,0.123457,'close price')");
  formula->SetParameter({"P", std::string("abc")});
  formula->SetParameter({"R", 2.5});
  EXPECT_EQ(formula->GetDescription(), "MA(13,2.5,abc)");
  // An empty text prints neither quotes nor a placeholder, so the comma is followed directly by
  // the bracket.
  formula->SetParameter({"P", std::string()});
  EXPECT_EQ(formula->GetDescription(), "MA(13,2.5,)");
  auto plain = make_script_formula(nullptr, {}, "");
  plain->SetName("VOL");
  EXPECT_EQ(plain->GetDescription(), "VOL");
}

// Two kinds of change behave differently. Writing through the pointer a clone returns reaches the
// original, as both hold one object; setting a new attribute on the clone changes only the clone's
// own map.
TEST(ScriptFormulaAttributesTest, SharedBetweenClonesUntilReplaced) {
  auto formula = make_script_formula(nullptr, {}, "");
  auto attribute = std::make_shared<VisualAttribute>();
  formula->SetVisualAttribute("M", attribute);
  EXPECT_EQ(formula->GetVisualAttribute("M"), attribute);
  EXPECT_EQ(formula->GetVisualAttribute("X"), nullptr);
  const auto clone = formula->Clone();
  clone->GetVisualAttribute("M")->lineStyle = 3;
  EXPECT_EQ(attribute->lineStyle, 3);
  clone->SetVisualAttribute("M", std::make_shared<VisualAttribute>());
  EXPECT_EQ(formula->GetVisualAttribute("M"), attribute);

  auto other = make_script_formula(nullptr, {}, "");
  auto kept = std::make_shared<VisualAttribute>();
  other->SetVisualAttribute("Z", kept);
  // Copying adds "M" to the target and leaves its "Z" alone.
  formula->CopyVisualAttributesTo(other);
  EXPECT_EQ(other->GetVisualAttribute("M"), attribute);
  EXPECT_EQ(other->GetVisualAttribute("Z"), kept);
}

TEST(ScriptFormulaAttributesTest, PersistedPerOutputName) {
  auto formula = make_script_formula(nullptr, {}, "");
  auto a = std::make_shared<VisualAttribute>();
  a->color = OptionalColor(0xFF00FF00);
  a->stockStyle = 1;
  auto b = std::make_shared<VisualAttribute>();
  b->visible = false;
  b->stockStyle = 2;
  // B is set before A, yet A must be stored as Item0, because the map is walked in name order.
  formula->SetVisualAttribute("B", b);
  formula->SetVisualAttribute("A", a);
  auto section = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange store(section, false);
  formula->DoPropExchange(store);
  const auto& list = section->sections["FormulaData"];
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::get<long long>(list->values["Count"]), 2);
  EXPECT_EQ(std::get<std::string>(list->sections["Item0"]->values["Name"]), "A");

  auto loaded = make_script_formula(nullptr, {}, "");
  // An attribute that is not in the stored list must be gone after loading.
  loaded->SetVisualAttribute("stale", std::make_shared<VisualAttribute>());
  kit::MemoryPropExchange load(section, true);
  loaded->DoPropExchange(load);
  EXPECT_EQ(loaded->GetVisualAttribute("stale"), nullptr);
  ASSERT_NE(loaded->GetVisualAttribute("A"), nullptr);
  // The loaded attribute has to be a separate object with equal content, not the stored formula's
  // pointer.
  EXPECT_NE(loaded->GetVisualAttribute("A"), a);
  EXPECT_EQ(*loaded->GetVisualAttribute("A"), *a);
  EXPECT_EQ(*loaded->GetVisualAttribute("B"), *b);

  // Loading from an empty tree finds no entries and still clears what was loaded before.
  kit::MemoryPropExchange none(std::make_shared<kit::PropNode>(), true);
  loaded->DoPropExchange(none);
  EXPECT_EQ(loaded->GetVisualAttribute("A"), nullptr);
}

// The formula's settings reach the program's property exchange: attributes
// of each output, in a list, with the 32-bit colours and float widths intact.
TEST(ScriptFormulaAttributesTest, FormulaOutputsRoundTripThroughTheSettingsTree) {
  auto formula = make_script_formula(nullptr, {}, "");
  auto a = std::make_shared<VisualAttribute>();
  a->color = OptionalColor(0xFF00FF00);
  a->width = 2.5f;
  // Set along with the width, so that the comparison covers the flag as well as the number.
  a->widthIsDefault = false;
  a->stockStyle = 1;
  auto b = std::make_shared<VisualAttribute>();
  b->visible = false;
  b->colorScriptName = "Trend";
  formula->SetVisualAttribute("A", a);
  formula->SetVisualAttribute("B", b);

  auto tree = std::make_shared<kit::PropNode>();
  {
    // The storing exchange ends with its block, before another one over the same tree starts to
    // load.
    kit::MemoryPropExchange px(tree, /*loading=*/false);
    formula->DoPropExchange(px);
  }
  auto loaded = make_script_formula(nullptr, {}, "");
  {
    kit::MemoryPropExchange px(tree, /*loading=*/true);
    loaded->DoPropExchange(px);
  }
  ASSERT_NE(loaded->GetVisualAttribute("A"), nullptr);
  ASSERT_NE(loaded->GetVisualAttribute("B"), nullptr);
  EXPECT_EQ(*loaded->GetVisualAttribute("A"), *a);
  EXPECT_EQ(*loaded->GetVisualAttribute("B"), *b);
}

}  // namespace
