// The currencies the program knows, keyed by their one-letter suffix (the
// letters that also name a market's currency), and the exchange of a
// currency pair as a settings value.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {
class PropExchange;
}

// (suffix letter, currency code), for example ("S", "SGD").
using CurrencyPair = std::pair<std::string, std::string>;

class CCurrencyManager {
 public:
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

 private:
  CurrencyTextSource source_;
};

// Stores the pair's suffix letter as text under the key (default empty);
// loading reads the text and takes FindCurrency of it, so a stored code is
// read as well as a letter.
void exchange_currency_pair(kit::PropExchange& px, std::string_view key, CurrencyPair& pair);
