#pragma once

#include <functional>
#include <string>
#include <vector>

class OptionManagerImpl;

// What the logged-in user may see and do, as the server sent it at login: a
// text of feature bits, a text of data bits (one block per market), the market
// profile and the edition. Every question is a plain function of these; until
// the first login every feature and data question answers no.
//
// Markets are the ids of qv::Market. Position n of a bit text holds '1' when
// bit n is granted; a text too short, or the data text "NULL", grants nothing.
class UserPrivileges {
 public:
  // The instrument type code of a cached instrument ("S" stock, "I" ...); the
  // data cache hands this over at start-up, so that the privileges need no
  // data-cache code. Without it every code counts as not cached ("UN").
  using InstrumentTypeLookup = std::function<std::string(const std::string& code)>;

  explicit UserPrivileges(OptionManagerImpl& options, int edition = 0);
  UserPrivileges(const UserPrivileges&) = delete;
  UserPrivileges& operator=(const UserPrivileges&) = delete;
  static UserPrivileges& instance();

  void SetInstrumentTypeLookup(InstrumentTypeLookup lookup);
  // The edition of the delivery: above 0 grants feature 31.
  void SetEdition(int edition) { edition_ = edition; }

  // Stores the two texts and the profile ("QV_SG", "QV_MY", else all
  // markets), and chooses the summary-bar index when the user has none yet.
  void SetPrivileges(const std::string& features, const std::string& data,
                     const std::string& profile_code);
  void SetMarketProfile(const std::string& profile_code);
  int GetMarketProfile() const { return market_profile_; }
  std::string GetDataPrivileges() const { return data_; }

  // Feature and data bits.
  bool HasPrivilege(int bit) const;
  bool HasDataPrivilege(int bit) const;
  bool HasEdition() const { return edition_ > 0; }
  bool HasPrivilege5() const { return feature(5); }  // restricted account
  bool HasCustomScriptPrivilege() const { return feature(10); }
  bool HasPrivilege12() const { return feature(12); }  // quote movement
  bool HasDdePrivilege() const { return feature(17); }
  bool HasPrivilege18() const { return feature(18); }  // market screener
  // Charts: any account but a restricted one without feature 22.
  bool HasChartPrivilege() const { return feature(22) || !feature(5); }
  bool HasPriceDownloadPrivilege() const { return feature(22) || !feature(5); }
  bool HasTaScanPrivilege(int market) const { return (market == 0 || market == 1) && feature(14); }
  bool HasTradePrivilege(int broker) const { return broker == 5 && data(56); }

  // Market data bits: real time (+0, +1), delayed (+2), end of day (+4),
  // consensus estimates (+5).
  bool HasMarketBit0(int market) const;
  bool HasMarketBit1(int market) const;
  bool HasMarketBit2(int market) const;
  bool HasMarketBit4(int market) const;
  bool HasMarketBit5(int market) const;

  // Market access.
  bool HasBasicMarketAccess(int market) const;
  bool HasMarketDataAccess(int market) const;
  static bool GetMarketDataBit(int market);
  bool CanAccessMarket(int market) const;
  bool CanViewMarket(int market) const;
  // flag false: the delayed-data account bit; flag true: that bit while both
  // home markets have only delayed or end-of-day data.
  bool AllMarketsDelayed(bool flag) const;

  // Instruments and their views.
  bool CanAccessInstrument(const std::string& code) const;
  bool CanAccessInstrumentMarket(const std::string& code) const;
  // Partner study services: an empty code asks for any of them.
  bool HasStudyServicePrivilege(const std::string& service_code, int market) const;
  // Stock view kinds 0 to 9 that the instrument offers, in tab order.
  std::vector<int> GetAvailableStockViews(const std::string& code) const;

  // Market depth.
  int GetMaxDepthLevels(int market) const;
  static int GetDepthLevelsByType(int market);
  static int GetDepthMode(int market, double value);

  // Limits.
  static int GetMaxAlerts() { return 160; }
  static int GetMaxDynamicCharts() { return 100; }
  static int GetMaxOpenChannels() { return 5; }
  static int GetMaxGroupQueryRows() { return 40; }
  int GetMaxWatchlistEntries() const;
  int GetMaxWatchlists() const;

  static bool IsCoreMarketType(int market) { return market == 0 || market == 1; }
  static bool IsListedMarketType(int market) { return market == 0 || market == 1; }
  static bool IsCoreOrType7(int market) { return market == 0 || market == 1 || market == 7; }
  // Whether the screen's horizontal resolution (logical pixels per inch) calls
  // for the small fonts; the windows ask with their screen's value.
  static bool IsSmallFontDpi(int horizontal_dpi) { return horizontal_dpi < 121; }
  static bool AllowsCurrencyOptions() { return true; }
  static bool AlwaysTrue() { return true; }
  static bool AlwaysFalse() { return false; }

  // The partner study-service codes the study catalogue passes.
  static const std::vector<std::string>& StudyServiceCodes();

 private:
  bool feature(int bit) const;
  bool data(int bit) const;
  std::string type_of(const std::string& code) const;

  std::string features_;
  std::string data_;
  int market_profile_ = 2047;
  int edition_ = 0;
  OptionManagerImpl& options_;
  InstrumentTypeLookup type_lookup_;
};

// The super tooltip shown on features the user may not use.
struct SuperTooltipText {
  int icon_id = 0;
  std::string title;
  std::string body;
};

class SuperTooltipTextProvider {
 public:
  // The resource module's string table, by id.
  using StringLoader = std::function<std::string(int id)>;

  SuperTooltipTextProvider(const OptionManagerImpl& options, StringLoader load_string);

  // Icon 0 and empty texts while the user has turned super tooltips off.
  SuperTooltipText GetText(int kind) const;

 private:
  const OptionManagerImpl& options_;
  StringLoader load_string_;
};
