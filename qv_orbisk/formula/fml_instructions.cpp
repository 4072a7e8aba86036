#include "qv_orbisk/formula/fml_instructions.h"

#include <iomanip>
#include <ostream>
#include <stdexcept>

#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/operators.h"
#include "qv_orbisk/formula/series_pool.h"

namespace {

constexpr const char* kOpcodeNames[] = {
    "op_push",   "op_push_ref",    "op_call_func", "op_pop",         "op_inc",      "op_dec",
    "op_neg",    "op_log_not",     "op_mul",       "op_div",         "op_mod",      "op_add",
    "op_sub",    "op_cmp_less_eq", "op_cmp_less",  "op_cmp_grtr_eq", "op_cmp_grtr", "op_eq",
    "op_neq",    "op_bit_and",     "op_bit_or",    "op_bit_xor",     "op_log_and",  "op_log_or",
    "op_assign", "op_output",      "op_invalid"};

using UnaryOperator = FormulaValue (*)(const FormulaValue&);
using BinaryOperator = FormulaValue (*)(const FormulaValue&, const FormulaValue&);

UnaryOperator unary_operator(int opcode) {
  switch (opcode) {
    case op_inc:
      return eval_inc;
    case op_dec:
      return eval_dec;
    case op_neg:
      return eval_neg;
    case op_log_not:
      return eval_log_not;
    default:
      return nullptr;
  }
}

BinaryOperator binary_operator(int opcode) {
  static constexpr BinaryOperator kTable[] = {eval_mul,    eval_div,     eval_mod,     eval_add,
                                              eval_sub,    eval_less_eq, eval_less,    eval_grtr_eq,
                                              eval_grtr,   eval_eq,      eval_neq,     eval_bit_and,
                                              eval_bit_or, eval_bit_xor, eval_log_and, eval_log_or};
  if (opcode < op_mul || opcode > op_log_or) {
    return nullptr;
  }
  return kTable[opcode - op_mul];
}

// The state of one run.
class Machine {
 public:
  Machine(std::shared_ptr<DataProvider> provider, const FormulaParameterValues& parameters,
          FormulaOutputs& outputs, const FunctionResolver& resolver, SeriesPool& pool)
      : provider_(std::move(provider)),
        outputs_(outputs),
        resolver_(resolver),
        pool_(pool),
        stack_(pool.Stack()),
        arguments_(pool.Arguments()),
        variables_(pool.VariableTable()) {
    pool_.running = true;
    stack_.clear();
    arguments_.clear();
    for (auto& [name, variable] : variables_) {
      variable.value = 0;
      variable.defined = false;
    }
    for (const auto& [name, value] : parameters) {
      Define(name, value);
    }
  }
  ~Machine() {
    // Nothing of this run stays referenced from the pool's tables.
    stack_.clear();
    arguments_.clear();
    for (auto& [name, variable] : variables_) {
      variable.value = 0;
    }
    pool_.running = false;
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void Prepare() {
    barCount_ = static_cast<int>(provider_->BarCount());
    const std::size_t fundamentalCount =
        provider_->GetFundamentalSeries(DataProvider::kFundamentalTime).size();
    if (barCount_ > 0 && fundamentalCount > 0 &&
        fundamentalCount < static_cast<std::size_t>(barCount_)) {
      provider_->ExtendFundamentalData();
    }
  }

  void Execute(const FmlInstruction& instruction) {
    const int opcode = instruction.opcode;
    switch (opcode) {
      case op_push:
        stack_.push_back(instruction.operand);
        return;
      case op_push_ref:
        PushReference(to_text(instruction.operand));
        return;
      case op_call_func:
        Call(to_int(instruction.operand));
        return;
      case op_pop:
        Pop();
        return;
      case op_assign:
        Assign(to_text(instruction.operand));
        return;
      case op_output:
        Output(to_text(instruction.operand));
        return;
      default:
        break;
    }
    if (const UnaryOperator op = unary_operator(opcode)) {
      const FormulaValue x = Pop();
      stack_.push_back(op(x));
    } else if (const BinaryOperator op2 = binary_operator(opcode)) {
      const FormulaValue right = Pop();
      const FormulaValue left = Pop();
      stack_.push_back(op2(left, right));
    } else {
      throw FormulaError("Invalid operator when run script");
    }
  }

  void Finish() const {
    if (!stack_.empty()) {
      throw FormulaError("script wrong : op stack not completely consumed");
    }
  }

 private:
  FormulaValue Pop() {
    if (stack_.empty()) {
      throw FormulaError("script wrong : op stack is empty");
    }
    FormulaValue top = std::move(stack_.back());
    stack_.pop_back();
    return top;
  }

  FormulaValue& Top() {
    if (stack_.empty()) {
      throw FormulaError("script wrong : op stack is empty");
    }
    return stack_.back();
  }

  void Define(const std::string& name, FormulaValue value) {
    auto it = variables_.find(name);
    if (it == variables_.end()) {
      it = variables_.emplace(name, SeriesPool::Variable{}).first;
    }
    it->second.value = std::move(value);
    it->second.defined = true;
  }

  void PushReference(const std::string& name) {
    const auto it = variables_.find(name);
    if (it == variables_.end() || !it->second.defined) {
      throw FormulaError("cannot find reference for " + name);
    }
    stack_.push_back(it->second.value);
  }

  void Call(int count) {
    const std::string name = to_text(Pop());
    std::deque<FormulaValue>& arguments = arguments_;
    arguments.clear();
    for (int i = 0; i < count; ++i) {
      arguments.push_back(Pop());
    }
    FormulaValue result;
    resolver_(result, provider_, name, arguments);
    arguments.clear();
    if (name != "FML") {
      stack_.push_back(std::move(result));
      return;
    }
    FormulaDataPtr series = to_series(result);
    if (series && series->sourceProvider) {
      // The first call that brings an instrument in keeps its provider.
      fmlSources_.try_emplace(series->sourceProvider->GetText(DataProvider::kName),
                              series->sourceProvider);
    }
    stack_.push_back(std::move(series));
  }

  void Assign(const std::string& name) {
    FormulaValue series = to_series(Pop());
    Define(name, series);
    stack_.push_back(std::move(series));
  }

  void Output(const std::string& name) {
    const FormulaDataPtr series = to_series(Top());
    if (!series) {
      return;
    }
    if (series->sourceProvider) {
      fmlSources_[series->sourceProvider->GetText(DataProvider::kName)].reset();
    } else {
      for (auto& [instrument, source] : fmlSources_) {
        if (source) {
          series->sourceProvider = std::move(source);
          source.reset();
          break;
        }
      }
    }
    series->name = name;
    // An output outlives the run and the provider's data it may view.
    series->values.Own();
    series->ExtendTo(barCount_);
    outputs_.push_back(series);
  }

  std::shared_ptr<DataProvider> provider_;
  FormulaOutputs& outputs_;
  const FunctionResolver& resolver_;
  SeriesPool& pool_;
  std::vector<FormulaValue>& stack_;
  std::deque<FormulaValue>& arguments_;
  SeriesPool::Variables& variables_;
  std::map<std::string, std::shared_ptr<DataProvider>> fmlSources_;
  int barCount_ = 0;
};

}  // namespace

const FunctionResolver& FmlInstructions::BuiltinResolver() {
  static const FunctionResolver builtins = resolve_function;
  return builtins;
}

void FmlInstructions::Run(std::shared_ptr<DataProvider> provider,
                          const FormulaParameterValues& parameters, FormulaOutputs& outputs) const {
  SeriesPool pool;
  Run(std::move(provider), parameters, outputs, BuiltinResolver(), pool);
}

void FmlInstructions::Run(std::shared_ptr<DataProvider> provider,
                          const FormulaParameterValues& parameters, FormulaOutputs& outputs,
                          const FunctionResolver& resolver) const {
  SeriesPool pool;
  Run(std::move(provider), parameters, outputs, resolver, pool);
}

void FmlInstructions::Run(std::shared_ptr<DataProvider> provider,
                          const FormulaParameterValues& parameters, FormulaOutputs& outputs,
                          const FunctionResolver& resolver, SeriesPool& pool) const {
  if (!provider) {
    return;
  }
  if (pool.running) {
    SeriesPool own;  // the same formula run again from inside its own run
    Run(std::move(provider), parameters, outputs, resolver, own);
    return;
  }
  const SeriesPool::Scope scope(pool);
  Machine machine(std::move(provider), parameters, outputs, resolver, pool);
  machine.Prepare();
  for (const FmlInstruction& instruction : code_) {
    machine.Execute(instruction);
  }
  machine.Finish();
}

const char* opcode_name(int opcode) {
  if (opcode < op_push || opcode > op_invalid) {
    return nullptr;
  }
  return kOpcodeNames[opcode];
}

std::ostream& write_instruction(std::ostream& out, const FmlInstruction& instruction) {
  const char* name = opcode_name(instruction.opcode);
  if (name == nullptr) {
    return out;
  }
  out.flags(std::ios::left);
  out.precision(15);
  out << std::setw(15) << name;
  switch (instruction.opcode) {
    case op_push:
    case op_push_ref:
      out << '\t' << instruction.operand;
      break;
    case op_call_func:
      out << "\t(" << instruction.operand << " parameters)";
      break;
    case op_assign:
    case op_output:
      out << "\t-> " << instruction.operand;
      break;
    default:
      break;
  }
  return out;
}
