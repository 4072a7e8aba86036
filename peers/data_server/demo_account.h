#pragma once
// The account the stand-in gives a demo user: every data and feature
// privilege but trading at a broker, real-time data without the delayed and
// end-of-day marks, and no restriction (feature bit 5 off), with the profile
// fields the terminal's login checks filled in.
#include <cstdint>
#include <string>
#include <string_view>

#include "peers/data_server/user_accounts.h"

namespace peers {

// `password_digest` is what the terminal sends for the password.
UserAccount demo_account(std::string id, std::string password_digest, std::int32_t number);

// Gives the account the broker's trading right (bit 56) and the trade hub's
// address "HOST:PORT"; false, the account unchanged, for an address of
// another form (no host, a port outside 1 to 65535).
bool grant_trade_hub(UserAccount& account, std::string_view address);

// Takes the account's full books away: market 0's depth right (data bit 3 and
// feature bit 20) and market 1's ten levels (data bit 19), so that its user
// sees the best level of market 0's books (of 20) and five levels of market
// 1's (of 10), and the terminal offers more.
void limit_depth(UserAccount& account);

}  // namespace peers
