#include "lib_qv_protocol/source/streaming_source.h"

#include <arpa/inet.h>
#include <log4cplus/loggingmacros.h>

#include <vector>

#include "lib_qv_protocol/base/protocol_loggers.h"
#include "lib_qv_protocol/bus/bus_network_connector.h"
#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/query/expr.h"
#include "lib_qv_protocol/socket/inet_socket.h"
#include "lib_qv_protocol/source/api_service.h"
#include "lib_qv_protocol/source/connection_monitor.h"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

int to_ms(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

// How many callback scopes the calling thread is inside.
thread_local int callback_depth = 0;

// Parts of connections closed on their own threads, waiting to be ended on
// another one. Those still here at exit are ended then.
struct RetiredParts {
  std::mutex lock;
  std::vector<std::shared_ptr<void>> parts;  // each a connection's Parts
};

}  // namespace

StreamingSource::CallbackScope::CallbackScope() { ++callback_depth; }
StreamingSource::CallbackScope::~CallbackScope() { --callback_depth; }
bool StreamingSource::CallbackScope::active() { return callback_depth > 0; }

StreamingSource::Parts::~Parts() {
  // The watch ends before the connection closes: a check falling between the
  // two would report the deliberate close as a lost connection.
  monitor.reset();
  if (connector) connector->close_and_join(kJoinLimit);
  if (api_service) api_service->stop();
  api_service.reset();  // pending queries are dropped: their blocking waits end
  bus.reset();
}

StreamingSource::StreamingSource() = default;

StreamingSource::~StreamingSource() {
  gate_.close();
  release_connection();
}

bool StreamingSource::report_from_connection(std::exception& error) {
  CallbackScope scope;
  return report_error(error);
}

bool StreamingSource::connect(const std::string& destination) {
  const std::string context = "when connecting to " + destination;
  auto socket = std::make_shared<InetSocket>(InetSocket::WAIT_SELECT, -1);
  socket->set_opt(InetSocket::IO_TIMEOUT, to_ms(handshake_timeout_), nullptr);

  BasicSocket::Error error;
  if (!socket->connect(destination, &error)) {
    ConnectionError failure(error.what());
    report_error(failure);
    return false;
  }

  const std::uint16_t version = htons(kClientVersion);
  const char* out = reinterpret_cast<const char*>(&version);
  unsigned int sent = 0;
  while (sent < sizeof version) {
    const unsigned int n = socket->send(out + sent, sizeof version - sent, &error);
    if (error.get_error_no() != BasicSocket::ERR_NONE || n == 0) {
      ConnectionError failure("Network delay problem " + context +
                              ": fail to send protocol version.");
      report_error(failure);
      return false;
    }
    sent += n;
  }

  // The two bytes may come in separate reads; both must be in within the
  // handshake's time limit.
  unsigned char reply[2] = {0, 0};
  unsigned int received = 0;
  const auto deadline = Clock::now() + handshake_timeout_;
  while (received < sizeof reply) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    unsigned int n = 0;
    if (left.count() > 0) {
      socket->set_opt(InetSocket::IO_TIMEOUT, to_ms(left), nullptr);
      n = socket->recv(reinterpret_cast<char*>(reply) + received, sizeof reply - received, &error);
    }
    if (left.count() <= 0 || error.get_error_no() != BasicSocket::ERR_NONE || n == 0) {
      ConnectionError failure("Network delay problem " + context +
                              ": fail to recv protocol version.");
      report_error(failure);
      return false;
    }
    received += n;
  }
  const unsigned server_version = (static_cast<unsigned>(reply[0]) << 8) | reply[1];
  if (server_version > kHighestServerVersion) {
    WrongProtocolVersion failure("Incorrect protocol version " + context + ". At least " +
                                 std::to_string(server_version / 10) + "." +
                                 std::to_string(server_version % 10));
    report_error(failure);
    return false;
  }
  socket->set_opt(InetSocket::IO_TIMEOUT, to_ms(kSessionIoTimeout), nullptr);
  if (!socket->set_keep_alive(kKeepAliveIdle, kKeepAliveInterval, kKeepAliveProbes, &error)) {
    LOG4CPLUS_WARN(log::source(), "No keep-alive " << context << ": " << error.what());
  }

  release_connection();

  auto bus = std::make_shared<QVPacketBus>();
  auto end_point = bus->open_end_point(kConnectorLevel);
  auto service = std::make_shared<QVAPIService>(*bus, last_data_);
  service->start();
  std::weak_ptr<QVAPIService> weak_service = service;
  const QVAPIService* raw_service = service.get();
  auto monitor = std::make_shared<ConnectionMonitor>(
      *bus, end_point, socket, gate_.bind(&StreamingSource::report_from_connection), first_check_,
      check_period_, [weak_service, lost = gate_.bind(&StreamingSource::on_connection_lost),
                      raw_service] {
        lost(raw_service);
        if (auto s = weak_service.lock()) s->drop_pending();
      });
  // A connection that ends by itself is known at once: the monitor reports
  // it now rather than at its next check, and the login ends right after
  // the report (a query refused for the login is then told after the loss).
  std::weak_ptr<ConnectionMonitor> weak_monitor = monitor;
  auto connector =
      BusNetworkConnector::attach(end_point, socket, frame_time_limit_, [weak_monitor] {
        if (auto m = weak_monitor.lock()) m->check_now();
      });

  std::lock_guard guard(parts_lock_);
  parts_.bus = std::move(bus);
  parts_.connector = std::move(connector);
  parts_.monitor = std::move(monitor);
  parts_.api_service = std::move(service);
  return true;
}

