#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Formats a log entry into one line ("date time: pid; tid; level; message"
// with CR LF, each part optional) and hands it to the writer.
class CLogBuffer {
 public:
  virtual ~CLogBuffer() = default;

  // Writes the line when the level is at least the minimum; always 1. A time
  // that cannot be converted to local time throws std::invalid_argument.
  int Log(int level, std::int64_t time, unsigned processId, unsigned threadId,
          const std::string& message);

  void SetMinimumLevel(int level) { minimumLevel_ = level; }
  int GetMinimumLevel() const { return minimumLevel_; }
  void SetShowTime(bool on) { showTime_ = on; }
  void SetShowThread(bool on) { showThread_ = on; }
  void SetShowProcess(bool on) { showProcess_ = on; }
  void SetShowLevel(bool on) { showLevel_ = on; }
  bool GetShowTime() const { return showTime_; }
  bool GetShowThread() const { return showThread_; }
  bool GetShowProcess() const { return showProcess_; }
  bool GetShowLevel() const { return showLevel_; }

  // The level's name part, 10 characters; " Unknown; " for a level outside the table.
  static const char* LevelName(int level);

 protected:
  virtual void WriteLine(const std::string& line) = 0;

 private:
  int minimumLevel_ = 0;
  bool showTime_ = true;
  bool showThread_ = true;
  bool showProcess_ = true;
  bool showLevel_ = true;
};
