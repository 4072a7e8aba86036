// The criterion templates: the rows each one gives, how saved values come
// back, and one read of a member's rows into its XML and values.
#include "qv_orbisk/scanner/criterion_templates.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/scanner/screener_config.h"

namespace {

// One line a row: caption, kind, id, hidden, value, choices (at most three),
// nested rows indented.
void Describe(const std::vector<CriterionRow>& rows, std::ostringstream& out, int depth = 0) {
  // Indexed by the numeric value of a row's kind, so the order must follow the enum's; a new kind
  // needs a word here, or the lookup runs past the end of the array.
  static const char* kKinds[] = {"text", "choice", "line", "group", "spin", "decimal", "list"};
  for (const auto& row : rows) {
    out << std::string(depth * 2, ' ') << '"' << row.caption << "\" "
        << kKinds[static_cast<int>(row.kind)];
    // Zero means the row has no id, as for the caption lines and the group headers, and nothing is
    // printed for it.
    if (row.id) out << ' ' << row.id;
    if (!row.shown) out << " hidden";
    if (!row.value.empty()) out << " =" << row.value;
    if (!row.choices.empty()) {
      // Three choices and a count keep the golden text short: ten choices print as
      // [5:1|10:2|15:3|+7]. A changed caption from the fourth choice on therefore does not show up
      // here, but a changed number of choices does.
      out << " [";
      for (std::size_t i = 0; i < row.choices.size() && i < 3; ++i)
        out << (i ? "|" : "") << row.choices[i].first << ':' << row.choices[i].second;
      if (row.choices.size() > 3) out << "|+" << row.choices.size() - 3;
      out << ']';
    }
    out << '\n';
    Describe(row.children, out, depth + 1);
  }
}

// Puts the category's own line before its rows. The flags are printed only when set, so most
// golden blocks read "{Caption} 0.5" while the candlestick one ends in "plain reread".
std::string Describe(const CriterionCategory& category) {
  std::ostringstream out;
  out << "{" << category.caption << "} " << category.divider << (category.plain ? " plain" : "")
      << (category.reread ? " reread" : "") << '\n';
  Describe(category.rows, out);
  return out.str();
}

const CriterionRow* Find(const std::vector<CriterionRow>& rows, int id) {
  for (const auto& row : rows) {
    if (row.id == id) return &row;
    if (const auto* inner = Find(row.children, id)) return inner;
  }
  return nullptr;
}

// Googletest makes a new fixture for each test, but inside one test the members last across
// several Build calls. The builders work on these members by reference, which lets a test look at
// member_ and texts_ after a build.
class CriterionTemplatesTest : public ::testing::Test {
 protected:
  CriterionTemplatesTest() {
    std::vector<CriterionDefinition> definitions;
    for (const auto& [tmpl, builder] : template_builders()) {
      CriterionDefinition d;
      // Derives the key by dropping the five characters of "tmpl_": tmpl_yes_no gets the
      // definition key_yes_no. Build repeats this mapping, so both must change together.
      d.key = "key_" + std::string(tmpl.substr(5));
      d.title = "Title";
      d.form_tmpl = std::string(tmpl);
      // Every definition gets this text; it reaches the rows in the two price templates, whose
      // last line reads "of 52 weeks".
      d.form_val = "52 weeks";
      definitions.push_back(d);
    }
    config_.SetDefinitions(definitions);
    // The codes differ between the two markets, so a saved code alone settles which row is shown:
    // R1 restores REITs in row 1020, P2 restores Plantation in row 1021 and hides 1020.
    config_.SetCategories(ScreenerConfig::kSgx, {{"Banks", {{"Banks", "B1"}, {"REITs", "R1"}}}});
    config_.SetCategories(ScreenerConfig::kBursa, {{"Plantation", {{"Plantation", "P2"}}}});
  }

