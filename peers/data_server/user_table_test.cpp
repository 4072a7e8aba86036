/*
 * Exercises UserTable and equal_in_constant_time through their results alone. Tables are built in
 * three ways, by parse() from text, by add() one entry at a time and by load() from a file, and
 * then questioned with check(), which answers the user's number or 0. That 0 is why the tests also
 * expect an entry numbered 0 to be refused wherever one can be given.
 */
#include "peers/data_server/user_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace peers {
namespace {

TEST(UserTable, ReadsEntriesAndSkipsCommentsAndBlankLines) {
  // Two users remain of three entries, as the second alice line replaces the first. The '#' inside
  // pa#ss belongs to the password, while one that opens a line, even after blanks, makes it a
  // comment.
  const UserTable users = UserTable::parse(
      "# id password number\n"
      "\n"
      "alice s3cret 1001\r\n"
      "   \t# indented comment\n"
      "bob\tpa#ss\t-7\n"
      "alice newer 1002");  // a later line replaces, and the last line needs no line end
  EXPECT_EQ(users.size(), 2u);
  EXPECT_EQ(users.check("alice", "newer"), 1002);
  EXPECT_EQ(users.check("alice", "s3cret"), 0);
  EXPECT_EQ(users.check("bob", "pa#ss"), -7);
}

TEST(UserTable, RefusesMalformedLinesNamingTheLineButNotItsText) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Lines count from 1. 4294967296 is 2 to the 32nd, which cut to 32 bits would become 0, so it
  // has to be refused by range and not wrapped.
  const std::vector<Case> cases = {
      {"ok pw 1\nalice s3cret\n", "users line 2: expected user id, password and number"},
      {"alice s3cret 1 extra\n", "users line 1: expected user id, password and number"},
      {"alice s3cret 0\n", "users line 1: the user number must be a 32-bit integer other than 0"},
      {"alice s3cret 12x\n", "users line 1: the user number must be a 32-bit integer other than 0"},
      {"alice s3cret 4294967296\n",
       "users line 1: the user number must be a 32-bit integer other than 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      UserTable::parse(c.text, "users");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // The whole message is compared, so a password or any other piece of the line slipping into
      // it fails the test.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(UserTable, ChecksTheWholePassword) {
  UserTable users;
  users.add("alice", "s3cret", 1001);
  struct Case {
    const char* user;
    const char* password;
    std::int32_t number;
  };
  // A prefix of the password, a longer text that starts with it and a name in another case all
  // give 0.
  const std::vector<Case> cases = {
      {"alice", "s3cret", 1001}, {"alice", "s3cre", 0},  {"alice", "s3cret!", 0},
      {"alice", "", 0},          {"Alice", "s3cret", 0}, {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    EXPECT_EQ(users.check(c.user, c.password), c.number);
  }
  // Fields in a users line are parted by blanks, so a password with a space could not be written
  // in one.
  EXPECT_THROW(users.add("carol", "two words", 5), std::invalid_argument);
  EXPECT_THROW(users.add("carol", "pw", 0), std::invalid_argument);
  EXPECT_THROW(users.add("", "pw", 5), std::invalid_argument);
}

TEST(UserTable, LoadsAFileAndNamesAMissingOne) {
  const std::filesystem::path folder = qv::testing::MakeTempFolder("qv_users");
  const auto file = folder / "users.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before load() reads it.
  std::ofstream(file) << "alice s3cret 1001\n";
  EXPECT_EQ(UserTable::load(file).check("alice", "s3cret"), 1001);
  EXPECT_THROW(UserTable::load(folder / "missing.txt"), std::runtime_error);
  std::filesystem::remove_all(folder);
}

TEST(EqualInConstantTime, ComparesWholeTexts) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  // Texts with a NUL inside are built with their length, since a plain literal would end at the
  // NUL. The last pair differs only by a trailing NUL, 2 bytes against 1.
  const std::vector<Case> cases = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
      {std::string("a\0", 2), "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal_in_constant_time(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace peers
