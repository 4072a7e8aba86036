#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qv_orbisk/scanner/screener_json.h"
#include "qv_orbisk/scanner/screener_types.h"

class WebServiceClient;

// What the web screener offers: criterion groups, definitions and forms, the
// screen templates and two markets' category lists. Filled from the service
// by Load; the user's templates are reloaded whenever they change. The
// process's configuration is the screener service's (ScreenerService::Config),
// used from the user-interface thread only.
class ScreenerConfig {
 public:
  // Market index 0: "sgx", 1: "bursa".
  static constexpr int kSgx = 0;
  static constexpr int kBursa = 1;

  // An empty configuration; Load fills it.
  ScreenerConfig() = default;

  // LoadConfig, then, when it succeeded, LoadUserTemplates; LoadConfig's result.
  bool Load(WebServiceClient& client);
  // The four configuration replies (all or nothing), then the two markets'
  // categories. True when the four replies came.
  bool LoadConfig(WebServiceClient& client);
  void LoadCategories(WebServiceClient& client, const std::string& market,
                      std::vector<ScreenerCategory>& target);
  // Replaces the user's templates on success; keeps them on failure.
  void LoadUserTemplates(WebServiceClient& client);

  std::vector<ScreenerGroup> GetFaGroups() const { return fa_groups_; }
  std::vector<ScreenerGroup> GetTaGroups() const { return ta_groups_; }
  std::vector<ScreenerGroup> GetPriceGroups() const { return price_groups_; }
  std::vector<ScreenerGroup> GetConsensusGroups() const { return consensus_groups_; }
  std::vector<CriterionDefinition> GetCriteriaDefinitions() const { return definitions_; }
  std::vector<ScreenTemplate> GetPredefinedTemplates() const { return predefined_; }
  std::vector<ScreenTemplate> GetPortfolioSeriesTemplates() const { return portfolio_series_; }
  std::vector<ScreenTemplate> GetUserTemplates() const { return user_templates_; }
  void SetPredefinedTemplates(std::vector<ScreenTemplate> list) { predefined_ = std::move(list); }
  void SetPortfolioSeriesTemplates(std::vector<ScreenTemplate> list) {
    portfolio_series_ = std::move(list);
  }
  void SetUserTemplates(std::vector<ScreenTemplate> list) { user_templates_ = std::move(list); }

  // Filled as a load would fill them (for tests and for replies read elsewhere).
  void SetDefinitions(std::vector<CriterionDefinition> definitions);
  void SetCategories(int market, std::vector<ScreenerCategory> categories);

  std::vector<std::string> GetCategoryFirsts(int market) const;
  std::vector<std::string> GetCategorySecondByFirst(int market, const std::string& first) const;
  std::vector<std::string> GetCategoryFirstBySecond(int market, const std::string& second) const;

  // The exact key's form, else that of the greatest key (in key order) found
  // inside the given one, else an empty form.
  CriterionForm FindCriterionForm(const std::string& key) const;
  std::string GetCriterionDisplayName(const std::string& key) const;
  std::string GetCriterionFormTemplate(const std::string& key) const;
  // The title of the first definition of the key offered in the market; the
  // market's suffix comes from the lookup (default: the market settings).
  std::string GetCriterionTitleForMarket(const std::string& key, int market) const;
  void SetMarketSuffixLookup(std::function<std::string(int market)> lookup) {
    suffix_of_ = std::move(lookup);
  }

  bool FindTemplateCriterion(TemplateCriterion& out, int list_kind, const std::string& name,
                             const std::string& key) const;

  static std::string EncodeTemplateCriteria(const std::vector<CriteriaGroup>& groups) {
    return encode_template_criteria(groups);
  }

 private:
  const std::vector<ScreenerCategory>* Categories(int market) const;
  // The other half of the first entry whose first (or second) half is the text.
  std::vector<std::string> LookupCategory(int market, const std::string& text, bool by_first) const;

  std::map<std::string, CriterionForm> forms_;
  std::vector<ScreenerGroup> fa_groups_;
  std::vector<ScreenerGroup> ta_groups_;
  std::vector<ScreenerGroup> consensus_groups_;
  std::vector<ScreenerGroup> price_groups_;
  std::vector<CriterionDefinition> definitions_;
  std::vector<ScreenTemplate> predefined_;
  std::vector<ScreenTemplate> portfolio_series_;
  std::vector<ScreenTemplate> user_templates_;
  std::vector<ScreenerCategory> sgx_categories_;
  std::vector<ScreenerCategory> bursa_categories_;
  std::function<std::string(int)> suffix_of_;
};
