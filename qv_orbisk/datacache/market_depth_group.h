#pragma once
// The order book of one instrument, level by level, as deep as the user's
// rights on its market allow; every change hands the whole book to every
// monitor (kind 3).

#include <cstdint>
#include <string>

#include "qv_orbisk/datacache/market_data_records.h"

using MarketDepthMonitor = Monitor<std::string, data_module::MarketDepthRecord>;

namespace data_module {

class MarkeDepthMonitorGroup
    : public MarketDataGroup<MonitorGroup<MarketDepthMonitor, InMemoryStorePolicy<MarketDepthRecord>,
                                          FullSnapShotNotificationPolicy, 0>> {
 public:
  MarkeDepthMonitorGroup(const std::string& code, const InstrumentEngine* instruments = nullptr)
      : MarketDataGroup(code, instruments) {}

  MarketDepthRecord parse_record(const qv::Records::Record& wire) override;

  // The levels the user may see, as settled by the last query (0 to this less 1).
  std::int32_t max_levels() const noexcept { return max_levels_; }

 protected:
  qv::Query make_query(const std::string& code) override;
  // A level beyond the user's depth (from a server that sent more than was
  // asked) is not kept.
  void on_record(const qv::Records::Record& wire) override;

 private:
  // The deepest book any user may see, until a query settles the user's depth.
  static constexpr std::int32_t kMostLevels = 20;

  std::int32_t max_levels_ = kMostLevels;
};

using MarketDepthEngine = MarketDataEngine<MarkeDepthMonitorGroup>;

// The framework for these groups is instantiated once, in market_depth_group.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<MarketDepthMonitor, InMemoryStorePolicy<MarketDepthRecord>, FullSnapShotNotificationPolicy, 0>;
extern template class Engine<MarkeDepthMonitorGroup>;
extern template class MarketDataEngine<MarkeDepthMonitorGroup>;

}  // namespace data_module
