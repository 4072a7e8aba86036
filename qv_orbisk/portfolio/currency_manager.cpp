/*
 * Keeps a list of exchange rates into Singapore dollars and derives the rate between two
 * currencies from it. LoadSettings fills the list from the settings and then subscribes, after
 * which on_records merges the pushed rates and tells the listeners; SaveSettings writes the list
 * and ends the subscription. The instrument methods turn a code into currency suffixes and leave
 * the arithmetic to GetRate. A rate that cannot be derived comes back as an empty optional, so
 * callers must check before using it.
 */
#include "qv_orbisk/portfolio/currency_manager.h"

#include <algorithm>
#include <array>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace {

struct Row {
  const char* suffix;
  const char* code;
};
// Lookups take the first match, so suffixes and codes must stay unique. The size has to change
// with the rows: too small does not compile, and too large leaves rows of null pointers that the
// comparisons would read.
constexpr std::array<Row, 21> kCurrencyTable = {{
    {"A", "AUD"}, {"B", "THB"}, {"C", "CAD"}, {"D", "DKK"}, {"F", "FPF"}, {"G", "EUR"},
    {"H", "HKD"}, {"I", "BMD"}, {"J", "NOK"}, {"K", "SEK"}, {"L", "PHP"}, {"M", "MYR"},
    {"N", "NLG"}, {"P", "GBP"}, {"Q", "CNY"}, {"R", "IDR"}, {"S", "SGD"}, {"T", "TWD"},
    {"U", "USD"}, {"Y", "JPY"}, {"Z", "NZD"},
}};

constexpr const char* kHome = "S";  // every stored rate is into Singapore dollars
constexpr const char* kRateList = "ExchangeRate";

}  // namespace

void ExchangeRateItem::DoPropExchange(kit::PropExchange& px) {
  px_double_as_text(px, "Rate", rate, 1.0);
  exchange_currency_pair(px, "From", from);
  exchange_currency_pair(px, "To", to);
  px.Exchange("Flag", flag, false);
}

CCurrencyManager& CCurrencyManager::instance() {
  // Allocated once and never deleted, so the manager stays usable while other static objects are
  // destroyed at exit; its destructor does not run for this instance.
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
  // Unlike FindCurrency, an unmatched code falls back to the home suffix here, so a caller cannot
  // tell it from SGD.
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
  // A source that is set replaces the instrument cache completely; when it returns no text, the
  // cache is not asked.
  if (source_)
    text = source_(code);
  else
    text = mediator().instrument_engine().get_instrument(code).currency;
  // An instrument without a currency text is of no known currency, whatever
  // the table holds.
  return text.empty() ? GetUnknownCurrency() : FindCurrency(text);
}

void CCurrencyManager::SetCurrencyTextSource(CurrencyTextSource source) {
  source_ = std::move(source);
}

// The result points into rates_, so it should be used before the list is loaded again.
const ExchangeRateItem* CCurrencyManager::FindStored(std::string_view from,
                                                     std::string_view to) const {
  for (const auto& item : rates_)
    if (item.from.first == from && item.to.first == to) return &item;
  return nullptr;
}

OptionalRate CCurrencyManager::GetRate(std::string_view from, std::string_view to) const {
  // Has to come before the lookups: on_records adds no row for S, so S into S would otherwise find
  // no rate.
  if (from == to) return 1.0;
  auto into_home = [this](std::string_view currency) -> OptionalRate {
    // The server's zeros are skipped, but a 0 read from the settings is no
    // rate either.
    const auto* item = FindStored(currency, kHome);
    if (item == nullptr || is_zero(item->rate)) return std::nullopt;
    return item->rate;
  };
  if (to == kHome) return into_home(from);
  const auto to_rate = into_home(to);
  if (!to_rate) return std::nullopt;
  // The divisions here and below cannot meet a zero rate, because into_home has already turned it
  // into an empty result.
  if (from == kHome) return 1.0 / *to_rate;
  const auto from_rate = into_home(from);
  if (!from_rate) return std::nullopt;
  // With U stored at 1.35 and M at 0.30, one U is worth 1.35 / 0.30 = 4.5 M.
  return *from_rate / *to_rate;
}

CurrencyPair CCurrencyManager::MarketCurrencyOf(const std::string& code) {
  // The market's letter is looked up as a currency suffix, which ties the letters in the table to
  // those of the markets.
  return FindCurrency(qv::market_letter(qv::market_of_instrument(code)));
}

OptionalRate CCurrencyManager::GetExchangeRate(const std::string& code) const {
  return GetRate(GetCurrencyOf(code).first, MarketCurrencyOf(code).first);
}

