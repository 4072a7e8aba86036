/*
 * Renders an expression tree as text in a recursive walk. convert() empties text_ and starts at
 * the root; add() sends an operand through accept() to the visit() for its class, which appends to
 * text_ and calls add() for its own operands. The order of the appends is therefore the order of
 * the words. Field names come from a small sorted table first, then from the field dictionary.
 */
#include "lib_qv_protocol/query/expr_display_string_converter.h"

#include <algorithm>
#include <array>
#include <utility>

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "lib_qv_protocol/wire/field_dictionary.h"

namespace qv {
namespace {

// The fields an alert condition names, as the alert windows show them;
// sorted by id for the binary search.
struct DisplayName {
  int field;
  const char* name;
};
constexpr std::array<DisplayName, 16> kDisplayNames{{
    {30, "Instrument Code"},
    {31, "Instrument Full Name"},
    {32, "Instrument Short Name"},
    {33, "Instrument Status"},
    {34, "Instrument Currency"},
    {36, "Instrument Type"},
    {41, "Price Done"},
    {42, "Last Done Volume"},
    {47, "Previously Close Price"},
    {74, "Buy Price"},
    {75, "Buy Volume"},
    {76, "Sell Price"},
    {77, "Sell Volume"},
    {80, "Value Done"},
    {81, "Volume Done"},
    {97, "IOPV"},
}};
// The binary search relies on ascending ids, so a row added out of place stops the build.
static_assert(std::is_sorted(kDisplayNames.begin(), kDisplayNames.end(),
                             [](const DisplayName& a, const DisplayName& b) {
                               return a.field < b.field;
                             }));

}  // namespace

std::string field_display_name(int field) {
  // Finds the first entry whose id is not below the field. Field 35 lands on the entry for 36, so
  // the id is compared again before its name is used.
  const auto it = std::lower_bound(
      kDisplayNames.begin(), kDisplayNames.end(), field,
      [](const DisplayName& entry, int id) { return entry.field < id; });
  if (it != kDisplayNames.end() && it->field == field) return it->name;
  return field_info(field).name;
}

std::string ExprDisplayStringConverter::convert(const ExprPtr& expr) {
  text_.clear();
  add(expr);
  return std::move(text_);
}

void ExprDisplayStringConverter::add(const ExprPtr& operand) {
  // An empty operand adds nothing, but the operator around it still writes its symbol and spaces.
  if (operand) operand->accept(*this);
}

void ExprDisplayStringConverter::add_connective(const char* word, ConnectiveExpr& node) {
  text_ += '(';
  add(node.left());
  text_ += ") ";
  text_ += word;
  text_ += " (";
  add(node.right());
  text_ += ')';
}

void ExprDisplayStringConverter::visit(Not& node) {
  text_ += "not (";
  add(node.left());
  text_ += ')';
}

// Adds no parentheses, so nested arithmetic reads flat: a difference divided by 2 comes out as "x
// - y / 2".
void ExprDisplayStringConverter::add_operator(const char* symbol, ConnectiveExpr& node) {
  add(node.left());
  text_ += ' ';
  text_ += symbol;
  text_ += ' ';
  add(node.right());
}

void ExprDisplayStringConverter::visit(LeafExpr<long long>& leaf) {
  text_ += std::to_string(leaf.value());
}

void ExprDisplayStringConverter::visit(LeafExpr<std::string>& leaf) { text_ += leaf.value(); }

void ExprDisplayStringConverter::visit(LeafExpr<double>& leaf) {
  text_ += double_literal_text(leaf.value());
}

void ExprDisplayStringConverter::visit(LeafExpr<FieldID>& leaf) {
  // An unknown field throws out of the whole walk; the partial text left in text_ is cleared by
  // the next convert().
  text_ += field_display_name(static_cast<int>(leaf.value()));
}

}  // namespace qv
