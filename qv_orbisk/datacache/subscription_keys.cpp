/*
 * Compares the keys that identify monitor groups, with one equality and one less-than for each
 * kind of key. The operators share the helpers for times and expressions defined first.
 * Expressions are mostly compared by their XML text, so conditions built separately but alike
 * still match; the order of instrument queries uses the object's address instead.
 */
#include "qv_orbisk/datacache/subscription_keys.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <tuple>

#include "lib_qv_protocol/query/expr_xml_converter.h"

namespace data_module {
namespace {

// A null expression gives the empty text, so a key without a filter sorts before one that has a
// filter.
std::string expr_text(const qv::ExprPtr& expr) {
  return expr.get() ? qv::expr_to_xml(expr) : std::string();
}

// -1, 0, 1 as a three-way comparison of two times by value.
int compare_times(const OleDateTime& a, const OleDateTime& b) {
  // The status plays no part here. 43000.5 against 43001.5 gives -1; 0 sends the caller on to its
  // next member.
  return a.value < b.value ? -1 : (b.value < a.value ? 1 : 0);
}

}  // namespace

bool ole_times_equal(const OleDateTime& a, const OleDateTime& b) {
  // 43000.5 and 43000.5000005 are equal; a gap of 0.000002 is too wide.
  return a.status == b.status && std::fabs(a.value - b.value) < 0.000001;
}

bool expr_text_equal(const qv::ExprPtr& a, const qv::ExprPtr& b) {
  // The same object, or null on both sides, needs no conversion to XML.
  if (a.get() == b.get()) return true;
  return expr_text(a) == expr_text(b);
}

bool expr_text_less(const qv::ExprPtr& a, const qv::ExprPtr& b) {
  if (a.get() == b.get()) return false;
  return expr_text(a) < expr_text(b);
}

bool operator==(const TimeSalesSubscription& a, const TimeSalesSubscription& b) {
  return a.code == b.code && ole_times_equal(a.from, b.from) && ole_times_equal(a.to, b.to) &&
         a.cycle == b.cycle && expr_text_equal(a.filter, b.filter);
}

bool operator<(const TimeSalesSubscription& a, const TimeSalesSubscription& b) {
  if (a.code != b.code) return a.code < b.code;
  if (a.cycle != b.cycle) return a.cycle < b.cycle;
  // A nonzero result decides the order at once; a tie falls through to the next member.
  if (int c = compare_times(a.from, b.from)) return c < 0;
  if (int c = compare_times(a.to, b.to)) return c < 0;
  return expr_text_less(a.filter, b.filter);
}

bool operator==(const InstrumentQuerySubscription& a, const InstrumentQuerySubscription& b) {
  return a.name == b.name && a.kind == b.kind;
}

bool operator<(const InstrumentQuerySubscription& a, const InstrumentQuerySubscription& b) {
  const auto address = [](const qv::ExprPtr& e) {
    return reinterpret_cast<std::uintptr_t>(e.get());
  };
  // The limit decides only when both keys hold the same expression object or none: limit 0 then
  // sorts before 20.
  return std::forward_as_tuple(a.name, a.kind) < std::forward_as_tuple(b.name, b.kind) ||
         (std::forward_as_tuple(a.name, a.kind) == std::forward_as_tuple(b.name, b.kind) &&
          std::make_tuple(address(a.expression), a.limit) <
              std::make_tuple(address(b.expression), b.limit));
}

bool operator==(const InstrumentGroupSubscription& a, const InstrumentGroupSubscription& b) {
  return a.code == b.code && a.kind == b.kind && a.classification == b.classification;
}

bool operator<(const InstrumentGroupSubscription& a, const InstrumentGroupSubscription& b) {
  return std::tie(a.code, a.kind, a.classification) < std::tie(b.code, b.kind, b.classification);
}

bool operator==(const TransactionSubscription& a, const TransactionSubscription& b) {
  return expr_text_equal(a.filter, b.filter);
}

bool operator<(const TransactionSubscription& a, const TransactionSubscription& b) {
  return expr_text_less(a.filter, b.filter);
}

}  // namespace data_module
