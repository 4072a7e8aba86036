#pragma once
// The screener stand-in's answers, computed from the criteria the terminal
// sends: the screen's XML (<AND>, <OR>, and comparisons <GTEQ>, <LTEQ>,
// <EQ>, <NEQ> of a <Field> with a <DblVal> or a <StrVal>, "years:value"
// for a figure over years) evaluated over the stand-in's counters, each with
// figures of its own. A counter passes a comparison only when it has the
// figure: an index has a price but no earnings, so a fundamental criterion
// leaves it out while a price criterion may take it. The market and the
// unlimited-list markers hold for every counter; a criterion the stand-in
// cannot compute (a technical study) holds for none.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peers {

struct ScreenCounter {
  std::string code;
  bool index = false;
  // By the screener's field names ("faPE", "quoteLastDonePrice", ...).
  std::map<std::string, double> figures;
};

// A counter of the live market with figures made from its code (the same
// in every run) about its price.
ScreenCounter screen_counter(const std::string& code, double price, bool index);

struct ScreenCondition {
  enum class Kind { kAll, kAny, kCompare, kTrue, kFalse };
  Kind kind = Kind::kTrue;
  std::vector<ScreenCondition> parts;  // kAll, kAny
  std::string op;                      // kCompare: "GTEQ", "LTEQ", "EQ", "NEQ"
  std::string field;
  double value = 0;
};

// The criteria of a screen's XML; none when it does not parse (an unknown
// element, a comparison without its field or a number, unbalanced tags).
std::optional<ScreenCondition> parse_screen_xml(std::string_view xml);

bool screen_matches(const ScreenCondition& condition, const ScreenCounter& counter);

}  // namespace peers
