/*
 * Fills a data server with a made-up market and then moves it one trade at a time. populate()
 * defines the domains, adds the instruments and replays index and morning trades at past times;
 * start() then runs step() on a thread of its own until stop(). A step picks one instrument,
 * changes its price and volume, and publishes the trade, the movements, the book and the quote, in
 * an order that matters because the quote repeats the book's first level. Trades, movements and
 * news items draw their ids from one counter. The mutex guards only the stop flag, so instruments
 * are to be added before start().
 */
#include "peers/data_server/market_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <tuple>

#include "lib_qv_protocol/base/market.h"
#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"
#include "peers/data_server/instrument_lists.h"
#include "peers/data_server/reference_feed.h"

namespace peers {

namespace {

// The currency its instruments are quoted in; "CUR" (no known currency)
// where the demo has no rate for the market's currency.
const char* market_currency(int market) {
  switch (market) {
    case qv::SI:
      return "SGD";
    case qv::MY:
      return "MYR";
    case qv::HK:
      return "HKD";
    default:
      return "CUR";
  }
}

constexpr int kInstruments = 0;
constexpr int kDepth = 3;
constexpr int kDetails = 4;
constexpr int kNews = 6;
constexpr int kTimeSales = 7;
constexpr int kQuoteMovement = 14;
constexpr int kStockList = 16;

// The fields the domains are keyed on: the code where an instrument has one record, the object id
// where it has many, and the identity for news items.
constexpr int kObjectId = 20;
constexpr int kCode = 30;
constexpr int kIdentity = 101;

const char* const kNames[] = {"ALPHA",  "BRAVO",  "CEDAR",  "DELTA",   "EMBER",  "FALCON", "GARNET",
                              "HARBOR", "IVORY",  "JADE",   "KESTREL", "LOTUS",  "MAPLE",  "NOVA",
                              "ONYX",   "PEARL",  "QUARTZ", "RAVEN",   "SUMMIT", "TIMBER", "UNITY",
                              "VERTEX", "WILLOW", "XENON",  "YARROW",  "ZENITH"};
// Singapore's first stocks after its indices are named as the instrument
// search is tried with: names that share their starts (an exact match, a
// longer one, one holding it further in) and names with pattern characters.
const char* const kSingaporeSearchNames[] = {"D05", "D05X", "ZD05", "S.P",
                                             "SXP", "C(1)", "UOB",  "UOB-W"};
// Singapore's indices, by index family (field 39), which its index lists
// select on.
struct IndexName {
  const char* name;
  const char* family;
};
const IndexName kSingaporeIndices[] = {{"MARKET INDEX", "FTSE"},    {"MID CAP INDEX", "FTSE"},
                                       {"SMALL CAP INDEX", "FTSE"}, {"ASIA 50 INDEX", "ICE_SGX"},
                                       {"REIT INDEX", "ICE_SGX"},   {"TECH INDEX", "ICE_SGX"}};
// Picked by n modulo 9, so instruments 3 to 7 of each nine carry a status remark and the other
// four an empty one.
const char* const kStatuses[] = {"", "", "", "CD", "XD", "CB", "XR", "CE", ""};
const char* const kHeadlines[] = {
    "Quarterly results &amp; outlook", "Board changes announced", "Dividend declared",
    "Share buy-back update",           "Trading halt lifted",     "New contract won"};

// The news sources and the key each one's items carry.
struct NewsSource {
  // Sent in field 104.
  const char* label;
  // Sent in field 106; several sources share a key, so the key alone does not tell them apart.
  const char* key;
};
constexpr NewsSource kNewsSources[] = {
    {"SGXNet", "SGX"},          {"Business Times Breaking News", "BTO_S"},
    {"Business Times", "ANN"},  {"Straits Times", "ANN"},
    {"Quorvex Express", "QVX"}, {"Trading Central", "ANN"},
    {"ACN Newswire", "ANN"},    {"Bursa Link", "BursaAnn"},
};

// Rounds to the nearest multiple of the tick, halves away from zero: 6.237 at 0.01 is 623.7 ticks,
// so 624, so 6.24. The tick must not be 0.
double round_to(double value, double tick) { return std::round(value / tick) * tick; }

// The price step of an instrument at a price.
double tick_for(const std::string& type, double price) {
  // The type is tested before the price, so a forex rate of 1.2 steps by 0.0001 and not by 0.01.
  // The prices are tested from the top down and the first match wins: 1500 steps by 1, 120 by 0.1,
  // 6 by 0.01 and 0.6 by 0.005.
  if (type == "X") return 0.0001;
  if (price >= 1000) return 1;
  if (price >= 100) return 0.1;
  if (price >= 1) return 0.01;
  return 0.005;
}

// A wire time stamp of midnight on a day `months` months after the current
// month's (day 1 for a contract month).
std::string month_stamp(int months, int day) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // Counted from 0 and allowed to pass 11, the excess becoming years below: November (10) plus 3
  // gives 13, which is one year on and month 13 % 12 + 1 = 2, February.
  const int month = utc.tm_mon + months;
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d000000", 1900 + utc.tm_year + month / 12,
                month % 12 + 1, day);
  return text;
}

