#include "qv_orbisk/portfolio/currency_manager.h"

#include <gtest/gtest.h>

#include <map>

#include "kit/memory_prop_exchange.h"

namespace {

TEST(CurrencyTable, FindSuffixAndTable) {
  struct Case {
    const char* text;
    CurrencyPair pair;
  };
  for (const auto& c : {Case{"SGD", {"S", "SGD"}}, Case{"S", {"S", "SGD"}}, Case{"USD", {"U", "USD"}},
                        Case{"Z", {"Z", "NZD"}}, Case{"sgd", {"", "OTHERS"}},
                        Case{"", {"", "OTHERS"}}, Case{"E", {"", "OTHERS"}},
                        Case{"OTHERS", {"", "OTHERS"}}})
    EXPECT_EQ(CCurrencyManager::FindCurrency(c.text), c.pair) << c.text;
  EXPECT_EQ(CCurrencyManager::GetCurrencySuffix("HKD"), "H");
  EXPECT_EQ(CCurrencyManager::GetCurrencySuffix("XXX"), "S");
  EXPECT_EQ(CCurrencyManager::GetDefaultCurrency(), (CurrencyPair{"S", "SGD"}));
  const auto table = CCurrencyManager::GetCurrencyTable();
  ASSERT_EQ(table.size(), 21u);
  EXPECT_EQ(table.front(), (CurrencyPair{"A", "AUD"}));
  EXPECT_EQ(table.back(), (CurrencyPair{"Z", "NZD"}));
}

TEST(CurrencyTable, CurrencyOfAnInstrument) {
  const std::map<std::string, std::string> currencies = {{"D05", "SGD"}, {"AAPL", "USD"},
                                                         {"ODD", "XYZ"}};
  CCurrencyManager manager;
  manager.SetCurrencyTextSource([&](const std::string& code) {
    const auto it = currencies.find(code);
    return it == currencies.end() ? std::string() : it->second;
  });
  EXPECT_EQ(manager.GetCurrencyOf("D05"), (CurrencyPair{"S", "SGD"}));
  EXPECT_EQ(manager.GetCurrencyOf("AAPL"), (CurrencyPair{"U", "USD"}));
  EXPECT_EQ(manager.GetCurrencyOf("ODD"), (CurrencyPair{"", "OTHERS"}));
  EXPECT_EQ(manager.GetCurrencyOf("NOT-CACHED"), (CurrencyPair{"", "OTHERS"}));
}

TEST(CurrencyTable, PairExchangeStoresTheLetterAndReadsLetterOrCode) {
  auto node = std::make_shared<kit::PropNode>();
  CurrencyPair usd{"U", "USD"};
  {
    kit::MemoryPropExchange store(node, false);
    exchange_currency_pair(store, "From", usd);
  }
  EXPECT_EQ(std::get<std::string>(node->values.at("From")), "U");
  struct Case {
    const char* stored;
    CurrencyPair pair;
  };
  for (const auto& c : {Case{"U", {"U", "USD"}}, Case{"USD", {"U", "USD"}},
                        Case{"usd", {"", "OTHERS"}}, Case{"", {"", "OTHERS"}}}) {
    node->values["From"] = std::string(c.stored);
    CurrencyPair read{"S", "SGD"};
    kit::MemoryPropExchange load(node, true);
    exchange_currency_pair(load, "From", read);
    EXPECT_EQ(read, c.pair) << c.stored;
  }
  node->values.erase("From");
  CurrencyPair missing{"S", "SGD"};
  kit::MemoryPropExchange load(node, true);
  exchange_currency_pair(load, "From", missing);
  EXPECT_EQ(missing, (CurrencyPair{"", "OTHERS"}));
}

}  // namespace
