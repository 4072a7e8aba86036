/*
 * Checks the users list through its public calls: parsing a file's text, exact password checks,
 * password changes, and errors for malformed entries. All of it works on text in memory except the
 * last check, which asks load() for a missing file.
 */
#include "peers/trade_hub/trade_hub_users.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace peers {
namespace {

TEST(TradeHubUsers, ParsesUsersWithTheirAccounts) {
  const TradeHubUsers users = TradeHubUsers::parse(
      "# id password accounts\n"
      "\n"
      "alice s3cret A123,B456\r\n"
      "  bob\tb0b  C789\n"
      "bob n3w C789,D000\n");
  const TradeHubUser* alice = users.check("alice", "s3cret");
  ASSERT_NE(alice, nullptr);
  EXPECT_EQ(alice->accounts, (std::vector<std::string>{"A123", "B456"}));
  EXPECT_EQ(users.check("bob", "b0b"), nullptr);  // the later line replaced it
  ASSERT_NE(users.check("bob", "n3w"), nullptr);
  // Two accounts, not one or three: the later line replaced bob's accounts as well as his
  // password, without merging them.
  EXPECT_EQ(users.check("bob", "n3w")->accounts.size(), 2u);
}

TEST(TradeHubUsers, ChecksPasswordsExactly) {
  TradeHubUsers users;
  users.add("alice", "s3cret", {"A123"});
  // Near misses of "s3cret": too short, too long, another case, empty, and a trailing blank.
  for (const char* password : {"s3cre", "s3cret!", "S3cret", "", "s3cret "}) {
    EXPECT_EQ(users.check("alice", password), nullptr) << password;
  }
  EXPECT_EQ(users.check("nobody", "s3cret"), nullptr);
  EXPECT_TRUE(users.set_password("alice", "n3w"));
  EXPECT_NE(users.check("alice", "n3w"), nullptr);
  EXPECT_FALSE(users.set_password("alice", "has blank"));
}

TEST(TradeHubUsers, MalformedLinesNameTheLineButNotItsText) {
  const char* cases[] = {
      "alice s3cret\n",                   // no accounts
      "alice s3cret A1 extra\n",          // one field too many
      "ok pw A1\nalice s3cret A1,,B2\n",  // an empty account
      "alice s3|cret A1\n",               // "|" would add tags to the hub's replies
  };
  for (const char* text : cases) {
    try {
      TradeHubUsers::parse(text, "users");
      // Reached only when parse() accepts the text, which fails the test for that case.
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("users, line "), std::string::npos);
      // The message may hold the origin, the line number and fixed words, but not the password
      // from the entry.
      EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos);
    }
  }
  EXPECT_THROW(TradeHubUsers::load("/nonexistent/users"), std::runtime_error);
}

}  // namespace
}  // namespace peers
