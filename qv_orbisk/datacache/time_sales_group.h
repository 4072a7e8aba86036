#pragma once
// The trades of one instrument (or of a filter) and their running totals:
// volume, value and volume-weighted average price since the subscription
// started. Every stored trade carries the totals up to and including itself,
// so a correction or a cancellation of a trade moves the totals of the
// trades after it by its difference. Trades are found by id through an
// index, so a busy counter with a long history costs no search per update.

#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>

#include "qv_orbisk/datacache/market_data_records.h"
#include "qv_orbisk/datacache/subscription_keys.h"

using TimeSalesMonitor =
    Monitor<data_module::TimeSalesSubscription, data_module::TimeSalesRecord>;

namespace data_module {

// The trades in arrival order with an index by id. A snapshot shares the
// deque instead of copying it; the store copies it only when it is changed
// while a snapshot is still held.
class TimeSalesStore {
 public:
  static constexpr bool kSingleRecord = false;
  using Container = std::deque<TimeSalesRecord>;
  using iterator = Container::iterator;

  // The stored trade of the same code and id, ready to be written.
  iterator find(const TimeSalesRecord& record);
  bool holds(iterator it) const { return it != records_->end(); }
  void append(const TimeSalesRecord& record);
  void erase(iterator it);
  void clear();
  // The trade at a position (the end past the last), ready to be written.
  iterator at(std::size_t position);
  std::size_t position(iterator it) const;
  std::shared_ptr<const Container> snapshot() const { return records_; }
  const Container& records() const noexcept { return *records_; }

 private:
  Container& writable();

  std::shared_ptr<Container> records_ = std::make_shared<Container>();
  // id -> base_ + position: deleting the oldest trade moves the base, not
  // every position.
  std::unordered_multimap<std::int64_t, std::size_t> positions_;
  std::size_t base_ = 0;
};

class TimeSalesMonitorGroup
    : public MarketDataGroup<
          MonitorGroup<TimeSalesMonitor, TimeSalesStore, BatchNotificationPolicy, 0>> {
 public:
  // The lot unit is the instrument's as cached now (1 when not cached; a
  // unit below 1 counts as 1).
  TimeSalesMonitorGroup(const TimeSalesSubscription& key, const InstrumentEngine* instruments = nullptr);

  TimeSalesRecord parse_record(const qv::Records::Record& wire) override;

  double total_volume() const noexcept { return total_volume_; }
  double total_value() const noexcept { return total_value_; }
  std::int32_t lot_unit() const noexcept { return lot_unit_; }

 protected:
  void on_attach(const TimeSalesSubscription&) override;
  qv::Query make_query(const TimeSalesSubscription& key) override;

 private:
  // The totals moved by one trade's change; the trades after `from` carry it too.
  void move_totals(double volume, double value, std::size_t from);
  void set_average(TimeSalesRecord& r) const;

  double total_volume_ = 0;
  double total_value_ = 0;
  std::int32_t lot_unit_;
};

using TimeSalesEngine = MarketDataEngine<TimeSalesMonitorGroup>;

// A store that keeps a fixed number of trades moves on as trades come: its
// oldest go, the newest arrive, each time in a complete set. Of such a set,
// the trades after the one with the id `applied` (the newest a window has
// shown); none when the set no longer holds it (a set that replaces what the
// window shows). The trades that left the store still traded today.
template <class It>
std::optional<It> trades_after_applied(It first, It last, std::int64_t applied) {
  for (It it = last; it != first; --it) {
    if (std::prev(it)->id == applied) return it;
  }
  return std::nullopt;
}

// The framework for these groups is instantiated once, in time_sales_group.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<TimeSalesMonitor, TimeSalesStore, BatchNotificationPolicy, 0>;
extern template class Engine<TimeSalesMonitorGroup>;
extern template class MarketDataEngine<TimeSalesMonitorGroup>;

}  // namespace data_module
