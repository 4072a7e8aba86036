/*
 * Runs a compiled script over a provider's bars and keeps what the user may change about it:
 * parameter values and display attributes per output name. The constructor seeds the values from
 * the declared defaults, and SetParameter replaces them. Calculate and GetDescription both read
 * them, so a change shows in the next run and the next description. Clones share the program and
 * the attribute objects, but each has its own value map and series pool.
 */
#include "qv_orbisk/formula/script_formula.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "kit/prop_exchange.h"

namespace {

// The running number of formulas made from a program.
std::atomic<int> formula_counter{1};

// Decides whether GetDescription can print a text without quotes. The ranges are written out so
// that the locale has no say. An empty text passes, as all_of is true for an empty range, and so
// prints as nothing.
bool is_plain_word(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

ScriptFormula::ScriptFormula(std::shared_ptr<const FmlInstructions> program,
                             FormulaParams parameters, std::string scriptText)
    : parameters_(std::move(parameters)),
      program_(std::move(program)),
      name_("Fml" + std::to_string(formula_counter.fetch_add(1))),
      scriptText_(std::move(scriptText)) {
  // For a name declared twice the later default wins, which agrees with the search from the back
  // in FindParameter.
  for (const FormulaParam& parameter : parameters_) {
    parameterValues_.insert_or_assign(parameter.name, parameter.defaultValue);
  }
}

FormulaOutputs ScriptFormula::Calculate(std::shared_ptr<DataProvider> provider) {
  FormulaOutputs outputs;
  Calculate(std::move(provider), outputs);
  return outputs;
}

void ScriptFormula::Calculate(std::shared_ptr<DataProvider> provider, FormulaOutputs& outputs) {
  // Cleared even without a program, so the caller does not take the outputs of an earlier run for
  // new ones.
  outputs.clear();
  if (program_) {
    program_->Run(std::move(provider), parameterValues_, outputs,
                  FmlInstructions::BuiltinResolver(), *pool_.pool);
  }
}

std::string ScriptFormula::GetDescription() const {
  if (parameters_.empty()) {
    return name_;
  }
  std::ostringstream out;
  out << '(';
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (i > 0) {
      out << ',';
    }
    const auto it = parameterValues_.find(parameters_[i].name);
    const FormulaValue value = it == parameterValues_.end() ? FormulaValue(0) : it->second;
    if (parameters_[i].type == FormulaParam::kText) {
      const std::string text = to_text(value);
      if (is_plain_word(text)) {
        out << text;
      } else {
        out << '\'' << text << '\'';
      }
    } else {
      out << value;
    }
  }
  out << ')';
  return name_ + out.str();
}

// Searches from the back, so the last of several declarations with one name is found. The pointer
// leads into parameters_ and must not outlive the formula.
const FormulaParam* ScriptFormula::FindParameter(const std::string& name) const {
  const auto it = std::find_if(parameters_.rbegin(), parameters_.rend(),
                               [&name](const FormulaParam& p) { return p.name == name; });
  return it == parameters_.rend() ? nullptr : &*it;
}

bool ScriptFormula::SetParameter(const ParameterValue& value) {
  if (FindParameter(value.name) == nullptr) {
    return false;
  }
  parameterValues_.insert_or_assign(value.name, value.value);
  return true;
}

bool ScriptFormula::GetParameter(ParameterValue& value) const {
  if (FindParameter(value.name) == nullptr) {
    return false;
  }
  const auto it = parameterValues_.find(value.name);
  value.value = it == parameterValues_.end() ? FormulaValue(0) : it->second;
  return true;
}

void ScriptFormula::SetVisualAttribute(std::string outputName,
                                       std::shared_ptr<VisualAttribute> attribute) {
  visualAttributes_.insert_or_assign(std::move(outputName), std::move(attribute));
}

std::shared_ptr<VisualAttribute> ScriptFormula::GetVisualAttribute(
    const std::string& outputName) const {
  const auto it = visualAttributes_.find(outputName);
  return it == visualAttributes_.end() ? nullptr : it->second;
}

// The copy constructor does the work: the clone keeps the name without using up a number, and its
// attribute pointers lead to the same objects.
std::shared_ptr<Formula> ScriptFormula::Clone() const {
  return std::make_shared<ScriptFormula>(*this);
}

void ScriptFormula::CopyVisualAttributesTo(std::shared_ptr<Formula> other) const {
  if (!other) {
    return;
  }
  // Hands over the pointers, not copies, so both formulas then share the objects. A name that only
  // the other formula has keeps its attribute.
  for (const auto& [name, attribute] : visualAttributes_) {
    other->SetVisualAttribute(name, attribute);
  }
}

void ScriptFormula::DoPropExchange(kit::PropExchange& px) {
  kit::PropEnumerator entries = px.GetEnumerator("FormulaData");
  if (px.IsLoading()) {
    // Loading replaces the whole map, so an empty list leaves the formula without attributes.
    visualAttributes_.clear();
    const std::size_t count = entries.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      const auto entry = entries.Item(i);
      std::string name;
      entry->Exchange("Name", name, "");
      // A new object for each entry keeps loading from changing attributes that a clone still
      // shares.
      auto attribute = std::make_shared<VisualAttribute>();
      attribute->DoPropExchange(*entry);
      SetVisualAttribute(name, std::move(attribute));
    }
    return;
  }
  entries.Begin(visualAttributes_.size());
  std::size_t i = 0;
  for (const auto& [name, attribute] : visualAttributes_) {
    const auto entry = entries.Item(i++);
    // Exchange takes a string it can also write to, as the loading branch shows, while map keys
    // are const; hence the copy.
    std::string stored = name;
    entry->Exchange("Name", stored, "");
    // An output whose attribute pointer is empty is stored with defaults.
    VisualAttribute defaults;
    (attribute ? *attribute : defaults).DoPropExchange(*entry);
  }
}

std::shared_ptr<ScriptFormula> make_script_formula(std::shared_ptr<const FmlInstructions> program,
                                                   const FormulaParams& parameters,
                                                   std::string scriptText) {
  return std::make_shared<ScriptFormula>(std::move(program), parameters, std::move(scriptText));
}
