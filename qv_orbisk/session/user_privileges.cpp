/*
 * Decides what an account may see and do by testing single characters of two texts stored at
 * login. SetPrivileges fills the texts and the market profile, and the bounds-checked readers
 * feature and data answer from them afterwards. Market questions turn an id into a block of data
 * bits, or name the bits outright. Viewing builds on the delayed-account test, and depth levels
 * and stock views build on viewing, so a change to a lower test reaches those above. The tooltip
 * provider stands apart and reads only the user's options and a string loader.
 */
#include "qv_orbisk/session/user_privileges.h"

#include <algorithm>
#include <initializer_list>

#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/session/user_options.h"

namespace {

// The first data bit of a market's block; -1 for markets without one.
int block_base(int market) {
  // The ids do not follow the order of the blocks: market 5 starts at 48, market 2 at 80. Markets
  // 15, 16 and 17 share one block, so a bit granted there serves all three.
  switch (market) {
    case 0:
      return 0;
    case 1:
      return 16;
    case 2:
      return 80;
    case 5:
      return 48;
    case 7:
      return 64;
    case 8:
      return 32;
    case 9:
      return 112;
    case 15:
    case 16:
    case 17:
      return 96;
    default:
      return -1;
  }
}

// The partner study services: six studies with a feature bit each, and one
// band study in a real-time and an end-of-day form sharing bit 41.
enum class StudyKind { Study, BandRealTime, BandEndOfDay };
struct StudyService {
  const char* code;
  int bit;
  StudyKind kind;
};
constexpr StudyService kStudyServices[] = {
    {"PS_STUDY_1", 40, StudyKind::Study},        {"PS_STUDY_2", 42, StudyKind::Study},
    {"PS_STUDY_3", 43, StudyKind::Study},        {"PS_STUDY_4", 44, StudyKind::Study},
    {"PS_STUDY_5", 45, StudyKind::Study},        {"PS_STUDY_6", 46, StudyKind::Study},
    {"PS_BAND_RT", 41, StudyKind::BandRealTime}, {"PS_BAND_EOD", 41, StudyKind::BandEndOfDay},
};

}  // namespace

UserPrivileges::UserPrivileges(OptionManagerImpl& options, int edition)
    : edition_(edition), options_(options) {}

// Built on the first call with edition 0, so HasEdition is false here until SetEdition raises it.
UserPrivileges& UserPrivileges::instance() {
  static UserPrivileges privileges(OptionManagerImpl::instance());
  return privileges;
}

void UserPrivileges::SetInstrumentTypeLookup(InstrumentTypeLookup lookup) {
  type_lookup_ = std::move(lookup);
}

bool UserPrivileges::feature(int bit) const {
  return bit >= 0 && static_cast<std::size_t>(bit) < features_.size() && features_[bit] == '1';
}

bool UserPrivileges::data(int bit) const {
  return data_ != "NULL" && bit >= 0 && static_cast<std::size_t>(bit) < data_.size() &&
         data_[bit] == '1';
}

std::string UserPrivileges::type_of(const std::string& code) const {
  return type_lookup_ ? type_lookup_(code) : std::string("UN");
}

void UserPrivileges::SetPrivileges(const std::string& features, const std::string& data,
                                   const std::string& profile_code) {
  // The texts and the profile are stored before the index is checked, because CanAccessMarket and
  // market_profile_ must already speak for the new account.
  features_ = features;
  data_ = data;
  SetMarketProfile(profile_code);
  // A user who never chose the summary-bar index (or chose one of a market
  // the account cannot reach) gets the index of the account's home market.
  const int index = options_.GetMktSummaryIndexOption();
  // A JCI choice survives only with data bit 33, 34 or 36. Profile 2047 falls to STI like profile
  // 0, and any other earlier choice is left alone.
  if (index == OptionManagerImpl::kIndexNotChosen ||
      (index == OptionManagerImpl::kIndexJCI && !CanAccessMarket(8)))
    options_.SetMktSummaryIndexOption(market_profile_ == 1 ? OptionManagerImpl::kIndexKLCI
                                                           : OptionManagerImpl::kIndexSTI);
}

void UserPrivileges::SetMarketProfile(const std::string& profile_code) {
  market_profile_ = profile_code == "QV_SG" ? 0 : profile_code == "QV_MY" ? 1 : 2047;
}

bool UserPrivileges::HasPrivilege(int bit) const { return bit == 31 ? HasEdition() : feature(bit); }

bool UserPrivileges::HasDataPrivilege(int bit) const { return data(bit); }

bool UserPrivileges::HasMarketBit0(int market) const {
  if (market == 3) return true;
  const int base = block_base(market);
  return base >= 0 && data(base);
}

bool UserPrivileges::HasMarketBit1(int market) const {
  if (market == 3) return true;
  const int base = block_base(market);
  // The test of base matters: -1 + 1 would read bit 0, which belongs to market 0.
  return base >= 0 && data(base + 1);
}

