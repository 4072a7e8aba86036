/*
 * Turns data-server records into alerts, history entries, transactions and transaction groups.
 * Tables pair each wire field with a member and, where needed, a converter, and parse_record runs
 * the matching table over a record passed in by value. Since fields missing from the wire leave
 * that record's members alone, the same call reads a new record from a default one and merges a
 * partial update into a stored one. The rest gives transactions their validity rules and
 * two-number remarks, and gives the stores their tests of identity and time order.
 */
#include "qv_orbisk/datacache/account_records.h"

#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {
namespace {

// The setters write these and the getters split on them, so changing one makes remarks already
// stored unreadable.
constexpr std::string_view kRatioSeparator = "-into-";
constexpr std::string_view kAmountSeparator = "-for-";

// "<42>" and "42" both read as 42.
std::int64_t tag_number(const std::string& text) {
  // Trims brackets at both ends, however many: "<<12>>" gives 12. Text that is empty or only
  // brackets gives 0, as does "<x>".
  const std::size_t first = text.find_first_not_of("<>");
  if (first == std::string::npos) return 0;
  const std::size_t last = text.find_last_not_of("<>");
  return string_to_int64(std::string_view(text).substr(first, last - first + 1));
}

void read_alert_condition(Alert& r, const qv::FieldValue& value, NoContext&) {
  // An alert stored without a condition comes back with an empty text.
  const std::string xml = qv::field_value_to_string(value);
  // Malformed text fails in the parser; the group then skips that alert and reports it.
  r.condition = xml.empty() ? qv::ExprPtr() : qv::expr_from_xml(xml);
}

constexpr auto kAlertFields = record_table<Alert>(
    field<&Alert::id>(wire::ObjectID), field<&Alert::code>(wire::InstCode),
    field<&Alert::description>(wire::ObjectDesc),
    computed<read_alert_condition>(wire::ExpressContent),
    field<&Alert::repeat, &qv::field_value_to_int_stream>(wire::AlertRepeat),
    field<&Alert::method, &qv::field_value_to_int_stream>(wire::AlertMethod),
    field<&Alert::status>(wire::AlertStatus), field<&Alert::folder_id>(wire::FolderID),
    field<&Alert::date_time, &qv::field_value_to_time>(wire::DateTime));

using History = AlertHistoryRecord;
// The same wire field that alerts parse is kept here as plain text, so a broken condition cannot
// cost a history entry.
constexpr auto kAlertHistoryFields =
    record_table<History>(field<&History::id>(wire::ObjectID), field<&History::text>(wire::Text),
                          field<&History::content>(wire::ExpressContent),
                          field<&History::date_time, &qv::field_value_to_time>(wire::DateTime));
// Just the two members that same_alert_history_record compares. The time must use the converter of
// the full table, or keys would never match stored entries.
constexpr auto kAlertHistoryKey =
    record_table<History>(field<&History::id>(wire::ObjectID),
                          field<&History::date_time, &qv::field_value_to_time>(wire::DateTime));

// Holds a reference, so it may live only as long as the parse_record call that builds it.
struct TransactionContext {
  const MarketViewRight& can_view;
};

// Active only when the user may view the code's market.
void read_transaction_status(Transaction& r, const qv::FieldValue& value,
                             TransactionContext& context) {
  // Needs r.code, which must already be in the record. A missing right counts as no: with rights
  // that exclude its market, "A.HK" with status 1 gives 0.
  r.enabled = qv::field_value_to_long(value) != 0 && context.can_view &&
                      context.can_view(qv::market_of_instrument(r.code))
                  ? 1
                  : 0;
}

void read_transaction_folder(Transaction& r, const qv::FieldValue& value, TransactionContext&) {
  r.folder_id = tag_number(qv::field_value_to_cstring(value));
}

// The code stands ahead of time and status because both depend on its market.
constexpr auto kTransactionFields = record_table<Transaction, TransactionContext>(
    field<&Transaction::id>(wire::ObjectID), field<&Transaction::code>(wire::InstCode),
    field<&Transaction::activity_type, &qv::field_value_to_long>(wire::OrderTradeType),
    field<&Transaction::shares>(wire::OrderTradedShares),
    field<&Transaction::price>(wire::OrderTradedPrice), field<&Transaction::fee>(wire::OrderCost),
    field<&Transaction::exchange_rate>(wire::ExchangeRate),
    field<&Transaction::time, kMarketTime>(wire::DateTime),
    computed<read_transaction_status>(wire::OrderStatus),
    field<&Transaction::remark>(wire::OrderDetail), field<&Transaction::note>(wire::ObjectDesc),
    field<&Transaction::broker_id>(wire::BrokerID),
    field<&Transaction::group_id>(wire::OrderGroupID),
    computed<read_transaction_folder>(wire::TagList));

constexpr auto kTransactionGrpFields = record_table<TransactionGrp>(
    field<&TransactionGrp::folder_id>(wire::FolderID), field<&TransactionGrp::id>(wire::ObjectID),
    field<&TransactionGrp::name>(wire::Name));

}  // namespace