  // The member of a template (or of an indicator's name) built from nothing
  // saved, or from a saved criterion.
  std::optional<CriterionCategory> Build(const std::string& tmpl,
                                         const TemplateCriterion* saved = nullptr) {
    // Starts from a fresh member so that loaded, xml and the template fields of an earlier build
    // cannot leak in. The working texts are not reset here; a test that needs them empty clears
    // them itself.
    member_ = CriteriaObject{};
    // The rfind call at position 0 is a prefix test. A name without the prefix, such as MYIND, is
    // used as the key unchanged; it has no definition here, so the custom indicators' builder
    // takes it.
    member_.key = tmpl.rfind("tmpl_", 0) == 0 ? "key_" + tmpl.substr(5) : tmpl;
    member_.caption = "Caption";
    if (saved) {
      // Works on a copy because the saved criterion must carry the member's key, while the
      // caller's table entry stays as it is.
      TemplateCriterion criterion = *saved;
      criterion.key = member_.key;
      // The template's name and the member's templateName below must agree, and so must the
      // template list and templateKind; otherwise the build finds nothing saved, as the test with
      // the name "Missing" shows.
      config_.SetUserTemplates({ScreenTemplate{"Saved", 7, {{criterion}}}});
      member_.fromTemplate = true;
      member_.templateKind = kUserTemplates;
      member_.templateName = "Saved";
    }
    CriterionBuild build{config_, member_, texts_, &library_};
    return BuildCriterionCategory(build);
  }

  ScreenerConfig config_;
  CriteriaObject member_;
  // Shared by Build and by the reads that follow it, so a value taken up in one step is still
  // there in the next.
  CriterionWorkingTexts texts_;
  // Empty until a test reads formulas into it, which is why the golden text expects "none" for
  // tmpl_custom_indicators.
  FormulaLibrary library_;
};

// Each template's category built from nothing saved: its key line, then the
// category (caption, divider, flags) and one line a row.
constexpr const char* kGolden = R"golden(tmpl_value_for_years
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value" text 1001
"To" text 1009 hidden
"For the past" choice 1010 [1 Financial Year:1|2 Financial Years:2|3 Financial Years:3|+2]
tmpl_times_for_years
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (times)" text 1001
"To (times)" text 1009 hidden
"For the past" choice 1010 [1 Financial Year:1|2 Financial Years:2|3 Financial Years:3|+2]
tmpl_times_for_now
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (times)" text 1001
"To (times)" text 1009 hidden
tmpl_perc_for_years_returns
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2]
"Value (%)" text 1001
"For the past" choice 1010 [1 Financial year:1|3 Financial years:3|5 Financial years:5]
tmpl_perc_for_years_div
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3|+1]
"Value (%)" text 1001
"To (%)" text 1009 hidden
"For the past" choice 1010 [1 Financial Year:1|2 Financial Years:2|3 Financial Years:3|+2]
tmpl_perc_growth_for_years
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (%)" text 1001
"To (%)" text 1009 hidden
"For the past" choice 1010 [1 Financial Year:1|2 Financial Years:2|3 Financial Years:3|+2]
tmpl_perc_for_years
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (%)" text 1001
"To (%)" text 1009 hidden
"For the past" choice 1010 [1 Financial Year:1|2 Financial Years:2|3 Financial Years:3|+2]
tmpl_perc_for_now
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (%)" text 1001
"To (%)" text 1009 hidden
tmpl_perc_for_years_cagr
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2]
"Value (%)" text 1001
"To" text 1009 hidden
"For the past" choice 1010 [3 Financial Years:3|5 Financial Years:5]
tmpl_ta_ma_cross_above
{Caption} 0.5
"Type" choice 1015 [MA:1|WMA:2|EMA:3]
"Value" text 1004
"cross above" line
"Type" choice 1016 [MA:1|WMA:2|EMA:3]
"Value" text 1005
tmpl_ta_ma_cross_below
{Caption} 0.5
"Type" choice 1015 [MA:1|WMA:2|EMA:3]
"Value" text 1004
"cross below" line
"Type" choice 1016 [MA:1|WMA:2|EMA:3]
"Value" text 1005
tmpl_ta_ma_bullish_price
{Caption} 0.5
"Type" choice 1015 [MA:1|WMA:2|EMA:3]
"Value" text 1004
"cross below close price" line
tmpl_ta_ma_bearish_price
{Caption} 0.5
"Type" choice 1015 [MA:1|WMA:2|EMA:3]
"Value" text 1004
"cross above close price" line
tmpl_ta_ma_above_close
{Caption} 0.5
"Type" choice 1015 [MA:1|WMA:2|EMA:3]
"Value" text 1004 =-
"above close price" line
"For (days)" text 1005
tmpl_ta_ma_below_close
{Caption} 0.5
"Type" choice 1015 [MA:1|WMA:2|EMA:3]
"Value" text 1004
"below close price" line
"For (days)" text 1005
tmpl_ta_fast_so_above
{Caption} 0.5
"FastSO" group
  "N" text 1003
  "MA" text 1004
