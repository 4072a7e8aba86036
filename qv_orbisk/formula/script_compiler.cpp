/*
 * Turns the text of a script into a program for a stack machine and wraps that program in a
 * formula. Compile parses the text, then walks the tree statement by statement and appends
 * instructions as it goes. An expression descends through one method per precedence level down to
 * the atoms, and a nested expression or a call argument starts again at the top level. Operands
 * are emitted before their operator, and a statement pops the value its expression left. The set
 * of defined names grows in source order, so the order of the statements decides whether a name is
 * read as a variable or called. The free functions at the end use a fresh compiler for each
 * script.
 */
#include "qv_orbisk/formula/script_compiler.h"

#include <algorithm>
#include <charconv>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/script_parser.h"

namespace {

namespace K = ScriptNodeKind;

// The hidden variable of an output without a name.
constexpr const char* kUnnamedOutput = "__NONAME";
// The built-in that applies an attribute word to a series.
const FormulaValue kSetAttribute = std::string("SET_ATTRIBUTE");

// Operator texts to opcodes, one level each; -1 for a text the level does
// not map. The logical words compile in any letter case, as the grammar
// accepts them so.
int logical_opcode(const std::string& op) {
  // Both logical words share one level, so neither binds tighter: "1 || 2 && 3" compiles as (1 ||
  // 2) && 3.
  if (op == "&&" || boost::algorithm::iequals(op, "and")) {
    return op_log_and;
  }
  if (op == "||" || boost::algorithm::iequals(op, "or")) {
    return op_log_or;
  }
  return -1;
}

int equality_opcode(const std::string& op) {
  // A single "=" compares here, because assignment is a statement form with operators of its own
  // and never reaches this level.
  if (op == "=" || op == "==") {
    return op_eq;
  }
  if (op == "!=" || op == "<>") {
    return op_neq;
  }
  return -1;
}

int compare_opcode(const std::string& op) {
  if (op == ">") return op_cmp_grtr;
  if (op == ">=") return op_cmp_grtr_eq;
  if (op == "<") return op_cmp_less;
  if (op == "<=") return op_cmp_less_eq;
  return -1;
}

// This level lies below the comparisons, so "1 & 2 > 3" compiles as (1 & 2) > 3, not as C would
// group it.
int bitwise_opcode(const std::string& op) {
  if (op == "&") return op_bit_and;
  if (op == "|") return op_bit_or;
  if (op == "^") return op_bit_xor;
  return -1;
}

int add_opcode(const std::string& op) {
  if (op == "+") return op_add;
  if (op == "-") return op_sub;
  return -1;
}

int mul_opcode(const std::string& op) {
  if (op == "*") return op_mul;
  if (op == "/") return op_div;
  if (op == "%") return op_mod;
  return -1;
}

// "!" compiles to logical not, which the runtime provides; "~" has no
// instruction.
int unary_opcode(const std::string& op) {
  if (op == "++") return op_inc;
  if (op == "--") return op_dec;
  if (op == "-") return op_neg;
  if (op == "!") return op_log_not;
  return -1;
}

}  // namespace

// Works on the leftmost leaf, so the caller may pass either the leaf itself or a node that wraps
// it. Being static, it takes the source text to cut from as an argument.
int ScriptCompiler::CompileConstant(std::string_view source, const ScriptNode& node,
                                    FormulaValue& value) {
  const ScriptNode& leaf = leftmost_leaf(node);
  const std::string text = node_text(source, leaf);
  switch (leaf.kind) {
    case K::real_constant:
      value = cstring_to_double(text);
      return K::real_constant;
    case K::integer_constant: {
      // std::from_chars accepts a leading minus but no plus, so the plus is stepped over: "+3" is
      // parsed from offset 1. When the number does not fit an int, from_chars leaves its target
      // alone and the value stays 0.
      const std::size_t skip = (!text.empty() && text[0] == '+') ? 1 : 0;
      int parsed = 0;
      std::from_chars(text.data() + skip, text.data() + text.size(), parsed);
      value = parsed;
      return K::integer_constant;
    }
    case K::string_constant: {
      std::string contents = text;
      // Every single quote goes, inside the text as well as around it, while double quotes and
      // backslashes stay: 'ab c' gives ab c, and "it's" gives "its" with its double quotes.
      contents.erase(std::remove(contents.begin(), contents.end(), '\''), contents.end());
      value = std::move(contents);
      return K::string_constant;
    }
    default:
      throw FormulaError("unknown constant node type: " + text);
  }
}

