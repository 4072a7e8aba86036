/*
 * Runs the criteria panel's model against a real configuration and a recording view that stands in
 * for the window. The fixture adds groups through the public calls, fills in the members' XML as
 * grids would, and reads the result back as short key strings. The tests cover the query XML, OR
 * groups, market changes, templates, check boxes and unknown keys. Several of them also check that
 * the screen record keeps the same number of groups as the model, because the two lists are only
 * useful while they match.
 */
#include "qv_orbisk/scanner/criteria_panel.h"

#include <gtest/gtest.h>

#include "qv_orbisk/scanner/screener_config.h"

namespace {

// The display name is what becomes a member's caption, so the tests expect "RSI" rather than
// "taRSI" in tooltips.
CriterionDefinition Def(std::string key, std::string display) {
  CriterionDefinition d;
  d.key = std::move(key);
  d.title = d.key;
  d.display_name = std::move(display);
  d.form_tmpl = "tmpl_value_range";
  return d;
}

// What the window would do: each new member's grid takes its start values
// from the template entry the configuration finds for it.
struct RecordingView : CriteriaPanelView {
  explicit RecordingView(ScreenerConfig& config) : config(config) {}
  void GroupAdded(int, const std::shared_ptr<CriteriaObject>& first, bool) override {
    Take(*first);
  }
  void MemberAdded(int, const std::shared_ptr<CriteriaObject>& member, const std::string& caption,
                   const std::string& tip) override {
    Take(*member);
    lastCaption = caption;
    tooltip = tip;
  }
  void GroupRemoved(int group) override { removed.push_back(group); }
  void MarketChanged(int market) override { markets.push_back(market); }
  void ShowError(const std::string& caption, const std::string& text) override {
    errors.push_back(caption + ": " + text);
  }
  void Take(const CriteriaObject& member) {
    TemplateCriterion start;
    // The lookup happens while the model is still inside its add call, as with a real grid. Later
    // lookups would find the template's entries already released and read the first one twice.
    if (member.fromTemplate &&
        config.FindTemplateCriterion(start, member.templateKind, member.templateName, member.key))
      startValues.push_back(start.value);
    else
      startValues.push_back("-");
  }
  ScreenerConfig& config;
  std::vector<std::string> startValues, errors;
  std::vector<int> removed, markets;
  std::string lastCaption, tooltip;
};

class CriteriaPanelTest : public ::testing::Test {
 protected:
  CriteriaPanelTest() {
    config_.SetDefinitions({Def("faPE", "PE"), Def("taRSI", "RSI"), Def("taMA", "MA"),
                            Def("groupStockStatus", "Status"),
                            Def("groupStockStatusShariah", "Shariah"),
                            Def("groupComponentCategory", "Components")});
    // Set in the body, when view_ has been constructed. It is declared after model_, so the model
    // could not use it any earlier.
    model_.SetView(&view_);
  }
  // A group of the keys (OR members after the first), each member's XML set
  // as its grid would once filled in (empty for a "" xml).
  void AddGroup(const std::vector<std::pair<std::string, std::string>>& members,
                bool enabled = true) {
    // The index the new group will have, taken before it is added so that the OR members can be
    // sent to it.
    const int g = model_.GroupCount();
    model_.AddCriteria({members[0].first});
    for (std::size_t j = 1; j < members.size(); ++j) model_.AddOrCriteria(g, {members[j].first});
    if (g >= model_.GroupCount()) return;  // the market took it at once
    // Groups() is read-only, but the members are shared pointers, so their XML can still be set
    // through it.
    for (std::size_t j = 0; j < model_.Groups()[g].members.size(); ++j)
      model_.Groups()[g].members[j]->xml = members[j].second;
    model_.SetGroupEnabled(g, enabled);
  }
  // One string for each group, its member keys joined by "|", so a whole panel compares as a plain
  // list.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& group : model_.Groups()) {
      std::string text;
      for (const auto& member : group.members) text += (text.empty() ? "" : "|") + member->key;
      keys.push_back(text);
    }
    return keys;
  }

  // The model and the view keep references to the configuration, so it has to be declared first
  // and destroyed last.
  ScreenerConfig config_;
  CriteriaPanelModel model_{config_, 0};
  RecordingView view_{config_};
};

