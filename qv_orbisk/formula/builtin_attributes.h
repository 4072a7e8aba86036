#pragma once

#include <deque>
#include <memory>

#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_value.h"

// The built-ins that copy a series and read or write its attributes, and
// those that make the colour-carrying series. They read their own
// arguments; the setters change the first series in place, so every holder
// of it sees the change.

// Keys of FormulaData::attributeObjects.
namespace attribute_object {
inline constexpr int kInstrumentName = 9;
inline constexpr int kDataCycle = 10;
inline constexpr int kPicture = 13;
inline constexpr int kCount = 14;
inline constexpr int kFillColors = 17;
inline constexpr int kBorderColors = 18;
}  // namespace attribute_object

// The draw kind of a series that carries per-bar colours.
inline constexpr int kDrawColorSeries = 1023;

using BuiltinArguments = std::deque<FormulaValue>;
using BuiltinProvider = std::shared_ptr<DataProvider>;

// "CLONE"(series): a full copy.
FormulaValue builtin_clone(BuiltinProvider, BuiltinArguments&);
// "CopyMiscAttr"(source, target): the target's attribute objects become a
// copy of the source's; 1.
FormulaValue builtin_copy_misc_attr(BuiltinProvider, BuiltinArguments&);
// "CopyNumericAttr"(source, target): the same for the attribute series,
// then fitted to the target's length; 1.
FormulaValue builtin_copy_numeric_attr(BuiltinProvider, BuiltinArguments&);
// "GetNumericAttr"(series, key): the attribute series of the key as a new
// series (empty when absent).
FormulaValue builtin_get_numeric_attr(BuiltinProvider, BuiltinArguments&);
// "SetNumericAttr"(series, key, values): sets one attribute series and fits
// them all; 1.
FormulaValue builtin_set_numeric_attr(BuiltinProvider, BuiltinArguments&);
// "SetYMinMax"(series, min, max): the axis bounds as texts with three
// decimals; 0.
FormulaValue builtin_set_y_min_max(BuiltinProvider, BuiltinArguments&);
// "SetName"(series, text): renames the series; 1.
FormulaValue builtin_set_name(BuiltinProvider, BuiltinArguments&);
// "SetColorScript"(series, name, script): stores a colour script; 1.
FormulaValue builtin_set_color_script(BuiltinProvider, BuiltinArguments&);
// "PARAMCOLOR"(text): the colour on every bar of the current data cycle.
FormulaValue builtin_param_color(BuiltinProvider, BuiltinArguments&);
// "SetBarFillColor"(colours) and "SetBarBorderColor"(colours): an empty
// series carrying the per-bar colours.
FormulaValue builtin_set_bar_fill_color(BuiltinProvider, BuiltinArguments&);
FormulaValue builtin_set_bar_border_color(BuiltinProvider, BuiltinArguments&);
// "LastValue"(series): its last value as a number; NaN when empty.
FormulaValue builtin_last_value(BuiltinProvider, BuiltinArguments&);

// The argument at a position; a clear error when the call has fewer.
const FormulaValue& builtin_argument(const BuiltinArguments& arguments, std::size_t position);
// The series at a position; a text there is refused with a clear error.
FormulaDataPtr builtin_series_argument(const BuiltinArguments& arguments, std::size_t position);
