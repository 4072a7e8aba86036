#include "qv_orbisk/datacache/account_records.h"

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/xml_expr_converter.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {
namespace {

using qv::field_value_to_cstring;
using qv::field_value_to_double;
using qv::field_value_to_int;
using qv::field_value_to_int64;
using qv::field_value_to_long;
using qv::field_value_to_time;

constexpr std::string_view kRatioSeparator = "-into-";
constexpr std::string_view kAmountSeparator = "-for-";

// "<42>" and "42" both read as 42.
std::int64_t tag_number(const std::string& text) {
  const std::size_t first = text.find_first_not_of("<>");
  if (first == std::string::npos) return 0;
  const std::size_t last = text.find_last_not_of("<>");
  return string_to_int64(std::string_view(text).substr(first, last - first + 1));
}

}  // namespace

Alert parse_record(const WireRecord& wire, Alert r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::ObjectID:
        r.id = field_value_to_int64(value);
        break;
      case wire::InstCode:
        r.code = field_value_to_cstring(value);
        break;
      case wire::ObjectDesc:
        r.description = field_value_to_cstring(value);
        break;
      case wire::ExpressContent: {
        // An alert stored without a condition comes back with an empty text.
        const std::string xml = qv::field_value_to_string(value);
        r.condition = xml.empty() ? qv::ExprPtr() : qv::expr_from_xml(xml);
        break;
      }
      case wire::AlertRepeat:
        r.repeat = static_cast<int>(qv::field_value_to_int_stream(value));
        break;
      case wire::AlertMethod:
        r.method = static_cast<int>(qv::field_value_to_int_stream(value));
        break;
      case wire::AlertStatus:
        r.status = field_value_to_int(value);
        break;
      case wire::FolderID:
        r.folder_id = field_value_to_int64(value);
        break;
      case wire::DateTime:
        r.date_time = field_value_to_time(value);
        break;
      default:
        break;
    }
  }
  return r;
}

AlertHistoryRecord parse_record(const WireRecord& wire, AlertHistoryRecord r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::ObjectID:
        r.id = field_value_to_int64(value);
        break;
      case wire::Text:
        r.text = field_value_to_cstring(value);
        break;
      case wire::ExpressContent:
        r.content = field_value_to_cstring(value);
        break;
      case wire::DateTime:
        r.date_time = field_value_to_time(value);
        break;
      default:
        break;
    }
  }
  return r;
}

Transaction parse_record(const WireRecord& wire, Transaction r, const MarketViewRight& can_view) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::ObjectID:
        r.id = field_value_to_int64(value);
        break;
      case wire::InstCode:
        r.code = field_value_to_cstring(value);
        break;
      case wire::OrderTradeType:
        r.activity_type = field_value_to_long(value);
        break;
      case wire::OrderTradedShares:
        r.shares = field_value_to_int64(value);
        break;
      case wire::OrderTradedPrice:
        r.price = field_value_to_double(value);
        break;
      case wire::OrderCost:
        r.fee = field_value_to_double(value);
        break;
      case wire::ExchangeRate:
        r.exchange_rate = field_value_to_double(value);
        break;
      case wire::DateTime: {
        std::int64_t time = field_value_to_time(value);
        r.time = shift_to_market_time(time, qv::market_of_instrument(r.code));
        break;
      }
      case wire::OrderStatus:
        r.enabled = field_value_to_long(value) != 0 && can_view &&
                            can_view(qv::market_of_instrument(r.code))
                        ? 1
                        : 0;
        break;
      case wire::OrderDetail:
        r.remark = field_value_to_cstring(value);
        break;
      case wire::ObjectDesc:
        r.note = field_value_to_cstring(value);
        break;
      case wire::BrokerID:
        r.broker_id = field_value_to_int64(value);
        break;
      case wire::OrderGroupID:
        r.group_id = field_value_to_int64(value);
        break;
      case wire::TagList:
        r.folder_id = tag_number(field_value_to_cstring(value));
        break;
      default:
        break;
    }
  }
  return r;
}

Transaction parse_record(const WireRecord& wire, Transaction record) {
  return parse_record(wire, std::move(record),
                      [](int market) { return UserPrivileges::instance().CanViewMarket(market); });
}

TransactionGrp parse_record(const WireRecord& wire, TransactionGrp r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::FolderID:
        r.folder_id = field_value_to_int64(value);
        break;
      case wire::ObjectID:
        r.id = field_value_to_int64(value);
        break;
      case wire::Name:
        r.name = field_value_to_cstring(value);
        break;
      default:
        break;
    }
  }
  return r;
}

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

void Transaction::set_ratio(int a, int b) {
  remark = int_to_text(a) + std::string(kRatioSeparator) + int_to_text(b);
}

bool Transaction::get_ratio(int& a, int& b) const {
  a = b = 0;
  const std::size_t at = remark.find(kRatioSeparator);
  if (at == std::string::npos) return false;
  a = text_to_int(std::string_view(remark).substr(0, at));
  b = text_to_int(std::string_view(remark).substr(at + kRatioSeparator.size()));
  return true;
}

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

bool same_alert(const Alert& a, const Alert& b) { return a.id == b.id; }
bool same_alert_history_record(const AlertHistoryRecord& a, const AlertHistoryRecord& b) {
  return a.id == b.id;
}
bool same_transaction(const Transaction& a, const Transaction& b) { return a.id == b.id; }
bool same_transaction_grp(const TransactionGrp& a, const TransactionGrp& b) { return a.id == b.id; }
bool transaction_earlier(const Transaction& a, const Transaction& b) { return a.time < b.time; }

}  // namespace data_module
