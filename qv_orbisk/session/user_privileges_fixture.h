// For tests of what market 0's users see: while one of these lives, the user
// may view market 0 in real time (data bits 0 and 16); the data text before
// comes back after.
#pragma once

#include <string>

#include "qv_orbisk/session/user_privileges.h"

namespace qv::testing {

class ScopedMarketViewRights {
 public:
  ScopedMarketViewRights() : saved_(UserPrivileges::instance().GetDataPrivileges()) {
    std::string bits(128, '0');
    bits[0] = bits[16] = '1';
    UserPrivileges::instance().SetPrivileges("", bits, "");
  }
  ~ScopedMarketViewRights() { UserPrivileges::instance().SetPrivileges("", saved_, ""); }
  ScopedMarketViewRights(const ScopedMarketViewRights&) = delete;
  ScopedMarketViewRights& operator=(const ScopedMarketViewRights&) = delete;

 private:
  std::string saved_;
};

}  // namespace qv::testing
