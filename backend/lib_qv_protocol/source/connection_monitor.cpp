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
      receive_handler_(gate_.bind(&ConnectionMonitor::on_control_received)) {
  end_point_ = bus.open_end_point(kLevel, std::make_shared<MsgTypeFilter>(MT_CONTROL));
  begin_receive();
  scheduler_.start();
  scheduler_.schedule({[this] { check_connection(); }, check_period, first_check,
                       utility::TimeScheduler<>::Clock::now()});
}

StreamingSource::ConnectionMonitor::~ConnectionMonitor() {
  scheduler_.stop();
  gate_.close();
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
  auto* control = packet && packet->message && packet->message->type() == MT_CONTROL
                      ? dynamic_cast<QVControlMsg*>(packet->message.get())
                      : nullptr;
  if (control) {
    const int code = control->get_code();
    if ((code == 0 || code == 1) && !closing_reported_) {
      closing_reported_ = true;
      // The server's reason is reported before the socket is shut: the shut
      // ends the connection, and the loss reported for it must come after
      // the reason, so that whoever acts on the first report acts on why the
      // server closed (a forced-out user is not told of a network fault).
      DataSource::ControlError error(code, control->get_text());
      try {
        report(error);
      } catch (...) {
        // Without a handler the report throws; watching goes on.
      }
      if (code == 0 && socket_) {
        BasicSocket::Error ignored;
        socket_->shutdown(false, &ignored);
      }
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

void StreamingSource::ConnectionMonitor::check_now() {
  scheduler_.schedule({[this] { check_connection(); }, 0.0, 0.0,
                       utility::TimeScheduler<>::Clock::now()});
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
