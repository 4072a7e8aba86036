#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "lib_qv_protocol/base/callback_gate.h"
#include "lib_qv_protocol/bus/async_io_base.h"
#include "lib_qv_protocol/bus/packet_end_point.h"
#include "lib_qv_protocol/wire/qv_msg.h"

class InetSocket;

namespace qv {

class AsyncMsgSocket;

// Joins one server connection to the packet bus: every message read from the
// connection goes up the bus through the connector's end point, every packet
// the bus delivers to that end point is written to the connection. It runs
// until the first error in either direction, then closes its socket and its
// end point and joins the process-wide queue of dead connectors, which keeps
// the 100 most recently closed ones. Logs to "qv.bus.connector".
//
// When the connection ends (the peer closed, a read or a write failed), the
// messages read before the end still go up the bus: the end point closes
// only once the bus has taken every packet sent through it. A message the bus
// cannot route (a query-type message without its routing headers) is logged
// and dropped, and receiving goes on.
class BusNetworkConnector : public std::enable_shared_from_this<BusNetworkConnector> {
 public:
  using MsgIO = AsyncIOBase<QVMsgPtr>;
  static constexpr std::size_t kDeadConnectorsKept = 100;

  // Wraps `socket` in a message socket cut at ETX (resyncing at STX, with the
  // frame time limit when one is given), starts a connector on it and the end
  // point, and releases the oldest dead connector when more than 100 are
  // queued. The caller may keep the returned handle to close the connector
  // early (a reconnect); the connector runs without it. `on_ended`, when
  // given, runs once when the connection ended by itself (the peer closed, a
  // read or a write failed) and the end point has closed, on the thread that
  // saw it last; never after close(). It must not block.
  static std::shared_ptr<BusNetworkConnector> attach(
      std::shared_ptr<PacketEndPoint> end_point, std::shared_ptr<InetSocket> socket,
      std::chrono::milliseconds frame_time_limit = {}, std::function<void()> on_ended = {});

  // `tcp`, when given, is the connection under `socket`, named in the log line
  // of a closing connector.
  static std::shared_ptr<BusNetworkConnector> create(std::shared_ptr<PacketEndPoint> end_point,
                                                     std::shared_ptr<MsgIO> socket,
                                                     std::shared_ptr<InetSocket> tcp = {},
                                                     std::function<void()> on_ended = {});

  BusNetworkConnector(const BusNetworkConnector&) = delete;
  BusNetworkConnector& operator=(const BusNetworkConnector&) = delete;
  ~BusNetworkConnector();

  // Closes end point and socket once and queues this connector as dead.
  void close();
  // Closes, then waits until the message socket's threads have ended, so no
  // completion of this connector runs any more. False when `limit` passed.
  // Must not run on those threads.
  bool close_and_join(std::chrono::milliseconds limit);

  bool is_started() const;

  // The number of queued dead connectors (for monitoring and tests).
  static std::size_t dead_connector_count();

 private:
  BusNetworkConnector(std::shared_ptr<PacketEndPoint> end_point, std::shared_ptr<MsgIO> socket,
                      std::shared_ptr<InetSocket> tcp, std::function<void()> on_ended);
  void start();
  void close_on_error();
  // Closes the end point once nothing sent through it waits for the bus.
  void close_end_point_when_drained();
  // Closes once; a running connector hands its self-reference to the dead queue.
  void close_once(bool queue_as_dead);
  void on_msg_received(const MsgIO::ResultPtr& result);
  void on_msg_sent(const MsgIO::ResultPtr& result);
  void on_packet_received(const PacketEndPoint::ResultPtr& result);
  void on_packet_sent(const PacketEndPoint::ResultPtr& result);
  static void collect_dead();

  std::atomic<bool> started_{false};
  std::shared_ptr<MsgIO> socket_;
  std::shared_ptr<AsyncMsgSocket> msg_socket_;  // the same object, when it is one
  std::shared_ptr<InetSocket> tcp_;
  std::shared_ptr<PacketEndPoint> end_point_;
  CallbackGate<BusNetworkConnector> gate_{this};
  MsgIO::Callback on_msg_received_;
  MsgIO::Callback on_msg_sent_;
  PacketEndPoint::Callback on_packet_received_;
  PacketEndPoint::Callback on_packet_sent_;
  std::mutex close_lock_;
  bool end_point_draining_ = false;  // guarded by close_lock_
  std::function<void()> on_ended_;   // taken once, under close_lock_
  // Keeps a running connector alive without an owner; moves to the dead queue on close.
  std::shared_ptr<BusNetworkConnector> self_;
};

}  // namespace qv
