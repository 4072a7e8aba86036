/*
 * Turns one wire record into a typed value by matching its fields against a constant table that
 * pairs wire ids with members or with reader functions. The parse functions at the end choose the
 * table for their record type and pass it, with the starting record, to read_record. Offers and
 * direct deals also carry a context, made anew for each call, through which the reader of the code
 * hands the lot unit to the volumes after it. Field order matters there: a volume that arrives
 * before the code is divided by the unit of the starting record's code.
 */
#include "qv_orbisk/datacache/cache_records.h"

#include "qv_orbisk/datacache/record_table.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {
namespace {

using qv::field_value_to_cstring;

// ---- announcements, currencies, market summaries, brokers, groups, shares

using Announcement = AnnouncementRecord;
constexpr auto kAnnouncementFields = record_table<Announcement>(
    field<&Announcement::id>(wire::ObjectID), field<&Announcement::headline>(wire::Headline),
    field<&Announcement::body>(wire::Body), field<&Announcement::content>(wire::Content),
    field<&Announcement::privilege>(wire::Privilege));

// Compares the text form, so an integer 1 enables the currency while a double 1.0, which reads
// "1.000", does not. Without a tag list in the message the starting flag stays.
void read_currency_enabled(CurrencyRecord& r, const qv::FieldValue& value, NoContext&) {
  r.enabled = field_value_to_cstring(value) == "1";
}

constexpr auto kCurrencyFields = record_table<CurrencyRecord>(
    field<&CurrencyRecord::code>(wire::Identity), field<&CurrencyRecord::name>(wire::Name),
    field<&CurrencyRecord::rate>(wire::ExchangeRate),
    computed<read_currency_enabled>(wire::TagList));

// The server's clock in UTC: the market clock keeps its lead over the
// machine's clock and adds each market's offset when asked.
constexpr auto kMarketTimerFields = record_table<MarketTimerRecord>(
    field<&MarketTimerRecord::time, &qv::field_value_to_time>(wire::DateTime));

using Summary = MarketSummaryRecord;
// The three counts name their converter and end in int members: a value such as 1e12 throws
// instead of wrapping. The volume has a 64-bit member and takes 1234567890123.
constexpr auto kMarketSummaryFields = record_table<Summary>(
    field<&Summary::gainers, &qv::field_value_to_long>(wire::TotalGainers),
    field<&Summary::losers, &qv::field_value_to_long>(wire::TotalLosers),
    field<&Summary::unchanged, &qv::field_value_to_long>(wire::TotalUnchanges),
    field<&Summary::volume>(wire::TotalMarketVolume),
    field<&Summary::value>(wire::TotalMarketValue));

using Broker = BrokerSettingRecord;
constexpr auto kBrokerSettingFields = record_table<Broker>(
    field<&Broker::id>(wire::Id), field<&Broker::name>(wire::BrokerName),
    field<&Broker::commission_rate>(wire::CommissionRate),
    field<&Broker::clearing_rate>(wire::ClearingRate),
    field<&Broker::access_fee>(wire::SGXAccessFee), field<&Broker::gst>(wire::GST),
    field<&Broker::min_commission>(wire::MinCommission),
    field<&Broker::stamp_duty>(wire::StampDuty), field<&Broker::max_stamp_duty>(wire::MaxStampDuty),
    field<&Broker::max_clearing_charge>(wire::MaxClearingCharge),
    field<&Broker::country>(wire::Country), field<&Broker::default_broker>(wire::DefaultBroker));

using Group = InstrumentGroupRecord;
// One text fills two members: the call returns the codes in order and replaces item_values as a
// side effect. "<D05.SI>{Mjk=}<O39.SI>" gives two items but a value, "29", for D05.SI alone.
void read_group_items(Group& r, const qv::FieldValue& value, NoContext&) {
  r.items = parse_field_template(field_value_to_cstring(value), r.item_values);
}

constexpr auto kInstrumentGroupFields = record_table<Group>(
    field<&Group::user_id>(wire::UserID), field<&Group::id>(wire::ObjectID),
    computed<read_group_items>(wire::Content), field<&Group::name>(wire::Name),
    field<&Group::description>(wire::ObjectDesc), field<&Group::tag_list>(wire::TagList),
    field<&Group::report_currency>(wire::ReportCurrency), field<&Group::sequence>(wire::Sequence),
    field<&Group::email_portfolio>(wire::EmailPortfolio));

using Shared = SharedInfoRecord;
constexpr auto kSharedInfoFields = record_table<Shared>(
    field<&Shared::share_id>(wire::ShareID), field<&Shared::master_id>(wire::MasterID),
    field<&Shared::master_name>(wire::MasterName), field<&Shared::student_id>(wire::StudentID),
    field<&Shared::student_name>(wire::StudentName));

// ---- buy-in offers: the name and the lot unit come from the instrument cache

struct OfferContext {
  // Held by reference, so a context must not outlive the parse call that received the lookup.
  const InstrumentLookup& instruments;
  InstrumentBrief instrument;
  bool looked_up = false;
  // The unit of the code read so far, looked up once.
  double lot_unit(const std::string& code) {
    // Calling an empty std::function would throw, so without a lookup the brief keeps its
    // defaults: no name and a unit of 1. The code counts only on the first call; a later call with
    // another code gets the cached unit unless looked_up is cleared.
    if (!looked_up && instruments) instrument = instruments(code);
    looked_up = true;
    return instrument.lot_unit;
  }
};

using Offer = BuyInOfferRecord;
void read_offer_code(Offer& r, const qv::FieldValue& value, OfferContext& context) {
  r.code = field_value_to_cstring(value);
  // A volume earlier in the message may have cached the starting record's instrument, so the new
  // code has to force another lookup.
  context.looked_up = false;
  // Called for its side effect of filling context.instrument, which the name is taken from next.
  context.lot_unit(r.code);
  r.name = context.instrument.short_name;
}

// One instantiation for each volume member. With a unit of 1000, 5000 becomes 5; with a unit of 0,
// 300 stays 300.
template <auto Member>
void read_offer_volume(Offer& r, const qv::FieldValue& value, OfferContext& context) {
  r.*Member = per_lot(qv::field_value_to_double(value), context.lot_unit(r.code));
}

constexpr auto kBuyInOfferFields = record_table<Offer, OfferContext>(
    computed<read_offer_code>(wire::InstCode), field<&Offer::price>(wire::TradePrice),
    field<&Offer::time, kMarketTime>(wire::DateTime),
    computed<read_offer_volume<&Offer::auto_volume_offer>>(wire::AutoVolumnOffer),
    computed<read_offer_volume<&Offer::auto_volume_done>>(wire::AutoVolumnDone),
    computed<read_offer_volume<&Offer::manual_volume_offer>>(wire::ManualVolumnOffer),
    computed<read_offer_volume<&Offer::manual_volume_done>>(wire::ManualVolumnDone));

// ---- direct deals: the lot unit follows the code read so far

struct DealContext {
  const InstrumentLookup& instruments;
  // Both places that set this turn 0 into 1, so the volume is never divided by zero.
  double lot_unit;
};

// Replaces the name and the unit together, so volumes later in the message follow the new code.
// Without a lookup the name becomes empty and the unit 1.
void read_deal_code(TimeSalesRecord& r, const qv::FieldValue& value, DealContext& context) {
  r.code = field_value_to_cstring(value);
  const InstrumentBrief instrument =
      context.instruments ? context.instruments(r.code) : InstrumentBrief{};
  r.name = instrument.short_name;
  context.lot_unit = instrument.lot_unit == 0 ? 1 : instrument.lot_unit;
}

using Deal = TimeSalesRecord;
constexpr auto kDirectDealFields = record_table<Deal, DealContext>(
    field<&Deal::id>(wire::ObjectID), computed<read_deal_code>(wire::InstCode),
    field<&Deal::time, kMarketTime>(wire::DateTime), field<&Deal::type>(wire::TimeSalesType),
    field<&Deal::price>(wire::TradePrice), field<&Deal::volume, kLots>(wire::LastDoneVolume),
    field<&Deal::description>(wire::ObjectDesc));

}  // namespace

