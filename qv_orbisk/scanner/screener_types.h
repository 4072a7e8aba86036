#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The records of the web screener's configuration and templates, as the
// screener service describes them.

struct ScreenerGroup {
  std::string name;
  std::string key;
  std::string title;
  std::vector<std::string> criteria;   // criterion keys
  std::vector<ScreenerGroup> content;  // subgroups

  bool operator==(const ScreenerGroup&) const = default;
};

struct CriterionDefinition {
  std::string key;
  std::string title;
  std::string display_name;
  std::string form_tmpl;
  std::string form_val;
  std::string key_periods_value;
  std::vector<std::string> market_specific;  // lower-case market suffixes; empty: all
  std::vector<std::string> validation;       // validation kinds

  bool operator==(const CriterionDefinition&) const = default;
};

struct CriterionForm {
  std::string key_periods_value;
  std::string form_tmpl;
  std::string display_name;  // the definition's display name, else its title
  std::string form_val;

  bool operator==(const CriterionForm&) const = default;
};

struct TemplateCriterion {
  std::string key;
  std::string op;  // an operator (LTEQ, GTEQ, BT, NO, ..._SELECT) or an average kind
  std::string ma2;
  std::string value;
  std::string value2;
  std::string w;
  std::string x;
  std::string y;
  std::string z;
  std::string year;
  std::vector<std::string> params;
  bool skip_lookup = false;
  bool operator_form = false;
  bool disabled = false;
  std::int32_t form_kind = 0;  // 1 to 4 choose the member set; other values: the key alone

  bool operator==(const TemplateCriterion&) const = default;
};

using CriteriaGroup = std::vector<TemplateCriterion>;

struct ScreenTemplate {
  std::string name;
  std::int32_t id = 0;  // 0 until the service gives one
  std::vector<CriteriaGroup> groups;

  bool operator==(const ScreenTemplate&) const = default;
};

struct ScreenerCategory {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // (first, second)

  bool operator==(const ScreenerCategory&) const = default;
};

// Screen template list kinds.
enum ScreenTemplateKind : int {
  kPredefinedTemplates = 2,
  kUserTemplates = 3,
  kPortfolioSeriesTemplates = 4,
};
