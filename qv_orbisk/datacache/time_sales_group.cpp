#include "qv_orbisk/datacache/time_sales_group.h"

#include <iterator>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/market_settings.h"
#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_privileges.h"

namespace data_module {

namespace {

using Trade = TimeSalesRecord;
// Id and code find the stored trade; the other fields are read onto it.
constexpr auto kTradeIdentity =
    record_table<Trade>(field<&Trade::id>(wire::ObjectID),
                        field<&Trade::code, &qv::field_value_to_string>(wire::InstCode));
constexpr auto kTradeFields = record_table<Trade, RawVolume>(
    field<&Trade::adjusted_time, kMarketTime>(wire::AdjustDateTime),
    field<&Trade::time, kMarketTime>(wire::DateTime), field<&Trade::price>(wire::TradePrice),
    field<&Trade::price>(wire::ForexPrice), computed<read_raw_volume<Trade>>(wire::LastDoneVolume),
    field<&Trade::type>(wire::TimeSalesType),
    field<&Trade::sub_trade_volumes, &qv::field_value_to_string>(wire::SubTradeVols),
    field<&Trade::open_interest>(wire::OpenInterest),
    field<&Trade::retail_insight>(wire::MarketInsightRetail),
    field<&Trade::bigboys_insight>(wire::MarketInsightBigboys));

}  // namespace

// ---- store ------------------------------------------------------------------

TimeSalesStore::Container& TimeSalesStore::writable() {
  if (records_.use_count() > 1) records_ = std::make_shared<Container>(*records_);
  return *records_;
}

TimeSalesStore::iterator TimeSalesStore::find(const TimeSalesRecord& record) {
  Container& records = writable();
  const auto [first, last] = positions_.equal_range(record.id);
  for (auto it = first; it != last; ++it) {
    const std::size_t at = it->second - base_;
    if (records[at].code == record.code) return records.begin() + at;
  }
  return records.end();
}

void TimeSalesStore::append(const TimeSalesRecord& record) {
  Container& records = writable();
  records.push_back(record);
  positions_.emplace(record.id, base_ + records.size() - 1);
}

void TimeSalesStore::erase(iterator it) {
  Container& records = writable();
  const auto at = static_cast<std::size_t>(std::distance(records.begin(), it));
  const auto [first, last] = positions_.equal_range(it->id);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == base_ + at) {
      positions_.erase(entry);
      break;
    }
  }
  records.erase(it);
  // The feed drops its oldest trade with every new one once its window is
  // full: that moves the base, and no position changes. Other cancellations
  // are rare: the positions after it move down by one.
  if (at == 0) {
    ++base_;
    return;
  }
  for (auto& entry : positions_) {
    if (entry.second > base_ + at) --entry.second;
  }
}

TimeSalesStore::iterator TimeSalesStore::at(std::size_t position) {
  Container& records = writable();
  return position >= records.size() ? records.end() : records.begin() + position;
}

std::size_t TimeSalesStore::position(iterator it) const {
  return static_cast<std::size_t>(it - records_->begin());
}

void TimeSalesStore::clear() {
  writable().clear();
  positions_.clear();
  base_ = 0;
}

// ---- group ------------------------------------------------------------------

TimeSalesMonitorGroup::TimeSalesMonitorGroup(const TimeSalesSubscription& key,
                                             const InstrumentEngine* instruments)
    : MarketDataGroup(key, instruments),
      lot_unit_(usable_unit(instrument(key.code).lot_unit)) {}

void TimeSalesMonitorGroup::on_attach(const TimeSalesSubscription&) {
  total_volume_ = 0;
  total_value_ = 0;
}

