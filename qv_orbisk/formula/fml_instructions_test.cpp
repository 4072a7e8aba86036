/*
 * Runs hand-written instruction lists through the formula stack machine and checks the output
 * series, the error texts and the listing lines. Most tests go through the fixture, which holds a
 * provider of four bars and wraps a run so that it returns either its outputs or the message it
 * failed with. The programs must keep the stack balanced: assignment and output leave their series
 * on top, so a pop has to follow before the run ends. Tests that need outputs after a throw, a
 * null provider or their own resolver call the machine directly.
 */
#include "qv_orbisk/formula/fml_instructions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "qv_orbisk/formula/bar_provider_fixture.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

// GoogleTest builds a new fixture for each test, so a test may change the provider's fundamentals
// or counters without affecting another.
class FmlInstructionsTest : public ::testing::Test {
 protected:
  std::shared_ptr<FixedBarProvider> provider =
      std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({10, 11, 12, 13}));

  FormulaOutputs Run(std::vector<FmlInstruction> code, const FormulaParameterValues& params = {}) {
    FormulaOutputs outputs;
    FmlInstructions(std::move(code)).Run(provider, params, outputs);
    return outputs;
  }

  // Only the message of a std::runtime_error is returned; a program that completes gives "ran",
  // which matches none of the expected failure texts.
  std::string Failure(std::vector<FmlInstruction> code) {
    try {
      Run(std::move(code));
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "ran";
  }
};

FmlInstruction push(FormulaValue v) { return {op_push, std::move(v)}; }
// Appends the push of the name to `code` and returns the call itself for the caller to append. The
// name must lie on top of the arguments because the machine pops it first, so arguments are pushed
// before this is used. In `code.push_back(call(..., code))` the inner push happens while the
// argument is evaluated, hence ahead of the call.
FmlInstruction call(const std::string& name, int count, std::vector<FmlInstruction>& code) {
  code.push_back(push(name));
  return {op_call_func, count};
}

