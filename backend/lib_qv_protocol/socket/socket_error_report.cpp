/*
 * Translates the errno value of a socket call into what callers of the socket family see.
 * socket_error_report() makes two separate lookups on the same code, one for the error number that
 * callers branch on and one for the text that follows the operation's prefix. The number table is
 * coarse and falls back to ERR_FAILED, while the text table is detailed and falls back to a
 * message holding the code. A code may therefore have its own text and still carry the general
 * number, as ECONNRESET does. Neither lookup keeps state or reads errno itself.
 */
#include "lib_qv_protocol/socket/socket_error_report.h"

#include <cerrno>

namespace qv::socket_detail {

namespace {

// The texts are those the family has always shown, so that logs and callers
// that match them keep working.
const char* error_text(int code) {
  switch (code) {
    case 0:
      return "No error";
    case EINTR:
      return "Interrupted system call";
    case EBADF:
      return "Bad file number";
    case EACCES:
      return "Permission denied";
    case EFAULT:
      return "Bad address";
    case EINVAL:
      return "Invalid argument";
    case EMFILE:
      return "Too many open sockets";
    // On Linux EAGAIN has the same value as EWOULDBLOCK, so this label covers both, and a separate
    // EAGAIN label would be a duplicate case that does not compile.
    case EWOULDBLOCK:
      return "Operation would block";
    case EINPROGRESS:
      return "Operation now in progress";
    case EALREADY:
      return "Operation already in progress";
    case ENOTSOCK:
      return "Socket operation on non-socket";
    case EDESTADDRREQ:
      return "Destination address required";
    case EMSGSIZE:
      return "Message too long";
    case EPROTOTYPE:
      return "Protocol wrong type for socket";
    case ENOPROTOOPT:
      return "Bad protocol option";
    case EPROTONOSUPPORT:
      return "Protocol not supported";
    case ESOCKTNOSUPPORT:
      return "Socket type not supported";
    case EOPNOTSUPP:
      return "Operation not supported on socket";
    case EPFNOSUPPORT:
      return "Protocol family not supported";
    case EAFNOSUPPORT:
      return "Address family not supported";
    case EADDRINUSE:
      return "Address already in use";
    case EADDRNOTAVAIL:
      return "Can't assign requested address";
    case ENETDOWN:
      return "Network is down";
    case ENETUNREACH:
      return "Network is unreachable";
    case ENETRESET:
      return "Net connection reset";
    case ECONNABORTED:
      return "Software caused connection abort";
    case ECONNRESET:
      return "Connection reset by peer";
    case ENOBUFS:
      return "No buffer space available";
    case EISCONN:
      return "Socket is already connected";
    case ENOTCONN:
      return "Socket is not connected";
    case ESHUTDOWN:
      return "Can't send after socket shutdown";
    case ETOOMANYREFS:
      return "Too many references";
    case ETIMEDOUT:
      return "Connection timed out";
    case ECONNREFUSED:
      return "Connection refused";
    case ELOOP:
      return "Too many levels of symbolic links";
    case ENAMETOOLONG:
      return "File name too long";
    case EHOSTDOWN:
      return "Host is down";
    case EHOSTUNREACH:
      return "No route to host";
    case ENOTEMPTY:
      return "Directory not empty";
    case EUSERS:
      return "Too many users";
    case EDQUOT:
      return "Disc quota exceeded";
    case ESTALE:
      return "Stale NFS file handle";
    case EREMOTE:
      return "Too many levels of remote in path";
    case EPIPE:
      return "Broken pipe";
    // Null means that the table has no entry; socket_error_report() tests for it before making a
    // std::string, which must not be built from a null pointer.
    default:
      return nullptr;
  }
}

// Groups codes by how a caller can react: for example, a refused and a timed-out connection give
// the same number, and so do an unconnected socket and an invalid descriptor.
BasicSocket::error_types error_number(int code) {
  switch (code) {
    case EWOULDBLOCK:
    case EINPROGRESS:
    case EALREADY:
      return BasicSocket::ERR_NOT_READY;
    case EMSGSIZE:
      return BasicSocket::ERR_MSG_SIZE;
    case ECONNREFUSED:
    case ETIMEDOUT:
      return BasicSocket::ERR_REFUSED;
    case ENOTCONN:
    case EBADF:
    case ENOTSOCK:
      return BasicSocket::ERR_NOT_CONNECTED;
    case EINTR:
      return BasicSocket::ERR_INTERRUPTED;
    // Writing to a connection the peer has closed, or that was shut down for
    // sending; the sockets mark the peer as closed on this number.
    case EPIPE:
      return BasicSocket::ERR_BROKEN_PIPE;
    // Also reached by 0 and by codes that have a text of their own, so ERR_FAILED does not imply
    // an unknown code.
    default:
      return BasicSocket::ERR_FAILED;
  }
}

}  // namespace

SocketErrorReport socket_error_report(int code) {
  const char* text = error_text(code);
  // The code is put in the fallback text so that an unlisted error can still be identified: 10109
  // gives ERR_FAILED and "Unknown Winsock error: 10109".
  return {error_number(code),
          text != nullptr ? std::string(text) : "Unknown Winsock error: " + std::to_string(code)};
}

}  // namespace qv::socket_detail
