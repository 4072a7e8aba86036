/*
 * Builds the editable rows of a criterion and later reads them back. The way in goes from the
 * member's key to a form template name, then through the builder table to a function that creates
 * the rows and, for a member restored from a screen template, fills in its saved values. The way
 * out checks the edited row, lets CriterionReader collect the texts, writes the XML and prepares
 * the values to save. Both ways depend on the same row ids, choice texts and operator names, and
 * on percentages being scaled on restore and scaled back on save, so a change on one side needs
 * its match on the other.
 */
#include "qv_orbisk/scanner/criterion_templates.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/scanner/screener_config.h"

namespace {

using Row = CriterionRow;
using Kind = CriterionRow::Kind;

// The form of std::equal with both end iterators also compares lengths, so a prefix does not count
// as equal.
bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

Row Text(std::string caption, int id, bool hidden = false) {
  Row row;
  row.caption = std::move(caption);
  row.id = id;
  row.shown = !hidden;
  return row;
}

// `list` is a number understood by fill_choice_list. Without `first` the row starts with no value,
// so nothing is chosen until the user or a restore does it.
Row Choice(const CriterionBuild& b, std::string caption, int id, int list, bool first = false,
           bool hidden = false) {
  Row row = Text(std::move(caption), id, hidden);
  row.kind = Kind::kChoice;
  fill_choice_list(list, row, b.config);
  if (first && !row.choices.empty()) row.value = row.choices.front().first;
  return row;
}

// The id stays 0, which no reading rule handles, so the line is passed over on reading.
Row Line(std::string text) {
  Row row;
  row.kind = Kind::kCaptionLine;
  row.caption = std::move(text);
  return row;
}

Row Group(std::string caption, std::vector<Row> children) {
  Row row;
  row.kind = Kind::kGroup;
  row.caption = std::move(caption);
  row.children = std::move(children);
  return row;
}

// Returns the first match, depth first. The pointer goes stale when a vector on its path grows, so
// the builders add all their rows before they look one up.
Row* Find(std::vector<Row>& rows, int id) {
  for (auto& row : rows) {
    if (row.id == id) return &row;
    if (Row* inner = Find(row.children, id)) return inner;
  }
  return nullptr;
}

// A choice row takes the choice that matches the text ignoring case (the
// year lists write "year" both ways), else it stays empty.
void SetChoice(Row* row, const std::string& text) {
  if (!row) return;
  row->value.clear();
  // The choice's own spelling is stored rather than the text passed in, because the reader later
  // compares the value with the choices exactly.
  for (const auto& choice : row->choices)
    if (SameText(choice.first, text)) row->value = choice.first;
}

// An id without a row is ignored, so callers can offer every saved field without knowing which
// rows a form has.
void SetText(std::vector<Row>& rows, int id, std::string text) {
  if (Row* row = Find(rows, id)) row->value = std::move(text);
}

std::string ThreeDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// How saved values go back into value rows.
enum class Restore { kAsSaved, kTimes100, kThreeDecimals };

// An empty value stays empty instead of turning into "0.000". Otherwise a saved "0.15" comes back
// as "15.000" with kTimes100.
std::string Restored(const std::string& saved, Restore how) {
  if (saved.empty() || how == Restore::kAsSaved) return saved;
  const double n = criterion_text_to_double(saved);
  return ThreeDecimals(how == Restore::kTimes100 ? n * 100 : n);
}

// Adding 0.5 before the cut rounds to the nearest whole number. 1 - 0.9 is slightly below 0.1 in
// floating point, and plain truncation would give "9", which is not among the choices, instead of
// "10".
std::string Percent(double value) { return std::to_string(static_cast<int>(value * 100 + 0.5)); }

// The saved values of a member restored from a screen template; `found` says
// whether the template holds them (else every restored row gets nothing).
TemplateCriterion Saved(const CriterionBuild& b, bool& found) {
  TemplateCriterion saved;
  found = b.config.FindTemplateCriterion(saved, b.member.templateKind, b.member.templateName,
                                         b.member.key);
  // Drops anything the lookup may have written, so callers can use the fields without testing
  // `found`: they are all empty.
  if (!found) saved = TemplateCriterion{};
  return saved;
}

// `loaded` is only ever switched on here. It is saved later as the values' operator_form, and the
// indicator forms leave it as it was.
std::optional<CriterionCategory> Finish(CriterionBuild& b, std::vector<Row> rows,
                                        bool sets_loaded, double divider = 0.5) {
  CriterionCategory category;
  category.caption = b.member.caption;
  category.divider = divider;
  category.rows = std::move(rows);
  category.reread = b.member.fromTemplate;
  if (sets_loaded) b.member.loaded = true;
  return category;
}

// The Range-type templates: a Range choice, a value, an optional "To" and an
// optional year choice.
struct RangeForm {
  const char* value;
  const char* to;           // null: no "To" row
  const char* years;        // null: no year row
  // Both list numbers are passed to fill_choice_list. Where `years` is null the 0 in yearsList is
  // only a filler and is not read, although 0 is a valid list.
  int rangeList;
  int yearsList;
  // The forms with kTimes100 are those whose template names is_percentage_template accepts, so the
  // division on saving and the multiplication here cancel out. The two have to be changed
  // together.
  Restore restore;
  // Decides which saved values return. kReturns takes its value only for a one-sided operator,
  // kDividend also knows the "NO" operator, and kCagr takes its value for any operator but never a
  // "To" value.
  enum Rule { kRangeType, kReturns, kDividend, kCagr } rule;
  double divider;
};

// The position in this table is the template argument used in template_builders, so inserting or
// moving an entry changes which form a key gets.
constexpr RangeForm kRangeForms[] = {
    /*0 value_for_years*/ {"Value", "To", "For the past", 3, 4, Restore::kAsSaved,
                           RangeForm::kRangeType, 0.5},
    /*1 times_for_years*/
    {"Value (times)", "To (times)", "For the past", 3, 4, Restore::kAsSaved,
     RangeForm::kRangeType, 0.5},
    /*2 times_for_now*/
    {"Value (times)", "To (times)", nullptr, 3, 0, Restore::kAsSaved, RangeForm::kRangeType, 0.5},
    /*3 perc_for_years_returns*/
    {"Value (%)", nullptr, "For the past", 6, 15, Restore::kTimes100, RangeForm::kReturns, 0.5},
    /*4 perc_for_years_div*/
    {"Value (%)", "To (%)", "For the past", 5, 4, Restore::kTimes100, RangeForm::kDividend, 0.5},
    /*5 perc_growth_for_years, perc_for_years*/
    {"Value (%)", "To (%)", "For the past", 3, 4, Restore::kTimes100, RangeForm::kRangeType, 0.5},
    /*6 perc_for_now*/
    {"Value (%)", "To (%)", nullptr, 3, 0, Restore::kTimes100, RangeForm::kRangeType, 0.5},
    /*7 perc_for_years_cagr*/
    {"Value (%)", "To", "For the past", 6, 7, Restore::kTimes100, RangeForm::kCagr, 0.5},
    /*8 value_range*/ {"Value", "To", nullptr, 3, 0, Restore::kAsSaved, RangeForm::kRangeType, 0.5},
    /*9 value_range_perc_display*/
    {"Value (%)", "To (%)", nullptr, 3, 0, Restore::kThreeDecimals, RangeForm::kRangeType, 0.5},
    /*10 estimates_times_for_years*/
    {"Value (times)", "To (times)", "For next:", 3, 11, Restore::kAsSaved, RangeForm::kRangeType,
     0.4},
    /*11 estimates_perc_growth_for_years*/
    {"Value (%)", "To (%)", "By next", 3, 11, Restore::kTimes100, RangeForm::kRangeType, 0.4},
};

// One function is generated for each entry of kRangeForms. That gives the builder table plain
// function pointers with the form already bound.
template <int N>
std::optional<CriterionCategory> BuildRange(CriterionBuild& b) {
  const RangeForm& f = kRangeForms[N];
  std::vector<Row> rows;
  rows.push_back(Choice(b, "Range", Row::kRange, f.rangeList));
  rows.push_back(Text(f.value, Row::kValue));
  // "To" starts hidden; the reader's Range rule shows it once "Between" is read.
  if (f.to) rows.push_back(Text(f.to, Row::kTo, true));
  if (f.years) rows.push_back(Choice(b, f.years, Row::kYears, f.yearsList));
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    const bool oneSided = s.op == "LTEQ" || s.op == "GTEQ";
    // An operator without a caption, such as "NO" or an empty one, clears the Range row. The
    // dividend form then sets its own choice further down.
    SetChoice(&rows[0], operator_caption(s.op));
    // "BT" is accepted for the first value too, except in the returns form, whose Range list has
    // no "Between".
    if (f.rule == RangeForm::kCagr || oneSided ||
        (s.op == "BT" && f.rule != RangeForm::kReturns)) {
      SetText(rows, Row::kValue, Restored(s.value, f.restore));
    }
    if (s.op == "BT" && f.to && f.rule != RangeForm::kCagr)
      SetText(rows, Row::kTo, Restored(s.value2, f.restore));
    if (f.rule == RangeForm::kDividend && s.op == "NO") SetChoice(&rows[0], "Did not pay dividend");
    // A saved "3" becomes "3 Financial Years", which finds "3 Financial years" because case is
    // ignored. An empty year reads as 0, matches no choice and leaves the row empty.
    if (f.years) SetChoice(Find(rows, Row::kYears), financial_years_caption(std::atoi(s.year.c_str())));
  }
  return Finish(b, std::move(rows), true, f.divider);
}

