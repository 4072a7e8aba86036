/*
 * Turns a trade order, its account record and its instrument's short name into the texts of one
 * order-list row, and decides how those texts are styled and which orders a tab or keyword lets
 * through. Building a row, checking that a row is current and fingerprinting its inputs all walk
 * the same column visitor, so a text column added there reaches all three. The key, the alert flag
 * and the two times sit outside that visitor, and each of the three deals with them separately. No
 * function here keeps state between calls.
 */
#include "qv_orbisk/trading/order_rows.h"

#include <sstream>

#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/trading/trade_time.h"

namespace trading {

namespace {

// Both sides are folded, so "PHONE" finds "by phone, urgent". An empty keyword would match every
// text.
bool contains_ignoring_case(std::string_view text, std::string_view keyword) {
  return qv2::fold_case_utf8(text).find(qv2::fold_case_utf8(keyword)) != std::string::npos;
}

}  // namespace

// Adds to whatever `out` already holds. The dash is not escaped, so the pairs "A-B", "C" and "A",
// "B-C" both give "A-B-C": a key alone does not prove which transaction a row belongs to.
void append_order_row_key(const TradeOrder& order, std::string& out) {
  out.append(order.cl_ord_id).append("-").append(order.security_desc);
}

std::string order_row_key(const TradeOrder& order) {
  std::string key;
  key.reserve(order.cl_ord_id.size() + 1 + order.security_desc.size());
  append_order_row_key(order, key);
  return key;
}

std::string text_or_zero(std::string_view text) {
  return text.empty() ? std::string("0") : std::string(text);
}

std::string order_symbol_text(std::string_view instrument_short_name) {
  if (instrument_short_name.empty()) return "-";
  // "FKLI 0321" gives "FKLI Mar 21", and the spread "FKLI 0321-0621" gives "FKLI Mar 21-Jun 21".
  return parse_contract_month(instrument_short_name);
}

namespace {

// Makes no copy: the result points at the literal "0" or at the caller's own text, so it is valid
// only as long as that text is.
std::string_view view_or_zero(std::string_view text) { return text.empty() ? "0" : text; }

// Calls `f(column, text)` for every text column but the key, in column order:
// the one place that says which field a column shows.
template <typename F>
void for_each_order_text(const TradeOrder& order, const TradeAccount& account,
                         std::string_view symbol_text, F&& f) {
  // The fingerprint depends on the order of these calls as well as on their texts.
  f(kColClientName, account.client_name);
  f(kColAccountId, account.account_id);
  f(kColSymbol, symbol_text);
  f(kColFullName, order.security_desc);
  f(kColAction, order.side_text);
  f(kColOrderType, order.ord_type_text);
  f(kColDuration, order.time_in_force_text);
  f(kColStatus, order.status_text);
  f(kColOrderQty, view_or_zero(order.order_qty));
  f(kColOrderPrice, view_or_zero(order.price));
  f(kColMatchQty, view_or_zero(order.last_qty));
  f(kColMatchPrice, view_or_zero(order.last_px));
  f(kColMinQty, view_or_zero(order.min_qty));
  f(kColStopPrice, view_or_zero(order.stop_px));
  f(kColTotalMatch, view_or_zero(order.cum_qty));
  f(kColBalance, view_or_zero(order.leaves_qty));
  f(kColTransactionId, order.cl_ord_id);
  f(kColOrderId, order.order_id);
  f(kColExecId, order.exec_id);
  // `f` has to copy, compare or hash the text during the call and must not keep the view.
  f(kColRemark, qv2::trim_blanks(order.remark));
  f(kColExchange, order.security_exchange);
  f(kColCurrency, std::string_view("MYR"));
  f(kColExecutor, order.executor);
  f(kColForceSell, order.force_sell);
}

}  // namespace

OrderRow build_order_row(const TradeOrder& order, const TradeAccount& account,
                         std::string_view instrument_short_name) {
  OrderRow row;
  row.texts[kColKey] = order_row_key(order);
  // Tests the untrimmed remark, so a single space sets the alert while the "Remark" text stays
  // empty.
  row.alert = !order.remark.empty();
  row.transact_time = order.transact_time;
  row.expire_date = order.expire_date;
  // The temporary symbol string lives until this whole call ends, so the view of it stays valid
  // inside the visitor.
  for_each_order_text(order, account, order_symbol_text(instrument_short_name),
                      [&row](std::size_t column, std::string_view text) {
                        row.texts[column].assign(text);
                      });
  return row;
}

bool order_row_is_current(const OrderRow& row, const TradeOrder& order,
                          const TradeAccount& account, std::string_view instrument_short_name) {
  // These plain comparisons come first, so a mismatch returns before any symbol text is worked
  // out.
  if (row.alert != !order.remark.empty() || row.transact_time != order.transact_time ||
      row.expire_date != order.expire_date) {
    return false;
  }
  const std::string_view key = row.texts[kColKey];
  // Checks the key without building one: "T1" and "FKLIH1" need a length of 2 + 1 + 6 = 9 with
  // both ends matching, which leaves one character for the dash.
  if (key.size() != order.cl_ord_id.size() + 1 + order.security_desc.size() ||
      !key.starts_with(order.cl_ord_id) || !key.ends_with(order.security_desc)) {
    return false;
  }
  bool same = true;
  for_each_order_text(order, account, order_symbol_text(instrument_short_name),
                      [&](std::size_t column, std::string_view text) {
                        // After the first difference the text comparisons are skipped, though the
                        // visitor still runs through the remaining columns.
                        same = same && row.texts[column] == text;
                      });
  return same;
}

namespace {

// Mixes one more value into a running digest (the finaliser of splitmix64).
std::uint64_t mix_into(std::uint64_t digest, std::uint64_t value) {
  // The running digest is shifted into each step, so the result depends on the order of the
  // values, not just on which values occur. Unsigned overflow wraps and is expected here.
  std::uint64_t z = digest ^ (value + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

// Equal inputs give equal fingerprints within one run of the program; `std::hash` promises no more
// than that, so the value is not fit for storing. Different inputs can collide, though rarely. The
// key needs no step of its own, because both of its parts are mixed in.
std::uint64_t order_row_fingerprint(const TradeOrder& order, const TradeAccount& account,
                                    std::string_view instrument_short_name) {
  const std::hash<std::string_view> hash;
  std::uint64_t digest = mix_into(0, hash(order.cl_ord_id));
  digest = mix_into(digest, order.remark.empty() ? 0 : 1);
  digest = mix_into(digest, static_cast<std::uint64_t>(order.transact_time));
  digest = mix_into(digest, static_cast<std::uint64_t>(order.expire_date));
  // The symbol column follows from the short name alone.
  digest = mix_into(digest, hash(instrument_short_name));
  // The empty view only fills the symbol argument, and the lambda skips that column. This avoids
  // parsing the contract month for each fingerprint.
  for_each_order_text(order, account, std::string_view(),
                      [&](std::size_t column, std::string_view text) {
                        if (column != kColSymbol) digest = mix_into(digest, hash(text));
                      });
  return digest;
}

TradeTextStyle trade_text_style(std::string_view text) {
  struct Entry {
    std::string_view text;
    TradeTextStyle style;
  };
  static constexpr Entry kStyles[] = {
      {"Rejected", {6, 0, true}},  {"Filled", {5, 0, true}},
      {"Partially Filled", {5, 0, true}}, {"Expired", {1, 125, true}},
      {"Cancelled", {1, 0, true}}, {"Buy", {5, 0, true}},
      {"Sell", {6, 0, true}},
  };
  // The match is exact, so "buy" or an unlisted status such as "New" falls through to the default
  // plain style.
  for (const auto& entry : kStyles) {
    if (entry.text == text) return entry.style;
  }
  return {};
}

// The same three statuses as tab 1 in `tab_keeps_status`, but written out separately: a change to
// one does not reach the other.
bool is_cancellable_status(std::string_view status_text) {
  return status_text == "New" || status_text == "Partially Filled" || status_text == "Replaced";
}

// The sets overlap: "Partially Filled" is kept by both tab 1 and tab 2. "Rejected" is in none of
// the three, so it shows only under other ids.
bool tab_keeps_status(int tab_id, std::string_view s) {
  switch (tab_id) {
    case 1:
      return s == "New" || s == "Replaced" || s == "Partially Filled";
    case 2:
      return s == "Filled" || s == "Partially Filled";
    case 3:
      return s == "Cancelled" || s == "Expired";
    default:
      return true;
  }
}

bool order_passes_filter(const TradeOrder& order, const TradeAccount& account, int field,
                         std::string_view keyword) {
  // Has to come before the switch, since the exact-match fields would otherwise compare a status
  // such as "New" with an empty keyword and drop the order.
  if (keyword.empty()) return true;
  switch (field) {
    case kFilterClientName:
      return contains_ignoring_case(account.client_name, keyword);
    case kFilterAccountId:
      return contains_ignoring_case(account.account_id, keyword);
    case kFilterSymbol:
      // Searches the instrument's full name, not the symbol text on display: "fkli" finds
      // "FKLIH1", while "Mar" does not.
      return contains_ignoring_case(order.security_desc, keyword);
    case kFilterAction:
      return order.side_text == keyword;
    case kFilterOrderType:
      return order.ord_type_text == keyword;
    case kFilterDuration:
      return order.time_in_force_text == keyword;
    case kFilterStatus:
      return order.status_text == keyword;
    case kFilterTransactionId:
      return contains_ignoring_case(order.cl_ord_id, keyword);
    case kFilterExecutor:
      return contains_ignoring_case(order.executor, keyword);
    case kFilterRemark:
      return contains_ignoring_case(order.remark, keyword);
    default:
      return true;
  }
}

// A number too large for a double fails the read and also gives 0. The stream takes the global
// locale, which decides the decimal point; under the classic locale "1,234" reads as 1.
double parse_double(std::string_view text) {
  std::istringstream in{std::string(text)};
  double value = 0;
  if (!(in >> value)) return 0;
  return value;
}

}  // namespace trading
