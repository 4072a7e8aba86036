#include "qv_orbisk/session/market_ticker_listeners.h"

namespace qv2 {

MarketTickerInstance& MarketTickerInstance::instance() {
  // Never destroyed: tickers may detach while the program ends.
  static auto* tickers = new MarketTickerInstance;
  return *tickers;
}

void MarketTickerInstance::NotifyChanged() {
  for_each([](CMarketTickerListener* listener) { listener->on_settings_changed(); });
}

}  // namespace qv2
