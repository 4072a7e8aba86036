/*
 * Checks the starting tables and the feed against a real DataServer. The tests call step()
 * directly with fixed times instead of starting the thread, so they need no waiting and the
 * results do not depend on the clock. Fields and domains appear as plain numbers, which ties the
 * tests to the numbers themselves and not to the constants of the code under test.
 */
#include "peers/data_server/reference_feed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "peers/data_server/data_server.h"
#include "peers/data_server/domain_table.h"

namespace peers {
namespace {

// 2024-01-02 01:30:00 UTC and 2024-12-31 16:00:05 UTC.
constexpr std::int64_t kMorning = 1704159000;
constexpr std::int64_t kNewYearEve = 1735660805;

TEST(ReferenceFeedTest, EachStepReplacesTheStampAndMovesEverySummary) {
  EXPECT_EQ(market_time_stamp(kMorning), "20240102013000");
  EXPECT_EQ(market_time_stamp(kNewYearEve), "20241231160005");

  DataServer server;
  add_reference_tables(server);
  for (const int domain : {13, 20, 21, 52, 100, 101}) {
    EXPECT_FALSE(server.records(domain).empty()) << domain;
  }
  // A copy from before the steps, to compare with afterwards.
  const std::vector<DataRow> before = server.records(13);
  ReferenceFeed feed(server);
  // Two steps one second apart: if the first stamp were not removed, two rows would remain, as the
  // stamp is the key.
  feed.step(kMorning);
  feed.step(kMorning + 1);
  const std::vector<DataRow> stamps = server.records(100);
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(std::get<std::string>(*find_field(stamps[0], 18)), "20240102013001");
  const std::vector<DataRow> after = server.records(13);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(*find_field(after[i], 9), *find_field(before[i], 9));
    // Volume is compared because it only rises, here by 5000 over two steps; the gainers and
    // losers follow a wave that comes back to earlier values.
    EXPECT_NE(*find_field(after[i], 113), *find_field(before[i], 113));
  }
}

TEST(ReferenceFeedTest, AnnouncementsArePushedByIdAndTheDemoOnePopsUp) {
  DataServer server;
  add_reference_tables(server);
  ASSERT_EQ(server.records(101).size(), 1u);
  push_announcement(server, {7, 1001, "Zoë's notice", "https://a.b/c", "more", 3});
  // The same id again must replace the row, so two rows remain: the welcome with id 1 and this
  // one.
  push_announcement(server, {7, 1001, "Changed", "body", "", 4});
  const std::vector<DataRow> rows = server.records(101);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::get<std::string>(*find_field(rows[1], 102)), "Changed");
  EXPECT_EQ(std::get<long long>(*find_field(rows[1], 109)), 4);
  EXPECT_EQ(std::get<long long>(*find_field(rows[1], 209)), 1001);
  EXPECT_GT(demo_announcement().privilege, 10);
  EXPECT_GT(demo_announcement().id, 1);
  // Held back while no terminal follows the announcements.
  ReferenceFeed feed(server);
  feed.push_after_subscription(demo_announcement());
  feed.step(kMorning);
  // Nobody subscribes to this server, so the step must leave the announcement pending and the two
  // rows as they were.
  EXPECT_EQ(server.records(101).size(), 2u);
}

TEST(ReferenceFeedTest, MalaysianDealsOfEveryTypeAndOffersOfEveryKindAllDay) {
  DataServer server;
  add_reference_tables(server);
  std::set<long long> types;
  std::set<std::string> remarks;
  for (const DataRow& deal : server.records(20)) {
    const std::string code = std::get<std::string>(*find_field(deal, 30));
    // Skips the Singapore deal. The length test comes first because substr would throw if the
    // subtraction wrapped around.
    if (code.size() < 3 || code.substr(code.size() - 3) != ".MY") continue;
    types.insert(std::get<long long>(*find_field(deal, 43)));
    remarks.insert(std::get<std::string>(*find_field(deal, 21)));
  }
  for (const long long type : {10LL, 11LL, 12LL, 13LL}) EXPECT_TRUE(types.count(type)) << type;
  EXPECT_GE(remarks.size(), 3u);
  // Offers: one done only and one with nothing at all among them.
  bool done_only = false, empty = false;
  // At step 0 instrument MY0003.MY has 3000 and 1500 done with nothing offered, and MY0004.MY has
  // four zeros.
  for (const DataRow& offer : server.records(21)) {
    const auto volume = [&](int field) { return std::get<long long>(*find_field(offer, field)); };
    if (volume(125) == 0 && volume(127) == 0 && (volume(126) > 0 || volume(128) > 0)) done_only = true;
    if (volume(125) == 0 && volume(126) == 0 && volume(127) == 0 && volume(128) == 0) empty = true;
  }
  EXPECT_TRUE(done_only);
  EXPECT_TRUE(empty);

  // The day goes on: deals arrive and the oldest leave past 400 kept; the
  // offers stay one a code.
  const std::size_t offers = server.records(21).size();
  ReferenceFeed feed(server);
  // The steps add 500 deals, enough to pass the 400 kept and make old ones leave.
  for (int i = 0; i < 1500; ++i) feed.step(kMorning + i);
  // 402 is the 400 generated deals kept plus the two fixed ones. The lower bound below would catch
  // a feed that removes too many.
  EXPECT_LE(server.records(20).size(), 402u);
  EXPECT_GT(server.records(20).size(), 300u);
  EXPECT_EQ(server.records(21).size(), offers);
}

}  // namespace
}  // namespace peers
