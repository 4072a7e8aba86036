#pragma once

#include <memory>
#include <string>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/xml_node.h"

namespace qv {

// Writes an expression tree as elements: one element per node, operators
// with their operands as children (left first), leaves with their value as
// text: "IntVal" decimal, "DblVal" with ten significant digits, "StrVal" as
// it is, "FieldID" the decimal field id.
class ExprXMLConverter : public ExprTreeVisitor {
 public:
  // The element tree of `expr`, owned by the caller. Every operator node
  // needs its left operand; an empty right operand is skipped.
  std::unique_ptr<XMLNode> convert(Expr& expr);

  void visit(LeafExpr<long long>& leaf) override;
  void visit(LeafExpr<std::string>& leaf) override;
  void visit(LeafExpr<double>& leaf) override;
  void visit(LeafExpr<FieldID>& leaf) override;
  void visit(And& node) override { add_operator("AND", node); }
  void visit(Or& node) override { add_operator("OR", node); }
  void visit(Not& node) override { add_operator("NOT", node); }
  void visit(Eq& node) override { add_operator("EQ", node); }
  void visit(NotEq& node) override { add_operator("NEQ", node); }
  void visit(Gt& node) override { add_operator("GT", node); }
  void visit(GtEq& node) override { add_operator("GTEQ", node); }
  void visit(Lt& node) override { add_operator("LT", node); }
  void visit(LtEq& node) override { add_operator("LTEQ", node); }
  void visit(Add& node) override { add_operator("ADD", node); }
  void visit(Minus& node) override { add_operator("MINUS", node); }
  void visit(Times& node) override { add_operator("TIMES", node); }
  void visit(Divide& node) override { add_operator("DIVIDE", node); }
  void visit(Like& node) override { add_operator("LIKE", node); }
  void visit(Assign& node) override { add_operator("ASSIGN", node); }

 private:
  void add_operator(const char* name, ConnectiveExpr& node);

  XMLNode* current_ = nullptr;  // receives the next converted node
};

// The XML text of an expression; the empty text for an empty handle.
std::string expr_to_xml(const ExprPtr& expr);

// The text of a "DblVal" element: ten significant digits ("%.10g" form).
std::string double_literal_text(double value);

}  // namespace qv
