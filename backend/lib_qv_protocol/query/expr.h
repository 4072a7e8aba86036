#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "lib_qv_protocol/query/expr_value.h"
#include "lib_qv_protocol/query/text_error.h"
#include "lib_qv_protocol/wire/field_id.h"
#include "lib_qv_protocol/wire/visitor.h"

namespace qv {

class Expr;

// Shared handle to an expression node. Nodes never change once built, so
// subtrees are shared freely between trees, queries and threads. An empty
// handle means "no expression". Because the builders below overload "!" and
// the comparison operators for handles, test a handle with
// `.get() == nullptr`: `!handle` builds a negation, and `handle == nullptr`
// does not compile (the standard library's comparison itself applies "!").
using ExprPtr = std::shared_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

// Evaluation error: a type that does not fit its operator.
class InvalidExpr : public TextError {
 public:
  using TextError::TextError;
};

// The abstract node. A visitor reaches the concrete class through accept();
// evaluate() gives the node's value against a context's field values;
// equals() is structural equality (same classes, equal operands in the same
// positions, equal leaf values).
class Expr : public BaseVisitable<void, ErrorCatchAll> {
 public:
  void accept(BaseVisitor& guest) override { accept_impl(*this, guest); }
  virtual ExprValue evaluate(const EvalContext& context) const = 0;
  virtual bool equals(const Expr& other) const = 0;
};

// Base of every operator node: a left and a right operand (Not has no right).
class ConnectiveExpr : public Expr {
 public:
  ConnectiveExpr(ExprPtr left, ExprPtr right) : left_(std::move(left)), right_(std::move(right)) {}
  bool equals(const Expr& other) const override = 0;

  const ExprPtr& left() const { return left_; }
  const ExprPtr& right() const { return right_; }

 protected:
  // Operands compared position by position; an empty handle equals only an
  // empty handle.
  bool operands_equal(const ConnectiveExpr& other) const;

 private:
  const ExprPtr left_;
  const ExprPtr right_;
};

// Two handles to structurally equal trees (both empty counts as equal).
bool same_expr(const ExprPtr& a, const ExprPtr& b);

class And;
class Or;
class Not;
class Eq;
class NotEq;
class Gt;
class GtEq;
class Lt;
class LtEq;
class Add;
class Minus;
class Times;
class Divide;
class Like;
class Assign;

namespace detail {

// The value of each operator node; the rules are in expr_evaluation.cpp.
ExprValue evaluate_node(const And& node, const EvalContext& context);
ExprValue evaluate_node(const Or& node, const EvalContext& context);
ExprValue evaluate_node(const Not& node, const EvalContext& context);
ExprValue evaluate_node(const Eq& node, const EvalContext& context);
ExprValue evaluate_node(const NotEq& node, const EvalContext& context);
ExprValue evaluate_node(const Gt& node, const EvalContext& context);
ExprValue evaluate_node(const GtEq& node, const EvalContext& context);
ExprValue evaluate_node(const Lt& node, const EvalContext& context);
ExprValue evaluate_node(const LtEq& node, const EvalContext& context);
ExprValue evaluate_node(const Add& node, const EvalContext& context);
ExprValue evaluate_node(const Minus& node, const EvalContext& context);
ExprValue evaluate_node(const Times& node, const EvalContext& context);
ExprValue evaluate_node(const Divide& node, const EvalContext& context);
ExprValue evaluate_node(const Like& node, const EvalContext& context);
ExprValue evaluate_node(const Assign& node, const EvalContext& context);

// The dispatch and comparison every concrete operator class shares.
template <class Derived>
class OperatorNode : public ConnectiveExpr {
 public:
  using ConnectiveExpr::ConnectiveExpr;
  void accept(BaseVisitor& guest) override { accept_impl(static_cast<Derived&>(*this), guest); }
  bool equals(const Expr& other) const override {
    const auto* same = dynamic_cast<const Derived*>(&other);
    return same != nullptr && operands_equal(*same);
  }
  ExprValue evaluate(const EvalContext& context) const override {
    return evaluate_node(static_cast<const Derived&>(*this), context);
  }
};

}  // namespace detail

#define QV_OPERATOR_NODE(Name)                           \
  class Name final : public detail::OperatorNode<Name> { \
   public:                                               \
    using detail::OperatorNode<Name>::OperatorNode;      \
  }

QV_OPERATOR_NODE(And);
QV_OPERATOR_NODE(Or);
QV_OPERATOR_NODE(Eq);
QV_OPERATOR_NODE(NotEq);
QV_OPERATOR_NODE(Gt);
QV_OPERATOR_NODE(GtEq);
QV_OPERATOR_NODE(Lt);
QV_OPERATOR_NODE(LtEq);
QV_OPERATOR_NODE(Add);
QV_OPERATOR_NODE(Minus);
QV_OPERATOR_NODE(Times);
QV_OPERATOR_NODE(Divide);
QV_OPERATOR_NODE(Like);    // left: the text, right: the pattern
QV_OPERATOR_NODE(Assign);  // left: the field, right: the new value

#undef QV_OPERATOR_NODE

// Logical negation: one operand, the right one is always empty.
class Not final : public detail::OperatorNode<Not> {
 public:
  explicit Not(ExprPtr operand) : OperatorNode(std::move(operand), nullptr) {}
};

// A literal (long long, double, std::string) or a field reference (FieldID).
template <class T>
class LeafExpr final : public Expr {
 public:
  explicit LeafExpr(T value) : value_(std::move(value)) {}
  void accept(BaseVisitor& guest) override { accept_impl(*this, guest); }
  bool equals(const Expr& other) const override {
    const auto* same = dynamic_cast<const LeafExpr*>(&other);
    return same != nullptr && same->value_ == value_;
  }
  // A literal is its own value; a field reads the context.
  ExprValue evaluate(const EvalContext& context) const override {
    if constexpr (std::is_same_v<T, FieldID>) {
      return context.field_value(value_);
    } else {
      return ExprValue(value_);
    }
  }

