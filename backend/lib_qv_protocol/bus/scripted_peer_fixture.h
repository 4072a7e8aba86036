#pragma once
// The far end of a message connection, driven by a test: raw bytes and frames
// written on demand, frames read back with a time limit. ScriptedPeer listens
// on 127.0.0.1 (port 0) and answers the version handshake as told.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib_qv_protocol/wire/qv_msg.h"
#include "testing/wait.h"

namespace qv::testing {

inline std::string frame_of(const QVMsg& message) {
  std::string out;
  QVMsg::write(message, out);
  return out;
}

// One end of a connected stream, owned by the test.
class RawEnd {
 public:
  explicit RawEnd(int fd) : fd_(fd) {}
  RawEnd(const RawEnd&) = delete;
  RawEnd& operator=(const RawEnd&) = delete;
  ~RawEnd() { close(); }

  void write(const std::string& bytes) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void write(const QVMsg& message) { write(frame_of(message)); }

  // The next frame up to its ETX, parsed; empty on time-out or end of stream.
  QVMsgPtr read_frame(std::chrono::milliseconds limit = qv::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto end = pending_.find('\x03');
      if (end != std::string::npos) {
        QVMsgPtr message = QVMsg::parse(std::string_view(pending_).substr(0, end + 1));
        pending_.erase(0, end + 1);
        return message;
      }
      if (!read_some(deadline)) return nullptr;
    }
  }

  // Reads until `count` bytes are in; what arrived.
  std::string read_bytes(std::size_t count,
                         std::chrono::milliseconds limit = qv::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pending_.size() < count && read_some(deadline)) {
    }
    std::string out = pending_.substr(0, count);
    pending_.erase(0, out.size());
    return out;
  }

  // True when the other side ended the stream within the limit (data before
  // the end is dropped).
  bool wait_end(std::chrono::milliseconds limit = qv::testing::kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (read_some(deadline)) pending_.clear();
    return ended_;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  bool read_some(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || ended_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd_, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool ended_ = false;
  std::string pending_;
};

// A listener that accepts one connection on a thread of its own, reads the
// client's 2-byte version and answers with `handshake` (nothing when it is
// empty; each string is written separately, so a reply can come in parts).
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<std::string> handshake = {std::string("\x00\x24", 2)})
      : handshake_(std::move(handshake)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;
  ~ScriptedPeer() {
    ::shutdown(listener_, SHUT_RDWR);  // wakes an accept still waiting
    thread_.join();
    ::close(listener_);
  }

  std::string destination() const { return "127.0.0.1:" + std::to_string(port_); }

  // The accepted connection once the handshake was answered; null when none
  // came within the limit.
  RawEnd* connection(std::chrono::milliseconds limit = qv::testing::kWaitLimit) {
    std::unique_lock guard(lock_);
    ready_.wait_for(guard, limit, [this] { return connection_ != nullptr; });
    return connection_.get();
  }

  // The version bytes the client sent.
  std::string client_version() {
    std::lock_guard guard(lock_);
    return client_version_;
  }

 private:
  void serve() {
    pollfd watched{listener_, POLLIN, 0};
    if (::poll(&watched, 1, 10000) <= 0 || !(watched.revents & POLLIN)) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    auto end = std::make_unique<RawEnd>(fd);
    std::string version = end->read_bytes(2);
    for (const std::string& chunk : handshake_) end->write(chunk);
    std::lock_guard guard(lock_);
    client_version_ = version;
    connection_ = std::move(end);
    ready_.notify_all();
  }

  std::vector<std::string> handshake_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex lock_;
  std::condition_variable ready_;
  std::unique_ptr<RawEnd> connection_;
  std::string client_version_;
  std::thread thread_;
};

}  // namespace qv::testing
