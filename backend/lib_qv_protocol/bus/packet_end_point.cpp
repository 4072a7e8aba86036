/*
 * Matches asynchronous sends and receives with the packets the bus routes. A send waits in its
 * queue until the transmitter reports the outcome, while a delivered packet either satisfies the
 * oldest waiting receive or goes to the inbox. Inbox and waiting receives are never both filled,
 * because each side checks the other's queue under the receive lock before adding to its own.
 * Entries leave the queues under a lock, but their callbacks run after it is released, so a
 * callback may start the next operation.
 */
#include "lib_qv_protocol/bus/packet_end_point.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>

#include "lib_qv_protocol/base/protocol_loggers.h"
#include "lib_qv_protocol/bus/packet_bus.h"

namespace qv {

PacketEndPoint::PacketEndPoint(std::weak_ptr<BusTransmitter> bus,
                               std::shared_ptr<const PacketFilter> filter, std::int64_t id)
    : bus_(std::move(bus)), filter_(std::move(filter)), id_(id) {}

PacketEndPoint::ResultPtr PacketEndPoint::beginSend(QVPacketPtr packet, Callback callback) {
  // Holding this reference keeps the transmitter alive until the packet has been pushed.
  auto bus = bus_.lock();
  if (!is_open() || !bus) throw IOClosed("Cannot send packet any more.");
  auto result = std::make_shared<AsyncResult>(packet, true);
  {
    std::lock_guard guard(send_lock_);
    pending_sends_.emplace_back(result, std::move(callback));
  }
  // The pending entry is in place before the transmitter can see the packet.
  packet->source = shared_from_this();
  // The source must be set by now: the transmitter thread reads it and drops a packet that has
  // none.
  bus->push(std::move(packet));
  return result;
}

void PacketEndPoint::endSend(const ResultPtr&) {
  if (!is_open()) throw IOClosed("Error in endSend Packet.");
}

PacketEndPoint::ResultPtr PacketEndPoint::beginReceive(QVPacketPtr placeholder, Callback callback) {
  if (!is_open()) throw IOClosed("Cannot receive packet any more.");
  auto result = std::make_shared<AsyncResult>(std::move(placeholder), true);
  bool ready = false;
  {
    // The check and the enqueueing share one lock; otherwise a packet could slip into the inbox
    // between them while this receive went on waiting.
    std::lock_guard guard(receive_lock_);
    if (!inbox_.empty()) {
      result->element = std::move(inbox_.front());
      inbox_.pop_front();
      ready = true;
    } else {
      // The callback is moved only on this path, so it is still intact for the direct call below.
      pending_receives_.emplace_back(result, std::move(callback));
    }
  }
  if (ready) {
    if (!callback) throw std::bad_function_call();
    callback(result);
  }
  return result;
}

void PacketEndPoint::endReceive(const ResultPtr&) {
  if (!is_open()) throw IOClosed("Error in endRecevie Packet.");
}

void PacketEndPoint::close() {
  // Set first, so that completions and deliveries that start from now on turn back at once.
  closed_.store(true, std::memory_order_release);
  // Done before taking either own lock. Routing takes the list lock and then the receive lock, so
  // the opposite order here could deadlock.
  if (auto bus = bus_.lock()) bus->remove_end_point(*this);
  // Dropped outside the locks: a dropped packet may hold the last reference
  // to an end point, whose destruction must not happen under our lock.
  std::deque<Pending> sends, receives;
  std::deque<QVPacketPtr> inbox;
  {
    std::lock_guard guard(send_lock_);
    sends.swap(pending_sends_);
  }
  {
    std::lock_guard guard(receive_lock_);
    receives.swap(pending_receives_);
    inbox.swap(inbox_);
  }
}

bool PacketEndPoint::has_pending_send() const {
  std::lock_guard guard(send_lock_);
  return !pending_sends_.empty();
}

// Asked during routing with the list lock held. The answer is a snapshot, and deliver looks at the
// queue again for itself.
bool PacketEndPoint::has_pending_receive() const {
  std::lock_guard guard(receive_lock_);
  return !pending_receives_.empty();
}

void PacketEndPoint::complete_send(const QVPacketPtr& packet, bool ok) {
  if (!is_open()) return;
  Pending found;
  {
    std::lock_guard guard(send_lock_);
    // Matches the packet itself, not its content. If the same packet was sent twice, the older
    // send completes first.
    auto it = std::find_if(pending_sends_.begin(), pending_sends_.end(),
                           [&](const Pending& p) { return p.first->element == packet; });
    if (it != pending_sends_.end()) {
      found = std::move(*it);
      pending_sends_.erase(it);
    }
  }
  if (found.first && found.second) {
    found.first->ok = ok;
    found.second(found.first);
  } else if (log::service_impl().isEnabledFor(log4cplus::WARN_LOG_LEVEL)) {
    LOG4CPLUS_WARN(log::service_impl(),
                   "Error. Sent an out-of-order packet : " << packet->summary());
  }
}

void PacketEndPoint::deliver(QVPacketPtr packet) {
  if (!is_open()) return;
  Pending taken;
  {
    std::lock_guard guard(receive_lock_);
    if (!pending_receives_.empty()) {
      taken = std::move(pending_receives_.front());
      pending_receives_.pop_front();
      taken.first->element = std::move(packet);
    } else {
      inbox_.push_back(std::move(packet));
    }
  }
  // Both parts are empty when the packet went to the inbox, where a later beginReceive picks it
  // up.
  if (taken.first && taken.second) taken.second(taken.first);
}

}  // namespace qv
