#include "lib_qv_protocol/query/expr.h"

namespace qv {

bool same_expr(const ExprPtr& a, const ExprPtr& b) {
  if (a.get() == nullptr || b.get() == nullptr) return a.get() == b.get();
  return a->equals(*b);
}

bool ConnectiveExpr::operands_equal(const ConnectiveExpr& other) const {
  return same_expr(left_, other.left_) && same_expr(right_, other.right_);
}

bool exprs_equal(const ExprList& a, const ExprList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_expr(a[i], b[i])) return false;
  }
  return true;
}

ExprPtr operator!(ExprPtr operand) { return std::make_shared<Not>(std::move(operand)); }

#define QV_BINARY_BUILDER(op, Node)                                   \
  ExprPtr operator op(ExprPtr left, ExprPtr right) {                  \
    return std::make_shared<Node>(std::move(left), std::move(right)); \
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

ExprPtr assign(const ExprPtr& field, const ExprPtr& value) {
  return std::make_shared<Assign>(field, value);
}

ExprPtr like(const ExprPtr& text, const ExprPtr& pattern) {
  return std::make_shared<Like>(text, pattern);
}

ExprPtr make_field_expr(std::int32_t field) {
  return std::make_shared<LeafExpr<FieldID>>(static_cast<FieldID>(field));
}

ExprPtr make_int_expr(std::int32_t value) { return make_int64_expr(value); }
ExprPtr make_int_expr(std::uint32_t value) { return make_int64_expr(value); }
ExprPtr make_long_expr(std::int32_t value) { return make_int64_expr(value); }

ExprPtr make_int64_expr(std::int64_t value) {
  return std::make_shared<LeafExpr<long long>>(static_cast<long long>(value));
}

ExprPtr make_double_expr(double value) { return std::make_shared<LeafExpr<double>>(value); }
ExprPtr make_double_expr(float value) { return make_double_expr(static_cast<double>(value)); }

ExprPtr make_string_expr(const char* text) { return make_string_expr(std::string(text)); }

ExprPtr make_string_expr(std::string text) {
  return std::make_shared<LeafExpr<std::string>>(std::move(text));
}

ExprPtr make_code_expr(std::string code) { return make_string_expr(std::move(code)); }

}  // namespace qv
