#include "qv_orbisk/datacache/cache_records.h"

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/field_conversions.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/datacache/wire_fields.h"

namespace data_module {
namespace {

using qv::field_value_to_cstring;
using qv::field_value_to_double;
using qv::field_value_to_int;
using qv::field_value_to_int64;
using qv::field_value_to_long;
using qv::field_value_to_time;

double per_lot(double quantity, double lot_unit) {
  return quantity / (lot_unit == 0 ? 1 : lot_unit);
}

}  // namespace

AnnouncementRecord parse_record(const WireRecord& wire, AnnouncementRecord r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::ObjectID:
        r.id = field_value_to_int64(value);
        break;
      case wire::Headline:
        r.headline = field_value_to_cstring(value);
        break;
      case wire::Body:
        r.body = field_value_to_cstring(value);
        break;
      case wire::Content:
        r.content = field_value_to_cstring(value);
        break;
      case wire::Privilege:
        r.privilege = field_value_to_int(value);
        break;
      default:
        break;
    }
  }
  return r;
}

BuyInOfferRecord parse_record(const WireRecord& wire, BuyInOfferRecord r,
                              const InstrumentLookup& instruments) {
  InstrumentBrief instrument;
  bool looked_up = false;
  auto lot_unit = [&] {
    if (!looked_up && instruments) instrument = instruments(r.code);
    looked_up = true;
    return instrument.lot_unit;
  };
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::InstCode:
        r.code = field_value_to_cstring(value);
        looked_up = false;
        lot_unit();
        r.name = instrument.short_name;
        break;
      case wire::TradePrice:
        r.price = field_value_to_double(value);
        break;
      case wire::DateTime: {
        std::int64_t time = field_value_to_time(value);
        r.time = shift_to_market_time(time, qv::market_of_instrument(r.code));
        break;
      }
      case wire::AutoVolumnOffer:
        r.auto_volume_offer = per_lot(field_value_to_double(value), lot_unit());
        break;
      case wire::AutoVolumnDone:
        r.auto_volume_done = per_lot(field_value_to_double(value), lot_unit());
        break;
      case wire::ManualVolumnOffer:
        r.manual_volume_offer = per_lot(field_value_to_double(value), lot_unit());
        break;
      case wire::ManualVolumnDone:
        r.manual_volume_done = per_lot(field_value_to_double(value), lot_unit());
        break;
      default:
        break;
    }
  }
  return r;
}

CurrencyRecord parse_record(const WireRecord& wire, CurrencyRecord r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::Identity:
        r.code = field_value_to_cstring(value);
        break;
      case wire::Name:
        r.name = field_value_to_cstring(value);
        break;
      case wire::ExchangeRate:
        r.rate = field_value_to_double(value);
        break;
      case wire::TagList:
        r.enabled = field_value_to_cstring(value) == "1";
        break;
      default:
        break;
    }
  }
  return r;
}

MarketTimerRecord parse_record(const WireRecord& wire, MarketTimerRecord r) {
  for (const auto& [id, value] : wire.fields) {
    if (id != wire::DateTime) continue;
    // An unreadable stamp stays the empty time: shifted it would pass for a
    // time of 1 January 1970.
    const std::int64_t time = field_value_to_time(value);
    r.time = time == 0 ? 0 : shift_by_local_utc_offset(time);
  }
  return r;
}

void merge_record(const WireRecord& wire, MarketSummaryRecord& merged) {
  MarketSummaryRecord r = merged;  // the group's record changes only when all fields read
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::TotalGainers:
        r.gainers = field_value_to_long(value);
        break;
      case wire::TotalLosers:
        r.losers = field_value_to_long(value);
        break;
      case wire::TotalUnchanges:
        r.unchanged = field_value_to_long(value);
        break;
      case wire::TotalMarketVolume:
        r.volume = field_value_to_int64(value);
        break;
      case wire::TotalMarketValue:
        r.value = field_value_to_double(value);
        break;
      default:
        break;
    }
  }
  merged = r;
}

