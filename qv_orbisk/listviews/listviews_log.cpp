/*
 * Sends the list views' warnings and errors to one log4cplus logger, fetched by name on first use
 * and kept in a function-local static.
 */
#include "qv_orbisk/listviews/listviews_log.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace qv2 {
namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.listviews");
  return instance;
}

}  // namespace

void log_listviews_warning(const std::string& text) { LOG4CPLUS_WARN(logger(), text); }
void log_listviews_error(const std::string& text) { LOG4CPLUS_ERROR(logger(), text); }

}  // namespace qv2