// The moving-average templates: a type and a length, a caption line, and for
// the crossings a second type and length (`line` after the first pair).
struct AverageForm {
  const char* line;
  bool second;    // a second type and length after the line
  bool days;      // "For (days)" after the line
  const char* firstValue;  // the length's starting text
};

// Indexed by the template argument of BuildAverage, so the order is fixed by template_builders. No
// entry sets both flags, which matters because the second length and the days share one row id.
constexpr AverageForm kAverageForms[] = {
    {"cross above", true, false, ""},
    {"cross below", true, false, ""},
    {"cross below close price", false, false, ""},
    {"cross above close price", false, false, ""},
    {"above close price", false, true, "-"},
    {"below close price", false, true, ""},
};

// The first length is read and saved as x, and the second length or the number of days as y. The
// average types travel in the operator and in ma2, as the reader's rules for these rows write
// them.
template <int N>
std::optional<CriterionCategory> BuildAverage(CriterionBuild& b) {
  const AverageForm& f = kAverageForms[N];
  std::vector<Row> rows;
  rows.push_back(Choice(b, "Type", Row::kMaType1, 8));
  rows.push_back(Text("Value", Row::kParam1 + 1));
  rows.back().value = f.firstValue;
  rows.push_back(Line(f.line));
  if (f.second) {
    rows.push_back(Choice(b, "Type", Row::kMaType2, 8));
    rows.push_back(Text("Value", Row::kParam1 + 2));
  }
  if (f.days) rows.push_back(Text("For (days)", Row::kParam1 + 2));
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    const auto type = [](Row* row, const std::string& saved) {
      // The second type row exists only in the crossing forms, hence the null test. A type that
      // was not saved falls back to the first choice, "MA".
      if (row && !row->choices.empty())
        SetChoice(row, saved.empty() ? row->choices.front().first : saved);
    };
    type(Find(rows, Row::kMaType1), s.op);
    type(Find(rows, Row::kMaType2), s.ma2);
    // This also replaces a starting "-", even when the saved text is empty.
    SetText(rows, Row::kParam1 + 1, s.x);
    SetText(rows, Row::kParam1 + 2, s.y);
  }
  return Finish(b, std::move(rows), true);
}

