#include "lib_qv_protocol/base/protocol_loggers.h"

namespace qv::log {

namespace {

constexpr char kProtocol[] = "qv.protocol";
constexpr char kService[] = "qv.pump.service";
constexpr char kServiceImpl[] = "qv.pump.service_impl";
constexpr char kConnector[] = "qv.bus.connector";
constexpr char kMsgSocket[] = "qv.bus.msg_socket";
constexpr char kSource[] = "qv.source";

// Made on first use and never destroyed: loggers are used from threads and
// destructors that may run during exit.
template <const char* Name>
log4cplus::Logger& named() {
  static log4cplus::Logger& logger = *new log4cplus::Logger(log4cplus::Logger::getInstance(Name));
  return logger;
}

}  // namespace

log4cplus::Logger& protocol() { return named<kProtocol>(); }
log4cplus::Logger& service() { return named<kService>(); }
log4cplus::Logger& service_impl() { return named<kServiceImpl>(); }
log4cplus::Logger& connector() { return named<kConnector>(); }
log4cplus::Logger& msg_socket() { return named<kMsgSocket>(); }
log4cplus::Logger& source() { return named<kSource>(); }

void make_all() {
  protocol();
  service();
  service_impl();
  connector();
  msg_socket();
  source();
}

}  // namespace qv::log
