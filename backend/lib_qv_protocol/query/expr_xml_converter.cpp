/*
 * Turns an expression tree into XML elements by visiting it. Each visit appends to the element
 * current_ points at; an operator makes its own element current while its operands are visited,
 * then restores the parent, so the nesting follows the tree.
 */
#include "lib_qv_protocol/query/expr_xml_converter.h"

#include <charconv>
#include <stdexcept>
#include <utility>

namespace qv {

std::unique_ptr<XMLNode> ExprXMLConverter::convert(Expr& expr) {
  // The holder takes the root element as its child. The old target is restored even when a visit
  // throws, possibly deep inside add_operator, so current_ does not keep pointing at a destroyed
  // local.
  XMLNode holder;
  XMLNode* const previous = std::exchange(current_, &holder);
  try {
    expr.accept(*this);
  } catch (...) {
    current_ = previous;
    throw;
  }
  current_ = previous;
  return std::move(holder.children.front());
}

void ExprXMLConverter::add_operator(const char* name, ConnectiveExpr& node) {
  if (!node.left()) {
    throw std::invalid_argument(std::string("Operator ") + name + " has no operand");
  }
  XMLNode* const parent = current_;
  current_ = &parent->add_child(name);
  node.left()->accept(*this);
  if (node.right()) node.right()->accept(*this);
  current_ = parent;
}

void ExprXMLConverter::visit(LeafExpr<long long>& leaf) {
  current_->add_child("IntVal", std::to_string(leaf.value()));
}

void ExprXMLConverter::visit(LeafExpr<std::string>& leaf) {
  current_->add_child("StrVal", leaf.value());
}

std::string double_literal_text(double value) {
  // Ten significant digits, "." as decimal point whatever the locale.
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  // to_chars writes no terminating zero, so result.ptr marks the end.
  return std::string(buffer, result.ptr);
}

void ExprXMLConverter::visit(LeafExpr<double>& leaf) {
  current_->add_child("DblVal", double_literal_text(leaf.value()));
}

void ExprXMLConverter::visit(LeafExpr<FieldID>& leaf) {
  current_->add_child("FieldID", std::to_string(static_cast<int>(leaf.value())));
}

std::string expr_to_xml(const ExprPtr& expr) {
  if (!expr) return {};
  return xml_text(*ExprXMLConverter().convert(*expr));
}

Term make_xml_text_expr(const ExprPtr& expr) { return make_string_expr(expr_to_xml(expr)); }

}  // namespace qv
