/*
 * Gives tests one set of distinct contact values, so that a mixed-up field shows in a comparison.
 */
#pragma once

// For tests: account-message settings with every contact and host filled in.
#include <string>

#include "qv_orbisk/session/account_message.h"

namespace session_testing {

inline AccountMessageSettings FilledAccountMessageSettings() {
  AccountMessageSettings s;
  s.sg_support_email = "members.sg@example.com";
  s.sg_support_tel = "+65 6000 0000";
  s.my_support_email = "members.my@example.com";
  s.my_support_tel = "+60 3 0000 0000";
  s.partner_email = "charts@example.org";
  s.partner_tel = "+65 6111 1111";
  s.portal_host = "portal.example.com";
  s.partner_host = "charts.example.org";
  // Puts the redirect type at the end of the address, so a test can tell from link_url which type
  // was asked for.
  s.redirect_url = [](int type) {
    return "https://portal.example.com/home/redirect.html?&type=" + std::to_string(type);
  };
  return s;
}

}  // namespace session_testing
