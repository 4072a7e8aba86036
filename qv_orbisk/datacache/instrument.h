#pragma once
// The program's description of one instrument and its live quote, and the
// group that keeps it: one group per code in the instrument engine, whose
// single record is the cached instrument.

#include <cstdint>
#include <optional>
#include <string>

#include "qv_orbisk/datacache/monitor_group.h"

struct Instrument {
  explicit Instrument(std::string type = "S") : type(std::move(type)) {}

  bool uses_six_decimals() const { return type == "QX" || type == "X"; }

  std::string code;
  std::string short_name;
  std::string full_name;
  std::string type;
  std::string currency;
  std::string family;
  std::string board;
  std::string sector;
  std::string status;
  double open_price = 0;
  double high_price = 0;
  double low_price = 0;
  double last_price = 0;
  double last_volume = 0;
  double prev_close = 0;
  double volume = 0;
  double turnover = 0;
  double settlement_price = 0;
  double open_interest = 0;
  double exercise_price = 0;
  double change = 0;
  double change_percent = 0;
  double bid_price = 0;
  double bid_size = 0;
  double ask_price = 0;
  double ask_size = 0;
  double pre_session_price = 0;
  double pre_session_volume = 0;
  std::int64_t updated_time = 0;
  std::int64_t expiry_date = 0;
  double eps = 0;
  double rolling_eps = 0;
  double nav = 0;
  std::int64_t issued_shares = 0;
  double dividend = 0;
  double week52_high = 0;
  double week52_low = 0;
  double roa = 0;
  double roe = 0;
  double revenue_growth = 0;
  double net_earning_margin = 0;
  double net_earning_growth = 0;
  double revenue_per_share = 0;
  double current_ratio = 0;
  double cash_value = 0;
  double beta_75d = 0;
  double beta_500d = 0;
  double gearing = 0;
  std::int32_t lot_unit = 1;
  std::int32_t board_lot = 1;
  double market_cap = 0;
  double pe = 0;
  double rolling_pe = 0;
  double price_to_nav = 0;
  double dividend_yield = 0;
  double price_to_sales = 0;
  double price_to_cash = 0;
  double cash_to_nav = 0;
  std::int64_t contract_month = 0;
  double short_sell_volume = 0;
  double short_sell_value = 0;
};

// Two records of one instrument.
inline bool same_identity(const Instrument& a, const Instrument& b) { return a.code == b.code; }

// 10 to the power of the decimals of the instrument's prices.
double price_scale(const Instrument& instrument);
// The same for the market's prices: 10000 for the one market whose prices
// carry four decimals, 1000 for every other one.
double market_price_scale(int market);

using InstrumentMonitor = Monitor<std::string, Instrument>;

namespace data_module {

// Recomputes the ratios and the 52-week range from the fields as they stand;
// a ratio whose denominator is not positive keeps its value.
void update_derived_values(Instrument& instrument);

class InstrumentMonitorGroup
    : public MonitorGroup<InstrumentMonitor, InMemorySingleRecordStorePolicy<Instrument>,
                          SaparateNotificationPolicy, 0> {
 public:
  explicit InstrumentMonitorGroup(const std::string& code);

  Instrument& record() noexcept { return store().record(); }
  const Instrument& record() const noexcept { return store().record(); }

  // The live record parsed into the stored one; a copy of the result.
  Instrument parse_record(const qv::Records::Record& wire) override;

 protected:
  // A subscribe of the quote fields of the code; empty for an inactive market.
  qv::Query make_query(const std::string& code) override;
  void fill_query(const std::string& code, qv::Query& query) override;

 private:
  // The where clause on the group's code, built by the first subscription
  // and shared by every later one (its nodes never change).
  std::optional<qv::Query::WhereClause> condition_;
  // The market of the group's code, which never changes.
  qv::Market market_;
};

// The framework for these groups is instantiated once, in instrument.cpp
// (see "Instantiated once" in monitor_group.h).
extern template class MonitorGroup<InstrumentMonitor, InMemorySingleRecordStorePolicy<Instrument>, SaparateNotificationPolicy, 0>;

}  // namespace data_module
