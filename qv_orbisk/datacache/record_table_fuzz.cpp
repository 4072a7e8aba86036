// Wire records from the data server, of every kind the data cache reads:
// the first byte picks the kind, the rest are fields (an id, a type and a
// value each). Reading may refuse a value with an error; nothing else may
// happen, and a record that refuses keeps the values it had.
//
// A field is an id byte, a type byte and its value. Id bytes below 0xC0
// pick one of the ids the readers take, the others are the byte itself; a
// type byte with its top bit set makes the id one no reader takes (the byte
// plus 256). The low two bits of the type byte choose an integer (eight
// bytes), a double (eight bytes) or a text (length in bits 2-6).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "qv_orbisk/datacache/account_records.h"
#include "qv_orbisk/datacache/cache_records.h"
#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/instrument_group_monitors.h"
#include "qv_orbisk/datacache/market_depth_group.h"
#include "qv_orbisk/datacache/news_group.h"
#include "qv_orbisk/datacache/quote_movement_group.h"
#include "qv_orbisk/datacache/time_sales_group.h"

namespace {

using data_module::WireRecord;

// The ids the readers take: those of the record fields and of the live
// instrument fields.
constexpr int kIds[] = {
    11,  15,  17,  18,  19,  20,  21,  24,  26,  28,  30,  31,  32,  33,  34,  35,  36,  37,  38,
    39,  40,  41,  42,  43,  44,  47,  48,  49,  50,  52,  54,  59,  70,  71,  74,  75,  76,  77,
    78,  79,  80,  81,  82,  83,  84,  85,  90,  91,  95,  96,  101, 102, 103, 104, 105, 106, 109,
    110, 111, 112, 113, 114, 125, 126, 127, 128, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
    140, 141, 142, 145, 146, 147, 148, 149, 150, 152, 153, 157, 158, 159, 160, 161, 162, 164, 165,
    166, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 187, 188, 189, 203, 204,
    209, 229, 230, 231, 232, 233, 241, 242, 244, 245, 246, 247, 248, 249, 250, 253};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  template <class T>
  T bits() {
    unsigned char raw[sizeof(T)] = {};
    for (unsigned char& b : raw) b = byte();
    T value;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }
  std::string text(std::size_t length) {
    std::string out;
    while (out.size() < length && !empty()) out += static_cast<char>(byte());
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

WireRecord read_wire(Input& in) {
  WireRecord wire;
  wire.kind = in.byte() % 3;
  while (!in.empty()) {
    const std::uint8_t id_byte = in.byte();
    const std::uint8_t type = in.byte();
    int id = id_byte < 0xC0 ? kIds[id_byte % std::size(kIds)] : id_byte;
    if (type & 0x80) id = 256 + id_byte;
    qv::FieldValue value;
    switch (type & 3) {
      case 0:
        value = in.bits<long long>();
        break;
      case 1:
        value = in.bits<double>();
        break;
      default:
        value = in.text((type >> 2) & 0x1f);
    }
    wire.fields.emplace_back(qv::FieldID(id), std::move(value));
  }
  return wire;
}

// The instrument cache as the readers see it: a unit of 0 must divide as 1.
data_module::InstrumentBrief brief(const std::string& code) {
  return {"Name " + code, static_cast<double>(code.size() % 3) * 500};
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_summary(const data_module::MarketSummaryRecord& a,
                  const data_module::MarketSummaryRecord& b) {
  return a.gainers == b.gainers && a.losers == b.losers && a.unchanged == b.unchanged &&
         a.volume == b.volume && same(a.value, b.value);
}

bool same_live_values(const Instrument& a, const Instrument& b) {
  return a.status == b.status && a.updated_time == b.updated_time &&
         same(a.last_price, b.last_price) && same(a.volume, b.volume) &&
         same(a.bid_size, b.bid_size) && a.board_lot == b.board_lot;
}

using Reader = void (*)(const WireRecord&);
using namespace data_module;

const InstrumentLookup kLookup = brief;
const MarketViewRight kCanView = [](int market) { return market % 2 == 0; };

// The reader of every kind, by the kind's number.
const Reader kReaders[] = {
    [](const WireRecord& w) { parse_record(w, AnnouncementRecord()); },
    [](const WireRecord& w) { parse_record(w, BuyInOfferRecord(), kLookup); },
    [](const WireRecord& w) { parse_record(w, CurrencyRecord()); },
    [](const WireRecord& w) { parse_record(w, MarketTimerRecord()); },
    [](const WireRecord& w) {
      MarketSummaryRecord merged;
      merged.gainers = 3;
      merged.value = 1.5;
      const MarketSummaryRecord before = merged;
      try {
        merge_record(w, merged);
      } catch (const std::exception&) {
        if (!same_summary(merged, before)) std::abort();  // changed by a refused message
        throw;
      }
    },
    [](const WireRecord& w) { parse_record(w, BrokerSettingRecord()); },
    [](const WireRecord& w) { parse_record(w, InstrumentGroupRecord()); },
    [](const WireRecord& w) { parse_record(w, SharedInfoRecord()); },
    [](const WireRecord& w) {
      TimeSalesRecord stored;
      stored.code = "D05.SI";
      parse_direct_deal(w, TimeSalesRecord(), kLookup);
      parse_direct_deal(w, stored, kLookup);
    },
    [](const WireRecord& w) { parse_record(w, Alert()); },
    [](const WireRecord& w) { parse_record(w, AlertHistoryRecord()); },
    [](const WireRecord& w) { parse_record(w, Transaction(), kCanView); },
    [](const WireRecord& w) { parse_record(w, TransactionGrp()); },
    [](const WireRecord& w) {
      InstrumentMonitorGroup group("D05.SI");
      group.record().lot_unit = 0;
      const Instrument before = group.record();
      try {
        group.parse_record(w);
      } catch (const std::exception&) {
        if (!same_live_values(group.record(), before)) std::abort();
        throw;
      }
    },
    [](const WireRecord& w) {
      Instrument r("S");
      r.code = "D05.SI";
      apply_market_instrument_fields(w, r);
    },
    [](const WireRecord& w) { MarkeDepthMonitorGroup("D05.SI").parse_record(w); },
    [](const WireRecord& w) { QMMonitorGroup("D05.SI").parse_record(w); },
    [](const WireRecord& w) {
      TimeSalesSubscription key;
      key.code = "D05.SI";
      TimeSalesMonitorGroup(key).parse_record(w);
    },
    [](const WireRecord& w) { NewsMonitorGroup("news").parse_record(w); },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const Reader read = kReaders[in.byte() % std::size(kReaders)];
  const WireRecord wire = read_wire(in);
  try {
    read(wire);
  } catch (const std::exception&) {
    // Refused: a number out of range, a malformed time, a condition that is
    // no expression XML.
  }
  return 0;
}
