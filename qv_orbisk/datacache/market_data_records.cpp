#include "qv_orbisk/datacache/market_data_records.h"

#include "qv_orbisk/datacache/instrument_engine.h"

namespace data_module {

bool same_time_sales_record(const TimeSalesRecord& a, const TimeSalesRecord& b) {
  return a.id == b.id && a.code == b.code;
}

Instrument instrument_of(const InstrumentEngine* instruments, const std::string& code) {
  return instruments ? instruments->get_instrument(code) : InstrumentEngine::unknown_instrument();
}

std::int32_t usable_unit(std::int32_t unit) { return unit < 1 ? 1 : unit; }

}  // namespace data_module
