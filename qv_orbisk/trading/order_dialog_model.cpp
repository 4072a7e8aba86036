/*
 * Turns the entries of the new-order and replace dialogs into a checked result: either an error,
 * or a confirmation to show, a request to send and perhaps a question about a large value. Both
 * checks share the quantity and price rules and stop at the first error, before the request is
 * filled. Order types travel as keys, the positions in trade_order_types(), and the key decides
 * which prices are tested and valued. Helpers beside them list and preselect contracts and build
 * expiry texts, titles and cancel requests.
 */
#include "qv_orbisk/trading/order_dialog_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/common/price_ticks.h"
#include "qv_orbisk/common/text_case.h"
#include "qv_orbisk/trading/text_block_markup.h"
#include "qv_orbisk/trading/trade_codes.h"
#include "qv_orbisk/trading/trade_time.h"

namespace trading {

namespace {

// The values are positions in trade_order_types(), as order_type_key() returns them and the
// requests look up their codes, so the order of that table and these numbers must change together.
constexpr int kMarketOrder = 0;
constexpr int kLimitOrder = 1;
constexpr int kStopOrder = 2;
constexpr int kStopLimit = 3;
// The market of the futures the dialogs trade.
constexpr int kFuturesMarket = 5;

// The number texts the hub reads ("%.10g") and the confirmation shows.
std::string hub_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string three_decimals(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string shown_price(double value) { return format_number(value, 2, false, true); }

bool needs_limit_price(int key) { return key == kLimitOrder || key == kStopLimit; }
bool needs_stop_price(int key) { return key == kStopOrder || key == kStopLimit; }

// Decimals enough to show a price on a tick: two, or the tick's own (0.005).
int tick_decimals(double tick) {
  // A tick of 0.25 gives 25 at two decimals and stays there; 0.005 gives 0.5, no whole number, and
  // goes on to three, the most this returns. The tolerance absorbs the binary rounding of such
  // decimals.
  int decimals = 2;
  while (decimals < 3 && std::fabs(tick * std::pow(10.0, decimals) -
                                   std::round(tick * std::pow(10.0, decimals))) > 1e-9) {
    ++decimals;
  }
  return decimals;
}

std::string tick_text(double tick) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", tick);
  return text;
}

// What the price checks need of the instrument.
struct PricedInstrument {
  int market = kFuturesMarket;
  std::string_view family;
  int lot_size = 1;
  double reference_price = 0;  // the price a market order's value is taken at
};

// A price off its tick: the error's text naming the nearest valid prices.
std::string off_tick_error(std::string_view error, const PricedInstrument& instrument,
                           double price) {
  const qv2::PriceOnTicks on = qv2::price_on_ticks(instrument.market, instrument.family, price);
  if (on.on_tick) return {};
  const int decimals = tick_decimals(on.tick);
  return std::string(error) + " " + format_number(price, decimals, false, true) +
         " is off the tick of " + tick_text(on.tick) + "; the nearest valid prices are " +
         format_number(on.below, decimals, false, true) + " and " +
         format_number(on.above, decimals, false, true) + ".";
}

// The checks both order dialogs share, in their order: quantity (a whole
// number of lots, within the limit), price, stop price (each above 0 and on
// its tick, unless the prices are not tested). The field at fault, kNone
// when all are good.
OrderField check_quantity_and_prices(std::string_view quantity_text, int key, bool test_prices,
                                     double limit_price, double stop_price,
                                     const PricedInstrument& instrument,
                                     const OrderLimits& limits, double& quantity,
                                     std::string& error) {
  if (!parse_order_quantity(quantity_text, quantity)) {
    error = kInvalidQuantity;
    return OrderField::kQuantity;
  }
  // A limit of 0 means none is set; a quantity equal to the limit passes.
  if (limits.max_quantity > 0 && quantity > limits.max_quantity) {
    error = std::string(kInvalidQuantity) + " An order holds at most " +
            format_number(limits.max_quantity, 0) + " lots (the trading options' limit).";
    return OrderField::kQuantity;
  }
  // With lots of 100, a quantity of 250 leaves 50 and is refused, while 300 leaves 0. Both
  // operands are whole numbers that a double holds exactly, so the remainder can be compared with
  // 0 directly.
  if (instrument.lot_size > 1 && std::fmod(quantity, instrument.lot_size) != 0) {
    error = std::string(kInvalidQuantity) + " The lot size is " +
            format_number(instrument.lot_size, 0) + ": " + format_number(quantity, 0) +
            " is no whole number of lots.";
    return OrderField::kQuantity;
  }
  if (!test_prices) return OrderField::kNone;
  if (needs_limit_price(key)) {
    // A price of 0 or less gets the plain error and skips the tick lookup. A good price leaves the
    // text empty, which lets the stop price be checked next.
    error = limit_price <= 0 ? std::string(kInvalidPrice)
                             : off_tick_error(kInvalidPrice, instrument, limit_price);
    if (!error.empty()) return OrderField::kLimitPrice;
  }
  if (needs_stop_price(key)) {
    error = stop_price <= 0 ? std::string(kInvalidStopPrice)
                            : off_tick_error(kInvalidStopPrice, instrument, stop_price);
    if (!error.empty()) return OrderField::kStopPrice;
  }
  return OrderField::kNone;
}

// The question before an order whose value is above the limit; empty below it.
std::string ask_again_of(const OrderLimits& limits, int key, double quantity, double limit_price,
                         double stop_price, double reference_price) {
  // A stop-limit order is valued at its limit price, as that test comes first; a market order
  // falls through to the reference price.
  const double price = needs_limit_price(key)  ? limit_price
                       : needs_stop_price(key) ? stop_price
                                               : reference_price;
  const double value = quantity * price;
  // A limit of 0 switches the question off. A value equal to the limit brings none either: 10 at
  // 2500 against 25000 passes, 10 at 2501 asks.
  if (limits.ask_again_value <= 0 || !(value > limits.ask_again_value)) return {};
  return "The order's value is " + format_number(value, 2) + ", above the " +
         format_number(limits.ask_again_value, 2) +
         " set in the trading options. Send it all the same?";
}

std::string format_local(std::int64_t time, const char* format) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char text[32];
  return std::strftime(text, sizeof text, format, &local) ? text : "";
}

bool is_code_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "XXXXMd": four capitals or digits, a month letter, a year digit.
bool is_contract_code(std::string_view code) {
  // The length is tested first, so the fixed positions exist. "FKLIH7" passes; the month letter
  // may be any capital, not just one in use as a delivery month.
  return code.size() == 6 && std::all_of(code.begin(), code.begin() + 4, is_code_char) &&
         code[4] >= 'A' && code[4] <= 'Z' && code[5] >= '0' && code[5] <= '9';
}

}  // namespace

