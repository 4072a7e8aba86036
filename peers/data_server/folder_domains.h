#pragma once
// The channel tree's and the portfolio's domains on the stand-in: the server
// categories (15), whose rows also carry the Classification (115) that a
// category folder may ask for, and the users' broker settings (54), keyed on
// a server-assigned Id and guarded by their UserID, and the broker
// directory (53): the brokers the service features, by name, with their
// trade links and flags, and the shared information (55) that links a
// student to a master account. The users' folders (30) are among the
// account domains.

#include <cstdint>
#include <string>
#include <vector>

namespace peers {

class DataServer;

inline constexpr int kChannelCategoryDomain = 15;
inline constexpr int kBrokerSettingDomain = 54;
inline constexpr int kBrokerDirectoryDomain = 53;
inline constexpr int kSharedInfoDomain = 55;

// Defines the domains (empty) and the broker settings' owner guard.
void add_folder_domains(DataServer& server);

// A starting broker directory for the demo: two featured brokers with web
// trade links, one of them also name-locked (flag 0x4), and one plain broker
// without a link.
void add_demo_broker_directory(DataServer& server);

// The demo user's own brokers: the Singapore default (the directory's Lion
// City Securities, which takes its link and flags), a second Singapore one,
// a Malaysian default and an overseas one.
void add_demo_broker_settings(DataServer& server, long long user);

// A starting set for the demo: a "Category" and two "SubCategory" rows of the
// market with the code `market_code`, the second of them classified "SP500".
void add_demo_categories(DataServer& server, const std::string& market_code);

// Category rows of every kind the channel tree reads, for the market with the
// code `market_code`: flat warrant and index names, grouped category names
// ("Bank:Local", "Bank:Local:Small", a four-part one), technical scans with
// and without tags, an IPO list, and partner scan results (the first
// partner service's, an end-of-day one's, one with "&amp;") whose entries
// carry ";"-separated values. Ids start at `first_id`.
void add_channel_categories(DataServer& server, const std::string& market_code,
                            long long first_id = 100);

// The partner's real-time band study's alert scan for the market `market_code`: its
// fields begin with "Alert Price", its signal is "long", and its tags hold
// the result time `stamp` (the 14-digit market time stamp). Id `id`. It is
// result 0 of step_partner_alert_scan.
void add_partner_alert_scan(DataServer& server, const std::string& market_code,
                            const std::string& stamp, long long id = 90);

// The scan's result number `result` (from 0), stamped `stamp` and streamed to
// the terminals that follow the scans: three of eight stocks, the window
// moving on by two each result, so that each new result brings two codes that
// the one before did not have and keeps one.
void step_partner_alert_scan(DataServer& server, const std::string& market_code,
                             std::int64_t result, const std::string& stamp, long long id = 90);
// The codes of that result, in their order.
std::vector<std::string> partner_alert_scan_codes(const std::string& market_code,
                                                  std::int64_t result);

// One SharedInfo row: `student_id` follows the master `master_id`.
void add_shared_info(DataServer& server, long long share_id, long long master_id,
                     const std::string& master_name, long long student_id,
                     const std::string& student_name);

}  // namespace peers
