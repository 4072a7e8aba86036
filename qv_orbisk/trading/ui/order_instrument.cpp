#include "qv_orbisk/trading/ui/order_instrument.h"

#include <utility>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace trading {

namespace {

// All of an order's futures trade on market 5.
constexpr int kOrderMarket = static_cast<int>(qv::MD);
constexpr int kAllMarkets = 2046;

Instrument EmptyInstrument() { return Instrument(std::string()); }

}  // namespace

OrderInstrumentFinder::OrderInstrumentFinder(GetInstrument get, ListMarket list)
    : get_(std::move(get)), list_(std::move(list)) {}

Instrument OrderInstrumentFinder::Find(const std::string& security_id,
                                                    const std::string& security_desc) {
  if (!security_id.empty()) return get_(qv::instrument_code_with_market(qv::MD, security_id));
  ReadListIfStale();
  const auto it = code_by_full_name_.find(security_desc);
  return it == code_by_full_name_.end() ? EmptyInstrument() : get_(it->second);
}

void OrderInstrumentFinder::ReadListIfStale() {
  if (!stale_ && !code_by_full_name_.empty()) return;
  code_by_full_name_.clear();
  short_names_.clear();
  ++list_reads_;
  // The first entry of a full name wins, as the list's order gives them.
  for (const data_module::InstrumentEntry& entry : list_())
    code_by_full_name_.emplace(entry.full_name, entry.code);
  stale_ = false;
}

const std::string& OrderInstrumentFinder::ShortName(const std::string& security_id,
                                                    const std::string& security_desc) {
  // Every tab asks for every order at each refresh: names found are kept,
  // while an instrument not yet cached is asked for again.
  if (stale_) ReadListIfStale();
  key_.assign(security_id).append(1, '\x1f').append(security_desc);
  if (const auto it = short_names_.find(key_); it != short_names_.end()) return it->second;
  found_ = Find(security_id, security_desc).short_name;
  if (found_.empty()) return found_;
  return short_names_.emplace(key_, found_).first->second;
}

void OrderInstrumentFinder::on_instruments_loaded(int market) {
  if (market == kOrderMarket || market == kAllMarkets) stale_ = true;
}

OrderInstrumentFinder& order_instrument_finder() {
  static OrderInstrumentFinder* finder = [] {
    data_module::InstrumentEngine& engine = CDataMediator::instance().instrument_engine();
    // Lives as long as the process, as the engine does.
    auto* f = new OrderInstrumentFinder(
        [&engine](const std::string& code) { return engine.get_instrument(code); },
        [&engine] { return engine.get_instruments_of_market(kOrderMarket); });
    static_cast<SubjectSourceImpl<data_module::InstrumentListener>&>(engine).attach(f);
    return f;
  }();
  return *finder;
}

Instrument find_order_instrument(const std::string& security_id,
                                              const std::string& security_desc) {
  return order_instrument_finder().Find(security_id, security_desc);
}

}  // namespace trading
