#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <mutex>
#include <set>
#include <string>

// Declared in candle_stick_pattern_manager.h, which this file does not
// include: that header brings in the toolkit's.
void log_unknown_pattern(const std::string& callText);

void log_unknown_pattern(const std::string& callText) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard lock(mutex);
    if (!logged.insert(callText).second) return;
  }
  static const log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.chart");
  LOG4CPLUS_WARN(logger, "The candlestick pattern \"" << callText
                                                      << "\" is not in the formula library; it is "
                                                         "left out of the marks.");
}
