#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_orbisk/scanner/criterion_rows.h"
#include "qv_orbisk/scanner/criterion_xml.h"
#include "qv_orbisk/scanner/screener_types.h"

class FormulaLibrary;
class ScreenerConfig;

// One OR member of a criteria group as the criteria grid shows it: which
// criterion it is and where its saved values come from.
struct CriteriaObject {
  std::string key;
  std::string templateName;  // the screen template its values were saved in
  std::string caption;       // the grid's category caption, unique in its grid
  std::string xml;           // empty while the criterion is incomplete
  int groupIndex = 0;
  int memberIndex = 0;
  bool loaded = false;
  int templateKind = 0;  // a ScreenTemplateKind
  bool fromTemplate = false;
  bool isCustomTA = false;  // the key names a formula of the formula library
};

// The rows one criterion template gives a member, before any window shows them.
struct CriterionCategory {
  std::string caption;
  double divider = 0.5;  // the value column starts at this fraction of the width
  bool plain = false;    // drawn without the category's own look (the candlestick rows)
  std::vector<CriterionRow> rows;
  // Set when the rows hold restored values: the grid re-reads the member at
  // once (through its first row), which writes the member's XML.
  bool reread = false;
};

// What a builder reads and writes besides its own rows.
struct CriterionBuild {
  const ScreenerConfig& config;
  CriteriaObject& member;
  CriterionWorkingTexts& texts;
  FormulaLibrary* formulas = nullptr;  // custom indicators; none: they build nothing
};

// A builder gives the member's category, or nothing when it cannot build one.
using CriterionBuilder = std::optional<CriterionCategory> (*)(CriterionBuild&);

// The 39 template keys with their builders, in catalogue order.
const std::vector<std::pair<std::string_view, CriterionBuilder>>& template_builders();
// The builder of a template key; a key without one gets the custom indicators'.
CriterionBuilder find_template_builder(std::string_view template_key);
// The member's category: its key's form template (exact key only) picks the builder.
std::optional<CriterionCategory> BuildCriterionCategory(CriterionBuild& build);

// Choice lists 0 to 15 (12 and 13 are the two markets' categories); any
// other number adds nothing.
void fill_choice_list(int list, CriterionRow& row, const ScreenerConfig& config);
// "LTEQ" "Less than", "GTEQ" "More than", "BT" "Between", else empty.
std::string operator_caption(const std::string& op);
// "1 Financial Year", "3 Financial Years".
std::string financial_years_caption(int n);

// The number of filled rows of a category: direct rows with a value (caption
// lines never count, hidden rows do), plus every row of a nested group.
int criterion_form_kind(const std::vector<CriterionRow>& rows);
// The templates whose listeners get fractions (15 becomes 0.15).
bool is_percentage_template(std::string_view form_template);
// A number text divided by 100 in six significant digits; empty stays empty.
std::string percent_to_fraction(const std::string& text);

// The script text of a custom indicator from the library (the criterion XML's lookup).
IndicatorScriptLookup library_script_lookup(FormulaLibrary& library);

// What one read of a member's rows gives.
struct CriterionReadResult {
  std::string xml;                          // also stored in the member
  std::optional<TemplateCriterion> values;  // only for a complete criterion
  bool resize = false;                      // rows were shown or hidden
};

// Reads a member's category after a row changed (`changed` may be null) and
// writes its XML into the member. A changed text that its definition's checks
// refuse is emptied in its row (the message says why); other rows keep theirs.
CriterionReadResult ReadCriterionCategory(const ScreenerConfig& config, CriteriaObject& member,
                                          std::vector<CriterionRow>& rows,
                                          const CriterionRow* changed, CriterionWorkingTexts& texts,
                                          const CriterionMessage& message,
                                          const IndicatorScriptLookup& scripts = {});
