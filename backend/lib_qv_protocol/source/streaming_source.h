#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib_qv_protocol/base/callback_gate.h"
#include "lib_qv_protocol/source/data_source.h"

namespace qv {

class BusNetworkConnector;
class QVPacketBus;

// The data source that talks to one market-data server over one TCP
// connection: version handshake, then per connection a packet bus, the
// network connector, the connection monitor and the API service. Queries
// other than those for all markets (the login) are refused until login.
class StreamingSource : public DataSource {
 public:
  class QVAPIService;
  class ConnectionMonitor;

  static constexpr std::uint16_t kClientVersion = 36;
  static constexpr std::uint16_t kHighestServerVersion = 36;
  static constexpr std::chrono::milliseconds kHandshakeTimeout{12000};
  static constexpr std::chrono::milliseconds kSessionIoTimeout{480000};
  // A frame begun and not ended within this time breaks the connection.
  static constexpr std::chrono::milliseconds kFrameTimeLimit{30000};
  // TCP keep-alive of the connection: a peer gone without a word is found
  // after the idle time and the unanswered probes.
  static constexpr std::chrono::seconds kKeepAliveIdle{30};
  static constexpr std::chrono::seconds kKeepAliveInterval{10};
  static constexpr int kKeepAliveProbes = 3;
  static constexpr std::int32_t kConnectorLevel = 80;
  static constexpr int kUsersDomain = 9;

  // How long the parts of a replaced connection may take to end.
  static constexpr std::chrono::seconds kJoinLimit{10};

  StreamingSource();
  ~StreamingSource() override;

  // "host:port". Blocking. True when the connection is up; failures are
  // reported through report_error. A failed connect keeps the previous
  // connection; a successful one ends the previous connection's parts first.
  //
  // The source may be reconnected or destroyed from inside its own error
  // handler or a query callback, which run on the connection's threads: the
  // old connection is then closed at once, and its parts, which cannot join
  // the thread they run on, are ended later on another thread (the next
  // connect or destruction of a source elsewhere, or at exit).
  bool connect(const std::string& destination);

  // Ends the connection and the login; queries still waiting end without a
  // reply. The handler and the settings stay for the next connect. May be
  // called from the source's own handler, as connect may.
  void disconnect();

  // The user's number, 0 when the server knows no such user or refuses the
  // login. Blocking. Only an accepted login opens the other queries.
  std::int32_t login(const std::string& user_id, const std::string& password);

  void query(const Query& query, ResultCallback callback) override;

  // True from an accepted login until the connection ends (a drop, a
  // disconnect); a connect that replaces a live connection keeps it.
  bool logged_in() const { return logged_in_.load(std::memory_order_acquire); }
  // The accepted logins so far: a step that saw it change ran across a
  // reconnection.
  std::uint64_t login_count() const { return login_count_.load(std::memory_order_acquire); }

  // When the last data reply arrived, over this or an earlier connection
  // (none yet: nullopt). What the user sees stands still since then.
  std::optional<std::chrono::system_clock::time_point> last_data_received() const;
  // For tests: as if the last data reply had come at `time`.
  void set_last_data_received(std::chrono::system_clock::time_point time) {
    last_data_->store(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch())
                          .count(),
                      std::memory_order_relaxed);
  }

  // For tests and tuning: the handshake's time limit and the monitor's check
  // periods (first check, then every period) of the next connect.
  void set_handshake_timeout(std::chrono::milliseconds timeout) { handshake_timeout_ = timeout; }
  void set_monitor_periods(double first_check_seconds, double period_seconds) {
    first_check_ = first_check_seconds;
    check_period_ = period_seconds;
  }
  // The frame time limit of the next connect (0: none).
  void set_frame_time_limit(std::chrono::milliseconds limit) { frame_time_limit_ = limit; }

 private:
  // The parts of one connection. Ending them joins their threads: connector
  // first, then monitor and service, whose end points close with them, then
  // the bus.
  struct Parts {
    Parts() = default;
    Parts(Parts&&) = default;
    Parts& operator=(Parts&&) = default;
    ~Parts();

    std::shared_ptr<ConnectionMonitor> monitor;
    std::shared_ptr<QVAPIService> api_service;
    std::shared_ptr<QVPacketBus> bus;
    std::shared_ptr<BusNetworkConnector> connector;
  };

  // Marks the calling thread, while it lives, as one that runs this
  // library's handlers and callbacks for a connection.
  class CallbackScope {
   public:
    CallbackScope();
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    static bool active();
  };

  // Ends the current connection's parts: at once, or, on one of the
  // connection's own threads, after closing the connection, later elsewhere.
  void release_connection();
  static void retire(Parts parts);
  // Ends the parts retired earlier; never on a connection's thread.
  static void end_retired();
  // The handler's answer to a report from the connection's threads.
  bool report_from_connection(std::exception& error);
  // The connection of `service` ended by itself (any of its threads).
  void on_connection_lost(const QVAPIService* service);

  Parts parts_;
  std::atomic<bool> logged_in_{false};
  std::atomic<std::uint64_t> login_count_{0};
  // Milliseconds since 1970 UTC of the last data reply; 0 before the first.
  std::shared_ptr<std::atomic<std::int64_t>> last_data_ =
      std::make_shared<std::atomic<std::int64_t>>(0);
  mutable std::mutex parts_lock_;  // guards parts_ against query()

  std::chrono::milliseconds handshake_timeout_ = kHandshakeTimeout;
  std::chrono::milliseconds frame_time_limit_ = kFrameTimeLimit;
  double first_check_ = 20.0;
  double check_period_ = 15.0;
  // Last: closed first, so that no retired part reports to a source that is gone.
  CallbackGate<StreamingSource> gate_{this};
};

}  // namespace qv
