// Indicator call texts such as "MA(13)" or "SAR(0.02,0.02,0.2)": the legacy
// rewrites old saved texts need and the grammar of a call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/formula/formula_value.h"

// A parsed call: the indicator's name and its positional arguments, each an
// integer, a double or a text as written.
struct FormulaCall {
  std::string name;
  std::vector<FormulaValue> arguments;
};

// Rewrites the call texts older charts saved, each only when the whole text
// matches: "MA(13)" (also EMA, WMA) becomes "MA(Close,13)", and
// "SAR(10,0.02,0.2)" becomes "SAR(0.02,0.02,0.2)" (the old bar count is
// dropped). Any other text comes back unchanged.
std::string rewrite_legacy_call(std::string_view text);

// Parses a whole call text: blanks before the name are skipped, nothing may
// follow the closing parenthesis (or a bare name). An argument is a real
// number (with a decimal point), a 32-bit integer, a quoted string (a
// backslash before the quote character keeps it in the string, backslash
// and all) or a run of letters and digits, which may be empty, so "MA()"
// holds one empty text. Nothing when the text is not a complete call.
std::optional<FormulaCall> parse_formula_call(std::string_view text);
