#include "qv_orbisk/chart/panels/default_formula_settings.h"

#include <exception>

#include "kit/memory_prop_exchange.h"
#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/default_object_settings.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

// A formula's clone shares the style objects of its outputs with the
// original; written out and read back, the copy has styles of its own.
std::shared_ptr<Formula> detached_copy(const Formula& formula) {
  std::shared_ptr<Formula> copy = formula.Clone();
  const auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange out(node, false);
  copy->DoPropExchange(out);
  kit::MemoryPropExchange in(node, true);
  copy->DoPropExchange(in);
  return copy;
}

}  // namespace

DefaultFmlSetting& DefaultFmlSetting::instance() {
  // Made once, under the initialisation guard of a function-local static.
  static DefaultFmlSetting setting(FormulaLibrary::instance());
  return setting;
}

DefaultFmlSetting::DefaultFmlSetting(FormulaLibrary& library) : library_(library) {}

void DefaultFmlSetting::ApplyTo(const std::shared_ptr<Formula>& formula) {
  if (!formula) return;
  if (!loaded_) LoadOrSave(true);
  const auto found = defaults_.find(formula->GetName());
  if (found == defaults_.end() || !found->second) return;
  const Formula& stored = *found->second;
  // A parameter the new formula does not declare is refused by it; the
  // others are still given.
  for (const FormulaParam& param : stored.GetParameters()) {
    ParameterValue value{param.name, {}};
    if (stored.GetParameter(value)) formula->SetParameter(value);
  }
  detached_copy(stored)->CopyVisualAttributesTo(formula);
}

void DefaultFmlSetting::SaveFrom(const std::shared_ptr<Formula>& formula) {
  if (!formula) return;
  if (!loaded_) LoadOrSave(true);
  defaults_[formula->GetName()] = detached_copy(*formula);
  LoadOrSave(false);
}

void DefaultFmlSetting::Remove(const std::string& name) {
  if (!loaded_) LoadOrSave(true);
  if (defaults_.erase(name) != 0) LoadOrSave(false);
}

bool DefaultFmlSetting::LoadOrSave(bool load) {
  return exchange_kind_template(kTemplateKind, kTemplateName, *this, load);
}

std::shared_ptr<const Formula> DefaultFmlSetting::GetDefault(const std::string& name) const {
  const auto found = defaults_.find(name);
  return found == defaults_.end() ? nullptr : found->second;
}

void DefaultFmlSetting::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  kit::PropEnumerator entries = px.GetEnumerator("Formula");
  if (px.IsStoring()) {
    entries.Begin(defaults_.size());
    std::size_t i = 0;
    for (const auto& [name, formula] : defaults_) {
      const auto entry = entries.Item(i++);
      if (!formula) continue;
      std::string call = formula->GetDescription();
      entry->Exchange("Name", call);
      formula->DoPropExchange(*entry);
    }
    return;
  }
  const std::size_t count = entries.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = entries.Item(i);
    std::string call;
    entry->Exchange("Name", call);
    // A formula the library no longer knows (a deleted custom indicator) is
    // left out, without a warning to the user, and goes at the next save.
    std::shared_ptr<Formula> formula;
    try {
      formula = library_.CreateFormulaOrThrow(call);
    } catch (const std::exception&) {
      continue;
    }
    if (!formula) continue;
    formula->DoPropExchange(*entry);
    defaults_[formula->GetName()] = formula;
  }
  loaded_ = true;
}
