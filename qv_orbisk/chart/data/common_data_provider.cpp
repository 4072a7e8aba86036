#include "qv_orbisk/chart/data/common_data_provider.h"

#include <algorithm>
#include <cmath>

#include "qv_orbisk/chart/data/chart_news_item.h"
#include "qv_orbisk/chart/data/fundamental_data_service.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/datacache/account_records.h"

namespace {

constexpr DataCycle kOneDay{DAY, 1};
constexpr DataCycle kOneMinute{MINUTE, 1};

bool is_number(double v) { return !std::isnan(v); }

int hour_of(double time) {
  const int s = ole_date::seconds_of_day(time);
  return s < 0 ? 0 : s / 3600;
}

// The period of a raw bar in the bars of a cycle: on 1 DAY a bar from 20:00
// on belongs to the next day (evening trades count into the next session).
std::int64_t bar_period(const DataCycle& cycle, double time) {
  std::int64_t k = cycle.PeriodIndex(time);
  if (cycle == kOneDay && hour_of(time) >= 20) ++k;
  return k;
}

// Merges a record into the last bar of a series set: highs and lows widen,
// the close and the interest become the record's; a bar without an open yet
// takes the record's. A record without prices (a trade that reported none)
// changes no price. Volumes are replaced (history of the same day) or added
// (a trade of the same moment).
void merge_last(CommonDataProvider::Bars& bars, const BarRecord& r, bool addVolumes) {
  double& high = bars.high.back();
  double& low = bars.low.back();
  if (is_number(r.high) && !(high >= r.high)) high = r.high;
  if (is_number(r.low) && !(low <= r.low)) low = r.low;
  if (!is_number(bars.open.back())) bars.open.back() = r.open;
  if (is_number(r.close)) bars.close.back() = r.close;
  bars.interest.back() = r.open_interest;
  if (addVolumes) {
    bars.volume.back() += r.volume;
    bars.shortSell.back() += r.short_sell_volume;
  } else {
    bars.volume.back() = r.volume;
    bars.shortSell.back() = r.short_sell_volume;
  }
  if (is_number(r.adjusted_close) && !bars.adjusted.empty()) bars.adjusted.back() = r.adjusted_close;
}

// The factor that turns a raw bar's prices into adjusted ones; NaN when the
// bar gives none (no close, or a close of 0).
double adjust_factor(double adjusted, double close) {
  const double f = adjusted / close;
  return std::isfinite(f) ? f : BarRecord::kNaN;
}

// Trims a base before the period (under 1 DAY or 1 MINUTE) of a first live trade.
// The newest bar's adjustment factor is kept when it is cut: it is the one
// today's trades are adjusted by.
void trim_base(CommonDataProvider::Bars& base, const BarRecord& first, const DataCycle& g) {
  const std::size_t n = base.time.size();
  if (n == 0) return;
  const std::int64_t k0 = g.PeriodIndex(first.time);
  std::size_t i = n;
  while (i > 0 && g.PeriodIndex(base.time[i - 1]) >= k0) --i;
  if (g == kOneDay && hour_of(first.time) >= 20 && i < n && g.PeriodIndex(base.time[i]) == k0) {
    ++i;
  }
  if (i >= n) return;
  if (base.adjusted.size() == n) base.cutFactor = adjust_factor(base.adjusted[n - 1], base.close[n - 1]);
  base.truncate(i);
}

// The time of an item, as a bar time: both are market times, read with the
// UTC calendar as the bars' are.
double item_time(const ChartNewsItem& item) { return ole_date::from_time_t_utc(item.time); }
double item_time(const data_module::Transaction& item) {
  return ole_date::from_time_t_utc(item.time);
}

// Sorts items (in list order) into the distinct periods of the source times:
// each bar's entry holds the items after the previous bar's period up to its
// own (the first one also those before it); the last holds the rest, and is
// left out when there are none. One pass over the times, one look-up an item.
template <class Ptr>
std::vector<std::vector<Ptr>> bucket_items(const std::vector<double>& times,
                                           const std::vector<Ptr>& items, const DataCycle& cycle) {
  // The last period of each entry but the last, rising.
  std::vector<std::int64_t> ends;
  std::int64_t current = 0;
  for (double t : times) {
    const std::int64_t k = cycle.PeriodIndex(t);
    if (current == 0) current = k;
    if (k > current) {
      ends.push_back(current);
      current = k;
    }
  }
  if (current == 0) return {};
  // Each item's entry, then the entries filled in list order.
  std::vector<std::size_t> entry_of(items.size(), 0);
  std::vector<std::size_t> sizes(ends.size() + 1, 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    const std::int64_t period = cycle.PeriodIndex(item_time(*items[i]));
    entry_of[i] =
        static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), period) - ends.begin());
    ++sizes[entry_of[i]];
  }
  std::vector<std::vector<Ptr>> buckets(sizes.back() > 0 ? sizes.size() : ends.size());
  for (std::size_t b = 0; b < buckets.size(); ++b) buckets[b].reserve(sizes[b]);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]) buckets[entry_of[i]].push_back(items[i]);
  return buckets;
}

}  // namespace

