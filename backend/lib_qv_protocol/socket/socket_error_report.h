#pragma once

#include <string>

#include "lib_qv_protocol/socket/basic_socket.h"

namespace qv::socket_detail {

// What a failed socket call's error code means to callers of the socket
// family: the error number they test and the text appended to the
// operation's prefix.
struct SocketErrorReport {
  BasicSocket::error_types number;
  std::string text;
};

// The report for an errno value of a socket call.
SocketErrorReport socket_error_report(int code);

}  // namespace qv::socket_detail
