/*
 * Keeps the criteria of a screen in two parallel lists, groups_ for the members and screen_.groups
 * for their saved values, and changes both before the view hears of it. Adding, removing and
 * applying templates all go through the same few group and member operations, followed by Renumber
 * so that each member knows its place. SetMarket then drops the groups the market does not have.
 * The grids report back through OnValuesChanged and OnMemberRemoved, which find their entry by
 * those places, so stale numbers would hit the wrong one.
 */
#include "qv_orbisk/scanner/criteria_panel.h"

#include <utility>

#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/scanner/screener_config.h"

namespace {

constexpr const char* kStatusKey = "groupStockStatus";
constexpr const char* kShariahKey = "groupStockStatusShariah";
constexpr const char* kComponentKey = "groupComponentCategory";

// A static inside the function is built on the first call, so the chooser can be installed even
// while other globals are still being constructed.
CustomFormulaChooser& chooser() {
  static CustomFormulaChooser installed;
  return installed;
}

}  // namespace

void set_custom_formula_chooser(CustomFormulaChooser c) { chooser() = std::move(c); }

void choose_custom_formula(void* parentWindow, const std::string& formula,
                           const CustomFormulaEvents& events) {
  // Calling an empty std::function throws, so the test makes the call a no-op until a chooser is
  // installed.
  if (chooser()) chooser()(parentWindow, formula, events);
}

CriteriaPanelModel::CriteriaPanelModel(ScreenerConfig& config, int market, FormulaLibrary* formulas)
    : config_(config), formulas_(formulas), market_(market) {}

std::shared_ptr<CriteriaObject> CriteriaPanelModel::CreateCriteriaObject(
    const std::string& key, int memberIndex, int groupIndex, const std::string& templateName,
    bool fromTemplate, int templateKind) const {
  auto object = std::make_shared<CriteriaObject>();
  object->caption = config_.GetCriterionDisplayName(key);
  // The library is asked only when the configuration has no caption, so a configured criterion
  // wins over a formula of the same name.
  if (object->caption.empty() && formulas_ && !key.empty()) {
    if (auto formula = formulas_->CreateFormula(key)) {
      object->caption = formula->GetDescription();
      object->isCustomTA = true;
    }
  }
  // The null is passed straight on to AddCriteriaGroup or AddOrMember, which ignore it. That is
  // how unknown keys get skipped.
  if (object->caption.empty()) return nullptr;
  object->key = key;
  object->templateName = templateName;
  object->groupIndex = groupIndex;
  object->memberIndex = memberIndex;
  object->templateKind = templateKind;
  object->fromTemplate = fromTemplate;
  return object;
}

void CriteriaPanelModel::AddCriteriaGroup(const std::shared_ptr<CriteriaObject>& criterion,
                                          bool disabled) {
  if (!criterion) return;
  const int n = GroupCount();
  // The place is set here whatever the creator gave, since callers pass -1 for a group that does
  // not exist yet.
  criterion->groupIndex = n;
  criterion->memberIndex = 0;
  groups_.push_back(Group{{criterion}, !disabled});
  // The record gets a blank entry that carries only the check box state. Its values arrive later
  // through OnValuesChanged, which needs the entry to be there already.
  TemplateCriterion entry;
  entry.disabled = disabled;
  screen_.groups.push_back(CriteriaGroup{entry});
  if (view_) view_->GroupAdded(n, criterion, !disabled);
}

void CriteriaPanelModel::AddOrMember(const std::shared_ptr<CriteriaObject>& criterion) {
  if (!criterion) return;
  const int g = criterion->groupIndex;
  if (g < 0 || g >= GroupCount()) return;
  auto& entries = screen_.groups[g];
  entries.emplace_back();
  // The new entry is the last one, so its index is also the index the member gets in group.members
  // below. Both lists must grow together.
  criterion->memberIndex = static_cast<int>(entries.size()) - 1;
  auto& group = groups_[g];
  group.members.push_back(criterion);
  // Rebuilt from all members each time: RSI joined by MA gives "RSI OR MA".
  std::string tooltip;
  for (const auto& member : group.members) {
    if (!tooltip.empty()) tooltip += " OR ";
    tooltip += member->caption;
  }
  if (view_) view_->MemberAdded(g, criterion, kOrCaption, tooltip);
}

