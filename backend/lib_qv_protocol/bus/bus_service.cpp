/*
 * Connects one end point of the packet bus to a worker thread. A receive completion queues its
 * packet and issues the next receive, the worker takes packets from the queue to process_packet(),
 * and a send completion ends in one of the two notice hooks. setup() must come before start(),
 * because start() and send_packet() only log an error without an end point. state_ decides whether
 * receiving goes on, while the worker's own state decides whether its loop does.
 */
#include "lib_qv_protocol/bus/bus_service.h"

#include <log4cplus/loggingmacros.h>

#include <exception>

#include "lib_qv_protocol/base/protocol_loggers.h"
#include "lib_qv_protocol/bus/packet_bus.h"

namespace qv {

namespace {

bool error_enabled() { return log::service().isEnabledFor(log4cplus::ERROR_LOG_LEVEL); }

}  // namespace

// gate_ is declared ahead of both handlers in the class, so it is already constructed when they
// are bound from it here.
BusService::BusService(QVPacketBus& bus)
    : RepositService("Unknown"),
      receive_handler_(gate_.bind(&BusService::on_receive)),
      send_handler_(gate_.bind(&BusService::on_send_complete)),
      bus_(&bus) {}

BusService::~BusService() { shut_down(); }

void BusService::shut_down() {
  gate_.close();
  stop();
  // Null when setup() was never called.
  if (end_point_) end_point_->close();
}

void BusService::setup(const std::string& name, std::int32_t level,
                       std::shared_ptr<const PacketFilter> filter) {
  set_name(name);
  set_level(level);
  end_point_ = bus_->open_end_point(level, std::move(filter));
}

void BusService::start() {
  if (!end_point_) {
    if (error_enabled()) LOG4CPLUS_ERROR(log::service(), "Bus socket not create yet");
    return;
  }
  // Started before the first receive: that receive may complete at once (a
  // packet already waiting) or on the bus thread before the worker runs, and
  // its completion issues the next receive only in the started state.
  state_ = kStarted;
  try {
    end_point_->beginReceive(QVPacketPtr(), receive_handler_);
    worker_.body = [this] { run_worker(); };
    worker_.Start();
  } catch (const PacketEndPoint::IOError& e) {
    // When beginReceive() is what threw, the worker was never started.
    state_ = kStarting;
    if (error_enabled()) {
      LOG4CPLUS_ERROR(log::service(), "Bus Socket Error in BeginRecving." << e.what());
    }
  }
}

void BusService::stop() {
  // Requested before the null packet is pushed: a worker woken first could still see itself
  // running and block in pop() again.
  worker_.RequestStop();
  packet_queue_.push(QVPacketPtr());  // wakes an idle worker
  state_ = kStopped;
  // A stop() called from inside process_packet() runs on the worker, which would otherwise wait
  // for its own end.
  if (worker_thread_.load() != std::this_thread::get_id()) worker_.WaitForEnd();
}

void BusService::on_receive(const PacketEndPoint::ResultPtr& result) {
  try {
    end_point_->endReceive(result);
    // Queued before the next receive is issued, since that one may complete at once and put a
    // later packet ahead of this one.
    packet_queue_.push(std::move(result->element));
    if (state_ == kStarted) end_point_->beginReceive(QVPacketPtr(), receive_handler_);
  } catch (const PacketEndPoint::IOError& e) {
    if (error_enabled()) {
      LOG4CPLUS_ERROR(log::service(), "Bus Socket Error in Recving." << e.what());
    }
  }
}

void BusService::run_worker() {
  worker_thread_ = std::this_thread::get_id();
  while (worker_.state() == AsyncActivity::kRunning) {
    try {
      QVPacketPtr packet = packet_queue_.pop();
      // Null is the wake-up from stop(). The second state check drops a packet popped after the
      // stop was requested.
      if (packet && worker_.state() == AsyncActivity::kRunning) process_packet(packet);
    } catch (const std::exception& e) {
      if (error_enabled()) {
        LOG4CPLUS_ERROR(log::service(), status_text()
                                            << ": error in packet processing:" << e.what());
      }
    } catch (...) {
      if (error_enabled()) {
        LOG4CPLUS_ERROR(log::service(), status_text() << ": unknown error in packet processing.");
      }
    }
  }
  // Thread ids can be reused, so a stale one could make stop() skip its wait on an unrelated
  // thread.
  worker_thread_ = std::thread::id();
}

void BusService::send_packet(QVPacketPtr packet) {
  if (!end_point_) {
    if (error_enabled()) LOG4CPLUS_ERROR(log::service(), "Bus socket not create yet");
    return;
  }
  try {
    end_point_->beginSend(std::move(packet), send_handler_);
  } catch (const PacketEndPoint::IOError& e) {
    if (error_enabled()) {
      LOG4CPLUS_ERROR(log::service(), "Bus Socket Error in BeginSend." << e.what());
    }
  }
}

void BusService::post_message(std::shared_ptr<QVMsg> message) {
  QVPacketPtr packet(new QVPacket(std::move(message), QVPacket::kDown));
  // An error from the message getters leaves through here to the caller, and nothing is sent.
  packet->read_routing();
  send_packet(std::move(packet));
}

// If endSend() throws, neither hook is called and the failure is only logged.
void BusService::on_send_complete(const PacketEndPoint::ResultPtr& result) {
  try {
    end_point_->endSend(result);
    if (result->ok) {
      on_packet_delivered(result->element);
    } else {
      on_packet_rejected(result->element);
    }
  } catch (const PacketEndPoint::IOError& e) {
    if (error_enabled()) {
      LOG4CPLUS_ERROR(log::service(), "Bus Socket Error in EndSend." << e.what());
    }
  }
}

}  // namespace qv
