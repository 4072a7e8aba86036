/*
 * Checks the lookups of ScreenerConfig on data put in through its setters, so no client or market
 * settings are needed. The fixture's constructor runs before each test and gives it a fresh
 * configuration; the template test adds its own lists.
 */
#include "qv_orbisk/scanner/screener_config.h"

#include <gtest/gtest.h>

namespace {

// Left-out markets mean the definition is offered everywhere; a left-out display name makes the
// form show the title.
CriterionDefinition Def(std::string key, std::string title, std::string tmpl,
                        std::vector<std::string> markets = {}, std::string display = {}) {
  CriterionDefinition d;
  d.key = std::move(key);
  d.title = std::move(title);
  d.form_tmpl = std::move(tmpl);
  d.market_specific = std::move(markets);
  d.display_name = std::move(display);
  return d;
}

class ScreenerConfigLookup : public ::testing::Test {
 protected:
  ScreenerConfigLookup() {
    // faPE comes twice, first limited to "my", then free, so a form and a market title can come
    // from different definitions. fa, faP and faPE nest, which gives one key several candidates.
    config_.SetDefinitions({Def("faPE", "PE one", "tmpl_a", {"my"}),
                            Def("faPE", "PE two", "tmpl_b"), Def("fa", "Short", "tmpl_fa"),
                            Def("faP", "P", "tmpl_p", {}, "Shown"), Def("ta", "T", "tmpl_t")});
    // Upper-case suffixes: they match the "my" above only once lowered.
    config_.SetMarketSuffixLookup([](int market) { return market == 1 ? "SI" : "MY"; });
    config_.SetCategories(ScreenerConfig::kSgx,
                          {{"Sectors", {{"Banks", "B1"}, {"Oil", "O1"}, {"Banks", "B2"}}},
                           {"Other", {{"REIT", "R1"}}}});
  }
  ScreenerConfig config_;
};

TEST_F(ScreenerConfigLookup, FormsTakeTheFirstDefinitionAndTheGreatestContainedKey) {
  struct Case {
    const char* key;
    const char* tmpl;
    const char* display;
  };
  // "faPx" contains fa and faP, and the greater faP wins; "xtax" shows that the known key may sit
  // in the middle; "zz" contains none.
  for (const auto& c : {Case{"faPE", "tmpl_a", "PE one"}, Case{"faPEG", "tmpl_a", "PE one"},
                        Case{"faPx", "tmpl_p", "Shown"}, Case{"fax", "tmpl_fa", "Short"},
                        Case{"xtax", "tmpl_t", "T"}, Case{"zz", "", ""}}) {
    EXPECT_EQ(config_.FindCriterionForm(c.key).form_tmpl, c.tmpl) << c.key;
    EXPECT_EQ(config_.GetCriterionDisplayName(c.key), c.display) << c.key;
  }
  EXPECT_EQ(config_.GetCriterionFormTemplate("faPE"), "tmpl_a");
  EXPECT_EQ(config_.GetCriterionFormTemplate("faPEG"), "");
}

TEST_F(ScreenerConfigLookup, TitleForMarketLooksAtEveryDefinitionOfTheKey) {
  EXPECT_EQ(config_.GetCriterionTitleForMarket("faPE", 0), "PE one");  // suffix "MY" -> "my"
  // "SI" is not among the first definition's markets, so the search goes on to the second, which
  // has no limit.
  EXPECT_EQ(config_.GetCriterionTitleForMarket("faPE", 1), "PE two");
  EXPECT_EQ(config_.GetCriterionTitleForMarket("none", 1), "");
}

TEST_F(ScreenerConfigLookup, CategoryLookupsTable) {
  using List = std::vector<std::string>;
  EXPECT_EQ(config_.GetCategoryFirsts(ScreenerConfig::kSgx),
            (List{"Banks", "Oil", "Banks", "REIT"}));
  EXPECT_EQ(config_.GetCategorySecondByFirst(ScreenerConfig::kSgx, "Banks"), List{"B1"});
  EXPECT_EQ(config_.GetCategoryFirstBySecond(ScreenerConfig::kSgx, "R1"), List{"REIT"});
  EXPECT_EQ(config_.GetCategorySecondByFirst(ScreenerConfig::kSgx, ""), List{});
  EXPECT_EQ(config_.GetCategorySecondByFirst(ScreenerConfig::kSgx, "Gold"), List{});
  // The fixture sets no list for this market; the indexes 2 and -1 below have none at all.
  EXPECT_EQ(config_.GetCategoryFirsts(ScreenerConfig::kBursa), List{});
  EXPECT_EQ(config_.GetCategoryFirsts(2), List{});
  EXPECT_EQ(config_.GetCategoryFirstBySecond(-1, "B1"), List{});
}

TEST_F(ScreenerConfigLookup, TemplateCriterionByListKind) {
  TemplateCriterion skipped;
  skipped.key = "faPE";
  skipped.value = "skipped";
  skipped.skip_lookup = true;
  TemplateCriterion wanted = skipped;
  wanted.value = "wanted";
  wanted.skip_lookup = false;
  // The same name stands in two lists, so the list kind must decide. The skipped criterion comes
  // first and has the same key, so finding "wanted" proves it was passed over.
  config_.SetUserTemplates({{"Mine", 1, {{skipped}, {wanted}}}});
  config_.SetPredefinedTemplates({{"Mine", 2, {}}});
  TemplateCriterion out;
  EXPECT_TRUE(config_.FindTemplateCriterion(out, kUserTemplates, "Mine", "faPE"));
  EXPECT_EQ(out.value, "wanted");
  // The predefined "Mine" has no groups and the series list is empty.
  for (int kind : {int{kPredefinedTemplates}, int{kPortfolioSeriesTemplates}, 5, 0})
    EXPECT_FALSE(config_.FindTemplateCriterion(out, kind, "Mine", "faPE")) << kind;
  EXPECT_FALSE(config_.FindTemplateCriterion(out, kUserTemplates, "Other", "faPE"));
}

}  // namespace
