// A pane's part of the chart window's settings: its close flag and its
// formulas, each by its call text followed by the formula's own keys.
#include <exception>
#include <utility>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

// Studies of the partner catalogue belong to this group of the library.
constexpr int kPartnerStudyGroup = 4;
// The entitlement that is not bound to a market.
constexpr int kAnyMarket = 2047;

// The service code of a partner study: its name up to the first "_".
std::string service_code_of(const std::string& name) { return name.substr(0, name.find('_')); }

}  // namespace

bool FormulaPanel::MayLoad(const Formula& formula) const {
  const std::string name = formula.GetName();
  if (!FormulaLibrary::instance().HasFormula(name, kPartnerStudyGroup)) return true;
  if (entitlement_) return entitlement_(name);
  return UserPrivileges::instance().HasStudyServicePrivilege(service_code_of(name), kAnyMarket);
}

void FormulaPanel::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  px.Exchange("Closeable", closeable_, false);
  PaneGeometry::SetCloseable(closeable_);
  kit::PropEnumerator entries = px.GetEnumerator("Formula");
  if (px.IsStoring()) {
    entries.Begin(formulas_.size());
    for (std::size_t i = 0; i < formulas_.size(); ++i) {
      const auto entry = entries.Item(i);
      std::string name = formulas_[i]->GetDescription();
      entry->Exchange("Name", name);
      formulas_[i]->DoPropExchange(*entry);
    }
    return;
  }
  formulas_.clear();
  const std::size_t count = entries.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = entries.Item(i);
    std::string name;
    entry->Exchange("Name", name);
    // A formula the library no longer knows, or may not give this user, is
    // left out; the others still load.
    std::shared_ptr<Formula> formula;
    try {
      formula = FormulaLibrary::instance().CreateFormulaOrThrow(name);
    } catch (const std::exception&) {
      continue;
    }
    if (!MayLoad(*formula)) continue;
    formula->DoPropExchange(*entry);
    AddFormula(formula);
  }
}
