#pragma once
// The reference tables the terminal follows: the direct deals and the
// buying-in offers of one market, the announcements for the user, the
// server's market time stamp, the exchange rates and the running summary of
// one market. Each is a monitor group of the framework with its own query and
// record parse; the engines keep one group per market or one in all.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/query.h"
#include "qv_orbisk/datacache/cache_records.h"
#include "qv_orbisk/datacache/engine.h"
#include "qv_orbisk/datacache/monitor_group.h"
#include "qv_orbisk/datacache/subscription_keys.h"

namespace data_module {

// Store identities (found by the framework's same_identity). Time stamps,
// rates and summaries have none: every answer replaces them.
inline bool same_identity(const BuyInOfferRecord& a, const BuyInOfferRecord& b) {
  return buy_in_offer_has_code(a, b.code);
}
inline bool same_identity(const AnnouncementRecord& a, const AnnouncementRecord& b) {
  return same_announcement_record(a, b);
}
inline bool same_identity(const MarketTimerRecord&, const MarketTimerRecord&) { return false; }
inline bool same_identity(const CurrencyRecord&, const CurrencyRecord&) { return false; }
inline bool same_identity(const MarketSummaryRecord&, const MarketSummaryRecord&) { return false; }

}  // namespace data_module

using DirectDealMonitor = Monitor<qv::Market, data_module::TimeSalesRecord>;
using BuyInMonitor = Monitor<qv::Market, data_module::BuyInOfferRecord>;
using AnnouncementMonitor =
    Monitor<data_module::SingletonSubscription, data_module::AnnouncementRecord>;
using MarketTimerMonitor =
    Monitor<data_module::SingletonSubscription, data_module::MarketTimerRecord>;
using CurrencyMonitor = Monitor<data_module::SingletonSubscription, data_module::CurrencyRecord>;
using MarketSummaryMonitor = Monitor<qv::Market, data_module::MarketSummaryRecord>;

namespace data_module {

// The trade rows of domain 20 for one market. An update is merged over the
// stored deal of the same code and id, so members it does not carry keep
// their values; a matched update or delete ends the message with the whole
// store.
class DirectDealMonitorGroup
    : public MonitorGroup<DirectDealMonitor, InMemoryStorePolicy<TimeSalesRecord>,
                          BatchNotificationPolicy, 0> {
 public:
  explicit DirectDealMonitorGroup(qv::Market market, InstrumentLookup instruments = {})
      : MonitorGroup(market), instruments_(std::move(instruments)) {}
  TimeSalesRecord parse_record(const WireRecord& wire) override;

 protected:
  qv::Query make_query(const qv::Market& market) override;

 private:
  InstrumentLookup instruments_;
};

// The buying-in offers of domain 21 for one market, one per code; an update
// changes only the fields it carries.
class BuyInMonitorGroup : public MonitorGroup<BuyInMonitor, InMemoryStorePolicy<BuyInOfferRecord>,
                                              BatchNotificationPolicy, 0> {
 public:
  explicit BuyInMonitorGroup(qv::Market market, InstrumentLookup instruments = {})
      : MonitorGroup(market), instruments_(std::move(instruments)) {}
  BuyInOfferRecord parse_record(const WireRecord& wire) override;

 protected:
  qv::Query make_query(const qv::Market& market) override;

 private:
  InstrumentLookup instruments_;
};

// The announcements of domain 101 for the logged-in user and for everyone
// (user key 0). The user's key is read when the query is built, so a restart
// after another login follows the new user. Updates and deletes reach the
// monitors at once.
class AnnouncementMonitorGroup
    : public MonitorGroup<AnnouncementMonitor, InMemoryStorePolicy<AnnouncementRecord>,
                          SaparateNotificationPolicy, 0> {
 public:
  explicit AnnouncementMonitorGroup(SingletonSubscription key = {}) : MonitorGroup(key) {}
  AnnouncementRecord parse_record(const WireRecord& wire) override;

 protected:
  qv::Query make_query(const SingletonSubscription&) override;
};

// The server's market time stamp (domain 100): every message replaces the
// store with its stamps.
class MarketTimerMonitorGroup
    : public MonitorGroup<MarketTimerMonitor, InMemoryStorePolicy<MarketTimerRecord>,
                          SaparateNotificationPolicy, 1> {
 public:
  explicit MarketTimerMonitorGroup(SingletonSubscription key = {}) : MonitorGroup(key) {}
  MarketTimerRecord parse_record(const WireRecord& wire) override;

 protected:
  qv::Query make_query(const SingletonSubscription&) override;
};

// The exchange rates (domain 52), read once per start with a select: the
// answer replaces every rate, and stopping sends nothing.
class CurrencyMonitorGroup
    : public MonitorGroup<CurrencyMonitor, InMemoryStorePolicy<CurrencyRecord>,
                          SaparateNotificationPolicy, 1> {
 public:
  explicit CurrencyMonitorGroup(SingletonSubscription key = {}) : MonitorGroup(key) {}
  CurrencyRecord parse_record(const WireRecord& wire) override;

 protected:
  qv::Query make_query(const SingletonSubscription&) override;
};

// The running totals of one market (domain 13). The group keeps the last
// value of each total, so a record that carries some of them gives the
// market's whole summary; it survives restarts.
class MarketSummaryMonitorGroup
    : public MonitorGroup<MarketSummaryMonitor, InMemoryStorePolicy<MarketSummaryRecord>,
                          SaparateNotificationPolicy, 1> {
 public:
  explicit MarketSummaryMonitorGroup(qv::Market market) : MonitorGroup(market) {}
  MarketSummaryRecord parse_record(const WireRecord& wire) override;
  const MarketSummaryRecord& running_summary() const noexcept { return running_; }

 protected:
  qv::Query make_query(const qv::Market& market) override;

 private:
  MarketSummaryRecord running_;
};

// An engine whose groups complete their records from the instrument cache.
template <class Group>
class InstrumentLookupEngine : public Engine<Group> {
 public:
  explicit InstrumentLookupEngine(InstrumentLookup instruments = {})
      : instruments_(std::move(instruments)) {}

