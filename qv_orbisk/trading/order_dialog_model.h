// What the order dialogs decide, apart from their windows: which price fields
// an order type has, the contracts a product offers, the checks of the
// entries in the order the user hears of them, the requests they build for
// the trade-hub client, and the coloured titles. The windows only read their
// controls into these records and show what comes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_orbisk/trading/trade_records.h"
#include "qv_orbisk/trading/trade_system_manager.h"

namespace trading {

// The entry errors, in the order they are tested. A quantity above the
// limit or not a whole number of lots, and a price off the instrument's
// tick, say so after the error's text.
inline constexpr std::string_view kInvalidSymbol = "Invalid symbol!";
inline constexpr std::string_view kInvalidQuantity = "Invalid quantity!";
inline constexpr std::string_view kInvalidPrice = "Invalid price!";
inline constexpr std::string_view kInvalidStopPrice = "Invalid stop price!";
inline constexpr std::string_view kInvalidClient = "Invalid client!";
inline constexpr std::string_view kUnknownOrderType = "Unknown order type!";

// The times in force and the products the new-order dialog offers, in order.
const std::vector<std::string>& order_dialog_times_in_force();
const std::vector<std::string>& order_dialog_products();

// One futures contract of the data cache as the new-order dialog reads it.
struct OrderContract {
  std::string code;        // "FKLIH7.MD"
  std::string short_name;  // "FKLI 0327"
  std::string full_name;   // "FKLIH7"
  std::string family;      // "FKLI"
  std::string board;
  std::string sector;
  double settlement_price = 0;
  double open_interest = 0;
  std::int64_t expiry_date = 0;
  int lot_size = 1;  // the board lot: a quantity is a whole number of them
};

// The entry a refusal is about, to be focused.
enum class OrderField { kNone, kContract, kQuantity, kLimitPrice, kStopPrice, kClient };

// The price fields of an order type: the limit price (label 4039, box 4010),
// the stop price (4040, 4011) and the note 4041 of every priced type. An
// order type the table lacks (key -1) shows both prices, so that the user
// sees what the order holds.
struct OrderPriceFields {
  bool limit = false;
  bool stop = false;
  bool note = false;
  bool operator==(const OrderPriceFields&) const = default;
};
OrderPriceFields order_price_fields(int order_type_key);

// The key (index of trade_order_types()) of an order-type text; -1 when the
// table has no such text.
int order_type_key(std::string_view ord_type_text);

// Two contract codes of four characters, a month letter and a year digit,
// joined by a hyphen ("FKLIH1-FKLIM1"): an order whose prices are not tested.
bool is_spread_description(std::string_view security_desc);

// The contract box of a product: the product's contracts by family and then
// expiry, each as its contract-month text and code; the item whose family,
// settlement price and open interest are those of the product's continuous
// contract ("-CC", never listed) is selected (the last such). When the
// continuous contract has neither figure or none matches, the nearest
// contract of the product itself whose expiry is not before `now` is (-1
// for none). An instrument of the family whose short name is no contract
// month (it would show as an empty item) is not listed.
struct ContractChoice {
  std::vector<std::pair<std::string, std::string>> items;  // (text, code)
  int selected = -1;
};
ContractChoice contracts_of_product(std::string_view product,
                                    const std::vector<OrderContract>& instruments,
                                    std::int64_t now = 0);

// A quantity the hub takes: a whole number above 0 ("2", "2.0"); false for
// "2.5", "-1", "0", text or a number with trailing text.
bool parse_order_quantity(std::string_view text, double& quantity);

// An order's expiry date as sent ("%Y%m%d") and as shown ("%d-%m-%Y").
struct OrderExpiry {
  std::string send;
  std::string show;
};
OrderExpiry expiry_of_date(int year, int month, int day);
// The expiry of an order of the list, in local time; empty for 0.
OrderExpiry expiry_of_order(std::int64_t expire_date);

// Captions and titles, as text blocks (trading::text_block_run).
std::string side_caption_markup(std::string_view side_text);
std::string replace_title_markup(std::string_view side_text);
std::string cancel_title_markup(std::string_view side_text);
std::string confirm_title_markup(std::string_view side_text, bool replace);

// What the confirmation shows before a new or replaced order goes out.
struct OrderConfirmation {
  std::string client;
  std::string quantity;  // "%.3f"
  int order_type_key = 0;
  std::string limit_price;  // grouped, 2 decimals
  std::string side_text;
  std::string contract;
  std::string stop_price;
  std::string expiry;  // shown form, empty without one
  bool replace = false;
};

// The outcome of a check: the error text (empty when the entries are good),
// and otherwise what to confirm and to send.
struct OrderCheck {
  std::string error;
  OrderField field = OrderField::kNone;
  // Not empty when the order's value is above the limit: the question to ask
  // before the confirmation.
  std::string ask_again;
  OrderConfirmation confirmation;
  TradeOrderRequest request;
};

// The new-order dialog's entries, read from its controls.
struct NewOrderEntries {
  bool has_contract = false;   // a contract is selected
  OrderContract instrument;    // the contract's (or the caller's symbol's) record
  std::string product;         // the product box's text
  std::string contract_text;   // the contract box's text
  std::string quantity_text;
  int order_type_key = 0;
  double limit_price = 0;
  double stop_price = 0;
  bool has_client = false;     // the client box named an account
  std::string client_text;     // as the box shows it
  std::string account_code;    // that account's code
  std::string time_in_force;
  OrderExpiry expiry;          // the picker's date, used for "Good Till Date (GTD)" only
  bool force_sell = false;
  OrderLimits limits;
};
OrderCheck check_new_order(const NewOrderEntries& entries, std::string_view side_text);

// The replace dialog's entries over the order it changes.
struct ReplaceEntries {
  std::string client_label;
  std::string quantity_text;
  double limit_price = 0;
  double stop_price = 0;
  bool force_sell = false;
  OrderLimits limits;
};
OrderCheck check_replace_order(const TradeOrder& order, const ReplaceEntries& entries);

// The cancel of an order of the list under its transaction id.
TradeCancelRequest cancel_request_of(const TradeOrder& order, const std::string& cl_ord_id);

// The client label of an account: "id - name" (" - " for an unknown one).
std::string client_label_of(const TradeAccount& account);

}  // namespace trading
