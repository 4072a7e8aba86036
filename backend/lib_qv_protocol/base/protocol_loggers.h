#pragma once

#include <log4cplus/logger.h>

namespace qv::log {

// The protocol library's named loggers, each made once on first use and kept
// until exit (the names are those of etc/qv_protocol.logconfig).
log4cplus::Logger& protocol();      // "qv.protocol": wire parsing
log4cplus::Logger& service();       // "qv.pump.service": bus services, connector life
log4cplus::Logger& service_impl();  // "qv.pump.service_impl": bus routing and end points
log4cplus::Logger& connector();     // "qv.bus.connector": the network connector
log4cplus::Logger& msg_socket();    // "qv.bus.msg_socket": the message socket
log4cplus::Logger& source();        // "qv.source": streaming source and its monitor

// Makes every logger above, so that objects that log while static storage is
// torn down find them alive: call it before making such an object.
void make_all();

}  // namespace qv::log
