/*
 * Checks which records each viewer may read and which accounts the table replaces or refuses. Both
 * tests build their accounts with one helper that fills in the required parts, so that a refused
 * account lacks just one of them.
 */
#include "peers/data_server/user_accounts.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "peers/data_server/domain_table.h"

namespace peers {
namespace {

UserAccount account(const char* id, std::int32_t number, bool staff = false) {
  UserAccount a;
  a.id = id;
  a.password_digest = "d47674ac2c7e54972b55dccb0338e717";
  a.number = number;
  a.mem_access = "1";
  a.may_act_for_others = staff;
  return a;
}

TEST(AccountTable, AUserReadsOnlyItsOwnRecordAndStaffReadEveryOneWithoutDigests) {
  AccountTable table;
  table.set(account("alice", 1001));
  table.set(account("bob", 1002));
  table.set(account("staff", 9000, true));

  // The staff viewer expects the numbers in ascending order, as the table walks its map; 4242 was
  // never added and so reads no row.
  const struct {
    std::int32_t viewer;
    std::vector<long long> numbers;
  } cases[] = {{1001, {1001}}, {1002, {1002}}, {9000, {1001, 1002, 9000}}, {4242, {}}};
  for (const auto& c : cases) {
    std::vector<long long> seen;
    for (const DataRow& row : table.visible_to(c.viewer)) {
      // The dereference needs a UserID in each row, and std::get throws unless the number is held
      // as a long long.
      seen.push_back(std::get<long long>(*find_field(row, account_field::UserID)));
      EXPECT_EQ(find_field(row, account_field::Password), nullptr);
    }
    EXPECT_EQ(seen, c.numbers) << "viewer " << c.viewer;
  }
}

TEST(AccountTable, ASecondAccountOfTheSameNameReplacesTheFirstAndIncompleteOnesAreRefused) {
  AccountTable table;
  table.set(account("alice", 1001));
  // The same id under a new number: 1001 must be gone, not left beside 1005.
  table.set(account("alice", 1005));
  EXPECT_EQ(table.find(1001), nullptr);
  ASSERT_NE(table.find(1005), nullptr);
  EXPECT_THROW(table.set(account("", 1)), std::invalid_argument);
  EXPECT_THROW(table.set(account("carol", 0)), std::invalid_argument);
  // The helper sets a digest, so it is cleared here to make it the only missing part.
  UserAccount no_digest = account("dave", 7);
  no_digest.password_digest.clear();
  EXPECT_THROW(table.set(no_digest), std::invalid_argument);
}

}  // namespace
}  // namespace peers
