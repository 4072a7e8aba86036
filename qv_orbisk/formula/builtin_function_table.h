#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/formula/formula_value.h"

class DataProvider;

// The uniform signature of every built-in: the provider of the current
// calculation and the arguments, first source argument at the front.
using BuiltinFunction =
    std::function<FormulaValue(std::shared_ptr<DataProvider>, std::deque<FormulaValue>&)>;

// One registered callable and its parameter-type codes (the value kinds:
// 0 int, 1 double, 2 text, 3 series), first parameter first.
struct BuiltinOverload {
  BuiltinFunction function;
  std::vector<int> parameterTypes;
};

// The built-in functions by upper-cased name, then by argument count, each
// count holding its overloads in registration order.
class BuiltinFunctionTable {
 public:
  void Register(std::string name, BuiltinFunction function, std::vector<int> parameterTypes);
  // The overload for an upper-cased name and the call's arguments; nullptr
  // when none fits. With one overload for the count, the argument kinds are
  // not examined; with several, the first whose codes accept the arguments.
  const BuiltinFunction* Find(const std::string& upperName,
                              const std::deque<FormulaValue>& arguments) const;

  std::size_t NameCount() const { return entries_.size(); }
  std::size_t OverloadCount() const;
  // The parameter-type lists of a name's overloads, in count and then
  // registration order (for the function catalogue and its tests).
  std::vector<std::vector<int>> Signatures(const std::string& upperName) const;
  // Every registered name, upper-cased, in name order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_) names.push_back(entry.first);
    return names;
  }

 private:
  std::map<std::string, std::vector<std::vector<BuiltinOverload>>> entries_;
};

// Fills a table with every built-in function of the language.
BuiltinFunctionTable register_builtin_functions();

// The process-wide table, filled on first use and read-only afterwards.
const BuiltinFunctionTable& builtin_function_table();

// Answers a call: the price and volume data names first, then the table.
// Throws FormulaError "cannot find function named: <name> parameter
// <count>" when nothing fits.
void resolve_function(FormulaValue& result, std::shared_ptr<DataProvider> provider,
                      const std::string& name, std::deque<FormulaValue>& arguments);
// Whether a call of the name gives the same result for the same arguments
// within one run and changes nothing: the data names and the built-ins that
// only compute from their arguments (not CLONE, which is asked for a copy of
// its own, nor the drawing, attribute and other-data functions). A run
// answers repeated such calls once. Letters in either case.
bool is_repeatable_call(std::string_view name);