TEST_F(FmlInstructionsTest, Failures) {
  struct Case {
    std::vector<FmlInstruction> code;
    std::string message;
  };
  std::vector<FmlInstruction> unknownCall{push(1), push(2)};
  unknownCall.push_back(call("foo", 2, unknownCall));
  // Opcodes 26, 99 and -1 are neither handled directly nor found as a unary or binary operator, so
  // they share one message. With a single 1 pushed, op_add takes it as the right operand and fails
  // when popping the left.
  const std::vector<Case> cases = {
      {{{op_push_ref, std::string("X")}}, "cannot find reference for X"},
      {{{op_invalid, 0}}, "Invalid operator when run script"},
      {{{99, 0}}, "Invalid operator when run script"},
      {{{-1, 0}}, "Invalid operator when run script"},
      {{push(1)}, "script wrong : op stack not completely consumed"},
      {{{op_pop, 0}}, "script wrong : op stack is empty"},
      {{push(1), {op_add, 0}}, "script wrong : op stack is empty"},
      {unknownCall, "cannot find function named: foo parameter 2"},
      {{push(1), push(2), {op_bit_and, 0}}, " & operation not applicable on this type"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(Failure(cases[i].code), cases[i].message);
  }
}

TEST_F(FmlInstructionsTest, EmptyProgramOrProviderGivesNothing) {
  EXPECT_TRUE(Run({}).empty());
  FormulaOutputs outputs;
  // A null provider ends the run before any instruction executes, so even op_invalid does not
  // throw.
  FmlInstructions({{op_invalid, 0}}).Run(nullptr, {}, outputs);
  EXPECT_TRUE(outputs.empty());
}

TEST_F(FmlInstructionsTest, AssignedNumberBecomesAConstantOutputOfEveryBar) {
  // The 5 becomes a series on assignment and is extended to the four bars on output. Text yields
  // no series, so its output returns early, yet the assignment still leaves an entry on the stack
  // that must be popped.
  const FormulaOutputs outputs = Run({push(5),
                                      {op_assign, std::string("X")},
                                      {op_output, std::string("X")},
                                      {op_pop, 0},
                                      push(std::string("text")),
                                      {op_assign, std::string("T")},
                                      {op_output, std::string("T")},
                                      {op_pop, 0}});
  ASSERT_EQ(outputs.size(), 1u);  // the text output produced nothing
  EXPECT_EQ(outputs[0]->name, "X");
  EXPECT_EQ(outputs[0]->values, (std::vector<double>{5, 5, 5, 5}));
}

TEST_F(FmlInstructionsTest, OutputIsTheVariablesObjectAndKeepsALongerLength) {
  std::vector<FmlInstruction> code;
  code.push_back(call("CLOSE", 0, code));
  code.push_back({op_assign, std::string("A")});
  code.push_back({op_pop, 0});
  code.push_back({op_push_ref, std::string("A")});
  code.push_back({op_output, std::string("first")});
  code.push_back({op_output, std::string("second")});
  code.push_back({op_pop, 0});
  code.push_back({op_push_ref, std::string("P")});
  code.push_back({op_output, std::string("P")});
  code.push_back({op_pop, 0});
  const FormulaValue longer = std::make_shared<FormulaData>(std::vector<double>(6, 1.0));
  const FormulaValue empty = std::make_shared<FormulaData>();
  FormulaParameterValues params{{"P", longer}};
  const FormulaOutputs outputs = Run(code, params);
  ASSERT_EQ(outputs.size(), 3u);
  // Pointers are compared here: CLOSE is called once, so its result is not copied for output, and
  // the second op_output renames the object already in the list.
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[1]->name, "second");
  EXPECT_EQ(outputs[0]->values, (std::vector<double>{10, 11, 12, 13}));
  EXPECT_EQ(outputs[2]->values.size(), 6u);
  // The caller's parameters are not the run's variables.
  EXPECT_EQ(params.size(), 1u);

  params["P"] = empty;
  const FormulaOutputs padded = Run(code, params);
  ASSERT_EQ(padded.size(), 3u);
  // The empty series is padded to the four bars, starting with NaN, whereas the six-value series
  // above was not cut.
  EXPECT_EQ(padded[2]->values.size(), 4u);
  EXPECT_TRUE(std::isnan(padded[2]->values[0]));
}

TEST_F(FmlInstructionsTest, OutputsBeforeAFailureStay) {
  FormulaOutputs outputs;
  // `outputs` lives outside the run because the fixture's wrapper would lose its local list when
  // the exception passes through.
  const FmlInstructions program(
      {push(1), {op_assign, std::string("A")}, {op_output, std::string("A")}, {op_invalid, 0}});
  EXPECT_THROW(program.Run(provider, {}, outputs), std::runtime_error);
  EXPECT_EQ(outputs.size(), 1u);
}

TEST_F(FmlInstructionsTest, FundamentalDataAreExtendedToTheLastBarOnce) {
  // The extension happens before the first instruction, so an empty program is enough. Two entries
  // against four bars trigger it; four entries, or none, do not, and the running count stays at 1.
  provider->fundamentals[DataProvider::kFundamentalTime] = {1, 2};
  Run({});
  EXPECT_EQ(provider->extendCalls, 1);
  provider->fundamentals[DataProvider::kFundamentalTime] = {1, 2, 3, 4};
  Run({});
  EXPECT_EQ(provider->extendCalls, 1);
  provider->fundamentals.clear();
  Run({});
  EXPECT_EQ(provider->extendCalls, 1);
}

