#include "qv_orbisk/chart/data/orbisk_data_source.h"

#include <cmath>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/chart/data/formula_data_access.h"
#include "qv_orbisk/chart/data/history_format.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/error_box.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/user_privileges.h"

namespace {

constexpr int kAttemptsPerMode = 3;
constexpr DataCycle kOneDay{DAY, 1};

// A job of the downloaders: a failure is reported in its own box first; the
// callback runner's two boxes stand around it.
class ChartJob : public data_module::ThreadContextCallback::AsyncJobBase {
 public:
  explicit ChartJob(std::function<void()> body) : body_(std::move(body)) {}
  void run() override {
    try {
      body_();
    } catch (...) {
      data_module::show_error_box("Error", kChartJobErrorText);
    }
  }

 private:
  std::function<void()> body_;
};

void post_chart_job(const data_module::ThreadContextCallback& context, std::function<void()> body) {
  context.post(std::make_unique<ChartJob>(std::move(body)));
}

bool http_get(const std::string& url, std::string& body) {
  return chart_history::chart_http_get(url, body, {},
                                       "qvorbisk b" + std::to_string(CHttpSession::kBuildNumber));
}

}  // namespace

ChartDataServices ChartDataServices::Complete(ChartDataServices s, const MarketTimerImpl* timer) {
  if (!s.restrictedAccount) s.restrictedAccount = [] { return UserPrivileges::instance().HasPrivilege5(); };
  if (!s.marketBit2) s.marketBit2 = [](int m) { return UserPrivileges::instance().HasMarketBit2(m); };
  if (!s.marketBit4) s.marketBit4 = [](int m) { return UserPrivileges::instance().HasMarketBit4(m); };
  if (!s.mergePreTradeTiming) {
    s.mergePreTradeTiming = [] { return OptionManagerImpl::instance().IsMergePreTradeTiming(); };
  }
  if (!s.marriedDeals) {
    s.marriedDeals = [] { return OptionManagerImpl::instance().IsEnableMarriedDealDynamicChart(); };
  }
  if (!s.marketNow) {
    if (timer) {
      s.marketNow = [timer](int m) { return timer->GetMarketNow(m); };
    } else {
      s.marketNow = [](int m) { return MarketTimerImpl::MarketTimeAt(MarketTimerImpl::SystemNow(), m); };
    }
  }
  if (!s.instrument) {
    s.instrument = [](const std::string& code, double& unit, std::string& text) {
      const Instrument i = CDataMediator::instance().instrument_engine().get_instrument(code);
      unit = i.lot_unit < 1 ? 1 : i.lot_unit;
      text = i.short_name;
    };
  }
  if (!s.fetch) s.fetch = &http_get;
  if (!s.subscribe) {
    s.subscribe = [](const data_module::TimeSalesSubscription& key, TimeSalesMonitor& m) {
      return CDataMediator::instance().subscribe_time_sales(key, m);
    };
  }
  if (!s.unsubscribe) {
    s.unsubscribe = [](TimeSalesMonitor& m) { CDataMediator::instance().unsubscribe_time_sales(m); };
  }
  return s;
}

OrbiskDataSource::OrbiskDataSource(bool intradaySource, ChartDataServices services)
    : intradaySource_(intradaySource),
      services_(std::make_shared<const ChartDataServices>(
          ChartDataServices::Complete(std::move(services)))) {}

OrbiskDataSource::~OrbiskDataSource() {
  for (auto& [code, entry] : entries_) {
    if (entry.downloader) entry.downloader->Stop();
  }
  for (auto& downloader : retired_) downloader->Stop();
}

void OrbiskDataSource::PruneRetired() {
  std::erase_if(retired_, [](const std::shared_ptr<DataDownloader>& d) { return d->finished(); });
}

std::shared_ptr<OrbiskDataSource> make_orbisk_data_source(bool intradaySource,
                                                          ChartDataServices services) {
  install_formula_data_access();  // scripts that read other codes come through here
  return std::make_shared<OrbiskDataSource>(intradaySource, std::move(services));
}

int OrbiskDataSource::UseCount(const std::string& code) const {
  const auto it = entries_.find(code);
  return it == entries_.end() ? 0 : it->second.uses;
}

std::shared_ptr<OrbiskDataSource::DataDownloader> OrbiskDataSource::DownloaderOf(
    const std::string& code) const {
  const auto it = entries_.find(code);
  return it == entries_.end() ? nullptr : it->second.downloader;
}

