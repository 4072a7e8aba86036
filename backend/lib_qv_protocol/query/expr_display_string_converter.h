#pragma once

#include <string>

#include "lib_qv_protocol/query/expr.h"

namespace qv {

// Writes an expression as one line a person reads: "and", "or" and "not"
// with their operands in parentheses, comparisons and arithmetic as
// "left op right", texts without quotes, fields by their display names
// ("Price Done" for TradePrice) or, for fields without one, by their
// dictionary names. Made on the stack for one conversion.
class ExprDisplayStringConverter : public ExprTreeVisitor {
 public:
  // The text of `expr`; empty for an empty handle. A field the dictionary
  // does not know raises the dictionary's error.
  std::string convert(const ExprPtr& expr);

  void visit(LeafExpr<long long>& leaf) override;
  void visit(LeafExpr<std::string>& leaf) override;
  void visit(LeafExpr<double>& leaf) override;
  void visit(LeafExpr<FieldID>& leaf) override;
  void visit(And& node) override { add_connective("and", node); }
  void visit(Or& node) override { add_connective("or", node); }
  void visit(Not& node) override;
  void visit(Eq& node) override { add_operator("=", node); }
  void visit(NotEq& node) override { add_operator("<>", node); }
  void visit(Gt& node) override { add_operator(">", node); }
  void visit(GtEq& node) override { add_operator(">=", node); }
  void visit(Lt& node) override { add_operator("<", node); }
  void visit(LtEq& node) override { add_operator("<=", node); }
  void visit(Add& node) override { add_operator("+", node); }
  void visit(Minus& node) override { add_operator("-", node); }
  void visit(Times& node) override { add_operator("*", node); }
  void visit(Divide& node) override { add_operator("/", node); }
  void visit(Like& node) override { add_operator("like", node); }
  void visit(Assign& node) override { add_operator("<--", node); }

 private:
  void add(const ExprPtr& operand);
  void add_connective(const char* word, ConnectiveExpr& node);
  void add_operator(const char* symbol, ConnectiveExpr& node);

  std::string text_;
};

// The name shown for a field in condition texts: its display name where it
// has one, else its dictionary name (raising for an unknown field).
std::string field_display_name(int field);

}  // namespace qv
