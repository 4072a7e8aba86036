/*
 * Relays bytes between loopback clients and one target port, and spoils the peer's direction
 * according to a mode that can change at any moment. Impl accepts sockets through LoopbackServer,
 * wraps each in a Link and keeps the Links in a set. A Link connects to the target, then runs two
 * independent read loops, and asks Impl for the current mode whenever a chunk comes from the peer.
 * The mode and the set are shared between threads under one mutex, while the sockets are worked on
 * the network thread. Cutting also closes the Links that are already open.
 */
#include "peers/fault_proxy/fault_proxy.h"

#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>

#include "peers/loopback_server.h"

namespace peers {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The match is exact and case-sensitive; on an unknown word `mode` is left untouched.
bool parse_fault_mode(const std::string& word, FaultMode& mode) {
  if (word == "pass") {
    mode = FaultMode::Pass;
  } else if (word == "silent") {
    mode = FaultMode::Silent;
  } else if (word == "cut") {
    mode = FaultMode::Cut;
  } else if (word == "trickle") {
    mode = FaultMode::Trickle;
  } else {
    return false;
  }
  return true;
}

namespace {

constexpr std::chrono::seconds kTrickleStep{1};

}  // namespace

// One client's connection and its peer's; everything runs on the network thread.
class Link : public std::enable_shared_from_this<Link> {
 public:
  using Mode = std::function<FaultMode()>;
  // The mode comes as a function, not a value, so that a change reaches links that are already
  // running.
  Link(tcp::socket client, asio::io_context& io, Mode mode, std::function<void(Link*)> gone)
      : client_(std::move(client)),
        peer_(io),
        trickle_(io),
        mode_(std::move(mode)),
        gone_(std::move(gone)) {}

  // Neither side is read before the peer is connected. If the connect fails, the client is closed
  // too.
  void start(std::uint16_t target_port) {
    auto self = shared_from_this();
    peer_.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), target_port),
                        [self](const boost::system::error_code& error) {
                          if (error) return self->close();
                          self->read_client();
                          self->read_peer();
                        });
  }

  // Closing the sockets ends their pending operations with an error, and those handlers call
  // close() again; closed_ turns the later calls into nothing. gone_ drops the owner's reference,
  // so a caller must hold one of its own, as the handlers do with `self`.
  void close() {
    if (closed_) return;
    closed_ = true;
    boost::system::error_code ignored;
    client_.close(ignored);
    peer_.close(ignored);
    trickle_.cancel();
    gone_(this);
  }

 private:
  // The mode is not asked here: the client's bytes reach the peer even while the peer's are
  // dropped or trickled. The next read waits for the write to end, because both use up_.
  void read_client() {
    auto self = shared_from_this();
    client_.async_read_some(asio::buffer(up_), [self](const boost::system::error_code& error,
                                                      std::size_t n) {
      if (error) return self->close();
      asio::async_write(self->peer_, asio::buffer(self->up_.data(), n),
                        [self](const boost::system::error_code& e, std::size_t) {
                          if (e) return self->close();
                          self->read_client();
                        });
    });
  }

  void read_peer() {
    auto self = shared_from_this();
    peer_.async_read_some(asio::buffer(down_), [self](const boost::system::error_code& error,
                                                      std::size_t n) {
      if (error) return self->close();
      switch (self->mode_()) {
        case FaultMode::Pass:
          // Here down_ itself is being written, so this path returns and reads again only when the
          // write is done. The other paths are finished with down_ and go straight to the next
          // read below.
          if (self->held_.empty()) {
            asio::async_write(self->client_, asio::buffer(self->down_.data(), n),
                              [self](const boost::system::error_code& e, std::size_t) {
                                if (e) return self->close();
                                self->read_peer();
                              });
            return;
          }
          [[fallthrough]];  // behind what trickles: in order
        case FaultMode::Trickle:
          self->held_.insert(self->held_.end(), self->down_.begin(), self->down_.begin() + n);
          self->trickle_next();
          break;
        case FaultMode::Silent:
        case FaultMode::Cut:
          break;  // dropped
      }
      self->read_peer();
    });
  }

  // One byte a second while trickling; the rest at once once passing again.
  void trickle_next() {
    // writing_ stays set through the write and the second after it, so calls made by new chunks in
    // between return here and do not speed up the trickle.
    if (writing_ || held_.empty() || closed_) return;
    writing_ = true;
    auto self = shared_from_this();
    // With "abc" held while trickling, "a" goes out, and "b" a second later. If the mode turns to
    // Pass before that second ends, the next round takes "bc" in one write.
    const bool all = mode_() == FaultMode::Pass;
    out_.assign(held_.begin(), all ? held_.end() : held_.begin() + 1);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(out_.size()));
    // The write reads from out_ until it completes; writing_ keeps another round from refilling it
    // meanwhile.
    asio::async_write(client_, asio::buffer(out_),
                      [self, all](const boost::system::error_code& e, std::size_t) {
                        if (e) return self->close();
                        if (all) {
                          self->writing_ = false;
                          return self->trickle_next();
                        }
                        self->trickle_.expires_after(kTrickleStep);
                        // close() cancels this wait, which then arrives with an error and starts
                        // no further round.
                        self->trickle_.async_wait([self](const boost::system::error_code& w) {
                          self->writing_ = false;
                          if (!w) self->trickle_next();
                        });
                      });
  }

  tcp::socket client_;
  tcp::socket peer_;
  asio::steady_timer trickle_;
  Mode mode_;
  std::function<void(Link*)> gone_;
  std::array<char, 16384> up_{};
  std::array<char, 16384> down_{};
  // Bytes from the peer that have not yet been handed to a write, oldest first.
  std::deque<char> held_;
  std::vector<char> out_;
  bool writing_ = false;
  bool closed_ = false;
};