// The expiry of a named contract from its month letter and year digit
// ("FKLIH7": March 2027); the first leg of a spread, the front month of a
// continuous contract ("FKLI-CC": none of its own, so the family's first).
std::pair<std::string, std::string> named_contract_dates(const std::string& contract) {
  static const std::string kLetters = "FGHJKMNQUVXZ";
  // Starts after the four letters of the family, which may themselves be month letters, and stops
  // one short of the end because the year digit is read at i + 1. In "FKLIH7-FKLIM7" the H7 at
  // position 4 returns at once, so the second leg is not looked at.
  for (std::size_t i = 4; i + 1 < contract.size(); ++i) {
    const std::size_t month = kLetters.find(contract[i]);
    const char year = contract[i + 1];
    if (month == std::string::npos || year < '0' || year > '9') continue;
    char expiry[32], first[32];
    // One digit stands for the years 2020 to 2029 only, so 7 gives 2027.
    const int y = 2020 + (year - '0');
    const int m = static_cast<int>(month) + 1;
    std::snprintf(expiry, sizeof expiry, "%04d%02d28000000", y, m);
    std::snprintf(first, sizeof first, "%04d%02d01000000", y, m);
    return {expiry, first};
  }
  return {"20270328000000", "20270301000000"};
}

}  // namespace

// Both parts count: a world-market instrument of type "X" has the forex tick but is published
// under the ordinary price fields.
bool GeneratedInstrument::forex() const { return market == qv::MD && type == "X"; }

// populate() adds the markets in this order from one random sequence, so moving an entry changes
// the prices and books generated for those after it, even with the same seed.
const std::vector<int>& MarketGenerator::markets() {
  static const std::vector<int> all{qv::SI, qv::MY, qv::HK, qv::WLD, qv::WLD_INDX, qv::MD, qv::SD,
                                    qv::BK, qv::JK, qv::AX, qv::NQ,  qv::NY,       qv::NM};
  return all;
}

// Index trades have a random sequence of their own, so the length of the index history does not
// alter the other instruments' moves. The limits of 0 are raised to 1 because shape_book() reads
// the book's first level and trade_index() takes an empty list of trade ids to mean that nothing
// has traded yet.
MarketGenerator::MarketGenerator(DataServer& server, MarketGeneratorOptions options)
    : server_(server), options_(options), random_(options.seed), index_random_(options.seed) {
  if (options_.depth_levels == 0) options_.depth_levels = 1;
  if (options_.trades_kept_per_instrument == 0) options_.trades_kept_per_instrument = 1;
  if (options_.news_kept == 0) options_.news_kept = 1;
}

// The thread must be joined before the members it uses go away; destroying a std::thread that is
// still joinable would end the program.
MarketGenerator::~MarketGenerator() { stop(); }

// While populate() replays the morning, played_at_ holds the replayed second and stamps that
// step's trades, quotes and news; 0 means the present time.
std::string MarketGenerator::time_text() const {
  return time_text(played_at_ != 0 ? played_at_ : std::time(nullptr));
}

std::string MarketGenerator::time_text(std::time_t now) { return market_time_stamp(now); }

struct MarketGenerator::NamedContract {
  const char* contract;    // "FKLIH7"
  const char* short_name;  // "FKLI 0327"
  const char* family;      // "FKLI"
  double base;             // the price it trades about
};

