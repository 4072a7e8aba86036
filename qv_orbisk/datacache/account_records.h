#pragma once
// The user's own data kept by the data cache: alerts, the history of
// triggered alerts, portfolio transactions and the groups transactions
// belong to, with their identities and the small rules that belong to them.
// Parsers work as those of cache_records.h.

#include <cstdint>
#include <functional>
#include <string>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/datacache/cache_records.h"

namespace data_module {

struct Alert {
  Alert(std::string code = {}, int repeat = 2, int method = 1)
      : code(std::move(code)), repeat(repeat), method(method) {}
  bool is_new() const { return id == 0; }

  std::int64_t id = 0;
  std::string code;
  std::string description;
  qv::ExprPtr condition;
  int repeat;
  int method;
  int status = 0;
  std::int64_t folder_id = 0;
  std::int64_t date_time = 0;
};

struct AlertHistoryRecord {
  std::int64_t id = 0;
  std::string text;
  std::string content;  // the condition's XML text, kept unparsed
  std::int64_t date_time = 0;
};

struct Transaction {
  Transaction(std::string code = {}, int activity_type = 99, std::int64_t folder_id = 0,
              std::int64_t time = 0)
      : code(std::move(code)), activity_type(activity_type), time(time), folder_id(folder_id) {}
  bool is_new() const { return id == 0; }
  // Whether the transaction can be stored: a code, and what its type needs.
  bool is_valid() const;

  // A split or consolidation ratio a-into-b kept in the remark.
  void set_ratio(int a, int b);
  bool get_ratio(int& a, int& b) const;
  // Two amounts kept in the remark as "y-for-x" (the second one first).
  void set_amounts(double x, double y);
  bool get_amounts(double& x, double& y) const;

  std::int64_t id = 0;
  std::string code;
  int activity_type;  // 0 Buy, 1 Sell, 2 Bonus Issue, 3 Dividend, 4 Add Share,
                      // 5 Share Split, 6 Share Consolidation, 7 Withdraw, 8 Deposit, 99 none
  std::int64_t shares = 0;
  double price = 0;
  double fee = 0;
  double exchange_rate = 1.0;
  std::int64_t time;
  int enabled = 1;  // 0 or 1
  std::string remark;
  std::string note;
  std::int64_t broker_id = 0;
  std::int64_t group_id = 0;
  std::int64_t folder_id;  // read from the "<id>" tag text
};

struct TransactionGrp {
  TransactionGrp(std::string name = {}, std::int64_t folder_id = 0, std::int64_t id = 0)
      : folder_id(folder_id), id(id), name(std::move(name)) {}
  std::int64_t folder_id;
  std::int64_t id;
  std::string name;
};

// Whether the user may view a market (the user's privileges).
using MarketViewRight = std::function<bool(int market)>;

// A condition text that is no expression XML throws (qv::XMLFormatError);
// an empty one leaves the condition empty.
Alert parse_record(const WireRecord& wire, Alert record);
AlertHistoryRecord parse_record(const WireRecord& wire, AlertHistoryRecord record);
// A record holding only the entry's key (alert id and trigger time) as the
// wire record carries it.
AlertHistoryRecord alert_history_key(const WireRecord& wire);
// The time is shifted into the market of the code read so far; the status
// makes the transaction active only for a market the user may view.
Transaction parse_record(const WireRecord& wire, Transaction record,
                         const MarketViewRight& can_view);
TransactionGrp parse_record(const WireRecord& wire, TransactionGrp record);

bool same_alert(const Alert& a, const Alert& b);
bool same_alert_history_record(const AlertHistoryRecord& a, const AlertHistoryRecord& b);  // id and time
bool same_transaction(const Transaction& a, const Transaction& b);
bool same_transaction_grp(const TransactionGrp& a, const TransactionGrp& b);  // by id
bool transaction_earlier(const Transaction& a, const Transaction& b);

}  // namespace data_module

namespace data_module {

// The identities the stores of these records find them by.
inline bool same_identity(const Alert& a, const Alert& b) { return same_alert(a, b); }
inline bool same_identity(const AlertHistoryRecord& a, const AlertHistoryRecord& b) {
  return same_alert_history_record(a, b);
}
inline bool same_identity(const Transaction& a, const Transaction& b) {
  return same_transaction(a, b);
}
inline bool same_identity(const TransactionGrp& a, const TransactionGrp& b) {
  return same_transaction_grp(a, b);
}

}  // namespace data_module
