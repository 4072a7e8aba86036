#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "qv_orbisk/scanner/screener_types.h"

// One row of a screen result.
struct ScreenResultRow {
  std::string counter;
  std::string value_f;
  std::map<std::string, std::string> values;  // attribute name -> text
  std::vector<std::string> attribute_names;   // in the order first met

  bool operator==(const ScreenResultRow&) const = default;
};

// Reads the screener service's JSON replies into screener records. Replies come
// from outside: text that is not JSON, or parts of unexpected types, fill
// nothing (a part of the wrong type is skipped; the rest is read).
class ScreenerJsonParser {
 public:
  // What Parse fills.
  enum Kind : int { kGroups = 0, kConfig = 1, kPredefined = 2, kPortfolioSeries = 4 };

  // Fills by kind when the text is a JSON object; anything else changes nothing.
  void Parse(const std::string& text, int kind);

  static std::vector<ScreenTemplate> ParseUserTemplates(const std::string& text);
  static std::vector<ScreenerCategory> ParseCategories(const std::string& text);
  static std::vector<ScreenResultRow> ParseResults(const std::string& text);

  std::array<ScreenerGroup, 4> groups;  // slot i: the object member at position i
  std::vector<CriterionDefinition> definitions;
  std::vector<ScreenTemplate> predefined_templates;
  std::vector<ScreenResultRow> result_rows;
  std::vector<ScreenTemplate> portfolio_series_templates;
};

// The template-criteria JSON the service stores for a template: one array per
// group, a {"disabled":true} marker before each disabled criterion. Compact;
// empty when the criteria cannot be written.
std::string encode_template_criteria(const std::vector<CriteriaGroup>& groups);