qv::Query TimeSalesMonitorGroup::make_query(const TimeSalesSubscription& key) {
  const qv::Market market = qv::market_of_instrument(key.code);
  if (!MarketSettings::instance().is_market_active(market)) return qv::Query(qv::ALL_MARKETS);
  const bool forex_priced = market == qv::MD && instrument(key.code).uses_six_decimals();
  std::vector<qv::FieldID> fields{qv::FieldID(wire::ObjectID),
                                  qv::FieldID(wire::InstCode),
                                  qv::FieldID(forex_priced ? wire::ForexPrice : wire::TradePrice),
                                  qv::FieldID(wire::LastDoneVolume),
                                  qv::FieldID(wire::DateTime),
                                  qv::FieldID(wire::TimeSalesType),
                                  qv::FieldID(wire::AdjustDateTime)};
  const UserPrivileges& rights = UserPrivileges::instance();
  if (!rights.HasMarketBit2(market) && !rights.HasMarketBit4(market)) {
    fields.push_back(qv::FieldID(wire::MarketInsightRetail));
    fields.push_back(qv::FieldID(wire::MarketInsightBigboys));
  }
  if (market == qv::MD) fields.push_back(qv::FieldID(wire::OpenInterest));
  qv::Query query(market);
  if (key.filter) {
    query.subscribe(fields).domain(domain::TimeSales).where(key.filter);
  } else {
    fields.push_back(qv::FieldID(wire::SubTradeVols));
    query.subscribe(fields)
        .domain(domain::TimeSales)
        .where(qv::make_field_expr(wire::InstCode) == qv::make_string_expr(key.code));
  }
  return query;
}

void TimeSalesMonitorGroup::set_average(TimeSalesRecord& r) const {
  if (r.cumulative_volume > 0) {
    r.average_price = r.cumulative_value / (static_cast<double>(lot_unit_) * r.cumulative_volume);
  }
}

void TimeSalesMonitorGroup::move_totals(double volume, double value, std::size_t from) {
  total_volume_ += volume;
  total_value_ += value;
  if (volume == 0 && value == 0) return;
  TimeSalesStore& records = store();
  for (auto it = records.at(from + 1); records.holds(it); ++it) {
    it->cumulative_volume += volume;
    it->cumulative_value += value;
    set_average(*it);
  }
}

TimeSalesRecord TimeSalesMonitorGroup::parse_record(const qv::Records::Record& wire) {
  TimeSalesRecord r = read_record(kTradeIdentity, wire, TimeSalesRecord());
  const int action = wire.kind;
  const TimeSalesRecord* stored = nullptr;
  std::size_t stored_at = 0;
  if (action == 1 || action == 2) {
    const auto it = store().find(r);
    if (store().holds(it)) {
      stored = &*it;
      stored_at = store().position(it);
    }
  }
  if (action == 2) {
    // A cancelled trade leaves the totals of the trades after it.
    if (stored) move_totals(-stored->volume, -stored->value, stored_at);
    return r;
  }
  if (stored) r = *stored;

  RawVolume volume;
  r = read_record(kTradeFields, wire, std::move(r), volume);
  // A correction without a volume keeps the stored one, already in lots.
  if (!volume.given) volume.raw = r.volume * lot_unit_;
  r.value = volume.raw * r.price;
  r.volume = volume.raw / lot_unit_;

  if (action == 0) {
    total_volume_ += r.volume;
    total_value_ += r.value;
    r.cumulative_volume = total_volume_;
    r.cumulative_value = total_value_;
    set_average(r);
  } else if (stored) {
    // A correction moves the totals by its difference, not by the whole trade again.
    const double volume_change = r.volume - stored->volume;
    const double value_change = r.value - stored->value;
    r.cumulative_volume = stored->cumulative_volume + volume_change;
    r.cumulative_value = stored->cumulative_value + value_change;
    set_average(r);
    move_totals(volume_change, value_change, stored_at);
  }
  return r;
}

}  // namespace data_module

namespace data_module {

template class MonitorGroup<TimeSalesMonitor, TimeSalesStore, BatchNotificationPolicy, 0>;
template class Engine<TimeSalesMonitorGroup>;
template class MarketDataEngine<TimeSalesMonitorGroup>;

}  // namespace data_module
