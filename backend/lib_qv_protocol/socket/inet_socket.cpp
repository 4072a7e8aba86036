/*
 * Opens, uses and closes one IPv4 TCP descriptor, and turns system failures into Error reports.
 * connect, bind, listen and the option setters obtain a descriptor through get_socket when there
 * is none; send, recv and accept go through wait_io before their system call. The block mode
 * decides whether that wait happens and how far a forced transfer goes in one call. lookup_error
 * reads errno, so nothing that changes it may run between a failed call and the report.
 */
#include "lib_qv_protocol/socket/inet_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "lib_qv_protocol/socket/posix_socket_support.h"
#include "lib_qv_protocol/socket/socket_error_report.h"

using qv::socket_detail::close_handle;
using qv::socket_detail::ipv4_text;
using qv::socket_detail::make_ipv4_endpoint;
using qv::socket_detail::resolve_ipv4;

namespace {

// Socket-level option numbers as callers write them, and this system's.
std::optional<int> native_socket_option(int option) {
  // Passing a caller's number through untranslated could set another option: on x86 Linux 8 is
  // SO_RCVBUF, while callers mean keep-alive by 0x0008.
  switch (option) {
    case 0x0001:
      return SO_DEBUG;
    case 0x0004:
      return SO_REUSEADDR;
    case 0x0008:
      return SO_KEEPALIVE;
    case 0x0010:
      return SO_DONTROUTE;
    case 0x0020:
      return SO_BROADCAST;
    case 0x0100:
      return SO_OOBINLINE;
    case 0x1001:
      return SO_SNDBUF;
    case 0x1002:
      return SO_RCVBUF;
    case 0x1003:
      return SO_SNDLOWAT;
    case 0x1004:
      return SO_RCVLOWAT;
    case 0x1005:
      return SO_SNDTIMEO;
    case 0x1006:
      return SO_RCVTIMEO;
    default:
      return std::nullopt;
  }
}

bool is_time_option(int native) { return native == SO_SNDTIMEO || native == SO_RCVTIMEO; }

// Sets an option from its 4-byte value; time-outs are milliseconds.
bool set_native_option(int handle, int native, int value) {
  // The kernel wants a timeval for these two options and refuses a value as short as an int.
  if (is_time_option(native)) {
    const timeval time = qv::socket_detail::milliseconds_to_timeval(value);
    return setsockopt(handle, SOL_SOCKET, native, &time, sizeof time) == 0;
  }
  return setsockopt(handle, SOL_SOCKET, native, &value, sizeof value) == 0;
}

std::optional<int> get_native_option(int handle, int native) {
  if (is_time_option(native)) {
    timeval time{};
    socklen_t size = sizeof time;
    if (getsockopt(handle, SOL_SOCKET, native, &time, &size) != 0) {
      return std::nullopt;
    }
    // Back to the callers' unit, so that set_opt can compare it with what it set: 1 s and 500000
    // µs give 1000 + 500 = 1500.
    return static_cast<int>(time.tv_sec * 1000 + time.tv_usec / 1000);
  }
  int value = 0;
  socklen_t size = sizeof value;
  if (getsockopt(handle, SOL_SOCKET, native, &value, &size) != 0) {
    return std::nullopt;
  }
  return value;
}

// The port of "host:port": read as a stream reads an int (leading blanks
// skipped, stopping at the first character that cannot continue the number,
// 0 when there is none). Values that are no TCP port give none.
std::optional<int> destination_port(const std::string& text) {
  std::istringstream in(text);
  int port = 0;
  in >> port;
  // "80x" gives 80 and "x" gives 0, and both pass; "70000" and "-1" do not. For a number too large
  // for an int the stream stores the largest int, so that is rejected here as well.
  if (port < 0 || port > std::numeric_limits<std::uint16_t>::max()) {
    return std::nullopt;
  }
  return port;
}

// One event is enough for the combined types: with IO_READ_WRITE poll returns as soon as the
// socket can be read or written, not when both hold.
short poll_events(InetSocket::IO_Type type) {
  switch (type) {
    case InetSocket::IO_READ:
      return POLLIN;
    case InetSocket::IO_WRITE:
      return POLLOUT;
    case InetSocket::IO_EXCEPT:
      return POLLPRI;
    case InetSocket::IO_READ_WRITE:
      return POLLIN | POLLOUT;
    case InetSocket::IO_ALL:
      return POLLIN | POLLOUT | POLLPRI;
  }
  return 0;
}

}  // namespace

