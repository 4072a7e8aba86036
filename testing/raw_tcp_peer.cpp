/*
 * Runs a scripted TCP server inside the test process. One acceptor thread polls the listener and
 * starts a thread for each connection, which runs the script and then shuts the connection down.
 * The waits look at the shared stopping_ flag between short polls. Descriptors stay open until the
 * destructor has joined the threads, so a number in connections_ cannot be reused for another
 * socket meanwhile.
 */
#include "testing/raw_tcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace qv::testing {

namespace {

// Waits until `fd` is ready for `events`, checking the stop flag now and then.
bool WaitReady(int fd, short events, const std::atomic<bool>& stopping) {
  while (!stopping.load()) {
    pollfd watched{fd, events, 0};
    // The 50 ms slice bounds how late a stop is noticed. Errors and hang-ups also count as ready,
    // so the caller's next socket call reports them.
    const int ready = ::poll(&watched, 1, 50);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

}  // namespace

std::string RawTcpPeer::Connection::ReadUntil(const std::string& end) {
  std::string got;
  char byte = 0;
  // Compares only the tail of what has come. Reading single bytes leaves whatever follows `end` in
  // the socket for the next read.
  while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
    if (!WaitReady(fd_, POLLIN, stopping_) || ::recv(fd_, &byte, 1, 0) != 1) break;
    got.push_back(byte);
  }
  return got;
}

bool RawTcpPeer::Connection::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (!WaitReady(fd_, POLLOUT, stopping_)) return false;
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that would
    // end the test process. A partial send continues from `done`.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool RawTcpPeer::Connection::Trickle(const std::string& bytes, std::chrono::milliseconds pause) {
  for (const char byte : bytes) {
    if (!Write(std::string(1, byte))) return false;
    // The pause is the peer's behaviour under test, not a test waiting; it
    // ends early when the peer stops or the other side goes.
    pollfd watched{fd_, POLLRDHUP, 0};
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!stopping_.load() && std::chrono::steady_clock::now() < until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      // The +1 makes up for the cast rounding down: with 0.4 ms left it polls for 1 ms instead of
      // spinning with 0.
      if (::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count() + 1, 50))) > 0)
        return false;
    }
    if (stopping_.load()) return false;
  }
  return true;
}

void RawTcpPeer::Connection::WaitForClose() {
  char byte = 0;
  while (WaitReady(fd_, POLLIN, stopping_) && ::recv(fd_, &byte, 1, 0) > 0) {
  }
}

RawTcpPeer::RawTcpPeer(Script script) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in `address` is still 0, so the system picks a free one and getsockname reads it
  // back.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("the test peer cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

RawTcpPeer::~RawTcpPeer() {
  stopping_.store(true);
  // Joined first: after this no connection or script thread can be added, so the lists below are
  // final.
  acceptor_.join();
  {
    std::lock_guard guard(lock_);
    // Shutting down wakes threads blocked on the socket but keeps the descriptor valid until they
    // are joined.
    for (const int fd : connections_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& script : scripts_) script.join();
  for (const int fd : connections_) ::close(fd);
  ::close(listener_);
}

void RawTcpPeer::Accept() {
  while (WaitReady(listener_, POLLIN, stopping_)) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    std::lock_guard guard(lock_);
    connections_.push_back(fd);
    scripts_.emplace_back([this, fd] {
      Connection connection(fd, stopping_);
      script_(connection);
      // A script that returns hangs up (the descriptor closes with the peer).
      ::shutdown(fd, SHUT_RDWR);
    });
  }
}

RawTcpPeer::Script RawTcpPeer::TricklingHttpReply(std::size_t bytes,
                                                  std::chrono::milliseconds pause) {
  return [bytes, pause](Connection& c) {
    c.ReadUntil("\r\n\r\n");
    c.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes) + "\r\n\r\n");
    // With the defaults, 1000 bytes at 20 ms each take about 20 seconds.
    c.Trickle(std::string(bytes, 'x'), pause);
  };
}

}  // namespace qv::testing
