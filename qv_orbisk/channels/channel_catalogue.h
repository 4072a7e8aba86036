// The predefined channel tree built once after login: per market its top
// lists, A to Z, indices, corporate actions, scans, server categories and
// partner scans, and at the top the user's alerts, watchlists, master
// watchlists and saved charts, plus the quick-search result channel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"

namespace kit {
class PropExchange;
}

namespace qv::channels {

inline constexpr const char* kRootCode = "CH_ROOT.ALL";
inline constexpr const char* kChannelsCode = "CHANNELS.ALL";
inline constexpr const char* kQuickSearchCode = "QuickSearchResult.ALL";

// One partner study service of the partner scan folders. A service may have
// a real-time and an end-of-day code; the folder takes the first the user
// holds.
struct PartnerStudyService {
  std::string code;
  std::string eod_code;  // empty for a service with one code
  std::string caption;

  bool operator==(const PartnerStudyService&) const = default;
};

// The partner services in their display order: configuration of the partner
// feature, empty until set (the partner folders then stay empty).
const std::vector<PartnerStudyService>& partner_study_services();
void set_partner_study_services(std::vector<PartnerStudyService> services);
// Loads or stores them as the list "PartnerStudyServices" (items with
// "Code", "EodCode" and "Caption") of the given settings section.
void exchange_partner_study_services(kit::PropExchange& px);
// The application settings' section that holds them.
inline constexpr const char* kPartnerStudySection = "PartnerStudy";

// Everything the catalogue depends on besides the classes it makes.
struct CatalogueSources {
  const UserPrivileges& privileges;
  std::vector<MarketInfo> markets;  // the active markets, in table order
  std::vector<PartnerStudyService> partners;
  // Whether the user is linked to a master account (asked once, after the
  // root is registered).
  std::function<bool()> has_master_account;
};

// Builds the tree into the repository: "CH_ROOT.ALL" first (registered
// before it is filled), "QuickSearchResult.ALL" last.
void build_channel_catalogue(ChannelRepository& repository, const CatalogueSources& sources);

// Asks the server for the user's master (the SharedInfo rows whose student is
// `user_key`) with a blocking query. True when the reply is one data message
// with records whose last gives a master id other than 0 (its low 32 bits
// go into `master_id`, record by record); a failure, no data message,
// several, or one without records leave `master_id` as it was and give
// false.
bool query_master_account(int user_key, int* master_id);

// One line per channel, depth first, indented two blanks per level:
// code | caption | kind | description. For checks and diagnostics.
std::string dump_channel_tree(const ChannelObject& root);

}  // namespace qv::channels
