/*
 * Checks how CCurrencyManager turns currency letters and codes into pairs and stored rates into
 * direct, inverse and cross rates. The first tests use the fixed table and a lambda as the source
 * of instrument currencies; the rate tests then push hand-made records through on_records as the
 * data cache would. The later tests carry the rates through in-memory settings and finally through
 * a mediator connected to a test server. Throughout, a stored rate is the value of one unit in S,
 * and a currency without a rate gives an empty optional instead of 1. In the server test the order
 * counts: load the settings, wait for the rates, then save.
 */
#include "qv_orbisk/portfolio/currency_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"
#include "peers/data_server/market_scope.h"
#include "peers/data_server/reference_feed.h"
#include "qv_orbisk/datacache/datacache_test_fixture.h"

namespace {

TEST(CurrencyTable, FindSuffixAndTable) {
  struct Case {
    const char* text;
    CurrencyPair pair;
  };
  // Letter and code both find the pair, but only in the exact case: "sgd" misses. A miss gives an
  // empty letter with "OTHERS", so callers get a pair either way.
  for (const auto& c : {Case{"SGD", {"S", "SGD"}}, Case{"S", {"S", "SGD"}}, Case{"USD", {"U", "USD"}},
                        Case{"Z", {"Z", "NZD"}}, Case{"sgd", {"", "OTHERS"}},
                        Case{"", {"", "OTHERS"}}, Case{"E", {"", "OTHERS"}},
                        Case{"OTHERS", {"", "OTHERS"}}})
    EXPECT_EQ(CCurrencyManager::FindCurrency(c.text), c.pair) << c.text;
  EXPECT_EQ(CCurrencyManager::GetCurrencySuffix("HKD"), "H");
  // Unlike FindCurrency, which answers "OTHERS" for an unknown text, the suffix lookup falls back
  // to the default currency's letter.
  EXPECT_EQ(CCurrencyManager::GetCurrencySuffix("XXX"), "S");
  EXPECT_EQ(CCurrencyManager::GetDefaultCurrency(), (CurrencyPair{"S", "SGD"}));
  const auto table = CCurrencyManager::GetCurrencyTable();
  // Fatal on a wrong size, because front() and back() below are undefined on an empty table.
  ASSERT_EQ(table.size(), 21u);
  EXPECT_EQ(table.front(), (CurrencyPair{"A", "AUD"}));
  EXPECT_EQ(table.back(), (CurrencyPair{"Z", "NZD"}));
}

TEST(CurrencyTable, CurrencyOfAnInstrument) {
  const std::map<std::string, std::string> currencies = {{"D05", "SGD"}, {"AAPL", "USD"},
                                                         {"ODD", "XYZ"}};
  CCurrencyManager manager;
  // The lambda refers to the local map, so the map is declared before the manager and outlives it.
  manager.SetCurrencyTextSource([&](const std::string& code) {
    const auto it = currencies.find(code);
    return it == currencies.end() ? std::string() : it->second;
  });
  EXPECT_EQ(manager.GetCurrencyOf("D05"), (CurrencyPair{"S", "SGD"}));
  EXPECT_EQ(manager.GetCurrencyOf("AAPL"), (CurrencyPair{"U", "USD"}));
  // XYZ is a currency the source reports but the table lacks; the next line covers a source that
  // returns an empty text. Both end as "OTHERS".
  EXPECT_EQ(manager.GetCurrencyOf("ODD"), (CurrencyPair{"", "OTHERS"}));
  EXPECT_EQ(manager.GetCurrencyOf("NOT-CACHED"), (CurrencyPair{"", "OTHERS"}));
}

TEST(CurrencyTable, PairExchangeStoresTheLetterAndReadsLetterOrCode) {
  auto node = std::make_shared<kit::PropNode>();
  CurrencyPair usd{"U", "USD"};
  {
    // With false as its second argument the exchange writes into the node; the loads below pass
    // true. The block ends the exchange before the node is read.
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
    // Starts as SGD so that an "OTHERS" result shows the load has overwritten the pair and not
    // merely left it alone.
    CurrencyPair read{"S", "SGD"};
    kit::MemoryPropExchange load(node, true);
    exchange_currency_pair(load, "From", read);
    EXPECT_EQ(read, c.pair) << c.stored;
  }
  // An absent value is read like an empty one: the pair becomes "OTHERS" and does not keep its
  // former SGD.
  node->values.erase("From");
  CurrencyPair missing{"S", "SGD"};
  kit::MemoryPropExchange load(node, true);
  exchange_currency_pair(load, "From", missing);
  EXPECT_EQ(missing, (CurrencyPair{"", "OTHERS"}));
}

// The rates the server pushes, as the data cache hands them over.
std::deque<data_module::CurrencyRecord> rates(
    std::initializer_list<std::pair<const char*, double>> list, bool enabled = true) {
  std::deque<data_module::CurrencyRecord> records;
  // The one enabled flag goes into all records of the list, and the second field stays empty.
  for (const auto& [code, rate] : list) records.push_back({code, "", rate, enabled});
  return records;
}
void push(CCurrencyManager& manager, const std::deque<data_module::CurrencyRecord>& records,
          int kind) {
  manager.on_records(records.begin(), records.end(), kind);
}

TEST(CurrencyRates, DirectInverseAndCrossRates) {
  CCurrencyManager manager;
  // Both rates are in S, so a cross rate is a quotient: U to H is 1.35 / 0.17, about 7.94, and S
  // to U is 1 / 1.35, about 0.74.
  push(manager, rates({{"U", 1.35}, {"H", 0.17}}), data_module::kCompleteSet);
  struct Case {
    const char* from;
    const char* to;
    OptionalRate rate;
  };
  const Case cases[] = {
      {"U", "S", 1.35},        {"S", "U", 1 / 1.35},     {"U", "H", 1.35 / 0.17},
      {"H", "U", 0.17 / 1.35}, {"S", "S", 1.0},          {"M", "M", 1.0},
      {"M", "S", std::nullopt},  // no rate stored for M: not one to one
      {"S", "M", std::nullopt},  {"M", "U", std::nullopt}, {"U", "M", std::nullopt},
      {"", "S", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto rate = manager.GetRate(c.from, c.to);
    // Comparing presence first, and fatally, makes the dereference of c.rate below valid: when
    // rate holds a value, so does the expected one.
    ASSERT_EQ(rate.has_value(), c.rate.has_value()) << c.from << "->" << c.to;
    if (rate) {
      EXPECT_DOUBLE_EQ(*rate, *c.rate) << c.from << "->" << c.to;
    }
  }
}

TEST(CurrencyRates, ServerRecordsUpdateAddOrAreSkipped) {
  CCurrencyManager manager;
  // Five records leave two stored, U and Q, in the order they came. The false flag passes into the
  // stored item, as the comparison with the first one shows.
  push(manager, rates({{"U", 1.35}, {"S", 1.0}, {"E", 2.0}, {"H", 0.0}, {"Q", 0.19}}, false),
       data_module::kCompleteSet);
  ASSERT_EQ(manager.GetStoredRates().size(), 2u);  // S, the unknown E and the zero H add nothing
  EXPECT_EQ(manager.GetStoredRates()[0],
            (ExchangeRateItem{{"U", "USD"}, {"S", "SGD"}, 1.35, false}));
  EXPECT_FALSE(manager.GetRate("H", "S"));

  // A known currency is updated in place whatever the kind of push, so the count stays at two.
  push(manager, rates({{"U", 1.36}}), data_module::kNewRecords);       // the same currency again
  push(manager, rates({{"Q", 0.2}}), data_module::kRecordUpdated);
  push(manager, rates({{"U", 5.0}}), data_module::kRecordDeleted);     // a deletion keeps the rate
  // 1e-9 is not exactly zero, so the check for a zero rate works with a tolerance; U stays at
  // 1.36.
  push(manager, rates({{"U", 1e-9}}), data_module::kRecordUpdated);    // zero: skipped
  ASSERT_EQ(manager.GetStoredRates().size(), 2u);
  EXPECT_DOUBLE_EQ(*manager.GetRate("U", "S"), 1.36);
  EXPECT_DOUBLE_EQ(*manager.GetRate("Q", "S"), 0.2);
  // SGD leads the list without having a stored rate, and the others follow in stored order. A
  // manager with no rates still offers SGD.
  EXPECT_EQ(manager.GetSelectableCurrencies(),
            (std::deque<CurrencyPair>{{"S", "SGD"}, {"U", "USD"}, {"Q", "CNY"}}));
  EXPECT_EQ(CCurrencyManager().GetSelectableCurrencies(),
            (std::deque<CurrencyPair>{{"S", "SGD"}}));
}

TEST(CurrencyRates, InstrumentAndMarketCurrencyRates) {
  const std::map<std::string, std::string> currencies = {
      {"D05.SI", "SGD"}, {"AAPL.SI", "USD"}, {"1155.MY", "MYR"}, {"HK1.SI", "HKD"}};
  CCurrencyManager manager;
  manager.SetCurrencyTextSource([&](const std::string& code) {
    const auto it = currencies.find(code);
    return it == currencies.end() ? std::string() : it->second;
  });
  push(manager, rates({{"U", 1.35}, {"M", 0.3}}), data_module::kCompleteSet);
  // The rate leads from the instrument's own currency to that of its market. AAPL.SI trades in USD
  // on a market in S and gives 1.35, while 1155.MY is in MYR on a MYR market and gives 1.0
  // although M is stored at 0.3.
  EXPECT_DOUBLE_EQ(*manager.GetExchangeRate("AAPL.SI"), 1.35);
  EXPECT_DOUBLE_EQ(*manager.GetExchangeRate("D05.SI"), 1.0);
  EXPECT_DOUBLE_EQ(*manager.GetExchangeRate("1155.MY"), 1.0);
  EXPECT_FALSE(manager.GetExchangeRate("HK1.SI"));   // no HKD rate yet
  EXPECT_FALSE(manager.GetExchangeRate("GONE.SI"));  // currency not known
  EXPECT_DOUBLE_EQ(*manager.GetMarketCurrencyRate("1155.MY", "S"), 0.3);
  // Here the market's currency is converted to the one asked for: M to U is 0.3 / 1.35, about
  // 0.22.
  EXPECT_DOUBLE_EQ(*manager.GetMarketCurrencyRate("1155.MY", "U"), 0.3 / 1.35);
  EXPECT_DOUBLE_EQ(*manager.GetMarketCurrencyRate("D05.SI", "S"), 1.0);
}

// The application settings: whatever sections are asked for, in memory.
class MemorySettings : public kit::SettingsStore {
 public:
  // Registers itself as the application's settings and takes itself out again when destroyed, so
  // it must outlive each manager that loads or saves through it.
  MemorySettings() { kit::SetApplicationSettings(this); }
  ~MemorySettings() override { kit::SetApplicationSettings(nullptr); }
  std::unique_ptr<kit::PropExchange> OpenSection(std::string_view section, bool loading) override {
    // The first opening of a section finds a null pointer in the map and creates the node. Later
    // openings share that node, which is how a load sees what an earlier save wrote.
    auto& node = sections[std::string(section)];
    if (!node) node = std::make_shared<kit::PropNode>();
    return std::make_unique<kit::MemoryPropExchange>(node, loading);
  }
  bool Flush() override { return true; }
  std::map<std::string, std::shared_ptr<kit::PropNode>> sections;
};

TEST(CurrencyRates, KeptInTheSettingsBetweenRuns) {
  MemorySettings settings;
  {
    // The first manager is gone before the second one loads, so the rates can only travel through
    // the settings.
    CCurrencyManager first;
    push(first, rates({{"U", 1.35}, {"H", 0.17}}), data_module::kCompleteSet);
    ASSERT_TRUE(first.SaveSettings());
  }
  const auto& node = settings.sections.at("CurrencySetting");
  ASSERT_TRUE(node->sections.count("ExchangeRate"));
  // A stored code reads back as well as a stored letter.
  {
    auto px = settings.OpenSection("CurrencySetting", false);
    auto list = px->GetEnumerator("ExchangeRate");
    // The list is rewritten with three entries in place of the two saved ones; Begin gets the
    // count before the items are taken.
    list.Begin(3);
    ExchangeRateItem{{"U", "USD"}, {"S", "SGD"}, 1.35, true}.DoPropExchange(*list.Item(0));
    ExchangeRateItem{{"H", "HKD"}, {"S", "SGD"}, 0.17, false}.DoPropExchange(*list.Item(1));
    std::string from = "JPY", to = "SGD";  // codes, and no rate: 1
    // Only From and To are written for this entry, so its flag falls back to false as its rate
    // does to 1.
    auto third = list.Item(2);
    third->Exchange("From", from);
    third->Exchange("To", to);
  }
  CCurrencyManager second;
  ASSERT_TRUE(second.LoadSettings());
  const auto& stored = second.GetStoredRates();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0], (ExchangeRateItem{{"U", "USD"}, {"S", "SGD"}, 1.35, true}));
  EXPECT_EQ(stored[1], (ExchangeRateItem{{"H", "HKD"}, {"S", "SGD"}, 0.17, false}));
  EXPECT_EQ(stored[2], (ExchangeRateItem{{"Y", "JPY"}, {"S", "SGD"}, 1.0, false}));
  EXPECT_DOUBLE_EQ(*second.GetRate("U", "H"), 1.35 / 0.17);
  second.SaveSettings();
  EXPECT_FALSE(second.IsSubscribed());
}