 protected:
  typename Engine<Group>::GroupPtr make_group(const typename Engine<Group>::Key& key) override {
    return std::make_shared<Group>(key, instruments_);
  }

 private:
  InstrumentLookup instruments_;
};

using DirectDealEngine = InstrumentLookupEngine<DirectDealMonitorGroup>;
using BuyInEngine = InstrumentLookupEngine<BuyInMonitorGroup>;
using AnnouncementEngine = Engine<AnnouncementMonitorGroup>;
using MarketTimeEngine = Engine<MarketTimerMonitorGroup>;
using CurrencyEngine = Engine<CurrencyMonitorGroup>;
using MarketSummaryEngine = Engine<MarketSummaryMonitorGroup>;

// The engines of the reference tables, as the data mediator holds them.
struct ReferenceEngines {
  explicit ReferenceEngines(const InstrumentLookup& instruments)
      : direct_deal(instruments), buy_in(instruments) {}

  // Every engine, for the mediator's tick and connection status.
  std::vector<EngineBase*> all() {
    return {&direct_deal, &buy_in, &announcement, &market_time, &currency, &market_summary};
  }

  DirectDealEngine direct_deal;
  BuyInEngine buy_in;
  AnnouncementEngine announcement;
  MarketTimeEngine market_time;
  CurrencyEngine currency;
  MarketSummaryEngine market_summary;
};

// The framework for these groups is instantiated once, in reference_groups.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<DirectDealMonitor, InMemoryStorePolicy<TimeSalesRecord>, BatchNotificationPolicy, 0>;
extern template class Engine<DirectDealMonitorGroup>;
extern template class InstrumentLookupEngine<DirectDealMonitorGroup>;
extern template class MonitorGroup<BuyInMonitor, InMemoryStorePolicy<BuyInOfferRecord>, BatchNotificationPolicy, 0>;
extern template class Engine<BuyInMonitorGroup>;
extern template class InstrumentLookupEngine<BuyInMonitorGroup>;
extern template class MonitorGroup<AnnouncementMonitor, InMemoryStorePolicy<AnnouncementRecord>, SaparateNotificationPolicy, 0>;
extern template class Engine<AnnouncementMonitorGroup>;
extern template class MonitorGroup<MarketTimerMonitor, InMemoryStorePolicy<MarketTimerRecord>, SaparateNotificationPolicy, 1>;
extern template class Engine<MarketTimerMonitorGroup>;
extern template class MonitorGroup<CurrencyMonitor, InMemoryStorePolicy<CurrencyRecord>, SaparateNotificationPolicy, 1>;
extern template class Engine<CurrencyMonitorGroup>;
extern template class MonitorGroup<MarketSummaryMonitor, InMemoryStorePolicy<MarketSummaryRecord>, SaparateNotificationPolicy, 1>;
extern template class Engine<MarketSummaryMonitorGroup>;

}  // namespace data_module
