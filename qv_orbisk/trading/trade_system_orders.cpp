// The order side of the trade-hub client: new, replace and cancel orders,
// their direct replies, and the execution reports that build the order list.
#include <algorithm>

#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/trading/trade_time.h"

namespace trading {

namespace {

constexpr const char* kOrderGone = "Order no longer available";

// A quantity is a whole number of units above zero: digits, optionally
// followed by a decimal point and zeros ("100" or "100.00", never "100.5").
bool is_whole_positive_quantity(std::string_view text) {
  // Without a point, find returns npos and substr(0, npos) is the whole text, so "100" and the
  // "100" of "100.00" go through the same digit check.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  // all_of is true for an empty range, so the empty test is what refuses "" and ".00". A sign or a
  // space fails the digit test.
  if (whole.empty() ||
      !std::all_of(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  if (point != std::string_view::npos) {
    // An empty fraction passes, so "100." counts as whole, while "100.5" stops at the 5.
    const std::string_view fraction = text.substr(point + 1);
    if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; })) {
      return false;
    }
  }
  // Refuses zero in any spelling, such as "0" or "000.00"; leading zeros before another digit are
  // fine.
  return whole.find_first_not_of('0') != std::string_view::npos;
}

// Type "4" is in both tests, so a new order of that type carries both prices; a type other than
// "2", "3" and "4" carries neither.
bool has_limit_price(std::string_view type) { return type == "2" || type == "4"; }
bool has_stop_price(std::string_view type) { return type == "3" || type == "4"; }

constexpr const char* kBadQuantity = "The quantity must be a whole number above 0";

// The tags from the quantity to the time stamp of a new or replaced order.
void add_order_terms(TradeBodyWriter& body, const TradeOrderRequest& order) {
  // Each add appends at the end of the body, so the order of this chain is the order of the tags
  // in the message. The callers add the prices between this call and add_order_tail.
  body.add("38", order.quantity)
      .add("40", order.order_type_code)
      .add("54", order.side_code)
      .add("55", order.symbol)
      .add("59", trade_time_in_force_code(order.time_in_force_text))
      .add("60", format_trade_time());
}

// The tags after the prices of a new or replaced order, in their order.
void add_order_tail(TradeBodyWriter& body, const TradeOrderRequest& order,
                    const std::string& user_id) {
  body.add("107", order.security_desc);
  // Tags 110 and 432 depend on the time-in-force text of the request, not on the code sent in tag
  // 59, so the text must equal the constant exactly.
  if (order.time_in_force_text == kTimeInForceFillAndKill) body.add("110", order.min_quantity);
  body.add("167", order.security_type);
  if (order.time_in_force_text == kTimeInForceGoodTillDate) body.add("432", order.expiry_date);
  // Market 5 gives "XKLS" here; for another market tag 207 is still sent, with an empty value.
  body.add("207", exchange_code_for_market(order.market_id))
      .add("5009", user_id)
      .add("5010", order.force_sell ? "Y" : "N");
}

// Keeps the old text when the report left the field empty.
void merge_text(std::string& field, const std::string& reported) {
  if (!reported.empty()) field = reported;
}

}  // namespace

// A bad quantity returns its error text before SendRequest is reached; otherwise the caller gets
// what SendRequest returns. The lambda holds the order by reference, so it must run before this
// method returns.
std::string CTradeSystemManager::PlaceOrder(const TradeOrderRequest& order) {
  if (!is_whole_positive_quantity(order.quantity)) return kBadQuantity;
  return SendRequest("D", true, [&](TradeBodyWriter& body) {
    // Each new order gets its own identifier. OnExecutionReport later compares tag 11 of a report
    // with it to tell a known order from a new one.
    body.add("11", make_client_order_id()).add("1", order.account);
    add_order_terms(body, order);
    // Type "2" sends tag 44, type "3" sends tag 99, and type "4" sends 44 and then 99.
    if (has_limit_price(order.order_type_code)) body.add("44", order.price);
    if (has_stop_price(order.order_type_code)) body.add("99", order.stop_price);
    add_order_tail(body, order, user_id_);
  });
}

// Unlike PlaceOrder, this keeps the client order identifier it is given and adds the order
// identifier in tag 37, so the order must already be in the list.
std::string CTradeSystemManager::ReplaceOrder(const std::string& cl_ord_id,
                                              const std::string& order_id,
                                              const TradeOrderRequest& order) {
  if (!is_whole_positive_quantity(order.quantity)) return kBadQuantity;
  const TradeOrder known = FindOrder(cl_ord_id, order.security_desc);
  // An order that FindOrder hands back without a client order identifier counts as not found. The
  // two arguments are tested as well, because both go into the message.
  if (cl_ord_id.empty() || order_id.empty() || known.cl_ord_id.empty()) return kOrderGone;
  return SendRequest("G", true, [&](TradeBodyWriter& body) {
    body.add("11", cl_ord_id).add("1", order.account).add("37", order_id);
    add_order_terms(body, order);
    // The stop price comes before the other price here, the reverse of PlaceOrder. Tag 44 is left
    // out for type "3" alone, so type "4" sends 99 and then 44.
    if (has_stop_price(order.order_type_code)) body.add("99", order.stop_price);
    if (order.order_type_code != "3") body.add("44", order.price);
    add_order_tail(body, order, user_id_);
  });
}