"Above" text 1005
"For (days)" text 1006
tmpl_ta_fast_so_below
{Caption} 0.5
"FastSO" group
  "N" text 1003
  "MA" text 1004
"Below" text 1005
"For (days)" text 1006
tmpl_ta_macd_bullish
{Caption} 0.5
"MACD" group
  "Short" text 1005
  "Long" text 1004
  "N" text 1006
"Diff crossed above Signal" line
tmpl_ta_macd_bearish
{Caption} 0.5
"MACD" group
  "Short" text 1005
  "Long" text 1004
  "N" text 1006
"Signal crossed above Diff" line
tmpl_ta_rsi_overbought
{Caption} 0.5
"RSI" text 1004
"Above" text 1005
"For (days)" text 1006
tmpl_ta_rsi_oversold
{Caption} 0.5
"RSI" text 1004
"Below" text 1005
"For (days)" text 1006
tmpl_ta_cci_overbought
{Caption} 0.5
"CCI" text 1004
"Above" text 1005
"For (days)" text 1006
tmpl_ta_cci_oversold
{Caption} 0.5
"CCI" text 1004
"Below" text 1005
"For (days)" text 1006
tmpl_ta_adx_bullish
{Caption} 0.5
"ADX" group
  "N" text 1004
  "MA" text 1005
"+DI above -DI" line
tmpl_ta_adx_bearish
{Caption} 0.5
"ADX" group
  "N" text 1004
  "MA" text 1005
"-DI above +DI" line
tmpl_ta_adx_trend
{Caption} 0.5
"ADX" group
  "N" text 1003
  "MA" text 1004
"Above" text 1005
"For (days)" text 1006
tmpl_ta_vol_spike
{Caption} 0.5
"Volume (times)" text 1005
"greater than" line
"Period (days)" text 1006
tmpl_ta_vol_avg
{Caption} 0.5
"Period (days)" text 1004
"average volume greater than" line
"Value (lots)" text 1005
tmpl_ta_candlestick
{Caption} 0.5 plain reread
"" choice hidden
tmpl_value_range
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value" text 1001
"To" text 1009 hidden
tmpl_price_to_high
{Caption} 0.5
"Range" choice 1017 =Is within [Is within:1|Less than:2]
"Percentage (%)" choice 1013 =5 [5:1|10:2|15:3|+7]
"Percentage (%)" choice 1014 hidden =10 [10:1|15:2|20:3|+8]
"of 52 weeks" line
tmpl_price_to_low
{Caption} 0.5
"Range" choice 1018 =Is within [Is within:1|More than:2]
"Percentage (%)" choice 1011 =5 [5:1|10:2|15:3|+7]
"Percentage (%)" choice 1012 hidden =25 [25:1|50:2|75:3|+7]
"of 52 weeks" line
tmpl_yes_no
{Caption} 0.5
"Value" choice 1019 [Yes:1|No:2]
tmpl_component_category
{Caption} 0.5
"Value" choice 1020 [Banks:1|REITs:2]
"Value" choice 1021 hidden [Plantation:1]
tmpl_range_slider
{Caption} 0.5
"Buy (>=)" text 1007
"Sell (<=)" text 1008
"(1.00 <= value <= 3.00)" line
tmpl_value_range_perc_display
{Caption} 0.5
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (%)" text 1001
"To (%)" text 1009 hidden
tmpl_estimates_times_for_years
{Caption} 0.4
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (times)" text 1001
"To (times)" text 1009 hidden
"For next:" choice 1010 [1 Financial year:1|2 Financial years:2|3 Financial years:3]
tmpl_estimates_perc_growth_for_years
{Caption} 0.4
"Range" choice 1000 [More than:1|Less than:2|Between:3]
"Value (%)" text 1001
"To (%)" text 1009 hidden
"By next" choice 1010 [1 Financial year:1|2 Financial years:2|3 Financial years:3]
tmpl_custom_indicators
none
)golden";