// Left without its closing EQ tag, since a portfolio element may still follow. The expected texts
// add the closing tags themselves.
const std::string kMarket = "<EQ><Field>generalMarket</Field><StrVal>SG</StrVal>";

TEST_F(CriteriaPanelTest, ScreenXmlTable) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<std::string, std::string>>> groups;
    std::vector<bool> enabled;
    std::int64_t portfolio;
    bool limited;
    std::string xml;    // empty: refused
    std::string error;  // the one box shown
  };
  // Each row gives the groups with their members' XML, the check box states, the portfolio and the
  // limited flag, then the expected XML and error. A refused screen has empty XML and exactly one
  // error.
  const std::vector<Case> cases = {
      {"no group", {}, {}, 0, true, "", "Error: Please add in a least one criterion to screen!"},
      {"one member, no OR",
       {{{"faPE", "<A/>"}}},
       {true},
       0,
       true,
       "<AND><A/>" + kMarket + "</EQ></AND>",
       ""},
      {"OR of three in member order",
       {{{"faPE", "<A/>"}, {"taRSI", "<B/>"}, {"taMA", "<C/>"}}},
       {true},
       0,
       true,
       "<AND><OR><A/><B/><C/></OR>" + kMarket + "</EQ></AND>",
       ""},
      {"blank member of a disabled group",
       {{{"faPE", "<A/>"}}, {{"taRSI", ""}}},
       {true, false},
       0,
       true,
       "<AND><A/>" + kMarket + "</EQ></AND>",
       ""},
      {"blank member of an enabled group",
       {{{"faPE", "<A/>"}, {"taRSI", ""}}},
       {true},
       0,
       true,
       "",
       "Error: Please complete the blank item!"},
      {"unlimited after the criteria, before the market",
       {{{"faPE", "<A/>"}}},
       {true},
       0,
       false,
       "<AND><A/><EQ><Field>unlimitedStockList</Field><StrVal>1</StrVal></EQ>" + kMarket +
           "</EQ></AND>",
       ""},
      {"portfolio inside the market element",
       {{{"faPE", "<A/>"}}},
       {true},
       77,
       true,
       "<AND><A/>" + kMarket + "<Portfolio>77</Portfolio></EQ></AND>",
       ""},
      {"every group disabled: the market alone",
       {{{"faPE", ""}}},
       {false},
       0,
       true,
       "<AND>" + kMarket + "</EQ></AND>",
       ""},
  };
  for (const auto& c : cases) {
    // The model is shared by all rows, so groups and errors of the previous row have to go first.
    model_.Clear();
    view_.errors.clear();
    for (std::size_t g = 0; g < c.groups.size(); ++g) AddGroup(c.groups[g], c.enabled[g]);
    EXPECT_EQ(model_.BuildScreenXml("SG", c.portfolio, c.limited), c.xml) << c.name;
    EXPECT_EQ(view_.errors,
              c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error})
        << c.name;
  }
}

TEST_F(CriteriaPanelTest, OrMembersNameTheGroupAndKeepTheirPlaces) {
  AddGroup({{"faPE", "<A/>"}});
  AddGroup({{"taRSI", "<B/>"}, {"taMA", "<C/>"}});
  EXPECT_EQ(view_.lastCaption, "\"OR\" Criteria Group");
  EXPECT_EQ(view_.tooltip, "RSI OR MA");
  const auto& members = model_.Groups()[1].members;
  // The member was created with index -1, so these numbers show that joining the group gave it its
  // place.
  EXPECT_EQ(members[1]->groupIndex, 1);
  EXPECT_EQ(members[1]->memberIndex, 1);
  ASSERT_EQ(model_.Screen().groups.size(), 2u);
  EXPECT_EQ(model_.Screen().groups[1].size(), 2u);

  // An OR member removed by its grid: the rest renumbered; the last one's
  // removal takes the group with it.
  model_.OnMemberRemoved(0, 1);
  ASSERT_EQ(Keys(), (std::vector<std::string>{"faPE", "taMA"}));
  // MA was member 1 and moved up to 0. The next removal depends on that, as it names member 0
  // again.
  EXPECT_EQ(model_.Groups()[1].members[0]->memberIndex, 0);
  model_.OnMemberRemoved(0, 1);
  EXPECT_EQ(Keys(), std::vector<std::string>{"faPE"});
  // Only the second removal emptied the group, so the view heard of one removed group and not two.
  EXPECT_EQ(view_.removed, std::vector<int>{1});
  // Out of range: nothing.
  model_.OnMemberRemoved(3, 0);
  model_.OnMemberRemoved(0, 5);
  // The group has one entry, so member 4 has nowhere to write and the report is dropped.
  model_.OnValuesChanged(4, 0, {});
  EXPECT_EQ(Keys(), std::vector<std::string>{"faPE"});
  // Adding to a group that is not there adds nothing.
  model_.AddOrCriteria(model_.GroupCount(), {"taRSI"});
  EXPECT_EQ(Keys(), std::vector<std::string>{"faPE"});
}

