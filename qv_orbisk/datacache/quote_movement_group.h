#pragma once
// The quote-movement entries of one instrument: new entries go out as one
// batch per message; a correction is merged onto its stored entry (fields it
// leaves out keep their values) and the message then ends with the whole
// store. Entries are found by their id through the store's index: a day
// holds thousands.

#include <cstdint>
#include <string>

#include "qv_orbisk/datacache/market_data_records.h"

using QuoteMovementMonitor = Monitor<std::string, data_module::QuoteMovementRecord>;

namespace data_module {

class QMMonitorGroup
    : public MarketDataGroup<MonitorGroup<QuoteMovementMonitor,
                                          KeyIndexedStorePolicy<QuoteMovementRecord,
                                                                &QuoteMovementRecord::id>,
                                          BatchNotificationPolicy, 0>> {
 public:
  QMMonitorGroup(const std::string& code, const InstrumentEngine* instruments = nullptr)
      : MarketDataGroup(code, instruments) {}

  QuoteMovementRecord parse_record(const qv::Records::Record& wire) override;

 protected:
  qv::Query make_query(const std::string& code) override;
};

using QuoteMovementEngine = MarketDataEngine<QMMonitorGroup>;

// The framework for these groups is instantiated once, in quote_movement_group.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<QuoteMovementMonitor, KeyIndexedStorePolicy<QuoteMovementRecord, &QuoteMovementRecord::id>, BatchNotificationPolicy, 0>;
extern template class Engine<QMMonitorGroup>;
extern template class MarketDataEngine<QMMonitorGroup>;

}  // namespace data_module
