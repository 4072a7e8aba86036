/*
 * Sends and receives IPv4 datagrams through one owned descriptor, where a handle of -1 means that
 * no socket is open. bind() stores the address that send() later uses as its destination, so
 * send() refuses to work until a bind() has resolved its host. recv() adds the frame trailer after
 * the payload as far as the buffer has room. Failed system calls go through lookup_error(), which
 * turns errno into the family's number and text. After disconnect() has closed the descriptor,
 * bind() and set_opt() open a new one through get_socket().
 */
#include "lib_qv_protocol/socket/udp_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "lib_qv_protocol/socket/posix_socket_support.h"
#include "lib_qv_protocol/socket/socket_error_report.h"

using qv::socket_detail::close_handle;

namespace {

constexpr char end_of_text = 0x03;

bool set_int_option(int handle, int level, int name, int value) {
  return setsockopt(handle, level, name, &value, sizeof value) == 0;
}

// inet_pton accepts dotted IPv4 text and returns 1 for it; a host name or an empty string gives 0,
// so the function fails before the system is asked.
bool set_group_membership(int handle, int name, const std::string& group) {
  ip_mreq request{};
  if (inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr) != 1) {
    return false;
  }
  // INADDR_ANY leaves the choice of the network interface to the system.
  request.imr_interface.s_addr = htonl(INADDR_ANY);
  return setsockopt(handle, IPPROTO_IP, name, &request, sizeof request) == 0;
}

}  // namespace

UDPSocket::UDPSocket() {
  address.sin_family = AF_INET;
  // A failure here is not reported: the handle stays -1, and send() or recv() then answers "No
  // connection".
  get_socket();
}

// The source is left with -1, so one descriptor never has two owners that would both close it.
UDPSocket::UDPSocket(UDPSocket&& other) noexcept
    : BasicSocket(other),
      handle(std::exchange(other.handle, -1)),
      peer_closed(other.peer_closed),
      bound(other.bound),
      address(other.address) {}

UDPSocket& UDPSocket::operator=(UDPSocket&& other) noexcept {
  // Without this test a self-assignment would close the descriptor that the object is meant to
  // keep.
  if (this != &other) {
    close_handle(handle);
    handle = std::exchange(other.handle, -1);
    peer_closed = other.peer_closed;
    bound = other.bound;
    address = other.address;
  }
  return *this;
}

UDPSocket::~UDPSocket() { close_handle(handle); }

