#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/scanner/criterion_templates.h"
#include "qv_orbisk/scanner/screener_types.h"

class FormulaLibrary;
class ScreenerConfig;

// What the criteria panel's window does when its model changes: one group a
// property grid, the grid told of its members and of market changes. Every
// call comes while the model is already changed.
class CriteriaPanelView {
 public:
  virtual ~CriteriaPanelView() = default;
  // A new AND group at the end, holding its first member.
  virtual void GroupAdded(int /*group*/, const std::shared_ptr<CriteriaObject>& /*first*/,
                          bool /*enabled*/) {}
  // An OR member joined the group; the group's caption and tooltip follow.
  virtual void MemberAdded(int /*group*/, const std::shared_ptr<CriteriaObject>& /*member*/,
                           const std::string& /*caption*/, const std::string& /*tooltip*/) {}
  // The grid of the group lost a member and keeps its last one's remove button off.
  virtual void MemberRemoved(int /*group*/) {}
  virtual void GroupRemoved(int /*group*/) {}
  virtual void Cleared() {}
  // Every grid decides what its rows show in the market.
  virtual void MarketChanged(int /*market*/) {}
  // An input problem of the screen: a modal error box.
  virtual void ShowError(const std::string& /*caption*/, const std::string& /*text*/) {}
};

// The web screener's criteria as a list of AND groups, each of one or more
// OR members, with the screen record of the values the members' grids
// report (one entry a member). Group i of the model, of the record and of the
// window are always the same group; members know their place. Builds the
// screen's query XML and the template-criteria text, applies templates and
// follows the screening market. No window: the panel's window shows it.
class CriteriaPanelModel {
 public:
  struct Group {
    std::vector<std::shared_ptr<CriteriaObject>> members;  // OR members, in order
    bool enabled = true;  // a disabled group takes no part in the screen
  };

  static constexpr const char* kNoCriterion = "Please add in a least one criterion to screen!";
  static constexpr const char* kBlankItem = "Please complete the blank item!";
  static constexpr const char* kOrCaption = "\"OR\" Criteria Group";
  // Markets whose status criteria exist only there.
  static constexpr int kSingapore = 0;
  static constexpr int kMalaysia = 1;

  CriteriaPanelModel(ScreenerConfig& config, int market, FormulaLibrary* formulas = nullptr);

  void SetView(CriteriaPanelView* view) { view_ = view; }
  ScreenerConfig& Config() { return config_; }
  FormulaLibrary* Formulas() const { return formulas_; }

  // A member for the key: captioned by the configuration, else by the
  // formula library's description (a custom indicator); null when neither knows it.
  std::shared_ptr<CriteriaObject> CreateCriteriaObject(const std::string& key, int memberIndex,
                                                       int groupIndex,
                                                       const std::string& templateName,
                                                       bool fromTemplate, int templateKind) const;
  // A new AND group at the end; nothing without a criterion.
  void AddCriteriaGroup(const std::shared_ptr<CriteriaObject>& criterion, bool disabled);
  // Joins the criterion to the group of its groupIndex; nothing without one
  // or when that group is not there.
  void AddOrMember(const std::shared_ptr<CriteriaObject>& criterion);
  void RemoveCriteriaGroup(int group);
  void Clear();
  // The keys in the order chosen, each a new enabled group; unknown keys are skipped.
  void AddCriteria(const std::vector<std::string>& keys);
  // The keys as OR members of the group (nothing for a group not there).
  void AddOrCriteria(int group, const std::vector<std::string>& keys);
  // Ticking or unticking a group's check box.
  void SetGroupEnabled(int group, bool enabled);

  // The market's own criteria stay, the others' groups go; the component
  // category lists follow the market.
  void SetMarket(int market);
  int Market() const { return market_; }
  // Replaces the criteria by those of the template of the list kind; a name
  // not in the list leaves the panel empty.
  void ApplyTemplate(int kind, const std::string& name);
  // Replaces the criteria by a stored screen's, as a template would.
  void ApplyScreen(const ScreenTemplate& screen);
  // The stored form of the criteria (EncodeCriteria's text) read back;
  // nothing for a text that is not one.
  static std::optional<ScreenTemplate> DecodeCriteria(const std::string& text);

  // The screen's query XML, or empty after an error box.
  std::string BuildScreenXml(const std::string& marketCode, std::int64_t portfolio,
                             bool limited) const;
  // The template-criteria text of the screen record.
  std::string EncodeCriteria() const;

  // What the members' grids report.
  void OnValuesChanged(int member, int group, const TemplateCriterion& values);
  void OnMemberRemoved(int member, int group);
  // What the formula dialog reports while the panel opened it.
  void OnFormulaAdded(const std::string& name);
  void OnFormulaReplaced(const std::string& first, const std::string& second);

  int GroupCount() const { return static_cast<int>(groups_.size()); }
  const std::vector<Group>& Groups() const { return groups_; }
  const ScreenTemplate& Screen() const { return screen_; }

 private:
  void Renumber();
  std::vector<ScreenTemplate> TemplateList(int kind) const;
  void StoreTemplateList(int kind, std::vector<ScreenTemplate> list);
  void ReleaseTemplateCriteria(int kind, const std::string& name);

  ScreenerConfig& config_;
  FormulaLibrary* formulas_;
  CriteriaPanelView* view_ = nullptr;
  std::vector<Group> groups_;
  ScreenTemplate screen_;
  int market_;
};

// Chooses custom indicator formulas for the criteria panel (the formula
// dialog in its choosing mode), opened over the parent window (a wxWindow*)
// with the formula to edit (empty: none). While it is open it tells the panel each
// formula the user added, and each one replaced (the old name, the new one;
// the new one empty when the formula was deleted). Until a chooser is
// installed nothing is chosen.
struct CustomFormulaEvents {
  std::function<void(const std::string& name)> added;
  std::function<void(const std::string& first, const std::string& second)> replaced;
};
using CustomFormulaChooser = std::function<void(void* parentWindow, const std::string& formula,
                                                const CustomFormulaEvents& events)>;
void set_custom_formula_chooser(CustomFormulaChooser chooser);
void choose_custom_formula(void* parentWindow, const std::string& formula,
                           const CustomFormulaEvents& events);