std::string ScriptCompiler::LeafText(const ScriptNode& node) const {
  return node_text(source_, leftmost_leaf(node));
}

bool ScriptCompiler::Compile(const std::string& text, FmlInstructions& program,
                             FormulaParams& parameters) {
  // The caller's inputs count as defined before the first statement, so the script reads them as
  // variables from the start.
  for (const FormulaParam& parameter : parameters) {
    definedNames_.insert(parameter.name);
  }
  // Only a view is kept, so the caller's text has to outlive the compilation; the text of each
  // node is cut from it.
  source_ = text;
  const ParseResult parsed = parse_script(text);
  if (!parsed.full) {
    // When part of the script has matched, one is added to the line of the stop position;
    // otherwise that line is reported as it stands.
    const int line = parsed.stop.line + (parsed.matched ? 1 : 0);
    throw ScriptCompileError("syntax error. when parsing to line " + std::to_string(line));
  }
  CompileContext context{program, parameters};
  // Errors of the tree walk get the "compile error. " prefix here. The syntax error above is
  // thrown outside this block, so it keeps its own wording.
  try {
    CompileStatement(parsed.root, context);
  } catch (const std::runtime_error& error) {
    throw ScriptCompileError(std::string("compile error. ") + error.what());
  }
  return true;
}

// Takes the root and compiles its statements in a single pass. Nothing is looked up ahead, so a
// name assigned further down is still unknown to the statements before it.
void ScriptCompiler::CompileStatement(const ScriptNode& script, CompileContext& context) {
  for (const ScriptNode& statement : script.children) {
    // An empty statement, as in ";;", emits nothing.
    if (statement.children.empty()) {
      continue;
    }
    const ScriptNode& form = statement.children.front();
    switch (form.kind) {
      case K::output_statement:
        CompileOutput(form, context);
        break;
      case K::eval_statement:
        CompileLogicalExpr(form.children.at(0), context);
        // Nobody reads the value of an evaluated expression, so it is dropped; without the pop
        // each such statement would leave one more value on the stack.
        context.program.Append(op_pop, 0);
        break;
      case K::assignment:
        CompileAssignment(form, context);
        break;
      case K::input_declaration:
        CompileInputDeclaration(form, context);
        break;
      default:
        throw FormulaError("unknown statement : " + node_text(source_, statement));
    }
  }
}

// Emits one SET_ATTRIBUTE call per attribute word, from child firstAttribute to the last. The word
// is pushed first and the variable second, so the variable becomes the first argument. The
// function name goes on top and is not part of the argument count 2. The result of the call is
// popped.
void ScriptCompiler::ApplyAttributes(const ScriptNode& node, std::size_t firstAttribute,
                                     const std::string& variable, CompileContext& context) {
  for (std::size_t i = firstAttribute; i < node.children.size(); ++i) {
    context.program.Append(op_push, LeafText(node.children[i]));
    context.program.Append(op_push_ref, variable);
    context.program.Append(op_push, kSetAttribute);
    context.program.Append(op_call_func, 2);
    context.program.Append(op_pop, 0);
  }
}

// An expression standing alone as a statement becomes an output with an empty name. It is stored
// in the hidden variable only so that its attributes have something to refer to. Later unnamed
// outputs overwrite that variable, so the attributes must follow directly, before the next
// statement is compiled.
void ScriptCompiler::CompileOutput(const ScriptNode& node, CompileContext& context) {
  CompileLogicalExpr(node.children.at(0), context);
  context.program.Append(op_assign, std::string(kUnnamedOutput));
  context.program.Append(op_output, std::string());
  context.program.Append(op_pop, 0);
  ApplyAttributes(node, 1, kUnnamedOutput, context);
}

// The children are the name, the operator, the expression and then any attribute words, which is
// why the attributes start at child 3. Both operators store the value, ":" also puts it out under
// the name, and attributes are applied in either case.
void ScriptCompiler::CompileAssignment(const ScriptNode& node, CompileContext& context) {
  const std::string name = LeafText(node.children.at(0));
  // Defined before its expression, so the expression reads the name as a
  // variable.
  definedNames_.insert(name);
  CompileLogicalExpr(node.children.at(2), context);
  const std::string op = LeafText(node.children.at(1));
  if (op == ":=") {
    context.program.Append(op_assign, name);
    context.program.Append(op_pop, 0);
  } else if (op == ":") {
    context.program.Append(op_assign, name);
    context.program.Append(op_output, name);
    context.program.Append(op_pop, 0);
  } else {
    throw FormulaError("unknown assignment operator :" + op);
  }
  ApplyAttributes(node, 3, name, context);
}