// Looks the order up by identifier and security description as ReplaceOrder does. There is no
// quantity check, since the message carries no quantity.
std::string CTradeSystemManager::CancelOrder(const TradeCancelRequest& order) {
  const TradeOrder known = FindOrder(order.cl_ord_id, order.security_desc);
  if (order.cl_ord_id.empty() || order.order_id.empty() || known.cl_ord_id.empty()) {
    return kOrderGone;
  }
  return SendRequest("F", true, [&](TradeBodyWriter& body) {
    body.add("11", order.cl_ord_id)
        .add("37", order.order_id)
        .add("1", order.account)
        .add("54", order.side_code)
        .add("55", order.symbol)
        .add("60", format_trade_time())
        .add("107", order.security_desc)
        .add("167", order.security_type);
  });
}

void CTradeSystemManager::ShowNewOrderDialog(const std::string& instrument_code,
                                             const std::string& side_text, double price,
                                             double quantity, int order_type_index) {
  // The braces fill NewOrderDialogValues by position, so these values must follow the member order
  // of that struct. The empty first one leaves the choice of the client to the dialog.
  ShowNewOrderDialog({"", instrument_code, side_text, price, quantity, order_type_index});
}

// Without a user interface the call does nothing. When not logged in, the values are dropped: OK
// only posts the command for the trading window, and the caller must ask for the dialog again
// after the login.
void CTradeSystemManager::ShowNewOrderDialog(const NewOrderDialogValues& values) {
  if (!ui_) return;
  if (login_state_ == kLoggedIn) {
    ui_->RunNewOrderDialog(values);
    return;
  }
  if (ui_->AskErrorOkCancel("Trading System is not login. Click OK to login.")) {
    ui_->PostMainWindowCommand(kOpenTradingWindowCommand);
  }
}

// Shared by the three reply handlers. Listeners hear of refusals only: a reply without tag 3, or
// with the OK result in it, ends here silently.
void CTradeSystemManager::OnOrderReply(std::string_view type, const TradeFieldList& fields) {
  const std::string* result = find_trade_field(fields, "3");
  if (result == nullptr || *result == kTradeResultOk) return;
  std::string text = trade_error_text(*result);
  // A code without a known text still reaches the user, as the number itself.
  if (text.empty()) text = "KX Trade-Hub refused the request (code " + *result + ")";
  const std::string kind(type);
  NotifyListeners([&](CTradeSystemMsgListener& l) { l.OnRequestRefused(kind, text); });
}

// The three handlers differ only in the letter, the same one the matching request passes to
// SendRequest, so a listener can tell which kind of request was refused.
void CTradeSystemManager::OnNewOrderReply(const TradeFieldList& fields) {
  OnOrderReply("D", fields);
}

void CTradeSystemManager::OnReplaceReply(const TradeFieldList& fields) {
  OnOrderReply("G", fields);
}

void CTradeSystemManager::OnCancelReply(const TradeFieldList& fields) { OnOrderReply("F", fields); }