OptionalRate CCurrencyManager::GetMarketCurrencyRate(const std::string& code,
                                                     std::string_view to) const {
  return GetRate(MarketCurrencyOf(code).first, to);
}

std::deque<CurrencyPair> CCurrencyManager::GetSelectableCurrencies() const {
  std::deque<CurrencyPair> pairs{GetDefaultCurrency()};
  for (const auto& item : rates_)
    if (item.flag) pairs.push_back(item.from);
  return pairs;
}

void CCurrencyManager::on_records(const_iterator first, const_iterator last, int kind) {
  if (kind == data_module::kRecordDeleted) return;
  bool changed = false;
  for (auto it = first; it != last; ++it) {
    const auto& record = *it;
    // Skipped before the search, so a zero record leaves the stored flag alone as well as the
    // rate.
    if (is_zero(record.rate)) continue;
    auto stored = std::find_if(rates_.begin(), rates_.end(),
                               [&](const auto& item) { return item.from.first == record.code; });
    if (stored != rates_.end()) {
      // Compared before the assignment below overwrites the old rate. A record that changes only
      // the flag is stored without telling the listeners.
      changed = changed || stored->rate != record.rate;
      stored->rate = record.rate;
      stored->flag = record.enabled;
      continue;
    }
    if (record.code == kHome) continue;
    // A code that matches no suffix in the table falls out of this loop and is dropped.
    for (const auto& row : kCurrencyTable)
      if (record.code == row.suffix) {
        rates_.push_back({{row.suffix, row.code}, GetDefaultCurrency(), record.rate, record.enabled});
        changed = true;
        break;
      }
  }
  // Told once, after the whole batch is merged, so a listener that reads several rates does not
  // see half of an update.
  if (changed) NotifyRatesListeners();
}

int CCurrencyManager::AddRatesListener(RatesListener listener) {
  // Tokens count up from 1 and are not handed out again after a removal, so a stale token cannot
  // remove a later listener.
  rates_listeners_.emplace_back(++last_listener_token_, std::move(listener));
  return last_listener_token_;
}

void CCurrencyManager::RemoveRatesListener(int token) {
  std::erase_if(rates_listeners_, [token](const auto& entry) { return entry.first == token; });
}

void CCurrencyManager::NotifyRatesListeners() {
  // A copy: a listener may add or remove listeners while it is told.
  const auto listeners = rates_listeners_;
  // The copy also means that a listener removed during this round is still called once more, so
  // what it captures must live until the round ends. Empty functions are skipped because calling
  // one throws.
  for (const auto& entry : listeners)
    if (entry.second) entry.second();
}

void CCurrencyManager::DoPropExchange(kit::PropExchange& px) {
  kit::ExchangeItemList(px, kRateList, rates_);
}

bool CCurrencyManager::LoadSettings() {
  try {
    auto px = kit::ApplicationSettings().OpenSection(kSection, true);
    DoPropExchange(*px);
  } catch (...) {
    return false;
  }
  // The flag keeps a second LoadSettings from subscribing twice, and a subscription that failed is
  // tried again on the next call.
  if (!subscribed_) subscribed_ = mediator().subscribe_currency(*this);
  return true;
}

bool CCurrencyManager::SaveSettings() {
  try {
    kit::SettingsStore& store = kit::ApplicationSettings();
    auto px = store.OpenSection(kSection, false);
    DoPropExchange(*px);
    // The section is released before the flush, so that whatever it does on closing is done by the
    // time the store is written out.
    px.reset();
    store.Flush();
  } catch (...) {
    // The rates are the server's; they come again at the next start.
  }
  // Outside the try block, so the subscription ends even when the settings could not be written.
  if (subscribed_) mediator().unsubscribe_currency(*this);
  subscribed_ = false;
  return true;
}

CCurrencyManager::~CCurrencyManager() {
  // An exception that left a destructor would end the program, so a failure to unsubscribe is
  // swallowed here.
  try {
    if (subscribed_) mediator().unsubscribe_currency(*this);
  } catch (...) {
    // Going away anyway: the group drops a monitor whose holder is gone.
  }
}

CDataMediator& CCurrencyManager::mediator() const {
  // Looked up on each call and not in the constructor, so creating a manager does not yet touch
  // the program's mediator.
  return mediator_ != nullptr ? *mediator_ : CDataMediator::instance();
}

void exchange_currency_pair(kit::PropExchange& px, std::string_view key, CurrencyPair& pair) {
  std::string text = pair.first;
  px.Exchange(key, text, "");
  // Only the suffix travels through the settings; the code half of the pair is rebuilt from the
  // table. When saving, the pair is left untouched.
  if (px.IsLoading()) pair = CCurrencyManager::FindCurrency(text);
}