// Nearly everything follows from n by remainders, so each property recurs on its own cycle and the
// combinations vary; only the previous close, the auction and the book are drawn at random. A
// contract, when given, replaces the code, family, type, names and dates that n would give. The
// domains must be defined first, as this publishes the instrument at once.
void MarketGenerator::add_instrument(int market, std::size_t n, const NamedContract* contract) {
  GeneratedInstrument g;
  g.market = market;
  const std::string market_code = qv::market_code(static_cast<qv::Market>(market));
  g.code = generated_instrument_code(market_code, n);
  // Singapore's main index carries the code the market summary and the
  // toolbar's index chart ask for.
  if (market == qv::SI && n == 0) g.code = "STI.SI";
  std::uniform_real_distribution<double> spread(0.5, 1.5);
  double base = 5;
  if (market == qv::MD) {
    // Futures, options and forex.
    static const char* const families[] = {"FKLI", "FCPO", "OKLI", "MFCM"};
    // Remainders 0 to 3 give FKLI and FCPO futures, OKLI options and MFCM forex, so the type below
    // must keep step with this table.
    g.family = families[n % 4];
    g.type = n % 4 == 3 ? "X" : (n % 4 == 2 ? "O" : "F");
    base = g.type == "X" ? 1.2 : 1500;
  } else if (market == qv::WLD) {
    g.type = n % 3 == 0 ? "X" : (n % 3 == 1 ? "F" : "I");
    base = g.type == "X" ? 1.3 : (g.type == "F" ? 80 : 3000);
  } else if (n < (market == qv::SI ? std::size(kSingaporeIndices) : 2) || market == qv::WLD_INDX) {
    // Singapore has its six named indices here and most other markets two. Type "I" in Singapore
    // therefore means n below 6, which keeps the lookups by n in the index table within range.
    g.type = "I";
    base = 3000;
    if (market == qv::SI) g.family = kSingaporeIndices[n].family;
  } else {
    // A warrant is every seventh number, starting at 3: where 3 is an index, as in Singapore, the
    // first one is 10.
    g.type = n % 7 == 3 ? "W" : "S";
    base = market == qv::NY || market == qv::NQ || market == qv::NM ? 120 : (n % 3 == 0 ? 0.6 : 6);
    if (g.type == "W") base = 0.2;
  }
  // Comes after the generated choices and before the tick, so that the contract's base sets its
  // price step. The type is forced to "F" because n modulo 4 may have given an option or forex.
  if (contract != nullptr) {
    g.code = std::string(contract->contract) + ".MD";
    g.family = contract->family;
    g.type = "F";
    base = contract->base;
  }
  // The names repeat after 26 with a number added. For n = 29 the name is DELTA (29 % 26 = 3),
  // then "9DELTA" for the last digit, then "9DELTA1" for the second round.
  std::string name = kNames[n % std::size(kNames)];
  if (n % 10 == 9) name = std::to_string(n % 10) + name;  // a counter named from a digit
  if (n >= std::size(kNames)) name += std::to_string(n / std::size(kNames));
  if (g.type == "S" && n % 4 == 0) name += " [S]";  // Shariah-compliant
  if (market == qv::SI && g.type == "I") name = kSingaporeIndices[n].name;
  // Singapore's numbers 6 to 13 take the search names instead. The first test must stay ahead of
  // the subtraction, which is unsigned and would wrap for the indices.
  if (market == qv::SI && n >= std::size(kSingaporeIndices) &&
      n - std::size(kSingaporeIndices) < std::size(kSingaporeSearchNames))
    name = kSingaporeSearchNames[n - std::size(kSingaporeIndices)];
  g.short_name = contract != nullptr ? contract->short_name : name;
  // The tick is found twice: first at the base, to round the previous close, then at the close
  // itself, which may lie in another price band. A base of 1500 drawn at 0.6 gives 900, rounded to
  // whole units but traded in steps of 0.1.
  g.tick = tick_for(g.type, base);
  g.prev_close = round_to(base * spread(random_), g.tick);
  // The previous close has to stay above 0, since the percentage change and the earnings ratios
  // are worked out from it.
  if (g.prev_close <= 0) g.prev_close = g.tick * 10;
  g.tick = tick_for(g.type, g.prev_close);
  g.price = g.prev_close;
  g.high = g.price;
  g.low = g.price;
  // Most instruments matched in the opening auction near the previous close;
  // every fifth did not (its pre-session fields stay 0). Indices have none.
  if (g.type != "I" && n % 5 != 4) {
    std::uniform_int_distribution<int> auction_move(-3, 3);
    std::uniform_int_distribution<int> auction_lots(1, 100);
    g.pre_session_price =
        std::max(g.tick, round_to(g.prev_close + auction_move(random_) * g.tick, g.tick));
    g.pre_session_volume = static_cast<long long>(auction_lots(random_)) * 100;
  }

  const double prev_high = round_to(g.prev_close * 1.02, g.tick);
  const double prev_low = round_to(g.prev_close * 0.98, g.tick);
  // Only the fields that stay fixed: publish_quote() copies this row and lays the live fields over
  // the copy each time.
  g.instrument_row = DataRow{
      {kCode, g.code},
      {31, contract != nullptr ? std::string(contract->contract) : g.short_name + " Holdings"},
      {32, g.short_name},
      {33, std::string(kStatuses[n % std::size(kStatuses)])},
      {34, std::string(market_currency(market))},
      {36, g.type},
      {39, g.family},
      {47, g.prev_close},
      {88, prev_high},
      {89, prev_low}};
  if (market == qv::MD) {
    // The contract's dates, and an option's strike about the price.
    std::pair<std::string, std::string> dates;
    if (contract != nullptr) {
      dates = named_contract_dates(contract->contract);
    } else {
      // Each family takes every fourth number, so n / 4 counts within the family. Futures and
      // forex move on a month with each one, options after three strikes: n = 2, 6 and 10 are next
      // month's at 1450, 1500 and 1550, and n = 14 starts the month after at 1450.
      const std::size_t series = n / 4;
      const int months = 1 + static_cast<int>(g.type == "O" ? series / 3 : series);
      dates = {month_stamp(months, 28), month_stamp(months, 1)};
    }
    g.settlement = g.prev_close;
    g.open_interest = 1000 * static_cast<long long>(n % 7 + 1);
    g.instrument_row.emplace_back(52, dates.first);
    g.instrument_row.emplace_back(59, dates.second);
    if (g.type == "O") {
      // The strikes lie around the base of 1500, not around the drawn close, so an option's close
      // can be far from its strike.
      const double strike = round_to(base + 50.0 * (static_cast<double>(n / 4 % 3) - 1), 1);
      g.instrument_row.emplace_back(50, strike);
    }
  }
  // From 2% to 8% of the close, with the rolling figure at 80% to 120% of that. Fields 151 and 167
  // divide by these two, so neither may round to 0 at three decimals; a much lower base price
  // would need a finer rounding here.
  const double eps = round_to(g.prev_close * (0.02 + 0.01 * static_cast<double>(n % 7)), 0.001);
  const double rolling_eps = round_to(eps * (0.8 + 0.05 * static_cast<double>(n % 9)), 0.001);
  g.details_row = DataRow{{kCode, g.code},
                          {36, g.type},
                          {37, "Sector " + std::to_string(n % 5)},
                          {39, g.family},
                          {47, g.prev_close},
                          {84, round_to(g.prev_close * 1.3, g.tick)},
                          {85, round_to(g.prev_close * 0.7, g.tick)},
                          {88, prev_high},
                          {89, prev_low},
                          {150, eps},
                          {151, g.prev_close / eps},
                          {154, 0.5 + 0.1 * static_cast<double>(n % 10)},
                          {155, 0.5 * static_cast<double>(n % 8)},
                          {156, g.prev_close * 1000000.0 * static_cast<double>(n + 1)},
                          {157, static_cast<long long>(1000000 * (n + 1))},
                          {166, rolling_eps},
                          {167, g.prev_close / rolling_eps}};
  // The rest of the fundamentals the filter scanner's conditions read, with
  // the name and status remarks its text and corporate-action conditions
  // match, so that every condition has instruments on both sides.
  const double step = static_cast<double>(n % 10);
  // Between 60% and 150% of the close, and the cash below is 10% to 35% of this, so the cash stays
  // under it.
  const double nav = round_to(g.prev_close * (0.6 + 0.1 * step), 0.001);
  const double cash = round_to(nav * (0.1 + 0.05 * static_cast<double>(n % 6)), 0.001);
  const DataRow fundamentals{{32, g.short_name},
                             {33, std::string(kStatuses[n % std::size(kStatuses)])},
                             {152, nav},
                             {153, round_to(eps * 0.4, 0.000001)},
                             {158, -10.0 + 4.0 * step},
                             {159, 2.0 + 1.5 * static_cast<double>(n % 7)},
                             {160, -15.0 + 5.0 * static_cast<double>(n % 8)},
                             {161, 1.0 + 0.8 * step},
                             {162, 2.0 + 1.6 * step},
                             {163, 0.2 + 0.1 * static_cast<double>(n % 5)},
                             {164, 0.8 + 0.2 * step},
                             {165, round_to(g.prev_close * (0.5 + 0.2 * step), 0.001)},
                             {168, cash},
                             {169, 0.5 + 0.1 * static_cast<double>(n % 11)},
                             {170, 0.6 + 0.08 * static_cast<double>(n % 13)}};
  g.details_row.insert(g.details_row.end(), fundamentals.begin(), fundamentals.end());
  if (g.type == "W") {
    g.details_row.emplace_back(53, 5.0 + 2.5 * static_cast<double>(n % 9));
    g.details_row.emplace_back(54, 2.0 + 0.5 * static_cast<double>(n % 12));
    g.details_row.emplace_back(56, std::string(n % 2 == 0 ? "C" : "P"));
  }
  // The contract fields the market's lists load from the details too.
  for (int field : {52, 59, 50}) {
    // Only instruments of the derivatives market have these fields, and only options the strike,
    // so a missing one is skipped. The pointer stays valid because the row that grows is the other
    // one.
    if (const qv::FieldValue* value = find_field(g.instrument_row, field))
      g.details_row.emplace_back(field, *value);
  }
  if (contract != nullptr) {
    // The order dialogs send a contract's product as the hub's symbol and
    // its board as the security type.
    set_field(g.details_row, 37, std::string(contract->family));
    set_field(g.details_row, 38, std::string("FUT"));
  }
  if (market == qv::NY || market == qv::NQ) {
    server_.upsert_record(kStockList, {{kCode, g.code}, {115, std::string("SP500")}});
  }
  // From here g is moved from and the stored copy is the one to use. Growing the vector can also
  // move the instruments, so pointers into it do not outlast an added instrument.
  instruments_.push_back(std::move(g));
  // The book first: the quote carries its first level.
  shape_book(instruments_.back(), BookShape::kPlain);
  publish_book(instruments_.back());
  publish_quote(instruments_.back());
}