void UDPSocket::get_socket() {
  if (handle < 0) {
    handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
}

void UDPSocket::reset() { peer_closed = false; }

// Must run directly after the failed call, since any call in between may overwrite errno.
void UDPSocket::lookup_error(Error* error, const std::string& prefix) {
  const auto report = qv::socket_detail::socket_error_report(errno);
  // Marked before set_error, which can throw when `error` is null and would then skip the
  // assignment.
  if (report.number == ERR_BROKEN_PIPE) {
    peer_closed = true;
  }
  set_error(error, report.number, prefix + report.text);
}

bool UDPSocket::connect(std::string /*destination*/, Error* /*error*/) { return true; }

bool UDPSocket::bind(int port, std::string host, Error* error) {
  // The host is resolved before any member changes, so a failed lookup leaves an earlier
  // destination in force.
  const auto host_address = qv::socket_detail::bind_address(host);
  if (!host_address) {
    set_error(error, ERR_FAILED, "UdpSocket::bind() - Can't get host by name");
    return false;
  }
  get_socket();
  address = qv::socket_detail::make_ipv4_endpoint(port, *host_address);
  bound = true;
  // The address is the destination of later sends even where it cannot be
  // the local one (a peer's address, or a port another socket holds).
  (void)::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  clear_error(error);
  return true;
}

unsigned int UDPSocket::send(const char* data, unsigned int size, Error* error) {
  // Without a bound address there is nowhere to send to.
  if (handle < 0 || !bound) {
    set_error(error, ERR_FAILED, "UdpSocket::send() - No connection");
    return 0;
  }
  // MSG_NOSIGNAL makes a broken pipe come back as EPIPE, which lookup_error() handles, instead of
  // raising SIGPIPE, which by default ends the process.
  const ssize_t sent = ::sendto(handle, data, size, MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (sent < 0) {
    lookup_error(error, "UdpSocket::send() error: ");
    return 0;
  }
  clear_error(error);
  return static_cast<unsigned int>(sent);
}

unsigned int UDPSocket::recv(char* buffer, unsigned int size, Error* error) {
  if (handle < 0) {
    set_error(error, ERR_FAILED, "UdpSocket::recv() - No connection");
    return 0;
  }
  // MSG_TRUNC gives the datagram's real length: one longer than the buffer is
  // refused as too long rather than cut without a word.
  const ssize_t received = ::recv(handle, buffer, size, MSG_TRUNC);
  if (received < 0) {
    lookup_error(error, "UdpSocket::recv() error: ");
    return 0;
  }
  // With a 200-byte buffer and a 300-byte datagram, `received` is 300. No system call failed, so
  // errno is set by hand to get the usual number and text for EMSGSIZE. The datagram has already
  // left the queue and cannot be read again.
  if (static_cast<size_t>(received) > size) {
    errno = EMSGSIZE;
    lookup_error(error, "UdpSocket::recv() error: ");
    return 0;
  }
  if (received == 0) {
    peer_closed = true;
    set_error(error, ERR_FAILED, "UdpSocket::recv() - Connection terminated by peer");
    return 0;
  }
  const unsigned int length = static_cast<unsigned int>(received);
  // The subtraction cannot wrap, because longer datagrams were refused above. For 100 bytes in a
  // 104-byte buffer the trailer is min(8, 4) = 4 and 104 is returned; a buffer of exactly 100 gets
  // no trailer.
  const unsigned int trailer = std::min(frame_trailer_size, size - length);
  std::memset(buffer + length, end_of_text, trailer);
  clear_error(error);
  return length + trailer;
}

bool UDPSocket::shutdown(bool both, Error* error) {
  if (handle < 0) {
    set_error(error, ERR_NONE, "UdpSocket::disconnect() - No connection");
    return false;
  }
  // A datagram socket without a connected peer has no sending direction to
  // shut down; that refusal must not keep it from being closed.
  if (::shutdown(handle, both ? SHUT_RDWR : SHUT_WR) != 0 && errno != ENOTCONN) {
    set_error(error, ERR_NONE, "UdpSocket::disconnect() error: ");
    return false;
  }
  return true;
}

bool UDPSocket::disconnect(Error* error) {
  // Closing sends no more data, so the sending side is enough here. A second disconnect() finds no
  // handle and returns false at this point.
  if (!shutdown(false, error)) {
    return false;
  }
  reset();
  close_handle(handle);
  clear_error(error);
  return true;
}

bool UDPSocket::set_opt(Option option, int value, std::string group, Error* error) {
  get_socket();
  bool done = true;
  const char* failure = "";
  switch (option) {
    case REUSE_ADDR:
      done = set_int_option(handle, SOL_SOCKET, SO_REUSEADDR, value);
      failure = "Reusing ADDR failed";
      break;
    case BROADCAST:
      done = set_int_option(handle, SOL_SOCKET, SO_BROADCAST, 1);
      failure = "set broadcast failed";
      break;
    case JOIN_GROUP:
      done = set_group_membership(handle, IP_ADD_MEMBERSHIP, group);
      failure = "Multi-cast group join failed";
      break;
    case LEAVE_GROUP:
      done = set_group_membership(handle, IP_DROP_MEMBERSHIP, group);
      failure = "Multi-cast group leave failed";
      break;
    case RECV_TIMEOUT: {
      const timeval time = qv::socket_detail::milliseconds_to_timeval(value);
      done = setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time) == 0;
      failure = "Set receive timeout failed";
      break;
    }
    case RECV_BUFFER:
      done = set_int_option(handle, SOL_SOCKET, SO_RCVBUF, value);
      failure = "Set receive buffer size failed";
      break;
    // Option numbers outside the enum are accepted and ignored: `done` is still true.
    default:
      break;
  }
  // On success `error` is left as it was, unlike in send(), recv() and bind(), which clear it.
  if (!done) {
    set_error(error, ERR_FAILED, failure);
  }
  return done;
}

int UDPSocket::get_host_port(Error* error) {
  // Port 0 in `address` stays 0 after binding, so the port actually chosen has to be asked from
  // the socket.
  const auto local = qv::socket_detail::socket_end(handle, false);
  if (!local) {
    lookup_error(error, "UdpSocket::get_host() error: ");
    return 0;
  }
  clear_error(error);
  return ntohs(local->sin_port);
}