void StreamingSource::on_connection_lost(const QVAPIService* service) {
  // Only the current connection's end ends the login: the server forgets it
  // with the connection, and a write made before the next login is kept
  // rather than refused with "Login first".
  std::lock_guard guard(parts_lock_);
  if (parts_.api_service.get() == service) logged_in_.store(false, std::memory_order_release);
}

std::optional<std::chrono::system_clock::time_point> StreamingSource::last_data_received() const {
  const std::int64_t ms = last_data_->load(std::memory_order_relaxed);
  if (ms == 0) return std::nullopt;
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

void StreamingSource::disconnect() {
  logged_in_.store(false, std::memory_order_release);
  release_connection();
}

void StreamingSource::release_connection() {
  Parts parts;
  {
    std::lock_guard guard(parts_lock_);
    parts = std::move(parts_);
    parts_ = Parts();
  }
  if (CallbackScope::active()) {
    retire(std::move(parts));
    return;
  }
  { Parts ending = std::move(parts); }
  end_retired();
}

namespace {

RetiredParts& retired_parts() {
  // The loggers are made first, so that parts ended at exit still find them.
  log::make_all();
  static RetiredParts retired;
  return retired;
}

}  // namespace

void StreamingSource::retire(Parts parts) {
  // The connection is closed now; its threads end when their parts do.
  if (parts.connector) parts.connector->close();
  if (!parts.bus) return;
  LOG4CPLUS_DEBUG(log::source(), "A connection replaced from its own thread ends later");
  std::shared_ptr<void> held = std::make_shared<Parts>(std::move(parts));
  RetiredParts& retired = retired_parts();
  std::lock_guard guard(retired.lock);
  retired.parts.push_back(std::move(held));
}

void StreamingSource::end_retired() {
  RetiredParts& retired = retired_parts();
  decltype(retired.parts) ending;
  {
    std::lock_guard guard(retired.lock);
    ending.swap(retired.parts);
  }
  // `ending` goes here, joining the threads of every retired connection.
}

std::int32_t StreamingSource::login(const std::string& user_id, const std::string& password) {
  Query login_query(ALL_MARKETS);
  login_query.select({field::UserID})
      .domain(kUsersDomain)
      .where((make_field_expr(field::ID) == make_string_expr(user_id)) &&
             (make_field_expr(field::Password) == make_string_expr(password)));
  bool accepted = false;
  RecordsPtr records = query_sync(login_query, accepted);
  // A refusal carries its reason as a record: only an accepted reply counts.
  if (!accepted || !records || records->empty() || records->front().fields.empty()) return 0;
  login_count_.fetch_add(1, std::memory_order_acq_rel);
  logged_in_ = true;
  return field_value_to_long(records->front().fields.front().second);
}

void StreamingSource::query(const Query& query, ResultCallback callback) {
  {
    // Held while the query is handed over, so that a reconnect cannot
    // destroy the service under it; handing over never waits.
    std::lock_guard guard(parts_lock_);
    if (parts_.api_service && (logged_in() || query.market() == ALL_MARKETS)) {
      parts_.api_service->query(query, std::move(callback));
      return;
    }
  }
  callback = nullptr;  // a refused query's blocking wait ends
  WrongStatusError refused("Login first");
  report_error(refused);
}

}  // namespace qv
