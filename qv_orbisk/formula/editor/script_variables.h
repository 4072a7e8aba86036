// The input variables of a script as the script editor's grid shows them,
// without a window: one row of seven texts per variable, the rules that fill
// a row when its type or options change, and the conversion of the rows into
// the script's parameters. The grid (formula/ui) only draws the rows, offers
// the choices and hands the user's entries here.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "qv_orbisk/formula/formula_param.h"

namespace formula_editor {

// The cells of a row, in column order.
enum VariableCell : int {
  kVarName = 0,
  kVarDefault = 1,
  kVarMin = 2,
  kVarMax = 3,
  kVarType = 4,
  kVarOptions = 5,
  kVarDescription = 6,
  kVarCellCount = 7,
};

using VariableRow = std::array<std::string, kVarCellCount>;
using VariableRows = std::vector<VariableRow>;

inline constexpr const char* kVarTypeString = "string";
inline constexpr const char* kVarTypeDouble = "double";
inline constexpr const char* kVarTypeInteger = "integer";
inline constexpr const char* kVarTypeEnum = "enum";
// The two option lists an "enum" variable chooses its value from.
inline constexpr const char* kPriceFieldOptions =
    "Open,High,Low,Close,Median,Typical,Weighted Close";
inline constexpr const char* kPeriodOptions = "Minute,Hour,Day,Week,Month";

// The choices of the Type and Options columns, in the order offered.
const std::vector<std::string>& variable_type_choices();
const std::vector<std::string>& variable_option_choices();

// One row per parameter: integers as decimal integers, doubles with three
// decimals, texts as they are; a parameter with options is an "enum" row
// whatever its type code.
VariableRows LoadRows(const FormulaParams& params);
// The parameters the rows declare, by the Type cell: "integer" and "double"
// read their numbers (what cannot be read is 0), "string" and "enum" keep
// the default as text with "0" as minimum and maximum, "enum" splits its
// options at each run of commas.
FormulaParams CollectVariables(const VariableRows& rows);

class ScriptVariablesModel {
 public:
  explicit ScriptVariablesModel(const FormulaParams& params = {});

  const VariableRows& Rows() const { return rows_; }
  std::size_t RowCount() const { return rows_.size(); }
  // The parameters of the rows as they are now.
  FormulaParams Variables() const { return CollectVariables(rows_); }

  // Appends "In<rows + 1>", an integer of 10 from 0 to 10000; its index.
  std::size_t Add();
  // False (nothing changed) for a row that is not there.
  bool Delete(std::size_t row);
  // Swaps the row with the one above or below; the row that holds it
  // afterwards (the row itself at either end, where nothing changes; -1 for
  // no row).
  int Move(int row, bool up);

  struct EditResult {
    bool changed = false;  // the row was changed (the listeners are to be told)
    std::string message;   // a refused entry: why, naming the variable
  };
  // The user's entry in a cell. A new type or option list fills the row's
  // other cells by its rules; a default, minimum or maximum of an integer or
  // double variable that is no such number is refused and the row keeps its
  // value. An entry equal to the cell changes nothing.
  EditResult Edit(std::size_t row, int cell, const std::string& text);

  // Min. and Max. are editable except for "enum" rows, Options only for
  // them; the other cells always.
  bool IsEditable(std::size_t row, int cell) const;
  // The single options an "enum" row's default is chosen from (the price
  // fields, or the periods for any other option text); empty for other rows
  // and cells.
  std::vector<std::string> CellChoices(std::size_t row, int cell) const;

 private:
  VariableRows rows_;
};

}  // namespace formula_editor
