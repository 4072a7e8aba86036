/*
 * Downloads an instrument's fundamentals, parses the comma-separated replies and caches them as
 * one row per bar time. SetCounter and then LoadFor must come first, since a request without bar
 * times answers nothing. A request off the user-interface thread downloads in place; on that
 * thread it starts the background activity, which announces the rows to the provider later. The
 * mutex guards settings, counter, bar times and caches but is released around network calls, and a
 * generation number keeps late results of an earlier counter out.
 */
#include "qv_orbisk/chart/data/fundamental_data_service.h"

#include <cstdlib>

#include "kit/ui_dispatcher.h"
#include "qv_orbisk/chart/data/history_format.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/shell/redirect_links.h"

namespace {

constexpr int kSharesRedirectType = 40;  // "historical_share_data"
constexpr const char* kChartDataPath = "/fundamental/fundamental_chart_data?counter=";
constexpr const char* kSharesKind = "shares_outstanding_normalised";

// Also false when there is no dispatcher, in which case Request downloads in the calling thread.
bool on_ui_thread() {
  const auto main = kit::UiDispatcher::Main();
  return main && main->IsOwnerThread();
}


std::string trimmed(const std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t b = s.find_first_not_of(blanks);
  // A string of blanks only stops here; substr would throw for a start of npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Empty fields are kept because the parsers check the exact count: "a,,b" gives three fields, "a,"
// gives two and an empty line gives one.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The lines after the first that end with a line feed, trimmed.
std::vector<std::string> reply_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = text.find('\n');
  if (start == std::string::npos) return lines;
  ++start;
  // "head\n1\n2" yields only "1", as the 2 has no line feed after it. Blank lines come through as
  // empty strings and are dropped later by the field count.
  for (std::size_t end = text.find('\n', start); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    lines.push_back(trimmed(text.substr(start, end - start)));
  }
  return lines;
}

// Eight digits, year, month, day; fewer than six characters is no date at all.
bool date_of(const std::string& field, double& time) {
  // The result only says whether the field is long enough to be read as a date; an impossible date
  // still returns true, with time left at -1.
  if (field.size() < 6) return false;
  auto number = [&](std::size_t from, std::size_t count) {
    // A part beyond the end of the field reads as -1: "202401" has no day, fails the range check
    // and leaves time at -1.
    if (from >= field.size()) return -1;
    return std::atoi(field.substr(from, count).c_str());
  };
  ole_date::Calendar c;
  c.year = number(0, 4);
  c.month = number(4, 2);
  c.day = number(6, 2);
  c.hour = c.minute = c.second = 0;
  time = -1;
  if (c.year < 100 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1) return true;
  ole_date::Calendar check;
  const double t = ole_date::from_calendar(c);
  // Converting back catches days the month does not have: for "20240230" day 30 cannot come back,
  // so time stays -1.
  if (ole_date::to_calendar(t, check) && check.day == c.day) time = t;
  return true;
}

}  // namespace

FundamentalDataService& FundamentalDataService::instance() {
  static FundamentalDataService service;
  return service;
}

// The background body uses this object through its captured this, so the worker must have ended
// before the members are destroyed.
FundamentalDataService::~FundamentalDataService() {
  download_.RequestStop();
  download_.WaitForEnd();
}

void FundamentalDataService::Configure(Settings settings) {
  std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
}

void FundamentalDataService::SetCounter(const std::string& code, bool refresh) {
  std::lock_guard lock(mutex_);
  if (code == counter_ && !refresh) return;
  counter_ = code;
  // A download under way took the old number with it, so Store will discard its result.
  ++generation_;
  barTimes_.clear();
  shares_.clear();
  chart_.clear();
}

void FundamentalDataService::LoadFor(const std::vector<double>& barTimes,
                                     const std::shared_ptr<DataProvider>& provider) {
  std::shared_ptr<FundamentalRowsReceiver> common;
  {
    std::lock_guard lock(mutex_);
    barTimes_ = barTimes;
    if (barTimes.empty()) return;
    provider_ = std::dynamic_pointer_cast<FundamentalRowsReceiver>(provider);
    common = provider_;
  }
  // Called after the lock is released: mutex_ is not recursive, and a provider that requests its
  // rows from inside this call would otherwise block on itself.
  if (common) common->LoadFundamentalData();
}

