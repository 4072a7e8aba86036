/*
 * Builds the queries and reads the messages for six kinds of reference data, from direct deals to
 * market totals. In each group make_query sets the market, fields and domain to ask for, and
 * parse_record turns one wire message into a record. The groups differ in what a message is read
 * onto: deals, offers and announcements look to the store by a key read first, exchange rates and
 * the market time start blank, and the market summary adds to a record the group keeps.
 */
#include "qv_orbisk/datacache/reference_groups.h"

#include <string>

#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/statement_terms.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/login_profile.h"

namespace data_module {
namespace {

// The fields a stored record is found by.
constexpr auto kDealKey = record_table<TimeSalesRecord>(
    field<&TimeSalesRecord::code>(wire::InstCode), field<&TimeSalesRecord::id>(wire::ObjectID));
// The code is the whole key here, so an offer is looked up by instrument alone, while a deal needs
// its id as well.
constexpr auto kOfferKey =
    record_table<BuyInOfferRecord>(field<&BuyInOfferRecord::code>(wire::InstCode));
constexpr auto kAnnouncementKey =
    record_table<AnnouncementRecord>(field<&AnnouncementRecord::id>(wire::ObjectID));

}  // namespace

// ---- Direct deals -----------------------------------------------------------

qv::Query DirectDealMonitorGroup::make_query(const qv::Market& market) {
  qv::Query query(market);
  query
      .subscribe(terms::fields({wire::ObjectID, wire::InstCode, wire::DateTime, wire::TimeSalesType,
                                wire::TradePrice, wire::LastDoneVolume, wire::ObjectDesc}))
      .domain(domain::DirectDeals);
  return query;
}

TimeSalesRecord DirectDealMonitorGroup::parse_record(const WireRecord& wire) {
  TimeSalesRecord start;
  if (wire.kind == 1) {
    // An update names its deal by code and id: it is applied over that deal.
    start = stored_or_seed(store(), wire, read_record(kDealKey, wire, TimeSalesRecord()));
  }
  // For kinds other than 1 start is still blank, so the deal is built from this message alone.
  return parse_direct_deal(wire, std::move(start), instruments_);
}

// ---- Buying-in offers -------------------------------------------------------

qv::Query BuyInMonitorGroup::make_query(const qv::Market& market) {
  qv::Query query(market);
  query
      .subscribe(
          terms::fields({wire::InstCode, wire::DateTime, wire::TradePrice, wire::AutoVolumnOffer,
                         wire::AutoVolumnDone, wire::ManualVolumnOffer, wire::ManualVolumnDone}))
      .domain(domain::BuyInMarket);
  return query;
}

BuyInOfferRecord BuyInMonitorGroup::parse_record(const WireRecord& wire) {
  // The code comes first, wherever the record carries it: the time and the
  // volumes of the offer follow its instrument.
  BuyInOfferRecord start =
      stored_or_seed(store(), wire, read_record(kOfferKey, wire, BuyInOfferRecord()));
  // The namespace must be spelled out: inside the class, the member parse_record hides the free
  // function of the same name.
  return data_module::parse_record(wire, std::move(start), instruments_);
}

// ---- Announcements ----------------------------------------------------------

qv::Query AnnouncementMonitorGroup::make_query(const SingletonSubscription&) {
  // The user key is read when the query is built, so a query made before the key changes keeps the
  // old one. The condition below takes rows whose UserID is this key or 0.
  const std::int64_t user = LoginProfile::instance().user_key;
  qv::Query query(qv::ALL_MARKETS);
  query
      .subscribe(terms::fields({wire::ObjectID, wire::UserID, wire::Headline, wire::Body,
                                wire::Privilege, wire::Content}))
      .domain(domain::Announcement)
      .where((qv::make_field_expr(wire::UserID) == qv::make_int64_expr(user)) ||
             (qv::make_field_expr(wire::UserID) == qv::make_int64_expr(0)));
  return query;
}

AnnouncementRecord AnnouncementMonitorGroup::parse_record(const WireRecord& wire) {
  // Unlike direct deals, the stored record is looked up for every kind of message, not just kind
  // 1. The id is read in a pass of its own, so its place among the wire fields does not matter.
  AnnouncementRecord start =
      stored_or_seed(store(), wire, read_record(kAnnouncementKey, wire, AnnouncementRecord()));
  return data_module::parse_record(wire, std::move(start));
}

// ---- Market time stamp ------------------------------------------------------

qv::Query MarketTimerMonitorGroup::make_query(const SingletonSubscription&) {
  qv::Query query(qv::ALL_MARKETS);
  query.subscribe(terms::fields({wire::DateTime})).domain(domain::MarketTimeStamp);
  return query;
}

MarketTimerRecord MarketTimerMonitorGroup::parse_record(const WireRecord& wire) {
  // Each message is read onto a new record, so nothing carries over from the one before.
  return data_module::parse_record(wire, MarketTimerRecord{});
}

// ---- Exchange rates ---------------------------------------------------------

qv::Query CurrencyMonitorGroup::make_query(const SingletonSubscription&) {
  qv::Query query(qv::ALL_MARKETS);
  // This query names its fields with select, where the others in this file use subscribe.
  query.select(terms::fields({wire::Identity, wire::Name, wire::ExchangeRate, wire::TagList}))
      .domain(domain::ExchangeRate);
  return query;
}

CurrencyRecord CurrencyMonitorGroup::parse_record(const WireRecord& wire) {
  return data_module::parse_record(wire, CurrencyRecord{});
}

// ---- Market summary ---------------------------------------------------------

qv::Query MarketSummaryMonitorGroup::make_query(const qv::Market& market) {
  qv::Query query(market);
  query
      .subscribe(terms::fields({wire::TotalGainers, wire::TotalLosers, wire::TotalUnchanges,
                                wire::TotalMarketValue, wire::TotalMarketVolume}))
      .domain(domain::MarketSummary);
  return query;
}

MarketSummaryRecord MarketSummaryMonitorGroup::parse_record(const WireRecord& wire) {
  // running_ belongs to the group and outlives the call, so each message is merged onto the totals
  // left by earlier ones. The caller gets a copy, and changing that copy does not touch the
  // running totals. If the merge throws, no record is returned.
  merge_record(wire, running_);
  return running_;
}

}  // namespace data_module

