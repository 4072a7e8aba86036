#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <variant>

struct FormulaData;

// A value of the script language. The alternative's index is the value's
// kind: 0 integer, 1 double, 2 text, 3 series (the pointer may be empty).
// The same numbers are the parameter-type codes of the built-in table.
using FormulaDataPtr = std::shared_ptr<FormulaData>;
using FormulaValue = std::variant<int, double, std::string, FormulaDataPtr>;

enum ValueKind : int { kIntKind = 0, kDoubleKind = 1, kTextKind = 2, kSeriesKind = 3 };

inline int value_kind(const FormulaValue& value) { return static_cast<int>(value.index()); }

// The conversions every part of the runtime relies on; none of them throws.
// A number: itself, a double rounded half away from zero; NaN or a result
// beyond the int range gives the smallest int. A one-value series gives its
// value rounded; text and any other series give 0.
int to_int(const FormulaValue& value);
// A number widened; a one-value series its value; anything else NaN.
double to_double(const FormulaValue& value);
// A text itself; anything else the empty text.
std::string to_text(const FormulaValue& value);
// A number becomes a new one-value series; a series is shared; a text gives
// an empty pointer.
FormulaDataPtr to_series(const FormulaValue& value);

// A double rounded half away from zero, as the conversions to int do.
int round_to_int(double value);

// New one-value series of a number.
FormulaDataPtr make_formula_data_from_int(const int& value);
FormulaDataPtr make_formula_data_from_double(const double& value);

// Writes an integer in decimal, a double in the stream's current format, a
// text unchanged and a series as the address of its data.
std::ostream& operator<<(std::ostream& out, const FormulaValue& value);
