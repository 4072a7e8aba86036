#pragma once
// A hostile or broken peer on loopback, written by the test: it listens on
// 127.0.0.1 (port 0) and runs the test's script on every connection it
// accepts, each on a thread of its own. The script talks to the raw
// descriptor through the small helpers here (read a request, write bytes,
// trickle them); when the script returns, the peer hangs up. Destruction
// wakes every script (the connections are shut
// down, so their reads and writes fail) and joins them.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::testing {

class RawTcpPeer {
 public:
  class Connection {
   public:
    explicit Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // Reads until `end` arrived (included) or the stream ends; what was read.
    std::string ReadUntil(const std::string& end);
    // False once the peer is gone or the test peer stops.
    bool Write(const std::string& bytes);
    // One byte at a time, `pause` apart, until all went or writing failed.
    bool Trickle(const std::string& bytes, std::chrono::milliseconds pause);
    // Waits until the other side closes or the test peer stops.
    void WaitForClose();
    int fd() const { return fd_; }

   private:
    int fd_;
    const std::atomic<bool>& stopping_;
  };
  using Script = std::function<void(Connection&)>;

  // A web server that reads the request, announces a body of `bytes` and
  // sends it one byte every `pause`: a reply that never ends in time.
  static Script TricklingHttpReply(std::size_t bytes = 1000,
                                   std::chrono::milliseconds pause = std::chrono::milliseconds(20));

  explicit RawTcpPeer(Script script);
  RawTcpPeer(const RawTcpPeer&) = delete;
  RawTcpPeer& operator=(const RawTcpPeer&) = delete;
  ~RawTcpPeer();

  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Connections accepted so far.
  int Accepted() const { return accepted_.load(); }

 private:
  void Accept();

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::mutex lock_;
  std::vector<int> connections_;
  std::vector<std::thread> scripts_;
  std::thread acceptor_;
};

}  // namespace qv::testing
