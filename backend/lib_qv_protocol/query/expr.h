#pragma once

#include <concepts>
#include <cstddef>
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
// handle means "no expression". Trees are built through Term (below), so "!",
// "==" and the other operators mean on an ExprPtr what they mean on any
// shared_ptr.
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
// Whether a node of `tree` (the root included) is structurally equal to
// `part`; false when either is empty. Walked without recursion: a tree read
// from outside may nest deeply.
bool has_subtree(const ExprPtr& tree, const ExprPtr& part);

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

// A visitor of every node kind: the base of the walks over whole trees
// (the XML form, the display text). Each override is one node kind.
class ExprTreeVisitor : public BaseVisitor,
                        public Visitor<LeafExpr<long long>>,
                        public Visitor<LeafExpr<std::string>>,
                        public Visitor<LeafExpr<double>>,
                        public Visitor<LeafExpr<FieldID>>,
                        public Visitor<And>,
                        public Visitor<Or>,
                        public Visitor<Not>,
                        public Visitor<Eq>,
                        public Visitor<NotEq>,
                        public Visitor<Gt>,
                        public Visitor<GtEq>,
                        public Visitor<Lt>,
                        public Visitor<LtEq>,
                        public Visitor<Add>,
                        public Visitor<Minus>,
                        public Visitor<Times>,
                        public Visitor<Divide>,
                        public Visitor<Like>,
                        public Visitor<Assign> {};

class Term;
Term make_int64_expr(std::int64_t value);
Term make_double_expr(double value);
Term make_string_expr(const char* text);
Term make_string_expr(std::string text);

// An expression under construction: the handle the builders work on. The
// operators below are found only through a Term operand, so they never apply
// to two ExprPtr; a Term converts to and from ExprPtr, and numbers and texts
// convert to leaves, so that `field(F) == 5 && !(field(G) < 3)` builds a tree.
// The operators check nothing: an empty operand is stored as it is.
class Term {
 public:
  Term() = default;
  Term(std::nullptr_t) {}
  template <std::derived_from<Expr> Node>
  Term(std::shared_ptr<Node> expr) : expr_(std::move(expr)) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Term(T value)
      : Term(make_int64_expr(static_cast<std::int64_t>(value))) {}
  template <std::floating_point T>
  Term(T value) : Term(make_double_expr(static_cast<double>(value))) {}
  Term(const char* text) : Term(make_string_expr(text)) {}
  Term(std::string text) : Term(make_string_expr(std::move(text))) {}

  operator ExprPtr() const& { return expr_; }
  operator ExprPtr() && { return std::move(expr_); }
  const ExprPtr& expr() const { return expr_; }
  Expr* operator->() const { return expr_.get(); }
  Expr& operator*() const { return *expr_; }

  friend Term operator!(Term operand) {
    return Term(std::make_shared<Not>(std::move(operand.expr_)));
  }

#define QV_BINARY_BUILDER(op, Node)                                                     \
  friend Term operator op(Term left, Term right) {                                      \
    return Term(std::make_shared<Node>(std::move(left.expr_), std::move(right.expr_))); \
  }
  QV_BINARY_BUILDER(==, Eq)
  QV_BINARY_BUILDER(!=, NotEq)
  QV_BINARY_BUILDER(>, Gt)
  QV_BINARY_BUILDER(>=, GtEq)
  QV_BINARY_BUILDER(<, Lt)
  QV_BINARY_BUILDER(<=, LtEq)
  QV_BINARY_BUILDER(+, Add)
  QV_BINARY_BUILDER(-, Minus)
  QV_BINARY_BUILDER(*, Times)
  QV_BINARY_BUILDER(/, Divide)
  QV_BINARY_BUILDER(&&, And)
  QV_BINARY_BUILDER(||, Or)
#undef QV_BINARY_BUILDER

 private:
  ExprPtr expr_;
};

Term assign(Term field, Term value);
Term like(Term text, Term pattern);

Term make_field_expr(std::int32_t field);
Term make_int_expr(std::int32_t value);
Term make_int_expr(std::uint32_t value);  // zero-extended
Term make_long_expr(std::int32_t value);
Term make_double_expr(float value);
Term make_code_expr(std::string code);  // an instrument code or other text
// A text leaf holding the XML text of `expr` (empty for an empty handle);
// alert records keep their condition this way.
Term make_xml_text_expr(const ExprPtr& expr);

// Equal length and each element equals the element at the same position.
bool exprs_equal(const ExprList& a, const ExprList& b);

}  // namespace qv
