/*
 * Decides which trades the ticker shows and turns them into model rows. Add stores each delivered
 * trade in kept_ and inserts rows for those that pass the filter; Refilter repeats the choice over
 * kept_ once the filter has changed. Both collect pointers into kept_ and hand them to Show, which
 * puts the last delivered trade on top. The server filter shares its value and volume bounds with
 * PassesFilter but ignores switches, scope and price bounds, so those can change without a new
 * subscription.
 */
#include "qv_orbisk/listviews/market_ticker.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_options.h"

namespace qv2 {

namespace {

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal would otherwise read past the end of a shorter
  // b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           // Taken as unsigned char: std::tolower is undefined for negative values other than EOF.
           return std::tolower(x) == std::tolower(y);
         });
}

// A bound of 0 is the option's unset value: the menu offers no item for it,
// so a switch left on must not hold every trade back.
bool bound_set(double bound) { return !is_zero(bound); }

}  // namespace

MarketTickerThresholds MarketTickerThresholds::FromOptions() {
  const OptionManagerImpl& options = OptionManagerImpl::instance();
  return {options.GetSignificantValue(), options.GetSignificantVolume(),
          options.GetSignificantPrice(), options.GetSignificantMaxPrice()};
}

bool IsAllScope(const std::string& code) {
  return code == kAllCounters || code == kAllStocks || code == kAllWarrants;
}

bool MarketTickerFilter::PassesFilter(const MarketTickerTrade& trade) const {
  // Types do not change within a day: the one kept at arrival serves, so a
  // re-filter of a day's trades looks nothing up.
  const bool known = !trade.type_code.empty() && trade.type_code != "UN";
  if (!known && type_of_) looked_up_ = type_of_(trade.code);
  // The reference binds to the trade or to looked_up_, a member, so no string is copied and
  // neither dies before the tests below. With no lookup function an unknown type stays as it came,
  // and fails both "All Stocks" and "All Warrants".
  const std::string& type = known || !type_of_ ? trade.type_code : looked_up_;
  if (type == "I") return false;
  if (scope == kAllStocks && type != "S") return false;
  if (scope == kAllWarrants && type != "W") return false;
  if (!channel_codes.empty() &&
      std::none_of(channel_codes.begin(), channel_codes.end(),
                   [&](const std::string& code) { return equal_ignoring_case(code, trade.code); }))
    return false;
  if (switches.min_price && bound_set(thresholds.min_price) && thresholds.min_price >= trade.price)
    return false;
  if (switches.max_price && bound_set(thresholds.max_price) && trade.price >= thresholds.max_price)
    return false;
  // From here one passing test is enough; a married deal passes at any size, but scope, channel
  // and price bounds have already applied.
  if (switches.married && trade.type == kMarriedDealType) return true;
  // The bound is inclusive: a value threshold of 500 means 500,000, which 10,000 shares at 50 just
  // reach.
  if (switches.value && trade.volume * trade.price >= thresholds.value * 1000) return true;
  if (switches.volume &&
      trade.volume >= static_cast<double>(market_unit) * thresholds.volume)
    return true;
  return false;
}

widget::ReportDataModel::Row MarketTickerRow(const MarketTickerTrade& trade,
                                             std::int64_t market_unit) {
  // A unit of zero or less counts as 1, which avoids a division by zero; 2,000 shares in units of
  // 1,000 show as 2.
  const double unit = market_unit > 0 ? static_cast<double>(market_unit) : 1.0;
  return {widget::CellValue(widget::CTime(trade.time)), widget::CellValue(trade.code),
          widget::CellValue(trade.name), widget::CellValue(std::int64_t{trade.type}),
          widget::CellValue(trade.price), widget::CellValue(trade.volume / unit)};
}

void MarketTickerTrades::Add(const std::vector<MarketTickerTrade>& trades) {
  passing_.clear();
  for (const MarketTickerTrade& trade : trades) {
    // push_back on a deque leaves references to its elements valid, so the pointers gathered in
    // this loop hold while kept_ grows.
    kept_.push_back(trade);
    if (filter_.PassesFilter(trade)) passing_.push_back(&kept_.back());
  }
  if (!passing_.empty()) Show(passing_, true);
}

void MarketTickerTrades::Refilter() {
  passing_.clear();
  for (const MarketTickerTrade& trade : kept_)
    if (filter_.PassesFilter(trade)) passing_.push_back(&trade);
  if (passing_.empty()) {
    model_.clear();
    return;
  }
  Show(passing_, false);
}

void MarketTickerTrades::Clear() {
  model_.clear();
  kept_.clear();
}

// Walks backwards: a delivery of A, B, C above an existing row X gives C, B, A, X.
void MarketTickerTrades::Show(const std::vector<const MarketTickerTrade*>& trades, bool insert) {
  rows_.clear();
  rows_.reserve(trades.size());
  for (auto it = trades.rbegin(); it != trades.rend(); ++it)
    rows_.push_back(MarketTickerRow(**it, filter_.market_unit));
  // The rows move into the model: built once, not copied again.
  if (insert)
    model_.insert_rows(0, std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()));
  else
    model_.set_rows(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
                    false);
}

std::string MarketTickerCode(int market) { return market == 1 ? "1111.MY" : "1111.SI"; }

// The operators build an expression tree and compare nothing here. The bounds are fixed into it,
// so changed thresholds need a new filter.
qv::ExprPtr MarketTickerServerFilter(const MarketTickerThresholds& thresholds,
                                     std::int64_t market_unit) {
  using qv::make_field_expr;
  const qv::Term type = make_field_expr(data_module::wire::TimeSalesType);
  const qv::Term price = make_field_expr(data_module::wire::TradePrice);
  const qv::Term volume = make_field_expr(data_module::wire::LastDoneVolume);
  const double value_bound = thresholds.value * 1000;
  const double volume_bound = static_cast<double>(market_unit) * thresholds.volume;
  return ((type == qv::make_string_expr("3")) || (price * volume >= value_bound)) ||
         (volume >= volume_bound);
}

}  // namespace qv2