// The domains come first because adding an instrument already writes records. The history follows
// once the instruments exist, oldest trade first, so that the ids and the trimming of old trades
// run in time order.
void MarketGenerator::populate() {
  server_.define_domain(kInstruments, kCode);
  server_.define_domain(kDetails, kCode);
  server_.define_domain(kDepth, kObjectId);
  server_.define_domain(kNews, kIdentity);
  server_.define_domain(kTimeSales, kObjectId);
  server_.define_domain(kQuoteMovement, kObjectId);
  server_.define_domain(kStockList, kCode);
  for (int market : markets()) {
    for (std::size_t n = 0; n < options_.instruments_per_market; ++n) add_instrument(market, n);
  }
  const std::time_t now = std::time(nullptr);
  // One index trade a minute up to now: 120 minutes run from 119 minutes ago to the present.
  for (std::size_t minutes = options_.index_history_minutes; minutes > 0; --minutes)
    trade_index(now - static_cast<std::time_t>(minutes - 1) * 60);
  publish_news();
  // One step a second, ending a second ago: 600 steps cover the last ten minutes.
  for (std::size_t k = options_.morning_steps; k > 0; --k)
    step_at(now - static_cast<std::time_t>(k));
  // Back to the present time; otherwise quotes published before the next step would carry the last
  // replayed second.
  played_at_ = 0;
}

// Trades the main index without volume, at the given time. Does nothing where no instrument has
// that code.
void MarketGenerator::trade_index(std::time_t at) {
  auto index = std::find_if(instruments_.begin(), instruments_.end(),
                            [](const GeneratedInstrument& g) { return g.code == "STI.SI"; });
  if (index == instruments_.end()) return;
  GeneratedInstrument& g = *index;
  std::uniform_int_distribution<int> move(-3, 3);
  // Up to 15 ticks either way, then held within 10% of the previous close, a narrower band than
  // the 30% of step_at().
  g.price = std::max(g.tick, round_to(g.price + move(index_random_) * g.tick * 5, g.tick));
  g.price = std::clamp(g.price, round_to(g.prev_close * 0.9, g.tick),
                       round_to(g.prev_close * 1.1, g.tick));
  // These trades add no volume, so the first one is known by the empty list of ids and not by a
  // volume of 0 as in step_at().
  if (g.trade_ids.empty()) g.open = g.price;
  g.high = g.trade_ids.empty() ? g.price : std::max(g.high, g.price);
  g.low = g.trade_ids.empty() ? g.price : std::min(g.low, g.price);
  const std::string time = time_text(at);
  const long long trade = next_id_++;
  server_.upsert_record(kTimeSales, {{kObjectId, trade},
                                     {kCode, g.code},
                                     {41, g.price},
                                     {42, 0LL},
                                     {18, time},
                                     {43, std::string("1")},
                                     {17, time}});
  g.trade_ids.push_back(trade);
  // One id was added, so removing one keeps the limit. The ids are in order of age, the oldest in
  // front, and the record goes before its id is forgotten.
  if (g.trade_ids.size() > options_.trades_kept_per_instrument) {
    server_.remove_record(kTimeSales, g.trade_ids.front());
    g.trade_ids.erase(g.trade_ids.begin());
  }
  publish_quote(g);
}