class FaultProxy::Impl {
 public:
  explicit Impl(FaultProxyOptions options) : options_(options) {}

  // In Cut the socket is closed before a Link exists, so connections() does not count it.
  void on_accept(tcp::socket socket) {
    if (mode() == FaultMode::Cut) {
      boost::system::error_code ignored;
      socket.close(ignored);
      return;
    }
    // Both callbacks point back at this Impl, so it must outlive its links. The raw pointer serves
    // only to find the set's entry.
    auto link = std::make_shared<Link>(
        std::move(socket), server_.io(), [this] { return mode(); },
        [this](Link* gone) {
          std::lock_guard guard(lock_);
          for (auto it = links_.begin(); it != links_.end(); ++it) {
            if (it->get() == gone) {
              links_.erase(it);
              break;
            }
          }
        });
    {
      // The link is in the set before it starts, so that gone_ finds it even when the connect
      // fails.
      std::lock_guard guard(lock_);
      links_.insert(link);
    }
    link->start(options_.target_port);
  }

  FaultMode mode() const {
    std::lock_guard guard(lock_);
    return mode_;
  }

  // Other modes need nothing more, since links ask for the mode at their next chunk. Cut has to
  // act itself, because an idle link would never ask.
  void set_mode(FaultMode mode) {
    {
      std::lock_guard guard(lock_);
      mode_ = mode;
    }
    if (mode != FaultMode::Cut) return;
    server_.run([this] {
      std::set<std::shared_ptr<Link>> links;
      {
        std::lock_guard guard(lock_);
        links = links_;
      }
      // Closing runs over a copy and without the lock: each close() calls gone_, which takes the
      // same non-recursive mutex and erases from links_. The copy also keeps every Link alive
      // until its close() returns.
      for (const auto& link : links) link->close();
    });
  }

  std::size_t connections() const {
    std::lock_guard guard(lock_);
    return links_.size();
  }

  void close_all() {
    std::set<std::shared_ptr<Link>> links;
    {
      std::lock_guard guard(lock_);
      links = links_;
    }
    for (const auto& link : links) link->close();
  }

  FaultProxyOptions options_;
  LoopbackServer server_;
  // Guards mode_ and links_.
  mutable std::mutex lock_;
  FaultMode mode_ = FaultMode::Pass;
  std::set<std::shared_ptr<Link>> links_;
};

FaultProxy::FaultProxy(FaultProxyOptions options) : impl_(std::make_unique<Impl>(options)) {}

FaultProxy::~FaultProxy() {
  // impl_ is still whole while stop() runs, which the callback relies on.
  impl_->server_.stop([this] { impl_->close_all(); });
}

void FaultProxy::start() {
  impl_->server_.start(impl_->options_.port,
                       [this](tcp::socket socket) { impl_->on_accept(std::move(socket)); });
}

std::uint16_t FaultProxy::port() const { return impl_->server_.port(); }
void FaultProxy::set_mode(FaultMode mode) { impl_->set_mode(mode); }
FaultMode FaultProxy::mode() const { return impl_->mode(); }
std::size_t FaultProxy::connections() const { return impl_->connections(); }

}  // namespace peers