// The stand-in's exchange rates (S, U 1.34, M 0.29, H 0.17), read at each
// login.
class CurrencyServerTest : public data_module::testing::MediatorTest {
 protected:
  void SetUp() override {
    MediatorTest::SetUp();
    // The tables go into the server before go_live, so that the first login already finds them.
    peers::add_reference_tables(*server_);
    go_live({});
  }
  void TearDown() override {
    // The manager was built on the address of mediator_, so it goes before the base fixture is
    // torn down.
    manager_.reset();
    MediatorTest::TearDown();
  }
  bool rates_stored(std::size_t count) {
    return run_until([&] { return manager_->GetStoredRates().size() >= count; },
                     [this] { mediator_.on_timer(); });
  }
  // A missing rate becomes -1, which no expected rate equals, so a comparison fails plainly
  // instead of dereferencing an empty optional.
  static double rate(const CCurrencyManager& manager, const char* from, const char* to) {
    return manager.GetRate(from, to).value_or(-1);
  }

  MemorySettings settings_;
  std::unique_ptr<CCurrencyManager> manager_;
};

TEST_F(CurrencyServerTest, RatesArriveAtEachLoginAndGiveCrossRates) {
  ASSERT_FALSE(HasFatalFailure());
  manager_ = std::make_unique<CCurrencyManager>(&mediator_);
  EXPECT_FALSE(manager_->GetRate("U", "S"));  // nothing yet: no rate, not one to one
  // The section has never been saved, yet loading succeeds, and the subscription is in place
  // afterwards.
  ASSERT_TRUE(manager_->LoadSettings());
  EXPECT_TRUE(manager_->IsSubscribed());
  // Three and not four: S comes from the server too, but adds no stored rate.
  ASSERT_TRUE(rates_stored(3));
  struct Case {
    const char* from;
    const char* to;
    double rate;
  };
  for (const auto& c : {Case{"U", "S", 1.34}, Case{"S", "M", 1 / 0.29}, Case{"U", "M", 1.34 / 0.29},
                        Case{"H", "U", 0.17 / 1.34}, Case{"S", "S", 1.0}})
    EXPECT_DOUBLE_EQ(rate(*manager_, c.from, c.to), c.rate) << c.from << "->" << c.to;
  EXPECT_FALSE(manager_->GetRate("P", "S"));

  // The next login brings a changed rate and a new currency; a rate the
  // server no longer has keeps its last value.
  server_->upsert_record(peers::reference_domain::ExchangeRate,
                         {{101, std::string("U")}, {104, std::string("USD")}, {149, 1.36},
                          {19, std::string("1")}});
  server_->upsert_record(peers::reference_domain::ExchangeRate,
                         {{101, std::string("P")}, {104, std::string("GBP")}, {149, 1.7},
                          {19, std::string("0")}});
  ASSERT_TRUE(server_->remove_record(peers::reference_domain::ExchangeRate, std::string("H")));
  mediator_.on_connection_status(0);
  mediator_.on_connection_status(7);
  // Waits for the new count and the new U rate together, since either could be seen before the
  // other. H stays although the server dropped it, so 3 + 1 gives 4.
  ASSERT_TRUE(run_until([&] { return manager_->GetStoredRates().size() == 4 &&
                                      rate(*manager_, "U", "S") == 1.36; },
                        [this] { mediator_.on_timer(); }));
  EXPECT_DOUBLE_EQ(rate(*manager_, "P", "U"), 1.7 / 1.36);
  EXPECT_DOUBLE_EQ(rate(*manager_, "H", "S"), 0.17);
  // P has a usable rate, as the cross rate above shows, but is not offered for selection.
  EXPECT_EQ(manager_->GetSelectableCurrencies(),
            (std::deque<CurrencyPair>{{"S", "SGD"}, {"H", "HKD"}, {"M", "MYR"}, {"U", "USD"}}));

  // Saving keeps them for the next run and ends the subscription.
  ASSERT_TRUE(manager_->SaveSettings());
  EXPECT_FALSE(manager_->IsSubscribed());
  CCurrencyManager next(&mediator_);
  // Reads the saved node directly through DoPropExchange, without LoadSettings.
  kit::MemoryPropExchange load(settings_.sections.at("CurrencySetting"), true);
  next.DoPropExchange(load);
  EXPECT_EQ(next.GetStoredRates(), manager_->GetStoredRates());
}

}  // namespace