// To be called after populate(), which defines the domains, and before start(), because adding
// instruments grows the vector that the step thread works on.
void MarketGenerator::add_trade_futures() {
  static const NamedContract kContracts[] = {
      {"FKLIH7", "FKLI 0327", "FKLI", 1580},          {"FKLIM7", "FKLI 0627", "FKLI", 1575},
      {"FKLIU7", "FKLI 0927", "FKLI", 1570},          {"FKLI-CC", "FKLI 0327", "FKLI", 1580},
      {"FKLIH7-FKLIM7", "FKLI 0327-0627", "FKLI", 5}, {"FCPOF7", "FCPO 0127", "FCPO", 3900},
      {"FCPOG7", "FCPO 0227", "FCPO", 3880},          {"FGLDG7", "FGLD 0227", "FGLD", 310},
  };
  // Numbers past the generated ones keep the random names and books apart.
  std::size_t n = options_.instruments_per_market;
  for (const auto& contract : kContracts) add_instrument(qv::MD, n++, &contract);
}

// Sends the instrument's present state to both the quote and the details. Forex has field numbers
// of its own for prices, change and value, while volume, sizes and the percentage share theirs
// with the rest.
void MarketGenerator::publish_quote(const GeneratedInstrument& g) {
  const double change = g.price - g.prev_close;
  const double percent = g.prev_close > 0 ? change / g.prev_close * 100 : 0;
  const bool fx = g.forex();
  // Until there is volume, the high and low go out as 0 and the time is left out, although g.high
  // and g.low already hold the previous close.
  const bool traded = g.volume > 0;
  DataRow quote{{kCode, g.code},
                {fx ? 171 : 41, g.price},
                {fx ? 172 : 44, g.open},
                {fx ? 178 : 70, change},
                {71, percent},
                {fx ? 187 : 80, g.value},
                {81, g.volume},
                {fx ? 179 : 82, traded ? g.high : 0.0},
                {fx ? 180 : 83, traded ? g.low : 0.0},
                {fx ? 176 : 74, g.bid},
                {75, g.bid_size},
                {fx ? 177 : 76, g.ask},
                {77, g.ask_size},
                {fx ? 174 : 90, g.pre_session_price},
                {91, g.pre_session_volume}};
  if (fx)
    quote.emplace_back(173, g.prev_close);
  else
    quote.emplace_back(47, g.prev_close);
  if (g.market == qv::MD) {
    quote.emplace_back(fx ? 175 : 96, g.settlement);
    quote.emplace_back(95, g.open_interest);
  }
  if (traded) quote.emplace_back(35, time_text());
  // The quote and the details both carry the live fields the ranked lists
  // sort on; the stand-in replaces whole records, so the fixed ones go too.
  for (int domain : {kInstruments, kDetails}) {
    DataRow row = domain == kInstruments ? g.instrument_row : g.details_row;
    for (const auto& [field, value] : quote) set_field(row, field, value);
    server_.upsert_record(domain, std::move(row));
  }
  // The hook gets the live fields without the fixed ones, after both records are stored. It runs
  // on the publishing thread, which is the step thread after start(), so a slow hook delays the
  // market.
  if (quote_hook_) quote_hook_(g.code, quote);
}