void CriteriaPanelModel::RemoveCriteriaGroup(int group) {
  if (group < 0 || group >= GroupCount()) return;
  // Both lists lose the same index, otherwise later groups would read their neighbour's values.
  groups_.erase(groups_.begin() + group);
  screen_.groups.erase(screen_.groups.begin() + group);
  Renumber();
  if (view_) view_->GroupRemoved(group);
}

void CriteriaPanelModel::Clear() {
  groups_.clear();
  screen_.groups.clear();
  screen_.name.clear();
  if (view_) view_->Cleared();
}

void CriteriaPanelModel::AddCriteria(const std::vector<std::string>& keys) {
  for (const auto& key : keys)
    AddCriteriaGroup(CreateCriteriaObject(key, -1, -1, {}, false, kPredefinedTemplates), false);
  Renumber();
  // Running the market check again takes out criteria just added that the market does not have.
  // The view therefore sees such a group added and then removed.
  SetMarket(market_);
}

void CriteriaPanelModel::AddOrCriteria(int group, const std::vector<std::string>& keys) {
  for (const auto& key : keys)
    AddOrMember(CreateCriteriaObject(key, -1, group, {}, false, kPredefinedTemplates));
  Renumber();
  // One member foreign to the market takes the whole OR group with it, including members that were
  // there before.
  SetMarket(market_);
}

void CriteriaPanelModel::SetGroupEnabled(int group, bool enabled) {
  if (group < 0 || group >= GroupCount()) return;
  groups_[group].enabled = enabled;
  // The record has no flag for the group itself, so the first entry's flag stands for it.
  if (!screen_.groups[group].empty()) screen_.groups[group][0].disabled = !enabled;
}

void CriteriaPanelModel::SetMarket(int market) {
  market_ = market;
  bool component = false;
  // The index moves on only when nothing was removed. After a removal the next group slides into
  // place i, and stepping on would skip it when two unwanted groups are adjacent.
  for (int i = 0; i < GroupCount();) {
    bool removed = false;
    for (const auto& member : groups_[i].members) {
      if ((member->key == kStatusKey && market != kSingapore) ||
          (member->key == kShariahKey && market != kMalaysia)) {
        // This destroys the member list being walked, so the loop must be left at once without
        // touching member again.
        RemoveCriteriaGroup(i);
        removed = true;
        break;
      }
      if (member->key == kComponentKey) component = true;
    }
    if (!removed) ++i;
  }
  // Once is enough however many members list components: each grid re-reads all its members.
  if (component && view_) view_->MarketChanged(market);
}

std::vector<ScreenTemplate> CriteriaPanelModel::TemplateList(int kind) const {
  switch (kind) {
    case kPredefinedTemplates:
      return config_.GetPredefinedTemplates();
    case kUserTemplates:
      return config_.GetUserTemplates();
    case kPortfolioSeriesTemplates:
      return config_.GetPortfolioSeriesTemplates();
    default:
      // An unknown kind acts as an empty list, so ApplyTemplate simply leaves the panel cleared.
      return {};
  }
}

void CriteriaPanelModel::StoreTemplateList(int kind, std::vector<ScreenTemplate> list) {
  switch (kind) {
    case kPredefinedTemplates:
      config_.SetPredefinedTemplates(std::move(list));
      break;
    case kUserTemplates:
      config_.SetUserTemplates(std::move(list));
      break;
    case kPortfolioSeriesTemplates:
      config_.SetPortfolioSeriesTemplates(std::move(list));
      break;
    default:
      break;
  }
}

void CriteriaPanelModel::ReleaseTemplateCriteria(int kind, const std::string& name) {
  // The lists are handled as copies, so a change takes effect only once the list is stored back.
  auto list = TemplateList(kind);
  for (auto& t : list)
    if (t.name == name)
      for (auto& group : t.groups)
        for (auto& entry : group) entry.skip_lookup = false;
  StoreTemplateList(kind, std::move(list));
}