// Cuts the golden text into one block per template and compares each with a fresh build. The
// blocks land in a map, so their order in the text does not matter.
TEST_F(CriterionTemplatesTest, CatalogueGolden) {
  std::map<std::string, std::string> expected;
  std::istringstream in(kGolden);
  std::string line;
  std::string key;
  while (std::getline(in, line)) {
    // A line that starts with the prefix opens a new block. Row lines begin with a quote or an
    // indent and category lines with a brace, so they cannot be taken for a key.
    if (line.rfind("tmpl_", 0) == 0)
      key = line;
    else
      expected[key] += line + "\n";
  }
  // The two sizes and the loop work together: a repeated key merges into one block and lowers the
  // count, and a misspelt key leaves its template to be compared with the empty string that the
  // map's operator[] creates.
  ASSERT_EQ(template_builders().size(), 39u);
  ASSERT_EQ(expected.size(), 39u);
  for (const auto& [tmpl, builder] : template_builders()) {
    const auto category = Build(std::string(tmpl));
    EXPECT_EQ(category ? Describe(*category) : "none\n", expected[std::string(tmpl)]) << tmpl;
  }
}


TEST(CriterionTemplateTexts, CaptionsAndLists) {
  EXPECT_EQ(operator_caption("LTEQ"), "Less than");
  EXPECT_EQ(operator_caption("GTEQ"), "More than");
  EXPECT_EQ(operator_caption("BT"), "Between");
  // NO is the operator saved for "Did not pay dividend", yet it has no caption here; that text
  // belongs to the dividend template alone.
  EXPECT_EQ(operator_caption("NO"), "");
  EXPECT_EQ(financial_years_caption(1), "1 Financial Year");
  EXPECT_EQ(financial_years_caption(3), "3 Financial Years");
  ScreenerConfig config;
  // These are the nearest numbers on either side of the valid lists 0 to 15.
  for (const int list : {-1, 16}) {
    CriterionRow row;
    fill_choice_list(list, row, config);
    EXPECT_TRUE(row.choices.empty()) << list;
  }
  CriterionRow row;
  fill_choice_list(0, row, config);
  ASSERT_EQ(row.choices.size(), 10u);
  // The number beside a caption is its place in the list counted from 1, not its value: "50" is
  // the tenth choice.
  EXPECT_EQ(row.choices.back(), (std::pair<std::string, int>{"50", 10}));
  EXPECT_TRUE(is_percentage_template("tmpl_perc_for_years_returns"));
  // This template shows a percent sign too, but its values are kept as percentages: 15 stays 15
  // for the listeners and a saved 12.5 comes back as 12.500.
  EXPECT_FALSE(is_percentage_template("tmpl_value_range_perc_display"));
  EXPECT_EQ(percent_to_fraction("15"), "0.15");
  // This uses up all six significant digits; a longer number would be rounded.
  EXPECT_EQ(percent_to_fraction("12.3456"), "0.123456");
  EXPECT_EQ(percent_to_fraction(""), "");
}

// The rows with ids as "id=value", an "h" after the id of a hidden row.
std::string Values(const std::vector<CriterionRow>& rows) {
  // Flattens the rows in display order, with single spaces between them. A hidden row 1014 holding
  // 10 gives "1014h=10", and a hidden row without a value gives "1014h=".
  std::string out;
  for (const auto& row : rows) {
    if (row.id) {
      out += (out.empty() ? "" : " ") + std::to_string(row.id) + (row.shown ? "" : "h") + "=" +
             row.value;
    }
    // A group header has no id and adds nothing itself; its children follow in place. The check
    // for an empty result avoids a stray space after rows without children.
    const std::string inner = Values(row.children);
    if (!inner.empty()) out += (out.empty() ? "" : " ") + inner;
  }
  return out;
}