// Builds a new book around the present price. A price that was in the old book on the same side
// keeps its size and order count, so a move of one tick shifts the levels instead of redrawing
// them all; an instrument's first book is drawn throughout.
void MarketGenerator::shape_book(GeneratedInstrument& g, BookShape shape) {
  std::uniform_int_distribution<int> lots(1, 200);
  std::uniform_int_distribution<int> orders(1, 30);
  // The sizes and order counts of the book before, by price in ticks.
  const auto ticks = [&g](double price) { return std::llround(price / g.tick); };
  std::map<long long, std::pair<long long, long long>> bids, asks;
  for (const BookLevel& level : g.book) {
    // Levels without a price, such as a market order, are not carried over.
    if (level.bid > 0) bids[ticks(level.bid)] = {level.bid_size, level.bid_orders};
    if (level.ask > 0) asks[ticks(level.ask)] = {level.ask_size, level.ask_orders};
  }
  const auto side = [&](std::map<long long, std::pair<long long, long long>>& before, double price,
                        double& out_price, long long& size, long long& count) {
    out_price = price;
    const auto kept = before.find(ticks(price));
    if (kept != before.end()) {
      std::tie(size, count) = kept->second;
    } else {
      size = static_cast<long long>(lots(random_)) * 100;
      count = orders(random_);
    }
  };
  // At 6.24 with a tick of 0.01 the centre is 624: the bids start at 623 and the asks at 625, or
  // at 625 and 623 when crossed.
  const long long centre = ticks(g.price);
  const bool crossed = shape == BookShape::kCrossed;
  // Priced levels: the first a tick away from the price (over it when crossed).
  const long long bid_first = crossed ? centre + 1 : centre - 1;
  const long long ask_first = crossed ? centre - 1 : centre + 1;
  // With a market order on top, that side's priced levels start one row lower, still a tick from
  // the price, so the side shows one price fewer.
  const std::size_t bid_from = shape == BookShape::kBidMarketOrder ? 1 : 0;
  const std::size_t ask_from = shape == BookShape::kAskMarketOrder ? 1 : 0;
  std::vector<BookLevel> book(options_.depth_levels);
  for (std::size_t k = 0; k < book.size(); ++k) {
    BookLevel& level = book[k];
    if (k >= bid_from) {
      const long long bid = bid_first - static_cast<long long>(k - bid_from);
      // No bid at a price of 0 or below: the level stays empty.
      if (bid > 0)
        side(bids, round_to(static_cast<double>(bid) * g.tick, g.tick), level.bid, level.bid_size,
             level.bid_orders);
    }
    if (k >= ask_from) {
      const long long ask = ask_first + static_cast<long long>(k - ask_from);
      // Matters only for a crossed book at a price of one tick, whose first ask would be 0.
      if (ask > 0)
        side(asks, round_to(static_cast<double>(ask) * g.tick, g.tick), level.ask, level.ask_size,
             level.ask_orders);
    }
  }
  // A market order has a size and no price.
  if (bid_from == 1) {
    book[0].bid_size = static_cast<long long>(lots(random_)) * 100;
    book[0].bid_orders = orders(random_);
  }
  if (ask_from == 1) {
    book[0].ask_size = static_cast<long long>(lots(random_)) * 100;
    book[0].ask_orders = orders(random_);
  }
  // One level a side changes its size where its price stays: the change the
  // terminal shows until the size changes again.
  std::uniform_int_distribution<std::size_t> pick(0, book.size() - 1);
  std::uniform_int_distribution<int> change(-5, 5);
  for (bool bid_side : {true, false}) {
    BookLevel& level = book[pick(random_)];
    long long& size = bid_side ? level.bid_size : level.ask_size;
    // A level without a price is left alone: it is either empty or the market order just drawn.
    if ((bid_side ? level.bid : level.ask) <= 0) continue;
    // Moves by up to 500 and stays at 100 or more, so a priced level does not lose its size. A
    // draw of 0 leaves it as it was.
    size = std::max<long long>(100, size + change(random_) * 100);
  }
  g.book = std::move(book);
  g.shape = shape;
  // Copies of the first level, which the quote and the movements read, so they are renewed with
  // every new book. A side led by a market order has a size here but no price.
  g.bid = g.book[0].bid;
  g.ask = g.book[0].ask;
  g.bid_size = g.book[0].bid_size;
  g.ask_size = g.book[0].ask_size;
}

void MarketGenerator::publish_book(GeneratedInstrument& g) {
  const bool forex = g.forex();
  std::vector<DataRow> rows;
  rows.reserve(g.book.size());
  for (std::size_t k = 0; k < g.book.size(); ++k) {
    const BookLevel& level = g.book[k];
    // The id is the code and the level, such as "STI.SI#0", so each new book overwrites the one
    // before. The number of levels is the same every time, which leaves no old level behind.
    rows.push_back({{kObjectId, g.code + "#" + std::to_string(k)},
                    {kCode, g.code},
                    {15, static_cast<long long>(k)},
                    {forex ? 176 : 74, level.bid},
                    {75, level.bid_size},
                    {forex ? 177 : 76, level.ask},
                    {77, level.ask_size},
                    {78, level.bid_orders},
                    {79, level.ask_orders}});
  }
  // The levels move together: a terminal never sees half a book.
  server_.upsert_records_together(kDepth, std::move(rows));
}

// Adds the trade to the running totals of its group, big or retail, and returns both groups'
// codes, big first. Type 2 counts as buying and type 1 as selling; the rest change no total. The
// method is const, but it does change g.
std::pair<long long, long long> MarketGenerator::sentiment_codes(GeneratedInstrument& g,
                                                                 long long type, double price,
                                                                 long long volume) const {
  // Trades worth 50,000 or more count as the big players'.
  const bool big = price * static_cast<double>(volume) >= 50000;
  long long& buy = big ? g.big_buy_up : g.retail_buy_up;
  long long& sell = big ? g.big_sell_down : g.retail_sell_down;
  if (type == 2) buy += volume;
  if (type == 1) sell += volume;
  auto code = [](long long up, long long down) -> long long {
    // 0 until 2000 have traded, then 1 or 3 when one side exceeds one and a half times the other,
    // else 2. With 1300 up and 700 down, 2600 is over 2100 and gives 1; with 1200 and 800, 2400 is
    // not over 2400 and gives 2.
    if (up + down < 2000) return 0;
    if (up * 2 > down * 3) return 1;
    if (down * 2 > up * 3) return 3;
    return 2;
  };
  return {code(g.big_buy_up, g.big_sell_down), code(g.retail_buy_up, g.retail_sell_down)};
}

