#pragma once
// The instrument cache: the engine of the instrument kind, whose group map
// holds one group (and so one cached record) per instrument code. It loads
// the instrument lists of the active markets at start-up and tells its
// listeners when a late market's list has arrived.

#include <deque>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/datacache/engine.h"
#include "qv_orbisk/datacache/instrument.h"

namespace data_module {

// Told when the instrument list of a market has been loaded; 2046 when every
// active market is loaded (heard once, after which the listener is unlinked).
class InstrumentListener : public LinkableObject<0> {
 public:
  virtual ~InstrumentListener() = default;
  virtual void on_instruments_loaded(int market) = 0;
};

// One instrument of a market list.
struct InstrumentEntry {
  std::string short_name;
  std::string code;
  std::string full_name;
};

class InstrumentEngine : public Engine<InstrumentMonitorGroup>,
                         public SubjectSourceImpl<InstrumentListener>,
                         public QVQueryCallback {
 public:
  // A copy of the cached record; the record of type "UN" for a code that is
  // not cached.
  Instrument get_instrument(const std::string& code) const;
  // The cached record itself (the "UN" record for a code that is not
  // cached), for readers that need a field or two on a hot path; valid
  // until the cache changes.
  const Instrument& find_instrument(const std::string& code) const;
  // Cached, of a known type and named.
  bool has_instrument(const std::string& code) const;

  // The start-up load; false when an error ended it.
  bool load_all_markets();
  // The names of one market, waited for. A market whose query failed is not
  // marked loaded (false then).
  bool load_market_names(int market, const qv::ExprPtr& where = {});
  // The same query, answered later to on_market_names().
  void load_market_types(int market, const qv::ExprPtr& where = {});
  // The details (contract data with `contract`, else fundamentals).
  void load_market(int market, bool contract);

  void on_market_names(const qv::AsyncQueryResult& result);
  void on_instrument_list(const qv::AsyncQueryResult& result);

  // Named instruments of the market (2046: of every market), by short name.
  std::vector<InstrumentEntry> get_instruments_of_market(int market) const;
  // Named codes of the market of the type ("UN": any type), sorted.
  std::deque<std::string> get_codes_of_market(int market, const std::string& type) const;

  // The record handed out for codes that are not cached.
  static const Instrument& unknown_instrument();

 private:
  void apply_connection_rule(InstrumentMonitorGroup& group);
  void notify_listeners(int market);
};

// The framework for these groups is instantiated once, in instrument_engine.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class Engine<InstrumentMonitorGroup>;

}  // namespace data_module
