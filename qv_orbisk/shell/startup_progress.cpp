/*
 * Sends each text to a named logger at a fixed level; each function looks its logger up on the
 * first call and keeps it in a local static.
 */
#include "qv_orbisk/shell/startup_progress.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

void log_startup_progress(const std::string& text) {
  static const log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.startup");
  LOG4CPLUS_INFO(logger, text);
}

void log_layout_problem(const std::string& text) {
  static const log4cplus::Logger logger = log4cplus::Logger::getInstance("qv.shell.layout");
  LOG4CPLUS_WARN(logger, text);
}

void log_fatal_problem(const std::string& text) {
  static const log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.app");
  LOG4CPLUS_FATAL(logger, text);
}
