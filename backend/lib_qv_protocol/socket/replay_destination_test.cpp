/*
 * Checks with a table of texts how a replay destination splits into name, mode and rate, and that
 * the empty text gives no destination.
 */
#include "lib_qv_protocol/socket/replay_destination.h"

#include <gtest/gtest.h>

namespace {

using qv::socket_detail::parse_replay_destination;

TEST(ReplayDestinationTest, SplitsNameModeAndRate) {
  struct Case {
    const char* text;
    const char* name;
    const char* mode;  // null: none given
    const char* rate;
  };
  // The rate is cut off before the mode, each at most once: "a:r:w" has no rate, loses ":w" and
  // keeps "a:r" as its name.
  const Case cases[] = {
      {"ticks.dat", "ticks.dat", nullptr, nullptr},
      {"ticks.dat:w@100", "ticks.dat", "w", "100"},
      {"ticks.dat:rw", "ticks.dat", "rw", nullptr},
      {"ticks.dat@250", "ticks.dat", nullptr, "250"},
      // The name is the shortest text that lets the rest reach the end.
      {"a:r:w", "a:r", "w", nullptr},
      {"a@1@2", "a@1", nullptr, "2"},
      {"a:x", "a:x", nullptr, nullptr},
      {"a:r@", "a:r@", nullptr, nullptr},
      {"dir/q:r@5x", "dir/q:r@5x", nullptr, nullptr},
      // The name keeps at least one character.
      {":r", ":r", nullptr, nullptr},
      {":r@5", ":r", nullptr, "5"},
      {"@5", "@5", nullptr, nullptr},
      {"x", "x", nullptr, nullptr},
  };
  // Replaces a missing part on both sides of the comparison; a parsed mode or rate cannot equal
  // it, as those hold just r and w or digits.
  const std::string none = "(none)";
  for (const Case& c : cases) {
    const auto parsed = parse_replay_destination(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->name, c.name) << c.text;
    EXPECT_EQ(parsed->mode.value_or(none), c.mode != nullptr ? c.mode : none) << c.text;
    EXPECT_EQ(parsed->rate.value_or(none), c.rate != nullptr ? c.rate : none) << c.text;
  }
  EXPECT_FALSE(parse_replay_destination(""));
}

}  // namespace
