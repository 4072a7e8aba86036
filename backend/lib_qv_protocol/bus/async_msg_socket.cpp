/*
 * Turns a byte stream socket into asynchronous sending and receiving of messages, using two
 * threads. The reader cuts the received bytes into frames, parses them and queues the messages;
 * the dispatcher pairs those with waiting receive requests, writes queued sends and calls the
 * completions. The queues and the end flags the dispatcher tests are shared under lock_, and
 * changed_ wakes the dispatcher when they change. When the stream ends, messages already read can
 * still be received, whereas a close by the owner gives up those not yet delivered.
 */
#include "lib_qv_protocol/bus/async_msg_socket.h"

#include <log4cplus/loggingmacros.h>

#include <exception>
#include <string_view>

#include "lib_qv_protocol/base/protocol_loggers.h"
#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/inet_socket.h"

namespace qv {

AsyncMsgSocket::AsyncMsgSocket(std::shared_ptr<BasicSocket> socket, MsgDelimiter<char> delimiter,
                               std::size_t buffer_cap, std::chrono::milliseconds frame_time_limit)
    : socket_(std::move(socket)),
      frames_(delimiter.value, buffer_cap, delimiter.start),
      frame_time_limit_(frame_time_limit) {
  // Both bodies are assigned before either Start, which does nothing without a body. The threads
  // start here, after the initialisers, because they use the other members at once.
  dispatcher_.body = [this] { run_dispatcher(); };
  reader_.body = [this] { run_reader(); };
  dispatcher_.Start();
  reader_.Start();
}

AsyncMsgSocket::~AsyncMsgSocket() {
  close();
  // The queues and buffers die before the activity members: wait here.
  reader_.WaitForEnd();
  dispatcher_.WaitForEnd();
}

AsyncMsgSocket::ResultPtr AsyncMsgSocket::queue_request(std::deque<IoRequest>& queue,
                                                        QVMsgPtr element, Callback callback,
                                                        bool while_messages_wait) {
  auto result = std::make_shared<AsyncResult>(std::move(element), true);
  {
    std::lock_guard guard(lock_);
    // Tested under the lock, so a request cannot slip in behind the dispatcher's last sweep: the
    // sweep empties received_ under the same lock, and later receives are refused here. Until then
    // a receive is accepted on a closed socket as long as a message waits.
    if (is_closed() && !(while_messages_wait && !received_.empty())) throw IOClosed();
    queue.push_back({result, std::move(callback)});
  }
  changed_.notify_all();
  return result;
}

AsyncMsgSocket::ResultPtr AsyncMsgSocket::beginSend(QVMsgPtr message, Callback callback) {
  return queue_request(send_requests_, std::move(message), std::move(callback), false);
}

AsyncMsgSocket::ResultPtr AsyncMsgSocket::beginReceive(QVMsgPtr state, Callback callback) {
  return queue_request(receive_requests_, std::move(state), std::move(callback), true);
}

void AsyncMsgSocket::endSend(const ResultPtr&) {
  if (is_closed()) throw IOClosed();
}

void AsyncMsgSocket::endReceive(const ResultPtr& result) {
  // A message delivered after the close is still good; an empty element is what tells the receiver
  // that nothing more comes.
  if (is_closed() && !(result && result->element)) throw IOClosed();
}

void AsyncMsgSocket::close() { end(true); }

// Shared by the owner's close, a failed send and the end of reading. It signals and does not wait
// for the threads, so either of them may call it.
void AsyncMsgSocket::end(bool discard_received) {
  closed_.store(true, std::memory_order_release);
  reader_.RequestStop();
  dispatcher_.RequestStop();
  {
    std::lock_guard guard(lock_);  // no waiter misses the change
    if (discard_received) discard_received_ = true;
  }
  changed_.notify_all();
  // Several threads can get here; the exchange lets the first one through, so the socket is shut
  // down once.
  if (!shut_down_.exchange(true, std::memory_order_acq_rel)) {
    if (auto* inet = dynamic_cast<InetSocket*>(socket_.get())) {
      BasicSocket::Error ignored;
      inet->shutdown(true, &ignored);
    }
  }
}

std::size_t AsyncMsgSocket::receive_buffer_reserved() const {
  return buffer_reserved_.load(std::memory_order_relaxed);
}

// Both waits share one limit: with 100 ms, a reader that takes 30 leaves the dispatcher about 70.
// If nothing is left, the second wait merely checks the state.
bool AsyncMsgSocket::wait_ended(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (!reader_.WaitForEnd(limit)) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return dispatcher_.WaitForEnd(left.count() > 0 ? left : std::chrono::milliseconds(0));
}

// The error is caught here so that finish_reading still runs: the dispatcher cannot end before
// reader_done_ is set.
void AsyncMsgSocket::run_reader() {
  QVMsgPtr last;
  try {
    last = read_frames();
  } catch (const std::exception& e) {
    LOG4CPLUS_ERROR(log::msg_socket(), "Error in reading messages: " << e.what());
  }
  frames_.release();
  buffer_reserved_.store(0, std::memory_order_relaxed);
  finish_reading(std::move(last));
}

// Returns the unfinished rest as the last message when the stream ends, and null when there is no
// rest, a stop was requested, or the connection is given up.
QVMsgPtr AsyncMsgSocket::read_frames() {
  // When the frame now unfinished began; unset while no frame is begun.
  std::optional<std::chrono::steady_clock::time_point> frame_began;
  while (reader_.state() == AsyncActivity::kRunning) {
    bool took = false;
    while (const auto frame = frames_.next()) {
      push_received(QVMsg::parse(*frame));
      took = true;
    }
    if (frames_.over_cap()) {
      LOG4CPLUS_ERROR(log::msg_socket(), "Receive buffer holds "
                                             << frames_.rest().size()
                                             << " bytes without a frame end; connection closed.");
      return nullptr;
    }
    if (frame_time_limit_.count() > 0) {
      if (frames_.rest().empty()) {
        frame_began.reset();
      } else if (took || !frame_began) {
        // The clock restarts when a frame was taken, since the rest then belongs to a new one.
        // Otherwise it keeps running, so slow bytes do not extend the limit: with 5000 ms, a frame
        // begun at 0 that gains bytes at 4000 is still cut off at 5000.
        frame_began = std::chrono::steady_clock::now();
      }
      if (frame_began && !wait_frame_bytes(*frame_began + frame_time_limit_)) {
        LOG4CPLUS_ERROR(log::msg_socket(),
                        "A frame begun " << frame_time_limit_.count() << " ms ago has not ended ("
                                         << frames_.rest().size() << " bytes); connection closed.");
        return nullptr;
      }
    }
    BasicSocket::Error error;
    char* room = frames_.prepare(kReadChunk);
    const unsigned int got = socket_->recv(room, kReadChunk, &error);
    frames_.commit(got);
    buffer_reserved_.store(frames_.reserved(), std::memory_order_relaxed);
    if (error.get_error_no() != BasicSocket::ERR_NONE || got == 0) {
      // The stream ended: the complete frames go first, whatever is left is
      // the last message.
      while (const auto frame = frames_.next()) push_received(QVMsg::parse(*frame));
      return frames_.rest().empty() ? nullptr : QVMsg::parse(frames_.rest());
    }
  }
  return nullptr;
}

bool AsyncMsgSocket::wait_frame_bytes(std::chrono::steady_clock::time_point deadline) {
  auto* inet = dynamic_cast<InetSocket*>(socket_.get());
  if (!inet) return true;
  // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and does not count as already passed.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  BasicSocket::Error error;
  // A failed wait that is not the time-out is left to the read to report.
  return inet->wait_io_within(InetSocket::IO_READ, left, &error) ||
         error.get_error_no() != BasicSocket::ERR_TIMEOUT;
}

void AsyncMsgSocket::push_received(QVMsgPtr message) {
  {
    std::lock_guard guard(lock_);
    received_.push_back(std::move(message));
  }
  changed_.notify_all();
}

void AsyncMsgSocket::finish_reading(QVMsgPtr last) {
  {
    std::lock_guard guard(lock_);
    // An empty last message is not queued: the requests still waiting get
    // one when the dispatcher ends.
    if (last) received_.push_back(std::move(last));
    // Set in the same locked step as the last message, so a dispatcher that sees reader_done_ also
    // finds that message in the queue.
    closed_.store(true, std::memory_order_release);
    reader_done_ = true;
  }
  changed_.notify_all();
  end(false);
}

// Decides under the lock but releases it to write and to call completions, so a completion may
// begin the next send or receive on this socket.
void AsyncMsgSocket::run_dispatcher() {
  std::unique_lock guard(lock_);
  for (;;) {
    const bool stopping = dispatcher_.state() != AsyncActivity::kRunning;
    const bool can_deliver = !received_.empty() && !receive_requests_.empty();
    const bool can_send = !stopping && !send_requests_.empty();
    if (can_send) {  // sends are served first when both are ready
      IoRequest request = std::move(send_requests_.front());
      send_requests_.pop_front();
      guard.unlock();
      if (request.result->element) write_message(*request.result->element);
      complete(request);
      guard.lock();
    } else if (can_deliver) {
      IoRequest request = std::move(receive_requests_.front());
      receive_requests_.pop_front();
      // The request's result is the object beginReceive returned, so the message replaces the
      // placeholder given there.
      request.result->element = std::move(received_.front());
      received_.pop_front();
      guard.unlock();
      complete(request);
      guard.lock();
    } else if (stopping && reader_done_ && (received_.empty() || discard_received_)) {
      // Every message read has been delivered (or the owner closed the socket
      // and wants no more); requests left over learn of the close from an
      // empty message. No new request is taken now: the socket is closed and
      // nothing waits.
      std::deque<IoRequest> left;
      left.swap(receive_requests_);
      std::deque<QVMsgPtr> dropped;
      dropped.swap(received_);
      guard.unlock();
      for (IoRequest& request : left) {
        request.result->element = nullptr;
        complete(request);
      }
      return;
    } else {
      // No predicate is needed: the loop tests everything again after each wake, including a
      // spurious one.
      changed_.wait(guard);
    }
  }
}

// A message that cannot be serialised is logged and skipped, and the connection goes on. A failed
// send closes the socket, so endSend in the completion that follows throws IOClosed.
void AsyncMsgSocket::write_message(const QVMsg& message) {
  write_text_.clear();
  try {
    QVMsg::write(message, write_text_);
  } catch (const std::exception& e) {
    LOG4CPLUS_ERROR(log::msg_socket(), "Cannot write message: " << e.what());
    return;
  }
  std::size_t sent = 0;
  while (sent < write_text_.size()) {
    BasicSocket::Error error;
    const unsigned int n = socket_->send(
        write_text_.data() + sent, static_cast<unsigned int>(write_text_.size() - sent), &error);
    if (error.get_error_no() != BasicSocket::ERR_NONE || n == 0) {
      close();
      return;
    }
    // A send may take part of the text: of 1000 bytes, 600 may go first and the remaining 400 in
    // the next round.
    sent += n;
  }
}

// Exceptions stop here, among them the IOClosed that an end operation throws inside a completion;
// otherwise one would leave the dispatcher's body and end the process.
void AsyncMsgSocket::complete(const IoRequest& request) {
  if (!request.completion) return;
  try {
    request.completion(request.result);
  } catch (const std::exception& e) {
    LOG4CPLUS_WARN(log::msg_socket(), "Error in a message completion: " << e.what());
  } catch (...) {
    LOG4CPLUS_WARN(log::msg_socket(), "Unknown error in a message completion.");
  }
}

}  // namespace qv