const std::vector<double>* CommonDataProvider::Bars::field(int id) const {
  return const_cast<Bars*>(this)->field(id);
}

std::vector<double>* CommonDataProvider::Bars::field(int id) {
  switch (id) {
    case kVolume: return &volume;
    case kOpen: return &open;
    case kHigh: return &high;
    case kLow: return &low;
    case kClose: return &close;
    case kAdjustedClose: return &adjusted;
    case kBarTime: return &time;
    case kOpenInterest: return &interest;
    case kShortSellVolume: return &shortSell;
    default: return nullptr;
  }
}

void CommonDataProvider::Bars::append(const BarRecord& r) {
  open.push_back(r.open);
  high.push_back(r.high);
  low.push_back(r.low);
  close.push_back(r.close);
  volume.push_back(r.volume);
  time.push_back(r.time);
  interest.push_back(r.open_interest);
  shortSell.push_back(r.short_sell_volume);
  if (is_number(r.adjusted_close)) adjusted.push_back(r.adjusted_close);
}

void CommonDataProvider::Bars::truncate(std::size_t n) {
  for (std::vector<double>* s :
       {&volume, &open, &high, &low, &close, &adjusted, &time, &interest, &shortSell}) {
    if (s->size() > n) s->resize(n);
  }
}

CommonDataProvider::CommonDataProvider(std::shared_ptr<DataSource> source, std::string code)
    : source_(std::move(source)) {
  texts_[kCode] = std::move(code);
}

std::shared_ptr<CommonDataProvider> make_common_data_provider(std::shared_ptr<DataSource> source,
                                                              std::string code) {
  return std::make_shared<CommonDataProvider>(std::move(source), std::move(code));
}

void CommonDataProvider::SetText(int key, std::string text) { texts_[key] = std::move(text); }

std::string CommonDataProvider::GetText(int key) {
  const auto it = texts_.find(key);
  return it == texts_.end() ? std::string() : it->second;
}

bool CommonDataProvider::OffSessionEmpty(const BarRecord& r) const {
  if (sessions_.empty() || !(std::fabs(r.volume) < 1e-8)) return false;
  const int s = ole_date::seconds_of_day(r.time);
  if (s < 0) return false;
  const std::chrono::seconds t(s);
  for (const TradeSessionPeriod& p : sessions_) {
    if (p.start < p.end && p.start <= t && t <= p.end) return false;
    if (p.start > p.end && (t >= p.start || t <= p.end)) return false;
  }
  return true;
}

void CommonDataProvider::DropDerived() {
  derived_.clear();
  buildStates_.clear();
}

void CommonDataProvider::AddBaseBars(const DataCycle& cycle, const std::vector<BarRecord>& records) {
  const bool intraday = cycle < kOneDay;
  Bars& base = intraday ? intraday_ : daily_;
  base.cutFactor = BarRecord::kNaN;  // the new history's newest bar speaks now
  for (std::size_t k = 0; k < records.size(); ++k) {
    const BarRecord& r = records[k];
    if (intraday && OffSessionEmpty(r)) continue;
    if (k == 0 && !base.time.empty() &&
        kOneDay.PeriodIndex(r.time) == kOneDay.PeriodIndex(base.time.back())) {
      merge_last(base, r, false);
    } else {
      base.append(r);
    }
  }
  DropDerived();
  NotifyDataChanged();
}