// Restores one saved criterion per case and compares ids, visibility and values. An operator that
// the template does not offer empties its range row, and what happens to the other rows depends on
// the template: the returns template clears them all for BT, the cagr one keeps value and years.
TEST_F(CriterionTemplatesTest, RestoreTable) {
  struct Case {
    const char* tmpl;
    TemplateCriterion saved;
    const char* rows;
  };
  // Fills the fields of the templates with a range, choice or category. The year is saved as a
  // bare number and comes back as a caption: "1" becomes "1 Financial Year".
  const auto saved = [](std::string op, std::string value, std::string value2 = {},
                        std::string year = {}) {
    TemplateCriterion c;
    c.op = std::move(op), c.value = std::move(value), c.value2 = std::move(value2);
    c.year = std::move(year);
    return c;
  };
  // Fills the fields of the indicator templates, where w, x, y and z go to rows 1003, 1004, 1005
  // and 1006. MACD lists 1005 first, so x=26, y=12, z=9 reads "1005=12 1004=26 1006=9". The op
  // field holds the first average's type, and an empty one comes back as MA.
  const auto params = [](std::string op, std::string ma2, std::string w, std::string x,
                         std::string y, std::string z) {
    TemplateCriterion c;
    c.op = std::move(op), c.ma2 = std::move(ma2), c.w = std::move(w), c.x = std::move(x);
    c.y = std::move(y), c.z = std::move(z);
    return c;
  };
  // The price templates save ratios. To the high, 0.95 gives 1 - 0.95, so 5 in row 1013, and a
  // second value of 0.2 gives 20 in row 1014. To the low the fields are crossed: the second value
  // 1.1 gives 10 in row 1011 and the first value 1.5 gives 50 in row 1012. Percentage templates
  // multiply by 100, so 0.15 becomes 15.000. With BT the "To" row gets its value but is still
  // hidden after the build; the read that follows shows it.
  const Case cases[] = {
      {"tmpl_price_to_high", saved("GTEQ_SELECT", "0.95", "0.1"),
       "1017=Is within 1013=5 1014h=10"},
      {"tmpl_price_to_high", saved("LTEQ_SELECT", "0.95", "0.2"),
       "1017=Less than 1013h=5 1014=20"},
      {"tmpl_price_to_low", saved("LTEQ_SELECT", "1.5", "1.1"),
       "1018=Is within 1011=10 1012h=50"},
      {"tmpl_price_to_low", saved("GTEQ_SELECT", "1.75", "1.2"),
       "1018=More than 1011h=20 1012=75"},
      {"tmpl_perc_for_years", saved("BT", "0.15", "0.3", "1"),
       "1000=Between 1001=15.000 1009h=30.000 1010=1 Financial Year"},
      {"tmpl_perc_for_years", saved("LTEQ", "0.2", "0.3", "5"),
       "1000=Less than 1001=20.000 1009h= 1010=5 Financial Years"},
      {"tmpl_perc_for_years", saved("EQ", "0.2", "0.3"), "1000= 1001= 1009h= 1010="},
      {"tmpl_perc_for_years_div", saved("NO", "0"), "1000=Did not pay dividend 1001= 1009h= 1010="},
      {"tmpl_perc_for_years_returns", saved("GTEQ", "0.05", "", "3"),
       "1000=More than 1001=5.000 1010=3 Financial years"},
      {"tmpl_perc_for_years_returns", saved("BT", "0.05", "0.1", "2"), "1000= 1001= 1010="},
      {"tmpl_perc_for_years_cagr", saved("BT", "0.1", "0.2", "5"),
       "1000= 1001=10.000 1009h= 1010=5 Financial Years"},
      {"tmpl_estimates_times_for_years", saved("BT", "2", "4", "2"),
       "1000=Between 1001=2 1009h=4 1010=2 Financial years"},
      {"tmpl_value_range_perc_display", saved("GTEQ", "12.5"), "1000=More than 1001=12.500 1009h="},
      {"tmpl_value_range", saved("GTEQ", "1,200"), "1000=More than 1001=1,200 1009h="},
      {"tmpl_ta_ma_cross_above", params("", "EMA", "", "5", "20", ""),
       "1015=MA 1004=5 1016=EMA 1005=20"},
      {"tmpl_ta_ma_above_close", params("WMA", "", "", "10", "3", ""), "1015=WMA 1004=10 1005=3"},
      {"tmpl_ta_fast_so_above", params("", "", "14", "3", "80", "2"),
       "1003=14 1004=3 1005=80 1006=2"},
      {"tmpl_ta_macd_bullish", params("", "", "", "26", "12", "9"), "1005=12 1004=26 1006=9"},
      {"tmpl_ta_vol_spike", params("", "", "", "", "3", "20"), "1005=3 1006=20"},
      {"tmpl_yes_no", saved("EQ", "1"), "1019=Yes"},
      {"tmpl_yes_no", saved("NEQ", "1"), "1019=No"},
      {"tmpl_component_category", saved("", "R1"), "1020=REITs 1021h="},
      {"tmpl_component_category", saved("", "P2"), "1020h= 1021h=Plantation"},
      {"tmpl_range_slider", saved("BT", "1.50", "2.50"), "1007=1.50 1008=2.50"},
  };
  for (const auto& c : cases) {
    const auto category = Build(c.tmpl, &c.saved);
    ASSERT_TRUE(category) << c.tmpl;
    // The operator is part of the failure text because several cases share one template.
    EXPECT_EQ(Values(category->rows), c.rows) << c.tmpl << " " << c.saved.op;
    // Holds for the cases whose rows come back empty as well, so the member's XML is written anew
    // for them too.
    EXPECT_TRUE(category->reread) << c.tmpl;
  }
}