// Built on the first call and kept from then on, so callers may hold the reference. The last entry
// has to be the very constant check_new_order() compares with, or the expiry date would not be
// sent.
const std::vector<std::string>& order_dialog_times_in_force() {
  static const std::vector<std::string> kTimes{"Day", "Good Till Cancel (GTC)",
                                               std::string(kTimeInForceGoodTillDate)};
  return kTimes;
}

const std::vector<std::string>& order_dialog_products() {
  static const std::vector<std::string> kProducts{"FKLI", "FCPO", "FGLD"};
  return kProducts;
}

// A key outside the table, such as the -1 of order_type_key(), sets all three flags. Within it, 0
// sets none, 1 the first and third, 2 the second and third, and 3 all three.
OrderPriceFields order_price_fields(int key) {
  if (key < 0 || key >= static_cast<int>(trade_order_types().size())) return {true, true, true};
  return {key == kLimitOrder || key == kStopLimit || key == 4, needs_stop_price(key),
          key != kMarketOrder};
}

// The text must match exactly, letter case included. The -1 for an unknown text makes
// check_replace_order() refuse the order.
int order_type_key(std::string_view ord_type_text) {
  const auto& types = trade_order_types();
  for (std::size_t key = 0; key < types.size(); ++key) {
    if (types[key].text == ord_type_text) return static_cast<int>(key);
  }
  return -1;
}

bool is_spread_description(std::string_view desc) {
  return desc.size() == 13 && desc[6] == '-' && is_contract_code(desc.substr(0, 6)) &&
         is_contract_code(desc.substr(7));
}

