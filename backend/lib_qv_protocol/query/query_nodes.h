#pragma once

#include <memory>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/wire/field_id.h"
#include "lib_qv_protocol/wire/visitor.h"

namespace qv::detail {

// One node of a query: the statement, the domain or a clause. A node never
// changes after it is built, so copies of a query share their nodes.
struct OpNode : BaseVisitable<void, ErrorCatchAll> {
  // Same node type and equal data (expressions compared structurally).
  virtual bool equals(const OpNode& other) const = 0;
};

using OpNodePtr = std::shared_ptr<OpNode>;

// Dispatch to the visitor of the concrete node, and the type test of equals.
template <class Derived>
struct NodeOf : OpNode {
  void accept(BaseVisitor& guest) override { accept_impl(static_cast<Derived&>(*this), guest); }
  bool equals(const OpNode& other) const override {
    const auto* same = dynamic_cast<const Derived*>(&other);
    return same != nullptr && static_cast<const Derived&>(*this).same_data(*same);
  }
};

struct SelectNode final : NodeOf<SelectNode> {
  explicit SelectNode(std::vector<FieldID> f) : fields(std::move(f)) {}
  bool same_data(const SelectNode& other) const { return fields == other.fields; }
  const std::vector<FieldID> fields;
};

struct SubscribeNode final : NodeOf<SubscribeNode> {
  explicit SubscribeNode(std::vector<FieldID> f) : fields(std::move(f)) {}
  bool same_data(const SubscribeNode& other) const { return fields == other.fields; }
  // Every field of `other` occurs among these (order and repetitions aside).
  bool covers(const SubscribeNode& other) const;
  const std::vector<FieldID> fields;
};

struct UnsubscribeNode final : NodeOf<UnsubscribeNode> {
  explicit UnsubscribeNode(long long id) : query_id(id) {}
  bool same_data(const UnsubscribeNode& other) const { return query_id == other.query_id; }
  // The query to cancel. Only Query::unsubscribe(spare) sets it again, on a
  // node no query holds any more.
  long long query_id;
};

// The nodes that hold a list of expressions share their comparison.
template <class Derived>
struct ExprListNode : NodeOf<Derived> {
  explicit ExprListNode(ExprList e) : exprs(std::move(e)) {}
  bool same_data(const Derived& other) const { return exprs_equal(exprs, other.exprs); }
  const ExprList exprs;
};

// Likewise the nodes that hold one condition.
template <class Derived>
struct ConditionNode : NodeOf<Derived> {
  explicit ConditionNode(ExprPtr c) : condition(std::move(c)) {}
  bool same_data(const Derived& other) const { return same_expr(condition, other.condition); }
  const ExprPtr condition;
};

struct UpdateNode final : ExprListNode<UpdateNode> {
  using ExprListNode::ExprListNode;  // the assignments
};

struct InsertNode final : ExprListNode<InsertNode> {
  using ExprListNode::ExprListNode;  // the assignments
};

struct DeletetNode final : NodeOf<DeletetNode> {
  bool same_data(const DeletetNode&) const { return true; }
};

struct DomainNode final : NodeOf<DomainNode> {
  explicit DomainNode(int id) : domain(id) {}
  bool same_data(const DomainNode& other) const { return domain == other.domain; }
  const int domain;
};

struct WhereNode final : ConditionNode<WhereNode> {
  using ConditionNode::ConditionNode;
};

struct OrderByNode final : ExprListNode<OrderByNode> {
  using ExprListNode::ExprListNode;  // the sort keys
};

struct GroupByNode final : ExprListNode<GroupByNode> {
  using ExprListNode::ExprListNode;
};

struct HavingNode final : ConditionNode<HavingNode> {
  using ConditionNode::ConditionNode;  // may be empty
};

struct LimitNode final : NodeOf<LimitNode> {
  explicit LimitNode(int r) : rows(r) {}
  bool same_data(const LimitNode& other) const { return rows == other.rows; }
  const int rows;
};

}  // namespace qv::detail
