/*
 * Builds the query objects that subscribe to, insert, update and delete a user's alerts, alert
 * history, transactions and transaction groups. Each builder starts from all_markets(), adds the
 * verb with its fields or assignments, then the domain and, except for inserts, a condition. The
 * functions keep no state and send nothing; the caller gets the query back. Missing input shows in
 * one of two ways: a subscription comes back without nodes, while an update or a delete by
 * condition comes back as nullopt, so callers must test for both. The order of fields and
 * assignments carries through to the translated XML.
 */
#include "qv_orbisk/datacache/account_statements.h"

#include "lib_qv_protocol/query/expr_xml_converter.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/statement_terms.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {
namespace {

using namespace terms;

// The row's own id as a condition. It stands alone only in the transaction group statements;
// elsewhere it is joined with the user term.
qv::Term is_object(std::int64_t id) { return field(wire::ObjectID) == int64(id); }


}  // namespace

// The stamp travels as text, not as a number, and is shifted on the way: in the tests 2024-01-02
// 03:04:05 becomes 20240101190405, eight hours earlier.
qv::Term make_time_expr(std::int64_t time) { return text(time_to_timestamp_string(time)); }

std::string folder_tag_text(std::int64_t folder_id) {
  // The brackets delimit the number, so the tag of folder 1 is not a part of the tag of folder 12.
  return "<" + int64_to_string(folder_id) + ">";
}

// ---- Alerts ------------------------------------------------------------------

qv::Query alert_subscription(std::int64_t user_key) {
  qv::Query query = all_markets();
  query
      .subscribe(fields({wire::AlertStatus, wire::AlertMethod, wire::AlertRepeat, wire::ObjectDesc,
                         wire::ExpressContent, wire::InstCode, wire::FolderID, wire::DateTime}))
      .domain(domain::AlertSetting)
      .where(is_user(user_key));
  return query;
}

// The alert's own id and date_time are not used: the row is stamped with now. An alert without a
// condition is still inserted, with an empty condition text.
qv::Query insert_alert_statement(const Alert& alert, std::int64_t user_key, std::int64_t now) {
  qv::Query query = all_markets();
  query
      .insert(
          {set(wire::UserID, int64(user_key)), set(wire::InstCode, text(alert.code)),
           set(wire::ExpressContent, text(qv::expr_to_xml(alert.condition))),
           set(wire::AlertStatus, int64(alert.status)), set(wire::AlertRepeat, int64(alert.repeat)),
           set(wire::AlertMethod, int64(alert.method)),
           set(wire::ObjectDesc, text(alert.description)),
           set(wire::FolderID, int64(alert.folder_id)), set(wire::DateTime, make_time_expr(now))})
      .domain(domain::AlertSetting);
  return query;
}

std::optional<qv::Query> update_alert_statement(const Alert& stored, const Alert& edited,
                                                std::int64_t user_key, std::int64_t now) {
  // The first test is needed as well: two unsaved alerts both have id 0 and would pass as the same
  // one.
  if (stored.id == 0 || stored.id != edited.id) return std::nullopt;
  // These four go out whether or not they changed, so an update is never without assignments.
  qv::ExprList assignments{set(wire::ExpressContent, text(qv::expr_to_xml(edited.condition))),
                           set(wire::AlertStatus, int64(edited.status)),
                           set(wire::AlertRepeat, int64(edited.repeat)),
                           set(wire::FolderID, int64(edited.folder_id))};
  if (edited.method != stored.method) {
    assignments.push_back(set(wire::AlertMethod, int64(edited.method)));
  }
  if (edited.description != stored.description) {
    assignments.push_back(set(wire::ObjectDesc, text(edited.description)));
  }
  // Code and stamp are also unconditional and come last. Saving an alert with no edits therefore
  // still gives a statement, with six assignments, and moves its time to now.
  assignments.push_back(set(wire::InstCode, text(edited.code)));
  assignments.push_back(set(wire::DateTime, make_time_expr(now)));
  return update_own_row(std::move(assignments), domain::AlertSetting, is_object(stored.id),
                        user_key);
}

qv::Query delete_alert_statement(std::int64_t id, std::int64_t user_key) {
  qv::Query query = all_markets();
  query.delete_from().domain(domain::AlertSetting).where(is_user(user_key) && is_object(id));
  return query;
}

// ---- Alert history -------------------------------------------------------------

