/*
 * Reads the call's arguments through two checked accessors, then either changes a series in place
 * or builds a new one. builtin_series_argument builds on builtin_argument, so a short call, or a
 * text where a series is due, ends in a FormulaError before a series is changed. The built-ins
 * that write return a small status number; the others hand back a series or, for the last value, a
 * number. Storing or copying attribute series ends with FitAttributeSeries, which brings them to
 * the length of their owner. Only builtin_param_color uses the provider, for its bar count.
 */
#include "qv_orbisk/formula/builtin_attributes.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/formula_error.h"
#include "qv_orbisk/formula/value_format.h"

// The reference points into the deque itself, so it must not outlive the arguments of the call.
const FormulaValue& builtin_argument(const BuiltinArguments& arguments, std::size_t position) {
  if (position >= arguments.size()) {
    throw FormulaError("too few arguments for a built-in function");
  }
  return arguments[position];
}

FormulaDataPtr builtin_series_argument(const BuiltinArguments& arguments, std::size_t position) {
  // A missing position has already thrown inside builtin_argument, so a null here means a text. A
  // series comes back as the same shared object, which is what lets the setters reach the caller's
  // series.
  FormulaDataPtr series = to_series(builtin_argument(arguments, position));
  if (!series) {
    throw FormulaError("series argument expected, not text");
  }
  return series;
}

namespace {

// A fill writes both keys, so the border takes the fill's colours; a border alone leaves the fill
// key absent. The result's own values stay empty.
FormulaValue color_carrier(const std::vector<double>& colors, bool fill) {
  auto result = std::make_shared<FormulaData>();
  if (fill) {
    result->attributeObjects[attribute_object::kFillColors] = colors;
  }
  result->attributeObjects[attribute_object::kBorderColors] = colors;
  result->drawKind = kDrawColorSeries;
  return result;
}

}  // namespace

FormulaValue builtin_clone(BuiltinProvider, BuiltinArguments& arguments) {
  return std::make_shared<FormulaData>(*builtin_series_argument(arguments, 0));
}

FormulaValue builtin_copy_misc_attr(BuiltinProvider, BuiltinArguments& arguments) {
  const FormulaDataPtr source = builtin_series_argument(arguments, 0);
  const FormulaDataPtr target = builtin_series_argument(arguments, 1);
  if (source != target) {
    // Replaces the whole map: keys that only the target had are dropped, not merged.
    target->attributeObjects = source->attributeObjects;
  }
  return 1;
}

FormulaValue builtin_copy_numeric_attr(BuiltinProvider, BuiltinArguments& arguments) {
  const FormulaDataPtr source = builtin_series_argument(arguments, 0);
  const FormulaDataPtr target = builtin_series_argument(arguments, 1);
  if (source != target) {
    target->attributeSeries = source->attributeSeries;
  }
  // Runs for a self-copy too, so four attribute values on a three-bar series are still cut to
  // three.
  target->FitAttributeSeries();
  return 1;
}

FormulaValue builtin_get_numeric_attr(BuiltinProvider, BuiltinArguments& arguments) {
  const FormulaDataPtr series = builtin_series_argument(arguments, 0);
  // A lookup with find leaves the series unchanged; operator[] would add an empty entry for an
  // absent key.
  const auto it = series->attributeSeries.find(to_int(builtin_argument(arguments, 1)));
  return std::make_shared<FormulaData>(it == series->attributeSeries.end() ? std::vector<double>()
                                                                           : it->second);
}

FormulaValue builtin_set_numeric_attr(BuiltinProvider, BuiltinArguments& arguments) {
  const FormulaDataPtr series = builtin_series_argument(arguments, 0);
  const int key = to_int(builtin_argument(arguments, 1));
  const FormulaDataPtr values = builtin_series_argument(arguments, 2);
  // Stored at full length first, then fitted: 90 values on 100 bars gain ten NaNs, while {4, 5, 6}
  // on a one-value series keeps only 4.
  series->attributeSeries[key] = values->values;
  series->FitAttributeSeries();
  return 1;
}

FormulaValue builtin_set_y_min_max(BuiltinProvider, BuiltinArguments& arguments) {
  const FormulaDataPtr series = builtin_series_argument(arguments, 0);
  // Declared as integers, read as numbers: a fraction is kept.
  const double minimum = to_double(builtin_argument(arguments, 1));
  const double maximum = to_double(builtin_argument(arguments, 2));
  auto& texts = series->visualAttribute.textAttributes;
  texts[VisualAttribute::kAxisLower] = format_fixed(minimum, 3);
  texts[VisualAttribute::kAxisUpper] = format_fixed(maximum, 3);
  return 0;
}

FormulaValue builtin_set_name(BuiltinProvider, BuiltinArguments& arguments) {
  builtin_series_argument(arguments, 0)->name = to_text(builtin_argument(arguments, 1));
  return 1;
}

FormulaValue builtin_set_color_script(BuiltinProvider, BuiltinArguments& arguments) {
  const FormulaDataPtr series = builtin_series_argument(arguments, 0);
  series->visualAttribute.colorScripts[to_text(builtin_argument(arguments, 1))] =
      to_text(builtin_argument(arguments, 2));
  return 1;
}

FormulaValue builtin_param_color(BuiltinProvider provider, BuiltinArguments& arguments) {
  std::string text = to_text(builtin_argument(arguments, 0));
  if (text.find("COLOR") != std::string::npos) {
    text.erase(0, 5);
  }
  const double color = static_cast<double>(parse_color(text));
  // With no provider the count is 0 and the result holds no values.
  const std::size_t bars = provider ? provider->GetSeries(DataProvider::kBarTime).size() : 0;
  auto result = std::make_shared<FormulaData>(bars, color);
  result->drawKind = kDrawColorSeries;
  return result;
}

FormulaValue builtin_set_bar_fill_color(BuiltinProvider, BuiltinArguments& arguments) {
  return color_carrier(builtin_series_argument(arguments, 0)->values, true);
}

FormulaValue builtin_set_bar_border_color(BuiltinProvider, BuiltinArguments& arguments) {
  return color_carrier(builtin_series_argument(arguments, 0)->values, false);
}

FormulaValue builtin_last_value(BuiltinProvider, BuiltinArguments& arguments) {
  return builtin_series_argument(arguments, 0)->LastValue();
}
