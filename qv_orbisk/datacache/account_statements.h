#pragma once
// The statements on the user's own rows: the subscriptions of the alert,
// alert-history, transaction and transaction-group groups and the writes
// of their engines, built from the record, the user's key (the server's
// number of the logged-in user) and, where a statement carries a time
// stamp, the moment it is made. Every statement is for all markets.
//
// Every write that reaches existing rows by id or condition also requires
// UserID == the user's key, so that a statement can never reach another
// user's rows, whatever the server checks. Transaction groups carry no
// owner field: their statements select by id or folder alone, and the
// server checks that the group's folder is the user's.

#include <cstdint>
#include <optional>
#include <string>

#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/datacache/account_records.h"

namespace data_module {

// The time stamp text of statements (time_to_timestamp_string) as a text leaf.
qv::Term make_time_expr(std::int64_t time);

// ---- Alerts (domain 11) ------------------------------------------------------
qv::Query alert_subscription(std::int64_t user_key);
qv::Query insert_alert_statement(const Alert& alert, std::int64_t user_key, std::int64_t now);
// Nothing for an alert never stored or two different alerts.
std::optional<qv::Query> update_alert_statement(const Alert& stored, const Alert& edited,
                                                std::int64_t user_key, std::int64_t now);
qv::Query delete_alert_statement(std::int64_t id, std::int64_t user_key);

// ---- Alert history (domain 12) -------------------------------------------------
// "ALL": the user's whole history; any other text the not yet acknowledged
// entries of the alert whose id it reads as (0 when it is no number); the
// empty text: no statement.
qv::Query alert_history_subscription(const std::string& key, std::int64_t user_key);
qv::Query delete_user_history_statement(std::int64_t user_key);
qv::Query delete_history_entry_statement(std::int64_t id, std::int64_t user_key);
qv::Query update_history_entry_statement(std::int64_t id, std::int64_t user_key);

// ---- Transactions (domain 33) and their groups (domain 34) -------------------
// No statement without a filter.
qv::Query transaction_subscription(const qv::ExprPtr& filter, std::int64_t user_key);
qv::Query transaction_grp_subscription(const qv::ExprPtr& filter);
qv::Query insert_transaction_statement(const Transaction& transaction, const std::string& tag,
                                       std::int64_t user_key);
// Only the members that changed; nothing when none did, for a transaction
// never stored or two different transactions.
std::optional<qv::Query> update_transaction_statement(const Transaction& stored,
                                                      const Transaction& edited,
                                                      std::int64_t user_key);
qv::Query delete_transactions_statement(std::int64_t id, std::int64_t user_key);
// Nothing without a condition (it would take every transaction of the user).
std::optional<qv::Query> delete_transaction_statement(const qv::ExprPtr& condition,
                                                      std::int64_t user_key);
qv::Query insert_transaction_group_statement(const TransactionGrp& group);
qv::Query update_transaction_group_statement(const TransactionGrp& group);
qv::Query delete_transaction_group_statement(std::int64_t id);

// The filter text of a folder's transactions: "<12>" for folder 12.
std::string folder_tag_text(std::int64_t folder_id);

}  // namespace data_module
