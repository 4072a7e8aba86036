#pragma once

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace qv::testing {

// Collects what one logger writes while the capture lives, with the level
// raised to `level` so that the lines are built at all.
class LogCapture {
 public:
  explicit LogCapture(const std::string& logger_name,
                      log4cplus::LogLevel level = log4cplus::TRACE_LOG_LEVEL)
      : logger_(log4cplus::Logger::getInstance(logger_name)),
        previous_level_(logger_.getLogLevel()),
        previous_additivity_(logger_.getAdditivity()),
        appender_(new Appender(*this)) {
    logger_.setLogLevel(level);
    logger_.setAdditivity(false);  // keep captured lines out of the test output
    logger_.addAppender(appender_);
  }
  ~LogCapture() {
    logger_.removeAppender(appender_);
    logger_.setLogLevel(previous_level_);
    logger_.setAdditivity(previous_additivity_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    log4cplus::LogLevel level;
    std::string text;
  };

  std::vector<Line> lines() const {
    std::lock_guard guard(lock_);
    return lines_;
  }

  // True when some line at `level` contains `part`.
  bool contains(log4cplus::LogLevel level, const std::string& part) const {
    std::lock_guard guard(lock_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
      return l.level == level && l.text.find(part) != std::string::npos;
    });
  }

 private:
  class Appender : public log4cplus::Appender {
   public:
    explicit Appender(LogCapture& owner) : owner_(owner) {}
    ~Appender() override { destructorImpl(); }
    void close() override {}

   protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override {
      std::lock_guard guard(owner_.lock_);
      owner_.lines_.push_back({event.getLogLevel(), event.getMessage()});
    }

   private:
    LogCapture& owner_;
  };

  log4cplus::Logger logger_;
  log4cplus::LogLevel previous_level_;
  bool previous_additivity_;
  log4cplus::SharedAppenderPtr appender_;
  mutable std::mutex lock_;
  std::vector<Line> lines_;
};

}  // namespace qv::testing
