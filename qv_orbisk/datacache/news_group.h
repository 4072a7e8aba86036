#pragma once
// The news items of every market. New items go out as one batch per
// message, changed and withdrawn items one by one at once. The key only
// tells monitors apart: every news group asks for the same items.

#include <string>

#include "qv_orbisk/datacache/market_data_records.h"

using NewsMonitor = Monitor<std::string, data_module::NewsRecord>;

namespace data_module {

class NewsMonitorGroup
    : public MarketDataGroup<MonitorGroup<NewsMonitor, InMemoryStorePolicy<NewsRecord>,
                                          SaparateNotificationPolicy, 0>> {
 public:
  NewsMonitorGroup(const std::string& key, const InstrumentEngine* instruments = nullptr)
      : MarketDataGroup(key, instruments) {}

  NewsRecord parse_record(const qv::Records::Record& wire) override;

  // The short names of the codes of a Content text ("A:B"), last code first.
  std::string related_names(const std::string& content) const;

 protected:
  qv::Query make_query(const std::string& key) override;
};

using NewsEngine = MarketDataEngine<NewsMonitorGroup>;

// The framework for these groups is instantiated once, in news_group.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<NewsMonitor, InMemoryStorePolicy<NewsRecord>, SaparateNotificationPolicy, 0>;
extern template class Engine<NewsMonitorGroup>;
extern template class MarketDataEngine<NewsMonitorGroup>;

}  // namespace data_module
