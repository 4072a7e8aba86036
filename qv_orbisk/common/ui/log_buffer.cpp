/*
 * Builds a log line piece by piece, each part behind its own switch, and passes the finished line
 * to WriteLine of the derived class. Entries below the minimum level return before any formatting.
 */
#include "qv_orbisk/common/ui/log_buffer.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr const char* kLevelNames[] = {"    Info; ", "  Notice; ", " Warning; ", "   Error; ",
                                       "Critical; ", "   Alert; ", " Unknown; "};
constexpr int kUnknownLevel = 6;

}  // namespace

const char* CLogBuffer::LevelName(int level) {
  return kLevelNames[level >= 0 && level < kUnknownLevel ? level : kUnknownLevel];
}

int CLogBuffer::Log(int level, std::int64_t time, unsigned processId, unsigned threadId,
                    const std::string& message) {
  if (level < minimumLevel_) return 1;
  std::string line;
  if (showTime_) {
    const std::time_t when = static_cast<std::time_t>(time);
    std::tm local{};
    // The throw comes before WriteLine, so a failed entry writes nothing. With the time switched
    // off, no time is converted and none can fail.
    if (!localtime_r(&when, &local)) {
      throw std::invalid_argument("log time " + std::to_string(time) + " has no local time");
    }
    char stamp[128];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S: ", &local);
    line.append(stamp, n);
  }
  char id[32];
  // Ids are padded to at least four hex digits: 0x3c gives "003c; ".
  if (showProcess_) line.append(id, std::snprintf(id, sizeof id, "%04x; ", processId));
  if (showThread_) line.append(id, std::snprintf(id, sizeof id, "%04x; ", threadId));
  if (showLevel_) line += LevelName(level);
  line += message;
  line += "\r\n";
  WriteLine(line);
  return 1;
}
