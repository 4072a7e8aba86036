#pragma once
// The records of the market-data groups (trades, depth levels, quote
// movements, news items, members of ranked lists), their identities, the
// wire field ids their parsers read, and what those groups share: the
// instrument they look up, the engine that hands them the instrument cache,
// and the rule that one record that cannot be parsed is skipped.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "qv_orbisk/datacache/engine.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {

class InstrumentEngine;

// One trade.
struct TimeSalesRecord {
  std::int64_t id = 0;
  std::string code;
  std::string name;         // direct deals only
  std::string description;  // direct deals only
  std::int32_t type = -1;
  double price = 0;  // 0: the trade reports no price (it still has a volume)
  double volume = 0;  // in lots
  std::string sub_trade_volumes;
  double value = 0;  // price times the undivided volume
  std::int64_t time = 0;
  std::int64_t adjusted_time = 0;
  double open_interest = 0;
  double spare1 = 0;
  double spare2 = 0;
  double spare3 = 0;
  double spare4 = 0;
  double cumulative_volume = 0;
  double cumulative_value = 0;
  double average_price = 0;
  std::int32_t retail_insight = 0;
  std::int32_t bigboys_insight = 0;

  // A trade without a price counts in volumes only: no bar, line or level
  // ever takes its 0 as a price.
  bool priced() const { return price > 1e-8 || price < -1e-8; }
};
bool same_time_sales_record(const TimeSalesRecord& a, const TimeSalesRecord& b);
inline bool same_identity(const TimeSalesRecord& a, const TimeSalesRecord& b) {
  return same_time_sales_record(a, b);
}

// One price level of an order book.
struct MarketDepthRecord {
  std::string code;
  std::int32_t level = -1;
  double bid_size = 0;
  double ask_size = 0;
  double bid_price = 0;
  double ask_price = 0;
  std::int32_t bid_orders = 0;
  std::int32_t ask_orders = 0;
};
inline bool same_identity(const MarketDepthRecord& a, const MarketDepthRecord& b) {
  return a.code == b.code && a.level == b.level;
}

// One quote-movement entry.
struct QuoteMovementRecord {
  std::int64_t id = 0;
  std::string code;
  std::int32_t type = 0;
  double price = 0;
  double volume = 0;  // in lots
  double value = 0;   // price times the undivided volume
  std::int64_t time = 0;
  friend bool operator==(const QuoteMovementRecord&, const QuoteMovementRecord&) = default;
};
inline bool same_identity(const QuoteMovementRecord& a, const QuoteMovementRecord& b) {
  return a.code == b.code && a.id == b.id;
}

// One news item, identified by type and identity.
struct NewsRecord {
  std::string type;
  std::int64_t time = 0;
  std::string headline;
  std::string identity;
  std::string spare_text;
  std::string related_names;
  std::string name;
};
inline bool same_identity(const NewsRecord& a, const NewsRecord& b) {
  return a.type == b.type && a.identity == b.identity;
}

// One member of a ranked list. Members have no identity: an update never
// finds a stored member.
struct InstrumentQueryRecord {
  std::int32_t rank = -1;
  std::string code;
};
inline bool same_identity(const InstrumentQueryRecord&, const InstrumentQueryRecord&) {
  return false;
}

// The cached record of the code; the unknown instrument (unit 1) without a cache.
Instrument instrument_of(const InstrumentEngine* instruments, const std::string& code);
// A unit that quantities can be divided by: below 1 counts as 1.
std::int32_t usable_unit(std::int32_t unit);

// What a group's query needs of its instrument: its market, whether that
// market is served, the unit its quantities are divided by (below 1: 1) and
// whether it is priced as forex (six decimals, in the one market that has
// them).
struct QueriedInstrument {
  int market = 0;
  bool active = false;
  std::int32_t unit = 1;
  bool forex_priced = false;
};
QueriedInstrument queried_instrument(const InstrumentEngine* instruments, const std::string& code);

// A group whose records are parsed with the instrument cache at hand.
template <class Base>
class MarketDataGroup : public Base {
 public:
  MarketDataGroup(const typename Base::Key& key, const InstrumentEngine* instruments)
      : Base(key), instruments_(instruments) {}

 protected:
  Instrument instrument(const std::string& code) const { return instrument_of(instruments_, code); }
  // What the query of the code needs; the group divides quantities by its
  // unit from then on.
  QueriedInstrument settle_query(const std::string& code) {
    const QueriedInstrument q = queried_instrument(instruments_, code);
    if (q.active) quantity_unit_ = q.unit;
    return q;
  }
  const InstrumentEngine* instruments() const noexcept { return instruments_; }

 public:
  // The unit quantities are divided by, as settled by the last query (1 before).
  std::int32_t quantity_unit() const noexcept { return quantity_unit_; }

 private:
  const InstrumentEngine* instruments_;
  std::int32_t quantity_unit_ = 1;
};

// The engine of a market-data kind: its groups look instruments up in the cache.
template <class Group>
class MarketDataEngine : public Engine<Group> {
 public:
  explicit MarketDataEngine(const InstrumentEngine* instruments) : instruments_(instruments) {}

 protected:
  typename Engine<Group>::GroupPtr make_group(const typename Engine<Group>::Key& key) override {
    return std::make_shared<Group>(key, instruments_);
  }

 private:
  const InstrumentEngine* instruments_;
};

}  // namespace data_module