std::shared_ptr<DataProvider> OrbiskDataSource::GetDataProvider(const std::string& code,
                                                                const DataCycle& cycle, int,
                                                                bool refresh) {
  auto self = shared_from_this();
  if (code.empty()) return make_common_data_provider(self, code);
  const bool intraday = cycle < kOneDay;
  // A restricted account sees no intraday history: an empty provider, and
  // nothing is asked of the portal.
  if ((intraday || intradaySource_) && services_->restrictedAccount()) {
    return make_common_data_provider(self, code);
  }
  const bool merge = services_->mergePreTradeTiming();
  const bool married = services_->marriedDeals();
  if (!refresh) {
    const auto it = entries_.find(code);
    if (it != entries_.end() && it->second.downloader &&
        it->second.downloader->merge_pre_trade_timing() == merge &&
        it->second.downloader->married_deals() == married) {
      ProviderEntry& entry = it->second;
      // Without married deals the live trades are subscribed afresh; a
      // download still running for the first chart goes on.
      if (!married) entry.downloader->Unregister();
      entry.downloader->set_intraday(intraday);
      ++entry.uses;
      entry.downloader->Register();
      return entry.provider;
    }
  }
  auto provider = make_common_data_provider(self, code);
  double unit = 1;
  std::string text;
  services_->instrument(code, unit, text);
  provider->SetText(DataProvider::kName, text);
  auto downloader = std::make_shared<DataDownloader>(code, merge, married, intraday || intradaySource_,
                                                     provider, context_, services_);
  ProviderEntry& entry = entries_[code];
  // The replaced downloader leaves the live trades; its download finishes for
  // the charts that still hold its provider, and it is let go once done.
  PruneRetired();
  if (entry.downloader) {
    entry.downloader->Unregister();
    retired_.push_back(std::move(entry.downloader));
  }
  entry = ProviderEntry{provider, downloader, 1};
  downloader->Start();
  return provider;
}

void OrbiskDataSource::ReleaseDataProvider(const std::shared_ptr<DataProvider>& provider, bool drop) {
  if (!provider) return;
  const std::string code = provider->GetText(DataProvider::kCode);
  if (code.empty()) return;
  const auto it = entries_.find(code);
  if (it == entries_.end() || it->second.provider.get() != provider.get()) return;
  if (--it->second.uses >= 1) return;
  it->second.downloader->Stop();
  it->second.provider->ClearDerivedSeries();
  // A failed download is not kept, so that the next request fetches again.
  if (it->second.downloader->failed() || drop) entries_.erase(it);
}

OrbiskDataSource::DataDownloader::DataDownloader(std::string code, bool mergePreTradeTiming,
                                                 bool marriedDeals, bool intraday,
                                                 std::shared_ptr<CommonDataProvider> provider,
                                                 data_module::ThreadContextCallback context,
                                                 std::shared_ptr<const ChartDataServices> services)
    : code_(std::move(code)),
      intraday_(intraday),
      mergePreTradeTiming_(mergePreTradeTiming),
      marriedDeals_(marriedDeals),
      provider_(std::move(provider)),
      context_(std::move(context)),
      services_(std::move(services)) {
  std::string text;
  services_->instrument(code_, unit_, text);
  if (!(unit_ >= 1)) unit_ = 1;
}

OrbiskDataSource::DataDownloader::~DataDownloader() {
  if (registered_) services_->unsubscribe(*this);
  activity_.RequestStop();
  activity_.WaitForEnd();
}

void OrbiskDataSource::DataDownloader::Start() {
  // The worker holds no reference of its own: the activity's end is waited
  // for when the downloader dies, so the worker never destroys it.
  activity_.body = [this] { Run(); };
  activity_.Start();
}

void OrbiskDataSource::DataDownloader::Stop() {
  activity_.RequestStop();
  Unregister();
}

void OrbiskDataSource::DataDownloader::Unregister() {
  if (registered_) services_->unsubscribe(*this);
  registered_ = false;
}

bool OrbiskDataSource::DataDownloader::WaitForWorker(std::chrono::milliseconds timeout) const {
  return activity_.WaitForEnd(timeout);
}

void OrbiskDataSource::DataDownloader::Register() {
  if (registered_) return;
  const data_module::TimeSalesSubscription key(code_, DataCycle{TICK, 1}, {}, {});
  registered_ = services_->subscribe(key, *this);
}

void OrbiskDataSource::DataDownloader::Run() {
  const bool intraday = intraday_.load();
  LoadHistory(intraday ? 1 : 0);
  LoadHistory(intraday ? 0 : 1);
  if (activity_.state() == AsyncActivity::kClosing) return;
  std::weak_ptr<DataDownloader> weak = weak_from_this();
  post_chart_job(context_, [weak] {
    if (auto self = weak.lock()) self->Register();
  });
}

