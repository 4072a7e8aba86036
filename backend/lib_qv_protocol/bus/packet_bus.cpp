/*
 * Carries packets between end points on a single routing thread. A send queues the packet; the
 * loop in run pops it, picks a target by direction, completes the sender's pending send and then
 * delivers to the target. The end point list is kept in ascending id order, and since the level
 * fills the upper half of an id, the same list can be searched by id or by level. Target searches
 * hold the list lock, while completions and deliveries run after it is released, so a callback may
 * open or close end points.
 */
#include "lib_qv_protocol/bus/packet_bus.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <exception>

#include "lib_qv_protocol/base/protocol_loggers.h"
#include "lib_qv_protocol/bus/packet_end_point.h"

namespace qv {

namespace {

bool warn_enabled() { return log::service_impl().isEnabledFor(log4cplus::WARN_LOG_LEVEL); }

using EndPointList = std::deque<std::shared_ptr<PacketEndPoint>>;

// The first entry whose id is not less than `id`.
EndPointList::iterator lower_bound_id(EndPointList& list, std::int64_t id) {
  return std::lower_bound(list.begin(), list.end(), id,
                          [](const auto& e, std::int64_t v) { return e->id() < v; });
}

// The first entry whose level is greater than `level`.
EndPointList::iterator upper_bound_level(EndPointList& list, std::int32_t level) {
  // Searching by level works on a list sorted by id because the level is the upper 32 bits of the
  // id, so a higher level means a higher id.
  return std::upper_bound(list.begin(), list.end(), level,
                          [](std::int32_t v, const auto& e) { return v < e->level(); });
}

// The first entry whose level is not less than `level`.
EndPointList::iterator lower_bound_level(EndPointList& list, std::int32_t level) {
  return std::lower_bound(list.begin(), list.end(), level,
                          [](const auto& e, std::int32_t v) { return e->level() < v; });
}

// The numbers are those run assigns just before it routes a packet; 0 means that no direction had
// been chosen when the exception came.
const char* step_name(int step) {
  switch (step) {
    case 1:
      return "end2end";
    case 2:
      return "up";
    case 3:
      return "down";
    default:
      return "unknown";
  }
}

}  // namespace

BusTransmitter::~BusTransmitter() {
  // The thread has to end first, since run uses this object's queue and list.
  stop();
  // End points still open when their bus goes are closed: their pending sends
  // and inbox packets refer back to them, and nothing else would ever release
  // those references.
  std::deque<std::shared_ptr<PacketEndPoint>> open;
  {
    std::lock_guard guard(list_lock_);
    open.swap(end_points_);
  }
  // By now the end points' weak references to this bus have expired, so close does not come back
  // here to remove them from the list.
  for (auto& end_point : open) end_point->close();
}

void BusTransmitter::start() {
  // The body captures a plain pointer, which stays valid because the destructor waits for the
  // thread before the members go.
  activity_.body = [this] { run(); };
  activity_.Start();
}

void BusTransmitter::stop() {
  // The stop request comes before the empty packet. The other way round, the loop could take the
  // empty packet, still find itself running and block in pop again.
  activity_.RequestStop();
  transmit_queue_.push(QVPacketPtr());  // wakes a waiting loop
  activity_.WaitForEnd();
}

std::shared_ptr<PacketEndPoint> BusTransmitter::open_end_point(
    std::int32_t level, std::shared_ptr<const PacketFilter> filter) {
  std::lock_guard guard(list_lock_);
  ++id_counter_;
  // Level 80 with counter 1 gives 80 x 4294967296 + 1 = 343597383681. The cast through 32 unsigned
  // bits keeps a negative level from extending its sign before the shift; the signed result then
  // sorts it below the positive levels.
  const auto id = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(level)) << 32) + id_counter_);
  // The weak reference is only usable when this transmitter is owned by a shared_ptr, as
  // QVPacketBus arranges; otherwise the end point could not send.
  auto end_point = std::make_shared<PacketEndPoint>(weak_from_this(), std::move(filter), id);
  end_points_.insert(lower_bound_id(end_points_, id), end_point);
  return end_point;
}

void BusTransmitter::remove_end_point(const PacketEndPoint& end_point) {
  std::shared_ptr<PacketEndPoint> removed;  // released after the lock
  std::lock_guard guard(list_lock_);
  auto it = lower_bound_id(end_points_, end_point.id());
  // Comparing addresses as well as ids makes this a no-op for an end point that is no longer
  // listed, so closing twice does no harm.
  if (it != end_points_.end() && it->get() == &end_point) {
    removed = std::move(*it);
    end_points_.erase(it);
  }
}

void BusTransmitter::run() {
  while (activity_.state() == AsyncActivity::kRunning) {
    int step = 0;
    try {
      QVPacketPtr packet = transmit_queue_.pop();
      // An empty packet is only a wake-up call; the loop condition then decides whether to go on.
      if (!packet) continue;
      switch (packet->direction) {
        case QVPacket::kUp:
          step = 2;
          pass_up(packet);
          break;
        case QVPacket::kDown:
          step = 3;
          pass_down(packet);
          break;
        case QVPacket::kEndToEnd:
          step = 1;
          pass_end_to_end(packet);
          break;
        default:
          break;  // not a direction: dropped, its send never completes
      }
    } catch (const std::exception& e) {
      if (warn_enabled()) {
        LOG4CPLUS_WARN(log::service_impl(), "Error in packet transmitting. dir : "
                                                << step_name(step) << " ." << e.what());
      }
    } catch (...) {
      if (warn_enabled()) {
        LOG4CPLUS_WARN(log::service_impl(),
                       "Unknown error in packet transmitting. dir: " << step_name(step));
      }
    }
  }
}

