#pragma once
// A loopback proxy that plays a peer going bad: put between the terminal and
// a stand-in (the data server, the trade hub, the web service), it passes
// bytes both ways until told to fall silent (the connection stays open, the
// peer's bytes are dropped), to cut (every connection closed, new ones
// closed at once), or to trickle (the peer's bytes go on at one a second).
// A mode holds for every connection at once; back to passing, the open ones
// carry the peer's bytes again (a silent one's dropped bytes stay lost) and
// new ones work.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace peers {

enum class FaultMode { Pass, Silent, Cut, Trickle };

// "pass", "silent", "cut", "trickle"; false for any other word.
bool parse_fault_mode(const std::string& word, FaultMode& mode);

struct FaultProxyOptions {
  std::uint16_t port = 0;  // 0: the system picks a free port (see port())
  std::uint16_t target_port = 0;  // the peer on 127.0.0.1
};

class FaultProxy {
 public:
  explicit FaultProxy(FaultProxyOptions options);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  // Listens on 127.0.0.1; std::runtime_error when the port cannot be bound.
  void start();
  std::uint16_t port() const;

  // Any thread; takes effect at once on every connection.
  void set_mode(FaultMode mode);
  FaultMode mode() const;
  // Connections open now.
  std::size_t connections() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