// The indicator templates: text rows 1003 to 1006 (some in a nested group)
// and caption lines, restored from w, x, y and z by id.
struct IndicatorRow {
  const char* caption;
  int id;        // 0: a caption line
  bool nested;   // inside the nested group
};

// Unused places at the end of `rows` are zero-initialised, and their null caption ends the list.
struct IndicatorForm {
  const char* group;  // the nested group's caption, or null
  IndicatorRow rows[5];
};

// The ids decide which saved field a row gets, whatever order the rows are displayed in. In the
// MACD forms Short is 1005 and takes y, Long is 1004 and takes x, and N is 1006 and takes z. The
// position of an entry is again the template argument.
constexpr IndicatorForm kIndicatorForms[] = {
    /*0 fast_so_above*/
    {"FastSO", {{"N", 1003, true}, {"MA", 1004, true}, {"Above", 1005, false},
                {"For (days)", 1006, false}}},
    /*1 fast_so_below*/
    {"FastSO", {{"N", 1003, true}, {"MA", 1004, true}, {"Below", 1005, false},
                {"For (days)", 1006, false}}},
    /*2 macd_bullish*/
    {"MACD", {{"Short", 1005, true}, {"Long", 1004, true}, {"N", 1006, true},
              {"Diff crossed above Signal", 0, false}}},
    /*3 macd_bearish*/
    {"MACD", {{"Short", 1005, true}, {"Long", 1004, true}, {"N", 1006, true},
              {"Signal crossed above Diff", 0, false}}},
    /*4 rsi_overbought*/
    {nullptr, {{"RSI", 1004, false}, {"Above", 1005, false}, {"For (days)", 1006, false}}},
    /*5 rsi_oversold*/
    {nullptr, {{"RSI", 1004, false}, {"Below", 1005, false}, {"For (days)", 1006, false}}},
    /*6 cci_overbought*/
    {nullptr, {{"CCI", 1004, false}, {"Above", 1005, false}, {"For (days)", 1006, false}}},
    /*7 cci_oversold*/
    {nullptr, {{"CCI", 1004, false}, {"Below", 1005, false}, {"For (days)", 1006, false}}},
    /*8 adx_bullish*/
    {"ADX", {{"N", 1004, true}, {"MA", 1005, true}, {"+DI above -DI", 0, false}}},
    /*9 adx_bearish*/
    {"ADX", {{"N", 1004, true}, {"MA", 1005, true}, {"-DI above +DI", 0, false}}},
    /*10 adx_trend*/
    {"ADX", {{"N", 1003, true}, {"MA", 1004, true}, {"Above", 1005, false},
             {"For (days)", 1006, false}}},
    /*11 vol_spike*/
    {nullptr, {{"Volume (times)", 1005, false}, {"greater than", 0, false},
               {"Period (days)", 1006, false}}},
    /*12 vol_avg*/
    {nullptr, {{"Period (days)", 1004, false}, {"average volume greater than", 0, false},
               {"Value (lots)", 1005, false}}},
};