// Records the first bid as type 8 and the first ask as type 9 on each step, changed or not. It
// must follow shape_book(), which sets both.
void MarketGenerator::publish_quote_moves(GeneratedInstrument& g, const std::string& now) {
  const bool forex = g.forex();
  for (const auto& [type, price, size] :
       {std::tuple{8, g.bid, g.bid_size}, std::tuple{9, g.ask, g.ask_size}}) {
    const long long movement = next_id_++;
    server_.upsert_record(kQuoteMovement, {{kObjectId, movement},
                                           {kCode, g.code},
                                           {48, std::to_string(type)},
                                           {forex ? 171 : 41, price},
                                           {40, size},
                                           {18, now}});
    g.movement_ids.push_back(movement);
  }
  // Two ids were added above, so more than one may have to go.
  while (g.movement_ids.size() > options_.trades_kept_per_instrument) {
    server_.remove_record(kQuoteMovement, g.movement_ids.front());
    g.movement_ids.erase(g.movement_ids.begin());
  }
}

// Returns the volume a trade needs to lift g one place in its market, or 0 when it already leads
// alone or is an index. With g at 500 and others at 500, 900 and 1500, it returns 900 - 500 + 100
// = 500, which takes g to 1000.
long long MarketGenerator::climb_volume(const GeneratedInstrument& g) const {
  if (g.type == "I") return 0;
  // The instrument just above has the least volume of those with more; an
  // instrument tied with it may stand either side, so the trade passes the
  // ties too. With none above but ties, it passes the ties.
  const GeneratedInstrument* above = nullptr;
  bool tied = false;
  for (const GeneratedInstrument& other : instruments_) {
    // Told apart by address, so g has to be an element of instruments_; a copy would find itself
    // as a tie.
    if (&other == &g || other.market != g.market || other.type == "I") continue;
    if (other.volume == g.volume) tied = true;
    if (other.volume > g.volume && (!above || other.volume < above->volume)) above = &other;
  }
  if (above) return above->volume - g.volume + 100;
  return tied ? 100 : 0;
}

void MarketGenerator::publish_news() {
  // Needs at least one instrument, as the range ends at size - 1. The two picks may be the same
  // instrument, whose code then stands twice in the item.
  std::uniform_int_distribution<std::size_t> pick(0, instruments_.size() - 1);
  const GeneratedInstrument& first = instruments_[pick(random_)];
  const GeneratedInstrument& second = instruments_[pick(random_)];
  const std::string identity = "N" + std::to_string(next_id_++);
  const NewsSource& source = kNewsSources[news_count_++ % std::size(kNewsSources)];
  DataRow item = {{kIdentity, identity},
                  {106, std::string(source.key)},
                  {102, first.short_name + ": " + kHeadlines[steps_ % std::size(kHeadlines)]},
                  {18, time_text()},
                  {19, std::string("1")},
                  {105, first.code + ":" + second.code},
                  {104, std::string(source.label)}};
  server_.upsert_record(kNews, item);
  if (news_hook_) news_hook_(item);
  news_ids_.push_back(identity);
  if (news_ids_.size() > options_.news_kept) {
    server_.remove_record(kNews, news_ids_.front());
    news_ids_.erase(news_ids_.begin());
  }
}

// Draws a stock or warrant of the market, leaving out indices, and returns null when it has none.
// The pointer holds until an instrument is added.
GeneratedInstrument* MarketGenerator::pick_listed(int market) {
  std::vector<GeneratedInstrument*> listed;
  for (GeneratedInstrument& g : instruments_)
    if (g.market == market && (g.type == "S" || g.type == "W")) listed.push_back(&g);
  if (listed.empty()) return nullptr;
  std::uniform_int_distribution<std::size_t> pick(0, listed.size() - 1);
  return listed[pick(random_)];
}

// 0 marks a live step: its records take the present time and it may trade the index.
void MarketGenerator::step() { step_at(0); }