void CriteriaPanelModel::ApplyTemplate(int kind, const std::string& name) {
  // Clearing comes before the search, which is why an unknown name ends with an empty panel.
  Clear();
  auto list = TemplateList(kind);
  std::size_t index = 0;
  while (index < list.size() && list[index].name != name) ++index;
  if (index < list.size()) {
    // Each member's grid takes the first entry of its key not yet taken, so
    // every entry is marked taken (in the stored list) once its member is made.
    const std::size_t groupCount = list[index].groups.size();
    for (std::size_t gi = 0; gi < groupCount; ++gi) {
      if (list[index].groups[gi].empty()) continue;
      auto& e0 = list[index].groups[gi][0];
      auto first = CreateCriteriaObject(e0.key, -1, -1, name, true, kind);
      // The index the new group will get, read before it is added. It differs from gi once an
      // empty or unknown group was skipped.
      const int g = GroupCount();
      const bool made = first != nullptr;
      // The view is told inside this call, so its grid looks up the values while e0 is still free.
      // Marking e0 any earlier would hide it from its own grid.
      AddCriteriaGroup(first, e0.disabled);
      e0.skip_lookup = true;
      // The list is passed by value, so the local one stays whole and the references into it stay
      // valid.
      StoreTemplateList(kind, list);
      // Without a first member there is no group g for the others to join. Carrying on could add
      // them to nothing, so the rest of the group is dropped.
      if (!made) continue;
      for (std::size_t j = 1; j < list[index].groups[gi].size(); ++j) {
        auto& ej = list[index].groups[gi][j];
        // An unknown key adds no member, and AddOrMember sets the final memberIndex, which can be
        // lower than j after such a gap.
        AddOrMember(CreateCriteriaObject(ej.key, static_cast<int>(j), g, name, true, kind));
        ej.skip_lookup = true;
        StoreTemplateList(kind, list);
      }
    }
  }
  Renumber();
  // Frees the marks again. If they stayed, applying the same template a second time would find no
  // free entries.
  ReleaseTemplateCriteria(kind, name);
  SetMarket(market_);
}

void CriteriaPanelModel::ApplyScreen(const ScreenTemplate& screen) {
  // Applied as one of the user's templates under a name none can have (the
  // grids look their values up there), which goes again at once.
  static const std::string kName = "\x01stored screen";
  auto list = config_.GetUserTemplates();
  ScreenTemplate stored = screen;
  stored.name = kName;
  list.push_back(std::move(stored));
  config_.SetUserTemplates(std::move(list));
  // The record must be in the stored list before this call, because ApplyTemplate and the grids
  // read it from there by kind and name.
  ApplyTemplate(kUserTemplates, kName);
  list = config_.GetUserTemplates();
  // The list was read afresh, so this removes the temporary record from the state ApplyTemplate
  // left behind.
  std::erase_if(list, [](const ScreenTemplate& t) { return t.name == kName; });
  config_.SetUserTemplates(std::move(list));
}

std::optional<ScreenTemplate> CriteriaPanelModel::DecodeCriteria(const std::string& text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  // The text is only the criteria array, so it is wrapped as the one template of a list and goes
  // through the ordinary template parser. Any result other than exactly one template counts as
  // unreadable.
  auto list = ScreenerJsonParser::ParseUserTemplates(R"([{"id":1,"name":"stored","criteria":)" +
                                                     text + "}]");
  if (list.size() != 1) return std::nullopt;
  return list.front();
}