Alert parse_record(const WireRecord& wire, Alert r) {
  return read_record(kAlertFields, wire, std::move(r));
}

AlertHistoryRecord parse_record(const WireRecord& wire, AlertHistoryRecord r) {
  return read_record(kAlertHistoryFields, wire, std::move(r));
}

AlertHistoryRecord alert_history_key(const WireRecord& wire) {
  return read_record(kAlertHistoryKey, wire, AlertHistoryRecord());
}

Transaction parse_record(const WireRecord& wire, Transaction r, const MarketViewRight& can_view) {
  TransactionContext context{can_view};
  return read_record(kTransactionFields, wire, std::move(r), context);
}

// Asks for the user's rights at the time of parsing. Transactions already stored keep their
// enabled value when the rights change later.
Transaction parse_record(const WireRecord& wire, Transaction record) {
  return parse_record(wire, std::move(record),
                      [](int market) { return UserPrivileges::instance().CanViewMarket(market); });
}

TransactionGrp parse_record(const WireRecord& wire, TransactionGrp r) {
  return read_record(kTransactionGrpFields, wire, std::move(r));
}

// The activity type decides which numbers must be positive. Types not listed need only a remark,
// such as the one set_ratio or set_amounts writes.
bool Transaction::is_valid() const {
  if (code.empty()) return false;
  switch (activity_type) {
    case 0:
    case 1:
      return price > 0 && shares > 0 && fee >= 0 && exchange_rate > 0;
    case 4:
      return shares > 0;
    case 7:
    case 8:
      return price > 0;
    case 99:
      return false;
    default:
      return !remark.empty();
  }
}

// Replaces the whole remark: (1, 2) becomes "1-into-2".
void Transaction::set_ratio(int a, int b) {
  remark = int_to_text(a) + std::string(kRatioSeparator) + int_to_text(b);
}

// Both results are zeroed first, so they are overwritten even when it returns false. In "1-into-2"
// the separator starts at 1 and is 6 long, so b is read from position 7.
bool Transaction::get_ratio(int& a, int& b) const {
  a = b = 0;
  const std::size_t at = remark.find(kRatioSeparator);
  if (at == std::string::npos) return false;
  a = text_to_int(std::string_view(remark).substr(0, at));
  b = text_to_int(std::string_view(remark).substr(at + kRatioSeparator.size()));
  return true;
}

// y is written first: set_amounts(3, 1.5) puts 1.5 before the separator and 3 after it.
// get_amounts reads them back in that same swapped order.
void Transaction::set_amounts(double x, double y) {
  remark = format_number(y, 2) + std::string(kAmountSeparator) + format_number(x, 2);
}

bool Transaction::get_amounts(double& x, double& y) const {
  x = y = 0;
  const std::size_t at = remark.find(kAmountSeparator);
  if (at == std::string::npos) return false;
  parse_number(std::string_view(remark).substr(0, at), y);
  parse_number(std::string_view(remark).substr(at + kAmountSeparator.size()), x);
  return true;
}

// Compares ids only, so an edited copy still finds its stored alert.
bool same_alert(const Alert& a, const Alert& b) { return a.id == b.id; }
// The server keys an entry by its alert and the time it triggered: an alert
// that triggered twice has two entries, and a change names one of them.
bool same_alert_history_record(const AlertHistoryRecord& a, const AlertHistoryRecord& b) {
  return a.id == b.id && a.date_time == b.date_time;
}
bool same_transaction(const Transaction& a, const Transaction& b) { return a.id == b.id; }
bool same_transaction_grp(const TransactionGrp& a, const TransactionGrp& b) { return a.id == b.id; }
// Strictly earlier, as a sort needs: of two equal times neither comes first.
bool transaction_earlier(const Transaction& a, const Transaction& b) { return a.time < b.time; }

}  // namespace data_module
