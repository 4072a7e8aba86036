// The currencies the program knows, keyed by their one-letter suffix (the
// letters that also name a market's currency), the exchange rates into
// Singapore dollars that the server pushes (kept in the settings between
// runs), cross rates through Singapore dollars, and the exchange of a
// currency pair as a settings value.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_orbisk/datacache/reference_groups.h"

class CDataMediator;

namespace kit {
class PropExchange;
}

// (suffix letter, currency code), for example ("S", "SGD").
using CurrencyPair = std::pair<std::string, std::string>;

// One stored rate: one unit of `from` is worth `rate` units of `to`; `flag`
// offers `from` for selection.
struct ExchangeRateItem {
  CurrencyPair from{"", "OTHERS"};
  CurrencyPair to{"", "OTHERS"};
  double rate = 1.0;
  bool flag = false;

  // "Rate" (as "%.8f" text), "From", "To" (suffix letters), "Flag".
  void DoPropExchange(kit::PropExchange& px);
  bool operator==(const ExchangeRateItem&) const = default;
};

// A rate that is not known: no stored rate links the two currencies. Figures
// that need it are shown unconverted rather than taken one to one.
using OptionalRate = std::optional<double>;

class CCurrencyManager : public CurrencyMonitor {
 public:
  static constexpr const char* kSection = "CurrencySetting";

  // Subscribes through `mediator`, or the program's data mediator when none.
  explicit CCurrencyManager(CDataMediator* mediator = nullptr) : mediator_(mediator) {}
  ~CCurrencyManager() override;
  CCurrencyManager(const CCurrencyManager&) = delete;
  CCurrencyManager& operator=(const CCurrencyManager&) = delete;

  // The currency text of an instrument code; empty when it is not known.
  using CurrencyTextSource = std::function<std::string(const std::string& code)>;

  static CCurrencyManager& instance();

  // ("S", "SGD").
  static CurrencyPair GetDefaultCurrency();
  // (empty suffix, "OTHERS").
  static CurrencyPair GetUnknownCurrency();
  // The first table row whose suffix or code equals the text exactly, or the
  // unknown pair.
  static CurrencyPair FindCurrency(std::string_view text);
  // The suffix of the first row of that code; "S" when none.
  static std::string GetCurrencySuffix(std::string_view code);
  // A copy of the built-in table, in table order.
  static std::vector<CurrencyPair> GetCurrencyTable();

  // The currency of the cached instrument of the code, mapped through the
  // table; the unknown pair for an instrument not cached or of an unknown
  // currency.
  CurrencyPair GetCurrencyOf(const std::string& code) const;
  // Where instruments' currencies come from; by default the data mediator's
  // instrument cache.
  void SetCurrencyTextSource(CurrencyTextSource source);

  // The rate from one currency into another, both given by suffix letter:
  // 1 for the same currency; the stored rate into "S"; its inverse from "S";
  // otherwise the cross rate through "S". Nothing when a rate it needs is
  // not stored.
  OptionalRate GetRate(std::string_view from, std::string_view to) const;
  // From the instrument's currency into the currency of its market.
  OptionalRate GetExchangeRate(const std::string& code) const;
  // From the currency of the instrument's market into `to`.
  OptionalRate GetMarketCurrencyRate(const std::string& code, std::string_view to) const;
  // The default currency, then `from` of every stored rate offered for
  // selection, in stored order.
  std::deque<CurrencyPair> GetSelectableCurrencies() const;
  const std::deque<ExchangeRateItem>& GetStoredRates() const { return rates_; }
  // The user's override of the stored rate at `index` (the options page's
  // rate edit); it holds until the server sends a rate for that currency.
  // False, nothing changed, for another index.
  bool OverrideRate(std::size_t index, double rate) {
    if (index >= rates_.size()) return false;
    const bool changed = rates_[index].rate != rate;
    rates_[index].rate = rate;
    if (changed) NotifyRatesListeners();
    return true;
  }

  // Reads the stored rates from the application settings and subscribes to
  // the server's rates; false (rates read so far kept, not subscribed) when
  // the settings could not be read.
  bool LoadSettings();
  // Writes the stored rates and ends the subscription. True.
  bool SaveSettings();
  bool IsSubscribed() const { return subscribed_; }
  // The "ExchangeRate" list of the section.
  void DoPropExchange(kit::PropExchange& px);

  // Told after the server's rates changed a stored rate or brought a new
  // one; the token removes the listener.
  using RatesListener = std::function<void()>;
  int AddRatesListener(RatesListener listener);
  void RemoveRatesListener(int token);

  // The server's rates: a rate of 0 is skipped, a currency already stored
  // takes the new rate and flag, another known currency (not "S") is added;
  // deletions keep the stored rate.
  void on_records(const_iterator first, const_iterator last, int kind) override;

 private:
  const ExchangeRateItem* FindStored(std::string_view from, std::string_view to) const;
  // The market currency of an instrument code.
  static CurrencyPair MarketCurrencyOf(const std::string& code);

  CDataMediator& mediator() const;
  void NotifyRatesListeners();

  CDataMediator* mediator_;
  bool subscribed_ = false;
  CurrencyTextSource source_;
  std::deque<ExchangeRateItem> rates_;
  std::vector<std::pair<int, RatesListener>> rates_listeners_;
  int last_listener_token_ = 0;
};

// Stores the pair's suffix letter as text under the key (default empty);
// loading reads the text and takes FindCurrency of it, so a stored code is
// read as well as a letter.
void exchange_currency_pair(kit::PropExchange& px, std::string_view key, CurrencyPair& pair);
