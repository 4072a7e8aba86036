/*
 * Fills the server's reference tables with a small starting set and then moves them on step by
 * step. add_reference_tables declares the domains and must come first; after that each feed step
 * writes rows computed from a step counter, so the figures of a given step repeat from run to run
 * and only the stamps follow the clock. Rows are stored by key, so a summary or offer is
 * overwritten in place, while new deals get rising ids. A thread can drive the steps; its mutex
 * guards the stop flag and the held announcement, not the step counter or the hooks.
 */
#include "peers/data_server/reference_feed.h"

#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>

#include "peers/data_server/data_server.h"
#include "peers/data_server/market_scope.h"

namespace peers {
namespace {

// Field numbers of the rows below. kMarketID, kDateTime, kObjectID, kInstCode and kIdentity also
// serve as table keys in add_reference_tables, so changing one of them changes which row an upsert
// replaces.
constexpr int kMarketID = 9;
constexpr int kDateTime = 18;
constexpr int kTagList = 19;
constexpr int kObjectID = 20;
constexpr int kObjectDesc = 21;
constexpr int kInstCode = 30;
constexpr int kTradePrice = 41;
constexpr int kLastDoneVolume = 42;
constexpr int kTimeSalesType = 43;
constexpr int kIdentity = 101;
constexpr int kHeadline = 102;
constexpr int kBody = 103;
constexpr int kName = 104;
constexpr int kContent = 105;
constexpr int kPrivilege = 109;
constexpr int kTotalGainers = 110;
constexpr int kTotalLosers = 111;
constexpr int kTotalUnchanges = 112;
constexpr int kTotalMarketVolume = 113;
constexpr int kTotalMarketValue = 114;
constexpr int kAutoVolumnOffer = 125;
constexpr int kAutoVolumnDone = 126;
constexpr int kManualVolumnOffer = 127;
constexpr int kManualVolumnDone = 128;
constexpr int kExchangeRate = 149;
constexpr int kUserID = 209;

// The markets whose summaries move: Singapore, Malaysia, Hong Kong.
constexpr long long kSummaryMarkets[] = {0, 1, 2};

// Gainers and losers mirror each other around one wave of 0 to 49, so they always add up to 250,
// while volume and value rise with every step. Step 1 of market 2 has the wave (7 + 26) % 50 = 33,
// which gives 133 gainers, 117 losers, 83 unchanged and a volume of 1202500.
DataRow summary_row(long long market, std::int64_t step, const std::string& stamp) {
  const long long wave = (step * 7 + market * 13) % 50;
  return {{kMarketID, market},
          {kTotalGainers, 100 + wave},
          {kTotalLosers, 150 - wave},
          {kTotalUnchanges, 80 + (step + market) % 20},
          {kTotalMarketVolume, 1000000 + step * 2500 + market * 100000},
          {kTotalMarketValue, 50000000 + step * 125000 + market * 1000000},
          {kDateTime, stamp}};
}

// The Malaysian market's direct deals and buying-in offers: deals of every
// direct-business type (10 to 13) with their remarks, and offers of every
// kind, among them some done only and one with nothing left (which the
// terminal never shows).
constexpr const char* kDealRemarks[] = {"Married deal", "Crossing", "Off-market transfer",
                                        "Block trade", ""};
// Deals and offers share these instruments: numbers 0 to 7 become MY0002.MY to MY0009.MY in
// activity_code.
constexpr std::size_t kActivityCodes = 8;
// Deals kept: the oldest leaves when a new one arrives past this.
constexpr long long kDealsKept = 400;
// Generated deals count up from here. The two fixed deals of add_reference_tables have ids 1 and
// 2, below this range, so trimming old deals never reaches them.
constexpr long long kFirstActivityDeal = 1000;

std::string activity_code(std::size_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "MY%04zu.MY", n + 2);
  return text;
}

// Everything but the stamp follows from the id, which must not be below kFirstActivityDeal, or the
// remark index would turn negative. Id 1013 has n = 13: code MY0007.MY, type 11, price 1.65,
// volume 140000 and the remark "Block trade".
DataRow activity_deal(long long id, const std::string& stamp) {
  const long long n = id - kFirstActivityDeal;
  return {{kObjectID, id},
          {kInstCode, activity_code(static_cast<std::size_t>(n) % kActivityCodes)},
          {kTimeSalesType, 10 + n % 4},
          {kTradePrice, 1.0 + static_cast<double>(n % 37) * 0.05},
          {kLastDoneVolume, 10000LL * (1 + n % 25)},
          {kDateTime, stamp},
          {kObjectDesc, std::string(kDealRemarks[n % std::size(kDealRemarks)])}};
}

// The wave runs from 0 to 9 and is shifted by 3 for each instrument, so that the offers differ at
// the same step. At step 0 instrument 4 has the wave 12 % 10 = 2: 15000 offered and 2000 done
// automatically, 4000 offered and 1000 done manually.
DataRow activity_offer(std::size_t n, std::int64_t step, const std::string& stamp) {
  const long long wave = (step + static_cast<long long>(n) * 3) % 10;
  long long auto_offer = 5000 * (1 + wave), auto_done = 1000 * wave, manual_offer = 2000 * wave,
            manual_done = 500 * wave;
  if (n == 1) auto_offer = manual_offer = 0;  // done only: offers-only hides it
  if (n == 2) auto_offer = auto_done = manual_offer = manual_done = 0;  // never shown
  return {{kInstCode, activity_code(n)},
          {kTradePrice, 0.5 + static_cast<double>(n) * 0.25},
          {kAutoVolumnOffer, auto_offer},
          {kAutoVolumnDone, auto_done},
          {kManualVolumnOffer, manual_offer},
          {kManualVolumnDone, manual_done},
          {kDateTime, stamp}};
}

}  // namespace

