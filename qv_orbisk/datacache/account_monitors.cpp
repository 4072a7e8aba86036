/*
 * Ties the user's alerts, alert history, transactions and transaction groups to their server
 * queries. Each group builds the subscription for its key and turns incoming records into rows,
 * starting from what its store holds. The engines build one statement per change and send it as a
 * write; they do not touch the stores, so a change shows up when the subscription pushes it back.
 * The user key is read anew for each query or write that needs it.
 */
#include "qv_orbisk/datacache/account_monitors.h"

#include <ctime>
#include <exception>

#include "qv_orbisk/datacache/account_statements.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/login_profile.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {
namespace {

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

std::int64_t current_user_key() { return LoginProfile::instance().user_key; }

// ---- Alerts ------------------------------------------------------------------

AlertMonitorGroup::AlertMonitorGroup(const SingletonSubscription& key) : MonitorGroup(key) {}

// The key is ignored, since there is a single alert list per user; the logged-in user alone
// selects the rows.
qv::Query AlertMonitorGroup::make_query(const SingletonSubscription&) {
  return alert_subscription(current_user_key());
}

Alert AlertMonitorGroup::parse_record(const qv::Records::Record& wire) {
  return data_module::parse_record(wire, stored_or_keyed(store(), wire, wire::ObjectID, Alert()));
}

void AlertMonitorGroup::on_record(const qv::Records::Record& wire) {
  try {
    // The base class does the normal work, which may throw from parsing. Catching here keeps one
    // bad alert from stopping the records after it.
    MonitorGroup::on_record(wire);
  } catch (const std::exception& e) {
    std::int64_t id = 0;
    // Reading the id may throw as well, and an exception leaving the outer handler would undo its
    // purpose. A missing id field also leaves id at 0.
    try {
      if (const qv::FieldValue* value = last_field(wire, wire::ObjectID)) {
        id = qv::field_value_to_int64(*value);
      }
    } catch (const std::exception&) {
      // an id that does not read is reported as 0
    }
    // insert tells whether the id is new, so an alert pushed again and again raises one box. All
    // records without a readable id share the entry 0 and so raise one box together.
    if (!reported_.insert(id).second) return;
    show_error_box(kProgramCaption, "Error : alert " + int64_to_string(id) +
                                        " skipped: " + e.what());
  }
}

// ---- Alert history -------------------------------------------------------------

AlertHistoryMonitorGroup::AlertHistoryMonitorGroup(const std::string& key) : MonitorGroup(key) {}

qv::Query AlertHistoryMonitorGroup::make_query(const std::string& key) {
  return alert_history_subscription(key, current_user_key());
}

AlertHistoryRecord AlertHistoryMonitorGroup::parse_record(const qv::Records::Record& wire) {
  // History rows are looked up by a key worked out from the record, not by ObjectID as in the
  // other groups.
  return data_module::parse_record(wire, stored_or_seed(store(), wire, alert_history_key(wire)));
}

// ---- Transactions --------------------------------------------------------------

TransactionMonitorGroup::TransactionMonitorGroup(const TransactionSubscription& key)
    : MonitorGroup(key) {}

qv::Query TransactionMonitorGroup::make_query(const TransactionSubscription& key) {
  return transaction_subscription(key.filter, current_user_key());
}

Transaction TransactionMonitorGroup::parse_record(const qv::Records::Record& wire) {
  return data_module::parse_record(wire, stored_or_keyed(store(), wire, wire::ObjectID, Transaction({}, 99, 0, now())),
                                   [](int market) {
                                     // The privilege is asked for while a record is parsed, so
                                     // rows already stored keep the result they got then.
                                     return UserPrivileges::instance().CanViewMarket(market);
                                   });
}

TransactionGrpMonitorGroup::TransactionGrpMonitorGroup(const TransactionSubscription& key)
    : MonitorGroup(key) {}

// Unlike the transactions query, this one gets no user key; the filter alone selects the groups.
qv::Query TransactionGrpMonitorGroup::make_query(const TransactionSubscription& key) {
  return transaction_grp_subscription(key.filter);
}

TransactionGrp TransactionGrpMonitorGroup::parse_record(const qv::Records::Record& wire) {
  return data_module::parse_record(wire, stored_or_keyed(store(), wire, wire::ObjectID, TransactionGrp()));
}

// ---- Writes ----------------------------------------------------------------------
// Every one goes through the pump's kept writes: made while the connection
// is down it is sent after the login, also after a restart.

void AlertEngine::insert_alert(Alert alert) {
  // The alert is not moved into the statement, because its code is read in the same call and the
  // order in which arguments are evaluated is unspecified.
  write(insert_alert_statement(alert, current_user_key(), now()),
        "The new alert of " + alert.code);
}

void AlertEngine::delete_alerts(std::int64_t id) {
  write(delete_alert_statement(id, current_user_key()), "The deletion of an alert");
}

bool AlertEngine::update_alert(Alert stored, Alert edited) {
  // An empty result means there is nothing to send, and the caller learns that from the false
  // returned.
  const auto query = update_alert_statement(stored, edited, current_user_key(), now());
  if (query) write(*query, "A change of an alert");
  return query.has_value();
}

bool AlertEngine::update_alert(Alert stored, Alert edited, ErrorCallback on_refused) {
  const auto statement = update_alert_statement(stored, edited, current_user_key(), now());
  // Returning here drops on_refused uncalled, so a caller must treat false as the final answer and
  // not wait for the callback.
  if (!statement) return false;
  write(*statement, "A change of an alert", std::move(on_refused));
  return true;
}

void AlertHistoryEngine::delete_user_history() {
  QueryPump::instance().pump_async_write(delete_user_history_statement(current_user_key()),
                                         "The deletion of the alert history");
}

void AlertHistoryEngine::delete_history_entry(std::int64_t id) {
  QueryPump::instance().pump_async_write(delete_history_entry_statement(id, current_user_key()),
                                         "The deletion of an alert's history");
}

bool AlertHistoryEngine::update_history_entry(std::int64_t id) {
  QueryPump::instance().pump_async_write(update_history_entry_statement(id, current_user_key()),
                                         "The acknowledgement of an alert");
  // Says only that the statement was handed to the pump, not that the server took it.
  return true;
}

void TransactionEngine::insert_transaction(const Transaction& transaction, const std::string& tag) {
  write(insert_transaction_statement(transaction, tag, current_user_key()),
        "The new transaction of " + transaction.code);
}

void TransactionEngine::update_transaction(const Transaction& stored, const Transaction& edited) {
  // Without a statement the method returns silently; unlike update_alert it does not tell the
  // caller whether anything was sent.
  if (auto query = update_transaction_statement(stored, edited, current_user_key())) {
    write(*query, "A change of a transaction");
  }
}

void TransactionEngine::delete_transactions(std::int64_t id) {
  write(delete_transactions_statement(id, current_user_key()), "The deletion of a transaction");
}

void TransactionEngine::delete_transaction(const qv::ExprPtr& condition) {
  // The statement is optional so that a missing condition sends nothing, rather than a deletion
  // with no limit.
  if (auto query = delete_transaction_statement(condition, current_user_key())) {
    write(*query, "The deletion of transactions");
  }
}

void TransactionGrpEngine::insert_transaction_group(const TransactionGrp& group) {
  // Group writes carry no user key, in line with the group subscription above.
  write(insert_transaction_group_statement(group),
        "The new transaction group \"" + group.name + "\"");
}

void TransactionGrpEngine::update_transaction_group(const TransactionGrp& group) {
  write(update_transaction_group_statement(group), "A change of a transaction group");
}

void TransactionGrpEngine::delete_transaction_group(std::int64_t id) {
  write(delete_transaction_group_statement(id), "The deletion of a transaction group");
}

}  // namespace data_module