// Plays one trade on one instrument and publishes all that follows from it. The options' intervals
// are counted in steps_, which the morning replay advances too, so the live steps carry on the
// same cycles.
void MarketGenerator::step_at(std::time_t at) {
  played_at_ = at;
  if (instruments_.empty()) return;
  ++steps_;
  std::uniform_int_distribution<std::size_t> pick(0, instruments_.size() - 1);
  std::uniform_int_distribution<int> move(-2, 2);
  std::uniform_int_distribution<int> lots(1, 50);
  // Married deals and large trades, taking turns between the two home
  // markets, so that a market ticker of either has something to list.
  // A climbing trade keeps its size: no large trade on its step.
  const bool climb = options_.rank_climb_every > 0 && steps_ % options_.rank_climb_every == 0;
  const bool married = options_.married_deal_every > 0 && steps_ % options_.married_deal_every == 0;
  const bool large = !married && !climb && options_.large_trade_every > 0 &&
                     steps_ % options_.large_trade_every == 0;
  GeneratedInstrument* special = nullptr;
  // Markets 0 and 1 take turns. Halving first keeps even intervals alternating: steps 10, 20 and
  // 30 give 5, 10 and 15, so markets 1, 0 and 1, where the plain step number would give 0 each
  // time.
  if (married || large) special = pick_listed(static_cast<int>((steps_ / 2) % 2));
  // If the chosen market has nothing listed, the step falls back to an ordinary trade on some
  // instrument.
  GeneratedInstrument& g = special ? *special : instruments_[pick(random_)];

  g.price = std::max(g.tick, round_to(g.price + move(random_) * g.tick, g.tick));
  // A day's move stays within 30% of the previous close.
  g.price = std::clamp(g.price, round_to(g.prev_close * 0.7, g.tick),
                       round_to(g.prev_close * 1.3, g.tick));
  long long volume = static_cast<long long>(lots(random_)) * 100;
  if (const long long lift = climb ? climb_volume(g) : 0; lift > 0) volume = lift;
  if (special && large) volume = std::max(volume, options_.large_trade_volume);
  // A volume of 0 marks the first trade, so the open, high and low must be set before the volume
  // is added below.
  if (g.volume == 0) g.open = g.price;
  g.high = g.volume == 0 ? g.price : std::max(g.high, g.price);
  g.low = g.volume == 0 ? g.price : std::min(g.low, g.price);
  g.volume += volume;
  g.value += g.price * static_cast<double>(volume);
  const std::string now = time_text();
  const bool forex = g.forex();

  const long long trade = next_id_++;
  // Trade types cycle through sell down, buy up, mid, the auctions, unknown,
  // cancels and "SL", buys and sells most often; every fourth trade is made
  // of sub-trades, and now and then a trade reports no price.
  static constexpr long long kTradeTypes[] = {2, 1, 2, 1, 3, 2, 1, 4, 2, 1, 5, 6, 2, 1, 14, 15};
  const long long type = kTradeTypes[steps_ % std::size(kTradeTypes)];
  // A missing price touches only this row: the value, the totals and the quote go on with g.price.
  // As 29 and 16 share no factor, the gap falls on each trade type in turn.
  const double trade_price = steps_ % 29 == 0 ? 0.0 : g.price;
  // A married deal is passed as type 3, as in the row below, so that it counts as neither buying
  // nor selling.
  const auto sentiment = sentiment_codes(g, special && married ? 3 : type, g.price, volume);
  DataRow row{{kObjectId, trade},
              {kCode, g.code},
              {forex ? 171 : 41, trade_price},
              {42, volume},
              {18, now},
              // The trade type travels as text (a ticker's filter compares it to "3").
              {43, std::to_string(special && married ? 3 : type)},
              {17, now},
              {203, sentiment.second},
              {204, sentiment.first}};
  if (steps_ % 4 == 0 && volume >= 200) {
    // Two or three sub-trades that add up to the trade, in whole hundreds.
    const long long parts = volume >= 300 && steps_ % 8 == 0 ? 3 : 2;
    // Rounded down to whole hundreds, with the last part taking the rest: 700 in three parts gives
    // "200,200,300", in two "300,400".
    const long long first = volume / 100 / parts * 100;
    std::string volumes;
    for (long long k = 0; k < parts; ++k) {
      if (k > 0) volumes += ',';
      volumes += std::to_string(k + 1 < parts ? first : volume - first * (parts - 1));
    }
    row.emplace_back(49, volumes);
  }
  if (g.market == qv::MD) {
    g.open_interest += volume / 10;
    row.emplace_back(95, static_cast<double>(g.open_interest));
  }
  server_.upsert_record(kTimeSales, std::move(row));
  g.trade_ids.push_back(trade);
  if (g.trade_ids.size() > options_.trades_kept_per_instrument) {
    server_.remove_record(kTimeSales, g.trade_ids.front());
    g.trade_ids.erase(g.trade_ids.begin());
  }

  const long long movement = next_id_++;
  server_.upsert_record(kQuoteMovement, {{kObjectId, movement},
                                         {kCode, g.code},
                                         {48, std::to_string(1 + steps_ % 2)},
                                         {forex ? 171 : 41, g.price},
                                         {40, volume},
                                         {18, now}});
  g.movement_ids.push_back(movement);
  if (g.movement_ids.size() > options_.trades_kept_per_instrument) {
    server_.remove_record(kQuoteMovement, g.movement_ids.front());
    g.movement_ids.erase(g.movement_ids.begin());
  }

  BookShape shape = BookShape::kPlain;
  // A crossed book goes before a market order when both fall due on the same step.
  if (options_.crossed_book_every > 0 && steps_ % options_.crossed_book_every == 0) {
    shape = BookShape::kCrossed;
  } else if (g.market == qv::SI && options_.market_order_every > 0 &&
             steps_ % options_.market_order_every == 0) {
    // The quotient counts the market orders due so far: with one every 20 steps, step 20 gives 1
    // and an ask, step 40 gives 2 and a bid.
    shape = (steps_ / options_.market_order_every) % 2 == 0 ? BookShape::kBidMarketOrder
                                                            : BookShape::kAskMarketOrder;
  }
  // The book is shaped first because the movements and the quote both read the first level from
  // it.
  shape_book(g, shape);
  publish_book(g);
  publish_quote_moves(g, now);
  publish_quote(g);
  if (options_.news_every > 0 && steps_ % options_.news_every == 0) publish_news();
  // Left out during the morning replay, whose time the index history from populate() already
  // covers.
  if (played_at_ == 0 && options_.index_trade_every > 0 && steps_ % options_.index_trade_every == 0)
    trade_index(std::time(nullptr));
}

// Does nothing for a rate of 0 or less, which holds the market still, or while the thread is
// already running. After stop() it can be called again.
void MarketGenerator::start(double rate) {
  if (rate <= 0 || thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / rate));
  thread_ = std::thread([this, period] {
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // The step runs without the lock, so stop() can set its flag during a long step and then
      // waits only for that step to end.
      lock.unlock();
      step();
      lock.lock();
      // Counted from the planned time and not from the end of the step, so a slow step is made up
      // for: if the next time has already passed, the wait returns at once.
      next += period;
      wake_.wait_until(lock, next, [this] { return stopping_; });
    }
  });
}

// May be called more than once or without a start(), since only a joinable thread is joined. It
// must not be called from a hook, which runs on the very thread it waits for.
void MarketGenerator::stop() {
  {
    // The flag changes under the lock so that the thread cannot miss the wake-up between testing
    // the flag and going to sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace peers
