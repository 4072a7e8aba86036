/*
 * Checks the demo account's right strings bit by bit after each step that can change them: the
 * fresh account, a trade hub grant and the shallow book. The account from demo_account serves as
 * the baseline, and the changes are made to copies of it, so each difference comes from the one
 * call under test.
 */
#include "peers/data_server/demo_account.h"

#include <gtest/gtest.h>

namespace peers {
namespace {

TEST(DemoAccount, TradesOnlyWithATradeHubOfAGoodAddress) {
  const UserAccount plain = demo_account("demo", std::string(32, 'a'), 1001);
  EXPECT_EQ(plain.market_access[56], '0');
  EXPECT_EQ(plain.kx_server_address, "");

  struct Case {
    const char* address;
    bool granted;
  };
  // Both ends of the port range stand beside their neighbours: 1 and 65535 pass, 0 and 65536 fail.
  // "hub:123456" is refused for its six digits before any conversion.
  const Case cases[] = {
      {"127.0.0.1:7301", true}, {"hub.local:1", true},   {"hub:65535", true},
      {"hub:65536", false},     {"hub:0", false},        {":7301", false},
      {"hub:", false},          {"hub", false},          {"hub:73a1", false},
      {"a b:7301", false},      {"hub:123456", false},   {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // A new copy for each case, or an earlier grant would hide a later refusal.
    UserAccount account = plain;
    EXPECT_EQ(grant_trade_hub(account, c.address), c.granted);
    EXPECT_EQ(account.market_access[56], c.granted ? '1' : '0');
    EXPECT_EQ(account.kx_server_address, c.granted ? c.address : "");
    EXPECT_EQ(account.market_access.size(), 64u);
  }
}

// An end-of-day mark on a real-time market would keep the demo from what
// only real-time users see (a partner scan's new results popping up).
TEST(DemoAccount, EveryMarketIsRealTimeWithoutDelayedOrEndOfDayMarks) {
  const UserAccount demo = demo_account("demo", std::string(32, 'a'), 1001);
  // Stops the test here on a shorter string, since the loop reads up to index 52.
  ASSERT_EQ(demo.market_access.size(), 64u);
  for (std::size_t base : {0u, 16u, 32u, 48u}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(demo.market_access[base], '1');
    EXPECT_EQ(demo.market_access[base + 1], '1');
    EXPECT_EQ(demo.market_access[base + 2], '0');
    EXPECT_EQ(demo.market_access[base + 3], '1');
    EXPECT_EQ(demo.market_access[base + 4], '0');
  }
}

TEST(DemoAccount, AShallowBookTakesOnlyTheDepthRightsAway) {
  const UserAccount full = demo_account("demo", std::string(32, 'a'), 1001);
  UserAccount shallow = full;
  limit_depth(shallow);
  for (std::size_t bit = 0; bit < full.market_access.size(); ++bit) {
    SCOPED_TRACE(bit);
    EXPECT_EQ(shallow.market_access[bit], bit == 3 || bit == 19 ? '0' : full.market_access[bit]);
  }
  for (std::size_t bit = 0; bit < full.mem_access.size(); ++bit) {
    SCOPED_TRACE(bit);
    EXPECT_EQ(shallow.mem_access[bit], bit == 20 ? '0' : full.mem_access[bit]);
  }
}

}  // namespace
}  // namespace peers