std::string CriteriaPanelModel::BuildScreenXml(const std::string& marketCode,
                                               std::int64_t portfolio, bool limited) const {
  if (groups_.empty()) {
    if (view_) view_->ShowError("Error", kNoCriterion);
    return {};
  }
  std::string criteria;
  for (const auto& group : groups_) {
    // Skipped before the blank check, so an unfinished criterion in a disabled group does not
    // block the screen.
    if (!group.enabled) continue;
    std::string members;
    for (const auto& member : group.members) {
      if (member->xml.empty()) {
        if (view_) view_->ShowError("Error", kBlankItem);
        return {};
      }
      members += member->xml;
    }
    // A single member stands alone: one member gives <A/>, two give <OR><A/><B/></OR>.
    criteria += group.members.size() > 1 ? "<OR>" + members + "</OR>" : members;
  }
  std::string xml = "<AND>" + criteria;
  if (!limited) xml += "<EQ><Field>unlimitedStockList</Field><StrVal>1</StrVal></EQ>";
  // The EQ element stays open here, because the portfolio has to go inside it before the closing
  // tag.
  xml += "<EQ><Field>generalMarket</Field><StrVal>" + XmlDocument::escape_text(marketCode) +
         "</StrVal>";
  if (portfolio != 0) xml += "<Portfolio>" + std::to_string(portfolio) + "</Portfolio>";
  xml += "</EQ></AND>";
  return xml;
}

std::string CriteriaPanelModel::EncodeCriteria() const {
  return ScreenerConfig::EncodeTemplateCriteria(screen_.groups);
}

void CriteriaPanelModel::OnValuesChanged(int member, int group, const TemplateCriterion& values) {
  if (group < 0 || group >= GroupCount()) return;
  auto& entries = screen_.groups[group];
  if (member < 0 || member >= static_cast<int>(entries.size())) return;
  // The check box, not the grid, says whether the group takes part.
  const bool disabled = entries[member].disabled;
  entries[member] = values;
  if (member == 0) entries[0].disabled = disabled;
}

void CriteriaPanelModel::OnMemberRemoved(int member, int group) {
  if (group < 0 || group >= GroupCount()) return;
  auto& entries = screen_.groups[group];
  if (member >= 0 && member < static_cast<int>(entries.size())) {
    // The group's flag lives in the first entry. When that one is removed the flag moves to its
    // successor, or an unticked group would be saved as enabled.
    const bool disabled = !entries.empty() && entries[0].disabled;
    entries.erase(entries.begin() + member);
    if (!entries.empty()) entries[0].disabled = disabled;
  }
  // The last entry is gone, so the whole group goes. RemoveCriteriaGroup also erases the members
  // and renumbers, and the view hears GroupRemoved instead of MemberRemoved.
  if (entries.empty()) {
    RemoveCriteriaGroup(group);
    return;
  }
  auto& members = groups_[group].members;
  for (auto it = members.begin(); it != members.end(); ++it) {
    // Matches by stored place, which holds because Renumber has run since the last change.
    if ((*it)->memberIndex == member) {
      members.erase(it);
      break;
    }
  }
  Renumber();
  if (view_) view_->MemberRemoved(group);
}

void CriteriaPanelModel::OnFormulaAdded(const std::string& name) {
  AddCriteriaGroup(CreateCriteriaObject(name, -1, -1, {}, false, kPredefinedTemplates), false);
  Renumber();
}

void CriteriaPanelModel::OnFormulaReplaced(const std::string& first, const std::string& second) {
  for (int i = 0; i < GroupCount(); ++i) {
    for (const auto& member : groups_[i].members) {
      if (member->key != first) continue;
      // The whole group goes, other OR members included, and the replacement becomes a new enabled
      // group at the end. Only the first match is handled, and the return is needed because the
      // loops' positions no longer hold.
      RemoveCriteriaGroup(i);
      if (!second.empty())
        AddCriteriaGroup(CreateCriteriaObject(second, -1, -1, {}, false, kPredefinedTemplates),
                         false);
      Renumber();
      return;
    }
  }
}

// Must follow each removal, since the members are shared with the view and later reports carry
// these numbers.
void CriteriaPanelModel::Renumber() {
  for (int i = 0; i < GroupCount(); ++i) {
    auto& members = groups_[i].members;
    for (int j = 0; j < static_cast<int>(members.size()); ++j) {
      members[j]->groupIndex = i;
      members[j]->memberIndex = j;
    }
  }
}