// Rows are sorted into the group and the top level as the table is read, and the group then goes
// in front whatever its place in the table.
template <int N>
std::optional<CriterionCategory> BuildIndicator(CriterionBuild& b) {
  const IndicatorForm& f = kIndicatorForms[N];
  std::vector<Row> rows;
  std::vector<Row> nested;
  for (const IndicatorRow& r : f.rows) {
    if (!r.caption) break;
    Row row = r.id ? Text(r.caption, r.id) : Line(r.caption);
    (r.nested ? nested : rows).push_back(std::move(row));
  }
  if (f.group) rows.insert(rows.begin(), Group(f.group, std::move(nested)));
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    const std::string* fields[] = {&s.w, &s.x, &s.y, &s.z};
    // All four ids are tried, and those the form lacks are skipped. The search enters the nested
    // group, so it makes no difference where a row sits.
    for (int id = Row::kParam1; id <= Row::kParam4; ++id)
      SetText(rows, id, *fields[id - Row::kParam1]);
  }
  return Finish(b, std::move(rows), false);
}

// There is nothing to edit: the single row is hidden and has no id. The category is marked for
// rereading even when the member does not come from a template.
std::optional<CriterionCategory> BuildCandlestick(CriterionBuild& b) {
  Row row = Text("", 0, true);
  row.kind = Kind::kChoice;
  auto category = Finish(b, {row}, true);
  category->plain = true;
  category->reread = true;
  return category;
}

// The price against its high or low: Range, two percentage choices (one
// hidden) and "of" the criterion's own period. Saved values come back
// crosswise (a template stores the pair exchanged for these operators).
template <bool High>
std::optional<CriterionCategory> BuildPriceTo(CriterionBuild& b) {
  // The two percentage rows have different ids because the reader converts them differently and
  // hides one of them by id.
  const int within = High ? Row::kHighWithin : Row::kLowWithin;
  const int other = High ? Row::kHighLessThan : Row::kLowMoreThan;
  std::vector<Row> rows;
  rows.push_back(Choice(b, "Range", High ? Row::kHighRange : Row::kLowRange, High ? 9 : 14, true));
  rows.push_back(Choice(b, "Percentage (%)", within, 0, true));
  // Starts hidden to agree with "Is within", the first entry of the Range list and its starting
  // choice.
  rows.push_back(Choice(b, "Percentage (%)", other, High ? 1 : 2, true, true));
  rows.push_back(Line("of " + b.config.FindCriterionForm(b.member.key).form_val));
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    // These are the operators the reader writes for "Is within": at least a share of the high, or
    // at most a multiple of the low.
    const bool isWithin = s.op == (High ? "GTEQ_SELECT" : "LTEQ_SELECT");
    SetChoice(&rows[0], found ? (isWithin ? "Is within" : (High ? "Less than" : "More than")) : "");
    if (found) rows[1].shown = isWithin, rows[2].shown = !isWithin;
    const double value = criterion_text_to_double(s.value);
    const double value2 = criterion_text_to_double(s.value2);
    // For the high, a saved 0.90 gives 1 - 0.90 and selects "10"; for the low, 1.05 gives 1.05 - 1
    // and selects "5". A missing value reads as 0 and leads to "100" or "-99", which the list does
    // not contain, so the row stays empty.
    SetChoice(&rows[1], found ? Percent(High ? 1 - value : value2 - 1) : "");
    SetChoice(&rows[2], found ? Percent(High ? value2 : value - 1) : "");
  }
  return Finish(b, std::move(rows), true);
}

