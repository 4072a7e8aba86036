/*
 * Passes messages between a server connection and the packet bus, in both directions, through
 * chained asynchronous calls. A frame read from the socket becomes an upward packet sent through
 * the end point, and a packet the bus delivers is written to the socket; each receive completion
 * asks for the next receive. `started_` decides the end: whichever closing path clears it first
 * does the closing. An error closes the socket at once but lets packets already sent upward drain
 * first, while a deliberate close shuts both sides immediately. Either way the self-reference that
 * kept the connector alive moves to the dead queue, which later attaches trim.
 */
#include "lib_qv_protocol/bus/bus_network_connector.h"

#include <log4cplus/loggingmacros.h>

#include <exception>

#include "lib_qv_protocol/base/protocol_loggers.h"
#include "lib_qv_protocol/bus/async_msg_socket.h"
#include "lib_qv_protocol/bus/sync_queue.h"
#include "lib_qv_protocol/socket/inet_socket.h"

namespace qv {

namespace {

using DeadQueue = SyncQueue<std::shared_ptr<BusNetworkConnector>>;

// Connectors close themselves on their own completion thread, where they
// cannot be deleted (deleting joins that thread); they wait here and are
// deleted later on another thread. Those still queued at exit are deleted
// then, which joins their ended threads.
DeadQueue& dead_connectors() {
  // The loggers the connectors use are made first, so that they are still
  // there when the queue's connectors log while they go.
  log::make_all();
  static DeadQueue queue;
  return queue;
}

constexpr char kEtx = 3;
constexpr char kStx = 2;

}  // namespace

std::shared_ptr<BusNetworkConnector> BusNetworkConnector::attach(
    std::shared_ptr<PacketEndPoint> end_point, std::shared_ptr<InetSocket> socket,
    std::chrono::milliseconds frame_time_limit, std::function<void()> on_ended) {
  auto msg_socket = std::make_shared<AsyncMsgSocket>(
      socket, MsgDelimiter<char>{kEtx, kStx}, AsyncMsgSocket::kDefaultBufferCap, frame_time_limit);
  // The message socket got its own copy of the pointer above, so moving `socket` now leaves both
  // sharing one connection; the connector uses its copy only to log addresses.
  return create(std::move(end_point), std::move(msg_socket), std::move(socket),
                std::move(on_ended));
}

std::shared_ptr<BusNetworkConnector> BusNetworkConnector::create(
    std::shared_ptr<PacketEndPoint> end_point, std::shared_ptr<MsgIO> socket,
    std::shared_ptr<InetSocket> tcp, std::function<void()> on_ended) {
  std::shared_ptr<BusNetworkConnector> connector(new BusNetworkConnector(
      std::move(end_point), std::move(socket), std::move(tcp), std::move(on_ended)));
  // Started outside the constructor because shared_from_this() needs an owning shared_ptr to exist
  // already. An error while starting is handled inside, so the returned connector may already be
  // closed; is_started() tells.
  connector->start();
  collect_dead();
  return connector;
}

BusNetworkConnector::BusNetworkConnector(std::shared_ptr<PacketEndPoint> end_point,
                                         std::shared_ptr<MsgIO> socket,
                                         std::shared_ptr<InetSocket> tcp,
                                         std::function<void()> on_ended)
    : socket_(std::move(socket)),
      tcp_(std::move(tcp)),
      end_point_(std::move(end_point)),
      on_ended_(std::move(on_ended)) {
  // Null for any other MsgIO implementation; close_and_join() then has no threads to wait for and
  // returns true.
  msg_socket_ = std::dynamic_pointer_cast<AsyncMsgSocket>(socket_);
  on_msg_received_ = gate_.bind(&BusNetworkConnector::on_msg_received);
  on_msg_sent_ = gate_.bind(&BusNetworkConnector::on_msg_sent);
  on_packet_received_ = gate_.bind(&BusNetworkConnector::on_packet_received);
  on_packet_sent_ = gate_.bind(&BusNetworkConnector::on_packet_sent);
}

BusNetworkConnector::~BusNetworkConnector() {
  // A running connector holds itself through `self_`, so one that was started has been closed
  // before it gets here and close_once() returns at once. The explicit end point close covers one
  // whose packets were still draining.
  gate_.close();
  close_once(false);
  end_point_->close();
  LOG4CPLUS_DEBUG(log::service(), "A NetworkConnector Deleted");
}

void BusNetworkConnector::start() {
  // Both are set before the first receive, because a completion may run on another thread
  // immediately. With `started_` still false it would drop its message and ask for no further one.
  self_ = shared_from_this();
  started_ = true;
  try {
    end_point_->beginReceive(QVPacketPtr(), on_packet_received_);
    socket_->beginReceive(QVMsgPtr(), on_msg_received_);
  } catch (const MsgIO::IOError& e) {
    LOG4CPLUS_DEBUG(log::service(), "Client Socket Error in StartRecv:" << e.what());
    close_on_error();
  } catch (const PacketEndPoint::IOError& e) {
    LOG4CPLUS_WARN(log::service(), "Bus Socket Error in StartRecv:" << e.what());
    close_on_error();
  }
}

bool BusNetworkConnector::is_started() const { return started_.load(std::memory_order_acquire); }

void BusNetworkConnector::on_msg_received(const MsgIO::ResultPtr& result) {
  try {
    socket_->endReceive(result);
    // Closed while this completion was waiting: the message is dropped and no new receive is asked
    // for. When the peer hangs up, `started_` stays true until endReceive() throws for the final
    // empty message, so earlier messages still go up.
    if (!started_) return;
    if (result->element) {
      QVPacketPtr packet(new QVPacket(std::move(result->element), QVPacket::kUp));
      bool routed = true;
      try {
        packet->read_routing();
      } catch (const std::exception& e) {
        // One bad message from the server must not stop the rest.
        routed = false;
        LOG4CPLUS_WARN(log::connector(), "Dropped a message that cannot be routed: " << e.what());
      }
      if (routed) end_point_->beginSend(std::move(packet), on_packet_sent_);
    }
    // Reached also after an unparsable frame (empty element) or a message without usable routing.
    // Asking only now keeps a single receive pending, so messages are handed to the end point one
    // by one in the order read.
    if (started_) socket_->beginReceive(QVMsgPtr(), on_msg_received_);
  } catch (const MsgIO::IOError& e) {
    LOG4CPLUS_DEBUG(log::connector(), "Client Socket Error in Recving:" << e.what());
    close_on_error();
  } catch (const PacketEndPoint::IOError& e) {
    LOG4CPLUS_DEBUG(log::connector(), "Bus Socket Error in BeginSend:" << e.what());
    close_on_error();
  } catch (...) {
    // Receiving cannot go on from here: ending the connection lets the
    // monitor report it instead of leaving it open and deaf.
    LOG4CPLUS_WARN(log::connector(), "Unknow error in BusNetworkConnector::onMsgReceived");
    close_on_error();
  }
}

// The downward mirror of on_msg_received(): takes the packet out of the result, queues its message
// for writing and asks the bus for the next one. A packet arriving after the close is dropped.
void BusNetworkConnector::on_packet_received(const PacketEndPoint::ResultPtr& result) {
  try {
    end_point_->endReceive(result);
    if (!started_) return;
    if (result->element) {
      QVPacketPtr packet = std::move(result->element);
      socket_->beginSend(packet->message, on_msg_sent_);
    }
    if (started_) end_point_->beginReceive(QVPacketPtr(), on_packet_received_);
  } catch (const MsgIO::IOError& e) {
    LOG4CPLUS_DEBUG(log::connector(), "Client Socket Error in BeginSend:" << e.what());
    close_on_error();
  } catch (const PacketEndPoint::IOError& e) {
    LOG4CPLUS_DEBUG(log::connector(), "Bus Socket Error in Recving:" << e.what());
    close_on_error();
  } catch (...) {
    LOG4CPLUS_WARN(log::connector(), "Unknown error in BusNetworkConnector::onPacketReceived");
    close_on_error();
  }
}

// beginSend() only queues the message, so an error in writing it cannot show in
// on_packet_received(); it is picked up here.
void BusNetworkConnector::on_msg_sent(const MsgIO::ResultPtr& result) {
  try {
    socket_->endSend(result);
  } catch (const MsgIO::IOError& e) {
    LOG4CPLUS_DEBUG(log::connector(), "Client Socket Error:" << e.what());
    close_on_error();
  }
}

void BusNetworkConnector::on_packet_sent(const PacketEndPoint::ResultPtr& result) {
  // A packet the bus could not place (ok false) is dropped without notice.
  try {
    end_point_->endSend(result);
  } catch (const PacketEndPoint::IOError& e) {
    LOG4CPLUS_DEBUG(log::connector(), "Bus Socket Error in EndSending:" << e.what());
    close_on_error();
  }
  // Needed after every send, failed ones included: if close_on_error() found packets still
  // pending, only these completions can finish the close. With three pending, each one checks
  // again, and the first to find none left closes the end point.
  close_end_point_when_drained();
}

void BusNetworkConnector::close_on_error() {
  // The addresses are looked up only when the line will be logged, and before the socket is closed
  // below.
  if (log::connector().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) {
    std::string host, peer;
    int host_port = 0, peer_port = 0;
    if (tcp_) {
      BasicSocket::Error ignored;
      host = tcp_->get_host_addr(&ignored);
      host_port = tcp_->get_host_port(&ignored);
      peer = tcp_->get_peer_addr(&ignored);
      peer_port = tcp_->get_peer_port(&ignored);
    }
    LOG4CPLUS_DEBUG(log::connector(), "Host address: " << host << ", Host port: " << host_port
                                                       << ", Peer address: " << peer
                                                       << ", Peer port: " << peer_port);
  }
  std::shared_ptr<BusNetworkConnector> self;
  {
    std::lock_guard guard(close_lock_);
    // Both directions can fail at the same time on different threads; the exchange lets the first
    // one through and makes the others return.
    if (!started_.exchange(false)) return;
    socket_->close();
    // What was read before the end is still on its way up the bus.
    end_point_draining_ = true;
    self = std::move(self_);
  }
  close_end_point_when_drained();
  // Taken out under the lock but pushed after it is released, so the queue is not entered with
  // `close_lock_` held.
  if (self) dead_connectors().push(std::move(self));
}

void BusNetworkConnector::close_end_point_when_drained() {
  std::function<void()> ended;
  {
    std::lock_guard guard(close_lock_);
    // Clearing the flag and taking the callback in one locked step makes the end point close and
    // the notice run once, even when several completions arrive here together.
    if (!end_point_draining_ || end_point_->has_pending_send()) return;
    end_point_draining_ = false;
    ended.swap(on_ended_);
  }
  // Outside the lock, since the callback may call close() on this connector, which takes the same
  // non-recursive mutex. The end point closes first, so the callback finds it closed.
  end_point_->close();
  // Whoever watches the connection knows of its end now, not at its next check.
  if (ended) ended();
}

void BusNetworkConnector::close() { close_once(true); }

void BusNetworkConnector::close_once(bool queue_as_dead) {
  std::shared_ptr<BusNetworkConnector> self;
  {
    std::lock_guard guard(close_lock_);
    // Shares this test with close_on_error(), so a second close, or one after an error, changes
    // nothing and queues nothing.
    if (!started_.exchange(false)) return;
    end_point_draining_ = false;
    on_ended_ = nullptr;  // a deliberate close is no loss
    end_point_->close();
    socket_->close();
    self = std::move(self_);
  }
  // The destructor passes false: an object already being destroyed cannot be kept alive by a queue
  // entry.
  if (queue_as_dead && self) dead_connectors().push(std::move(self));
}

bool BusNetworkConnector::close_and_join(std::chrono::milliseconds limit) {
  close();
  // Waits even when the connector had closed earlier, because close() then returns at once while
  // the threads may still be ending.
  return !msg_socket_ || msg_socket_->wait_ended(limit);
}

std::size_t BusNetworkConnector::dead_connector_count() { return dead_connectors().size(); }

void BusNetworkConnector::collect_dead() {
  // With 100 queued nothing is released; with 101 one goes, leaving 100. Closing never trims, so
  // the queue can exceed the limit until the next connector is created.
  if (dead_connectors().size() <= kDeadConnectorsKept) return;
  std::shared_ptr<BusNetworkConnector> oldest;
  // Another thread may empty the queue between the size check and this call, so the wait is kept
  // short and `oldest` may stay empty.
  dead_connectors().try_pop(oldest, std::chrono::milliseconds(1));
  // `oldest` is released here, on the attaching thread.
}

}  // namespace qv