BrokerSettingRecord parse_record(const WireRecord& wire, BrokerSettingRecord r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::Id:
        r.id = field_value_to_int64(value);
        break;
      case wire::BrokerName:
        r.name = field_value_to_cstring(value);
        break;
      case wire::CommissionRate:
        r.commission_rate = field_value_to_double(value);
        break;
      case wire::ClearingRate:
        r.clearing_rate = field_value_to_double(value);
        break;
      case wire::SGXAccessFee:
        r.access_fee = field_value_to_double(value);
        break;
      case wire::GST:
        r.gst = field_value_to_double(value);
        break;
      case wire::MinCommission:
        r.min_commission = field_value_to_double(value);
        break;
      case wire::StampDuty:
        r.stamp_duty = field_value_to_double(value);
        break;
      case wire::MaxStampDuty:
        r.max_stamp_duty = field_value_to_double(value);
        break;
      case wire::MaxClearingCharge:
        r.max_clearing_charge = field_value_to_double(value);
        break;
      case wire::Country:
        r.country = field_value_to_cstring(value);
        break;
      case wire::DefaultBroker:
        r.default_broker = field_value_to_int(value);
        break;
      default:
        break;
    }
  }
  return r;
}

InstrumentGroupRecord parse_record(const WireRecord& wire, InstrumentGroupRecord r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::UserID:
        r.user_id = field_value_to_int64(value);
        break;
      case wire::ObjectID:
        r.id = field_value_to_int64(value);
        break;
      case wire::Content:
        r.items = parse_field_template(field_value_to_cstring(value), r.item_values);
        break;
      case wire::Name:
        r.name = field_value_to_cstring(value);
        break;
      case wire::ObjectDesc:
        r.description = field_value_to_cstring(value);
        break;
      case wire::TagList:
        r.tag_list = field_value_to_cstring(value);
        break;
      case wire::ReportCurrency:
        r.report_currency = field_value_to_cstring(value);
        break;
      case wire::Sequence:
        r.sequence = field_value_to_int64(value);
        break;
      case wire::EmailPortfolio:
        r.email_portfolio = field_value_to_cstring(value);
        break;
      default:
        break;
    }
  }
  return r;
}

SharedInfoRecord parse_record(const WireRecord& wire, SharedInfoRecord r) {
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::ShareID:
        r.share_id = field_value_to_int64(value);
        break;
      case wire::MasterID:
        r.master_id = field_value_to_int64(value);
        break;
      case wire::MasterName:
        r.master_name = field_value_to_cstring(value);
        break;
      case wire::StudentID:
        r.student_id = field_value_to_int64(value);
        break;
      case wire::StudentName:
        r.student_name = field_value_to_cstring(value);
        break;
      default:
        break;
    }
  }
  return r;
}

TimeSalesRecord parse_direct_deal(const WireRecord& wire, TimeSalesRecord r,
                                  const InstrumentLookup& instruments) {
  // A deal merged over a stored one already has its instrument.
  double lot_unit = r.code.empty() || !instruments ? 1 : instruments(r.code).lot_unit;
  for (const auto& [id, value] : wire.fields) {
    switch (id) {
      case wire::ObjectID:
        r.id = field_value_to_int64(value);
        break;
      case wire::InstCode: {
        r.code = field_value_to_cstring(value);
        const InstrumentBrief instrument = instruments ? instruments(r.code) : InstrumentBrief{};
        r.name = instrument.short_name;
        lot_unit = instrument.lot_unit;
        break;
      }
      case wire::DateTime: {
        std::int64_t time = field_value_to_time(value);
        r.time = shift_to_market_time(time, qv::market_of_instrument(r.code));
        break;
      }
      case wire::TimeSalesType:
        r.type = field_value_to_int(value);
        break;
      case wire::TradePrice:
        r.price = field_value_to_double(value);
        break;
      case wire::LastDoneVolume:
        r.volume = per_lot(static_cast<double>(field_value_to_int64(value)), lot_unit);
        break;
      case wire::ObjectDesc:
        r.description = field_value_to_cstring(value);
        break;
      default:
        break;
    }
  }
  return r;
}

bool same_announcement_record(const AnnouncementRecord& a, const AnnouncementRecord& b) {
  return a.id == b.id;
}
bool same_broker_setting_record(const BrokerSettingRecord& a, const BrokerSettingRecord& b) {
  return a.id == b.id;
}
bool same_instrument_group_record(const InstrumentGroupRecord& a, const InstrumentGroupRecord& b) {
  return a.id == b.id;
}
bool buy_in_offer_has_code(const BuyInOfferRecord& offer, const std::string& code) {
  return offer.code == code;
}

}  // namespace data_module
