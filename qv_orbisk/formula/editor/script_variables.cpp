/*
 * Turns script parameters into rows of seven texts and back, and applies the user's entries to
 * those rows in between. LoadRows fills the rows when the model is built, Add, Delete, Move and
 * Edit change them, and CollectVariables reads them out again, so the texts are the only state.
 * Edit is strict and refuses a value that is not a number, while CollectVariables is lenient and
 * takes what it can read, since rows can hold values that never went through Edit. An enum has no
 * type code of its own: it is a text parameter that has options.
 */
#include "qv_orbisk/formula/editor/script_variables.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/text_case.h"

namespace formula_editor {
namespace {

// Cuts at commas and drops the empty pieces, so ",Minute,,Hour," gives "Minute" and "Hour". Blanks
// are kept, which leaves "Weighted Close" in one piece.
std::vector<std::string> SplitOptions(const std::string& text) {
  std::vector<std::string> options;
  std::size_t start = 0;
  // After a comma at the very end start equals the size; find then reports no comma, the piece is
  // empty and the loop ends at the break.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) options.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return options;
}

// Writes a comma after each option, then cuts the commas at both ends: "Open" and "Close" give
// "Open,Close," and then "Open,Close". An empty option in the middle leaves two commas in a row,
// which SplitOptions skips.
std::string JoinOptions(const std::vector<std::string>& options) {
  std::string text;
  for (const std::string& option : options) text += option + ",";
  const std::size_t first = text.find_first_not_of(',');
  // No options, or empty ones only: there is nothing but commas to cut.
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(',');
  return text.substr(first, last - first + 1);
}

std::string IntegerText(const FormulaValue& value) { return std::to_string(to_int(value)); }

// A decimal integer from the start of the text, blanks skipped; 0 when none
// can be read.
int LeadingInteger(const std::string& text) {
  // strtol sets errno only on failure, so an old ERANGE would otherwise be taken for one of this
  // call.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // A long may be wider than an int, so both limits are tested: 99999999999 gives INT_MAX whether
  // it overflows the long or only the int.
  if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return value < 0 ? INT_MIN : INT_MAX;
  return static_cast<int>(value);
}

// The whole text (blanks around it aside) is one decimal integer.
bool IsWholeNumber(const std::string& text) {
  const std::string number(qv2::trim_blanks(text));
  const char* begin = number.data();
  const char* end = begin + number.size();
  // from_chars accepts neither blanks nor a plus sign, so both are taken off first.
  if (begin != end && *begin == '+') ++begin;
  int value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // stop must reach the end, which refuses "12ab" and "1.5"; a number beyond the int range comes
  // back as an error.
  return begin != end && error == std::errc() && stop == end;
}

// The whole text is one finite decimal number ("1.5e2" is 150); no
// hexadecimal, infinity or NaN.
bool IsDecimalNumber(const std::string& text) {
  const std::string number(qv2::trim_blanks(text));
  // strtod would also read "0x10", "inf" and "nan"; letting only these characters through keeps
  // them out.
  if (number.empty() || number.find_first_not_of("0123456789.eE+-") != std::string::npos)
    return false;
  char* stop = nullptr;
  errno = 0;
  const double value = std::strtod(number.c_str(), &stop);
  // "1e" stops before its end and is refused, and 1e400 is out of range.
  return stop == number.c_str() + number.size() && errno != ERANGE && std::isfinite(value);
}

const char* ValueCellName(int cell) {
  switch (cell) {
    case kVarDefault:
      return "default";
    case kVarMin:
      return "minimum";
    default:
      return "maximum";
  }
}

}  // namespace

// Built on the first call and kept, so the returned reference stays good for the rest of the
// program.
const std::vector<std::string>& variable_type_choices() {
  static const std::vector<std::string> choices{kVarTypeString, kVarTypeDouble, kVarTypeInteger,
                                                kVarTypeEnum};
  return choices;
}

const std::vector<std::string>& variable_option_choices() {
  static const std::vector<std::string> choices{kPriceFieldOptions, kPeriodOptions};
  return choices;
}

VariableRows LoadRows(const FormulaParams& params) {
  VariableRows rows;
  rows.reserve(params.size());
  for (const FormulaParam& param : params) {
    // The cells start empty and stay so where nothing below fills them, such as the type of a
    // parameter with an unknown type code and no options.
    VariableRow row;
    row[kVarName] = param.name;
    row[kVarDescription] = param.description;
    switch (param.type) {
      case FormulaParam::kInteger:
        row[kVarDefault] = IntegerText(param.defaultValue);
        row[kVarMin] = IntegerText(param.minimum);
        row[kVarMax] = IntegerText(param.maximum);
        row[kVarType] = kVarTypeInteger;
        break;
      case FormulaParam::kDouble:
        // The row keeps three decimals, so finer digits are gone once the rows are collected
        // again.
        row[kVarDefault] = format_number(to_double(param.defaultValue), 3, false, false);
        row[kVarMin] = format_number(to_double(param.minimum), 3, false, false);
        row[kVarMax] = format_number(to_double(param.maximum), 3, false, false);
        row[kVarType] = kVarTypeDouble;
        break;
      case FormulaParam::kText:
        row[kVarDefault] = to_text(param.defaultValue);
        row[kVarMin] = to_text(param.minimum);
        row[kVarMax] = to_text(param.maximum);
        row[kVarType] = kVarTypeString;
        break;
      default:
        break;
    }
    // Has to follow the switch, because it replaces the type and, for a text default, the default.
    // The minimum and maximum keep what the type code gave them.
    if (!param.options.empty()) {
      row[kVarOptions] = JoinOptions(param.options);
      row[kVarType] = kVarTypeEnum;
      // The chosen option, whatever the type code says.
      if (value_kind(param.defaultValue) == kTextKind)
        row[kVarDefault] = to_text(param.defaultValue);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

FormulaParams CollectVariables(const VariableRows& rows) {
  FormulaParams params;
  params.reserve(rows.size());
  for (const VariableRow& row : rows) {
    // Starts as text; a row with an unknown type keeps that and the parameter's initial values,
    // and its number cells are not read.
    FormulaParam param(row[kVarName], FormulaParam::kText);
    const std::string& type = row[kVarType];
    if (type == kVarTypeString || type == kVarTypeEnum) {
      param.minimum = std::string("0");
      param.maximum = std::string("0");
      param.defaultValue = row[kVarDefault];
      // Options go to enum rows only: LoadRows shows a parameter that has options as an enum, so a
      // string row given some would come back as another type.
      if (type == kVarTypeEnum) param.options = SplitOptions(row[kVarOptions]);
    } else if (type == kVarTypeDouble) {
      param.type = FormulaParam::kDouble;
      param.maximum = cstring_to_double(row[kVarMax]);
      param.minimum = cstring_to_double(row[kVarMin]);
      param.defaultValue = cstring_to_double(row[kVarDefault]);
    } else if (type == kVarTypeInteger) {
      param.type = FormulaParam::kInteger;
      param.maximum = LeadingInteger(row[kVarMax]);
      param.minimum = LeadingInteger(row[kVarMin]);
      param.defaultValue = LeadingInteger(row[kVarDefault]);
    }
    param.description = row[kVarDescription];
    params.push_back(std::move(param));
  }
  return params;
}

ScriptVariablesModel::ScriptVariablesModel(const FormulaParams& params) : rows_(LoadRows(params)) {}

std::size_t ScriptVariablesModel::Add() {
  VariableRow row;
  // Numbered by the count and not by the names in use: with three rows and one of them deleted,
  // the next is "In3" again.
  row[kVarName] = "In" + std::to_string(rows_.size() + 1);
  row[kVarDefault] = "10";
  row[kVarMin] = "0";
  row[kVarMax] = "10000";
  row[kVarType] = kVarTypeInteger;
  rows_.push_back(std::move(row));
  return rows_.size() - 1;
}

bool ScriptVariablesModel::Delete(std::size_t row) {
  if (row >= rows_.size()) return false;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  return true;
}

// The row is signed so that -1 can stand for no selection. With no rows last is -1 and each call
// returns -1.
int ScriptVariablesModel::Move(int row, bool up) {
  const int last = static_cast<int>(rows_.size()) - 1;
  if (row < 0 || row > last) return -1;
  // Held within the rows: of three rows, moving row 2 down gives min(3, 2) = 2, the row itself.
  const int target = up ? std::max(row - 1, 0) : std::min(row + 1, last);
  if (target != row)
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(target)]);
  return target;
}

// Works on a copy of the row and puts it back at the end, so a refusal halfway leaves the row as
// it was.
ScriptVariablesModel::EditResult ScriptVariablesModel::Edit(std::size_t row, int cell,
                                                            const std::string& text) {
  // An empty result means ignored: nothing changed and nothing to tell the user, unlike a refusal,
  // which has a message.
  if (row >= rows_.size() || cell < 0 || cell >= kVarCellCount) return {};
  if (!IsEditable(row, cell) || rows_[row][static_cast<std::size_t>(cell)] == text) return {};
  VariableRow edited = rows_[row];
  // Refers into the copy, so it is the old type only until the entry is written below. String and
  // enum values are not checked.
  const std::string& type = edited[kVarType];
  if (cell == kVarDefault || cell == kVarMin || cell == kVarMax) {
    const bool integer = type == kVarTypeInteger;
    if ((integer && !IsWholeNumber(text)) || (type == kVarTypeDouble && !IsDecimalNumber(text)))
      return {false, std::string("The ") + ValueCellName(cell) + " of \"" + edited[kVarName] +
                         "\" must be " + (integer ? "a whole number." : "a number.")};
  }
  // Kept as typed, blanks included; the number is read when the rows are collected.
  edited[static_cast<std::size_t>(cell)] = text;
  // The old values may not suit the new type, so default, limits and options are all set anew.
  if (cell == kVarType) {
    if (text == kVarTypeString) {
      edited[kVarDefault].clear();
      edited[kVarMin] = "0";
      edited[kVarMax] = "0";
      edited[kVarOptions].clear();
    } else if (text == kVarTypeEnum) {
      edited[kVarMin] = "0";
      edited[kVarMax] = "0";
      edited[kVarOptions] = kPriceFieldOptions;
      edited[kVarDefault] = "Open";
    } else {
      edited[kVarDefault] = "10";
      edited[kVarMin] = "0";
      edited[kVarMax] = "10000";
      edited[kVarOptions].clear();
    }
  } else if (cell == kVarOptions) {
    // The old default belongs to the other list, so the first option of the new one takes its
    // place. Any text but the price fields counts as periods, as in CellChoices.
    edited[kVarDefault] = text == kPriceFieldOptions ? "Open" : "Minute";
  }
  rows_[row] = std::move(edited);
  return {true, {}};
}

bool ScriptVariablesModel::IsEditable(std::size_t row, int cell) const {
  if (row >= rows_.size()) return false;
  const bool isEnum = rows_[row][kVarType] == kVarTypeEnum;
  if (cell == kVarMin || cell == kVarMax) return !isEnum;
  if (cell == kVarOptions) return isEnum;
  // Also refuses a cell outside the row, which Edit and the grid may pass as a plain int.
  return cell >= 0 && cell < kVarCellCount;
}

std::vector<std::string> ScriptVariablesModel::CellChoices(std::size_t row, int cell) const {
  if (row >= rows_.size() || cell != kVarDefault || rows_[row][kVarType] != kVarTypeEnum) return {};
  return SplitOptions(rows_[row][kVarOptions] == kPriceFieldOptions ? kPriceFieldOptions
                                                                    : kPeriodOptions);
}

}  // namespace formula_editor