// A given descriptor is taken over and closed by the destructor; with -1 a new one is opened at
// once. block_mode must be set before get_socket runs, which picks the descriptor's flags from it.
InetSocket::InetSocket(BlockMode mode, int handle) : handle(handle), block_mode(mode) {
  get_socket();
}

// Leaving -1 behind keeps the two destructors from closing the same descriptor. The transfer
// states go along, so a half-done forced transfer can be resumed on the new object. An atomic
// cannot be moved, so its value is loaded.
InetSocket::InetSocket(InetSocket&& other) noexcept
    : BasicSocket(other),
      handle(std::exchange(other.handle, -1)),
      sending(other.sending),
      receiving(other.receiving),
      peer_closed(other.peer_closed.load()),
      block_mode(other.block_mode),
      timeout_sec(other.timeout_sec),
      timeout_usec(other.timeout_usec) {}

InetSocket& InetSocket::operator=(InetSocket&& other) noexcept {
  if (this != &other) {
    close_handle(handle);
    handle = std::exchange(other.handle, -1);
    sending = other.sending;
    receiving = other.receiving;
    peer_closed = other.peer_closed.load();
    block_mode = other.block_mode;
    timeout_sec = other.timeout_sec;
    timeout_usec = other.timeout_usec;
  }
  return *this;
}

InetSocket::~InetSocket() { close_handle(handle); }

// Does nothing while a descriptor is open. After a disconnect or a move it opens a new one, so the
// object can be used again: the I/O time-out is still in the object, but options set on the old
// descriptor are gone with it.
void InetSocket::get_socket() {
  if (handle >= 0) {
    return;
  }
  int type = SOCK_STREAM | SOCK_CLOEXEC;
  if (block_mode == NON_BLOCKING) {
    type |= SOCK_NONBLOCK;
  }
  handle = ::socket(AF_INET, type, 0);
  reset();
}

// Forgets what belonged to the last connection. A forced transfer left half done would otherwise
// make the next one ignore its size and start in the middle of its buffer. The handle and the
// time-out stay.
void InetSocket::reset() {
  peer_closed = false;
  sending = Transfer{};
  receiving = Transfer{};
}

std::unique_ptr<InetSocket> InetSocket::create(int new_handle, Error* error) {
  clear_error(error);
  // The constructor opens nothing when it gets an open descriptor. The new object starts without
  // an I/O time-out, whatever this one has.
  return std::make_unique<InetSocket>(block_mode, new_handle);
}

void InetSocket::lookup_error(Error* error, const std::string& prefix) {
  const auto report = qv::socket_detail::socket_error_report(errno);
  // The flag is set before set_error, which can throw when the caller passed no error object.
  if (report.number == ERR_BROKEN_PIPE) {
    peer_closed = true;
  }
  set_error(error, report.number, prefix + report.text);
}

