#include "peers/market_model/daily_history.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>

namespace peers {
namespace {

// One candle of a pattern, in hundredths of the price level it starts from.
struct Candle {
  double o, h, l, c;
};

// A pattern: the trend it follows and its candles, the level 100 being the
// last close of that trend.
struct Pattern {
  const char* name;
  bool after_rise;
  std::vector<Candle> candles;
};

const std::vector<Pattern>& patterns() {
  static const std::vector<Pattern> kPatterns{
      {"CSP_DOJISTAR", true, {{100, 102.25, 99.75, 102}, {102.5, 102.75, 102.25, 102.5}}},
      {"CSP_INVERTEDHAMMER", false, {{103, 103.25, 99.75, 100}, {99, 100.25, 98.875, 99.5}}},
      {"CSP_RISEFALLWINDOW", true, {{100, 101.25, 99.75, 101}, {102, 102.75, 101.5, 102.5}}},
      {"CSP_3INSIDE",
       true,
       {{100, 103.25, 99.75, 103}, {102, 102.25, 100.75, 101}, {101, 101.25, 98.75, 99}}},
      {"CSP_3OUTSIDE",
       false,
       {{101, 101.25, 99.75, 100}, {99.75, 101.5, 99.5, 101.25}, {101.25, 102.25, 101, 102}}},
  };
  return kPatterns;
}

// The trend before a pattern: this many candles of a steady shape (a body of
// 1, shadows of 0.75), each closing this far beyond the one before.
constexpr int kTrendCandles = 12;
constexpr double kTrendStep = 1;
// Ordinary days between the turns.
constexpr int kMinQuietDays = 4;
constexpr int kMaxQuietDays = 10;

double round3(double v) { return std::round(v * 1000) / 1000; }

// A dividend or a split, from the bar that trades without it: the bars before
// are worth `factor` of their price in the terms after it (1 - the dividend's
// share of the close before; 1 / the new shares per old share of a split),
// and a split's bars before traded `factor` as many shares for each after.
struct Action {
  int bar;
  double factor;
  bool split;
};

// Payers go ex about every half year, each dividend 0.5% to 2.5% of the
// price; one stock in three splits in a year, two for one or (a bonus issue)
// three for two. Drawn apart from the prices, so that a seed's market moves
// the same with or without them.
constexpr int kDividendEvery = 125;
std::vector<Action> stock_actions(int count, std::uint32_t seed) {
  std::mt19937 random(seed ^ 0x5bd1e995u);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Action> actions;
  if (unit(random) < 0.8) {
    const int newest = count - 1 - static_cast<int>(unit(random) * (kDividendEvery - 10)) - 10;
    for (int bar = newest; bar >= 1; bar -= kDividendEvery)
      actions.push_back({bar, 1 - (0.005 + 0.02 * unit(random)), false});
  }
  for (int year = 0; year < (count + 249) / 250; ++year) {
    if (unit(random) >= 1.0 / 3) continue;
    const double into = unit(random) < 0.6 ? 2 : 1.5;
    const int lo = year * 250 + 25, hi = std::min(count - 10, year * 250 + 225);
    if (hi > lo) actions.push_back({lo + static_cast<int>(unit(random) * (hi - lo)), 1 / into, true});
  }
  return actions;
}

// The model's bars (in today's terms) as they traded: each bar's prices over
// the factors of the actions after it, its volume in the shares of its day.
void trade_through(std::vector<DailyBar>& bars, const std::vector<Action>& actions) {
  double factor = 1, shares = 1;
  for (int i = static_cast<int>(bars.size()) - 1; i >= 0; --i) {
    DailyBar& bar = bars[static_cast<std::size_t>(i)];
    bar.adjusted_close = bar.close;
    bar.open = round3(bar.open / factor);
    bar.high = round3(bar.high / factor);
    bar.low = round3(bar.low / factor);
    bar.close = round3(bar.close / factor);
    bar.volume = std::max<long long>(100, std::llround(bar.volume * shares / 100) * 100);
    for (const Action& a : actions) {
      if (a.bar != i) continue;
      factor *= a.factor;
      if (a.split) shares *= a.factor;
    }
  }
}

}  // namespace

long long typical_day_volume(double price) {
  constexpr double kTurnover = 20e6;
  const double shares = kTurnover / std::max(price, 0.01);
  return std::max<long long>(100, static_cast<long long>(shares / 100) * 100);
}

const std::vector<std::string>& history_pattern_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Pattern& p : patterns()) out.emplace_back(p.name);
    return out;
  }();
  return names;
}