TEST_F(CriteriaPanelTest, MarketKeepsOnlyItsOwnStatusGroups) {
  struct Case {
    int market;
    std::vector<std::string> kept;
  };
  // The OR group holding the Shariah status goes at once outside Malaysia.
  for (const auto& c : {Case{0, {"faPE", "groupStockStatus", "groupStockStatus"}},
                        Case{1, {"faPE", "taRSI|groupStockStatusShariah"}}, Case{2, {"faPE"}}}) {
    // The model starts each round in market 0, so both status groups survive being added, whatever
    // market the previous round ended in.
    model_.Clear();
    model_.SetMarket(0);
    AddGroup({{"faPE", "<A/>"}});
    // Two status groups in a row, then an OR group holding the other status.
    AddGroup({{"groupStockStatus", "<S/>"}});
    // Two unwanted groups side by side catch a walk that steps past the group sliding into a
    // removed one's place.
    AddGroup({{"groupStockStatus", "<S/>"}});
    // For market 1 the switch comes before the Shariah group is added, which lets it stay, and it
    // drops both status groups. In the other rounds the model stays in market 0 and that group
    // goes as soon as its second member joins.
    model_.SetMarket(c.market == 1 ? 1 : 0);
    AddGroup({{"taRSI", "<B/>"}, {"groupStockStatusShariah", "<H/>"}});
    model_.SetMarket(c.market);
    // Market 2 is neither of the two special ones, so both kinds of status group go and only faPE
    // is left.
    EXPECT_EQ(Keys(), c.kept) << c.market;
    // Removal from the middle must leave each first member knowing its new group index.
    for (int g = 0; g < model_.GroupCount(); ++g)
      EXPECT_EQ(model_.Groups()[g].members[0]->groupIndex, g);
    EXPECT_EQ(model_.Screen().groups.size(), c.kept.size());
  }
  // Added in Singapore, the Shariah group went at once.
  model_.Clear();
  model_.SetMarket(0);
  // The unwanted key comes first, so faPE has to move from group 1 to group 0.
  model_.AddCriteria({"groupStockStatusShariah", "faPE"});
  EXPECT_EQ(Keys(), std::vector<std::string>{"faPE"});

  view_.markets.clear();
  // Two component groups are added by one call, which ends in one market walk. The explicit
  // SetMarket makes the second, so the view hears of the market twice and not four times.
  model_.AddCriteria({"groupComponentCategory", "groupComponentCategory"});
  model_.SetMarket(0);
  EXPECT_EQ(view_.markets, (std::vector<int>{0, 0}));  // once per walk, by the add and by the set
}