qv::Query alert_history_subscription(const std::string& key, std::int64_t user_key) {
  qv::Query query = all_markets();
  // The query returned here has no nodes, which is how a caller can tell that there is nothing to
  // subscribe to.
  if (key.empty()) return query;
  query.subscribe(fields({wire::ObjectID, wire::ExpressContent, wire::Text, wire::DateTime}))
      .domain(domain::AlertHistory);
  // The match is exact and case-sensitive: "all" goes to the other branch, reads as the number 0
  // and selects object 0.
  if (key == "ALL") {
    query.where(is_user(user_key));
  } else {
    // Status 1 is what keeps acknowledged entries out: update_history_entry_statement writes 2,
    // after which a row no longer matches here but is still part of "ALL".
    query.where((is_object(string_to_int64(key)) && field(wire::AlertStatus) == int64(1)) &&
                is_user(user_key));
  }
  return query;
}

qv::Query delete_user_history_statement(std::int64_t user_key) {
  qv::Query query = all_markets();
  query.delete_from().domain(domain::AlertHistory).where(is_user(user_key));
  return query;
}

qv::Query delete_history_entry_statement(std::int64_t id, std::int64_t user_key) {
  qv::Query query = all_markets();
  query.delete_from().domain(domain::AlertHistory).where(is_object(id) && is_user(user_key));
  return query;
}

// Marks one entry as acknowledged by moving its status to 2; the row itself stays in the history.
qv::Query update_history_entry_statement(std::int64_t id, std::int64_t user_key) {
  qv::Query query = all_markets();
  query.update({set(wire::AlertStatus, int64(2))})
      .domain(domain::AlertHistory)
      .where(is_object(id) && is_user(user_key));
  return query;
}

// ---- Transactions --------------------------------------------------------------

qv::Query transaction_subscription(const qv::ExprPtr& filter, std::int64_t user_key) {
  qv::Query query = all_markets();
  // Without this return a missing filter would leave only the user term to narrow the rows.
  if (!filter) return query;
  query
      .subscribe(fields({wire::ObjectID, wire::InstCode, wire::OrderTradeType,
                         wire::OrderTradedPrice, wire::OrderTradedShares, wire::OrderCost,
                         wire::DateTime, wire::OrderDetail, wire::ObjectDesc, wire::OrderStatus,
                         wire::ExchangeRate, wire::BrokerID, wire::OrderGroupID, wire::TagList}))
      .domain(domain::TransactionHistory)
      .where(qv::Term(filter) && is_user(user_key));
  return query;
}

qv::Query transaction_grp_subscription(const qv::ExprPtr& filter) {
  qv::Query query = all_markets();
  if (!filter) return query;
  query.subscribe(fields({wire::ObjectID, wire::Name, wire::FolderID}))
      .domain(domain::TransactionGroup)
      .where(filter);
  return query;
}

qv::Query insert_transaction_statement(const Transaction& t, const std::string& tag,
                                       std::int64_t user_key) {
  // These ten are sent for every new transaction, defaults included, for example an exchange rate
  // of 1. The folder is taken from tag, not from t.folder_id, so the caller must pass the matching
  // folder_tag_text.
  qv::ExprList assignments{set(wire::UserID, int64(user_key)),
                           set(wire::InstCode, text(t.code)),
                           set(wire::OrderTradeType, int64(t.activity_type)),
                           set(wire::OrderTradedShares, int64(t.shares)),
                           set(wire::OrderTradedPrice, qv::make_double_expr(t.price)),
                           set(wire::OrderCost, qv::make_double_expr(t.fee)),
                           set(wire::OrderStatus, int64(t.enabled)),
                           set(wire::DateTime, make_time_expr(t.time)),
                           set(wire::TagList, text(tag)),
                           set(wire::ExchangeRate, qv::make_double_expr(t.exchange_rate))};
  // For these four, 0 or an empty text means "not set" and the field is left out, so an insert has
  // between ten and fourteen assignments.
  if (t.broker_id != 0) assignments.push_back(set(wire::BrokerID, int64(t.broker_id)));
  if (t.group_id != 0) assignments.push_back(set(wire::OrderGroupID, int64(t.group_id)));
  if (!t.note.empty()) assignments.push_back(set(wire::ObjectDesc, text(t.note)));
  if (!t.remark.empty()) assignments.push_back(set(wire::OrderDetail, text(t.remark)));
  qv::Query query = all_markets();
  query.insert(assignments).domain(domain::TransactionHistory);
  return query;
}

