// One row of the order list, without a grid: the 28 values an order shows,
// the colour of the "Action" and "Status" texts, and the rules that choose
// which orders a tab keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qv_orbisk/trading/trade_records.h"

namespace trading {

// Column (item) indexes of the order list; a row holds one value for each.
enum OrderColumn : std::size_t {
  kColKey = 0,
  kColAlert = 1,
  kColClientName = 2,
  kColAccountId = 3,
  kColSymbol = 4,
  kColFullName = 5,
  kColAction = 6,
  kColOrderType = 7,
  kColDuration = 8,
  kColStatus = 9,
  kColOrderQty = 10,
  kColOrderPrice = 11,
  kColMatchQty = 12,
  kColMatchPrice = 13,
  kColMinQty = 14,
  kColStopPrice = 15,
  kColTotalMatch = 16,
  kColBalance = 17,
  kColTransactionTime = 18,
  kColTransactionId = 19,
  kColOrderId = 20,
  kColExecId = 21,
  kColRemark = 22,
  kColExpiry = 23,
  kColExchange = 24,
  kColCurrency = 25,
  kColExecutor = 26,
  kColForceSell = 27,
  kOrderColumnCount = 28,
};

// The values of one row. Every column but "Alert", "Transaction Time" and
// "Expiry" is a text (theirs stay empty in `texts`); quantities and prices are
// the hub's texts as received.
struct OrderRow {
  std::array<std::string, kOrderColumnCount> texts;
  bool alert = false;
  std::int64_t transact_time = 0;  // UTC seconds; 0 = not known
  std::int64_t expire_date = 0;

  const std::string& key() const { return texts[kColKey]; }
  const std::string& transaction_id() const { return texts[kColTransactionId]; }
  const std::string& symbol() const { return texts[kColSymbol]; }
  const std::string& action() const { return texts[kColAction]; }
  const std::string& status() const { return texts[kColStatus]; }
};

// "cl_ord_id-security_desc": the pair that names one order across refreshes.
std::string order_row_key(const TradeOrder& order);
// The same appended to `out`.
void append_order_row_key(const TradeOrder& order, std::string& out);

// The text, or "0" when it is empty.
std::string text_or_zero(std::string_view text);

// The "Symbol" text of an instrument's short name: "-" when the data cache
// holds no such instrument (an empty name), else its contract display text.
std::string order_symbol_text(std::string_view instrument_short_name);

// The row of an order, its account record and the short name of its
// instrument (empty when the data cache does not hold it).
OrderRow build_order_row(const TradeOrder& order, const TradeAccount& account,
                         std::string_view instrument_short_name);

// Whether the row already shows what build_order_row would make of these.
bool order_row_is_current(const OrderRow& row, const TradeOrder& order,
                          const TradeAccount& account, std::string_view instrument_short_name);

// A 64-bit digest of everything build_order_row reads from these, so a list
// can tell an unchanged order from a changed one without reading its row.
std::uint64_t order_row_fingerprint(const TradeOrder& order, const TradeAccount& account,
                                    std::string_view instrument_short_name);

// How an "Action" or "Status" text is drawn: a theme colour entry (1 the text
// colour, 5 price up, 6 price down), lightened by `lighten` on each of red,
// green and blue, bold or not.
struct TradeTextStyle {
  int theme_entry = 1;
  int lighten = 0;
  bool bold = false;
  friend bool operator==(const TradeTextStyle&, const TradeTextStyle&) = default;
};
TradeTextStyle trade_text_style(std::string_view text);

// "New", "Partially Filled" and "Replaced": the orders that can be revised or
// cancelled.
bool is_cancellable_status(std::string_view status_text);

// Whether the tab with this id keeps an order of this status: 1 the active
// orders, 2 the filled ones, 3 the cancelled and expired ones, any other id all.
bool tab_keeps_status(int tab_id, std::string_view status_text);

// Keyword filter fields, in the order of the "By" list; kFilterNone filters nothing.
enum OrderFilterField : int {
  kFilterClientName = 0,
  kFilterAccountId = 1,
  kFilterSymbol = 2,
  kFilterAction = 3,
  kFilterOrderType = 4,
  kFilterDuration = 5,
  kFilterStatus = 6,
  kFilterTransactionId = 7,
  kFilterExecutor = 8,
  kFilterRemark = 9,
  kFilterNone = 10,
};

// Whether an order passes the keyword filter: the fields with fixed texts
// (action, order type, duration, status) must equal the keyword exactly, the
// others contain it ignoring case. Field kFilterNone, a field outside 0 to 10
// or an empty keyword pass every order.
bool order_passes_filter(const TradeOrder& order, const TradeAccount& account, int field,
                         std::string_view keyword);

// The longest number at the start of the text (after white space), 0 when
// there is none: "12.5kg" -> 12.5, "kg" -> 0.
double parse_double(std::string_view text);

}  // namespace trading
