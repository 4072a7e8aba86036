#include "qv_orbisk/formula/fml_instructions.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <iomanip>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "qv_orbisk/formula/builtin_function_table.h"
#include "qv_orbisk/formula/builtin_series_support.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/fused_elements.h"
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
        variables_(pool.VariableTable()),
        repeats_(pool.Repeats()),
        repeatChains_(pool.RepeatChains()),
        resultChains_(pool.ResultChains()) {
    pool_.running = true;
    repeatChains_.Clear();
    resultChains_.Clear();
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
    for (std::size_t i = 0; i < repeatCount_; ++i) {
      SeriesPool::Repeat& repeat = repeats_[i];
      repeat.live = false;
      for (FormulaValue& operand : repeat.operands) operand = 0;
      repeat.result = 0;
    }
    for (auto& [name, variable] : variables_) {
      variable.value = 0;
    }
    pool_.running = false;
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void Prepare() {
    barCount_ = static_cast<int>(provider_->BarCount());
    // Chains of element-wise operations are fused where the built-in table
    // answers the calls (another resolver may mean something else by MAX).
    fused_.emplace(pool_, static_cast<std::size_t>(std::max(barCount_, 0)),
                   pool_.fuseElementwise && &resolver_ == &FmlInstructions::BuiltinResolver());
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
      const FormulaValue operands[] = {Pop()};
      Operate(opcode, operands, [&] { return op(operands[0]); });
    } else if (const BinaryOperator op2 = binary_operator(opcode)) {
      const FormulaValue right = Pop();
      const FormulaValue operands[] = {Pop(), right};
      Operate(opcode, operands, [&] { return op2(operands[0], operands[1]); });
    } else {
      throw FormulaError("Invalid operator when run script");
    }
  }

  void Finish() {
    fused_->ResolveOutputs();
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

  SeriesPool::Variable& Define(const std::string& name, FormulaValue value) {
    auto it = variables_.find(name);
    if (it == variables_.end()) {
      it = variables_.emplace(name, SeriesPool::Variable{}).first;
    }
    it->second.value = std::move(value);
    it->second.defined = true;
    return it->second;
  }

  // Repeated calls and operations: a script that names the same call twice
  // (REF(CLOSE, 1) in ATR and OBV, STD(CLOSE, 20) in BOLL, CLOSE - LC in
  // RSI) gets the first answer again instead of another pass over the bars.
  // Operands match by value, series by identity; the entries hold them, so
  // no series of the run is freed and its address taken by another. Only
  // series as long as the bars take part: an output lengthens a shorter
  // one in place, which would leave an answer made from it stale.
  bool WholeLength(const FormulaValue& value) const {
    const auto* series = std::get_if<FormulaDataPtr>(&value);
    return series == nullptr || !*series ||
           (*series)->values.size() >= static_cast<std::size_t>(barCount_);
  }
  template <class Operands>
  bool WholeLength(const Operands& operands, std::size_t count) const {
    for (std::size_t k = 0; k < count; ++k) {
      if (!WholeLength(operands[k])) return false;
    }
    return true;
  }
  // The entries are found by a hash of the opcode, the call's name and the
  // operands (values equal as the operands compare have equal hashes), so
  // that a long formula's run stays linear in its operations.
  static std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    return (hash ^ value) * 0x100000001B3ull + (hash >> 31);
  }
  static std::uint64_t HashOf(const FormulaValue& value) {
    std::uint64_t part = 0;
    if (const int* number = std::get_if<int>(&value)) {
      part = static_cast<std::uint64_t>(static_cast<std::int64_t>(*number));
    } else if (const double* real = std::get_if<double>(&value)) {
      const double d = *real == 0 ? 0.0 : *real;  // -0 equals 0
      std::memcpy(&part, &d, sizeof part);
    } else if (const std::string* text = std::get_if<std::string>(&value)) {
      part = std::hash<std::string>{}(*text);
    } else {
      part = static_cast<std::uint64_t>(
          reinterpret_cast<std::uintptr_t>(std::get<FormulaDataPtr>(value).get()));
    }
    return Mix(value.index(), part);
  }
  template <class Operands>
  static std::uint64_t HashOf(int opcode, const std::string* name, const Operands& operands,
                              std::size_t count) {
    std::uint64_t hash = Mix(static_cast<std::uint64_t>(opcode), count);
    if (name != nullptr) hash = Mix(hash, std::hash<std::string>{}(*name));
    for (std::size_t k = 0; k < count; ++k) hash = Mix(hash, HashOf(operands[k]));
    return hash;
  }
  static std::uint64_t AddressOf(const FormulaValue& value) {
    const auto* series = std::get_if<FormulaDataPtr>(&value);
    return series == nullptr ? 0
                             : static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(series->get()));
  }
  template <class Operands>
  SeriesPool::Repeat* FindRepeat(std::uint64_t hash, int opcode, const std::string* name,
                                 const Operands& operands, std::size_t count) {
    for (std::size_t i = repeatChains_.First(hash); i != HashChains::kEnd; i = repeats_[i].next) {
      SeriesPool::Repeat& repeat = repeats_[i];
      if (repeat.hash != hash || !repeat.live || repeat.opcode != opcode || repeat.count != count)
        continue;
      if (name != nullptr && repeat.name != *name) continue;
      bool same = true;
      for (std::size_t k = 0; k < count && same; ++k) same = repeat.operands[k] == operands[k];
      if (same) return &repeat;
    }
    return nullptr;
  }

  // A new entry (not live until its answer is there), in storage kept from
  // the runs before.
  template <class Operands>
  std::size_t AddRepeat(std::uint64_t hash, int opcode, const std::string* name,
                        const Operands& operands, std::size_t count) {
    if (repeatCount_ == repeats_.size()) repeats_.emplace_back();
    SeriesPool::Repeat& repeat = repeats_[repeatCount_];
    repeat.opcode = opcode;
    if (name != nullptr) repeat.name.assign(*name);
    repeat.count = count;
    for (std::size_t k = 0; k < count; ++k) repeat.operands[k] = operands[k];
    repeat.answered = 0;
    repeat.live = false;
    repeat.hash = hash;
    const std::size_t at = repeatCount_++;
    if (repeatChains_.Grow(repeatCount_)) {
      if (!resultChains_.Grow(repeatCount_)) resultChains_.Clear();
      for (std::size_t i = 0; i < repeatCount_; ++i) {
        SeriesPool::Repeat& entry = repeats_[i];
        repeatChains_.Link(entry.hash, i, entry.next);
        if (i != at && AddressOf(entry.result) != 0) {
          resultChains_.Link(AddressOf(entry.result), i, entry.nextOfResult);
        }
      }
    } else {
      repeatChains_.Link(hash, at, repeat.next);
    }
    return at;
  }

  // The entry's answer, once it is there.
  void Answer(std::size_t at, const FormulaValue& result) {
    SeriesPool::Repeat& repeat = repeats_[at];
    repeat.result = result;
    repeat.live = WholeLength(result);
    if (const std::uint64_t address = AddressOf(result); address != 0) {
      resultChains_.Link(address, at, repeat.nextOfResult);
    }
  }

  // An operator on series, answered again where its operands repeat.
  template <std::size_t N, class Compute>
  void Operate(int opcode, const FormulaValue (&operands)[N], Compute compute) {
    bool series = false;
    for (const FormulaValue& operand : operands) series |= value_kind(operand) == kSeriesKind;
    if (!series) {
      stack_.push_back(compute());
      return;
    }
    if (!WholeLength(operands, N)) {
      stack_.push_back(Computed(operands, compute));
      return;
    }
    const std::uint64_t hash = HashOf(opcode, nullptr, operands, N);
    if (SeriesPool::Repeat* repeat = FindRepeat(hash, opcode, nullptr, operands, N)) {
      ++repeat->answered;
      stack_.push_back(repeat->result);
      return;
    }
    const std::size_t at = AddRepeat(hash, opcode, nullptr, operands, N);
    FormulaValue result;
    if (FormulaDataPtr deferred = fused_->Operator(opcode, operands, N)) {
      result = std::move(deferred);
    } else {
      result = Computed(operands, compute);
    }
    Answer(at, result);
    stack_.push_back(std::move(result));
  }

  // An operation that reads its operands' values: deferred ones are worked
  // out first.
  template <std::size_t N, class Compute>
  FormulaValue Computed(const FormulaValue (&operands)[N], Compute compute) {
    for (const FormulaValue& operand : operands) fused_->Resolve(operand);
    return compute();
  }

  // Before an output is renamed and given its attributes: a result given
  // more than once is copied for the output (the copy takes the place of
  // the series on the stack and in the variable just assigned), so that
  // the other holders keep a series of their own; a result given once
  // leaves the entries, so that no later call is answered with an output.
  FormulaDataPtr SeriesToOutput(FormulaDataPtr series) {
    const FormulaValue held = series;
    const std::uint64_t address = AddressOf(held);
    bool givenAgain = false;
    for (std::size_t i = resultChains_.First(address); i != HashChains::kEnd;
         i = repeats_[i].nextOfResult) {
      const SeriesPool::Repeat& repeat = repeats_[i];
      if (repeat.live && repeat.result == held && repeat.answered > 0) givenAgain = true;
    }
    if (givenAgain) {
      fused_->Resolve(held);
      FormulaDataPtr copy = share_series(builtin_support::pooled_copy(*series));
      stack_.back() = copy;
      if (lastAssigned_ != nullptr && lastAssigned_->value == held) lastAssigned_->value = copy;
      return copy;
    }
    for (std::size_t i = resultChains_.First(address); i != HashChains::kEnd;
         i = repeats_[i].nextOfResult) {
      SeriesPool::Repeat& repeat = repeats_[i];
      if (repeat.live && repeat.result == held) repeat.live = false;
    }
    return series;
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
    const std::size_t operands = static_cast<std::size_t>(count);
    const bool repeatable = operands <= SeriesPool::Repeat::kMostOperands &&
                            WholeLength(arguments, operands) && is_repeatable_call(name);
    const std::uint64_t hash = repeatable ? HashOf(op_call_func, &name, arguments, operands) : 0;
    if (repeatable) {
      if (SeriesPool::Repeat* repeat = FindRepeat(hash, op_call_func, &name, arguments, operands)) {
        ++repeat->answered;
        arguments.clear();
        stack_.push_back(repeat->result);
        return;
      }
    }
    // The operands are kept before the call, which may move them away.
    const std::size_t at =
        repeatable ? AddRepeat(hash, op_call_func, &name, arguments, operands) : 0;
    FormulaValue result;
    if (FormulaDataPtr deferred = fused_->Call(name, arguments)) {
      result = std::move(deferred);
    } else {
      for (const FormulaValue& argument : arguments) fused_->Resolve(argument);
      resolver_(result, provider_, name, arguments);
    }
    arguments.clear();
    if (repeatable) Answer(at, result);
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
    lastAssigned_ = &Define(name, series);
    stack_.push_back(std::move(series));
  }

  void Output(const std::string& name) {
    // A deferred output is worked out with the chain that reads it next or
    // with the other outputs at the run's end, in one pass.
    fused_->KeepOutput(Top());
    FormulaDataPtr series = to_series(Top());
    if (!series) {
      return;
    }
    series = SeriesToOutput(std::move(series));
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
  std::vector<SeriesPool::Repeat>& repeats_;
  HashChains& repeatChains_;
  HashChains& resultChains_;
  std::size_t repeatCount_ = 0;
  SeriesPool::Variable* lastAssigned_ = nullptr;
  std::map<std::string, std::shared_ptr<DataProvider>> fmlSources_;
  int barCount_ = 0;
  // After the tables above, so that it lets go of its operands first.
  std::optional<FusedElements> fused_;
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