TEST_F(CriteriaPanelTest, TemplatesGiveEachEntryItsOwnValuesEveryTime) {
  TemplateCriterion first, second, other;
  // The same key twice with different values: only the marking of taken entries lets the second
  // grid read 20 instead of 10 again.
  first.key = second.key = "faPE";
  first.value = "10";
  second.value = "20";
  other.key = "taRSI";
  other.value = "30";
  other.disabled = true;
  TemplateCriterion unknown;
  unknown.key = "noSuchKey";
  // The first template also holds an unknown OR member and an empty group, which must add nothing.
  // The second differs from it only in letter case and begins its group with the unknown key.
  config_.SetUserTemplates({{"Two PE", 7, {{first}, {second, unknown}, {}, {other}}},
                            {"two pe", 8, {{unknown, first}}}});
  // The second round fails if the first one leaves any entry marked as taken.
  for (int round = 0; round < 2; ++round) {
    view_.startValues.clear();
    model_.ApplyTemplate(kUserTemplates, "Two PE");
    EXPECT_EQ(view_.startValues, (std::vector<std::string>{"10", "20", "30"})) << round;
    EXPECT_EQ(Keys(), (std::vector<std::string>{"faPE", "faPE", "taRSI"}));
    // The fourth group of the template is the third in the panel, because the empty one before it
    // was skipped.
    EXPECT_FALSE(model_.Groups()[2].enabled);
    EXPECT_TRUE(model_.Screen().groups[2][0].disabled);
    for (const auto& t : config_.GetUserTemplates())
      for (const auto& g : t.groups)
        for (const auto& e : g) EXPECT_FALSE(e.skip_lookup);
  }
  // A group whose first key nobody knows drops its other members too; the
  // names compare with letter case.
  model_.ApplyTemplate(kUserTemplates, "two pe");
  EXPECT_TRUE(Keys().empty());
  // A name in no list, a name that exists only in another list, and a kind that has no list at
  // all.
  for (const auto& [kind, name] : std::vector<std::pair<int, std::string>>{
           {kUserTemplates, "No such"}, {kPredefinedTemplates, "Two PE"}, {12300, ""}}) {
    // Something has to be in the panel beforehand, or its being empty afterwards would prove
    // nothing.
    AddGroup({{"faPE", "<A/>"}});
    model_.ApplyTemplate(kind, name);
    EXPECT_TRUE(Keys().empty()) << name;
  }
}

TEST_F(CriteriaPanelTest, AnUntickedGroupLeavesTheQueryAndTheSavedTextSaysSo) {
  AddGroup({{"faPE", "<A/>"}});
  AddGroup({{"taRSI", "<B/>"}});
  TemplateCriterion values;
  values.key = "taRSI";
  values.op = "GTEQ";
  values.value = "70";
  // The values carry the default disabled flag, and the group is unticked only afterwards.
  model_.OnValuesChanged(0, 1, values);
  model_.SetGroupEnabled(1, false);
  EXPECT_EQ(model_.BuildScreenXml("SG", 0, true), "<AND><A/>" + kMarket + "</EQ></AND>");
  EXPECT_TRUE(model_.Screen().groups[1][0].disabled);
  EXPECT_NE(model_.EncodeCriteria().find("\"disabled\":true"), std::string::npos);
  // The grid's next report keeps the check box's word.
  model_.OnValuesChanged(0, 1, values);
  EXPECT_TRUE(model_.Screen().groups[1][0].disabled);
  model_.SetGroupEnabled(1, true);
  EXPECT_EQ(model_.BuildScreenXml("SG", 0, true), "<AND><A/><B/>" + kMarket + "</EQ></AND>");
  // Ticking the group again has to clear the flag in the record as well, not just bring the group
  // back into the query.
  EXPECT_EQ(model_.EncodeCriteria().find("\"disabled\":true"), std::string::npos);
}

TEST_F(CriteriaPanelTest, UnknownKeysAddNothing) {
  // The model has no formula library here, so a key unknown to the configuration has nowhere else
  // to be found. The empty key is skipped in the same way.
  model_.AddCriteria({"noSuchKey", "faPE", ""});
  EXPECT_EQ(Keys(), std::vector<std::string>{"faPE"});
  model_.OnFormulaAdded("NoSuchFormula");
  // An empty second name means the formula was deleted: faPE's group goes and nothing takes its
  // place. The added formula before it was unknown, so the panel ends up empty.
  model_.OnFormulaReplaced("faPE", "");
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(model_.CreateCriteriaObject("noSuchKey", 0, 0, {}, false, 2), nullptr);
}

TEST(CustomFormulaChooser, ChoosesNothingUntilInstalled) {
  int added = 0;
  CustomFormulaEvents events{[&](const std::string&) { ++added; }, {}};
  // With no chooser installed the call returns quietly and neither event fires.
  choose_custom_formula(nullptr, {}, events);
  EXPECT_EQ(added, 0);
  set_custom_formula_chooser(
      [](void*, const std::string&, const CustomFormulaEvents& e) { e.added("MyInd"); });
  choose_custom_formula(nullptr, {}, events);
  EXPECT_EQ(added, 1);
  // The chooser belongs to the whole process, so it is taken out again to keep it away from other
  // tests.
  set_custom_formula_chooser({});
}

}  // namespace