// Reads the whole report into a fresh TradeOrder first, without the lock, and then either adds it
// to the list or merges it into the order it belongs to. Fields the report lacks stay empty or 0,
// which the merge takes as "no news".
void CTradeSystemManager::OnExecutionReport(const TradeFieldList& fields) {
  TradeOrder report;
  bool stop_order = false;
  // Tags whose value is taken as it is.
  static const std::map<std::string, std::string TradeOrder::*, std::less<>> kPlain = {
      {"1", &TradeOrder::account},
      {"14", &TradeOrder::cum_qty},
      {"17", &TradeOrder::exec_id},
      {"37", &TradeOrder::order_id},
      {"38", &TradeOrder::order_qty},
      {"44", &TradeOrder::price},
      {"55", &TradeOrder::symbol},
      {"99", &TradeOrder::stop_px},
      {"107", &TradeOrder::security_desc},
      {"110", &TradeOrder::min_qty},
      {"151", &TradeOrder::leaves_qty},
      {"167", &TradeOrder::security_type},
      {"207", &TradeOrder::security_exchange},
      {"31", &TradeOrder::last_px},
      {"32", &TradeOrder::last_qty},
      {"442", &TradeOrder::multi_leg_reporting_type},
      {"19", &TradeOrder::exec_ref_id},
      {"20", &TradeOrder::exec_trans_type},
      {"5009", &TradeOrder::executor},
      {"5010", &TradeOrder::force_sell},
      {"48", &TradeOrder::security_id},
      {"11", &TradeOrder::cl_ord_id},
  };
  for (const auto& [tag, value] : fields) {
    // A tag added to kPlain also needs its field in the merge list below; otherwise it would be
    // stored for a new order but never updated on a known one.
    if (const auto plain = kPlain.find(tag); plain != kPlain.end()) {
      report.*(plain->second) = value;
    } else if (tag == "39") {
      report.status_text = trade_status_text(value);
    } else if (tag == "150") {
      report.exec_type_text = trade_status_text(value);
    } else if (tag == "40") {
      // An unknown code leaves the text empty, so the merge keeps the earlier one. The same holds
      // for the side and the time in force.
      if (const TradeOrderType* type = trade_order_type_by_code(value)) {
        report.ord_type_text = type->text;
        // Only noted here, because tag 44 may come before or after tag 40. The price is set to "0"
        // once all the fields are read.
        stop_order = type->code == "3";
      }
    } else if (tag == "54") {
      if (const char* side = trade_side_text(value)) report.side_text = side;
    } else if (tag == "59") {
      if (const std::string* text = trade_time_in_force_text(value)) {
        report.time_in_force_text = *text;
      }
    } else if (tag == "103" || tag == "58") {
      report.remark = value;
      report.remark += ' ';
    } else if (tag == "60") {
      report.transact_time = parse_trade_time(value);
    } else if (tag == "75") {
      report.trade_date = parse_trade_time(value);
    } else if (tag == "432") {
      report.expire_date = parse_trade_time(value);
    }
  }
  // (Assigned as one character: GCC 12 warns wrongly on the literal here.)
  if (stop_order) report.price.assign(1, '0');

  // One lock over the search and the merge: readers see the order before or after.
  std::lock_guard guard(data_lock_);
  // The same identifier under another security description is a separate order. A report without a
  // description goes to the first order with its identifier.
  const auto known = std::find_if(orders_.begin(), orders_.end(), [&](const TradeOrder& order) {
    return order.cl_ord_id == report.cl_ord_id &&
           (order.security_desc == report.security_desc || report.security_desc.empty());
  });
  // An unknown order is stored just as reported, including a cumulative quantity that the merge
  // below would take only from a fill.
  if (known == orders_.end()) {
    orders_.push_back(std::move(report));
    return;
  }
  TradeOrder& order = *known;
  // cum_qty, remark and the three times are not in this list, because each follows its own rule
  // further down.
  for (std::string TradeOrder::*field : {&TradeOrder::account,
                                         &TradeOrder::exec_id,
                                         &TradeOrder::order_id,
                                         &TradeOrder::order_qty,
                                         &TradeOrder::status_text,
                                         &TradeOrder::ord_type_text,
                                         &TradeOrder::price,
                                         &TradeOrder::side_text,
                                         &TradeOrder::symbol,
                                         &TradeOrder::time_in_force_text,
                                         &TradeOrder::stop_px,
                                         &TradeOrder::security_desc,
                                         &TradeOrder::min_qty,
                                         &TradeOrder::exec_type_text,
                                         &TradeOrder::leaves_qty,
                                         &TradeOrder::security_type,
                                         &TradeOrder::security_exchange,
                                         &TradeOrder::last_px,
                                         &TradeOrder::last_qty,
                                         &TradeOrder::multi_leg_reporting_type,
                                         &TradeOrder::exec_ref_id,
                                         &TradeOrder::exec_trans_type,
                                         &TradeOrder::executor,
                                         &TradeOrder::force_sell,
                                         &TradeOrder::security_id,
                                         &TradeOrder::cl_ord_id}) {
    merge_text(order.*field, report.*field);
  }
  // The status tested is the one in this report, not the merged one. With another status, or none,
  // tag 14 is ignored and the known quantity stays.
  if (report.status_text == "Filled" || report.status_text == "Partially Filled") {
    merge_text(order.cum_qty, report.cum_qty);
  }
  // Replaced even by an empty text, so a remark lasts only until the next report for the order.
  order.remark = report.remark;
  for (std::int64_t TradeOrder::*time :
       {&TradeOrder::transact_time, &TradeOrder::trade_date, &TradeOrder::expire_date}) {
    // parse_trade_time gives 0 for a text it cannot read, so an unreadable time leaves the old one
    // in place, just as a missing one does.
    if (report.*time != 0) order.*time = report.*time;
  }
}

}  // namespace trading