ContractChoice contracts_of_product(std::string_view product,
                                    const std::vector<OrderContract>& instruments,
                                    std::int64_t now) {
  const OrderContract* reference = nullptr;
  std::vector<const OrderContract*> listed;
  for (const OrderContract& contract : instruments) {
    // A substring match also lets in families that carry more than the product, such as spreads
    // with their strategy after it.
    if (contract.family.find(product) == std::string::npos) continue;
    if (contract.code.find("-CC") != std::string::npos) {
      // The continuous contract guides the preselection and is not offered itself; if several are
      // found, the last one counts.
      reference = &contract;
    } else if (!parse_contract_month(contract.short_name).empty()) {
      // A name that is no contract month would be an item without a text.
      listed.push_back(&contract);
    }
  }
  // A product's own family sorts before a longer one that starts with it, and within a family the
  // earliest expiry is first, which the search for the nearest contract below relies on. Equal
  // dates keep their incoming order.
  std::stable_sort(listed.begin(), listed.end(), [](const auto* a, const auto* b) {
    if (a->family != b->family) return a->family < b->family;
    return a->expiry_date < b->expiry_date;
  });
  ContractChoice choice;
  // The continuous contract names the one it follows by its settlement price
  // and open interest; without either (nobody subscribed to the contracts,
  // so the data cache holds neither) every contract would match it.
  const bool named = reference != nullptr &&
                     (reference->settlement_price != 0 || reference->open_interest != 0);
  int nearest = -1;
  for (const OrderContract* contract : listed) {
    const int item = static_cast<int>(choice.items.size());
    if (named && contract->family == reference->family &&
        contract->settlement_price == reference->settlement_price &&
        contract->open_interest == reference->open_interest) {
      choice.selected = item;
    }
    // Otherwise the nearest contract that still trades, of the product itself.
    if (nearest < 0 && contract->expiry_date >= now &&
        qv2::equal_ignoring_case(contract->family, product)) {
      // With expiries 10, 20 and 30 in one family and `now` at 15, the second is taken, because
      // the first to qualify is the earliest. Comparing the whole family keeps spreads out.
      nearest = item;
    }
    choice.items.emplace_back(parse_contract_month(contract->short_name), contract->code);
  }
  // The contract that the continuous one follows wins; if neither rule found one, -1 remains.
  if (choice.selected < 0) choice.selected = nearest;
  return choice;
}

bool parse_order_quantity(std::string_view text, double& quantity) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  // from_chars() ignores the locale and stops after a leading number, so it must have reached the
  // end of the text: "12" passes and "12 lots" does not. It reads "1e3" as 1000, while "2.5" falls
  // to the whole-number test below.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  // Beyond 2^53 a double holds no more whole numbers exactly.
  if (!std::isfinite(value) || value < 1 || value > 9007199254740992.0 ||
      value != std::floor(value)) {
    return false;
  }
  // Written on success alone; a refused text leaves the caller's value as it was.
  quantity = value;
  return true;
}

OrderExpiry expiry_of_date(int year, int month, int day) {
  char send[16];
  char show[16];
  std::snprintf(send, sizeof send, "%04d%02d%02d", year, month, day);
  std::snprintf(show, sizeof show, "%02d-%02d-%04d", day, month, year);
  return {send, show};
}

OrderExpiry expiry_of_order(std::int64_t expire_date) {
  // 0 stands for no expiry date and leaves both texts empty, where formatting it would give a date
  // around the start of 1970.
  if (expire_date == 0) return {};
  return {format_local(expire_date, "%Y%m%d"), format_local(expire_date, "%d-%m-%Y")};
}

std::string side_caption_markup(std::string_view side_text) {
  return text_block_run(side_text == "Buy" ? "Green" : "Red", side_text);
}

std::string replace_title_markup(std::string_view side_text) {
  return text_block_run("Red", "Replace " + std::string(side_text));
}

std::string cancel_title_markup(std::string_view side_text) {
  return text_block_run("Red", "Cancel " + std::string(side_text));
}

std::string confirm_title_markup(std::string_view side_text, bool replace) {
  if (replace) return text_block_run("Red", "Confirm Replace?");
  return text_block_run("Red",
                        qv2::equal_ignoring_case(side_text, "Buy") ? "Confirm Buy?" : "Confirm Sell?");
}