std::optional<CriterionCategory> BuildYesNo(CriterionBuild& b) {
  std::vector<Row> rows{Choice(b, "Value", Row::kYesNo, 10)};
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    // The working texts are filled directly as well, so they hold the saved pair before any row is
    // read. A template without the criterion empties them.
    b.texts.value1 = s.value;
    b.texts.comparison = s.op;
    SetChoice(&rows[0], !found ? "" : s.op == "EQ" ? "Yes" : "No");
  }
  return Finish(b, std::move(rows), true);
}

std::optional<CriterionCategory> BuildComponentCategory(CriterionBuild& b) {
  std::vector<Row> rows{Choice(b, "Value", Row::kSgxCategory, 12),
                        Choice(b, "Value", Row::kBursaCategory, 13, false, true)};
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    b.texts.value1 = s.value;
    // What is saved is the second-level code, while the rows offer first-level names, so the code
    // is looked up backwards in both sets. A name is taken only if it is the single result, and
    // the first set has precedence.
    const auto sgx = b.config.GetCategoryFirstBySecond(ScreenerConfig::kSgx, s.value);
    const auto bursa = b.config.GetCategoryFirstBySecond(ScreenerConfig::kBursa, s.value);
    if (found && sgx.size() == 1) {
      SetChoice(&rows[0], sgx.front());
      rows[1].shown = false;
    } else if (found && bursa.size() == 1) {
      SetChoice(&rows[1], bursa.front());
      rows[0].shown = false;
    }
  }
  return Finish(b, std::move(rows), true);
}

// Buy and Sell come back from value and value2, the fields the reader writes them to. The caption
// line states the limits that the reader enforces.
std::optional<CriterionCategory> BuildRangeSlider(CriterionBuild& b) {
  std::vector<Row> rows{Text("Buy (>=)", Row::kBuy), Text("Sell (<=)", Row::kSell),
                        Line("(1.00 <= value <= 3.00)")};
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    rows[0].value = s.value;
    rows[1].value = s.value2;
  }
  return Finish(b, std::move(rows), true);
}

