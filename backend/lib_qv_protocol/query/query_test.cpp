/*
 * Exercises the query builder's calling order, its id counter, cancellation, shared nodes and the
 * two comparisons. Small helpers produce a query in a given builder state; the table-driven tests
 * apply one call or comparison per row and name the row in the failure trace. Whether a node is
 * shared is checked by its address, what it holds by a dynamic_cast of an entry of nodes(). The id
 * counter belongs to the whole process, so ids are compared with one another and not with fixed
 * numbers.
 */
#include "lib_qv_protocol/query/query.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/query/query_test_support.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

using namespace qv::testing;

// A query at each state of the builder.
Query empty_query() { return Query(SI); }
// This helper and the next two build on one another and hold one, two and three nodes, the counts
// the builder tells apart. Each returns a copy, because the chained calls yield a reference to a
// temporary; the copy keeps the id and shares the nodes.
Query with_statement() { return Query(SI).select(fields({30})); }
Query with_domain() { return with_statement().domain(4); }
Query with_clause() { return with_domain().where(F(30) == L(1)); }

// `start` is a function, so each row gets a query of its own, and `call` is the one step expected
// to throw `error`.
struct RefusalCase {
  std::string name;
  std::function<Query()> start;
  std::function<void(Query&)> call;
  std::string error;
};

