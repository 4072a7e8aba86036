#pragma once
// The network side that every loopback stand-in shares: an io_context run on
// a thread of its own, a listener on 127.0.0.1, calls from other threads
// marshalled onto that thread, and the stop signals of the stand-in programs.

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <boost/asio.hpp>

namespace peers {

class LoopbackServer {
 public:
  using Socket = boost::asio::ip::tcp::socket;

  LoopbackServer() = default;
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer() {
    stop([] {});
  }

  // Sockets and timers of the sessions are made on this context.
  boost::asio::io_context& io() { return io_; }

  // Listens on 127.0.0.1 at the port (0: the system picks one) and starts the
  // network thread, which hands each accepted connection to `on_accept`.
  // std::runtime_error when the port cannot be bound; once only.
  void start(std::uint16_t port, std::function<void(Socket)> on_accept) {
    if (started_) throw std::logic_error("the stand-in was started already");
    started_ = true;
    try {
      acceptor_.emplace(
          io_, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
    } catch (const boost::system::system_error& e) {
      throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                               e.code().message());
    }
    port_ = acceptor_->local_endpoint().port();
    on_accept_ = std::move(on_accept);
    work_.emplace(io_.get_executor());
    accept_next();
    thread_ = std::thread([this] { io_.run(); });
    running_ = true;
  }

  // Closes the listener, runs `close_sessions` on the network thread and
  // joins it. Idempotent.
  void stop(const std::function<void()>& close_sessions) {
    if (!running_) return;
    run([&] {
      boost::system::error_code ignored;
      acceptor_->close(ignored);
      close_sessions();
    });
    work_.reset();
    io_.stop();
    thread_.join();
    running_ = false;
  }

  std::uint16_t port() const { return port_; }

  // Runs `job` on the network thread and waits for it; runs it at once when
  // that thread is not running (before start, after stop) or is the caller.
  template <class F>
  auto run(F&& job) -> decltype(job()) {
    if (!running_ || std::this_thread::get_id() == thread_.get_id()) return job();
    std::packaged_task<decltype(job())()> task(std::forward<F>(job));
    auto result = task.get_future();
    boost::asio::post(io_, [&task] { task(); });
    return result.get();
  }

 private:
  void accept_next() {
    acceptor_->async_accept([this](const boost::system::error_code& error, Socket socket) {
      if (error) {
        if (error != boost::asio::error::operation_aborted && acceptor_->is_open()) accept_next();
        return;
      }
      on_accept_(std::move(socket));
      accept_next();
    });
  }

  // The io_context outlives every socket and timer made on it.
  boost::asio::io_context io_;
  std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::function<void(Socket)> on_accept_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  bool started_ = false;
  std::uint16_t port_ = 0;
};

// For the stand-in programs: SIGINT and SIGTERM are blocked from construction
// on (make it before any thread starts, so that only wait() sees them).
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  }
  // Returns when one of them arrives.
  void wait() {
    int received = 0;
    sigwait(&signals_, &received);
  }

 private:
  sigset_t signals_;
};

}  // namespace peers