void ScriptCompiler::CompileInputDeclaration(const ScriptNode& node, CompileContext& context) {
  const std::string name = LeafText(node.children.at(0));
  const std::size_t count = node.children.size();
  // The count includes the name, so one, three, four or five constants are allowed: the default,
  // then minimum and maximum together, then the step, then the description. Two constants would
  // give a minimum without a maximum and are refused.
  if (count != 2 && count != 4 && count != 5 && count != 6) {
    throw FormulaError("wrong number of parameters for input variable");
  }
  // Constants that are not given remain the integer 0, also for a real or text parameter.
  FormulaValue values[5] = {0, 0, 0, 0, 0};
  int kinds[5] = {K::integer_constant, K::integer_constant, K::integer_constant,
                  K::integer_constant, K::integer_constant};
  for (std::size_t i = 1; i < count; ++i) {
    kinds[i - 1] = CompileConstant(source_, node.children[i], values[i - 1]);
  }
  const std::size_t constants = count - 1;
  // Kinds must match exactly, with no widening: INPUT N(0.5, 0, 1) fails because 0 is an integer
  // constant beside a real default.
  if (constants >= 3 && (kinds[1] != kinds[0] || kinds[2] != kinds[0])) {
    throw FormulaError("the data types are different for input declaration");
  }
  if (constants >= 4 && kinds[3] != kinds[0]) {
    throw FormulaError("the step type is different for input declaration");
  }
  if (constants == 5 && kinds[4] != K::string_constant) {
    throw FormulaError("need a string description for input declaration");
  }
  // The default value alone decides the type of the parameter.
  const int type = kinds[0] == K::real_constant     ? FormulaParam::kDouble
                   : kinds[0] == K::string_constant ? FormulaParam::kText
                                                    : FormulaParam::kInteger;
  FormulaParam parameter(name, type);
  parameter.defaultValue = values[0];
  parameter.minimum = values[1];
  parameter.maximum = values[2];
  parameter.step = values[3];
  // Without a description this is still the integer 0, which to_text turns into an empty text.
  parameter.description = to_text(values[4]);
  // Appended without a search for the name, so declaring N twice yields two entries in the list.
  context.parameters.push_back(std::move(parameter));
  definedNames_.insert(name);
}

// Shared by the six binary levels. The children alternate operand, operator, operand, and each
// operator is appended once both its sides are on the stack, which makes the level
// left-associative. "1 - 2 - 3" gives push 1, push 2, sub, push 3, sub, that is (1 - 2) - 3. A
// node with a single child only passes through to the next level.
void ScriptCompiler::CompileLevel(const ScriptNode& node, CompileContext& context,
                                  LevelCompiler operand, OperatorMap map,
                                  const std::string& failure) {
  (this->*operand)(node.children.at(0), context);
  for (std::size_t i = 1; i + 1 < node.children.size(); i += 2) {
    (this->*operand)(node.children[i + 1], context);
    const std::string op = LeafText(node.children[i]);
    const int opcode = map(op);
    if (opcode < 0) {
      throw FormulaError(failure + op);
    }
    context.program.Append(opcode, 0);
  }
}

// The loosest level and the entry point for whole expressions. Each level names the next tighter
// one as its operand, so this chain of calls is what fixes the precedence.
void ScriptCompiler::CompileLogicalExpr(const ScriptNode& node, CompileContext& context) {
  CompileLevel(node, context, &ScriptCompiler::CompileEqualityExpr, logical_opcode,
               "unknown logical expr op: ");
}

void ScriptCompiler::CompileEqualityExpr(const ScriptNode& node, CompileContext& context) {
  CompileLevel(node, context, &ScriptCompiler::CompileCompareExpr, equality_opcode,
               "unknown equality expr op: ");
}

void ScriptCompiler::CompileCompareExpr(const ScriptNode& node, CompileContext& context) {
  CompileLevel(node, context, &ScriptCompiler::CompileBitwiseExpr, compare_opcode,
               "unknown compare expr op: ");
}

