#pragma once
// The keys under which the engines keep one monitor group each: equality
// tells whether a monitor's key is its group's, the less-than orders the
// engine's map. Where the two use different members, keys equal under one
// and not the other behave as noted with each key.

#include <cstdint>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/common/data_cycle.h"

namespace data_module {

// A point in time as days since 30 December 1899 (fractions are the time of
// day), with a validity status (0 valid).
struct OleDateTime {
  double value = 0;
  int status = 0;
};

// Equal when the statuses are and the values differ by less than 0.000001
// days (about 0.09 s); ordered by value.
bool ole_times_equal(const OleDateTime& a, const OleDateTime& b);

// Expressions compared by their XML text (an empty expression: the empty text).
bool expr_text_equal(const qv::ExprPtr& a, const qv::ExprPtr& b);
bool expr_text_less(const qv::ExprPtr& a, const qv::ExprPtr& b);

// The key of the kinds that have exactly one group: every key is the same.
struct SingletonSubscription {
  friend bool operator==(const SingletonSubscription&, const SingletonSubscription&) {
    return true;
  }
  friend bool operator<(const SingletonSubscription&, const SingletonSubscription&) {
    return false;
  }
};

// Trades of one instrument over a period. The filter (the query's
// where-clause) takes part in equality and order, so monitors asking for
// different filters never share one subscription.
struct TimeSalesSubscription {
  TimeSalesSubscription() : cycle{DAY, 1} {}
  TimeSalesSubscription(std::string code, DataCycle cycle, OleDateTime from, OleDateTime to)
      : code(std::move(code)), from(from), to(to), cycle(cycle) {}

  std::string code;
  OleDateTime from;
  OleDateTime to;
  DataCycle cycle;
  qv::ExprPtr filter;
};
bool operator==(const TimeSalesSubscription& a, const TimeSalesSubscription& b);
// By code, cycle, from, to, then the filter's text.
bool operator<(const TimeSalesSubscription& a, const TimeSalesSubscription& b);

// A list of ranked instruments. Equal by name and kind; ordered by name,
// kind, the identity of the expression object (so keys with separately built
// conditions get a group each), then limit.
struct InstrumentQuerySubscription {
  InstrumentQuerySubscription() = default;
  InstrumentQuerySubscription(std::string name, int kind) : name(std::move(name)), kind(kind) {}

  std::string name;
  int kind = 5;
  qv::ExprPtr expression;
  std::vector<qv::ExprPtr> order;
  int limit = 0;
};
bool operator==(const InstrumentQuerySubscription& a, const InstrumentQuerySubscription& b);
bool operator<(const InstrumentQuerySubscription& a, const InstrumentQuerySubscription& b);

// An instrument group: server categories (kind 0), the user's own folders
// (1), the master account's folders (2), nothing (3). For kind 0 the code is
// the category type joined to a market code ("Category.ALL") and the
// classification, when not empty, a further condition of the categories.
// Equal by code, kind and classification, and ordered by all three, so keys
// that differ only in the classification get a group (and a query) each.
struct InstrumentGroupSubscription {
  InstrumentGroupSubscription() = default;
  InstrumentGroupSubscription(std::string code, int kind, std::string classification)
      : classification(std::move(classification)), code(std::move(code)), kind(kind) {}

  std::string classification;
  std::string code;
  int kind = 3;
};
bool operator==(const InstrumentGroupSubscription& a, const InstrumentGroupSubscription& b);
bool operator<(const InstrumentGroupSubscription& a, const InstrumentGroupSubscription& b);

// Transactions and their groups, by the text of the filter.
struct TransactionSubscription {
  qv::ExprPtr filter;
};
bool operator==(const TransactionSubscription& a, const TransactionSubscription& b);
bool operator<(const TransactionSubscription& a, const TransactionSubscription& b);

}  // namespace data_module
