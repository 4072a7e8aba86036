/*
 * Collects the lines a CLogBuffer writes in a vector and compares them whole, including the
 * padding and the line end. The fixture fixes the time zone, because the stamp is formatted in
 * local time and would otherwise depend on the machine.
 */
#include "qv_orbisk/common/ui/log_buffer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

#include "testing/scoped_time_zone.h"

namespace {

class Lines : public CLogBuffer {
 public:
  std::vector<std::string> lines;

 protected:
  void WriteLine(const std::string& line) override { lines.push_back(line); }
};

// Local time is UTC while a test runs, so that stamps are known.
class LogBufferTest : public ::testing::Test {
 protected:
  qv::testing::ScopedTimeZone utc_{"UTC"};
  // 2020-01-02 03:04:05 UTC
  static constexpr std::int64_t kTime = 1577934245;
};

TEST_F(LogBufferTest, LinesCarryTheChosenParts) {
  struct Case {
    bool time, process, thread, level;
    int logLevel;
    std::string line;
  } cases[] = {
      {true, true, true, true, 2, "2020/01/02 03:04:05: 1a2b; 003c;  Warning; x\r\n"},
      {false, false, false, false, 2, "x\r\n"},
      {true, false, false, false, 0, "2020/01/02 03:04:05: x\r\n"},
      {false, false, false, true, 4, "Critical; x\r\n"},
      // Levels outside the table are named unknown rather than read past it.
      {false, false, false, true, 7, " Unknown; x\r\n"},
      {false, false, false, true, 1000, " Unknown; x\r\n"},
      {false, false, false, true, -1, " Unknown; x\r\n"},
  };
  for (const auto& c : cases) {
    Lines log;
    // The default minimum of 0 would drop the entry with level -1 before its name is looked up, so
    // the minimum goes below it.
    log.SetMinimumLevel(-5);
    log.SetShowTime(c.time);
    log.SetShowProcess(c.process);
    log.SetShowThread(c.thread);
    log.SetShowLevel(c.level);
    // The ids are chosen to show the padding: 0x1a2b fills four digits, 0x3c becomes "003c".
    EXPECT_EQ(log.Log(c.logLevel, kTime, 0x1a2b, 0x3c, "x"), 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{c.line}));
  }
}

TEST_F(LogBufferTest, LevelsBelowTheMinimumWriteNothing) {
  Lines log;
  log.SetMinimumLevel(3);
  // A dropped entry returns 1 as well, so the result does not tell whether a line was written.
  EXPECT_EQ(log.Log(2, kTime, 1, 1, "dropped"), 1);
  // A level equal to the minimum is still written.
  log.Log(3, kTime, 1, 1, "kept");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("   Error; kept"), std::string::npos);
}

}  // namespace