namespace data_module {

// These lines generate the template code for each group in this source file, so their arguments
// must stay in step with the group's own base class. InstrumentLookupEngine appears just for deals
// and offers, the two groups whose parse_record passes instruments_ on.
template class MonitorGroup<DirectDealMonitor, InMemoryStorePolicy<TimeSalesRecord>, BatchNotificationPolicy, 0>;
template class Engine<DirectDealMonitorGroup>;
template class InstrumentLookupEngine<DirectDealMonitorGroup>;
template class MonitorGroup<BuyInMonitor, InMemoryStorePolicy<BuyInOfferRecord>, BatchNotificationPolicy, 0>;
template class Engine<BuyInMonitorGroup>;
template class InstrumentLookupEngine<BuyInMonitorGroup>;
template class MonitorGroup<AnnouncementMonitor, InMemoryStorePolicy<AnnouncementRecord>, SaparateNotificationPolicy, 0>;
template class Engine<AnnouncementMonitorGroup>;
template class MonitorGroup<MarketTimerMonitor, InMemoryStorePolicy<MarketTimerRecord>, SaparateNotificationPolicy, 1>;
template class Engine<MarketTimerMonitorGroup>;
template class MonitorGroup<CurrencyMonitor, InMemoryStorePolicy<CurrencyRecord>, SaparateNotificationPolicy, 1>;
template class Engine<CurrencyMonitorGroup>;
template class MonitorGroup<MarketSummaryMonitor, InMemoryStorePolicy<MarketSummaryRecord>, SaparateNotificationPolicy, 1>;
template class Engine<MarketSummaryMonitorGroup>;

}  // namespace data_module
