// Expressions as one readable line: operator words, texts without quotes,
// fields by their display names.
#include "lib_qv_protocol/query/expr_display_string_converter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// A new converter for each call, so no text carries over between cases.
std::string text_of(const ExprPtr& expr) { return ExprDisplayStringConverter().convert(expr); }
// The == is Term's operator: it builds an Eq node and compares nothing.
Term code_is(const std::string& code) { return make_field_expr(30) == make_code_expr(code); }

// Each case pairs a tree with its exact line. The overloaded operators keep their C++ precedence,
// which decides the shape of each tree: in the price change case the division comes first, then
// the multiplication, then the comparison at the root.
TEST(ExprDisplayText, NodesReadAsWords) {
  struct Case {
    // Held as an ExprPtr, so a case can be an empty handle as well as a converted Term.
    ExprPtr expr;
    const char* text;
  };
  const std::vector<Case> cases = {
      {nullptr, ""},
      {(make_field_expr(41) >= make_double_expr(1.5)) && code_is("D05.SI"),
       "(Price Done >= 1.5) and (Instrument Code = D05.SI)"},
      {!(make_field_expr(41) < make_int64_expr(2)), "not (Price Done < 2)"},
      {make_long_expr(6), "6"},
      {make_double_expr(0.1), "0.1"},
      {make_field_expr(76) <= make_double_expr(1.0 / 3), "Sell Price <= 0.3333333333"},
      // A field without a display name shows its dictionary name.
      {make_field_expr(14) == make_long_expr(6), "DomainType = 6"},
      {make_field_expr(80) != make_int64_expr(0), "Value Done <> 0"},
      {(make_field_expr(41) - make_field_expr(47)) / make_field_expr(47) * make_int64_expr(100) >
           make_int64_expr(5),
       "Price Done - Previously Close Price / Previously Close Price * 100 > 5"},
      {like(make_field_expr(102), "%gold%") || (make_field_expr(106) == make_code_expr("stbt")),
       "(Headline like %gold%) or (Type = stbt)"},
      {assign(make_field_expr(244), make_int64_expr(2)), "AlertStatus <-- 2"},
      {make_field_expr(97) + make_field_expr(42), "IOPV + Last Done Volume"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(c.expr), c.text);
  // Field 99999 has no display name, so the lookup goes on to the dictionary, whose error must
  // reach the caller of convert() as a std::runtime_error.
  EXPECT_THROW(text_of(make_field_expr(99999) == make_int64_expr(1)), std::runtime_error);
}

}  // namespace
}  // namespace qv
