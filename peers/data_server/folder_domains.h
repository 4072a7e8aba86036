#pragma once
// The channel tree's and the portfolio's domains on the stand-in: the server
// categories (15), whose rows also carry the Classification (115) that a
// category folder may ask for, and the users' broker settings (54), keyed on
// a server-assigned Id and guarded by their UserID, and the broker
// directory (53): the brokers the service features, by name, with their
// trade links and flags. The users' folders (30) are among the account
// domains.

#include <string>

namespace peers {

class DataServer;

inline constexpr int kChannelCategoryDomain = 15;
inline constexpr int kBrokerSettingDomain = 54;
inline constexpr int kBrokerDirectoryDomain = 53;

// Defines the three domains (empty) and the broker settings' owner guard.
void add_folder_domains(DataServer& server);

// A starting broker directory for the demo: two featured brokers with web
// trade links, one of them also name-locked (flag 0x4), and one plain broker
// without a link.
void add_demo_broker_directory(DataServer& server);

// A starting set for the demo: a "Category" and two "SubCategory" rows of the
// market with the code `market_code`, the second of them classified "SP500".
void add_demo_categories(DataServer& server, const std::string& market_code);

}  // namespace peers
