#include "lib_qv_protocol/base/protocol_loggers.h"

namespace qv::log {

namespace {

log4cplus::Logger& named(const char* name) {
  // Never destroyed: loggers are used from threads and destructors that may
  // run during exit.
  return *new log4cplus::Logger(log4cplus::Logger::getInstance(name));
}

}  // namespace

log4cplus::Logger& protocol() {
  static log4cplus::Logger& logger = named("qv.protocol");
  return logger;
}

log4cplus::Logger& service() {
  static log4cplus::Logger& logger = named("qv.pump.service");
  return logger;
}

log4cplus::Logger& service_impl() {
  static log4cplus::Logger& logger = named("qv.pump.service_impl");
  return logger;
}

log4cplus::Logger& connector() {
  static log4cplus::Logger& logger = named("qv.bus.connector");
  return logger;
}

log4cplus::Logger& msg_socket() {
  static log4cplus::Logger& logger = named("qv.bus.msg_socket");
  return logger;
}

log4cplus::Logger& source() {
  static log4cplus::Logger& logger = named("qv.source");
  return logger;
}

void make_all() {
  protocol();
  service();
  service_impl();
  connector();
  msg_socket();
  source();
}

}  // namespace qv::log
