#pragma once
// The market the trade hub's orders meet: now and then an order placed in
// the session (not one of the demo's book) fills, wholly or in part, at the
// contract's market price, when its price allows it: a buy limit at or above
// that price, a sell limit at or below, a market order at any. The market
// price wanders a little about the contract's previous close, as the
// data-server stand-in's market does (its prices file, "CODE PRICE" lines,
// the contract's code with ".MD", the order's code or, without one, its
// contract's full name); a contract it does not list trades at the order's
// own limit.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "peers/trade_hub/trade_hub.h"

namespace peers {

class TradeHubMarket {
 public:
  TradeHubMarket(TradeHub& hub, std::string user_id, std::uint32_t seed = 7);
  ~TradeHubMarket();  // stops the thread
  TradeHubMarket(const TradeHubMarket&) = delete;
  TradeHubMarket& operator=(const TradeHubMarket&) = delete;

  // The previous closes by code; a file that is not there yet is read again
  // at the next fill (the data server writes it as it starts).
  void read_prices(const std::filesystem::path& file);
  void set_price(const std::string& code, double price);

  // One round: the first of the user's session orders whose price allows
  // the market's fills (half of what is left, at least 1). True when one filled.
  bool fill_one();
  // A round every `every` until stop().
  void start(std::chrono::milliseconds every);
  void stop();

  // The price a contract trades at now, and whether the order's price allows it.
  static bool allows(const TradeHubOrder& order, double market);

 private:
  double market_price(const TradeHubOrder& order);

  TradeHub& hub_;
  std::string user_id_;
  std::mt19937 random_;
  std::filesystem::path prices_file_;
  std::map<std::string, double> prices_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace peers
