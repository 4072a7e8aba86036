#pragma once

#include <string>
#include <vector>

#include "lib_qv_protocol/base/market.h"

namespace kit {
class PropExchange;
class SettingsStore;
}  // namespace kit

// One exchange of the market table.
class MarketInfo {
 public:
  MarketInfo() = default;
  MarketInfo(int id, std::string shortName, std::string name, std::string suffix, std::string code,
             int unit, int active);

  std::string get_short_name() const { return short_name_; }
  std::string get_name() const { return name_; }
  std::string get_suffix() const { return suffix_; }
  std::string get_code() const { return code_; }
  // The code up to its last "_", in lower case ("sgx" for "SGX_EXCH"); empty
  // when the code has no "_".
  std::string get_code_prefix() const;
  int get_unit() const { return unit_; }
  void set_unit(int unit) { unit_ = unit; }
  int get_id() const { return id_; }
  int is_active() const { return active_; }
  void set_active(int active) { active_ = active; }
  int is_loaded() const { return loaded_; }
  void set_loaded(int loaded) { loaded_ = loaded; }

 private:
  std::string short_name_;
  std::string name_;
  std::string suffix_;
  std::string code_;
  int unit_ = 1;  // shares in one standard board trade
  int id_ = qv::UNKNOWN_MARKET;
  int active_ = 0;
  int loaded_ = 0;
};

// The table of exchanges the terminal knows: the built-in list, and the
// current list, which starts as its copy and takes the user's trading units
// and active flags from the settings section "MarketSetting". One per process.
// No lock of its own: it is used on the user-interface thread.
class MarketSettings {
 public:
  static MarketSettings& instance();

  MarketSettings();

  std::vector<MarketInfo> get_markets() const { return markets_; }
  std::vector<MarketInfo> get_default_markets() const { return defaults_; }
  std::vector<MarketInfo> get_active_markets() const;
  void set_markets(std::vector<MarketInfo> markets) { markets_ = std::move(markets); }

  // The first entry with the id; for an unknown id an entry with id 2047,
  // empty texts, unit 1, inactive.
  MarketInfo find_market(int id) const;
  bool is_market_active(int id) const;
  void mark_market_loaded(int id);
  bool all_active_markets_loaded() const;

  // Reads or writes the "Market" list: per entry its "Id", "Lot" and "Active".
  void exchange(kit::PropExchange& px);

  // Through the application's settings store (kit::ApplicationSettings).
  bool load();
  bool save();
  bool load(kit::SettingsStore& store);
  // Writes the section and flushes the store; false when it could not be written.
  bool save(kit::SettingsStore& store);

 private:
  bool load(kit::SettingsStore* store);
  bool save(kit::SettingsStore* store);

  std::vector<MarketInfo> markets_;
  std::vector<MarketInfo> defaults_;
};
