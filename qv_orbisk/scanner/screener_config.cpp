/*
 * Fetches the screener's replies through the client, has ScreenerJsonParser turn them into
 * records, and answers lookups on the stored copies. The setters fill the same members without a
 * client, so lookups work alike after either. The form map is derived from the definitions, so the
 * two must change together, which is why loading also goes through SetDefinitions. Lookups that
 * find nothing give an empty value, a null pointer or false.
 */
#include "qv_orbisk/scanner/screener_config.h"

#include <boost/algorithm/string/case_conv.hpp>

#include <algorithm>

#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/scanner/web_service_session.h"

bool ScreenerConfig::Load(WebServiceClient& client) {
  // Without the configuration the window cannot be used: the user's templates
  // come with the next load.
  if (!LoadConfig(client)) return false;
  LoadUserTemplates(client);
  return true;
}

bool ScreenerConfig::LoadConfig(WebServiceClient& client) {
  std::string groups, config, predefined, series;
  // All four are asked for even when one fails: each failure is reported.
  bool ok = client.Get("/screener/groups?version=v4", groups);
  // The call stands left of && so that it runs even when ok is already false; with ok first, the
  // short circuit would skip the request.
  ok = client.Get("/screener/config?version=v4", config) && ok;
  ok = client.Get("/screener/templates/predefined", predefined) && ok;
  ok = client.Get("/screener/templates/portfolio_series", series) && ok;
  if (!ok) return false;
  // One parser can take the four replies because each kind fills its own members. It must be a
  // fresh one: Parse appends to its lists, so a parser kept between loads would pile up
  // definitions and templates.
  ScreenerJsonParser parser;
  parser.Parse(groups, ScreenerJsonParser::kGroups);
  parser.Parse(config, ScreenerJsonParser::kConfig);
  parser.Parse(predefined, ScreenerJsonParser::kPredefined);
  parser.Parse(series, ScreenerJsonParser::kPortfolioSeries);
  // Slots follow the order of the members in the reply, not their names: 0 is stored as fa, 1 as
  // ta, 2 as price and 3 as consensus. The four assignments are not in slot order.
  fa_groups_ = parser.groups[0].content;
  ta_groups_ = parser.groups[1].content;
  consensus_groups_ = parser.groups[3].content;
  price_groups_ = parser.groups[2].content;
  SetDefinitions(std::move(parser.definitions));
  predefined_ = std::move(parser.predefined_templates);
  portfolio_series_ = std::move(parser.portfolio_series_templates);
  // The result is settled by now: a failed category request changes neither it nor the list that
  // market already had.
  LoadCategories(client, "sgx", sgx_categories_);
  LoadCategories(client, "bursa", bursa_categories_);
  return true;
}

void ScreenerConfig::LoadCategories(WebServiceClient& client, const std::string& market,
                                    std::vector<ScreenerCategory>& target) {
  std::string reply;
  if (client.Get("/screener/categories/" + market, reply))
    target = ScreenerJsonParser::ParseCategories(reply);
}

void ScreenerConfig::LoadUserTemplates(WebServiceClient& client) {
  std::string reply;
  if (client.Get("/screener/templates?version=v4", reply))
    user_templates_ = ScreenerJsonParser::ParseUserTemplates(reply);
}

// A key may occur in several definitions. emplace keeps the first one's form, while definitions_
// keeps them all for GetCriterionTitleForMarket.
void ScreenerConfig::SetDefinitions(std::vector<CriterionDefinition> definitions) {
  definitions_ = std::move(definitions);
  // emplace does not overwrite, so without clearing, forms of the previous definitions would
  // survive.
  forms_.clear();
  for (const auto& d : definitions_)
    forms_.emplace(d.key,
                   CriterionForm{d.key_periods_value, d.form_tmpl,
                                 d.display_name.empty() ? d.title : d.display_name, d.form_val});
}

// An index that is neither market matches no test, and the list is dropped.
void ScreenerConfig::SetCategories(int market, std::vector<ScreenerCategory> categories) {
  if (market == kSgx) sgx_categories_ = std::move(categories);
  if (market == kBursa) bursa_categories_ = std::move(categories);
}