bool CommonDataProvider::AddLive(const std::vector<BarRecord>& records) {
  bool merged = false;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const BarRecord& r = records[k];
    if (OffSessionEmpty(r)) continue;
    if (k == 0 && !live_.time.empty() && live_.time.back() == r.time) {
      merge_last(live_, r, true);
      merged = true;
    } else {
      live_.append(r);
    }
  }
  return merged;
}

void CommonDataProvider::SetLiveTrades(const std::vector<BarRecord>& records) {
  if (records.empty()) return;
  live_ = Bars{};
  trim_base(daily_, records.front(), kOneDay);
  trim_base(intraday_, records.front(), kOneMinute);
  AddLive(records);
  DropDerived();
  NotifyDataChanged();
}

void CommonDataProvider::AddLiveTrades(const std::vector<BarRecord>& records) {
  // Bars only appended: the built cycles continue from where they stopped.
  // A trade merged into the last raw bar changed it: they are built anew.
  if (AddLive(records)) DropDerived();
  NotifyDataChanged();
}

void CommonDataProvider::SetTradeSessions(std::vector<TradeSessionPeriod> sessions) {
  sessions_ = std::move(sessions);
}

void CommonDataProvider::ClearDerivedSeries() {
  DropDerived();
  newsBuckets_.clear();
  transactionBuckets_.clear();
}

template <class Fn>
void CommonDataProvider::ForEachSourceTime(const DataCycle& cycle, Fn&& fn) const {
  const Bars& base = cycle < kOneDay ? intraday_ : daily_;
  for (double t : base.time) fn(t);
  for (double t : live_.time) fn(t);
}

double CommonDataProvider::LiveFactor(const Bars& base) const {
  if (is_number(base.cutFactor)) return base.cutFactor;
  if (base.close.empty()) return 1;
  const double f = adjust_factor(base.adjusted.back(), base.close.back());
  return is_number(f) ? f : 1;
}

const CommonDataProvider::Bars& CommonDataProvider::BarsOf(const DataCycle& c) {
  Bars& out = derived_[c];
  BuildState& state = buildStates_[c];
  const Bars& base = c < kOneDay ? intraday_ : daily_;
  // The source is the base followed by the live bars, read in place.
  const std::size_t nb = base.time.size();
  const std::size_t n = nb + live_.time.size();
  const std::size_t adjustedCount = base.adjusted.size() + live_.adjusted.size();
  const std::size_t closeCount = base.close.size() + live_.close.size();
  const std::size_t interestCount = base.interest.size() + live_.interest.size();
  // Every bar adjusted by its own adjusted close, or the history so and the
  // live bars, which have none, by the history's newest factor.
  const bool liveCarried = !live_.close.empty() && live_.adjusted.empty() &&
                           base.adjusted.size() == base.close.size() && !base.close.empty();
  const bool adjust = adjusted_ && (adjustedCount == closeCount || liveCarried);
  const double liveFactor = liveCarried ? LiveFactor(base) : 1;
  const bool trackInterest = interestCount == closeCount;
  // Built before and only appended to since: continue where the build
  // stopped, taking back the open period's bar. Anything else: from the start.
  const bool resume = state.valid && state.adjust == adjust &&
                      state.trackInterest == trackInterest && state.consumed <= n;
  if (resume && state.consumed == n) return out;
  if (resume && state.lastEmitted) {
    for (std::vector<double>* s : {&out.high, &out.low, &out.open, &out.close, &out.volume,
                                   &out.shortSell, &out.time}) {
      s->pop_back();
    }
    if (trackInterest) out.interest.pop_back();
  }
  if (!resume) {
    out = Bars{};
    state = BuildState{};
    state.high = state.low = state.open = state.close = state.interest = BarRecord::kNaN;
  }
  double high = state.high, low = state.low, open = state.open, close = state.close,
         interest = state.interest;
  double volume = state.volume, shortSell = state.shortSell;
  std::int64_t current = state.current;
  auto at = [&](const std::vector<double> Bars::*s, std::size_t j) {
    return j < nb ? (base.*s)[j] : (live_.*s)[j - nb];
  };
  auto emit = [&] {
    if (!(is_number(high) && is_number(low) && is_number(open) && is_number(close))) return false;
    out.high.push_back(high);
    out.low.push_back(low);
    out.open.push_back(open);
    out.close.push_back(close);
    out.volume.push_back(volume);
    out.shortSell.push_back(shortSell);
    out.time.push_back(c.PeriodStart(current));
    if (trackInterest) out.interest.push_back(interest);
    high = low = open = close = BarRecord::kNaN;
    volume = shortSell = 0;
    return true;
  };
  auto take = [&](std::size_t j) {
    double h = at(&Bars::high, j), l = at(&Bars::low, j), o = at(&Bars::open, j),
           x = at(&Bars::close, j);
    const double v = at(&Bars::volume, j), s = at(&Bars::shortSell, j);
    if (adjust) {
      const bool carried = j >= nb && liveCarried;
      const double a = carried ? x * liveFactor : at(&Bars::adjusted, j);
      const double ratio = carried ? liveFactor : a / x;
      o *= ratio;
      h *= ratio;
      l *= ratio;
      x = a;
    }
    // A raw bar without prices (trades that reported none) adds its volume only.
    if (is_number(h) && !(high >= h)) high = h;
    if (is_number(l) && !(low <= l)) low = l;
    if (!is_number(open)) open = o;
    if (is_number(x)) close = x;
    if (!(std::fabs(v) < 1e-7)) volume += v;
    shortSell += s;
    interest = trackInterest ? at(&Bars::interest, j) : BarRecord::kNaN;
  };
  for (std::size_t j = resume ? state.consumed : 0; j < n; ++j) {
    const std::int64_t k = bar_period(c, at(&Bars::time, j));
    if (current == 0) {
      current = k;
    } else if (k < current) {
      continue;
    } else if (k > current) {
      emit();
      current = k;
    }
    take(j);
  }
  state = BuildState{true, adjust, trackInterest, false, n, current, high, low, open, close,
                     interest, volume, shortSell};
  if (current != 0) state.lastEmitted = emit();
  return out;
}