void add_market_activity(DataServer& server, const std::string& stamp) {
  // Twelve deals run three times through the four types and use each of the five remarks at least
  // twice.
  for (long long id = kFirstActivityDeal; id < kFirstActivityDeal + 12; ++id)
    server.upsert_record(reference_domain::DirectDeals, activity_deal(id, stamp));
  for (std::size_t n = 0; n < kActivityCodes; ++n)
    server.upsert_record(reference_domain::BuyInMarket, activity_offer(n, 0, stamp));
}

void step_market_activity(DataServer& server, std::int64_t step, const std::string& stamp) {
  // A new deal every third step; one offer moves every step.
  if (step % 3 == 0) {
    // The twelve starting deals end at id 1011, so the new ids continue above them: step 3 adds
    // 1013 and step 6 adds 1014.
    const long long id = kFirstActivityDeal + 12 + step / 3;
    server.upsert_record(reference_domain::DirectDeals, activity_deal(id, stamp));
    // The id 400 below the new one leaves, once that is a generated deal. This first happens at
    // step 1164, where deal 1400 arrives and deal 1000 goes.
    if (id - kDealsKept >= kFirstActivityDeal)
      server.remove_record(reference_domain::DirectDeals, id - kDealsKept);
  }
  // The instruments take turns, so each offer is rewritten every eighth step.
  const std::size_t n = static_cast<std::size_t>(step) % kActivityCodes;
  server.upsert_record(reference_domain::BuyInMarket, activity_offer(n, step, stamp));
}

std::string market_time_stamp(std::int64_t utc_seconds) {
  const std::time_t t = static_cast<std::time_t>(utc_seconds);
  std::tm wall{};
  // gmtime_r fills the caller's own struct, so the feed's thread and others can format times at
  // once. It returns null when the year does not fit, and the epoch then stands in, still as 14
  // digits.
  if (!gmtime_r(&t, &wall)) return "19700101000000";
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &wall);
  return text;
}

void push_announcement(DataServer& server, const AnnouncementPush& announcement) {
  // The id is the key, so pushing an id again replaces its row.
  server.upsert_record(reference_domain::Announcement, {{kObjectID, announcement.id},
                                                        {kUserID, announcement.user},
                                                        {kHeadline, announcement.headline},
                                                        {kBody, announcement.body},
                                                        {kPrivilege, announcement.privilege},
                                                        {kContent, announcement.content}});
}

AnnouncementPush demo_announcement() {
  // The values follow the member order of AnnouncementPush, so the empty text is the content and
  // 11 the privilege. Id 2 keeps it from replacing the welcome announcement, which has id 1.
  return {2, 0, "Demo market: trading hours over the holidays",
          "On the eves of Christmas and New Year the demo market closes at 12:30. Orders "
          "left in the market at the close expire; good-till-date orders carry over.",
          "", 11};
}