std::optional<qv::Query> update_transaction_statement(const Transaction& stored,
                                                      const Transaction& edited,
                                                      std::int64_t user_key) {
  // Stricter than the alert check: negative ids are refused too.
  if (stored.id <= 0 || stored.id != edited.id) return std::nullopt;
  qv::ExprList assignments;
  // The order of the tests below is the order of the assignments in the statement. Code and folder
  // are not compared, so an edit to those alone sends nothing.
  if (edited.enabled != stored.enabled) {
    assignments.push_back(set(wire::OrderStatus, int64(edited.enabled)));
  }
  if (edited.note != stored.note) assignments.push_back(set(wire::ObjectDesc, text(edited.note)));
  if (edited.time != stored.time) {
    assignments.push_back(set(wire::DateTime, make_time_expr(edited.time)));
  }
  if (edited.remark != stored.remark) {
    assignments.push_back(set(wire::OrderDetail, text(edited.remark)));
  }
  // A NaN is never equal, so it always counts as a change.
  if (!(edited.price == stored.price)) {
    assignments.push_back(set(wire::OrderTradedPrice, qv::make_double_expr(edited.price)));
  }
  if (edited.shares != stored.shares) {
    assignments.push_back(set(wire::OrderTradedShares, int64(edited.shares)));
  }
  if (!(edited.fee == stored.fee)) {
    assignments.push_back(set(wire::OrderCost, qv::make_double_expr(edited.fee)));
  }
  if (edited.activity_type != stored.activity_type) {
    assignments.push_back(set(wire::OrderTradeType, int64(edited.activity_type)));
  }
  // Rates are compared with a tolerance, so rounding noise is no change: a difference of 5e-9 is
  // dropped, one of 1e-6 is sent.
  if (!is_zero(stored.exchange_rate - edited.exchange_rate)) {
    assignments.push_back(set(wire::ExchangeRate, qv::make_double_expr(edited.exchange_rate)));
  }
  // A change to 0 adds no assignment: broker 7 to 9 sends 9, while 7 to 0 leaves the stored broker
  // as it is. The group below follows the same rule.
  if (edited.broker_id != stored.broker_id && edited.broker_id != 0) {
    assignments.push_back(set(wire::BrokerID, int64(edited.broker_id)));
  }
  if (edited.group_id != stored.group_id && edited.group_id != 0) {
    assignments.push_back(set(wire::OrderGroupID, int64(edited.group_id)));
  }
  // Keeps an UPDATE with an empty list of new values from being built.
  if (assignments.empty()) return std::nullopt;
  return update_own_row(std::move(assignments), domain::TransactionHistory, is_object(stored.id),
                        user_key);
}

// Takes a single row by id, despite the plural; delete_transaction_statement is the one that can
// take many.
qv::Query delete_transactions_statement(std::int64_t id, std::int64_t user_key) {
  return delete_own_row(domain::TransactionHistory, is_object(id), user_key);
}

std::optional<qv::Query> delete_transaction_statement(const qv::ExprPtr& condition,
                                                      std::int64_t user_key) {
  if (!condition) return std::nullopt;
  qv::Query query = all_markets();
  query.delete_from()
      .domain(domain::TransactionHistory)
      .where(qv::Term(condition) && is_user(user_key));
  return query;
}

// The group's id is not sent, so a value set in it has no effect here.
qv::Query insert_transaction_group_statement(const TransactionGrp& group) {
  qv::Query query = all_markets();
  query.insert({set(wire::Name, text(group.name)), set(wire::FolderID, int64(group.folder_id))})
      .domain(domain::TransactionGroup);
  return query;
}

// Only the name is written. A changed folder_id is ignored, and group.id must already be that of
// the stored row.
qv::Query update_transaction_group_statement(const TransactionGrp& group) {
  qv::Query query = all_markets();
  query.update({set(wire::Name, text(group.name))})
      .domain(domain::TransactionGroup)
      .where(is_object(group.id));
  return query;
}

qv::Query delete_transaction_group_statement(std::int64_t id) {
  qv::Query query = all_markets();
  query.delete_from().domain(domain::TransactionGroup).where(is_object(id));
  return query;
}

}  // namespace data_module