const std::vector<ScreenerCategory>* ScreenerConfig::Categories(int market) const {
  if (market == kSgx) return &sgx_categories_;
  if (market == kBursa) return &bursa_categories_;
  return nullptr;
}

std::vector<std::string> ScreenerConfig::GetCategoryFirsts(int market) const {
  std::vector<std::string> result;
  if (const auto* list = Categories(market))
    for (const auto& category : *list)
      for (const auto& entry : category.entries) result.push_back(entry.first);
  return result;
}

// Gives one element or none. Entries are tried in stored order across the categories, so with
// Banks/B1 before Banks/B2 the text "Banks" gives B1. An empty text matches nothing, even if an
// entry has an empty half.
std::vector<std::string> ScreenerConfig::LookupCategory(int market, const std::string& text,
                                                        bool by_first) const {
  if (const auto* list = Categories(market); list && !text.empty())
    for (const auto& category : *list)
      for (const auto& [first, second] : category.entries)
        if ((by_first ? first : second) == text) return {by_first ? second : first};
  return {};
}

std::vector<std::string> ScreenerConfig::GetCategorySecondByFirst(int market,
                                                                  const std::string& first) const {
  return LookupCategory(market, first, true);
}

std::vector<std::string> ScreenerConfig::GetCategoryFirstBySecond(int market,
                                                                  const std::string& second) const {
  return LookupCategory(market, second, false);
}

CriterionForm ScreenerConfig::FindCriterionForm(const std::string& key) const {
  const CriterionForm* candidate = nullptr;
  // The map runs in ascending key order, so the last candidate kept is the greatest, not the
  // longest: with fa, faP, faPE and ta, "faPEG" ends at faPE, but "faPEta" at ta. An exact match
  // returns at once and beats earlier candidates.
  for (const auto& [formKey, form] : forms_) {
    if (formKey == key) return form;
    if (key.find(formKey) != std::string::npos) candidate = &form;
  }
  return candidate ? *candidate : CriterionForm{};
}

std::string ScreenerConfig::GetCriterionDisplayName(const std::string& key) const {
  return FindCriterionForm(key).display_name;
}

// Exact keys only, unlike FindCriterionForm: a key that merely contains a known one gives an empty
// text.
std::string ScreenerConfig::GetCriterionFormTemplate(const std::string& key) const {
  const auto found = forms_.find(key);
  return found == forms_.end() ? std::string() : found->second.form_tmpl;
}

std::string ScreenerConfig::GetCriterionTitleForMarket(const std::string& key, int market) const {
  for (const auto& d : definitions_) {
    if (d.key != key) continue;
    // A definition without markets is offered everywhere and ends the search, so the order of
    // definitions decides.
    if (d.market_specific.empty()) return d.title;
    // Only the suffix is lowered; the definition's markets are compared as they stand, so "MY"
    // matches an entry "my" but not "My".
    const std::string suffix = boost::to_lower_copy(
        suffix_of_ ? suffix_of_(market)
                   : MarketSettings::instance().find_market(market).get_suffix());
    if (std::find(d.market_specific.begin(), d.market_specific.end(), suffix) !=
        d.market_specific.end())
      return d.title;
  }
  return {};
}

bool ScreenerConfig::FindTemplateCriterion(TemplateCriterion& out, int list_kind,
                                           const std::string& name, const std::string& key) const {
  const std::vector<ScreenTemplate>* list = nullptr;
  if (list_kind == kPredefinedTemplates) list = &predefined_;
  if (list_kind == kUserTemplates) list = &user_templates_;
  if (list_kind == kPortfolioSeriesTemplates) list = &portfolio_series_;
  if (!list) return false;
  for (const auto& t : *list) {
    // Names may repeat: if a template of this name lacks the criterion, the search goes on to the
    // next. out is written only when true is returned.
    if (t.name != name) continue;
    for (const auto& group : t.groups)
      for (const auto& criterion : group)
        if (criterion.key == key && !criterion.skip_lookup) {
          out = criterion;
          return true;
        }
  }
  return false;
}