bool UserPrivileges::HasMarketBit2(int market) const {
  const int base = block_base(market);
  return base >= 0 && data(base + 2);
}

bool UserPrivileges::HasMarketBit4(int market) const {
  const int base = block_base(market);
  return base >= 0 && data(base + 4);
}

bool UserPrivileges::HasMarketBit5(int market) const {
  // Market 0 has this right at bit 10 and not at base + 5; bit 5 is what CanAccessInstrument asks
  // for its type "I" instruments. Market 1 does follow the offset: 16 + 5 = 21.
  const bool home0 = data(10) || feature(13);
  const bool home1 = data(21) || feature(30);
  switch (market) {
    case 0:
      return home0;
    case 1:
      return home1;
    case 2046:
      return home0 || home1;
    case 2:
    case 5:
    case 7:
    case 8:
    case 9:
    case 15:
    case 16:
    case 17:
      return data(block_base(market) + 5);
    default:
      return false;
  }
}

namespace {

// Takes the bit reader as a callable because data is private; a lambda made inside a member
// function may call it.
template <class Test>
bool any_of_bits(Test test, std::initializer_list<int> bits) {
  return std::any_of(bits.begin(), bits.end(), test);
}

}  // namespace

bool UserPrivileges::HasBasicMarketAccess(int market) const {
  auto d = [this](int bit) { return data(bit); };
  switch (market) {
    case 0:
      return any_of_bits(d, {0, 1});
    case 1:
      return any_of_bits(d, {16, 17});
    case 5:
      return any_of_bits(d, {48, 49});
    default:
      return false;
  }
}

bool UserPrivileges::HasMarketDataAccess(int market) const {
  auto d = [this](int bit) { return data(bit); };
  switch (market) {
    case 0:
      // Markets 0 and 1 also accept each other's real-time bits and bit 48. Data bit 16 alone
      // opens market 0 here, while CanAccessMarket refuses it.
      return any_of_bits(d, {48, 0, 1, 2, 4, 16, 17});
    case 1:
      return any_of_bits(d, {48, 16, 17, 18, 20, 0, 1});
    case 3:
      return true;
    default:
      // The other markets answer as CanAccessMarket does; 2046 is no market here.
      return market != 2046 && CanAccessMarket(market);
  }
}

bool UserPrivileges::GetMarketDataBit(int market) { return instance().HasMarketDataAccess(market); }

// The offsets that count differ by market: +0 opens markets 0, 1 and 5, the lists of 2, 8 and 9
// start at +1, and 7 and 15 to 17 take just +2 or +4. Data bit 80 alone therefore fails for market
// 2 here, though CanViewMarket accepts it.
bool UserPrivileges::CanAccessMarket(int market) const {
  auto d = [this](int bit) { return data(bit); };
  switch (market) {
    case 0:
      return any_of_bits(d, {0, 1, 2, 4});
    case 1:
      return any_of_bits(d, {16, 17, 18, 20});
    case 2:
      return any_of_bits(d, {81, 82, 84});
    case 5:
      return any_of_bits(d, {48, 49});
    case 7:
      return any_of_bits(d, {66, 68});
    case 8:
      return any_of_bits(d, {33, 34, 36});
    case 9:
      return any_of_bits(d, {113, 114, 116});
    case 15:
    case 16:
    case 17:
      return any_of_bits(d, {98, 100});
    case 3:
    case 2046:
      return true;
    default:
      return false;
  }
}

bool UserPrivileges::AllMarketsDelayed(bool flag) const {
  if (!flag) return feature(3);
  // Real-time bits play no part. Feature 3 with data bits 2 and 16 gives false, as market 1 has
  // neither 18 nor 20; with 4 and 20 it gives true.
  return feature(3) && (data(2) || data(4)) && (data(18) || data(20));
}

bool UserPrivileges::CanViewMarket(int market) const {
  if (market == 2046 || market == 3) return true;
  switch (market) {
    case 0:
    case 1:
    case 2:
    case 8:
    case 9: {
      // Real time of either kind, or delayed data unless this is a
      // delayed-data account whose home markets are all delayed.
      const int base = block_base(market);
      return data(base) || data(base + 1) || (data(base + 2) && !AllMarketsDelayed(true));
    }
    case 5:
      return data(48) || data(49);
    case 7:
    case 15:
    case 16:
    case 17:
      return data(block_base(market) + 2) && !AllMarketsDelayed(true);
    default:
      return false;
  }
}

bool UserPrivileges::CanAccessInstrument(const std::string& code) const {
  if (feature(5)) return false;
  switch (qv::market_of_instrument(code)) {
    case 0:
      // In market 0 an instrument of type "I" needs bit 5, and bit 0 does not help it. A code of
      // unknown type is judged by bit 0.
      return type_of(code) == "I" ? data(5) : data(0);
    case 1:
      return data(16);
    case 5:
      return data(48);
    case 3:
    case 2046:
      return true;
    default:
      return false;
  }
}

