#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "lib_qv_protocol/base/callback_gate.h"
#include "lib_qv_protocol/bus/packet_end_point.h"
#include "lib_qv_protocol/source/streaming_source.h"
#include "lib_qv_protocol/source/time_scheduler.h"

class InetSocket;

namespace qv {

// Watches one connection: turns closing control messages (type 42, codes 0
// and 1) from the server into ControlError reports, and checks periodically
// that the network connector's end point is still open, reporting a lost
// connection once as ConnectionError "Fault in Network Connection.". A
// closing control message does not end the watch: the loss of the connection
// that normally follows it is reported too, and ends the waiting queries.
// Only the first closing message is reported; later notices of the same
// connection are not. The periodic check is for what only a check can find:
// whoever sees the connection end (its reader) calls check_now().
class StreamingSource::ConnectionMonitor {
 public:
  using Reporter = std::function<bool(std::exception&)>;

  static constexpr std::int32_t kLevel = 300;
  static constexpr double kFirstCheck = 20.0;
  static constexpr double kCheckPeriod = 15.0;

  // `on_lost`, when set, runs on the scheduler thread right after a lost
  // connection was reported (the source ends the pending queries there).
  ConnectionMonitor(QVPacketBus& bus, std::shared_ptr<PacketEndPoint> watched_end_point,
                    std::shared_ptr<InetSocket> socket, Reporter reporter,
                    double first_check = kFirstCheck, double check_period = kCheckPeriod,
                    std::function<void()> on_lost = {});
  ConnectionMonitor(const ConnectionMonitor&) = delete;
  ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;
  // Stops the scheduler and closes the own end point; no completion reaches
  // the monitor afterwards.
  ~ConnectionMonitor();

  // True once the lost connection was reported.
  bool stopped() const { return stopped_.load(std::memory_order_acquire); }

  // Checks the connection at once on the monitor's thread. Any thread; never
  // blocks.
  void check_now();

 private:
  void on_control_received(const PacketEndPoint::ResultPtr& result);
  void check_connection();
  void begin_receive();
  void report(std::exception& error);

  std::atomic<bool> stopped_{false};
  bool closing_reported_ = false;  // the receive completions' own
  std::shared_ptr<PacketEndPoint> watched_end_point_;
  std::shared_ptr<PacketEndPoint> end_point_;
  Reporter reporter_;
  std::function<void()> on_lost_;
  std::shared_ptr<InetSocket> socket_;
  CallbackGate<ConnectionMonitor> gate_{this};
  PacketEndPoint::Callback receive_handler_;
  utility::TimeScheduler<> scheduler_;  // last: its thread ends first
};

}  // namespace qv