TEST_F(CriterionTemplatesTest, RestoreKeepsWorkingTextsAndLoadedFlag) {
  const TemplateCriterion yes = [] {
    TemplateCriterion c;
    c.op = "EQ", c.value = "1";
    return c;
  }();
  // Build begins with a member whose loaded flag is false, so the true value checked below was set
  // by the yes/no builder.
  Build("tmpl_yes_no", &yes);
  EXPECT_EQ(texts_.value1, "1");
  EXPECT_EQ(texts_.comparison, "EQ");
  EXPECT_TRUE(member_.loaded);
  // The second build replaces member_, so the flag is false again beforehand and a builder that
  // set it would be noticed.
  Build("tmpl_ta_rsi_overbought");
  EXPECT_FALSE(member_.loaded);  // the indicator templates leave it as it was
}

// A member that claims a template which cannot be found differs from one that claims none: the
// latter gets the defaults "Is within", 5 and 10, while here the same rows come back empty, still
// flagged for a read.
TEST_F(CriterionTemplatesTest, NothingSavedEmptiesTheRestoredRows) {
  member_ = CriteriaObject{};
  member_.key = "key_price_to_high";
  member_.fromTemplate = true;
  member_.templateKind = kUserTemplates;
  member_.templateName = "Missing";
  CriterionBuild build{config_, member_, texts_, &library_};
  const auto category = BuildCriterionCategory(build);
  ASSERT_TRUE(category);
  EXPECT_EQ(Values(category->rows), "1017= 1013= 1014h=");
  EXPECT_TRUE(category->reread);
}

// One parameter for each row kind the builder makes: integer gives a spin row, double a decimal
// row and enum a list row. The default of P is its second option, so a builder that simply took
// the first would fail.
constexpr const char* kIndicators =
    "<?xml version=\"1.0\"?><Namespaces Name=\"FML\"><Namespace Name=\"Mine\" GroupType=\"1\">"
    "<Program Name=\"MYIND\"><FullName>Mine</FullName><Code IsEnabled=\"true\">\n"
    "  OUT : MA(CLOSE, N) * F;\n</Code><Params>"
    "<FormulaParam Name=\"N\" DefaultValue=\"10\" MinValue=\"2\" MaxValue=\"250\" "
    "ParamType=\"integer\"/>"
    "<FormulaParam Name=\"F\" DefaultValue=\"1.5\" ParamType=\"double\"/>"
    "<FormulaParam Name=\"P\" DefaultValue=\"open\" Options=\"close,open\" ParamType=\"enum\"/>"
    "</Params></Program></Namespace></Namespaces>";