void ScriptCompiler::CompileBitwiseExpr(const ScriptNode& node, CompileContext& context) {
  CompileLevel(node, context, &ScriptCompiler::CompileAddExpr, bitwise_opcode,
               "unknown bitwise expr op: ");
}

void ScriptCompiler::CompileAddExpr(const ScriptNode& node, CompileContext& context) {
  CompileLevel(node, context, &ScriptCompiler::CompileMulExpr, add_opcode, "unknown add expr op: ");
}

void ScriptCompiler::CompileMulExpr(const ScriptNode& node, CompileContext& context) {
  CompileLevel(node, context, &ScriptCompiler::CompileUnaryExpr, mul_opcode, "unknown mul expr op");
}

// With two children the first is the operator and the second the atom, which is compiled first
// because the instruction works on the value already on the stack.
void ScriptCompiler::CompileUnaryExpr(const ScriptNode& node, CompileContext& context) {
  if (node.children.size() != 2) {
    CompileAtom(node.children.at(0), context);
    return;
  }
  CompileAtom(node.children[1], context);
  const std::string op = LeafText(node.children[0]);
  const int opcode = unary_opcode(op);
  if (opcode < 0) {
    // Reached by "~", which the grammar lets through but unary_opcode does not map.
    throw FormulaError("unknown unary expr op: " + op);
  }
  context.program.Append(opcode, 0);
}

void ScriptCompiler::CompileAtom(const ScriptNode& node, CompileContext& context) {
  const ScriptNode& child = node.children.at(0);
  switch (child.kind) {
    case K::logical_expr:
      // Going back to the top level lets a nested expression hold operators of any precedence.
      CompileLogicalExpr(child, context);
      return;
    case K::function_call:
      CompileFunctionCall(child, context);
      return;
    case K::variable:
      CompileVariable(child, context);
      return;
    case K::constant: {
      FormulaValue value;
      CompileConstant(source_, child, value);
      context.program.Append(op_push, std::move(value));
      return;
    }
    default:
      throw FormulaError("unknown expr_atom node :" + node_text(source_, node));
  }
}

void ScriptCompiler::CompileFunctionCall(const ScriptNode& node, CompileContext& context) {
  // The last argument first, so that the first ends on top of the stack.
  for (std::size_t i = node.children.size(); i-- > 1;) {
    CompileLogicalExpr(node.children[i], context);
  }
  // The name is not checked against the defined names, so V() remains a call even after V has been
  // assigned.
  context.program.Append(op_push, LeafText(node.children.at(0)));
  context.program.Append(op_call_func, static_cast<int>(node.children.size() - 1));
}

// A name not defined so far becomes a call without arguments. This is how a plain CLOSE reaches
// the run-time functions, and also why a misspelt variable still compiles.
void ScriptCompiler::CompileVariable(const ScriptNode& node, CompileContext& context) {
  std::string name = LeafText(node);
  if (definedNames_.count(name) != 0) {
    context.program.Append(op_push_ref, std::move(name));
  } else {
    context.program.Append(op_push, std::move(name));
    context.program.Append(op_call_func, 0);
  }
}

// The inputs are a copy of the caller's list; Compile appends the declared parameters to that
// copy, and the formula is made only after it has returned without an error.
std::shared_ptr<ScriptFormula> compile_script(const std::string& text, FormulaParams inputs) {
  auto program = std::make_shared<FmlInstructions>();
  ScriptCompiler().Compile(text, *program, inputs);
  return make_script_formula(std::move(program), inputs, text);
}

std::shared_ptr<ScriptFormula> compile_script_cstring(const std::string& text,
                                                      FormulaParams parameters) {
  // The formula keeps the trimmed text as its script text, not the one passed in.
  return compile_script(boost::algorithm::trim_copy(text), std::move(parameters));
}

std::shared_ptr<ScriptFormula> compile_definition(const std::string& name,
                                                  const std::string& fullName,
                                                  const std::string& description,
                                                  const std::string& code, FormulaParams parameters,
                                                  bool mainView, bool editable, bool deletable) {
  auto program = std::make_shared<FmlInstructions>();
  // The code is compiled untrimmed, and a failure leaves here before a formula exists.
  ScriptCompiler().Compile(code, *program, parameters);
  auto formula = make_script_formula(std::move(program), parameters, code);
  formula->SetName(name);
  formula->SetFullName(fullName);
  formula->SetDescriptionText(description);
  formula->SetMainView(mainView);
  formula->SetEditable(editable);
  formula->SetDeletable(deletable);
  return formula;
}
