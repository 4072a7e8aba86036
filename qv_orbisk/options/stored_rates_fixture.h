// Exchange rates put into a currency manager as the settings give them, for
// the currency page's tests.
#pragma once

#include <deque>
#include <memory>
#include <utility>

#include "kit/memory_prop_exchange.h"
#include "kit/prop_exchange.h"
#include "qv_orbisk/portfolio/currency_manager.h"

namespace qv2::options_testing {

inline void StoreRates(CCurrencyManager& manager, std::deque<ExchangeRateItem> items) {
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange store(node, false);
    kit::ExchangeItemList(store, "ExchangeRate", items);
  }
  kit::MemoryPropExchange load(node, true);
  manager.DoPropExchange(load);
}

// USD at 1.35, an SGD entry (the page never shows it) and MYR at 0.3.
inline std::deque<ExchangeRateItem> UsdSgdMyrRates() {
  const CurrencyPair sgd{"S", "SGD"};
  return {{{"U", "USD"}, sgd, 1.35, true}, {sgd, sgd, 1.0, true}, {{"M", "MYR"}, sgd, 0.3, true}};
}

}  // namespace qv2::options_testing
