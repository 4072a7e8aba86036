#pragma once

#include <cstdint>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/query/query_error.h"
#include "lib_qv_protocol/query/query_nodes.h"
#include "lib_qv_protocol/wire/field_id.h"

namespace qv {

// The fluent builder of every request to a market-data server: a statement
// (select, subscribe, update, insert, delete or unsubscribe), then the domain,
// then clauses, each call returning the query so that calls chain. The builder
// checks the calling order by the node count and throws CallingOrderError or
// IncompleteError. Every statement takes a fresh id from a process-wide
// counter; replies are matched to their query by it.
class Query {
 public:
  // A vector: a list subscribes a query for every code it shows, and an
  // empty vector (unlike a deque) allocates nothing until a statement starts
  // and moves without allocating.
  using NodeList = std::vector<detail::OpNodePtr>;

  enum Kind : int {
    kSelect = 0,
    kSubscribe = 1,
    kUpdate = 2,
    kInsert = 3,
    kDelete = 4,
    kUnsubscribe = 5,
    kNone = 6,
  };

  static constexpr int kNoDomain = 255;

  // The statement and domain of subscriptions of one shape, built once and
  // shared by every query started from it: a list subscribes the same fields
  // for each of its thousands of codes.
  class SubscriptionHead {
   public:
    // Throws IncompleteError for no fields.
    SubscriptionHead(const std::vector<FieldID>& fields, int domain_id);

   private:
    friend class Query;
    detail::OpNodePtr statement_;
    detail::OpNodePtr domain_;
    int domain_id_;
  };

  // A where clause built once and shared by every query that asks the same
  // condition: a subscription of one code, started again each time the code
  // comes back, makes no new node for it.
  class WhereClause {
   public:
    // Throws IncompleteError for an empty condition.
    explicit WhereClause(const ExprPtr& condition);

   private:
    friend class Query;
    detail::OpNodePtr node_;
  };

  explicit Query(Market market);

  // New id, no nodes, no statement, no domain; the market stays.
  Query& reset();

  // Statements: each starts over with a new id, then checks its argument
  // (so a refused statement leaves an empty query that used up an id).
  Query& select(const std::vector<FieldID>& fields);
  Query& subscribe(const std::vector<FieldID>& fields);
  // subscribe(fields).domain(domain_id) of the head's, on its shared nodes.
  Query& subscribe(const SubscriptionHead& head);
  Query& update(const ExprList& assignments);
  Query& insert(const ExprList& assignments);
  Query& delete_from();
  // Turns a subscription into the statement that cancels it: a new id, an
  // unsubscribe node holding the old id, the old domain node.
  Query& unsubscribe();
  // unsubscribe() on `spare`, the node of an earlier cancel (the statement
  // node of a query that was one), when it is an unsubscribe node nobody
  // else holds: a subscription cancelled and started again at every scan
  // makes no new node for each cancel. `spare` is empty afterwards.
  Query& unsubscribe(detail::OpNodePtr& spare);

  // Clauses: they check the node count first, then the argument, and leave
  // the query unchanged when they throw.
  Query& domain(int domain_id);
  Query& where(const ExprPtr& condition);
  // where(condition) of the clause's, on its shared node.
  Query& where(const WhereClause& clause);
  Query& order_by(const ExprList& keys);
  Query& group_by(const ExprList& keys);
  Query& having(const ExprPtr& condition);  // an empty condition is accepted
  Query& limit(int rows);

  long long id() const { return id_; }
  int kind() const { return kind_; }
  const NodeList& nodes() const { return nodes_; }
  Market market() const { return market_; }
  Query& set_market(Market market);
  int domain_id() const { return domain_id_; }

  // True when this live subscription already covers `other`: same market,
  // domain and clauses, and at least `other`'s fields. Not symmetric.
  bool equals(const Query& other) const;
  // Same kind and equal nodes at every position; market and id aside.
  bool operator==(const Query& other) const;

 private:
  void require_nodes(std::size_t count) const;
  // reset, refuse an empty list, then the statement node holding the list.
  template <class Node, class List>
  Query& start_statement(int kind, const List& items);

  NodeList nodes_;
  long long id_ = 0;
  int kind_ = kNone;
  Market market_;
  int domain_id_ = kNoDomain;
};

// The field id with the number `n`.
FieldID field_id_from_int(int n);

}  // namespace qv
