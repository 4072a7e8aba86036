/*
 * Holds one replaceable callback for the process and passes error texts to it, or to a log4cplus
 * logger while it is empty. A single mutex guards the swapping and copying of the callback.
 * Skipped records bypass the callback and go to the log as warnings.
 */
#include "qv_orbisk/datacache/error_box.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <mutex>

namespace data_module {
namespace {

std::mutex& box_lock() {
  static std::mutex lock;
  return lock;
}

ErrorBoxFunction& installed_box() {
  static ErrorBoxFunction box;
  return box;
}

}  // namespace

ErrorBoxFunction set_error_box(ErrorBoxFunction box) {
  std::lock_guard guard(box_lock());
  std::swap(box, installed_box());
  return box;
}

void log_skipped_records(const std::string& who, std::size_t count, const std::string& reason) {
  static log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.datacache");
  LOG4CPLUS_WARN(logger, who << ": " << count << " record(s) of a message skipped: " << reason);
}

void show_error_box(const std::string& caption, const std::string& text) {
  // Called as a copy after the lock is released, so a box may itself install another box without
  // locking the mutex twice.
  ErrorBoxFunction box;
  {
    std::lock_guard guard(box_lock());
    box = installed_box();
  }
  if (box) {
    box(caption, text);
    return;
  }
  static log4cplus::Logger logger = log4cplus::Logger::getInstance("orbisk.datacache");
  LOG4CPLUS_ERROR(logger, caption << ": " << text);
}

}  // namespace data_module
