#include "peers/data_server/demo_account.h"

namespace peers {

UserAccount demo_account(std::string id, std::string password_digest, std::int32_t number) {
  UserAccount account;
  account.id = std::move(id);
  account.password_digest = std::move(password_digest);
  account.number = number;
  account.mem_access = std::string(32, '1');
  // Bit 56 is the broker's trading right; the demo has no trade hub.
  account.market_access = std::string(64, '1');
  account.market_access[56] = '0';
  account.userid_changeable = "N";
  account.address_1 = "1 Demo Street";
  account.company_tag = "QV_SG";
  return account;
}

}  // namespace peers