TEST_F(CriterionTemplatesTest, CustomIndicatorRowsFromTheFormula) {
  // The formulas must be in the library before the build, since the builder takes the rows from
  // the formula named by the member's key.
  library_.ReadNamespaces(kIndicators);
  member_ = CriteriaObject{};
  member_.key = "MYIND";
  member_.caption = "Mine";
  CriterionBuild build{config_, member_, texts_, &library_};
  auto category = BuildCriterionCategory(build);
  ASSERT_TRUE(category);
  // The expected text borrows the caption from the result, so only the rows and flags are compared
  // exactly; the check further down asks merely that the caption contains the key.
  EXPECT_EQ(Describe(*category), "{" + category->caption +
                                     "} 0.5 reread\n"
                                     "\"\" choice hidden\n"
                                     "\"N\" spin 1022 =10\n"
                                     "\"F\" decimal 1022 =1.5\n"
                                     "\"P\" list 1022 =open [close:1|open:2]\n");
  EXPECT_NE(category->caption.find("MYIND"), std::string::npos);
  // Row 0 is the hidden choice without a caption, so the first parameter, N, sits at index 1 with
  // the limits from its XML.
  EXPECT_EQ(category->rows[1].minimum, 2);
  EXPECT_EQ(category->rows[1].maximum, 250);
  EXPECT_FALSE(member_.loaded);
  EXPECT_TRUE(library_script_lookup(library_)("MYIND").has_value());
  EXPECT_FALSE(library_script_lookup(library_)("NOPE").has_value());

  // Saved parameters come back only when there are as many as rows.
  TemplateCriterion saved;
  // The part after the last colon is the value that comes back: "1:N:20" puts 20 in the row of N.
  saved.params = {"1:N:20", "1:F:2.5", "2:P:close"};
  EXPECT_EQ(Values(Build("MYIND", &saved)->rows), "1022=20 1022=2.5 1022=close");
  // One saved parameter against three parameter rows restores none of them, not even N: all three
  // show their defaults 10, 1.5 and open.
  saved.params = {"1:N:20"};
  EXPECT_EQ(Values(Build("MYIND", &saved)->rows), "1022=10 1022=1.5 1022=open");
}

// One read of a built member's rows after `id` got `text`.
class CriterionReadTest : public CriterionTemplatesTest {
 protected:
  // Plays the part of the grid: puts a text in a row and reads the whole member once. The rows
  // must come from the latest Build, because the read also writes to member_.
  CriterionReadResult Edit(std::vector<CriterionRow>& rows, int id, const std::string& text) {
    CriterionRow* row = nullptr;
    // A std::function is used because the lambda has to call itself to reach the rows inside
    // groups. The walk does not stop at a match, so with a shared id such as 1022 the last row
    // wins.
    const std::function<void(std::vector<CriterionRow>&)> walk = [&](auto& list) {
      for (auto& r : list) {
        if (r.id == id) row = &r;
        walk(r.children);
      }
    };
    walk(rows);
    EXPECT_TRUE(row) << id;
    row->value = text;
    // The changed row is passed as a pointer into the same vector, which is how the read can empty
    // that very row when its text is refused.
    return ReadCriterionCategory(config_, member_, rows, row, texts_,
                                 [this](const std::string& m) { messages_.push_back(m); });
  }
  // Collects the messages of every Edit in a test until the test clears it.
  std::vector<std::string> messages_;
};

