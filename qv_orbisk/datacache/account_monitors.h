#pragma once
// The groups and engines of the user's own rows: the alerts, the history of
// triggered alerts (the whole history, or one alert's entries not yet
// acknowledged), the transactions and the transaction groups, one group
// per key. Their engines carry the writes: single statements sent through
// the query pump's kept writes (made while the connection is down they go
// after the login, also after a restart), whose effect comes back only as
// pushes through the subscriptions that select the changed rows.

#include <cstdint>
#include <set>
#include <string>

#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/datacache/engine.h"
#include "qv_orbisk/datacache/subscription_keys.h"

using AlertMonitor = Monitor<data_module::SingletonSubscription, data_module::Alert>;
using AlertHistoryMonitor = Monitor<std::string, data_module::AlertHistoryRecord>;
using TransactionMonitor =
    Monitor<data_module::TransactionSubscription, data_module::Transaction>;
using TransactionGrpMonitor =
    Monitor<data_module::TransactionSubscription, data_module::TransactionGrp>;

namespace data_module {

// The logged-in user's key (the login profile's), the owner of every row here.
std::int64_t current_user_key();

// Updates and deletes are told at once (kinds 1 and 2), inserts in a batch.
class AlertMonitorGroup : public MonitorGroup<AlertMonitor, InMemoryStorePolicy<Alert>,
                                              SaparateNotificationPolicy, 0> {
 public:
  explicit AlertMonitorGroup(const SingletonSubscription& key);
  // An update starts from the stored alert, so absent fields keep their values.
  Alert parse_record(const qv::Records::Record& wire) override;

 protected:
  qv::Query make_query(const SingletonSubscription& key) override;
  // A record that does not parse (a condition that is no expression XML) is
  // skipped and reported once per alert; the rest of its message applies.
  void on_record(const qv::Records::Record& wire) override;

 private:
  std::set<std::int64_t> reported_;
};

class AlertHistoryMonitorGroup
    : public MonitorGroup<AlertHistoryMonitor, InMemoryStorePolicy<AlertHistoryRecord>,
                          BatchNotificationPolicy, 0> {
 public:
  explicit AlertHistoryMonitorGroup(const std::string& key);
  AlertHistoryRecord parse_record(const qv::Records::Record& wire) override;

 protected:
  qv::Query make_query(const std::string& key) override;
};

class TransactionMonitorGroup
    : public MonitorGroup<TransactionMonitor, InMemoryStorePolicy<Transaction>,
                          BatchNotificationPolicy, 0> {
 public:
  explicit TransactionMonitorGroup(const TransactionSubscription& key);
  // Times are shifted into the market of the record's code, and a
  // transaction of a market the user may not view is stored disabled.
  Transaction parse_record(const qv::Records::Record& wire) override;

 protected:
  qv::Query make_query(const TransactionSubscription& key) override;
};

class TransactionGrpMonitorGroup
    : public MonitorGroup<TransactionGrpMonitor, InMemoryStorePolicy<TransactionGrp>,
                          BatchNotificationPolicy, 0> {
 public:
  explicit TransactionGrpMonitorGroup(const TransactionSubscription& key);
  TransactionGrp parse_record(const qv::Records::Record& wire) override;

 protected:
  qv::Query make_query(const TransactionSubscription& key) override;
};

class AlertEngine : public Engine<AlertMonitorGroup>, public QVQueryCallback {
 public:
  void insert_alert(Alert alert);
  void delete_alerts(std::int64_t id);
  // False, and nothing sent, for an alert never stored or two different alerts.
  bool update_alert(Alert stored, Alert edited);
  // The same, asking for the server's answer: a refusal reaches `on_refused`
  // with its reason on the calling thread (an accepted update comes back as
  // the subscription's push only).
  bool update_alert(Alert stored, Alert edited, ErrorCallback on_refused);
};

class AlertHistoryEngine : public Engine<AlertHistoryMonitorGroup> {
 public:
  void delete_user_history();
  // Every entry of the alert, acknowledged or not.
  void delete_history_entry(std::int64_t id);
  // Marks the alert's entries acknowledged; true (nothing confirms it).
  bool update_history_entry(std::int64_t id);
};

class TransactionEngine : public Engine<TransactionMonitorGroup>, public QVQueryCallback {
 public:
  // Inserted under the folder's tag text, e.g. "<12>".
  void insert_transaction(const Transaction& transaction, const std::string& tag);
  // Only what changed; nothing when nothing did.
  void update_transaction(const Transaction& stored, const Transaction& edited);
  void delete_transactions(std::int64_t id);
  // Every transaction of the user that matches the condition (a set's own
  // filter clears the set); nothing without a condition.
  void delete_transaction(const qv::ExprPtr& condition);
};

class TransactionGrpEngine : public Engine<TransactionGrpMonitorGroup>, public QVQueryCallback {
 public:
  void insert_transaction_group(const TransactionGrp& group);
  void update_transaction_group(const TransactionGrp& group);
  void delete_transaction_group(std::int64_t id);
};

}  // namespace data_module
