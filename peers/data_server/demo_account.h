#pragma once
// The account the stand-in gives a demo user: every data and feature
// privilege but trading at a broker, with the profile fields the terminal's
// login checks filled in.
#include <cstdint>
#include <string>

#include "peers/data_server/user_accounts.h"

namespace peers {

// `password_digest` is what the terminal sends for the password.
UserAccount demo_account(std::string id, std::string password_digest, std::int32_t number);

}  // namespace peers
