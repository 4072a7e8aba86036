/*
 * Holds the table of exchanges and carries the user's changes to and from a settings store. The
 * constructor fills the built-in list and copies it to the current one, on which the lookups, the
 * loaded marks and the stored values act. Both load and save open the section and hand it to
 * exchange, which asks it for the direction. The loaded marks are not stored.
 */
#include "qv_orbisk/common/market_settings.h"

#include <algorithm>
#include <cctype>

#include "kit/settings_store.h"

namespace {

constexpr const char* kSection = "MarketSetting";

// Lookups by market id take the first entry with that id.
template <typename List>
auto FindEntry(List& markets, int id) {
  // Gives the end of the list for an id it does not hold, so callers test for that first. With a
  // list that is not const, the entry found can be changed in place.
  return std::find_if(markets.begin(), markets.end(),
                      [id](const MarketInfo& m) { return m.get_id() == id; });
}

}  // namespace

MarketInfo::MarketInfo(int id, std::string shortName, std::string name, std::string suffix,
                       std::string code, int unit, int active)
    : short_name_(std::move(shortName)),
      name_(std::move(name)),
      suffix_(std::move(suffix)),
      code_(std::move(code)),
      unit_(unit),
      id_(id),
      active_(active) {}

std::string MarketInfo::get_code_prefix() const {
  // Only the last underscore counts: "NYSE_MKT_EXCH" gives "nyse_mkt".
  const auto last = code_.rfind('_');
  if (last == std::string::npos) return {};
  std::string prefix = code_.substr(0, last);
  // The parameter is unsigned because std::tolower is undefined for negative values other than
  // EOF, which a plain char can hold.
  std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return prefix;
}

MarketSettings& MarketSettings::instance() {
  static MarketSettings* settings = new MarketSettings;  // kept until exit
  return *settings;
}

// The id tells entries apart, not the suffix: both Bursa Malaysia entries have "bs".
MarketSettings::MarketSettings()
    : defaults_{
          {qv::SI, "SGX", "Singapore Exchange Equities", "sg", "SGX_EXCH", 1000, 1},
          {qv::MY, "BURSA", "Bursa Malaysia Equities", "bs", "BURSA_EXCH", 100, 1},
          {qv::MD, "BURSA DT", "Bursa Malaysia Derivatives", "bs", "BURSA_DERIVATIVE_EXCH_DT", 1,
           1},
          {qv::HK, "HKEx", "Hong Kong Stock Exchange Equities", "hk", "HKEX_EXCH", 1000, 1},
          {qv::BK, "SET", "Thailand Stock Exchange Equities", "bk", "SET_EXCH", 100, 1},
          {qv::JK, "IDX", "Indonesia Stock Exchange Equities", "jk", "IDX_EXCH", 1, 1},
          {qv::AX, "ASX", "Australian Securities Exchange", "ax", "ASX_EXCH", 1, 1},
          {qv::NY, "NYSE", "Nyse Stock Exchange Equities", "ny", "NYSE_EXCH", 1, 1},
          {qv::NQ, "NASDAQ", "Nasdaq Stock Exchange Equities", "nq", "NASDAQ_EXCH", 1, 1},
          {qv::NM, "NYSE American", "Nyse American Stock Exchange Equities", "nm", "NYSE_MKT_EXCH",
           1, 1},
          {qv::WLD, "WORLD", "World", "wld", "WORLD_EXCH", 1, 1},
      } {
  // Copied here and not in the initializer list, because markets_ is declared before defaults_ and
  // would be initialized from a list not yet constructed.
  markets_ = defaults_;
}

std::vector<MarketInfo> MarketSettings::get_active_markets() const {
  std::vector<MarketInfo> active;
  std::copy_if(markets_.begin(), markets_.end(), std::back_inserter(active),
               [](const MarketInfo& m) { return m.is_active() != 0; });
  return active;
}

MarketInfo MarketSettings::find_market(int id) const {
  const auto found = FindEntry(markets_, id);
  if (found != markets_.end()) return *found;
  return MarketInfo(qv::UNKNOWN_MARKET, "", "", "", "", 1, 0);
}

bool MarketSettings::is_market_active(int id) const {
  // Asked for every code a list subscribes: no copy of the market's entry.
  const auto found = FindEntry(markets_, id);
  return found != markets_.end() && found->is_active() == 1;
}

void MarketSettings::mark_market_loaded(int id) {
  const auto found = FindEntry(markets_, id);
  if (found != markets_.end()) found->set_loaded(1);
}

// Inactive markets are passed over, so the result is also true when no market is active.
bool MarketSettings::all_active_markets_loaded() const {
  return std::all_of(markets_.begin(), markets_.end(),
                     [](const MarketInfo& m) { return m.is_active() == 0 || m.is_loaded() != 0; });
}

void MarketSettings::exchange(kit::PropExchange& px) {
  auto list = px.GetEnumerator("Market");
  if (px.IsStoring()) {
    list.Begin(markets_.size());
    for (std::size_t i = 0; i < markets_.size(); ++i) {
      auto item = list.Item(i);
      int id = markets_[i].get_id();
      int unit = markets_[i].get_unit();
      bool active = markets_[i].is_active() != 0;
      item->Exchange("Id", id);
      item->Exchange("Lot", unit);
      item->Exchange("Active", active);
    }
    return;
  }
  const std::size_t count = list.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    auto item = list.Item(i);
    int id = 0;
    int unit = 0;
    bool active = false;
    item->Exchange("Id", id, qv::UNKNOWN_MARKET);
    item->Exchange("Lot", unit, 1);
    item->Exchange("Active", active, true);
    // Names, codes and suffixes always come from the built-in list; an item
    // of a market the table does not know is ignored.
    const auto found = FindEntry(markets_, id);
    if (found == markets_.end()) continue;
    // Changes the current list only. A stored item for SGX with Lot 100 and Active false turns its
    // unit from 1000 to 100 and its flag to 0; markets without a stored item keep their values.
    found->set_active(active ? 1 : 0);
    found->set_unit(unit);
  }
}

bool MarketSettings::load() { return load(nullptr); }

bool MarketSettings::save() { return save(nullptr); }

bool MarketSettings::load(kit::SettingsStore& store) { return load(&store); }

bool MarketSettings::save(kit::SettingsStore& store) { return save(&store); }

// Without a store, the application's; any failure on the way is a false.
bool MarketSettings::load(kit::SettingsStore* store) {
  try {
    auto px = (store ? *store : kit::ApplicationSettings()).OpenSection(kSection, true);
    // Items are applied one by one, so when a later one throws, load returns false with the
    // earlier ones already in the table.
    exchange(*px);
    return true;
  } catch (...) {
    return false;
  }
}

bool MarketSettings::save(kit::SettingsStore* store) {
  try {
    auto& target = store ? *store : kit::ApplicationSettings();
    // The temporary from OpenSection ends with this statement, before Flush runs; a local variable
    // would keep it alive across the flush.
    exchange(*target.OpenSection(kSection, false));
    return target.Flush();
  } catch (...) {
    return false;
  }
}
