#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qv_orbisk/scanner/criterion_rows.h"
#include "qv_orbisk/scanner/screener_types.h"

// The script text of the indicator formula of a key, or nothing when the
// formula library has no such formula.
using IndicatorScriptLookup = std::function<std::optional<std::string>(const std::string& key)>;

// The XML condition of one screener criterion, from its working texts, its
// form and its key; empty while the criterion is incomplete. Every inserted
// text is escaped for XML. It may rewrite `years`, `value1` and `value2`
// (percentages become fractions), so the texts are read afresh before each build.
std::string BuildCriterionXml(CriterionWorkingTexts& texts, const CriterionForm& form,
                              const std::string& key, const IndicatorScriptLookup& scripts = {});

// An indicator's script as the screener takes it: drawing statements and
// style attributes removed, blanks and line breaks dropped, escaped for XML,
// in Base64.
std::string EncodeScriptForScreen(const std::string& script);
