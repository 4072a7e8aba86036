#include "qv_orbisk/portfolio/currency_manager.h"

#include <array>

#include "kit/prop_exchange.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace {

struct Row {
  const char* suffix;
  const char* code;
};
constexpr std::array<Row, 21> kCurrencyTable = {{
    {"A", "AUD"}, {"B", "THB"}, {"C", "CAD"}, {"D", "DKK"}, {"F", "FPF"}, {"G", "EUR"},
    {"H", "HKD"}, {"I", "BMD"}, {"J", "NOK"}, {"K", "SEK"}, {"L", "PHP"}, {"M", "MYR"},
    {"N", "NLG"}, {"P", "GBP"}, {"Q", "CNY"}, {"R", "IDR"}, {"S", "SGD"}, {"T", "TWD"},
    {"U", "USD"}, {"Y", "JPY"}, {"Z", "NZD"},
}};

}  // namespace

CCurrencyManager& CCurrencyManager::instance() {
  static CCurrencyManager* const manager = new CCurrencyManager;
  return *manager;
}

CurrencyPair CCurrencyManager::GetDefaultCurrency() { return {"S", "SGD"}; }
CurrencyPair CCurrencyManager::GetUnknownCurrency() { return {"", "OTHERS"}; }

CurrencyPair CCurrencyManager::FindCurrency(std::string_view text) {
  for (const auto& row : kCurrencyTable)
    if (text == row.suffix || text == row.code) return {row.suffix, row.code};
  return GetUnknownCurrency();
}

std::string CCurrencyManager::GetCurrencySuffix(std::string_view code) {
  for (const auto& row : kCurrencyTable)
    if (code == row.code) return row.suffix;
  return "S";
}

std::vector<CurrencyPair> CCurrencyManager::GetCurrencyTable() {
  std::vector<CurrencyPair> table;
  table.reserve(kCurrencyTable.size());
  for (const auto& row : kCurrencyTable) table.emplace_back(row.suffix, row.code);
  return table;
}

CurrencyPair CCurrencyManager::GetCurrencyOf(const std::string& code) const {
  std::string text;
  if (source_)
    text = source_(code);
  else
    text = CDataMediator::instance().instrument_engine().get_instrument(code).currency;
  // An instrument without a currency text is of no known currency, whatever
  // the table holds.
  return text.empty() ? GetUnknownCurrency() : FindCurrency(text);
}

void CCurrencyManager::SetCurrencyTextSource(CurrencyTextSource source) {
  source_ = std::move(source);
}

void exchange_currency_pair(kit::PropExchange& px, std::string_view key, CurrencyPair& pair) {
  std::string text = pair.first;
  px.Exchange(key, text, "");
  if (px.IsLoading()) pair = CCurrencyManager::FindCurrency(text);
}