std::vector<double> CommonDataProvider::GetSeriesForCycle(const DataCycle& cycle, int fieldId) {
  if (fieldId == kAdjustedClose) return {};
  const std::vector<double>* s = BarsOf(cycle).field(fieldId);
  return s ? *s : std::vector<double>{};
}

std::vector<double> CommonDataProvider::GetSeries(int fieldId) {
  return GetSeriesForCycle(cycle_, fieldId);
}

const std::vector<double>* CommonDataProvider::FindSeries(int fieldId) {
  return FindSeriesForCycle(cycle_, fieldId);
}

const std::vector<double>* CommonDataProvider::FindSeriesForCycle(const DataCycle& cycle,
                                                                  int fieldId) {
  if (fieldId == kAdjustedClose) return nullptr;
  return BarsOf(cycle).field(fieldId);
}

std::size_t CommonDataProvider::BarCount() { return BarsOf(cycle_).size(); }

void CommonDataProvider::SetAdjusted(bool on) {
  if (on == adjusted_) return;
  DropDerived();
  newsBuckets_.clear();
  transactionBuckets_.clear();
  adjusted_ = on;
  NotifyDataChanged();
}

template <class Buckets, class Items>
Buckets CommonDataProvider::BucketsOf(std::map<DataCycle, Buckets>& cache, const Items& items) {
  std::vector<double> times;
  ForEachSourceTime(cycle_, [&](double t) { times.push_back(t); });
  Buckets& buckets = cache[cycle_];
  for (const auto& [key, list] : items) {
    auto& entry = buckets[key];
    if (entry.empty()) entry = bucket_items(times, list, cycle_);
  }
  return buckets;
}

DataProvider::NewsBuckets CommonDataProvider::GetNews() { return BucketsOf(newsBuckets_, news_); }

void CommonDataProvider::SetNews(NewsItems items) {
  news_ = std::move(items);
  newsBuckets_.clear();
  NotifyDataChanged();
}

DataProvider::TransactionBuckets CommonDataProvider::GetTransactions() {
  return BucketsOf(transactionBuckets_, transactions_);
}

