// The data cache's instrument of an order: by its security id as a code of
// market 5, else by its security description among the full names of market
// 5's instruments.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "qv_orbisk/datacache/instrument.h"
#include "qv_orbisk/datacache/instrument_engine.h"

namespace trading {

// Keeps market 5's names for the lookups by full name: read at the first
// lookup that needs them, again while the list is empty (the market had not
// loaded yet) and after the data cache reloads the market. User-interface
// thread only.
class OrderInstrumentFinder : public data_module::InstrumentListener {
 public:
  using GetInstrument = std::function<Instrument(const std::string& code)>;
  using ListMarket = std::function<std::vector<data_module::InstrumentEntry>()>;

  OrderInstrumentFinder(GetInstrument get, ListMarket list);

  // The instrument, or an empty record (all texts empty) when the data
  // cache holds none of that id or full name.
  Instrument Find(const std::string& security_id, const std::string& security_desc);

  // The short name of that instrument, empty when the data cache holds
  // none; names found are remembered until the market reloads.
  const std::string& ShortName(const std::string& security_id, const std::string& security_desc);

  void on_instruments_loaded(int market) override;
  // How often the market's list was read.
  int ListReads() const { return list_reads_; }

 private:
  GetInstrument get_;
  ListMarket list_;
  void ReadListIfStale();
  std::unordered_map<std::string, std::string> code_by_full_name_;
  std::unordered_map<std::string, std::string> short_names_;
  std::string key_;
  std::string found_;
  bool stale_ = true;
  int list_reads_ = 0;
};

// The process-wide finder over the data cache (attached to its instrument
// engine, so a reload of market 5 is heard).
OrderInstrumentFinder& order_instrument_finder();
Instrument find_order_instrument(const std::string& security_id,
                                              const std::string& security_desc);

}  // namespace trading
