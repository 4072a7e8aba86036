#include "peers/data_server/demo_account.h"

namespace peers {
namespace {

// Each market's data rights are a block of 16 bits.
constexpr std::size_t kMarketBlock = 16;
constexpr std::size_t kDelayedBit = 2;
constexpr std::size_t kEndOfDayBit = 4;

}  // namespace

UserAccount demo_account(std::string id, std::string password_digest, std::int32_t number) {
  UserAccount account;
  account.id = std::move(id);
  account.password_digest = std::move(password_digest);
  account.number = number;
  account.mem_access = std::string(32, '1');
  // Bit 5 marks a restricted account (no alerts, no intraday history): not
  // the demo's.
  account.mem_access[5] = '0';
  // Bit 41 is the partner's band study (real time with market bit 0).
  account.mem_access.resize(48, '0');
  account.mem_access[41] = '1';
  // Bit 56 is the broker's trading right; the demo has it only with a trade hub.
  account.market_access = std::string(64, '1');
  account.market_access[56] = '0';
  // Real time in every market of the rights: a market's delayed (+2) and
  // end-of-day (+4) bits would make its lists, scans and charts those of an
  // end-of-day user.
  for (std::size_t base = 0; base + kEndOfDayBit < account.market_access.size();
       base += kMarketBlock) {
    account.market_access[base + kDelayedBit] = '0';
    account.market_access[base + kEndOfDayBit] = '0';
  }
  account.userid_changeable = "N";
  account.address_1 = "1 Demo Street";
  account.company_tag = "QV_SG";
  return account;
}

bool grant_trade_hub(UserAccount& account, std::string_view address) {
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view port = address.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const long number = std::stol(std::string(port));
  if (number < 1 || number > 65535) return false;
  if (address.substr(0, colon).find_first_of(" \t:") != std::string_view::npos) return false;
  if (account.market_access.size() <= 56) account.market_access.resize(64, '0');
  account.market_access[56] = '1';
  account.kx_server_address = std::string(address);
  return true;
}

void limit_depth(UserAccount& account) {
  if (account.market_access.size() < 64) account.market_access.resize(64, '0');
  if (account.mem_access.size() < 32) account.mem_access.resize(32, '0');
  account.market_access[3] = '0';
  account.market_access[19] = '0';
  account.mem_access[20] = '0';
}

}  // namespace peers