bool UserPrivileges::CanAccessInstrumentMarket(const std::string& code) const {
  return !feature(5) && CanAccessMarket(qv::market_of_instrument(code));
}

const std::vector<std::string>& UserPrivileges::StudyServiceCodes() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> out;
    for (const auto& s : kStudyServices) out.emplace_back(s.code);
    return out;
  }();
  return codes;
}

bool UserPrivileges::HasStudyServicePrivilege(const std::string& service_code, int market) const {
  if (service_code.empty()) {
    for (int bit = 40; bit <= 46; ++bit)
      if (feature(bit)) return true;
    return false;
  }
  const auto* service = std::find_if(std::begin(kStudyServices), std::end(kStudyServices),
                                     [&](const StudyService& s) { return service_code == s.code; });
  if (service == std::end(kStudyServices)) return false;
  // Market 2047 skips the market test, so both band forms pass on feature 41. For any other market
  // that feature passes exactly one of the two, chosen by HasMarketBit0.
  if (market == 2047) return feature(service->bit);
  switch (service->kind) {
    case StudyKind::Study:
      return !HasMarketBit4(market) && feature(service->bit);
    case StudyKind::BandRealTime:
      return HasMarketBit0(market) && feature(service->bit);
    case StudyKind::BandEndOfDay:
      return !HasMarketBit0(market) && feature(service->bit);
  }
  return false;
}

std::vector<int> UserPrivileges::GetAvailableStockViews(const std::string& code) const {
  const int market = qv::market_of_instrument(code);
  if (!CanViewMarket(market)) {
    // A delayed-data account can be refused the view and still hold the delayed bit: feature 3
    // with data bits 2 and 18 gives {0, 9} for market 0.
    if (HasMarketBit2(market)) return {0, 9};
    return {0};
  }
  if (type_of(code) != "S") return {0, 9};
  std::vector<int> views{0, 1, 2, 3, 4, 5, 6};
  if (HasMarketBit5(market)) views.push_back(7);
  if (market == 0 || market == 1) views.push_back(8);
  views.push_back(9);
  return views;
}

int UserPrivileges::GetMaxDepthLevels(int market) const {
  // A feature bit cannot widen the depth of a market the user may not view; it stays at 1.
  if (!CanViewMarket(market)) return 1;
  switch (market) {
    case 0:
      return feature(20) || data(3) ? 20 : 1;
    case 1:
      // Tested first because bit 19 must win over the two rights to 5 levels.
      if (data(19)) return 10;
      if (feature(29) || data(16)) return 5;
      return 1;
    case 5:
      return data(48) ? 5 : 1;
    case 8:
      return data(35) ? 5 : 1;
    default:
      return 1;
  }
}

int UserPrivileges::GetDepthLevelsByType(int market) {
  switch (market) {
    case 0:
      return 20;
    case 1:
      return 10;
    case 5:
    case 8:
      return 5;
    default:
      return 1;
  }
}

int UserPrivileges::GetDepthMode(int market, double value) {
  if (market != 0) return -1;
  return value == 10 ? 2 : 1;
}

int UserPrivileges::GetMaxWatchlistEntries() const {
  if (HasEdition()) return 100;
  return feature(5) ? 50 : 80;
}

int UserPrivileges::GetMaxWatchlists() const { return HasEdition() || !feature(5) ? 30 : 1; }

// The options are held by reference and read on each GetText call, so they must outlive the
// provider and a later change shows at once.
SuperTooltipTextProvider::SuperTooltipTextProvider(const OptionManagerImpl& options,
                                                   StringLoader load_string)
    : options_(options), load_string_(std::move(load_string)) {}

SuperTooltipText SuperTooltipTextProvider::GetText(int kind) const {
  struct Entry {
    int icon, title, body;  // string ids; 0 for none
  };
  // The kind is the index, 0 to 14, so moving a row changes what callers get. From kind 8 on there
  // is a body only.
  static constexpr Entry kEntries[] = {
      {5027, 5001, 5002}, {5024, 5005, 5006}, {0, 5022, 5023}, {0, 5030, 5031}, {0, 5030, 5032},
      {0, 5030, 5033},    {0, 5025, 5026},    {0, 5016, 5017}, {0, 0, 5007},    {0, 0, 5013},
      {0, 0, 5008},       {0, 0, 5009},       {0, 0, 5010},    {0, 0, 5012},    {0, 0, 5011},
  };
  SuperTooltipText text;
  if (!options_.IsShowSuperTooltip() || kind < 0 || kind >= static_cast<int>(std::size(kEntries)))
    return text;
  const Entry& e = kEntries[kind];
  text.icon_id = e.icon;
  // Without a loader the icon is still set and the texts stay empty; calling an empty
  // std::function would throw.
  if (load_string_) {
    if (e.title) text.title = load_string_(e.title);
    if (e.body) text.body = load_string_(e.body);
  }
  return text;
}
