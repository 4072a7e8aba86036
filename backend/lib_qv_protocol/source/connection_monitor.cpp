#include "lib_qv_protocol/source/connection_monitor.h"

#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/bus/packet_filter.h"
#include "lib_qv_protocol/socket/inet_socket.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {

StreamingSource::ConnectionMonitor::ConnectionMonitor(
    QVPacketBus& bus, std::shared_ptr<PacketEndPoint> watched_end_point,
    std::shared_ptr<InetSocket> socket, Reporter reporter, double first_check, double check_period,
    std::function<void()> on_lost)
    : watched_end_point_(std::move(watched_end_point)),
      reporter_(std::move(reporter)),
      on_lost_(std::move(on_lost)),
      socket_(std::move(socket)),
      gate_(std::make_shared<Gate>()) {
  gate_->monitor = this;
  std::weak_ptr<Gate> gate = gate_;
  receive_handler_ = [gate](const PacketEndPoint::ResultPtr& result) {
    if (auto g = gate.lock()) {
      std::lock_guard guard(g->lock);
      if (g->monitor) g->monitor->on_control_received(result);
    }
  };
  end_point_ = bus.open_end_point(kLevel, std::make_shared<MsgTypeFilter>(MT_CONTROL));
  begin_receive();
  scheduler_.start();
  scheduler_.schedule({[this] { check_connection(); }, check_period, first_check,
                       utility::TimeScheduler<>::Clock::now()});
}

StreamingSource::ConnectionMonitor::~ConnectionMonitor() {
  scheduler_.stop();
  {
    std::lock_guard guard(gate_->lock);
    gate_->monitor = nullptr;
  }
  end_point_->close();
}

void StreamingSource::ConnectionMonitor::begin_receive() {
  try {
    end_point_->beginReceive(QVPacketPtr(), receive_handler_);
  } catch (const PacketEndPoint::IOError& e) {
    PacketEndPoint::IOError error(e);
    report(error);
  }
}

void StreamingSource::ConnectionMonitor::report(std::exception& error) {
  if (reporter_) reporter_(error);
}

void StreamingSource::ConnectionMonitor::on_control_received(
    const PacketEndPoint::ResultPtr& result) {
  QVPacketPtr packet = std::move(result->element);
  if (!packet || !packet->message || packet->message->type() != MT_CONTROL) return;
  if (auto* control = dynamic_cast<QVControlMsg*>(packet->message.get())) {
    const std::string& text = control->get_text();
    const int code = control->get_code();
    if (code == 0 || code == 1) {
      stopped_ = true;
      if (code == 0 && socket_) {
        BasicSocket::Error ignored;
        socket_->shutdown(false, &ignored);
      }
      DataSource::ControlError error(code, text);
      report(error);
      return;
    }
  }
  try {
    end_point_->endReceive(result);
  } catch (const PacketEndPoint::IOError& e) {
    PacketEndPoint::IOError error(e);
    report(error);
    return;
  }
  begin_receive();
}

void StreamingSource::ConnectionMonitor::check_connection() {
  if (stopped_) return;
  if (!watched_end_point_ || !watched_end_point_->is_open()) {
    stopped_ = true;
    DataSource::ConnectionError error("Fault in Network Connection.");
    try {
      report(error);
    } catch (...) {
      // Without a handler the report throws; the lost queries still end.
    }
    if (on_lost_) on_lost_();
  }
}

}  // namespace qv