bool InetSocket::connect(std::string destination, Error* error) {
  const auto colon = destination.find(':');
  if (colon == std::string::npos) {
    set_error(error, ERR_FAILED, "Wrong format of destination string");
    return false;
  }
  const std::string host = destination.substr(0, colon);
  const auto port = destination_port(destination.substr(colon + 1));
  if (!port) {
    set_error(error, ERR_FAILED, "Wrong format of destination string");
    return false;
  }
  get_socket();
  // An empty host is this machine, as it has always been.
  const auto address =
      host.empty() ? std::optional<in_addr>(in_addr{htonl(INADDR_LOOPBACK)}) : resolve_ipv4(host);
  if (!address) {
    set_error(error, ERR_FAILED, "InetSocket::connect() - Can't get host by name");
    return false;
  }
  const sockaddr_in endpoint = make_ipv4_endpoint(*port, *address);
  if (::connect(handle, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0) {
    lookup_error(error, "InetSocket::connect() error: ");
    return false;
  }
  clear_error(error);
  return true;
}

// Asks for the remote address anew, so the errno tested belongs to this query. A failure other
// than ENOTCONN counts as having a peer, which makes disconnect keep the descriptor.
bool InetSocket::has_peer() const {
  return qv::socket_detail::socket_end(handle, true) || errno != ENOTCONN;
}

// Both failures carry ERR_NONE, so they give the caller a text without counting as an error.
bool InetSocket::shutdown(bool both, Error* error) {
  if (handle < 0) {
    set_error(error, ERR_NONE, "InetSocket::disconnect() - No connection");
    return false;
  }
  if (::shutdown(handle, both ? SHUT_RDWR : SHUT_WR) != 0) {
    set_error(error, ERR_NONE, "InetSocket::disconnect() error: ");
    return false;
  }
  return true;
}

// Ends sending, reads until the peer closes too, then closes the descriptor. When the drain is cut
// short the descriptor stays open and a later call goes on with it. With peer_closed already set
// there is nothing to wait for.
bool InetSocket::disconnect(Error* error) {
  if (!shutdown(false, error)) {
    // A connection that is gone (never made, or ended by both sides) has
    // nothing to shut down, but its descriptor must still be closed.
    if (handle < 0 || has_peer()) {
      return false;
    }
  } else if (!peer_closed) {
    // Take what the peer still sends, so that it sees an orderly close; the
    // reads' own failures are no concern of the caller.
    constexpr int max_rounds = 10;
    Error drain_error;
    char buffer[256];
    for (int round = 1; round <= max_rounds; ++round) {
      if (!wait_io(IO_READ, error)) {
        return false;
      }
      // Zero ends the drain both at the end of the stream and on a failed read; in NON_BLOCKING
      // mode that includes finding nothing yet.
      if (recv(buffer, sizeof buffer, &drain_error) == 0) {
        break;
      }
      if (block_mode == SINGLE_PASS) {
        set_error(error, ERR_NONE, "InetSocket::disconnect() - Need more time, call again");
        return false;
      }
      // Ten rounds of 256 bytes take at most 2560 bytes a call, so a peer that keeps sending
      // cannot keep the loop going.
      if (round == max_rounds) {
        set_error(error, ERR_NONE, "");
        return false;
      }
    }
  }
  reset();
  close_handle(handle);
  clear_error(error);
  return true;
}

unsigned int InetSocket::send(const char* data, unsigned int size, Error* error) {
  if (handle < 0) {
    set_error(error, ERR_FAILED, "InetSocket::send() - No connection");
    return 0;
  }
  if (!wait_io(IO_WRITE, error)) {
    // Replaces the report of wait_io, so a time-out shows as ERR_FAILED here, while recv passes
    // ERR_TIMEOUT on.
    set_error(error, ERR_FAILED, "InetSocket::send() - wail fail");
    return 0;
  }
  // MSG_NOSIGNAL: a write to a closed peer reports a broken pipe instead of
  // ending the process.
  const ssize_t sent = ::send(handle, data, size, MSG_NOSIGNAL);
  if (sent < 0) {
    lookup_error(error, "InetSocket::send() error: ");
    return 0;
  }
  clear_error(error);
  return static_cast<unsigned int>(sent);
}

unsigned int InetSocket::recv(char* buffer, unsigned int size, Error* error) {
  if (handle < 0) {
    set_error(error, ERR_FAILED, "InetSocket::recv() - No connection");
    return 0;
  }
  // A read into no room tells nothing about the peer and must not mark it closed.
  if (size == 0) {
    clear_error(error);
    return 0;
  }
  if (!wait_io(IO_READ, error)) {
    return 0;
  }
  const ssize_t received = ::recv(handle, buffer, size, 0);
  if (received < 0) {
    lookup_error(error, "InetSocket::recv() error: ");
    return 0;
  }
  if (received == 0) {
    // With room in the buffer, zero bytes mean that the peer ended its stream. As in lookup_error,
    // the flag has to come before the report.
    peer_closed = true;
    set_error(error, ERR_FAILED, "InetSocket::recv() - Connection terminated by peer");
    return 0;
  }
  clear_error(error);
  return static_cast<unsigned int>(received);
}

bool InetSocket::listen(int backlog, Error* error) {
  get_socket();
  const int reuse = 1;
  setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (::listen(handle, backlog) != 0) {
    lookup_error(error, "InetSocket::listen() error: ");
    return false;
  }
  clear_error(error);
  return true;
}

std::unique_ptr<InetSocket> InetSocket::accept(Error* error) {
  if (!wait_io(IO_READ, error)) {
    return nullptr;
  }
  // On Linux an accepted descriptor does not inherit these flags from the listener, so they are
  // asked for again.
  const int flags = SOCK_CLOEXEC | (block_mode == NON_BLOCKING ? SOCK_NONBLOCK : 0);
  const int accepted = ::accept4(handle, nullptr, nullptr, flags);
  if (accepted < 0) {
    lookup_error(error, "InetSocket::accept() error: ");
    return nullptr;
  }
  return create(accepted, error);
}

int InetSocket::get_handle(Error* error) {
  if (handle < 0) {
    set_error(error, ERR_FAILED, "InetSocket::get_fd() - No descriptor");
    return -1;
  }
  clear_error(error);
  return handle;
}

// The host is resolved first, so a bad name leaves the socket as it was. Port 0 lets the system
// choose a free port, which get_host_port then tells.
bool InetSocket::bind(int port, std::string host, Error* error) {
  const auto address = qv::socket_detail::bind_address(host);
  if (!address) {
    set_error(error, ERR_FAILED, "InetSocket::bind() - Can't get host by name");
    return false;
  }
  get_socket();
  const sockaddr_in endpoint = make_ipv4_endpoint(port, *address);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0) {
    lookup_error(error, "InetSocket::bind() error: ");
    return false;
  }
  clear_error(error);
  return true;
}