// HttpGet calls this with mutex_ held, so it must not lock again.
bool FundamentalDataService::TokenGoesTo(const std::string& url) const {
  const std::string& base = settings_.baseUrl;
  if (base.rfind("https://", 0) != 0) return false;
  // The added slash makes the match end at a path boundary: a base ending in "/v3" does not match
  // an address that goes on with "/v3x/".
  return url.rfind(base + "/", 0) == 0;
}

std::string FundamentalDataService::HttpGet(const std::string& url) const {
  Settings settings;
  bool withToken;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the token and fetch callbacks run without the lock; the token decision is
    // made in the same locked block and so fits these settings.
    settings = settings_;
    withToken = TokenGoesTo(url);
  }
  const std::string token = withToken && settings.token ? settings.token() : std::string();
  std::string body;
  const bool ok = settings.fetch ? settings.fetch(url, token, body)
                                : chart_history::chart_http_get(url, body, token);
  std::string text;
  // A failed request and an unreadable reply both become an empty string, which Download takes as
  // failure.
  if (!ok || !chart_history::reply_to_text(body, text)) return {};
  return text;
}

std::vector<FundamentalRow> FundamentalDataService::ParseChartReply(const std::string& text) {
  std::vector<FundamentalRow> rows;
  for (const std::string& line : reply_lines(text)) {
    const std::vector<std::string> f = fields_of(line);
    FundamentalRow row;
    // Exactly seven fields are needed; the second is not read. A number field that is empty or not
    // numeric becomes 0 through atof.
    if (f.size() != 7 || !date_of(f[0], row.time)) continue;
    row.earnings = std::atof(f[2].c_str());
    row.net_asset_value = std::atof(f[3].c_str());
    row.net_tangible_assets = std::atof(f[4].c_str());
    row.cash_flow = std::atof(f[5].c_str());
    row.dividend = std::atof(f[6].c_str());
    rows.push_back(row);
  }
  return rows;
}

std::vector<FundamentalRow> FundamentalDataService::ParseSharesReply(const std::string& text) {
  std::vector<FundamentalRow> rows;
  for (const std::string& line : reply_lines(text)) {
    const std::vector<std::string> f = fields_of(line);
    FundamentalRow row;
    // Four fields are needed, and rows of another kind than kSharesKind are skipped.
    if (f.size() != 4 || f[2] != kSharesKind || !date_of(f[0], row.time)) continue;
    row.shares = std::atof(f[3].c_str());
    rows.push_back(row);
  }
  return rows;
}

// The index only moves forward, so rows and bar times must both ascend. With rows dated 10 and 20,
// bars 5, 12 and 25 get the default row, the row of 10 and the row of 20.
std::deque<FundamentalRow> FundamentalDataService::AlignChartRows(
    const std::vector<FundamentalRow>& rows, const std::vector<double>& barTimes) {
  std::deque<FundamentalRow> out;
  std::size_t i = 0;
  FundamentalRow current;
  for (const double t : barTimes) {
    if (i < rows.size() && t >= rows[i].time) {
      while (i < rows.size() && rows[i].time <= t) ++i;
      current = rows[i - 1];
    }
    FundamentalRow row = current;
    row.time = t;
    // The chart reply carries no share count, so this column is marked as having no value.
    row.shares = BarRecord::kNaN;
    out.push_back(row);
  }
  return out;
}

std::deque<FundamentalRow> FundamentalDataService::AlignSharesRows(
    const std::vector<FundamentalRow>& rows, const std::vector<double>& barTimes) {
  std::deque<FundamentalRow> out;
  std::size_t i = 0;
  double count = BarRecord::kNaN;
  for (const double t : barTimes) {
    // Moves on by at most one row per bar: with counts 100 and 200 dated 10 and 11, bars 12 and 13
    // get 100 and then 200, where AlignChartRows would take the later row at once.
    if (i < rows.size() && t >= rows[i].time) count = rows[i++].shares;
    FundamentalRow row;
    row.time = t;
    row.shares = count;
    out.push_back(row);
  }
  return out;
}

