#pragma once
// The members of one named instrument list (index groups, corporate-action
// lists, fundamental screens, built-in market lists, the scanner's query),
// in the server's order. Every reply is the complete list and replaces the
// stored one; monitors always receive the whole list (kind 3).

#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/datacache/subscription_keys.h"

using InstrumentQueryMonitor =
    Monitor<data_module::InstrumentQuerySubscription, data_module::InstrumentQueryRecord>;

namespace data_module {

// The list kinds of an instrument-query key.
enum InstrumentQueryKind : int {
  kIndexGroupList = 0,
  kCorporateActionList = 1,
  kFundamentalList = 2,
  kMarketList = 3,
  kScannerQuery = 4,
  kNoList = 5,
};

class InstrumentQueryMonitorGroup
    : public MarketDataGroup<MonitorGroup<InstrumentQueryMonitor,
                                          InMemoryStorePolicy<InstrumentQueryRecord>,
                                          InstrumentQueryNotificationPolicy, 1>> {
 public:
  InstrumentQueryMonitorGroup(const InstrumentQuerySubscription& key,
                              const InstrumentEngine* instruments = nullptr)
      : MarketDataGroup(key, instruments) {}

  InstrumentQueryRecord parse_record(const qv::Records::Record& wire) override;

 protected:
  // The query of the key's list; empty (nothing issued) for an unknown list
  // or a scanner key that the query builder refuses (a row limit below 1).
  qv::Query make_query(const InstrumentQuerySubscription& key) override;
  // A list that a reply empties reaches the monitors as the empty list, so
  // no view keeps showing members that left.
  void clear_batch() override;
  void on_record(const qv::Records::Record& wire) override;
  void flush() override;

 private:
  static qv::Query list_query(const InstrumentQuerySubscription& key);

  bool had_members_ = false;
  bool got_members_ = false;
};

using InstrumentQueryEngine = MarketDataEngine<InstrumentQueryMonitorGroup>;

// The framework for these groups is instantiated once, in instrument_query_group.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<InstrumentQueryMonitor, InMemoryStorePolicy<InstrumentQueryRecord>, InstrumentQueryNotificationPolicy, 1>;
extern template class Engine<InstrumentQueryMonitorGroup>;
extern template class MarketDataEngine<InstrumentQueryMonitorGroup>;

}  // namespace data_module