OrderCheck check_new_order(const NewOrderEntries& e, std::string_view side_text) {
  OrderCheck check;
  if (!e.has_contract) {
    check.error = kInvalidSymbol;
    check.field = OrderField::kContract;
    return check;
  }
  // A spread's family carries its strategy after the product: its prices may
  // be 0 or below.
  const bool test_prices = qv2::equal_ignoring_case(e.product, e.instrument.family);
  double quantity = 0;
  const PricedInstrument priced{static_cast<int>(qv::market_of_instrument(e.instrument.code)),
                                e.instrument.family, e.instrument.lot_size,
                                e.instrument.settlement_price};
  check.field = check_quantity_and_prices(e.quantity_text, e.order_type_key, test_prices,
                                          e.limit_price, e.stop_price, priced, e.limits, quantity,
                                          check.error);
  if (!check.error.empty()) return check;
  if (!e.has_client) {
    check.error = kInvalidClient;
    check.field = OrderField::kClient;
    return check;
  }
  // The question does not end the check: the confirmation and request are still filled, so the
  // order can go out once the user agrees.
  check.ask_again = ask_again_of(e.limits, e.order_type_key, quantity, e.limit_price,
                                 e.stop_price, e.instrument.settlement_price);
  // Any other time in force drops the date, so one left over in the entries is neither shown nor
  // sent.
  const bool gtd = e.time_in_force == kTimeInForceGoodTillDate;
  const OrderExpiry expiry = gtd ? e.expiry : OrderExpiry{};

  // Filled by position, so this list must follow the order of the structure's members; the last
  // one tells a replacement from a new order.
  check.confirmation = {e.client_text,         three_decimals(quantity), e.order_type_key,
                        shown_price(e.limit_price), std::string(side_text),   e.contract_text,
                        shown_price(e.stop_price), expiry.show,              false};
  TradeOrderRequest& r = check.request;
  r.account = e.account_code;
  r.quantity = hub_number(quantity);
  const auto& types = trade_order_types();
  r.order_type_code = std::string(
      types[static_cast<std::size_t>(std::clamp(e.order_type_key, 0, int(types.size()) - 1))].code);
  r.price = hub_number(e.limit_price);
  r.side_code = std::string(trade_side_code(side_text));
  // The names differ here: the symbol is taken from the contract's sector and, below, the security
  // type from its board.
  r.symbol = e.instrument.sector;
  r.time_in_force_text = e.time_in_force;
  r.stop_price = hub_number(e.stop_price);
  r.security_desc = e.instrument.full_name;
  r.min_quantity = "0";
  r.security_type = e.instrument.board;
  r.expiry_date = expiry.send;
  r.market_id = static_cast<int>(qv::market_of_instrument(e.instrument.code));
  r.force_sell = e.force_sell;
  return check;
}

OrderCheck check_replace_order(const TradeOrder& order, const ReplaceEntries& e) {
  OrderCheck check;
  const int key = order_type_key(order.ord_type_text);
  double quantity = 0;
  // A contract's product is the first four characters of its code ("FKLIH7").
  const PricedInstrument priced{kFuturesMarket,
                                std::string_view(order.security_desc).substr(0, 4), 1, 0};
  // An unknown type has key -1, which needs neither price, so the quantity alone is tested and its
  // error is reported before that of the type.
  check.field = check_quantity_and_prices(e.quantity_text, key,
                                          !is_spread_description(order.security_desc),
                                          e.limit_price, e.stop_price, priced, e.limits, quantity,
                                          check.error);
  if (!check.error.empty()) return check;
  // Without its type the order's code and prices are guesses: nothing goes out.
  if (key < 0) {
    check.error = kUnknownOrderType;
    return check;
  }
  check.ask_again = ask_again_of(e.limits, key, quantity, e.limit_price, e.stop_price, 0);
  // The expiry comes from the order itself, so a replacement keeps the date the order already has.
  const OrderExpiry expiry = expiry_of_order(order.expire_date);
  check.confirmation = {e.client_label,           three_decimals(quantity), key,
                        shown_price(e.limit_price), order.side_text,         order.security_desc,
                        shown_price(e.stop_price),  expiry.show,             true};
  TradeOrderRequest& r = check.request;
  // What identifies the order is copied from it; the entries supply the quantity, both prices and
  // the force-sell mark.
  r.account = order.account;
  r.quantity = hub_number(quantity);
  r.order_type_code = std::string(trade_order_types()[static_cast<std::size_t>(key)].code);
  r.price = hub_number(e.limit_price);
  r.side_code = std::string(trade_side_code(order.side_text));
  r.symbol = order.symbol;
  r.time_in_force_text = order.time_in_force_text;
  r.stop_price = hub_number(e.stop_price);
  r.security_desc = order.security_desc;
  r.min_quantity = order.min_qty;
  r.security_type = order.security_type;
  r.expiry_date = expiry.send;
  r.market_id = kFuturesMarket;
  r.force_sell = e.force_sell;
  return check;
}

TradeCancelRequest cancel_request_of(const TradeOrder& order, const std::string& cl_ord_id) {
  // Filled by position: the caller's `cl_ord_id` goes first and the order's own `order_id` third,
  // so the two must not be exchanged.
  return {cl_ord_id,    order.account,       order.order_id,     std::string(trade_side_code(order.side_text)),
          order.symbol, order.security_desc, order.security_type};
}

std::string client_label_of(const TradeAccount& account) {
  return CTradeSystemManager::FormatSymbolCaption(account.account_id, account.client_name);
}

}  // namespace trading
