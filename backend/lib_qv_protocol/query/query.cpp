/*
 * Assembles a query as a vector of shared nodes: the statement at index 0, its domain at index 1,
 * clauses after them in call order. The number of nodes doubles as the builder's state, and a
 * clause is checked against it before its argument. Starting a statement goes through reset(),
 * which draws an id and drops the old nodes, so unsubscribe() saves what it needs first. The two
 * comparisons walk the vectors position by position.
 */
#include "lib_qv_protocol/query/query.h"

#include <atomic>
#include <typeinfo>

namespace qv {
namespace {

// Holds 1 at start, so the first id drawn is 2. Signed 32 bits, widened.
std::atomic<std::int32_t> g_last_query_id{1};

}  // namespace

Query::Query(Market market) : market_(market) { reset(); }

Query& Query::reset() {
  // fetch_add returns the value before the increment, so a counter at 1 gives id 2. Reading the
  // counter again instead could give two threads the same id.
  id_ = static_cast<long long>(g_last_query_id.fetch_add(1) + 1);
  nodes_.clear();
  kind_ = kNone;
  domain_id_ = kNoDomain;
  return *this;
}

void Query::require_nodes(std::size_t count) const {
  if (nodes_.size() < count) throw CallingOrderError();
}

namespace {
// Room for the statement, its domain and the usual clauses at once.
constexpr std::size_t kUsualNodes = 4;
}  // namespace

template <class Node, class List>
Query& Query::start_statement(int kind, const List& items) {
  // `items` must not live in a node that only this query holds: reset() would destroy it before it
  // is copied.
  reset();
  if (items.empty()) throw IncompleteError();
  kind_ = kind;
  // clear() keeps the capacity, so a query object started again finds this room already there.
  nodes_.reserve(kUsualNodes);
  nodes_.push_back(std::make_shared<Node>(items));
  return *this;
}

Query& Query::select(const std::vector<FieldID>& fields) {
  return start_statement<detail::SelectNode>(kSelect, fields);
}

Query& Query::subscribe(const std::vector<FieldID>& fields) {
  return start_statement<detail::SubscribeNode>(kSubscribe, fields);
}

Query::SubscriptionHead::SubscriptionHead(const std::vector<FieldID>& fields, int domain_id)
    : domain_id_(domain_id) {
  if (fields.empty()) throw IncompleteError();
  statement_ = std::make_shared<detail::SubscribeNode>(fields);
  domain_ = std::make_shared<detail::DomainNode>(domain_id);
}

Query& Query::subscribe(const SubscriptionHead& head) {
  reset();
  kind_ = kSubscribe;
  nodes_.reserve(kUsualNodes);
  nodes_.push_back(head.statement_);
  nodes_.push_back(head.domain_);
  // domain() is not called on this path, so the number kept beside the node is set here.
  domain_id_ = head.domain_id_;
  return *this;
}

Query& Query::update(const ExprList& assignments) {
  return start_statement<detail::UpdateNode>(kUpdate, assignments);
}

Query& Query::insert(const ExprList& assignments) {
  return start_statement<detail::InsertNode>(kInsert, assignments);
}

Query& Query::delete_from() {
  reset();
  kind_ = kDelete;
  nodes_.push_back(std::make_shared<detail::DeletetNode>());
  return *this;
}

Query& Query::unsubscribe() {
  detail::OpNodePtr none;
  return unsubscribe(none);
}

Query& Query::unsubscribe(detail::OpNodePtr& spare) {
  require_nodes(2);
  const long long old_id = id_;
  const int old_domain = domain_id_;
  detail::OpNodePtr domain_node = nodes_[1];
  // This also drops the query's own hold on `spare`, if it has one, so it must come before the
  // holders are counted.
  reset();
  kind_ = kUnsubscribe;
  // A node only this call holds can take the new id: no query sees it change.
  // The node's type is asked by its exact type (the class is final), which
  // costs less than a cast that searches the hierarchy.
  if (spare.use_count() == 1 && typeid(*spare) == typeid(detail::UnsubscribeNode)) {
    // `spare` is not null here: an empty pointer counts 0 holders, which ends the test before
    // typeid dereferences it.
    static_cast<detail::UnsubscribeNode&>(*spare).query_id = old_id;
    nodes_.push_back(std::move(spare));
  } else {
    nodes_.push_back(std::make_shared<detail::UnsubscribeNode>(old_id));
  }
  // Matters when the node was not taken; after the move `spare` is empty already.
  spare.reset();
  nodes_.push_back(std::move(domain_node));
  domain_id_ = old_domain;
  return *this;
}

Query& Query::domain(int domain_id) {
  // Exactly one node, so the domain lands at index 1, where unsubscribe() looks for it. A query
  // started from a SubscriptionHead already has two and is refused.
  if (nodes_.size() != 1) throw CallingOrderError();
  nodes_.push_back(std::make_shared<detail::DomainNode>(domain_id));
  domain_id_ = domain_id;
  return *this;
}

Query& Query::where(const ExprPtr& condition) {
  require_nodes(2);
  if (!condition) throw IncompleteError();
  nodes_.push_back(std::make_shared<detail::WhereNode>(condition));
  return *this;
}

Query::WhereClause::WhereClause(const ExprPtr& condition) {
  if (!condition) throw IncompleteError();
  node_ = std::make_shared<detail::WhereNode>(condition);
}

Query& Query::where(const WhereClause& clause) {
  require_nodes(2);
  nodes_.push_back(clause.node_);
  return *this;
}

Query& Query::order_by(const ExprList& keys) {
  require_nodes(2);
  if (keys.empty()) throw IncompleteError();
  nodes_.push_back(std::make_shared<detail::OrderByNode>(keys));
  return *this;
}

Query& Query::group_by(const ExprList& keys) {
  require_nodes(2);
  if (keys.empty()) throw IncompleteError();
  nodes_.push_back(std::make_shared<detail::GroupByNode>(keys));
  return *this;
}

Query& Query::having(const ExprPtr& condition) {
  // Statement, domain and at least one clause, of whatever kind.
  require_nodes(3);
  nodes_.push_back(std::make_shared<detail::HavingNode>(condition));
  return *this;
}

Query& Query::limit(int rows) {
  require_nodes(2);
  if (rows <= 0) throw IncompleteError();
  nodes_.push_back(std::make_shared<detail::LimitNode>(rows));
  return *this;
}

Query& Query::set_market(Market market) {
  market_ = market;
  return *this;
}

bool Query::equals(const Query& other) const {
  if (kind_ != other.kind_ || market_ != other.market_ || kind_ != kSubscribe) return false;
  if (nodes_.size() != other.nodes_.size() || nodes_.empty()) return false;
  // Index 0 is left out because the statements need only cover, not match. Clauses are compared by
  // position, so the same ones in another order do not count as covered.
  for (std::size_t i = 1; i < nodes_.size(); ++i) {
    if (!nodes_[i]->equals(*other.nodes_[i])) return false;
  }
  const auto* mine = dynamic_cast<const detail::SubscribeNode*>(nodes_.front().get());
  const auto* theirs = dynamic_cast<const detail::SubscribeNode*>(other.nodes_.front().get());
  return mine != nullptr && theirs != nullptr && mine->covers(*theirs);
}

bool Query::operator==(const Query& other) const {
  if (kind_ != other.kind_ || nodes_.size() != other.nodes_.size()) return false;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (!nodes_[i]->equals(*other.nodes_[i])) return false;
  }
  return true;
}

FieldID field_id_from_int(int n) { return static_cast<FieldID>(n); }

}  // namespace qv
