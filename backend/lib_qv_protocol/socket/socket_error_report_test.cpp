/*
 * Checks the number and the text of socket_error_report() together, with one table row per code,
 * so that a change to either lookup shows up against the exact expected string.
 */
#include "lib_qv_protocol/socket/socket_error_report.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using qv::socket_detail::socket_error_report;

TEST(SocketErrorReportTest, NumberAndTextOfEachCode) {
  struct Case {
    int code;
    BasicSocket::error_types number;
    const char* text;
  };
  // EWOULDBLOCK and EAGAIN both appear because callers may meet either name for the same
  // condition. The row for 0 fixes that even "No error" carries ERR_FAILED. The last two rows take
  // the fallback text; ENOMEM is 12 on Linux, hence the literal number in its string.
  const Case cases[] = {
      {0, BasicSocket::ERR_FAILED, "No error"},
      {EINTR, BasicSocket::ERR_INTERRUPTED, "Interrupted system call"},
      {EWOULDBLOCK, BasicSocket::ERR_NOT_READY, "Operation would block"},
      {EAGAIN, BasicSocket::ERR_NOT_READY, "Operation would block"},
      {EINPROGRESS, BasicSocket::ERR_NOT_READY, "Operation now in progress"},
      {EALREADY, BasicSocket::ERR_NOT_READY, "Operation already in progress"},
      {EMSGSIZE, BasicSocket::ERR_MSG_SIZE, "Message too long"},
      {ECONNREFUSED, BasicSocket::ERR_REFUSED, "Connection refused"},
      {ETIMEDOUT, BasicSocket::ERR_REFUSED, "Connection timed out"},
      {ENOTCONN, BasicSocket::ERR_NOT_CONNECTED, "Socket is not connected"},
      {EBADF, BasicSocket::ERR_NOT_CONNECTED, "Bad file number"},
      {ENOTSOCK, BasicSocket::ERR_NOT_CONNECTED, "Socket operation on non-socket"},
      {EPIPE, BasicSocket::ERR_BROKEN_PIPE, "Broken pipe"},
      {ECONNRESET, BasicSocket::ERR_FAILED, "Connection reset by peer"},
      {EADDRINUSE, BasicSocket::ERR_FAILED, "Address already in use"},
      {EMFILE, BasicSocket::ERR_FAILED, "Too many open sockets"},
      {EHOSTUNREACH, BasicSocket::ERR_FAILED, "No route to host"},
      {ENOMEM, BasicSocket::ERR_FAILED, "Unknown Winsock error: 12"},
      {10109, BasicSocket::ERR_FAILED, "Unknown Winsock error: 10109"},
  };
  for (const Case& c : cases) {
    const auto report = socket_error_report(c.code);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // code tells which row failed.
    EXPECT_EQ(report.number, c.number) << "code " << c.code;
    EXPECT_EQ(report.text, c.text) << "code " << c.code;
  }
}

}  // namespace
