/*
 * Checks the script compiler by its visible results: the instructions it emits, the messages of
 * its errors, the values of constants, and the parameters and properties of the finished formula.
 * Most program checks go through small helpers that compile a text and turn the instructions into
 * normalized lines, so a case is just a text with its expected listing. Tables of cases run under
 * a trace naming the text, which identifies the failing case. Nothing here runs a program; the
 * order of the instructions stands for the meaning of the script.
 */
#include "qv_orbisk/formula/script_compiler.h"

#include <gtest/gtest.h>

#include <sstream>

#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/script_parser.h"

namespace {

// The program as listing lines with runs of blanks folded to one space.
std::vector<std::string> listing(const FmlInstructions& program) {
  std::vector<std::string> lines;
  for (const FmlInstruction& instruction : program.Code()) {
    std::ostringstream out;
    write_instruction(out, instruction);
    std::string folded;
    for (char c : out.str()) {
      const bool blank = c == ' ' || c == '\t';
      // A blank is kept only after a non-blank character, which drops leading blanks and shortens
      // runs to one.
      if (!blank || (!folded.empty() && folded.back() != ' ')) {
        folded += blank ? ' ' : c;
      }
    }
    // An operand may print as nothing: an output without a name ends in "->" and a blank, and the
    // listing expects "op_output ->".
    while (!folded.empty() && folded.back() == ' ') {
      folded.pop_back();
    }
    lines.push_back(folded);
  }
  return lines;
}

// Compile errors are not caught here, so a case that should compile but does not ends its test
// with the exception.
std::vector<std::string> compiled(const std::string& text, FormulaParams inputs = {}) {
  return listing(*compile_script(text, std::move(inputs))->Program());
}

// Returns the message, or "compiled" when nothing was thrown, so a script that wrongly compiles
// shows up as a readable mismatch. Any exception of another type passes through and fails the
// test.
std::string compile_failure(const std::string& text) {
  try {
    compile_script(text, {});
  } catch (const ScriptCompileError& error) {
    return error.what();
  }
  return "compiled";
}

TEST(ScriptCompilerTest, AssignmentOutputAndAttributeProgram) {
  // N has been assigned, so it is pushed by reference, while CLOSE is unknown and becomes a call
  // without arguments. N comes before CLOSE because arguments are emitted last to first. The
  // attribute call follows the output and leaves the stack as it found it.
  const std::vector<std::string> expected = {"op_push 5",
                                             "op_assign -> N",
                                             "op_pop",
                                             "op_push_ref N",
                                             "op_push CLOSE",
                                             "op_call_func (0 parameters)",
                                             "op_push MA",
                                             "op_call_func (2 parameters)",
                                             "op_assign -> MA5",
                                             "op_output -> MA5",
                                             "op_pop",
                                             "op_push COLORSTICK",
                                             "op_push_ref MA5",
                                             "op_push SET_ATTRIBUTE",
                                             "op_call_func (2 parameters)",
                                             "op_pop"};
  EXPECT_EQ(compiled("N := 5;\nMA5 : MA(CLOSE, N), COLORSTICK;"), expected);
}

TEST(ScriptCompilerTest, StatementForms) {
  struct Case {
    std::string text;
    std::vector<std::string> program;
  };
  // A leading "@" evaluates an expression and pops it without an output, which keeps the expected
  // programs short. A bare expression such as "1;" is put out under the empty name instead.
  const std::vector<Case> cases = {
      {";;", {}},
      {"a;",
       {"op_push a", "op_call_func (0 parameters)", "op_assign -> __NONAME", "op_output ->",
        "op_pop"}},
      {"@F();", {"op_push F", "op_call_func (0 parameters)", "op_pop"}},
      {"1; 2;",
       {"op_push 1", "op_assign -> __NONAME", "op_output ->", "op_pop", "op_push 2",
        "op_assign -> __NONAME", "op_output ->", "op_pop"}},
      // A name assigned further down is a call where it is read first.
      {"@X; X := 1; @X;",
       {"op_push X", "op_call_func (0 parameters)", "op_pop", "op_push 1", "op_assign -> X",
        "op_pop", "op_push_ref X", "op_pop"}},
      // The name is defined before its own expression.
      {"X := X + 1;", {"op_push_ref X", "op_push 1", "op_add", "op_assign -> X", "op_pop"}},
      // Names are case-sensitive; a call of a defined name stays a call.
      {"V := 1; @v; @V(); @V;",
       {"op_push 1", "op_assign -> V", "op_pop", "op_push v", "op_call_func (0 parameters)",
        "op_pop", "op_push V", "op_call_func (0 parameters)", "op_pop", "op_push_ref V", "op_pop"}},
      {"@f(1, 'a', 2.5);",
       {"op_push 2.5", "op_push a", "op_push 1", "op_push f", "op_call_func (3 parameters)",
        "op_pop"}},
      {"@\"q\";", {"op_push \"q\"", "op_pop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    EXPECT_EQ(compiled(c.text), c.program);
  }
}

TEST(ScriptCompilerTest, OperatorsAssociateLeftAndFollowTheirOperands) {
  struct Case {
    std::string text;
    std::vector<std::string> operators;  // the program without its pushes and the final pop
  };
  // The order of the operators alone shows the grouping: in "1 + 2 * 3" the product comes first,
  // and in "1 || 2 && 3" the "or" does, since both logical operators share a level. The case "1 &
  // 2 > 3" pins that the bitwise operators bind tighter than the comparisons.
  const std::vector<Case> cases = {
      {"@1 - 2 - 3;", {"op_sub", "op_sub"}},
      {"@1 + 2 * 3;", {"op_mul", "op_add"}},
      {"@1 || 2 && 3;", {"op_log_or", "op_log_and"}},
      {"@1 AND 2 Or 3;", {"op_log_and", "op_log_or"}},
      {"@1 & 2 > 3;", {"op_bit_and", "op_cmp_grtr"}},
      {"@1 | 2 ^ 3 <= 4;", {"op_bit_or", "op_bit_xor", "op_cmp_less_eq"}},
      {"@1 = 2 == 3 != 4 <> 5;", {"op_eq", "op_eq", "op_neq", "op_neq"}},
      {"@1 < 2 >= 3;", {"op_cmp_less", "op_cmp_grtr_eq"}},
      {"@1 / 2 % 3;", {"op_div", "op_mod"}},
      {"@-1; @--1; @++1; @!1;", {"op_neg", "op_dec", "op_inc", "op_log_not"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    std::vector<std::string> operators;
    for (const std::string& line : compiled(c.text)) {
      // The prefix also matches op_push_ref. The operands are constants, so no call instructions
      // remain among the operators.
      if (line.rfind("op_push", 0) != 0 && line != "op_pop") {
        operators.push_back(line);
      }
    }
    EXPECT_EQ(operators, c.operators);
  }
}

TEST(ScriptCompilerTest, EveryFailureMessage) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "syntax error. when parsing to line 1"},
      {"   ", "syntax error. when parsing to line 1"},
      {"\n\n  x y;", "syntax error. when parsing to line 3"},
      {"a;\nb;\nc d;", "syntax error. when parsing to line 3"},
      {"a;\n", "syntax error. when parsing to line 2"},
      {"a;\r\nb; ", "syntax error. when parsing to line 3"},
      {"INPUT N();", "compile error. wrong number of parameters for input variable"},
      {"INPUT N(1, 2);", "compile error. wrong number of parameters for input variable"},
      {"INPUT N(1, 2, 3, 4, 'a', 6);",
       "compile error. wrong number of parameters for input variable"},
      {"INPUT N(0.5, 0, 1);", "compile error. the data types are different for input declaration"},
      {"INPUT N(1, 0, 'x');", "compile error. the data types are different for input declaration"},
      {"INPUT N(1, 0, 10, 0.5);",
       "compile error. the step type is different for input declaration"},
      {"INPUT N(1, 0, 10, 1, 2);",
       "compile error. need a string description for input declaration"},
      {"x := ~y;", "compile error. unknown unary expr op: ~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    EXPECT_EQ(compile_failure(c.text), c.message);
  }
}

TEST(ScriptCompilerTest, ConstantValues) {
  struct Case {
    std::string text;
    FormulaValue value;
    int kind;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and the
  // literal would have a wider type than the expected value. The quote cases pin that single
  // quotes vanish everywhere while double quotes and the backslash stay.
  const std::vector<Case> cases = {
      {"1e5", 100000.0, ScriptNodeKind::real_constant},
      {".5", 0.5, ScriptNodeKind::real_constant},
      {"5.", 5.0, ScriptNodeKind::real_constant},
      {"+3", 3, ScriptNodeKind::integer_constant},
      {"-2147483648", -2147483647 - 1, ScriptNodeKind::integer_constant},
      {"'ab c'", std::string("ab c"), ScriptNodeKind::string_constant},
      {"\"ab\"", std::string("\"ab\""), ScriptNodeKind::string_constant},
      {"'a\\'b'", std::string("a\\b"), ScriptNodeKind::string_constant},
      {"\"it's\"", std::string("\"its\""), ScriptNodeKind::string_constant},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("constant: " + c.text);
    // Wrapping the constant in a declaration makes the parser produce the node to be tested.
    const std::string text = "INPUT N(" + c.text + ");";
    const ParseResult parsed = parse_script(text);
    ASSERT_TRUE(parsed.full);
    // The path runs from the first statement to its declaration and then to child 1, the first
    // constant after the name. The assertion above must hold first, as a failed parse need not
    // have these children.
    const ScriptNode& constant = parsed.root.children[0].children[0].children[1];
    FormulaValue value;
    EXPECT_EQ(ScriptCompiler::CompileConstant(text, constant, value), c.kind);
    EXPECT_EQ(value, c.value);
  }
  // A node without children is its own leftmost leaf, so its kind reaches the switch unchanged and
  // takes the branch for unknown kinds.
  ScriptNode stray;
  stray.kind = ScriptNodeKind::variable;
  FormulaValue value;
  EXPECT_THROW(ScriptCompiler::CompileConstant("", stray, value), std::runtime_error);
}

TEST(ScriptCompilerTest, InputsAndDeclarationsBecomeTheParameterList) {
  FormulaParams inputs{FormulaParam("P", FormulaParam::kInteger)};
  const auto formula = compile_script(
      "INPUT N(14, 2, 100, 1, 'bars'); INPUT F(0.5); INPUT T('close'); INPUT N(3); "
      "R : P + N;",
      inputs);
  const FormulaParams params = formula->GetParameters();
  // One input passed in plus four declarations, in that order; the repeated N is counted too.
  ASSERT_EQ(params.size(), 5u);
  EXPECT_EQ(params[0].name, "P");
  const FormulaParam& n = params[1];
  EXPECT_EQ(n.name, "N");
  EXPECT_EQ(n.type, FormulaParam::kInteger);
  EXPECT_EQ(n.defaultValue, FormulaValue(14));
  EXPECT_EQ(n.minimum, FormulaValue(2));
  EXPECT_EQ(n.maximum, FormulaValue(100));
  EXPECT_EQ(n.step, FormulaValue(1));
  EXPECT_EQ(n.description, "bars");
  EXPECT_EQ(params[2].type, FormulaParam::kDouble);
  // The missing minimum is the integer 0 although the parameter is a real one.
  EXPECT_EQ(params[2].minimum, FormulaValue(0));
  EXPECT_EQ(params[2].description, "");
  EXPECT_EQ(params[3].type, FormulaParam::kText);
  EXPECT_EQ(params[3].defaultValue, FormulaValue(std::string("close")));
  EXPECT_EQ(params[4].name, "N");  // a second declaration appends again
  // Inputs and declared names are variables from their declaration on.
  const std::vector<std::string> tail = listing(*formula->Program());
  // Declarations emit no instructions, so the program begins directly with the expression of R. P
  // comes from the inputs and N from a declaration, and both are read by reference.
  EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 3),
            (std::vector<std::string>{"op_push_ref P", "op_push_ref N", "op_add"}));
  // The declarations remain in the stored script text even though they leave no trace in the
  // program.
  EXPECT_EQ(formula->GetScriptText().substr(0, 5), "INPUT");
}

TEST(ScriptCompilerTest, DefinitionCarriesNamesAndFlags) {
  // The editable flag differs from the flags on both sides, so swapping it with either neighbour
  // would be noticed.
  const auto formula = compile_definition("MACD", "Moving average convergence", "<p>d</p>",
                                          "A : C;", {}, true, false, true);
  EXPECT_EQ(formula->GetName(), "MACD");
  EXPECT_EQ(formula->GetFullName(), "Moving average convergence");
  EXPECT_EQ(formula->GetDescriptionText(), "<p>d</p>");
  EXPECT_TRUE(formula->IsMainView());
  EXPECT_FALSE(formula->IsEditable());
  EXPECT_TRUE(formula->IsDeletable());
  EXPECT_THROW(compile_definition("X", "", "", "A : ;", {}, false, true, true), ScriptCompileError);
}

TEST(ScriptCompilerTest, TrimmedCompileOfAScriptWithTrailingBlanks) {
  const std::string text = "  A : C;\n\n";
  // The same text is refused as it stands and accepted once trimmed, which shows that the trimming
  // makes the difference.
  EXPECT_THROW(compile_script(text, {}), ScriptCompileError);
  EXPECT_EQ(compile_script_cstring(text, {})->GetScriptText(), "A : C;");
  // Trimming does not hide a real error: an output without an expression still raises.
  EXPECT_THROW(compile_script_cstring("A : ;", {}), ScriptCompileError);
}

}  // namespace
