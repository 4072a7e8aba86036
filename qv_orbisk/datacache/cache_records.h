#pragma once
// The records of the reference and market groups that have no file of their
// own: plain values that a group's parser builds from one wire record, that
// its store keeps and that monitors receive as copies. A parser starts from
// a new record, or for an update from the stored one, and takes the wire
// fields in order (a repeated field: the last value wins). A value that
// cannot be converted (a number out of range, a malformed time) throws, and
// the record it was read into is left as it was.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "lib_qv_protocol/source/data_source.h"
#include "qv_orbisk/datacache/field_template.h"
#include "qv_orbisk/datacache/market_data_records.h"

namespace data_module {

using WireRecord = qv::Records::Record;

// What a parser needs of a cached instrument: its short name and the lot
// unit that quantities are divided by. Handed over by the instrument cache.
struct InstrumentBrief {
  std::string short_name;
  double lot_unit = 1;
};
using InstrumentLookup = std::function<InstrumentBrief(const std::string& code)>;

struct AnnouncementRecord {
  AnnouncementRecord(std::int64_t id = 0, int privilege = 0) : id(id), privilege(privilege) {}
  std::int64_t id;
  std::string headline;
  std::string body;
  std::string content;
  int privilege;
  std::int64_t spare_value = 0;
};

struct BuyInOfferRecord {
  std::string code;
  std::string name;
  double price = 0;
  std::int64_t time = 0;
  double auto_volume_offer = 0;
  double auto_volume_done = 0;
  double manual_volume_offer = 0;
  double manual_volume_done = 0;
};

struct CurrencyRecord {
  std::string code;
  std::string name;
  double rate = 0;
  bool enabled = false;
};

struct MarketTimerRecord {
  std::int64_t time = 0;
};

struct MarketSummaryRecord {
  int gainers = 0;
  int losers = 0;
  int unchanged = 0;
  std::int64_t volume = 0;
  double value = 0;
};

struct BrokerSettingRecord {
  std::int64_t id = 0;
  std::string name;
  double commission_rate = 0;
  double clearing_rate = 0;
  double access_fee = 0;
  double gst = 0;
  double min_commission = 0;
  double stamp_duty = 0;
  double max_stamp_duty = 0;
  double max_clearing_charge = 0;
  std::string country;
  int default_broker = 0;
};

struct InstrumentGroupRecord {
  std::int64_t user_id = 0;
  std::int64_t id = 0;
  FieldTemplateItems items;
  FieldTemplateValues item_values;
  std::string name;
  std::string description;
  std::string tag_list;
  std::string report_currency;
  std::int64_t sequence = 0;
  std::string email_portfolio;
};

struct SharedInfoRecord {
  std::int64_t share_id = 0;
  std::int64_t master_id = 0;
  std::string master_name;
  std::int64_t student_id = 0;
  std::string student_name;
  std::int64_t spare_value1 = 0;
  std::int64_t spare_value2 = 0;
};


// Parsers: `record` is the starting point (new or stored).
AnnouncementRecord parse_record(const WireRecord& wire, AnnouncementRecord record);
// The name comes from the instrument cache when the code arrives; the four
// volumes are divided by the instrument's lot unit (a unit of 0 counts as 1);
// the time is shifted into the market of the code.
BuyInOfferRecord parse_record(const WireRecord& wire, BuyInOfferRecord record,
                              const InstrumentLookup& instruments);
CurrencyRecord parse_record(const WireRecord& wire, CurrencyRecord record);
MarketTimerRecord parse_record(const WireRecord& wire, MarketTimerRecord record);
// Writes the fields present onto `merged`, the one record of a market-summary
// group, so that fields a message leaves out keep their values.
void merge_record(const WireRecord& wire, MarketSummaryRecord& merged);
BrokerSettingRecord parse_record(const WireRecord& wire, BrokerSettingRecord record);
InstrumentGroupRecord parse_record(const WireRecord& wire, InstrumentGroupRecord record);
SharedInfoRecord parse_record(const WireRecord& wire, SharedInfoRecord record);

// The name comes from the instrument cache when the code arrives, the volume
// is divided by the lot unit of the code read so far (the starting record's
// before the record's own; 1 without any code; a unit of 0 counts as 1), the
// time is shifted into the market of the code read so far.
TimeSalesRecord parse_direct_deal(const WireRecord& wire, TimeSalesRecord record,
                                   const InstrumentLookup& instruments);

// Identities of the stores (exact, case-sensitive texts).
bool same_announcement_record(const AnnouncementRecord& a, const AnnouncementRecord& b);
bool same_broker_setting_record(const BrokerSettingRecord& a, const BrokerSettingRecord& b);
bool same_instrument_group_record(const InstrumentGroupRecord& a, const InstrumentGroupRecord& b);
bool buy_in_offer_has_code(const BuyInOfferRecord& offer, const std::string& code);
// A text equal to the record's first text field (an instrument's code).
template <class Record>
bool record_has_code(const Record& record, const std::string& code) {
  return record.code == code;
}

}  // namespace data_module
