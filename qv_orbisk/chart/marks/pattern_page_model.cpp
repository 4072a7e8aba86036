/*
 * Keeps a list of pattern names, the definitions behind them and the chart's colours in step, and
 * passes the user's changes on to the attached listeners. The given patterns and colours must be
 * set before Init, which copies them into the working state. Names link the parts: the list
 * reports a name, FindDefinition turns it into a definition, and that yields a picture id or a
 * compiled formula. Both notify methods set modified_, which Apply and Cancel test first and clear
 * last.
 */
#include "qv_orbisk/chart/marks/pattern_page_model.h"

#include <exception>

#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"
#include "qv_orbisk/formula/pattern_picture_map.h"
#include "qv_orbisk/formula/script_formula.h"

PatternPageModel::PatternPageModel(std::string initialName) : initialName_(std::move(initialName)) {
  list_.attach(this);
}

PatternPageModel::~PatternPageModel() { list_.detach(this); }

void PatternPageModel::Init() {
  picked_ = givenColors_;
  definitions_.clear();
  std::vector<std::string> names;
  for (const FormulaNamespace& group : FormulaLibrary::instance().GetNamespaces()) {
    if (group.groupType != kPatternGroup) continue;
    for (const FormulaDefinition& d : group.definitions) {
      names.push_back(d.fullName);
      definitions_.push_back(d);
    }
  }
  // The list reports its focused name from inside SetItems, so definitions_ must be complete by
  // now. focused_ then points into that vector, which must not change while the pointer is in use.
  list_.SetItems(names, initialName_);
  // Has to follow SetItems, which ticks every item.
  SetCheckedPatterns(given_);
}

const FormulaDefinition* PatternPageModel::FindDefinition(const std::string& fullName) const {
  if (fullName.empty()) return nullptr;
  for (const FormulaDefinition& d : definitions_)
    if (d.fullName == fullName) return &d;
  return nullptr;
}

void PatternPageModel::OnItemFocused(const std::string& name) {
  if (name.empty()) return;
  const FormulaDefinition* d = FindDefinition(name);
  if (!d) return;
  focused_ = d;
  picture_ = FindPatternPicture(d->name);
  if (on_focus) on_focus(*d, picture_);
}

void PatternPageModel::OnCheckChanged() { NotifyPatternsChanged(CollectCheckedPatterns()); }

void PatternPageModel::CheckAll() {
  // The list changes all its checks silently, so the page sends the result itself.
  list_.CheckAll();
  NotifyPatternsChanged(CollectCheckedPatterns());
}

void PatternPageModel::UncheckAll() {
  list_.UncheckAll();
  NotifyPatternsChanged(CollectCheckedPatterns());
}

void PatternPageModel::CheckDefaults() {
  SetCheckedPatterns(CandleStickPatternManager::GetDefaultPatterns());
  NotifyPatternsChanged(CollectCheckedPatterns());
}

void PatternPageModel::SetCheckedPatterns(const CandlePatterns& patterns) {
  std::vector<std::string> names;
  for (const auto& f : patterns) names.push_back(f->GetFullName());
  list_.SetCheckedNames(names);
}

CandlePatterns PatternPageModel::CollectCheckedPatterns() const {
  CandlePatterns patterns;
  for (const std::string& name : list_.GetCheckedNames()) {
    const FormulaDefinition* d = FindDefinition(name);
    if (!d) continue;
    try {
      if (auto formula = FormulaLibrary::instance().CompileDefinition(d->name))
        patterns.push_back(std::move(formula));
    } catch (const std::exception&) {
      // A definition that does not compile is left out.
    }
  }
  return patterns;
}

CandlePatternColors PatternPageModel::ColorsOfPickers(unsigned bull, unsigned bear,
                                                      unsigned indecision) const {
  const auto take = [](unsigned rgb, ArgbColor given) {
    // Pickers carry no alpha, so only the low 24 bits are compared: 0xFF0000 against a given
    // 0x80FF0000 returns 0x80FF0000, while 0x0000FF becomes 0xFF0000FF.
    rgb &= 0xFFFFFF;
    return rgb == (given & 0xFFFFFF) ? given : 0xFF000000u | rgb;
  };
  return {take(bull, givenColors_.Bull), take(bear, givenColors_.Bear),
          take(indecision, givenColors_.Indecision)};
}

void PatternPageModel::ColorsPicked(unsigned bull, unsigned bear, unsigned indecision) {
  picked_ = ColorsOfPickers(bull, bear, indecision);
  NotifyColorsChanged(picked_);
}

void PatternPageModel::Apply() {
  if (!modified_) return;
  NotifyPatternsChanged(CollectCheckedPatterns());
  NotifyColorsChanged(picked_);
  // Cleared last, because both notifications set it.
  modified_ = false;
}

void PatternPageModel::Cancel() {
  if (!modified_) return;
  // given_ still holds what SetPatterns stored, so this also undoes an earlier Apply.
  NotifyPatternsChanged(given_);
  NotifyColorsChanged(givenColors_);
  modified_ = false;
}

void PatternPageModel::NotifyPatternsChanged(const CandlePatterns& patterns) {
  for_each([&](PatternDialogListener* l) { l->OnPatternsChanged(patterns); });
  const bool was = modified_;
  modified_ = true;
  // Fires only on the step from unmodified to modified, after the listeners have heard the change.
  if (!was && on_modified) on_modified();
}

void PatternPageModel::NotifyColorsChanged(const CandlePatternColors& colors) {
  for_each([&](PatternDialogListener* l) { l->OnPatternColorsChanged(colors); });
  const bool was = modified_;
  modified_ = true;
  if (!was && on_modified) on_modified();
}