// A stream's default format keeps six significant digits and drops trailing zeros, so 0.15 gives
// "0.15" and 2.0 gives "2".
std::string NumberText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A custom indicator: one row for each declared parameter of the formula the
// key names, starting at the formula's values.
std::optional<CriterionCategory> BuildCustomIndicator(CriterionBuild& b) {
  // Without a formula library, or with a key it does not know, there is no category at all.
  // Callers have to expect the empty result, all the more since this builder also serves unknown
  // template names.
  if (!b.formulas) return std::nullopt;
  const std::shared_ptr<ScriptFormula> formula = b.formulas->CreateFormula(b.member.key);
  if (!formula) return std::nullopt;
  CriterionCategory category;
  category.caption = formula->GetDescription();
  // A hidden row without an id takes the first place, so parameter number i sits at row i + 1.
  Row first = Text("", 0, true);
  first.kind = Kind::kChoice;
  category.rows.push_back(first);
  for (const FormulaParam& param : formula->GetParameters()) {
    // The default is put in before the formula is asked for its current value.
    ParameterValue current{param.name, param.defaultValue};
    formula->GetParameter(current);
    // All parameter rows share one id; only the caption and the order tell them apart when they
    // are read.
    Row row = Text(param.name, Row::kScriptParam);
    if (param.type == FormulaParam::kInteger) {
      // `decimal` is also set for whole numbers, because the reader uses it to mark the saved
      // parameter as a number.
      row.kind = Kind::kSpin, row.decimal = true;
      row.minimum = to_double(param.minimum), row.maximum = to_double(param.maximum);
      row.value = std::to_string(to_int(current.value));
    } else if (param.type == FormulaParam::kDouble) {
      row.kind = Kind::kDecimal, row.decimal = true;
      row.value = NumberText(to_double(current.value));
    } else if (param.type == FormulaParam::kText) {
      row.value = to_text(current.value);
      if (!param.options.empty()) {
        row.kind = Kind::kList;
        int n = 0;
        for (const auto& option : param.options) row.choices.emplace_back(option, ++n);
      }
    } else {
      // A parameter of another type gets no row, so it is not saved either.
      continue;
    }
    category.rows.push_back(std::move(row));
  }
  if (b.member.fromTemplate) {
    bool found = false;
    const TemplateCriterion s = Saved(b, found);
    // Saved parameters are matched by position alone, so they are used only when their number fits
    // the rows after the first. Otherwise the rows keep the formula's values.
    if (s.params.size() + 1 == category.rows.size()) {
      for (std::size_t i = 0; i < s.params.size(); ++i) {
        // The value is what follows the last colon, so "1:Period:14" gives "14". A text without a
        // colon is taken whole.
        const std::size_t colon = s.params[i].rfind(':');
        category.rows[i + 1].value =
            colon == std::string::npos ? s.params[i] : s.params[i].substr(colon + 1);
      }
    }
  }
  category.reread = true;
  return category;
}

}  // namespace

// The table is built on the first call and lives until the program ends. Its string views refer to
// literals, which last as long. Two keys share BuildRange<5>, as their rows are the same.
const std::vector<std::pair<std::string_view, CriterionBuilder>>& template_builders() {
  static const std::vector<std::pair<std::string_view, CriterionBuilder>> builders{
      {"tmpl_value_for_years", BuildRange<0>},
      {"tmpl_times_for_years", BuildRange<1>},
      {"tmpl_times_for_now", BuildRange<2>},
      {"tmpl_perc_for_years_returns", BuildRange<3>},
      {"tmpl_perc_for_years_div", BuildRange<4>},
      {"tmpl_perc_growth_for_years", BuildRange<5>},
      {"tmpl_perc_for_years", BuildRange<5>},
      {"tmpl_perc_for_now", BuildRange<6>},
      {"tmpl_perc_for_years_cagr", BuildRange<7>},
      {"tmpl_ta_ma_cross_above", BuildAverage<0>},
      {"tmpl_ta_ma_cross_below", BuildAverage<1>},
      {"tmpl_ta_ma_bullish_price", BuildAverage<2>},
      {"tmpl_ta_ma_bearish_price", BuildAverage<3>},
      {"tmpl_ta_ma_above_close", BuildAverage<4>},
      {"tmpl_ta_ma_below_close", BuildAverage<5>},
      {"tmpl_ta_fast_so_above", BuildIndicator<0>},
      {"tmpl_ta_fast_so_below", BuildIndicator<1>},
      {"tmpl_ta_macd_bullish", BuildIndicator<2>},
      {"tmpl_ta_macd_bearish", BuildIndicator<3>},
      {"tmpl_ta_rsi_overbought", BuildIndicator<4>},
      {"tmpl_ta_rsi_oversold", BuildIndicator<5>},
      {"tmpl_ta_cci_overbought", BuildIndicator<6>},
      {"tmpl_ta_cci_oversold", BuildIndicator<7>},
      {"tmpl_ta_adx_bullish", BuildIndicator<8>},
      {"tmpl_ta_adx_bearish", BuildIndicator<9>},
      {"tmpl_ta_adx_trend", BuildIndicator<10>},
      {"tmpl_ta_vol_spike", BuildIndicator<11>},
      {"tmpl_ta_vol_avg", BuildIndicator<12>},
      {"tmpl_ta_candlestick", BuildCandlestick},
      {"tmpl_value_range", BuildRange<8>},
      {"tmpl_price_to_high", BuildPriceTo<true>},
      {"tmpl_price_to_low", BuildPriceTo<false>},
      {"tmpl_yes_no", BuildYesNo},
      {"tmpl_component_category", BuildComponentCategory},
      {"tmpl_range_slider", BuildRangeSlider},
      {"tmpl_value_range_perc_display", BuildRange<9>},
      {"tmpl_estimates_times_for_years", BuildRange<10>},
      {"tmpl_estimates_perc_growth_for_years", BuildRange<11>},
      {"tmpl_custom_indicators", BuildCustomIndicator},
  };
  return builders;
}