FundamentalDataService::Downloaded FundamentalDataService::Download(const std::string& counter,
                                                                    bool chart, bool shares) const {
  Downloaded d;
  std::string base;
  {
    std::lock_guard lock(mutex_);
    base = settings_.baseUrl;
  }
  if (chart) {
    // The code is one query value: "A&B.SI" must not end it.
    const std::string text = HttpGet(base + kChartDataPath + url_escape(counter, true));
    // Success is judged by the text, not by the rows: a reply with a heading alone counts as
    // arrived and is cached as rows without values.
    d.chartOk = !text.empty();
    d.chart = ParseChartReply(text);
  }
  if (shares) {
    const std::string text = HttpGet(build_redirect_url(kSharesRedirectType, counter, false));
    d.sharesOk = !text.empty();
    d.shares = ParseSharesReply(text);
  }
  return d;
}

void FundamentalDataService::Store(const std::string& counter, std::uint64_t generation,
                                   const Downloaded& d) {
  std::lock_guard lock(mutex_);
  // If SetCounter moved the generation from 3 to 4 during the download, the result of 3 ends here;
  // the number also catches a refresh of the same code.
  if (generation != generation_ || counter != counter_) return;
  // A failed download is not kept: the next request tries again.
  if (d.chartOk && chart_.empty()) chart_ = AlignChartRows(d.chart, barTimes_);
  // Aligned rows number one per bar, so an empty cache means nothing was stored yet, and whichever
  // of two parallel downloads stores first is kept.
  if (d.sharesOk && shares_.empty()) shares_ = AlignSharesRows(d.shares, barTimes_);
}

std::deque<FundamentalRow> FundamentalDataService::RequestChartData() { return Request(true); }

std::deque<FundamentalRow> FundamentalDataService::RequestSharesOutstanding() {
  return Request(false);
}

std::deque<FundamentalRow> FundamentalDataService::Request(bool chart) {
  std::unique_lock lock(mutex_);
  // Refers to the member itself, so it may be read only under the lock; each return copies it
  // before the lock is released.
  std::deque<FundamentalRow>& rows = chart ? chart_ : shares_;
  if (!rows.empty() || barTimes_.empty()) return rows;
  if (on_ui_thread()) {
    lock.unlock();
    StartBackground();
    return {};
  }
  const std::string counter = counter_;
  const std::uint64_t generation = generation_;
  lock.unlock();
  // Afterwards rows can still be empty, if the download failed or the counter changed meanwhile.
  Store(counter, generation, Download(counter, chart, !chart));
  lock.lock();
  return rows;
}

void FundamentalDataService::StartBackground() {
  if (download_.state() != AsyncActivity::kIdle) return;  // one at a time; it serves this too
  download_.body = [this] {
    // Another round is needed only when the counter changed during the download; each round reads
    // the counter, generation and missing caches afresh.
    for (;;) {
      std::string counter;
      std::uint64_t generation;
      bool chart, shares;
      std::weak_ptr<FundamentalRowsReceiver> provider;
      {
        std::lock_guard lock(mutex_);
        chart = chart_.empty();
        shares = shares_.empty();
        // Also ends the work after a SetCounter that no LoadFor has followed, as there are no bars
        // to align to.
        if ((!chart && !shares) || barTimes_.empty()) return;
        counter = counter_;
        generation = generation_;
        provider = provider_;
      }
      const Downloaded d = Download(counter, chart, shares);
      Store(counter, generation, d);
      if (download_.state() == AsyncActivity::kClosing) return;
      {
        std::lock_guard lock(mutex_);
        if (generation != generation_) continue;  // the counter moved on meanwhile
      }
      // Only what arrived is announced, so a failure does not start a loop.
      if ((d.chartOk || d.sharesOk) && !provider.expired()) {
        if (auto main = kit::UiDispatcher::Main()) {
          // Captures only the weak pointer: the queued job neither keeps the provider alive nor
          // touches this service, and does nothing if the provider is gone by then.
          main->Post([provider] {
            if (auto p = provider.lock()) p->OnFundamentalDataArrived();
          });
        }
      }
      return;
    }
  };
  download_.Start();
}

bool FundamentalDataService::WaitForDownload(std::chrono::milliseconds timeout) const {
  return download_.WaitForEnd(timeout);
}