void CommonDataProvider::SetTransactions(TransactionItems items) {
  transactions_ = std::move(items);
  transactionBuckets_.clear();
  NotifyDataChanged();
}

void CommonDataProvider::SetFundamentalRows(const std::vector<FundamentalRow>& chart,
                                            const std::vector<FundamentalRow>& shares) {
  for (auto& row : fundamentalRows_) row.clear();
  const std::size_t n = std::min(chart.size(), shares.size());
  for (std::size_t k = 0; k < n; ++k) {
    const FundamentalRow& r = chart[k];
    fundamentalRows_[kFundamentalTime].push_back(r.time);
    fundamentalRows_[kEarnings].push_back(r.earnings);
    fundamentalRows_[kNetAssetValue].push_back(r.net_asset_value);
    fundamentalRows_[kNetTangibleAssets].push_back(r.net_tangible_assets);
    fundamentalRows_[kCashFlow].push_back(r.cash_flow);
    fundamentalRows_[kDividend].push_back(r.dividend);
    fundamentalRows_[kSharesOutstanding].push_back(shares[k].shares);
  }
}

void CommonDataProvider::LoadFundamentalData() {
  std::vector<FundamentalRow> chart;
  std::vector<FundamentalRow> shares;
  if (fundamentalLoader_) {
    fundamentalLoader_(GetText(kCode), chart, shares);
  } else {
    FundamentalDataService& service = FundamentalDataService::instance();
    const auto c = service.RequestChartData();
    const auto s = service.RequestSharesOutstanding();
    chart.assign(c.begin(), c.end());
    shares.assign(s.begin(), s.end());
  }
  SetFundamentalRows(chart, shares);
}

void CommonDataProvider::OnFundamentalDataArrived() {
  LoadFundamentalData();
  NotifyDataChanged();
}

void CommonDataProvider::ExtendFundamentalData() {
  if (fundamentalRows_[kFundamentalTime].empty()) return;
  for (int id = 0; id < kFundamentalTime; ++id) {
    auto& row = fundamentalRows_[id];
    row.push_back(row.empty() ? BarRecord::kNaN : row.back());
  }
  auto& time = fundamentalRows_[kFundamentalTime];
  time.push_back(time.back() + 1);
}

std::vector<double> CommonDataProvider::GetFundamentalSeries(int index) {
  if (index < 0 || index > kFundamentalTime) return {};
  const auto& rows = fundamentalRows_;
  const std::vector<double>& dates = rows[kFundamentalTime];
  if (dates.empty()) return {};
  fundamentalSeries_.clear();
  auto& out = fundamentalSeries_[cycle_];
  const std::size_t n = dates.size();
  auto append = [&](std::size_t r, double time) {
    for (int id = 0; id < kFundamentalTime; ++id) {
      out[id].push_back(r < rows[id].size() ? rows[id][r] : BarRecord::kNaN);
    }
    out[kFundamentalTime].push_back(time);
  };
  if (cycle_ < kOneDay) {
    std::size_t cursor = 0;
    bool ended = false;
    ForEachSourceTime(cycle_, [&](double t) {
      if (ended) return;
      const double day = std::trunc(t);
      std::size_t r = cursor;
      while (r < n && dates[r] != day) ++r;
      if (r == n) {
        ended = true;
        return;
      }
      cursor = r;
      append(r, cycle_.PeriodStart(cycle_.PeriodIndex(t)));
    });
  } else {
    std::int64_t current = 0;
    std::size_t last = n;  // the row whose values were kept last
    for (std::size_t r = 0; r < n; ++r) {
      const std::int64_t k = cycle_.PeriodIndex(dates[r]);
      if (k < current) continue;
      // A period is written once a later one begins; before the first row
      // there is none to write.
      if (k > current && current != 0 && last < n) append(last, cycle_.PeriodStart(current));
      current = k;
      last = r;
    }
    if (current != 0 && last < n) {
      bool all = true;
      for (int id = 0; id < kFundamentalTime; ++id) {
        all = all && last < rows[id].size() && is_number(rows[id][last]);
      }
      if (all) append(last, cycle_.PeriodStart(current));
    }
  }
  return out[index];
}