// Each wrong call throws its fixed text; a refused clause leaves the query
// as it was.
TEST(Query, RefusesCallsOutOfOrderAndIncompleteArguments) {
  const std::string order = "Incorrect Calling Order";
  const std::string incomplete = "Incomplete Query Statement";
  // The rows expecting `order` fail on the node count. having() needs three nodes and is refused
  // on the two of with_domain, where the other clauses pass that check and can fail only on their
  // argument.
  const std::vector<RefusalCase> cases = {
      {"domain first", empty_query, [](Query& q) { q.domain(4); }, order},
      {"second domain", with_domain, [](Query& q) { q.domain(4); }, order},
      {"domain after clause", with_clause, [](Query& q) { q.domain(4); }, order},
      {"where first", empty_query, [](Query& q) { q.where(F(1) == L(1)); }, order},
      {"where without domain", with_statement, [](Query& q) { q.where(F(1) == L(1)); }, order},
      {"order by without domain", with_statement, [](Query& q) { q.order_by({F(1)}); }, order},
      {"group by without domain", with_statement, [](Query& q) { q.group_by({F(1)}); }, order},
      {"limit without domain", with_statement, [](Query& q) { q.limit(1); }, order},
      {"having without clause", with_domain, [](Query& q) { q.having(F(1) == L(1)); }, order},
      {"unsubscribe first", empty_query, [](Query& q) { q.unsubscribe(); }, order},
      {"unsubscribe without domain", with_statement, [](Query& q) { q.unsubscribe(); }, order},
      {"order is checked before argument", with_statement, [](Query& q) { q.where(nullptr); },
       order},
      {"null where", with_domain, [](Query& q) { q.where(nullptr); }, incomplete},
      {"empty order by", with_domain, [](Query& q) { q.order_by({}); }, incomplete},
      {"empty group by", with_domain, [](Query& q) { q.group_by({}); }, incomplete},
      {"limit zero", with_domain, [](Query& q) { q.limit(0); }, incomplete},
      {"limit negative", with_clause, [](Query& q) { q.limit(-5); }, incomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Query query = c.start();
    // Copying draws no id, so `before` holds the same id and nodes as the query had ahead of the
    // call.
    const Query before = query;
    try {
      c.call(query);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const QueryError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    // operator== leaves the id out, so it needs a check of its own.
    EXPECT_EQ(query.id(), before.id());
    EXPECT_EQ(query.nodes().size(), before.nodes().size());
    EXPECT_TRUE(query == before);
  }
}

TEST(Query, RefusedStatementLeavesAnEmptyQueryWithANewId) {
  // The statements that take a list; delete_from() has no argument to refuse.
  const std::vector<std::function<void(Query&)>> statements = {
      [](Query& q) { q.select({}); },
      [](Query& q) { q.subscribe({}); },
      [](Query& q) { q.update({}); },
      [](Query& q) { q.insert({}); },
  };
  for (const auto& statement : statements) {
    // Starting from a full query makes a leftover node or domain show up after the refusal.
    Query query = with_clause();
    const long long old_id = query.id();
    EXPECT_THROW(statement(query), IncompleteError);
    EXPECT_GT(query.id(), old_id);
    EXPECT_EQ(query.kind(), Query::kNone);
    EXPECT_TRUE(query.nodes().empty());
    EXPECT_EQ(query.domain_id(), Query::kNoDomain);
    EXPECT_EQ(query.market(), SI);
  }
}

TEST(Query, AcceptsClausesInAnyOrderAndNumber) {
  Query query(HK);
  // having() is accepted here because limit() and two where() calls come before it, and its null
  // condition is allowed, unlike that of where().
  query.select(fields({30, 41}))
      .domain(4)
      .limit(1)
      .where(F(41) > L(0))
      .where(F(30) == L(1))
      .having(nullptr)
      .group_by({F(30)})
      .order_by({F(41)});
  // Statement, domain and six clauses; the second where() adds a node and does not replace the
  // first.
  EXPECT_EQ(query.nodes().size(), 8u);
  EXPECT_EQ(query.kind(), Query::kSelect);
  EXPECT_EQ(query.domain_id(), 4);
  EXPECT_EQ(query.market(), HK);
  EXPECT_NE(dynamic_cast<const detail::DomainNode*>(query.nodes()[1].get()), nullptr);
}

TEST(Query, EveryStatementDrawsTheNextId) {
  Query query(SI);
  // The constructor draws an id as well. If it is 10, select() gets 11, delete_from() 12 and the
  // next query 13; these exact steps need no other thread to be drawing ids meanwhile.
  const long long constructed = query.id();
  query.select(fields({30}));
  EXPECT_EQ(query.id(), constructed + 1);
  query.domain(4).where(F(30) == L(1));
  EXPECT_EQ(query.id(), constructed + 1);  // clauses keep the id
  query.delete_from();
  EXPECT_EQ(query.id(), constructed + 2);
  EXPECT_EQ(Query(SI).id(), constructed + 3);
}

TEST(Query, IdsStayUniqueAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  // Sized before the threads start, and each thread appends only to its own inner vector, so no
  // lock is needed.
  std::vector<std::vector<long long>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ids, t] {
      Query query(SI);
      // The id drawn by the constructor is not recorded, which leaves one id for each loop step.
      for (int i = 0; i < kPerThread; ++i) ids[t].push_back(query.delete_from().id());
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<long long> all;
  for (const auto& list : ids) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  // After sorting, equal ids would be neighbours.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  // 4 * 2000 = 8000 ids; without this check, empty lists would pass the one above.
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

TEST(Query, UnsubscribeCancelsTheSubscriptionById) {
  Query query(MY);
  query.subscribe(fields({30, 41})).domain(7).where(F(30) == L(1));
  const long long subscription_id = query.id();
  // Taken before the cancel, to show below that the domain node is carried over and not rebuilt.
  const auto domain_node = query.nodes()[1];
  query.unsubscribe();
  EXPECT_NE(query.id(), subscription_id);
  EXPECT_EQ(query.kind(), Query::kUnsubscribe);
  EXPECT_EQ(query.domain_id(), 7);
  EXPECT_EQ(query.market(), MY);
  // The where clause is gone. ASSERT stops the test here, since the lines below index the nodes.
  ASSERT_EQ(query.nodes().size(), 2u);
  const auto* node = dynamic_cast<const detail::UnsubscribeNode*>(query.nodes()[0].get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->query_id, subscription_id);
  EXPECT_EQ(query.nodes()[1].get(), domain_node.get());
}

// A cancel on the node of an earlier one is the cancel a new node gives;
// the node is taken only when nobody else holds it (a copy of the earlier
// cancel, still on its way, keeps the id it names), and never when it is
// not a cancel's node.
TEST(Query, ACancelReusesAnEarlierCancelsNodeOnlyWhenNobodyElseHoldsIt) {
  Query query(MY);
  query.subscribe(fields({30, 41})).domain(7).where(F(30) == L(1));
  query.unsubscribe();
  // A cast to a reference throws when the node is of another type, so a wrong statement node fails
  // the test.
  const auto cancel_id = [](const Query& q) {
    return dynamic_cast<const detail::UnsubscribeNode&>(*q.nodes().at(0)).query_id;
  };
  const struct {
    const char* name;
    bool held_elsewhere;
    bool of_a_cancel;
  } cases[] = {{"only the spare holds it", false, true},
               {"a copy holds it", true, true},
               {"a subscribe node", false, false}};
  // Every round begins with `query` being a cancel: the one made above, then the one the previous
  // round left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For now the query holds this node too. The subscribe() below drops that hold, leaving one
    // holder, or two when `copy` exists.
    detail::OpNodePtr spare = query.nodes().at(0);
    std::optional<Query> copy;
    if (c.held_elsewhere) copy.emplace(query);
    const long long copy_names = cancel_id(query);
    query.subscribe(fields({30, 41})).domain(7).where(F(30) == L(1));
    if (!c.of_a_cancel) spare = std::make_shared<detail::SubscribeNode>(fields({30}));
    const long long subscription_id = query.id();
    // The copy has the same id as `query`, so its cancel names the same subscription. Its own id
    // differs, which operator== ignores.
    const Query fresh = Query(query).unsubscribe();
    // A raw pointer, because a shared one would add a holder and prevent the reuse.
    const detail::OpNode* offered = spare.get();
    query.unsubscribe(spare);
    EXPECT_EQ(spare, nullptr);
    EXPECT_TRUE(query == fresh);
    EXPECT_EQ(cancel_id(query), subscription_id);
    // A replacement node is created while the spare is still alive, so equal addresses can only
    // mean reuse. Only the first row expects it.
    EXPECT_EQ(query.nodes()[0].get() == offered, !c.held_elsewhere && c.of_a_cancel);
    if (copy) {
      EXPECT_EQ(cancel_id(*copy), copy_names);
    }
  }
}

// `covers` is the expected result of a.equals(b); the opposite direction may differ.
struct CoverCase {
  std::string name;
  Query a;
  Query b;
  bool covers;
};

// The default condition is built anew at each call, so two of these queries compare equal by
// content and not by sharing a node.
Query subscription(Market market, std::initializer_list<int> ids, ExprPtr where = F(30) == L(1)) {
  Query query(market);
  query.subscribe(fields(ids)).domain(7).where(where);
  return query;
}

// Queries started from one shared head are the subscriptions their fields
// and domain would build, each with its own id and clauses, and cancel as
// those do; a head without fields is refused as subscribe refuses them.
TEST(Query, SubscriptionsFromASharedHeadAreThoseTheirFieldsBuild) {
  const Query::SubscriptionHead head(fields({30, 41}), 7);
  Query first(MY), second(MY);
  first.subscribe(head).where(F(30) == L(1));
  second.subscribe(head).where(F(30) == L(2));
  const Query built = subscription(MY, {30, 41});
  EXPECT_TRUE(first == built);
  // Coverage in both directions, as the two have the same fields.
  EXPECT_TRUE(first.equals(built) && built.equals(first));
  EXPECT_FALSE(second == built);
  EXPECT_EQ(first.kind(), Query::kSubscribe);
  EXPECT_EQ(first.domain_id(), 7);
  EXPECT_NE(first.id(), second.id());
  EXPECT_EQ(first.nodes()[0].get(), second.nodes()[0].get());  // shared, not copied

  const long long subscription_id = first.id();
  // The cancel replaces the entries of this query's own vector; the shared nodes live on in `head`
  // and `second`.
  first.unsubscribe();
  ASSERT_EQ(first.nodes().size(), 2u);
  const auto* node = dynamic_cast<const detail::UnsubscribeNode*>(first.nodes()[0].get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->query_id, subscription_id);
  EXPECT_EQ(first.domain_id(), 7);
  EXPECT_EQ(second.nodes().size(), 3u);  // the other query keeps its own

  // The head refuses at construction, so subscribe(head) has no empty list to check for.
  EXPECT_THROW(Query::SubscriptionHead(fields({}), 7), IncompleteError);

  // A shared where clause gives the query its condition would build, on one
  // node for all of them, and keeps the clause order's rules.
  const Query::WhereClause clause(F(30) == L(1));
  Query third(MY), fourth(MY);
  third.subscribe(head).where(clause);
  fourth.subscribe(head).where(clause);
  EXPECT_TRUE(third == built);
  EXPECT_TRUE(third.equals(built) && built.equals(third));
  ASSERT_EQ(third.nodes().size(), 3u);
  EXPECT_EQ(third.nodes()[2].get(), fourth.nodes()[2].get());
  third.unsubscribe();
  EXPECT_EQ(fourth.nodes().size(), 3u);
  Query bare(MY);
  // `bare` has no nodes, so the count check throws before the clause is added.
  EXPECT_THROW(bare.where(clause), CallingOrderError);
  EXPECT_TRUE(bare.nodes().empty());
  EXPECT_THROW(Query::WhereClause{ExprPtr{}}, IncompleteError);
}

TEST(Query, SubscriptionCoversOneWithFewerFieldsAndTheSameClauses) {
  Query select_a(SI), select_b(SI);
  select_a.select(fields({30})).domain(7);
  select_b.select(fields({30})).domain(7);
  Query other_domain(SI);
  other_domain.subscribe(fields({30})).domain(8).where(F(30) == L(1));
  // The row with another domain differs at node 1 and the one with another condition at node 2.
  // {30} covers {30, 30} because each requested field is looked up separately.
  const std::vector<CoverCase> cases = {
      {"more fields cover fewer", subscription(SI, {30, 41, 50}), subscription(SI, {41, 30}), true},
      {"fewer do not cover more", subscription(SI, {41, 30}), subscription(SI, {30, 41, 50}),
       false},
      {"repeated fields", subscription(SI, {30}), subscription(SI, {30, 30}), true},
      {"other market", subscription(SI, {30}), subscription(MY, {30}), false},
      {"other condition", subscription(SI, {30}), subscription(SI, {30}, F(30) == L(2)), false},
      {"other domain", subscription(SI, {30}), other_domain, false},
      {"selects never", select_a, select_b, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.equals(c.b), c.covers);
  }
  // Full comparison: order of fields matters, market and id do not.
  EXPECT_TRUE(subscription(SI, {30, 41}) == subscription(MY, {30, 41}));
  // Statement nodes compare their field vectors element by element, so {30, 41} and {41, 30}
  // differ here although each covers the other.
  EXPECT_FALSE(subscription(SI, {30, 41}) == subscription(SI, {41, 30}));
  // Two queries without nodes are equal: the kinds match and there is nothing to compare.
  EXPECT_TRUE(Query(SI) == Query(HK));
}

}  // namespace
}  // namespace qv