void add_reference_tables(DataServer& server) {
  // The second argument is the field that identifies a row. Each domain is declared here before
  // any row goes into it.
  server.define_domain(reference_domain::MarketSummary, kMarketID);
  server.define_domain(reference_domain::DirectDeals, kObjectID);
  server.define_domain(reference_domain::BuyInMarket, kInstCode);
  server.define_domain(reference_domain::ExchangeRate, kIdentity);
  server.define_domain(reference_domain::MarketTimeStamp, kDateTime);
  server.define_domain(reference_domain::Announcement, kObjectID);

  const std::string stamp = market_time_stamp(std::time(nullptr));
  // Step 0 is the starting state; the feed counts from 1, so its first step already changes every
  // volume.
  for (const long long market : kSummaryMarkets) {
    server.upsert_record(reference_domain::MarketSummary, summary_row(market, 0, stamp));
  }
  // Numbers are written as long long and texts as std::string, because readers take the values out
  // with std::get, which throws for any other type.
  server.upsert_record(reference_domain::DirectDeals, {{kObjectID, 1LL},
                                                       {kInstCode, std::string("SI0001.SI")},
                                                       {kTimeSalesType, 0LL},
                                                       {kTradePrice, 1.25},
                                                       {kLastDoneVolume, 50000LL},
                                                       {kDateTime, stamp},
                                                       {kObjectDesc, std::string("Married deal")}});
  server.upsert_record(reference_domain::DirectDeals,
                       {{kObjectID, 2LL},
                        {kInstCode, std::string("MY0002.MY")},
                        {kTimeSalesType, 1LL},
                        {kTradePrice, 3.4},
                        {kLastDoneVolume, 1200LL},
                        {kDateTime, stamp},
                        {kObjectDesc, std::string("Direct business")}});
  server.upsert_record(reference_domain::BuyInMarket, {{kInstCode, std::string("MY0003.MY")},
                                                       {kTradePrice, 0.85},
                                                       {kAutoVolumnOffer, 5000LL},
                                                       {kAutoVolumnDone, 2000LL},
                                                       {kManualVolumnOffer, 1000LL},
                                                       {kManualVolumnDone, 0LL},
                                                       {kDateTime, stamp}});
  // Keyed by the currency's suffix letter, the letter of its market; the
  // rate is the value of one unit in Singapore dollars.
  struct Rate {
    const char* letter;
    const char* code;
    double rate;
  };
  // With these rates 100 MYR are worth 29 SGD.
  const Rate rates[] = {{"S", "SGD", 1.0}, {"U", "USD", 1.34}, {"M", "MYR", 0.29},
                        {"H", "HKD", 0.17}};
  for (const auto& [letter, code, rate] : rates) {
    server.upsert_record(reference_domain::ExchangeRate, {{kIdentity, std::string(letter)},
                                                          {kName, std::string(code)},
                                                          {kExchangeRate, rate},
                                                          {kTagList, std::string("1")}});
  }
  push_announcement(server, {1, 0, "Welcome", "Market data of the demo server", "", 0});
  server.upsert_record(reference_domain::MarketTimeStamp, {{kDateTime, stamp}});
  add_market_activity(server, stamp);
}

// Only a reference to the server is kept, so the server must outlive the feed.
ReferenceFeed::ReferenceFeed(DataServer& server, std::chrono::milliseconds period)
    : server_(server), period_(period) {}

// The thread uses this object, and destroying a std::thread that is still joinable would end the
// program, so it is joined first.
ReferenceFeed::~ReferenceFeed() { stop(); }

void ReferenceFeed::start() {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    // wait_for returns the value of stopping_: false after a full period, which runs a step, and
    // true once stop() was called, which ends the loop. The wait begins anew after each step, so
    // the time between steps is the period plus the step's own duration.
    while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
      // step() locks the same mutex, which is not recursive, so holding it here would deadlock.
      lock.unlock();
      step(std::time(nullptr));
      lock.lock();
    }
  });
}

void ReferenceFeed::stop() {
  {
    // Setting the flag under the mutex keeps the thread from missing the wake-up between testing
    // the flag and going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The lock is released by now, since the thread needs it to leave its wait. A step in progress
  // is finished first. A step hook must not call stop(), as the feed's thread would then join
  // itself.
  if (thread_.joinable()) thread_.join();
}

void ReferenceFeed::push_after_subscription(AnnouncementPush announcement) {
  std::lock_guard lock(mutex_);
  // There is one slot: a later announcement replaces one that is still held.
  pending_ = std::move(announcement);
}

void ReferenceFeed::step(std::int64_t utc_seconds) {
  const std::string stamp = market_time_stamp(utc_seconds);
  // The counter is changed without the mutex, so step() may be called directly only while the
  // thread is not running.
  ++steps_;
  std::optional<AnnouncementPush> push;
  {
    std::lock_guard lock(mutex_);
    // The swap empties pending_, so the announcement goes out once; without a subscriber it stays
    // for a later step. The push itself happens after the lock is released.
    if (pending_ && server_.subscription_count(reference_domain::Announcement) > 0)
      push.swap(pending_);
  }
  if (push) push_announcement(server_, *push);
  // The stamp is the domain's key: the old one leaves, the new one arrives.
  for (const DataRow& row : server_.records(reference_domain::MarketTimeStamp)) {
    // The stamp row has a single field, the key, so its front value is what identifies the row to
    // remove.
    if (!row.empty()) server_.remove_record(reference_domain::MarketTimeStamp, row.front().second);
  }
  server_.upsert_record(reference_domain::MarketTimeStamp, {{kDateTime, stamp}});
  for (const long long market : kSummaryMarkets) {
    server_.upsert_record(reference_domain::MarketSummary, summary_row(market, steps_, stamp));
  }
  step_market_activity(server_, steps_, stamp);
  // Hooks run last, when the tables already carry this step's stamp.
  for (const StepHook& hook : hooks_) hook(steps_, stamp);
}

}  // namespace peers