// "FML" brings in other instruments' series; each instrument labels the
// first output computed without a label of its own.
TEST_F(FmlInstructionsTest, OtherInstrumentsLabelOutputs) {
  auto other = std::make_shared<FixedBarProvider>(FixedBarProvider::FromCloses({1, 2, 3, 4}));
  other->texts[DataProvider::kName] = "OTHER";
  // A copy has the same instrument name but another address, which lets the test tell which of the
  // two providers was kept.
  auto again = std::make_shared<FixedBarProvider>(*other);
  std::vector<std::shared_ptr<DataProvider>> sources{other, again};
  std::size_t next = 0;
  const FunctionResolver resolver = [&](FormulaValue& result, std::shared_ptr<DataProvider>,
                                        const std::string& name, std::deque<FormulaValue>&) {
    if (name == "PLAIN") {
      result = std::make_shared<FormulaData>(std::vector<double>{7});
      return;
    }
    auto series = std::make_shared<FormulaData>(std::vector<double>{1});
    series->sourceProvider = sources.at(next++ % sources.size());
    result = series;
  };
  // The series is assigned and popped without an output, so its instrument stays available for a
  // later unlabelled one.
  auto call_output = [](const std::string& function, const std::string& output) {
    return std::vector<FmlInstruction>{
        push(function), {op_call_func, 0}, {op_assign, output}, {op_pop, 0}};
  };
  std::vector<FmlInstruction> code;
  for (const auto& part : {call_output("FML", "a"), call_output("FML", "b")}) {
    code.insert(code.end(), part.begin(), part.end());
  }
  for (const char* name : {"x", "y"}) {
    code.push_back(push(std::string("PLAIN")));
    code.push_back({op_call_func, 0});
    code.push_back({op_output, std::string(name)});
    code.push_back({op_pop, 0});
  }
  FormulaOutputs outputs;
  FmlInstructions(code).Run(provider, {}, outputs, resolver);
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0]->sourceProvider, other);  // the first call's provider is kept
  // Output x took the only registered provider and left its entry empty, so y finds none.
  EXPECT_EQ(outputs[1]->sourceProvider, nullptr);

  // Only the exact name FML registers an instrument; an output that carries
  // its own instrument uses that instrument's entry up.
  next = 0;
  std::vector<FmlInstruction> lower = call_output("fml", "a");
  std::vector<FmlInstruction> labelled = call_output("FML", "b");
  // Position 3 lies between the assignment and the pop, while the labelled series is still on top
  // of the stack.
  labelled.insert(labelled.begin() + 3, {op_output, std::string("b")});
  for (auto* part : {&lower, &labelled}) {
    code = *part;
    code.push_back(push(std::string("PLAIN")));
    code.push_back({op_call_func, 0});
    code.push_back({op_output, std::string("x")});
    code.push_back({op_pop, 0});
    // A run appends to the list, so the previous part's outputs are removed first.
    outputs.clear();
    FmlInstructions(code).Run(provider, {}, outputs, resolver);
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.back()->sourceProvider, nullptr);
  }
}

TEST(WriteInstructionTest, ListingLines) {
  struct Case {
    FmlInstruction instruction;
    std::string line;
  };
  // Names are padded to 15 columns and numbers printed with 15 significant digits, so 0.1 stays
  // short. Operators list no operand, and 27, one past op_invalid, has no name and writes nothing.
  const std::vector<Case> cases = {
      {{op_push, 5}, "op_push        \t5"},
      {{op_push, 1.0 / 3}, "op_push        \t0.333333333333333"},
      {{op_push, 0.1}, "op_push        \t0.1"},
      {{op_push_ref, std::string("MA5")}, "op_push_ref    \tMA5"},
      {{op_call_func, 2}, "op_call_func   \t(2 parameters)"},
      {{op_assign, std::string("X")}, "op_assign      \t-> X"},
      {{op_output, std::string()}, "op_output      \t-> "},
      {{op_add, 0}, "op_add         "},
      {{op_cmp_grtr_eq, 0}, "op_cmp_grtr_eq "},
      {{op_invalid, 0}, "op_invalid     "},
      {{27, 0}, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    write_instruction(out, c.instruction);
    EXPECT_EQ(out.str(), c.line);
  }
}

}  // namespace