std::uint32_t history_seed(const std::string& code) {
  // FNV-1a: the same for a code in every process and on every machine.
  std::uint32_t hash = 2166136261u;
  for (const unsigned char c : code) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::vector<DailyBar> daily_history(int count, double last_close, long long day_volume,
                                    std::uint32_t seed, HistoryOf of) {
  std::vector<DailyBar> bars;
  if (count <= 0 || !(last_close > 0)) return bars;
  std::mt19937 random(seed);
  std::normal_distribution<double> daily_move(0.0, 0.015);
  std::normal_distribution<double> volume_spread(0.0, 0.45);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> quiet_days(kMinQuietDays, kMaxQuietDays);
  std::uniform_int_distribution<std::size_t> pick(0, patterns().size() - 1);

  // Built forward from a level of 1, then scaled to end at the last close:
  // a scale keeps every candle's shape.
  double level = 1;
  std::size_t next_pattern = pick(random);
  const auto push = [&](double o, double h, double l, double c, double activity) {
    DailyBar bar{o, std::max({o, h, c}), std::min({o, l, c}), c, 0};
    // Busier on days that move more.
    const double move = std::abs(c - o) / std::max(o, 1e-9);
    const double size = std::exp(volume_spread(random)) * (0.7 + 12 * move) * activity;
    bar.volume = std::max<long long>(100, static_cast<long long>(size * day_volume / 100) * 100);
    bars.push_back(bar);
    level = c;
  };
  const auto ordinary_day = [&] {
    const double previous = level;
    // Now and then the market opens away from yesterday's close.
    const bool gap = unit(random) < 0.12;
    const double open = previous * (1 + (gap ? (unit(random) < 0.5 ? -1 : 1) *
                                                   (0.012 + 0.02 * unit(random))
                                             : 0.003 * daily_move(random) / 0.015));
    const double close = open * (1 + daily_move(random));
    const double top = std::max(open, close), bottom = std::min(open, close);
    const double high = top * (1 + 0.008 * unit(random));
    const double low = bottom * (1 - 0.008 * unit(random));
    push(open, high, low, close, gap ? 1.4 : 1.0);
  };
  while (static_cast<int>(bars.size()) < count) {
    const int quiet = quiet_days(random);
    for (int i = 0; i < quiet && static_cast<int>(bars.size()) < count; ++i) ordinary_day();
    const Pattern& pattern = patterns()[next_pattern];
    next_pattern = (next_pattern + 1 + pick(random) % 2) % patterns().size();
    const int needed = kTrendCandles + static_cast<int>(pattern.candles.size());
    if (static_cast<int>(bars.size()) + needed > count) continue;
    // The trend, ending at the level the pattern starts from.
    const double direction = pattern.after_rise ? 1 : -1;
    const double unit_price = level / (100 - direction * kTrendStep * (kTrendCandles - 1));
    // Each day of it a little different: its close about the trend's line,
    // its body and shadows about 1 and 0.75, now and then against the trend.
    std::uniform_real_distribution<double> wobble(-1.0, 1.0);
    for (int i = kTrendCandles - 1; i >= 0; --i) {
      const double close = 100 - direction * kTrendStep * i + (i > 0 ? 0.35 * wobble(random) : 0);
      const double body = 1 + (i > 0 ? 0.25 * wobble(random) : 0);
      const bool against = i > 1 && unit(random) < 0.25;
      const double open = close - (against ? -body : body);
      const double upper = 0.75 + (i > 0 ? 0.2 * wobble(random) : 0);
      const double lower = 0.75 + (i > 0 ? 0.2 * wobble(random) : 0);
      push(unit_price * open, unit_price * (std::max(open, close) + upper),
           unit_price * (std::min(open, close) - lower), unit_price * close, 1.0);
    }
    for (const Candle& c : pattern.candles)
      push(unit_price * c.o, unit_price * c.h, unit_price * c.l, unit_price * c.c, 1.6);
  }
  const double scale = last_close / level;
  for (DailyBar& bar : bars) {
    bar.open = round3(bar.open * scale);
    bar.high = round3(bar.high * scale);
    bar.low = round3(bar.low * scale);
    bar.close = round3(bar.close * scale);
  }
  bars.back().close = round3(last_close);
  bars.back().high = std::max(bars.back().high, bars.back().close);
  bars.back().low = std::min(bars.back().low, bars.back().close);
  trade_through(bars, of == HistoryOf::kStock ? stock_actions(count, seed) : std::vector<Action>{});
  return bars;
}

long home_market_today() {
  const long long market_seconds = static_cast<long long>(std::time(nullptr)) + 8 * 3600;
  return static_cast<long>(market_seconds >= 0 ? market_seconds / 86400
                                               : (market_seconds - 86399) / 86400);
}

}  // namespace peers
