#pragma once
// A generated live market for the data-server stand-in: instruments in every
// market (stocks, warrants and indices; futures, options and forex on the
// derivatives market; currencies and commodities on the world market) with
// plausible prices, and at each step one trade on one instrument that moves
// its quote and details, adds a time-and-sales record and a quote movement
// and changes its order book; now and then a news item (the sources taking
// turns, each with its key). Every few steps the trade is a married deal or a
// large trade in one of the two home markets. Started, it steps
// at a chosen rate on a thread of its own, so a terminal connected to the
// stand-in shows a moving market. A quote carries the last done, change,
// open, high, low, volume and value, the best bid and ask with their sizes
// (the book's first level) and the pre-session price and volume. Every few
// steps a trade is sized to lift its instrument one place in its market's
// most active order, so the ranked lists keep changing however long the
// market runs.
//
// The derivatives market's contracts carry what their lists show: the
// contract family (39), the expiry date (52) and contract month (59), the
// strike of an option (50), the settlement price (96, forex 175) and the open
// interest (95), which grows with the contract's volume. Futures of each
// family expire in the months after the current one, an option family's
// contracts share expiries across three strikes.
// A trade moves its instrument's whole book with its price: every level in
// price order on both sides, a size staying with its price but for one
// level a side; now and then the book is crossed, and in market 0 its first
// level holds a market order (priced 0) on one side. All levels of a book
// reach a subscriber in one message.
//
// Domains filled: 0 instruments and quotes, 4 details, 3 market depth (one
// record per level, keyed by ObjectID "code#level"), 6 news (keyed by
// Identity), 7 time and sales and 14 quote movements (keyed by ObjectID),
// 16 stock lists (Classification "SP500" for the US markets). Trades come in
// every type the terminal names (sell down, buy up, mid, the auctions,
// unknown, cancels, "SL"); every fourth lists its sub-trades (field 49) and
// now and then one carries no price.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "peers/data_server/data_server.h"

namespace peers {

struct MarketGeneratorOptions {
  std::size_t instruments_per_market = 24;
  std::size_t depth_levels = 20;
  // Older trades, quote movements and news items are removed beyond these.
  std::size_t trades_kept_per_instrument = 1000;
  std::size_t news_kept = 200;
  // One news item every this many steps (0: none).
  std::size_t news_every = 25;
  // Every this many steps the trade lifts its instrument past the one just
  // above it in its market's most active order (0: never).
  std::size_t rank_climb_every = 3;
  // Every this many steps a married deal (trade type 3), and every this many
  // a trade of at least `large_trade_volume` shares, on a stock or warrant
  // of market 0 or 1 in turn (0: never).
  std::size_t married_deal_every = 6;
  std::size_t large_trade_every = 7;
  long long large_trade_volume = 500'000;
  // Every this many steps the stepped instrument's book has a market order
  // (priced 0) at its first level, on the bid and the ask side in turn, in
  // market 0 only; and every this many it is crossed, the bids reaching over
  // the asks (0: never).
  std::size_t market_order_every = 11;
  std::size_t crossed_book_every = 17;
  std::uint32_t seed = 20;
  // The main index ("STI.SI") trades too, so that the toolbar's index chart
  // draws a line: this many trades a minute apart up to the time the market
  // is made, then one every `index_trade_every` steps (0: none either way).
  std::size_t index_history_minutes = 0;
  std::size_t index_trade_every = 0;
  // The session so far: this many steps played a second apart up to the
  // time the market is made, so that a terminal that logs in meets a market
  // that has traded (its most active lists, gainers and losers filled, its
  // trades and news through the morning). The main index keeps its own
  // history above and does not trade in them.
  std::size_t morning_steps = 0;
};

// One level of a generated book, both sides.
struct BookLevel {
  double bid = 0;
  long long bid_size = 0;
  long long bid_orders = 0;
  double ask = 0;
  long long ask_size = 0;
  long long ask_orders = 0;
};

// The shape a book takes at a step.
enum class BookShape {
  kPlain,           // bids falling from a tick below the price, asks rising from a tick above
  kBidMarketOrder,  // level 0's bid a market order (price 0), the priced bids from level 1
  kAskMarketOrder,  // the same on the ask side
  kCrossed,         // the best bid a tick above the price, the best ask a tick below
};

// One generated instrument and its running state.
struct GeneratedInstrument {
  std::string code;
  std::string short_name;
  std::string type;    // "S", "W", "I", "F" (futures), "O" (options), "X"
  std::string family;  // the derivatives' contract family
  int market = 0;
  double tick = 0.01;
  double prev_close = 0;
  double price = 0;
  double high = 0;
  double low = 0;
  double open = 0;       // 0 until the first trade
  long long volume = 0;  // shares traded today
  double value = 0;
  // The book, level 0 first: every level of both sides, the priced ones
  // in price order (bids falling, asks rising). A level past the lowest
  // price a bid can have is empty (price and size 0).
  std::vector<BookLevel> book;
  BookShape shape = BookShape::kPlain;
  // The book's first level.
  double bid = 0;
  double ask = 0;
  long long bid_size = 0;
  long long ask_size = 0;
  // The opening auction's price and volume; 0 for an instrument it did not match.
  double pre_session_price = 0;
  long long pre_session_volume = 0;
  // The derivatives market's contracts: yesterday's settlement price and the
  // open contracts, which grow as the contract trades (0 elsewhere).
  double settlement = 0;
  long long open_interest = 0;
  // Today's buy-up and sell-down shares of big trades and of the others,
  // behind the sentiment codes every trade carries.
  long long big_buy_up = 0, big_sell_down = 0;
  long long retail_buy_up = 0, retail_sell_down = 0;
  // The derivatives market's forex quotes travel in fields of their own.
  bool forex() const;
  std::vector<long long> trade_ids;  // kept trades, oldest first
  std::vector<long long> movement_ids;
  DataRow instrument_row;  // the fixed fields of its records
  DataRow details_row;
};

class MarketGenerator {
 public:
  explicit MarketGenerator(DataServer& server, MarketGeneratorOptions options = {});
  ~MarketGenerator();  // stops the thread
  MarketGenerator(const MarketGenerator&) = delete;
  MarketGenerator& operator=(const MarketGenerator&) = delete;

