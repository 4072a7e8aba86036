/*
 * Checks equality and both directions of the order for pairs of subscription keys. Most checks go
 * through expect_relation(), which takes the three expected answers separately because a pair can
 * be equal and still be ordered. A map filled with time-and-sales keys then shows how the order
 * alone decides which keys share an entry.
 */
#include "qv_orbisk/datacache/subscription_keys.h"

#include <gtest/gtest.h>

#include <map>

namespace data_module {
namespace {

// Each call builds a new object, so two calls with the same price give equal texts at different
// addresses.
qv::ExprPtr price_above(std::int32_t price) {
  return qv::make_field_expr(41) > qv::make_int_expr(price);
}

// Both directions of the order, and equality, for one pair of keys.
template <class Key>
void expect_relation(const Key& a, const Key& b, bool equal, bool a_first, bool b_first) {
  EXPECT_EQ(a == b, equal);
  EXPECT_EQ(a < b, a_first);
  EXPECT_EQ(b < a, b_first);
}

TEST(SubscriptionKeyTest, TimeSalesKeys) {
  const DataCycle tick{TICK, 1};
  const TimeSalesSubscription base("D05.SI", tick, {43000.5}, {43001.5});
  // Changes a copy of the base key, so each case differs from it in one member only.
  auto with = [&](auto change) {
    TimeSalesSubscription key = base;
    change(key);
    return key;
  };
  struct Case {
    const char* name;
    TimeSalesSubscription other;
    bool equal, base_first, other_first;
  };
  // A shift of 0.0000005 is within the tolerance of equality, but the order compares exact values,
  // so that case is both equal and ordered. The status counts for equality only, so that case is
  // unequal yet ordered neither way.
  const Case cases[] = {
      {"same", base, true, false, false},
      {"from 0.0000005 later", with([](auto& k) { k.from.value += 0.0000005; }), true, true, false},
      {"from 0.000002 later", with([](auto& k) { k.from.value += 0.000002; }), false, true, false},
      {"other status", with([](auto& k) { k.to.status = 1; }), false, false, false},
      {"longer cycle", with([](auto& k) { k.cycle.count = 5; }), false, true, false},
      {"code", with([](auto& k) { k.code = "C6L.SI"; }), false, false, true},
      {"a filter", with([](auto& k) { k.filter = price_above(30); }), false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_relation(base, c.other, c.equal, c.base_first, c.other_first);
  }

  // Monitors asking for different filters get a subscription each; the same
  // filter built twice shares one.
  std::map<TimeSalesSubscription, int> groups;
  groups[with([](auto& k) { k.filter = price_above(30); })] = 1;
  groups[with([](auto& k) { k.filter = price_above(31); })] = 2;
  // Finds the entry made for the first filter and overwrites its 1 with 3, so four assignments
  // leave three entries.
  groups[with([](auto& k) { k.filter = price_above(30); })] = 3;
  groups[base] = 4;
  EXPECT_EQ(groups.size(), 3u);
  EXPECT_TRUE(with([](auto& k) { k.filter = price_above(30); }) ==
              with([](auto& k) { k.filter = price_above(30); }));
}

TEST(SubscriptionKeyTest, OtherKeys) {
  expect_relation(SingletonSubscription{}, SingletonSubscription{}, true, false, false);

  const TransactionSubscription none, none2, a{price_above(30)}, a2{price_above(30)},
      b{price_above(40)};
  expect_relation(none, none2, true, false, false);
  expect_relation(a, a2, true, false, false);
  EXPECT_FALSE(a == b);
  // Which filter comes first depends on the XML text, so the test asks only that exactly one
  // direction holds.
  EXPECT_NE(a < b, b < a);
  expect_relation(none, a, false, true, false);

  // Neither key has an expression, so the addresses tie and the limits, 0 and 20, decide the
  // order.
  InstrumentQuerySubscription top("TopGainers.SI", 3), top_limited = top;
  top_limited.limit = 20;
  expect_relation(top, top_limited, true, true, false);
  InstrumentQuerySubscription scan1("Scan", 4), scan2("Scan", 4);
  scan1.expression = price_above(30);
  scan2.expression = price_above(30);
  EXPECT_TRUE(scan1 == scan2);                      // equality ignores the condition
  // The allocator decides which address is lower, so neither direction can be expected by name.
  EXPECT_TRUE((scan1 < scan2) != (scan2 < scan1));  // the map keeps one group per condition object
  expect_relation(InstrumentQuerySubscription("Scan", 4), scan1, true, true, false);
  EXPECT_EQ(InstrumentQuerySubscription().kind, 5);

  const InstrumentGroupSubscription folder("Banks", 0, "left"), relabelled("Banks", 0, "right"),
      lower("banks", 0, "left");
  // Ordered by the classification too: two category folders that differ
  // only in it get a group and a query each.
  expect_relation(folder, relabelled, false, true, false);
  // The code is compared by character value, and "B" comes before "b".
  expect_relation(folder, lower, false, true, false);
  EXPECT_EQ(InstrumentGroupSubscription().kind, 3);
}

}  // namespace
}  // namespace data_module