// The result is never null. A name missing from the table is treated as a custom indicator, and
// that builder returns nothing if the key has no formula.
CriterionBuilder find_template_builder(std::string_view template_key) {
  for (const auto& [key, builder] : template_builders())
    if (key == template_key) return builder;
  return BuildCustomIndicator;
}

std::optional<CriterionCategory> BuildCriterionCategory(CriterionBuild& build) {
  return find_template_builder(build.config.GetCriterionFormTemplate(build.member.key))(build);
}

// Choices are appended to what the row already has, so it should be called on a row without any.
// An unknown list number adds nothing.
void fill_choice_list(int list, CriterionRow& row, const ScreenerConfig& config) {
  // Each text gets its position, counted from 1, as its number. For the year choices the reader
  // saves this number as the year, so "2 Financial years" in list 11 has to be second.
  const auto add = [&row](std::vector<std::string> texts) {
    int n = 0;
    for (auto& text : texts) row.choices.emplace_back(std::move(text), ++n);
  };
  // For year lists with gaps, where the position would be wrong: "5 Financial Years" is second in
  // list 7 but has to give 5.
  const auto numbered = [&row](std::initializer_list<std::pair<const char*, int>> choices) {
    for (const auto& [text, n] : choices) row.choices.emplace_back(text, n);
  };
  switch (list) {
    case 0:
      for (int n = 1; n <= 10; ++n) row.choices.emplace_back(std::to_string(n * 5), n);
      break;
    case 1:
      add({"10", "15", "20", "25", "30", "35", "40", "45", "50", "60", "70"});
      break;
    case 2:
      add({"25", "50", "75", "100", "125", "150", "200", "250", "300", "400"});
      break;
    // The reader compares these texts literally, so a changed wording here would leave its Range
    // rule without effect.
    case 3:
      add({"More than", "Less than", "Between"});
      break;
    case 4:
      for (int n = 1; n <= 5; ++n) row.choices.emplace_back(financial_years_caption(n), n);
      break;
    case 5:
      add({"More than", "Less than", "Between", "Did not pay dividend"});
      break;
    case 6:
      add({"More than", "Less than"});
      break;
    case 7:
      numbered({{"3 Financial Years", 3}, {"5 Financial Years", 5}});
      break;
    case 8:
      add({"MA", "WMA", "EMA"});
      break;
    case 9:
      add({"Is within", "Less than"});
      break;
    case 10:
      add({"Yes", "No"});
      break;
    case 11:
      add({"1 Financial year", "2 Financial years", "3 Financial years"});
      break;
    case 12:
      add(config.GetCategoryFirsts(ScreenerConfig::kSgx));
      break;
    case 13:
      add(config.GetCategoryFirsts(ScreenerConfig::kBursa));
      break;
    case 14:
      add({"Is within", "More than"});
      break;
    case 15:
      numbered({{"1 Financial year", 1}, {"3 Financial years", 3}, {"5 Financial years", 5}});
      break;
    default:
      break;
  }
}

// The reverse of the reader's Range rule for the three operators that have a caption; others give
// an empty text.
std::string operator_caption(const std::string& op) {
  if (op == "LTEQ") return "Less than";
  if (op == "GTEQ") return "More than";
  if (op == "BT") return "Between";
  return {};
}

std::string financial_years_caption(int n) {
  return std::to_string(n) + " Financial " + (n == 1 ? "Year" : "Years");
}

// Rows at the top level count only when they hold a value, but direct children count whether
// filled or not. A FastSO form with its two nested rows and both outer rows filled gives 2 + 2 =
// 4. A hidden row with a value counts as well.
int criterion_form_kind(const std::vector<CriterionRow>& rows) {
  int count = 0;
  for (const auto& row : rows) {
    if (row.kind != Kind::kCaptionLine && !row.value.empty()) ++count;
    count += static_cast<int>(row.children.size());
  }
  return count;
}