AnnouncementRecord parse_record(const WireRecord& wire, AnnouncementRecord r) {
  return read_record(kAnnouncementFields, wire, std::move(r));
}

BuyInOfferRecord parse_record(const WireRecord& wire, BuyInOfferRecord r,
                              const InstrumentLookup& instruments) {
  // Nothing is looked up until a code or a volume arrives, so an update with only a price costs no
  // lookup.
  OfferContext context{instruments, {}, false};
  return read_record(kBuyInOfferFields, wire, std::move(r), context);
}

CurrencyRecord parse_record(const WireRecord& wire, CurrencyRecord r) {
  return read_record(kCurrencyFields, wire, std::move(r));
}

MarketTimerRecord parse_record(const WireRecord& wire, MarketTimerRecord r) {
  return read_record(kMarketTimerFields, wire, r);
}

void merge_record(const WireRecord& wire, MarketSummaryRecord& merged) {
  // Assigned only after the whole record has been read, so a throw at a later field leaves no
  // half-merged summary behind.
  merged = read_record(kMarketSummaryFields, wire, merged);
}

BrokerSettingRecord parse_record(const WireRecord& wire, BrokerSettingRecord r) {
  return read_record(kBrokerSettingFields, wire, std::move(r));
}

InstrumentGroupRecord parse_record(const WireRecord& wire, InstrumentGroupRecord r) {
  return read_record(kInstrumentGroupFields, wire, std::move(r));
}

SharedInfoRecord parse_record(const WireRecord& wire, SharedInfoRecord r) {
  return read_record(kSharedInfoFields, wire, std::move(r));
}

TimeSalesRecord parse_direct_deal(const WireRecord& wire, TimeSalesRecord r,
                                  const InstrumentLookup& instruments) {
  // A deal merged over a stored one already has its instrument.
  const double unit = r.code.empty() || !instruments ? 1 : instruments(r.code).lot_unit;
  // Unlike an offer's, this unit is found before any field is read. A stored D05.SI deal with unit
  // 1000 turns an update of 5000 without a code into 5.
  DealContext context{instruments, unit == 0 ? 1 : unit};
  return read_record(kDirectDealFields, wire, std::move(r), context);
}

// The id alone decides, so a changed headline or privilege still counts as the same announcement.
bool same_announcement_record(const AnnouncementRecord& a, const AnnouncementRecord& b) {
  return a.id == b.id;
}
bool same_broker_setting_record(const BrokerSettingRecord& a, const BrokerSettingRecord& b) {
  return a.id == b.id;
}
// The owner is not compared: two groups with one id are the same even if user_id differs.
bool same_instrument_group_record(const InstrumentGroupRecord& a, const InstrumentGroupRecord& b) {
  return a.id == b.id;
}
bool buy_in_offer_has_code(const BuyInOfferRecord& offer, const std::string& code) {
  return offer.code == code;
}

}  // namespace data_module
