#pragma once
// The groups of whole markets, instrument groups and broker settings. A
// market group keeps the live quote rows of every instrument of one market;
// an instrument-group group the categories, own folders or master folders
// that one key selects; the broker-setting group the user's brokers. In all
// three, updates and deletes reach the monitors at once (kinds 1 and 2) and
// inserts in one batch at the end of a message. The engines of folders and
// broker settings carry the writes: single statements whose effect comes
// back only as pushes through the subscriptions that select the changed
// rows; the query pump keeps each until the server has answered it, so a
// write made while the connection is down is sent after the reconnection.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/cache_records.h"
#include "qv_orbisk/datacache/engine.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/subscription_keys.h"

using MarketInstrumentMonitor = Monitor<qv::Market, Instrument>;
using InstrumentGroupMonitor =
    Monitor<data_module::InstrumentGroupSubscription, data_module::InstrumentGroupRecord>;
using BrokerSettingMonitor =
    Monitor<data_module::SingletonSubscription, data_module::BrokerSettingRecord>;

namespace data_module {

// Store identities: folders, categories and broker settings by their id.
inline bool same_identity(const InstrumentGroupRecord& a, const InstrumentGroupRecord& b) {
  return same_instrument_group_record(a, b);
}
inline bool same_identity(const BrokerSettingRecord& a, const BrokerSettingRecord& b) {
  return same_broker_setting_record(a, b);
}

// The instruments of a market in arrival order, with an index from each
// code to its first record, so that an update of one of thousands finds its
// row at once. A code stored twice is found as its first record, as a
// search from the front would find it.
class CodeIndexedStorePolicy {
 public:
  static constexpr bool kSingleRecord = false;
  using Container = std::deque<Instrument>;

  Container::iterator find(const Instrument& record) { return find_code(record.code); }
  Container::iterator find_code(const std::string& code);
  bool holds(Container::iterator it) const { return it != records_.end(); }
  void append(const Instrument& record);
  // Rare (a delisting): the index is rebuilt behind the erased record.
  void erase(Container::iterator it);
  void clear();
  std::shared_ptr<const Container> snapshot() const {
    return std::make_shared<const Container>(records_);
  }
  const Container& records() const noexcept { return records_; }

 private:
  Container records_;
  std::unordered_map<std::string, std::size_t> first_of_code_;
};

// Reads one quote row onto `record` (the fields it carries; the code is not
// set again): the status without surrounding blanks, the update time in the
// market of the record's code, volumes and sizes per lot unit.
void apply_market_instrument_fields(const qv::Records::Record& wire, Instrument& record);

class MarketInstrumentMonitorGroup
    : public MonitorGroup<MarketInstrumentMonitor, CodeIndexedStorePolicy,
                          SaparateNotificationPolicy, 0> {
 public:
  explicit MarketInstrumentMonitorGroup(qv::Market market);
  // A new instrument of type "S", or for an update the stored one of the
  // code, with the row's fields applied.
  Instrument parse_record(const qv::Records::Record& wire) override;

 protected:
  // The field list follows the user's privileges for the market when the
  // subscription starts.
  qv::Query make_query(const qv::Market& market) override;
  // An update is merged onto a reused one-record range and told at once,
  // without a second look-up or a range of its own.
  void on_record(const qv::Records::Record& wire) override;

 private:
  std::deque<Instrument> updated_;
};

class MarketInstrumentEngine : public Engine<MarketInstrumentMonitorGroup> {};

class InstrumetGroupMonitorGroup
    : public MonitorGroup<InstrumentGroupMonitor, InMemoryStorePolicy<InstrumentGroupRecord>,
                          SaparateNotificationPolicy, 0> {
 public:
  explicit InstrumetGroupMonitorGroup(const InstrumentGroupSubscription& key);
  // An update starts from the stored group of the id, so fields it lacks
  // (the content among them) keep their values; a content it carries
  // replaces codes and notes whole.
  InstrumentGroupRecord parse_record(const qv::Records::Record& wire) override;

 protected:
  qv::Query make_query(const InstrumentGroupSubscription& key) override;
};

class InstrumentGroupEngine : public Engine<InstrumetGroupMonitorGroup> {
 public:
  void insert_folder(std::string name, std::string report_currency, std::string email_portfolio,
                     std::int64_t sequence);
  // One field of one of the user's folders, e.g. Name or Content.
  void update_folder(std::int64_t id, int field, qv::ExprPtr value);
  void delete_folder(std::int64_t id);
};

class BrokerSettingMonitorGroup
    : public MonitorGroup<BrokerSettingMonitor, InMemoryStorePolicy<BrokerSettingRecord>,
                          SaparateNotificationPolicy, 0> {
 public:
  explicit BrokerSettingMonitorGroup(const SingletonSubscription& key);
  BrokerSettingRecord parse_record(const qv::Records::Record& wire) override;

 protected:
  qv::Query make_query(const SingletonSubscription& key) override;
};

class BrokerSettingEngine : public Engine<BrokerSettingMonitorGroup>, public QVQueryCallback {
 public:
  // The caller's assignments (UserID among them) as they are;
  // qv::IncompleteError, and nothing sent, for none.
  void insert_broker_setting(qv::ExprList assignments);
  void update_broker_setting(qv::ExprList assignments, std::int64_t id);
  void delete_broker_setting(std::int64_t id);
};

// The framework for these groups is instantiated once, in instrument_group_monitors.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<MarketInstrumentMonitor, CodeIndexedStorePolicy, SaparateNotificationPolicy, 0>;
extern template class Engine<MarketInstrumentMonitorGroup>;
extern template class MonitorGroup<InstrumentGroupMonitor, InMemoryStorePolicy<InstrumentGroupRecord>, SaparateNotificationPolicy, 0>;
extern template class Engine<InstrumetGroupMonitorGroup>;
extern template class MonitorGroup<BrokerSettingMonitor, InMemoryStorePolicy<BrokerSettingRecord>, SaparateNotificationPolicy, 0>;
extern template class Engine<BrokerSettingMonitorGroup>;

}  // namespace data_module