bool is_percentage_template(std::string_view form_template) {
  static constexpr std::string_view kPercentages[] = {
      "tmpl_perc_for_years_div",  "tmpl_perc_growth_for_years",
      "tmpl_perc_for_years",      "tmpl_perc_for_now",
      "tmpl_perc_for_years_cagr", "tmpl_estimates_perc_growth_for_years",
      "tmpl_perc_for_years_returns"};
  return std::find(std::begin(kPercentages), std::end(kPercentages), form_template) !=
         std::end(kPercentages);
}

// An empty text stays empty, because converting it would produce "0" and make an unset value look
// set. "15" becomes "0.15".
std::string percent_to_fraction(const std::string& text) {
  if (text.empty()) return text;
  return NumberText(criterion_text_to_double(text) / 100);
}

// The returned function keeps a reference to the library, so the library has to outlive it.
IndicatorScriptLookup library_script_lookup(FormulaLibrary& library) {
  return [&library](const std::string& key) -> std::optional<std::string> {
    const std::shared_ptr<ScriptFormula> formula = library.CreateFormula(key);
    if (!formula) return std::nullopt;
    return formula->GetScriptText();
  };
}

CriterionReadResult ReadCriterionCategory(const ScreenerConfig& config, CriteriaObject& member,
                                          std::vector<CriterionRow>& rows,
                                          const CriterionRow* changed,
                                          CriterionWorkingTexts& texts,
                                          const CriterionMessage& message,
                                          const IndicatorScriptLookup& scripts) {
  CriterionReadResult result;
  std::vector<std::string> kinds;
  // The first definition with the member's key supplies the validation kinds. If there is none,
  // the list stays empty and any text passes the kind checks.
  for (const auto& definition : config.GetCriteriaDefinitions())
    if (definition.key == member.key) {
      kinds = definition.validation;
      break;
    }
  // The changed row as it sits in `rows` (the reader empties only its texts).
  Row* edited = nullptr;
  // `changed` is const, so its row is searched for by address to get a writable pointer. A pointer
  // that is not into `rows` leaves `edited` null, and no row text is emptied.
  if (changed) {
    const std::function<void(std::vector<Row>&)> walk = [&](std::vector<Row>& list) {
      for (auto& row : list) {
        if (&row == changed) edited = &row;
        walk(row.children);
      }
    };
    walk(rows);
  }
  CriterionReader reader(texts, message, &config);
  // Limited to typed rows with ids 1001 to 1006, Buy, Sell and "To". A choice such as the Range
  // row has to be left out, since its words would fail the number check.
  const bool checked = edited && edited->kind == Kind::kText &&
                       ((edited->id >= Row::kValue && edited->id <= Row::kParam4) ||
                        edited->id == Row::kBuy || edited->id == Row::kSell ||
                        edited->id == Row::kTo);
  // Checking the row itself before the full read means the user sees one message: the reader then
  // finds an empty text, which passes. It also clears the bad input from the row and not just from
  // the working texts.
  if (checked && !reader.CheckValueKinds(kinds, edited->value)) edited->value.clear();
  TemplateCriterion values;
  reader.ReadItems(changed, rows, kinds, values);
  result.resize = reader.resize_requested();
  // An empty working text after the read means the value was refused or was empty already, so the
  // row is emptied to match. This has to wait until ReadItems has compared the values.
  if (edited) {
    // The range checks of these rows refuse the value itself.
    const std::string* kept = edited->id == Row::kTo     ? &texts.value2
                              : edited->id == Row::kBuy  ? &texts.value1
                              : edited->id == Row::kSell ? &texts.sellValue
                                                         : nullptr;
    if (kept && kept->empty()) edited->value.clear();
  }
  const CriterionForm form = config.FindCriterionForm(member.key);
  member.xml = BuildCriterionXml(texts, form, member.key, scripts);
  result.xml = member.xml;
  // With no XML the values are left at their defaults, but the resize request is still returned
  // and the member's old XML has already been replaced.
  if (result.xml.empty()) return result;
  values.key = member.key;
  values.operator_form = member.loaded;
  values.params = texts.scriptParams;
  // Only the values to be saved are scaled; the XML was written before this from the texts as
  // typed. An entered "15" is saved as "0.15" and shown as "15.000" when restored.
  if (is_percentage_template(form.form_tmpl)) {
    values.value = percent_to_fraction(values.value);
    values.value2 = percent_to_fraction(values.value2);
  }
  values.form_kind = criterion_form_kind(rows);
  result.values = std::move(values);
  return result;
}
