// The intraday market ticker's logic without a window: the trades it keeps,
// the local filter that picks the ones it shows (scope, channel, price
// bounds and the married-deal, value and volume tests), the rows of the
// shown trades, and the server filter of its one time-and-sales
// subscription, which already selects the significant trades. Every open
// ticker hears of a change of the significance options through the
// process-wide MarketTickerInstance.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "lib_qv_protocol/query/expr.h"
#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/session/market_ticker_listeners.h"
#include "qv_orbisk/widgets/report_data_model.h"

namespace qv2 {

// One kept trade.
struct MarketTickerTrade {
  std::string code;
  std::string name;  // the short name at arrival; empty when not cached
  double price = 0;
  double volume = 0;  // in shares
  std::int32_t type = 6;  // 3 is a married deal
  std::int64_t time = 0;  // the market's local time
  // The instrument's type code at arrival; an uncached one ("UN" or empty)
  // is looked up again when the trade is filtered.
  std::string type_code;
};

// The user's significance options as the ticker reads them.
struct MarketTickerThresholds {
  double value = 0;      // in thousands
  double volume = 0;     // in market units
  double min_price = 0;  // 0: no bound
  double max_price = 0;  // 0: no bound
  // The options of OptionManagerImpl now.
  static MarketTickerThresholds FromOptions();
};

// The five switches, by their persisted keys, with a new ticker's values.
struct MarketTickerSwitches {
  bool married = true;     // ShowMarriedDeals
  bool value = true;       // ShowSignificantDeals
  bool volume = true;      // ShowSignificantDeals2
  bool min_price = false;  // ShowSignificantDeals3
  bool max_price = false;  // ShowSignificantDeals4
};

inline constexpr const char* kAllCounters = "All Counters";
inline constexpr const char* kAllStocks = "All Stocks";
inline constexpr const char* kAllWarrants = "All Warrants";
inline constexpr std::int32_t kMarriedDealType = 3;

bool IsAllScope(const std::string& code);

// The local filter.
class MarketTickerFilter {
 public:
  // The instrument type code of a trade's code ("S", "W", "I", "UN" ...).
  using TypeOf = std::function<std::string(const std::string& code)>;

  explicit MarketTickerFilter(TypeOf type_of) : type_of_(std::move(type_of)) {}

  // Index instruments never pass; "All Stocks" and "All Warrants" take only
  // their type; a channel's codes (ignoring case) restrict when there are
  // any; a switched-on price bound is exclusive (a bound of 0 counts as
  // unset); then the trade must pass a switched-on married-deal, value or
  // volume test.
  bool PassesFilter(const MarketTickerTrade& trade) const;

  std::string scope;
  std::deque<std::string> channel_codes;
  MarketTickerSwitches switches;
  MarketTickerThresholds thresholds;
  std::int64_t market_unit = 1;

 private:
  TypeOf type_of_;
  mutable std::string looked_up_;
};

// The rows of a ticker: time, code, name, type, price, volume in units.
enum MarketTickerCell : int {
  kTickerTime = 0,
  kTickerCode = 1,
  kTickerName = 2,
  kTickerType = 3,
  kTickerPrice = 4,
  kTickerVolume = 5,
  kTickerCellCount = 6,
};
widget::ReportDataModel::Row MarketTickerRow(const MarketTickerTrade& trade,
                                             std::int64_t market_unit);

// The kept trades and the model rows of those that pass.
class MarketTickerTrades {
 public:
  MarketTickerTrades(widget::ReportDataModel& model, const MarketTickerFilter& filter)
      : model_(model), filter_(filter) {}

  // A delivery: every trade is kept; those that pass go on top in one
  // insertion, the last one first.
  void Add(const std::vector<MarketTickerTrade>& trades);
  // Every kept trade through the filter again; the rows are replaced.
  void Refilter();
  void Clear();
  const std::deque<MarketTickerTrade>& Kept() const { return kept_; }

 private:
  void Show(const std::vector<const MarketTickerTrade*>& trades, bool insert);

  widget::ReportDataModel& model_;
  const MarketTickerFilter& filter_;
  std::deque<MarketTickerTrade> kept_;
  std::vector<const MarketTickerTrade*> passing_;  // reused by Refilter
  std::vector<widget::ReportDataModel::Row> rows_;
};

// The ticker's subscription code of a market: "1111.MY" for market 1,
// "1111.SI" otherwise.
std::string MarketTickerCode(int market);
// The server filter: (type == "3" or price x volume >= value x 1000) or
// volume >= unit x volume threshold.
qv::ExprPtr MarketTickerServerFilter(const MarketTickerThresholds& thresholds,
                                     std::int64_t market_unit);

}  // namespace qv2
