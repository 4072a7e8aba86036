/*
 * Turns a criterion's rows into two results in one pass: the working texts, which outlive a read,
 * and the template criterion handed in by the caller. The rows are taken depth first and each gets
 * the rule its id selects, so order matters: a Range row has to come before the value rows it
 * shows or hides, and a first value before the second value compared with it. A refused value is
 * reported through the message callback and its text is emptied. The rules change shown flags but
 * never add or remove rows, because the walk holds references into the vectors.
 */
#include "qv_orbisk/scanner/criterion_rows.h"

#include <cctype>
#include <cstdlib>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/scanner/screener_config.h"

namespace {

// One number as a whole: [-]digits[.digits] or [-].digits.
bool IsNumber(const std::string& text) {
  // The text has to match from end to end, so a blank, a "+", an exponent or a second point
  // refuses it. At least one digit is required: "-" and "." fail, while ".5" and "5." pass.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // isdigit is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

void Walk(std::vector<CriterionRow>& rows, const std::function<void(CriterionRow&)>& visit) {
  for (auto& row : rows) {
    visit(row);
    Walk(row.children, visit);
  }
}

std::string TwoDecimals(double value) { return format_number(value, 2); }

}  // namespace

double criterion_text_to_double(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

bool check_number_input(std::string& text, bool whole_number, bool positive,
                        const CriterionMessage& message) {
  // Calling an empty std::function throws, so the callback is tested before use.
  const auto fail = [&](const char* why) {
    if (message) message(why);
    text.clear();
    return false;
  };
  if (text.empty()) return true;
  if (!IsNumber(text)) return fail("Please input a number!");
  if (whole_number && text.find('.') != std::string::npos)
    return fail("Please input a whole number!");
  // Only the sign is looked at, so "0" passes as positive and "-0" does not.
  if (positive && text.find('-') != std::string::npos)
    return fail(whole_number ? "Please input a positive whole number!"
                             : "Please input a positive number!");
  return true;
}

bool CriterionReader::CheckValueKinds(const std::vector<std::string>& kinds,
                                      std::string& text) const {
  // An unknown kind leaves ok true and is passed over. The loop has to stop at the first failure:
  // that check has emptied the text, and an empty text would pass the kinds that follow.
  for (const auto& kind : kinds) {
    bool ok = true;
    if (kind == "positiveInteger")
      ok = check_number_input(text, true, true, message_);
    else if (kind == "integer")
      ok = check_number_input(text, true, false, message_);
    else if (kind == "positiveFloat")
      ok = check_number_input(text, false, true, message_);
    else if (kind == "float")
      ok = check_number_input(text, false, false, message_);
    if (!ok) return false;
  }
  return true;
}

void CriterionReader::Show(std::vector<CriterionRow>& category, int id, bool shown) {
  Walk(category, [&](CriterionRow& row) {
    if (row.id == id) row.shown = shown;
  });
}

void CriterionReader::ReadItems(const CriterionRow* changed, std::vector<CriterionRow>& rows,
                                const std::vector<std::string>& kinds, TemplateCriterion& values) {
  // Only the script parameters are dropped here, since their rule appends. The other texts keep
  // what the last read left until a rule replaces them.
  resize_requested_ = false;
  texts_.scriptParams.clear();
  std::function<void(std::vector<CriterionRow>&)> walk = [&](std::vector<CriterionRow>& list) {
    for (auto& row : list) {
      ReadRow(changed, row, rows, kinds, values);
      walk(row.children);
    }
  };
  walk(rows);
}

void CriterionReader::ReadRow(const CriterionRow* changed, CriterionRow& row,
                              std::vector<CriterionRow>& category,
                              const std::vector<std::string>& kinds, TemplateCriterion& values) {
  auto& t = texts_;
  const std::string& text = row.value;
  const auto say = [&](const char* why) {
    if (message_) message_(why);
  };
  switch (row.id) {
    case CriterionRow::kRange:
      if (text == "Between") {
        t.comparison = "between", t.between = true, values.op = "BT";
        Show(category, CriterionRow::kTo, true);
        // Puts back the remembered "To" value for the time being; a "To" row further down still
        // overwrites it with its own text.
        t.value2 = t.lastValue2;
        Show(category, CriterionRow::kValue, true);
      } else if (text == "More than" || text == "Less than") {
        t.between = false;
        t.comparison = text == "More than" ? "GTEQ" : "LTEQ";
        values.op = t.comparison;
        Show(category, CriterionRow::kTo, false);
        t.value2.clear();
        Show(category, CriterionRow::kValue, true);
      } else if (text == "Did not pay dividend") {
        // The fixed "0" survives because the Value row is hidden in the same step and its rule
        // skips hidden rows. values.value is not written in this case.
        t.between = false, t.comparison = "EQ", t.value2.clear(), t.value1 = "0", values.op = "NO";
        Show(category, CriterionRow::kTo, false);
        Show(category, CriterionRow::kValue, false);
      }
      resize_requested_ = true;
      break;
    case CriterionRow::kValue:
      if (!row.shown) break;
      t.value1 = text;
      // The result can be ignored: a failed check has emptied the text, so the template value
      // becomes empty too.
      CheckValueKinds(kinds, t.value1);
      values.value = t.value1;
      break;
    case CriterionRow::kSecondValue:
      t.sellValue = text;
      CheckValueKinds(kinds, t.sellValue);
      break;
    case CriterionRow::kParam1:
    case CriterionRow::kParam1 + 1:
    case CriterionRow::kParam1 + 2:
    case CriterionRow::kParam4: {
      // The four ids are consecutive and serve as an index. Id 1005 gives i = 2, so the text goes
      // to param3 and y.
      std::string* params[] = {&t.param1, &t.param2, &t.param3, &t.param4};
      std::string* fields[] = {&values.w, &values.x, &values.y, &values.z};
      const int i = row.id - CriterionRow::kParam1;
      *params[i] = text;
      CheckValueKinds(kinds, *params[i]);
      *fields[i] = *params[i];
      break;
    }
    case CriterionRow::kBuy:
    case CriterionRow::kSell: {
      const bool buy = row.id == CriterionRow::kBuy;
      std::string& own = buy ? t.value1 : t.sellValue;
      own = text;
      // An empty or malformed text leaves the operator and the template value as they were.
      if (own.empty() || !CheckValueKinds(kinds, own)) break;
      const double n = criterion_text_to_double(own);
      if (n > 3 || n < 1) {
        say("The value should between 1 and 3!");
        own.clear();
      } else if (!buy && !t.value1.empty() && criterion_text_to_double(t.value1) > n) {
        // Equal values pass. With Buy "2.5" and Sell "1.5" the Sell text is emptied, which relies
        // on the Buy row having been read first.
        say("Sell value > Buy value!");
        own.clear();
      }
      (buy ? values.value : values.value2) = TwoDecimals(n);
      values.op = "BT";
      break;
    }
    case CriterionRow::kTo:
      t.value2 = text;
      // The comparison runs only for the row the user edited, so changing another row does not
      // raise a message about this one.
      if (row.shown && changed && changed->id == row.id) {
        CheckValueKinds(kinds, t.value2);
        if (!t.value1.empty() && !t.value2.empty() &&
            criterion_text_to_double(t.value1) > criterion_text_to_double(t.value2)) {
          say("Value of input 1 should be smaller than value of input 2!");
          t.value2.clear();
        }
      }
      t.lastValue2 = t.value2;
      values.value2 = t.value2;
      break;
    case CriterionRow::kYears:
      // A text that matches no choice leaves the years of an earlier read in place, and those are
      // then written to the template.
      for (const auto& [choice, number] : row.choices)
        if (choice == text) t.years = std::to_string(number);
      if (!t.years.empty()) values.year = t.years;
      break;
    case CriterionRow::kLowWithin:
    case CriterionRow::kLowMoreThan:
    case CriterionRow::kHighWithin:
    case CriterionRow::kHighLessThan: {
      // A percentage becomes a factor of the high or low: "10" within the high gives 0.90, "5"
      // within the low gives 1.05, and "40" below the high gives 0.40.
      const double p = criterion_text_to_double(text) / 100;
      std::string* field = nullptr;
      if (row.id == CriterionRow::kLowWithin) field = &values.value, *field = TwoDecimals(p + 1);
      if (row.id == CriterionRow::kLowMoreThan) field = &values.value2, *field = TwoDecimals(p + 1);
      if (row.id == CriterionRow::kHighWithin) field = &values.value2, *field = TwoDecimals(1 - p);
      if (row.id == CriterionRow::kHighLessThan) field = &values.value, *field = TwoDecimals(p);
      // Both percentage rows write their template field, but only the visible one may supply
      // value1.
      if (row.shown) t.value1 = *field;
      break;
    }
    case CriterionRow::kMaType1:
      t.maType1 = text, values.op = t.maType1;
      break;
    case CriterionRow::kMaType2:
      t.maType2 = text, values.ma2 = t.maType2;
      break;
    case CriterionRow::kHighRange:
    case CriterionRow::kLowRange: {
      const bool high = row.id == CriterionRow::kHighRange;
      const bool within = text == "Is within";
      if (!within && text != (high ? "Less than" : "More than")) break;
      // "Is within" means at least a share of the high but at most a multiple of the low, so the
      // same choice gives opposite operators for the two.
      t.comparison = within == high ? "GTEQ" : "LTEQ";
      values.op = t.comparison + "_SELECT";
      const int hidden = high ? (within ? CriterionRow::kHighLessThan : CriterionRow::kHighWithin)
                              : (within ? CriterionRow::kLowMoreThan : CriterionRow::kLowWithin);
      // This shows every row of the category except the one hidden, including rows in nested
      // groups.
      Walk(category, [&](CriterionRow& r) { r.shown = r.id != hidden; });
      resize_requested_ = true;
      break;
    }
    case CriterionRow::kYesNo:
      t.value1 = text;
      t.comparison = text == "Yes" ? "EQ" : "NEQ";
      values.op = t.comparison, values.value = t.value1;
      break;
    case CriterionRow::kSgxCategory:
    case CriterionRow::kBursaCategory: {
      if (!row.shown || !config_) break;
      const auto codes = config_->GetCategorySecondByFirst(
          row.id == CriterionRow::kSgxCategory ? ScreenerConfig::kSgx : ScreenerConfig::kBursa,
          text);
      // The name has to lead to exactly one code; with none or several, the earlier value and
      // comparison stay.
      if (codes.size() != 1) break;
      t.value1 = codes.front(), t.comparison = "EQ", values.value = t.value1;
      break;
    }
    case CriterionRow::kScriptParam:
      // The parts are number flag, caption and value, as in "1:Period:14" for a number row and
      // "2:Price:Close" for the others.
      t.scriptParams.push_back(std::string(row.decimal ? "1" : "2") + ":" + row.caption + ":" +
                               text);
      break;
    default:
      break;
  }
}
