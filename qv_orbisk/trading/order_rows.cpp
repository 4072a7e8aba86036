#include "qv_orbisk/trading/order_rows.h"

#include <sstream>

#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/trading/trade_time.h"

namespace trading {
namespace {

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

bool contains_ignoring_case(std::string_view text, std::string_view keyword) {
  return qv2::fold_case_utf8(text).find(qv2::fold_case_utf8(keyword)) != std::string::npos;
}

}  // namespace

std::string order_row_key(const TradeOrder& order) {
  std::string key;
  key.reserve(order.cl_ord_id.size() + 1 + order.security_desc.size());
  key.append(order.cl_ord_id).append("-").append(order.security_desc);
  return key;
}

std::string text_or_zero(std::string_view text) {
  return text.empty() ? std::string("0") : std::string(text);
}

std::string order_symbol_text(std::string_view instrument_short_name) {
  if (instrument_short_name.empty()) return "-";
  return parse_contract_month(instrument_short_name);
}

OrderRow build_order_row(const TradeOrder& order, const TradeAccount& account,
                         std::string_view instrument_short_name) {
  OrderRow row;
  auto& t = row.texts;
  t[kColKey] = order_row_key(order);
  row.alert = !order.remark.empty();
  t[kColClientName] = account.client_name;
  t[kColAccountId] = account.account_id;
  t[kColSymbol] = order_symbol_text(instrument_short_name);
  t[kColFullName] = order.security_desc;
  t[kColAction] = order.side_text;
  t[kColOrderType] = order.ord_type_text;
  t[kColDuration] = order.time_in_force_text;
  t[kColStatus] = order.status_text;
  t[kColOrderQty] = text_or_zero(order.order_qty);
  t[kColOrderPrice] = text_or_zero(order.price);
  t[kColMatchQty] = text_or_zero(order.last_qty);
  t[kColMatchPrice] = text_or_zero(order.last_px);
  t[kColMinQty] = text_or_zero(order.min_qty);
  t[kColStopPrice] = text_or_zero(order.stop_px);
  t[kColTotalMatch] = text_or_zero(order.cum_qty);
  t[kColBalance] = text_or_zero(order.leaves_qty);
  row.transact_time = order.transact_time;
  t[kColTransactionId] = order.cl_ord_id;
  t[kColOrderId] = order.order_id;
  t[kColExecId] = order.exec_id;
  t[kColRemark] = std::string(trim_blanks(order.remark));
  row.expire_date = order.expire_date;
  t[kColExchange] = order.security_exchange;
  t[kColCurrency] = "MYR";
  t[kColExecutor] = order.executor;
  t[kColForceSell] = order.force_sell;
  return row;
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
  for (const auto& entry : kStyles) {
    if (entry.text == text) return entry.style;
  }
  return {};
}

bool is_cancellable_status(std::string_view status_text) {
  return status_text == "New" || status_text == "Partially Filled" || status_text == "Replaced";
}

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
  if (keyword.empty()) return true;
  switch (field) {
    case kFilterClientName:
      return contains_ignoring_case(account.client_name, keyword);
    case kFilterAccountId:
      return contains_ignoring_case(account.account_id, keyword);
    case kFilterSymbol:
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

double parse_double(std::string_view text) {
  std::istringstream in{std::string(text)};
  double value = 0;
  if (!(in >> value)) return 0;
  return value;
}

}  // namespace trading
