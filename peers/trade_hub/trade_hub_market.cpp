/*
 * Plays the other side of the market for one user's resting orders. Each round goes through the
 * hub's copy of the user's orders, prices each candidate and hands the first fill to the hub,
 * which keeps the book. A thread repeats the rounds until stop(); its mutex guards only the stop
 * flag, so prices are to be set before start().
 */
#include "peers/trade_hub/trade_hub_market.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace peers {
namespace {

bool is_open(const TradeHubOrder& order) {
  return order.status == "0" || order.status == "1" || order.status == "5";
}

bool from_the_session(const TradeHubOrder& order) { return order.cl_ord_id.rfind("DEMO-", 0) != 0; }

std::string price_text(double price) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", price);
  return text;
}

}  // namespace

TradeHubMarket::TradeHubMarket(TradeHub& hub, std::string user_id, std::uint32_t seed)
    : hub_(hub), user_id_(std::move(user_id)), random_(seed) {}

TradeHubMarket::~TradeHubMarket() { stop(); }

void TradeHubMarket::read_prices(const std::filesystem::path& file) {
  prices_file_ = file;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string code;
    double price = 0;
    if (words >> code >> price && price > 0 && std::isfinite(price)) prices_[code] = price;
  }
}

void TradeHubMarket::set_price(const std::string& code, double price) { prices_[code] = price; }

// An empty or unreadable limit becomes 0 and is refused. The 1e-9 keeps a market equal to the
// limit fillable despite floating-point error.
bool TradeHubMarket::allows(const TradeHubOrder& order, double market) {
  if (order.type == "1" || order.type == "K") return true;  // market orders
  const double limit = std::atof(order.price.c_str());
  if (!(limit > 0)) return false;
  return order.side == "1" ? market <= limit + 1e-9 : market >= limit - 1e-9;
}

double TradeHubMarket::market_price(const TradeHubOrder& order) {
  if (prices_.empty() && !prices_file_.empty()) read_prices(prices_file_);
  // The book's orders carry the contract's code (tag 48); the terminal's name
  // the contract by its full name only (tag 107), which the data server gives
  // as that code.
  const std::string& code = order.security_id.empty() ? order.security_desc : order.security_id;
  const auto known = prices_.find(code + ".MD");
  if (known == prices_.end()) return std::atof(order.price.c_str());
  // A tick or two either way of the close, a tenth of a point apart.
  std::uniform_int_distribution<int> ticks(-20, 20);
  // Works in tenths: a close of 1580.0 becomes 15800, moves by up to 20 and gives 1578.0 to
  // 1582.0.
  return std::round(known->second * 10 + ticks(random_)) / 10;
}

bool TradeHubMarket::fill_one() {
  for (const TradeHubOrder& order : hub_.orders(user_id_)) {
    if (!is_open(order) || !from_the_session(order)) continue;
    const double market = market_price(order);
    if (!(market > 0) || !allows(order, market)) continue;
    const long long left = order.quantity - order.filled;
    // With 4 left, successive rounds fill 2, 1 and 1. If the hub refuses the fill, the loop tries
    // the next order.
    const long long quantity = left > 1 ? left / 2 : left;
    if (quantity > 0 && hub_.fill(order.cl_ord_id, quantity, price_text(market))) return true;
  }
  return false;
}

void TradeHubMarket::start(std::chrono::milliseconds every) {
  if (thread_.joinable() || every.count() <= 0) return;
  thread_ = std::thread([this, every] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, every, [this] { return stopping_; })) {
      // The round runs unlocked, so stop() can set the flag meanwhile.
      lock.unlock();
      fill_one();
      lock.lock();
    }
  });
}

void TradeHubMarket::stop() {
  {
    // Setting the flag under the mutex keeps the wake-up from slipping in between the thread's
    // check and its wait. The lock must be gone before join(), since the thread needs it to
    // finish.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace peers