bool InetSocket::set_opt(Option option, int value, Error* error) {
  get_socket();
  // Kept in the object only, and handled before the translation, which has no entry for it. 1500
  // becomes 1 s and 500000 µs.
  if (option == IO_TIMEOUT) {
    timeout_sec = value / 1000;
    timeout_usec = (value % 1000) * 1000;
    return true;
  }
  const auto native = native_socket_option(option);
  if (!native || !set_native_option(handle, *native, value)) {
    set_error(error, ERR_FAILED, "setsockopt failed");
    return false;
  }
  const auto read_back = get_native_option(handle, *native);
  // The option is already set by now, so a failed or differing read-back is just a warning and the
  // result stays true.
  if (!read_back) {
    set_error(error, ERR_NONE, "getsockopt failed. cannot check if it success.");
  } else if (*read_back != value) {
    set_error(error, ERR_NONE, "set_opt: get different val after checking.");
  } else {
    clear_error(error);
  }
  return true;
}

bool InetSocket::wait_io(IO_Type type, Error* error) {
  clear_error(error);
  if (block_mode != WAIT_SELECT) {
    return true;
  }
  // An unset time-out gives 0, meaning no limit. A negative value survives the split: -500 is kept
  // as 0 s and -500000 µs, comes back as -500 ms and is refused with EINVAL.
  const long long limit_ms = static_cast<long long>(timeout_sec) * 1000 + timeout_usec / 1000;
  return wait_io_within(type, std::chrono::milliseconds(limit_ms), error);
}

bool InetSocket::wait_io_within(IO_Type type, std::chrono::milliseconds limit, Error* error) {
  clear_error(error);
  if (type < IO_READ || type > IO_ALL) {
    set_error(error, ERR_TIMEOUT, "InetSocket::wait_io() timeout");
    return false;
  }
  const long long limit_ms = limit.count();
  // poll ignores a negative descriptor and would simply wait, so that case is caught first. Its
  // limit is an int, so a longer one is refused rather than cut. errno is filled in by hand
  // because lookup_error reports from it.
  if (handle < 0 || limit_ms < 0 || limit_ms > std::numeric_limits<int>::max()) {
    errno = handle < 0 ? EBADF : EINVAL;
    lookup_error(error, "InetSocket error: ");
    return false;
  }
  pollfd watched{handle, poll_events(type), 0};
  // For poll 0 means not to wait and -1 to wait without end, so the 0 of this interface has to be
  // mapped.
  const int ready = ::poll(&watched, 1, limit_ms == 0 ? -1 : static_cast<int>(limit_ms));
  if (ready < 0) {
    lookup_error(error, "InetSocket error: ");
    return false;
  }
  if (ready == 0) {
    set_error(error, ERR_TIMEOUT, "InetSocket::wait_io() timeout");
    return false;
  }
  // A hang-up or a socket error also counts as ready; the read or write that follows reports it.
  return true;
}

// With 30 s idle, a 10 s interval and a count of 3, a silent peer is given up about 30 + 3 * 10 =
// 60 s after the last traffic.
bool InetSocket::set_keep_alive(std::chrono::seconds idle, std::chrono::seconds interval, int count,
                                Error* error) {
  get_socket();
  const int on = 1;
  const int idle_s = static_cast<int>(idle.count());
  const int interval_s = static_cast<int>(interval.count());
  if (::setsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
      ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s) != 0 ||
      ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s) != 0 ||
      ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) != 0) {
    lookup_error(error, "InetSocket::set_keep_alive() error: ");
    return false;
  }
  clear_error(error);
  return true;
}

