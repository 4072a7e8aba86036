/*
 * Turns expression XML back into expression trees. from_xml parses the text, checks its depth and
 * gives the root to the base class convert, which finds the converter for the element name in a
 * sorted table. Operator converters call the base convert again for each operand, so the recursion
 * ends at the leaves, whose text becomes the value.
 */
#include "lib_qv_protocol/query/xml_expr_converter.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "lib_qv_protocol/query/xml_parser.h"
#include "lib_qv_protocol/wire/field_value.h"

namespace qv {

template <>
ExprPtr LiteralConverter<FieldID>::convert(const XMLNode& element) const {
  // A decimal number at the start of the text, as a 32-bit id.
  const long long id = std::clamp<long long>(parse_int64_prefix(element.text),
                                             std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max());
  // The clamp keeps this cast from wrapping: a parsed 3000000000 arrives here as 2147483647.
  return make_field_expr(static_cast<std::int32_t>(id));
}

template <>
ExprPtr LiteralConverter<long long>::convert(const XMLNode& element) const {
  return make_int64_expr(parse_int64_prefix(element.text));
}

template <>
ExprPtr LiteralConverter<double>::convert(const XMLNode& element) const {
  return make_double_expr(parse_double_prefix(element.text));
}

template <>
ExprPtr LiteralConverter<std::string>::convert(const XMLNode& element) const {
  return make_string_expr(element.text);
}

namespace {

using Entry = std::pair<std::string_view, const XMLExprConverter*>;

template <class Converter>
const XMLExprConverter* converter() {
  // One stateless instance per converter type, kept until the program ends, so the raw pointers in
  // the table stay valid.
  static const Converter instance;
  return &instance;
}

// Sorted by name (byte order) for the binary search.
const std::array<Entry, 18>& converter_table() {
  static const std::array<Entry, 18> table = [] {
    std::array<Entry, 18> entries{{
        {"FieldID", converter<LiteralConverter<FieldID>>()},
        {"IntVal", converter<LiteralConverter<long long>>()},
        {"StrVal", converter<LiteralConverter<std::string>>()},
        {"DblVal", converter<LiteralConverter<double>>()},
        {"AND", converter<BinaryExprConverter<And>>()},
        {"OR", converter<BinaryExprConverter<Or>>()},
        {"NOT", converter<UniExprConverter<Not>>()},
        {"EQ", converter<BinaryExprConverter<Eq>>()},
        {"NEQ", converter<BinaryExprConverter<NotEq>>()},
        {"GT", converter<BinaryExprConverter<Gt>>()},
        {"GTEQ", converter<BinaryExprConverter<GtEq>>()},
        {"LT", converter<BinaryExprConverter<Lt>>()},
        {"LTEQ", converter<BinaryExprConverter<LtEq>>()},
        {"ADD", converter<BinaryExprConverter<Add>>()},
        {"MINUS", converter<BinaryExprConverter<Minus>>()},
        {"TIMES", converter<BinaryExprConverter<Times>>()},
        {"DIVIDE", converter<BinaryExprConverter<Divide>>()},
        {"LIKE", converter<BinaryExprConverter<Like>>()},
    }};
    // The list above is grouped by kind, but lower_bound in convert needs name order. In byte
    // order capitals come before small letters, so "DIVIDE" sorts ahead of "DblVal".
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return entries;
  }();
  return table;
}

}  // namespace

ExprPtr XMLExprConverter::convert(const XMLNode& element) const {
  const auto& table = converter_table();
  const auto it = std::lower_bound(
      table.begin(), table.end(), std::string_view(element.name),
      [](const Entry& entry, std::string_view name) { return entry.first < name; });
  // lower_bound only finds the first name not less than the wanted one, so equality is checked
  // too: "FOO" lands on "FieldID", and "ZZZ" on end().
  if (it == table.end() || it->first != element.name) {
    throw XMLFormatError("Cannot find node " + element.name);
  }
  return it->second->convert(element);
}

ExprPtr XMLExprConverter::from_xml(std::string_view text) const {
  XMLNode root;
  parse_xml(root, text);
  // Checked before converting, because convert recurses once per level while the parser and this
  // walk do not. A depth of 1000 passes, 1001 is refused.
  if (xml_depth(root, kMaxDepth) > kMaxDepth) {
    throw XMLFormatError("Expression nested too deeply");
  }
  // The qualified call bypasses virtual dispatch, so the root goes through the name table even
  // when from_xml is called on a derived converter.
  return XMLExprConverter::convert(root);
}

ExprPtr expr_from_xml(std::string_view text) { return XMLExprConverter().from_xml(text); }

}  // namespace qv