  // Declares the domains and fills them with the instruments, their books
  // and a first news item. Once, before the first step.
  void populate();
  // Adds the broker's futures of the derivatives market (market 5) that the
  // trading window's orders name: FKLI, FCPO and FGLD contracts, the FKLI
  // continuous contract "FKLI-CC" and an FKLI calendar spread. Each has the
  // code "<contract>.MD", the contract as full name and "<family> MMYY" as
  // short name. After populate().
  void add_trade_futures();
  // One trade on one instrument (and maybe a news item).
  void step();
  // Steps `rate` times a second until stop(); a rate of 0 or less starts nothing.
  void start(double rate);
  void stop();

  // Called with each quote published, on the stepping thread (the alert
  // evaluation listens here). Set before start().
  using QuoteHook = std::function<void(const std::string& code, const DataRow& quote)>;
  void set_quote_hook(QuoteHook hook) { quote_hook_ = std::move(hook); }
  // Called with each news item published (domain 6), on the stepping thread.
  using NewsHook = std::function<void(const DataRow& news)>;
  void set_news_hook(NewsHook hook) { news_hook_ = std::move(hook); }

  const std::vector<GeneratedInstrument>& instruments() const noexcept { return instruments_; }
  std::size_t steps() const noexcept { return steps_.load(); }

  // The markets that get instruments.
  static const std::vector<int>& markets();

 private:
  struct NamedContract;
  void add_instrument(int market, std::size_t n, const NamedContract* contract = nullptr);
  void publish_quote(const GeneratedInstrument& instrument);
  // The book around the instrument's price in the shape: a size stays with
  // its price from the book before, one level a side changes its size.
  void shape_book(GeneratedInstrument& instrument, BookShape shape);
  // Every level of the book, as one change; level 0 is also the best bid
  // and ask the quote carries.
  void publish_book(GeneratedInstrument& instrument);
  // The moves of the best bid (type 8) and ask (type 9) as quote movements.
  void publish_quote_moves(GeneratedInstrument& instrument, const std::string& now);
  void publish_news();
  // A random stock or warrant of the market; null when it has none.
  GeneratedInstrument* pick_listed(int market);
  // One trade on one instrument at the time `at` (0: the clock's now).
  void step_at(std::time_t at);
  std::string time_text() const;
  static std::string time_text(std::time_t at);
  // One trade of the main index at the time, its value moved a little.
  void trade_index(std::time_t at);
  // The shares a trade of `g` needs to pass the instrument just above it in
  // its market's most active order; 0 when it leads or is an index.
  long long climb_volume(const GeneratedInstrument& g) const;
  // Counts the trade into the instrument's buy-up and sell-down shares and
  // gives the sentiment codes of big players and of retail investors (fields
  // 204 and 203): 1 when buy-up passes 150% of sell-down, 3 the other way
  // round, 2 between, 0 before a few thousand shares of either side traded.
  std::pair<long long, long long> sentiment_codes(GeneratedInstrument& g, long long type,
                                                  double price, long long volume) const;

  DataServer& server_;
  MarketGeneratorOptions options_;
  // The time of the morning's step being played; 0 while the market lives.
  std::time_t played_at_ = 0;
  std::mt19937 random_;
  // The index's moves draw from their own numbers: the rest of the market
  // stays as the seed makes it.
  std::minstd_rand index_random_;
  std::vector<GeneratedInstrument> instruments_;
  std::vector<std::string> news_ids_;
  std::size_t news_count_ = 0;
  long long next_id_ = 1;
  QuoteHook quote_hook_;
  NewsHook news_hook_;
  std::atomic<std::size_t> steps_{0};

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace peers