// Progress lives in `state`, not in the call. Of 100 bytes with a first step of 60, a SINGLE_PASS
// call returns 60 and leaves 40; the next starts at data + 60 and, if the rest moves, returns 100.
// The result is thus the running total, not the share of one call.
template <typename Buffer, typename Step>
unsigned int InetSocket::transfer_forcedly(Transfer& state, Buffer data, unsigned int size,
                                           Step step, const char* again_text, Error* error) {
  if (state.idle) {
    state = Transfer{false, size, size};
  }
  while (state.left > 0) {
    const unsigned int moved = state.total - state.left;
    const unsigned int n = step(data + moved, state.left);
    // The step has already reported the reason. The state stays busy, so a later call resumes
    // here.
    if (n == 0) {
      return moved;
    }
    // Keeps the unsigned count from wrapping if an overriding send or recv returns more than it
    // was asked for.
    state.left -= n < state.left ? n : state.left;
    if (block_mode == SINGLE_PASS && state.left > 0) {
      set_error(error, ERR_FAILED, again_text);
      return state.total - state.left;
    }
  }
  state.idle = true;
  clear_error(error);
  return state.total;
}

unsigned int InetSocket::send_forcedly(const char* data, unsigned int size, Error* error) {
  return transfer_forcedly(
      sending, data, size,
      [this, error](const char* from, unsigned int count) { return send(from, count, error); },
      "InetSocket::send_forcedly() - Need more time, call again", error);
}

unsigned int InetSocket::recv_forcedly(char* buffer, unsigned int size, Error* error) {
  return transfer_forcedly(
      receiving, buffer, size,
      [this, error](char* into, unsigned int count) { return recv(into, count, error); },
      "InetSocket::recv_forcedly() - Need more time, call again", error);
}

std::string InetSocket::get_host_name(Error* error) {
  char name[256] = {};
  // The last byte stays 0, since a name cut to fit need not be terminated.
  if (gethostname(name, sizeof name - 1) != 0) {
    lookup_error(error, "InetSocket::gethostname() error: ");
    return {};
  }
  clear_error(error);
  return name;
}

std::string InetSocket::get_host_addr(Error* error) {
  const std::string name = get_host_name(error);
  if (name.empty()) {
    return {};
  }
  const auto address = resolve_ipv4(name);
  if (!address) {
    set_error(error, ERR_FAILED, "InetSocket::get_hostAddr() - Can't get host by name");
    return {};
  }
  std::string text = ipv4_text(*address);
  if (text.empty()) {
    set_error(error, ERR_FAILED, "InetSocket::get_hostAddr() - Can't get host address");
    return {};
  }
  clear_error(error);
  return text;
}

int InetSocket::end_port(bool peer, const char* prefix, Error* error) {
  const auto end = qv::socket_detail::socket_end(handle, peer);
  if (!end) {
    lookup_error(error, prefix);
    return 0;
  }
  clear_error(error);
  return ntohs(end->sin_port);
}

int InetSocket::get_host_port(Error* error) {
  return end_port(false, "InetSocket::get_host() error: ", error);
}

std::string InetSocket::get_peer_addr(Error* error) {
  const auto peer = qv::socket_detail::socket_end(handle, true);
  if (!peer) {
    lookup_error(error, "InetSocket::get_peer() error: ");
    return {};
  }
  std::string text = ipv4_text(peer->sin_addr);
  if (text.empty()) {
    set_error(error, ERR_FAILED, "InetSocket::get_peerName() - Can't get peer address");
    return {};
  }
  clear_error(error);
  return text;
}

std::string InetSocket::get_peer_name(Error* error) {
  const std::string address = get_peer_addr(error);
  if (address.empty()) {
    return {};
  }
  // The host entry of a dotted address is named by that address itself; no
  // reverse lookup is made.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_NUMERICHOST | AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    set_error(error, ERR_FAILED, "InetSocket::get_peerName() - Can't get peer by address");
    return {};
  }
  // ai_canonname points into the list, so the name is copied before the list is freed.
  std::string name = found->ai_canonname != nullptr ? found->ai_canonname : address;
  freeaddrinfo(found);
  clear_error(error);
  return name;
}

int InetSocket::get_peer_port(Error* error) {
  return end_port(true, "InetSocket::get_peer() error: ", error);
}