  const T& value() const { return value_; }

 private:
  const T value_;
};

// Builders. The operators take their operands by value and check nothing: an
// empty handle is stored as it is.
ExprPtr operator!(ExprPtr operand);
ExprPtr operator==(ExprPtr left, ExprPtr right);
ExprPtr operator!=(ExprPtr left, ExprPtr right);
ExprPtr operator>(ExprPtr left, ExprPtr right);
ExprPtr operator>=(ExprPtr left, ExprPtr right);
ExprPtr operator<(ExprPtr left, ExprPtr right);
ExprPtr operator<=(ExprPtr left, ExprPtr right);
ExprPtr operator+(ExprPtr left, ExprPtr right);
ExprPtr operator-(ExprPtr left, ExprPtr right);
ExprPtr operator*(ExprPtr left, ExprPtr right);
ExprPtr operator/(ExprPtr left, ExprPtr right);
ExprPtr operator&&(ExprPtr left, ExprPtr right);
ExprPtr operator||(ExprPtr left, ExprPtr right);
ExprPtr assign(const ExprPtr& field, const ExprPtr& value);
ExprPtr like(const ExprPtr& text, const ExprPtr& pattern);

ExprPtr make_field_expr(std::int32_t field);
ExprPtr make_int_expr(std::int32_t value);
ExprPtr make_int_expr(std::uint32_t value);  // zero-extended
ExprPtr make_long_expr(std::int32_t value);
ExprPtr make_int64_expr(std::int64_t value);
ExprPtr make_double_expr(double value);
ExprPtr make_double_expr(float value);
ExprPtr make_string_expr(const char* text);
ExprPtr make_string_expr(std::string text);
ExprPtr make_code_expr(std::string code);  // an instrument code or other text
// A text leaf holding the XML text of `expr` (empty for an empty handle);
// alert records keep their condition this way.
ExprPtr make_xml_text_expr(const ExprPtr& expr);

// Equal length and each element equals the element at the same position.
bool exprs_equal(const ExprList& a, const ExprList& b);

}  // namespace qv