void BusTransmitter::pass_up(const QVPacketPtr& packet) {
  std::shared_ptr<PacketEndPoint> source = packet->source;
  // A source that has closed has already dropped its pending sends, so there is nothing to
  // complete.
  if (!source || !source->is_open()) return;
  std::shared_ptr<PacketEndPoint> target;
  {
    std::lock_guard guard(list_lock_);
    std::int32_t key = source->level();
    for (;;) {
      // Finds the lowest id of the next higher level. If that end point refuses, its whole level
      // is skipped: data from level 80 with a control-only end point at 300 moves the key to 300,
      // and the next search finds 1002.
      auto it = upper_bound_level(end_points_, key);
      if (it == end_points_.end()) break;
      PacketEndPoint& candidate = **it;
      if (candidate.has_pending_receive() && candidate.accepts(*packet)) {
        // Up to four receiving end points of the level share the load, each
        // source always reaching the same one.
        PacketEndPoint* candidates[4] = {&candidate};
        std::size_t count = 1;
        for (auto next = it + 1;
             next != end_points_.end() && count < 4 && (*next)->level() == candidate.level();
             ++next) {
          if ((*next)->has_pending_receive() && (*next)->accepts(*packet)) {
            candidates[count++] = next->get();
          }
        }
        // With four candidates, the source with counter 5 at level 80 gets index 1, as 2^32 is a
        // multiple of 4. The unsigned cast keeps the index from going negative for negative
        // levels. A source's choice can change when the number of candidates does.
        PacketEndPoint* chosen = candidates[static_cast<std::uint64_t>(source->id()) % count];
        // The shared reference keeps the target alive once the lock is released, even if it is
        // closed meanwhile.
        target = chosen->shared_from_this();
        break;
      }
      key = candidate.level();
    }
  }
  finish_route(packet, *source, target.get(), "up");
}

void BusTransmitter::pass_down(const QVPacketPtr& packet) {
  std::shared_ptr<PacketEndPoint> source = packet->source;
  if (!source || !source->is_open()) return;
  std::shared_ptr<PacketEndPoint> target;
  {
    std::lock_guard guard(list_lock_);
    std::int32_t key = source->level();
    for (;;) {
      auto it = lower_bound_level(end_points_, key);
      if (it == end_points_.begin()) break;
      // The entry before the lower bound has the highest id of the next lower level, and only that
      // one is asked. From level 1002, with others at 80 and 300, the search tries 300 and then
      // 80.
      PacketEndPoint& candidate = **(it - 1);
      if (candidate.has_pending_receive() && candidate.accepts(*packet)) {
        target = candidate.shared_from_this();
        break;
      }
      key = candidate.level();
    }
  }
  finish_route(packet, *source, target.get(), "down");
}

void BusTransmitter::pass_end_to_end(const QVPacketPtr& packet) {
  std::shared_ptr<PacketEndPoint> source = packet->source;
  if (!source || !source->is_open()) return;
  std::shared_ptr<PacketEndPoint> destination = packet->destination;
  bool found = false;
  if (destination && destination->is_open()) {
    std::lock_guard guard(list_lock_);
    // Only presence in the list counts here: neither the filter nor a pending receive is asked
    // for, so the packet may wait in the destination's inbox.
    auto it = lower_bound_id(end_points_, destination->id());
    found = it != end_points_.end() && (*it)->id() == destination->id();
  }
  if (found) {
    hand_over(packet, *source, *destination);
    return;
  }
  if (destination && log::service_impl().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL)) {
    LOG4CPLUS_DEBUG(log::service_impl(), "Packet " << packet->text() << " cannot find open peer");
  }
  source->complete_send(packet, false);
}

void BusTransmitter::finish_route(const QVPacketPtr& packet, PacketEndPoint& source,
                                  PacketEndPoint* target, const char* direction) {
  if (target) {
    hand_over(packet, source, *target);
    return;
  }
  if (warn_enabled()) {
    LOG4CPLUS_WARN(log::service_impl(),
                   "Packet " << packet->summary() << " cannot pass " << direction << " any more");
  }
  source.complete_send(packet, false);
}

void BusTransmitter::hand_over(const QVPacketPtr& packet, PacketEndPoint& source,
                               PacketEndPoint& target) {
  // The sender hears of success before the target gets the packet, so ok means that a target was
  // found, not that it has handled the packet.
  source.complete_send(packet, true);
  target.deliver(packet);
}

QVPacketBus::QVPacketBus() : transmitter_(std::make_shared<BusTransmitter>()) {
  transmitter_->start();
}

// Stopping here ends routing even if a beginSend on another thread briefly holds its own reference
// to the transmitter and so delays its destructor.
QVPacketBus::~QVPacketBus() { transmitter_->stop(); }

std::shared_ptr<PacketEndPoint> QVPacketBus::open_end_point(
    std::int32_t level, std::shared_ptr<const PacketFilter> filter) {
  return transmitter_->open_end_point(level, std::move(filter));
}

}  // namespace qv
