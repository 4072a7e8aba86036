#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/formula/formula_value.h"

class DataProvider;
class SeriesPool;

// The instruction set of the formula stack machine; the numbers are fixed.
enum FmlOpcode : int {
  op_push = 0,
  op_push_ref = 1,
  op_call_func = 2,
  op_pop = 3,
  op_inc = 4,
  op_dec = 5,
  op_neg = 6,
  op_log_not = 7,
  op_mul = 8,
  op_div = 9,
  op_mod = 10,
  op_add = 11,
  op_sub = 12,
  op_cmp_less_eq = 13,
  op_cmp_less = 14,
  op_cmp_grtr_eq = 15,
  op_cmp_grtr = 16,
  op_eq = 17,
  op_neq = 18,
  op_bit_and = 19,
  op_bit_or = 20,
  op_bit_xor = 21,
  op_log_and = 22,
  op_log_or = 23,
  op_assign = 24,
  op_output = 25,
  op_invalid = 26,
};

struct FmlInstruction {
  int opcode = op_invalid;
  FormulaValue operand;

  bool operator==(const FmlInstruction&) const = default;
};

using FormulaParameterValues = std::map<std::string, FormulaValue>;
// Answers one call instruction: fills the result for a name and arguments.
using FunctionResolver =
    std::function<void(FormulaValue& result, std::shared_ptr<DataProvider>, const std::string& name,
                       std::deque<FormulaValue>& arguments)>;
using FormulaOutputs = std::deque<std::shared_ptr<FormulaData>>;

// A compiled script: instructions run once each, first to last, over the
// bars of one provider. Immutable after compilation and shared by a formula
// and its clones.
class FmlInstructions {
 public:
  FmlInstructions() = default;
  explicit FmlInstructions(std::vector<FmlInstruction> code) : code_(std::move(code)) {}

  void Append(int opcode, FormulaValue operand) {
    FmlInstruction& added = code_.emplace_back();
    added.opcode = opcode;
    added.operand = std::move(operand);
  }
  const std::vector<FmlInstruction>& Code() const { return code_; }

  // Runs the program with the parameter values as the starting variables and
  // appends each output series to `outputs`. Does nothing for an empty
  // provider. Throws FormulaError on any failure; outputs appended
  // before it stay.
  void Run(std::shared_ptr<DataProvider> provider, const FormulaParameterValues& parameters,
           FormulaOutputs& outputs) const;
  // The same with calls answered by another resolver than the built-in table.
  void Run(std::shared_ptr<DataProvider> provider, const FormulaParameterValues& parameters,
           FormulaOutputs& outputs, const FunctionResolver& resolver) const;
  // The same taking series, buffers and the machine's tables from a pool the
  // caller keeps across runs, so that a repeated run allocates nothing.
  void Run(std::shared_ptr<DataProvider> provider, const FormulaParameterValues& parameters,
           FormulaOutputs& outputs, const FunctionResolver& resolver, SeriesPool& pool) const;
  // The resolver of the built-in function table.
  static const FunctionResolver& BuiltinResolver();

 private:
  std::vector<FmlInstruction> code_;
};

// The listing name of an opcode; nullptr for a code outside the set.
const char* opcode_name(int opcode);

// Writes one instruction as a listing line (no line end).
std::ostream& write_instruction(std::ostream& out, const FmlInstruction& instruction);
