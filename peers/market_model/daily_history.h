#pragma once
// The daily history of a generated instrument, from the model the live
// market follows: a day's volume of the size a live day trades (about
// typical_day_volume shares), closes that wander as a market's do, opens
// that gap from the close before now and then, and every few weeks a turn
// of the market in one of the candlestick patterns traders look for most
// (a doji star, an inverted hammer, a rising or falling window, three
// inside, three outside), each after the trend it belongs to. A stock's
// history also goes through its dividends (two a year for most) and now and
// then a split or a bonus issue: its bars are the prices as they traded, and
// their adjusted closes those of the market's model, in today's terms, as a
// history service gives them. The same seed gives the same bars, so that
// tests and pictures stay repeatable.

#include <cstdint>
#include <string>
#include <vector>

namespace peers {

struct DailyBar {
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  long long volume = 0;
  // The close in today's terms: after every dividend and split since. The
  // other prices are adjusted by the same factor (adjusted()).
  double adjusted_close = 0;
  double adjusted(double price) const { return close > 0 ? price * adjusted_close / close : price; }
};

// Whose history: a stock's goes through its dividends and splits; an
// index's, a warrant's or a future's through none.
enum class HistoryOf { kStock, kOther };

// The shares an instrument of this price trades on a live day: a turnover of
// tens of millions, so a counter of a few dollars trades millions of shares
// and a penny stock tens of millions.
long long typical_day_volume(double price);

// The candlestick patterns the history puts in, by the names the charts
// know them by.
const std::vector<std::string>& history_pattern_names();

// `count` bars, oldest first, the last closing at `last_close`; the volumes
// about `day_volume` (in the shares of their day: before a two for one split
// half as many). Prices keep three decimals.
std::vector<DailyBar> daily_history(int count, double last_close, long long day_volume,
                                    std::uint32_t seed, HistoryOf of = HistoryOf::kStock);

// Today in the home market, whose wall clock runs 8 hours ahead of UTC, as
// days since 1970-01-01: the day every history and event date leads up to,
// the same on every machine whatever its zone.
long home_market_today();

// A seed of the code's own, the same in every process (its history and its
// screener figures are drawn from it).
std::uint32_t history_seed(const std::string& code);

}  // namespace peers
