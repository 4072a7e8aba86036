/*
 * Compares expression trees by structure and builds their nodes. Equality runs from same_expr()
 * into a node's equals(), which for operators returns through operands_equal() to same_expr(), so
 * it recurses as deep as the two trees match. The integer builders all end in make_int64_expr(),
 * so integer literals share one leaf class and compare equal whatever width they came from.
 */
#include "lib_qv_protocol/query/expr.h"

namespace qv {

bool same_expr(const ExprPtr& a, const ExprPtr& b) {
  // With at least one handle empty, the pointers are equal only if both are empty; past this line
  // both can be dereferenced.
  if (!a || !b) return a == b;
  return a->equals(*b);
}

bool has_subtree(const ExprPtr& tree, const ExprPtr& part) {
  if (!tree || !part) return false;
  std::vector<const Expr*> pending{tree.get()};
  while (!pending.empty()) {
    const Expr* node = pending.back();
    pending.pop_back();
    if (node->equals(*part)) return true;
    if (const auto* op = dynamic_cast<const ConnectiveExpr*>(node)) {
      // Right is pushed first so that left is popped first. The check skips the empty right
      // operand of a Not.
      if (op->right()) pending.push_back(op->right().get());
      if (op->left()) pending.push_back(op->left().get());
    }
  }
  return false;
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

Term assign(Term field, Term value) { return Term(std::make_shared<Assign>(field, value)); }

Term like(Term text, Term pattern) { return Term(std::make_shared<Like>(text, pattern)); }

Term make_field_expr(std::int32_t field) {
  return std::make_shared<LeafExpr<FieldID>>(static_cast<FieldID>(field));
}

Term make_int_expr(std::int32_t value) { return make_int64_expr(value); }
// The unsigned value widens without a sign: 4294967295 stays 4294967295 and does not become -1.
Term make_int_expr(std::uint32_t value) { return make_int64_expr(value); }
Term make_long_expr(std::int32_t value) { return make_int64_expr(value); }

Term make_int64_expr(std::int64_t value) {
  return std::make_shared<LeafExpr<long long>>(static_cast<long long>(value));
}

Term make_double_expr(double value) { return std::make_shared<LeafExpr<double>>(value); }
Term make_double_expr(float value) { return make_double_expr(static_cast<double>(value)); }

Term make_string_expr(const char* text) { return make_string_expr(std::string(text)); }

Term make_string_expr(std::string text) {
  return std::make_shared<LeafExpr<std::string>>(std::move(text));
}

Term make_code_expr(std::string code) { return make_string_expr(std::move(code)); }

}  // namespace qv