TEST_F(CriterionReadTest, PercentagesReachListenersAsFractions) {
  struct Case {
    const char* tmpl;
    const char* value;
    const char* xmlHolds;
  };
  for (const Case& c : {Case{"tmpl_perc_for_now", "0.15", "15"},
                        Case{"tmpl_value_range_perc_display", "15", "15"}}) {
    // Both cases run on one fixture, so without this the first template's working texts would
    // still be there for the second.
    texts_ = {};
    auto category = Build(c.tmpl);
    // With the range alone the criterion is not complete yet, so this result is dropped and the
    // one after the value is checked.
    Edit(category->rows, CriterionRow::kRange, "More than");
    const auto result = Edit(category->rows, CriterionRow::kValue, "15");
    ASSERT_TRUE(result.values) << c.tmpl;
    // The two templates part here: the same typed 15 reaches the listeners as 0.15 from the first
    // and as 15 from the second.
    EXPECT_EQ(result.values->value, c.value) << c.tmpl;
    EXPECT_EQ(result.values->op, "GTEQ");
    EXPECT_EQ(result.values->key, member_.key);
    EXPECT_TRUE(result.values->operator_form);
    EXPECT_EQ(member_.xml, result.xml);
    EXPECT_NE(result.xml.find(c.xmlHolds), std::string::npos) << result.xml;
  }
}

TEST_F(CriterionReadTest, FormKindCountsFilledRows) {
  auto high = Build("tmpl_price_to_high");
  // Range, 5 and the hidden 10 are counted without any edit, because the builder fills them in;
  // the "of 52 weeks" line is not.
  EXPECT_EQ(criterion_form_kind(high->rows), 3);
  auto so = Build("tmpl_ta_fast_so_above");
  for (const auto& [id, text] : {std::pair{1003, "14"}, {1004, "3"}, {1005, "80"}, {1006, "2"}})
    Edit(so->rows, id, text);
  // Two rows inside the FastSO group and two direct rows make four; the group header itself adds
  // nothing.
  EXPECT_EQ(criterion_form_kind(so->rows), 4);
  auto spike = Build("tmpl_ta_vol_spike");
  Edit(spike->rows, 1005, "3");
  const auto result = Edit(spike->rows, 1006, "20");
  ASSERT_TRUE(result.values);
  // The same count travels with the values: the two texts are counted and the "greater than" line
  // between them is not.
  EXPECT_EQ(result.values->form_kind, 2);
}

TEST_F(CriterionReadTest, RefusedTextEmptiesItsRowOnly) {
  auto definitions = config_.GetCriteriaDefinitions();
  // Gives only this template's definition a number check. The definitions are a copy until
  // SetDefinitions puts them back, so that call has to come before the build.
  for (auto& d : definitions)
    if (d.form_tmpl == "tmpl_value_for_years") d.validation = {"float"};
  config_.SetDefinitions(definitions);
  auto category = Build("tmpl_value_for_years");
  // The range goes first, as in the grid, because "Between" is what brings the "To" row into view.
  // The criterion is complete once the years are chosen, so the XML is checked after the fourth
  // edit.
  Edit(category->rows, CriterionRow::kRange, "Between");
  Edit(category->rows, CriterionRow::kValue, "1");
  Edit(category->rows, CriterionRow::kTo, "5");
  const auto whole = Edit(category->rows, CriterionRow::kYears, "2 Financial Years");
  ASSERT_FALSE(whole.xml.empty());
  ASSERT_TRUE(messages_.empty());
  const auto refused = Edit(category->rows, CriterionRow::kValue, "1.2.3");
  EXPECT_EQ(messages_, std::vector<std::string>{"Please input a number!"});
  EXPECT_EQ(Values(category->rows), "1000=Between 1001= 1009=5 1010=2 Financial Years");
  // Emptying the value leaves the criterion incomplete, so the XML written a moment ago is
  // replaced by an empty one and no values go out.
  EXPECT_TRUE(refused.xml.empty()) << refused.xml;
  EXPECT_FALSE(refused.values);
  // A "To" below the value is refused in its row as well.
  Edit(category->rows, CriterionRow::kValue, "8");
  // Drops the message about 1.2.3, so that the count below belongs to the "To" edit alone.
  messages_.clear();
  Edit(category->rows, CriterionRow::kTo, "5");
  EXPECT_EQ(messages_.size(), 1u);
  // With 8 as the value, a "To" of 5 is below it. The row just edited is the one emptied, and the
  // 8 stays.
  EXPECT_EQ(Values(category->rows), "1000=Between 1001=8 1009= 1010=2 Financial Years");
}

}  // namespace
