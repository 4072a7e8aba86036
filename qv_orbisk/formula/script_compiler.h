#pragma once

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "qv_orbisk/formula/fml_instructions.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/formula_param.h"
#include "qv_orbisk/formula/script_node.h"

class ScriptFormula;

// A script that does not compile: "syntax error. when parsing to line N" or
// "compile error. " followed by the code generator's message.
class ScriptCompileError : public FormulaError {
 public:
  using FormulaError::FormulaError;
};

// What the code generator writes into: the program (only appended to) and
// the parameter list (input declarations append to it).
struct CompileContext {
  FmlInstructions& program;
  FormulaParams& parameters;
};

// One compilation: walks the parse tree of a script and emits its program.
// The only thing it decides about names is whether a name is a variable
// defined so far; every other name becomes a run-time call. Used once and
// discarded.
class ScriptCompiler {
 public:
  // Parses and compiles the text into the program, reading the parameters'
  // names as input variables and appending declared parameters. Returns
  // true; every failure raises ScriptCompileError.
  bool Compile(const std::string& text, FmlInstructions& program, FormulaParams& parameters);

  // Sets the value of a constant node and returns its kind (54 real,
  // 55 integer, 56 text).
  static int CompileConstant(std::string_view source, const ScriptNode& node, FormulaValue& value);

 private:
  void CompileStatement(const ScriptNode& script, CompileContext& context);
  void CompileOutput(const ScriptNode& node, CompileContext& context);
  void CompileAssignment(const ScriptNode& node, CompileContext& context);
  void CompileInputDeclaration(const ScriptNode& node, CompileContext& context);
  void CompileLogicalExpr(const ScriptNode& node, CompileContext& context);
  void CompileEqualityExpr(const ScriptNode& node, CompileContext& context);
  void CompileCompareExpr(const ScriptNode& node, CompileContext& context);
  void CompileBitwiseExpr(const ScriptNode& node, CompileContext& context);
  void CompileAddExpr(const ScriptNode& node, CompileContext& context);
  void CompileMulExpr(const ScriptNode& node, CompileContext& context);
  void CompileUnaryExpr(const ScriptNode& node, CompileContext& context);
  void CompileAtom(const ScriptNode& node, CompileContext& context);
  void CompileFunctionCall(const ScriptNode& node, CompileContext& context);
  void CompileVariable(const ScriptNode& node, CompileContext& context);

  using LevelCompiler = void (ScriptCompiler::*)(const ScriptNode&, CompileContext&);
  using OperatorMap = int (*)(const std::string&);
  void CompileLevel(const ScriptNode& node, CompileContext& context, LevelCompiler operand,
                    OperatorMap map, const std::string& failure);
  void ApplyAttributes(const ScriptNode& node, std::size_t firstAttribute,
                       const std::string& variable, CompileContext& context);
  std::string LeafText(const ScriptNode& node) const;

  std::string_view source_;
  std::set<std::string> definedNames_;
};

// Compiles a script text (used unchanged) with its input variables into a
// new formula whose parameters are the inputs followed by the declared
// ones. Raises ScriptCompileError; never returns an empty pointer.
std::shared_ptr<ScriptFormula> compile_script(const std::string& text, FormulaParams inputs);

// Compiles a script text trimmed of blanks at both ends. A script that does
// not compile raises its compile error (ScriptCompileError); it never yields
// a formula.
std::shared_ptr<ScriptFormula> compile_script_cstring(const std::string& text,
                                                      FormulaParams parameters);

// Compiles a library definition and gives the formula its names,
// description and flags.
std::shared_ptr<ScriptFormula> compile_definition(const std::string& name,
                                                  const std::string& fullName,
                                                  const std::string& description,
                                                  const std::string& code, FormulaParams parameters,
                                                  bool mainView, bool editable, bool deletable);