void OrbiskDataSource::DataDownloader::LoadHistory(int mode) {
  std::vector<BarRecord> records;
  std::vector<TradeSessionPeriod> sessions;
  bool ok = false;
  for (int attempt = 0; attempt < kAttemptsPerMode && !ok; ++attempt) {
    if (activity_.state() == AsyncActivity::kClosing) {
      // Stopped half way: the history is incomplete, so the entry is not
      // kept for reuse.
      failed_.store(true);
      return;
    }
    ++attempts_;
    ok = FetchHistory(records, mode, sessions);
  }
  if (!ok) {
    failed_.store(true);
    return;
  }
  if (records.empty() && (mode != 1 || sessions.empty())) return;
  // The sessions travel with the records, so the provider is touched on its
  // own thread only.
  auto provider = provider_;
  auto shared = std::make_shared<std::pair<std::vector<BarRecord>, std::vector<TradeSessionPeriod>>>(
      std::move(records), std::move(sessions));
  const DataCycle cycle = mode == 0 ? kOneDay : DataCycle{TICK, 1};
  post_chart_job(context_, [provider, shared, cycle, mode] {
    if (mode == 1) provider->SetTradeSessions(std::move(shared->second));
    if (!shared->first.empty()) provider->AddBaseBars(cycle, shared->first);
  });
}

bool OrbiskDataSource::DataDownloader::FetchHistory(std::vector<BarRecord>& records, int mode,
                                                    std::vector<TradeSessionPeriod>& sessions) const {
  chart_history::RequestOptions options;
  options.mode = mode;
  options.mergePreTradeTiming = mergePreTradeTiming_;
  options.marriedDeals = marriedDeals_;
  const int market = static_cast<int>(qv::market_of_instrument(code_));
  options.marketBit2 = services_->marketBit2(market);
  options.marketBit4 = services_->marketBit4(market);
  options.marketNow = services_->marketNow(market);
  std::string body;
  std::string text;
  if (!services_->fetch(chart_history::build_history_url(code_, options), body)) return false;
  if (!chart_history::reply_to_text(body, text)) return false;
  // An attempt that fails adds nothing: the lists are kept for the next one.
  std::vector<BarRecord> parsed;
  std::vector<TradeSessionPeriod> parsedSessions;
  if (!chart_history::parse_history_text(text, unit_, parsed, parsedSessions)) return false;
  records.insert(records.end(), parsed.begin(), parsed.end());
  sessions.insert(sessions.end(), parsedSessions.begin(), parsedSessions.end());
  return true;
}

void OrbiskDataSource::DataDownloader::on_records(const_iterator first, const_iterator last,
                                                  int kind) {
  if (kind == 1 || kind == 2) return;
  if (kind == 3) {
    // A store that keeps a fixed number of trades moves on as trades come:
    // its oldest go, the newest arrive, in a complete set of about the size
    // applied. While the set still holds the newest trade applied, only the
    // trades after it are new; the ones that left the store still traded
    // today and stay in the bars (rebuilding the bars from the set would
    // shrink today's bar to the kept trades: its open, range and volume
    // wrong). The same set again changes nothing; a set without that trade
    // replaces what the provider has.
    const_iterator newer = first;
    if (liveApplied_ && lastAppliedId_) {
      for (auto it = last; it != first; --it) {
        if (std::prev(it)->id == *lastAppliedId_) {
          newer = it;
          break;
        }
      }
    }
    if (newer == last && first != last) return;
    if (newer != first) {
      first = newer;
    } else {
      liveApplied_ = false;
    }
  }
  const bool intraday = intraday_.load();
  std::vector<BarRecord> bars;
  try {
    bars.reserve(static_cast<std::size_t>(std::distance(first, last)));
    for (auto it = first; it != last; ++it) {
      const data_module::TimeSalesRecord& r = *it;
      BarRecord b;
      if (r.type == 3 && intraday && !marriedDeals_) continue;
      // A married deal adds volume to the day without moving its range, and
      // a trade without a price adds volume only: their prices stay unset,
      // which the bars skip.
      if (r.priced() && (r.type != 3 || intraday)) b.open = b.high = b.low = b.close = r.price;
      b.volume = r.volume;
      b.open_interest = r.open_interest;
      b.short_sell_volume = 0;
      std::int64_t time = r.time;
      if (intraday && mergePreTradeTiming_) {
        ole_date::Calendar c;
        if (ole_date::to_calendar(ole_date::from_time_t_utc(r.adjusted_time), c) && c.year > 1980) {
          time = r.adjusted_time;
        }
      }
      b.time = ole_date::from_time_t_utc(time);
      bars.push_back(b);
    }
  } catch (...) {
    return;  // the batch is dropped whole
  }
  if (!liveApplied_) {
    provider_->SetLiveTrades(bars);
    liveApplied_ = true;
  } else {
    provider_->AddLiveTrades(bars);
  }
  if (first != last) lastAppliedId_ = std::prev(last)->id;
}
