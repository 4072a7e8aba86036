#include "lib_qv_protocol/bus/async_msg_socket.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <string_view>

#include "lib_qv_protocol/socket/basic_socket.h"
#include "lib_qv_protocol/socket/inet_socket.h"

namespace qv {

namespace {

log4cplus::Logger& socket_logger() {
  static log4cplus::Logger logger = log4cplus::Logger::getInstance("qv.bus.msg_socket");
  return logger;
}

}  // namespace

AsyncMsgSocket::AsyncMsgSocket(std::shared_ptr<BasicSocket> socket, MsgDelimiter<char> delimiter,
                               std::size_t buffer_cap)
    : delimiter_(delimiter.value), socket_(std::move(socket)), buffer_cap_(buffer_cap) {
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
                                                        QVMsgPtr element, Callback callback) {
  if (is_closed()) throw IOClosed();
  auto result = std::make_shared<AsyncResult>(std::move(element), true);
  {
    std::lock_guard guard(lock_);
    queue.push_back({result, std::move(callback)});
  }
  changed_.notify_all();
  return result;
}

AsyncMsgSocket::ResultPtr AsyncMsgSocket::beginSend(QVMsgPtr message, Callback callback) {
  return queue_request(send_requests_, std::move(message), std::move(callback));
}

AsyncMsgSocket::ResultPtr AsyncMsgSocket::beginReceive(QVMsgPtr state, Callback callback) {
  return queue_request(receive_requests_, std::move(state), std::move(callback));
}

void AsyncMsgSocket::endSend(const ResultPtr&) {
  if (is_closed()) throw IOClosed();
}

void AsyncMsgSocket::endReceive(const ResultPtr&) {
  if (is_closed()) throw IOClosed();
}

void AsyncMsgSocket::close() {
  const bool was_closed = closed_.exchange(true, std::memory_order_acq_rel);
  reader_.RequestStop();
  dispatcher_.RequestStop();
  {
    std::lock_guard guard(lock_);  // no waiter misses the change
  }
  changed_.notify_all();
  if (!was_closed) {
    if (auto* inet = dynamic_cast<InetSocket*>(socket_.get())) {
      BasicSocket::Error ignored;
      inet->shutdown(true, &ignored);
    }
  }
}

bool AsyncMsgSocket::wait_ended(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (!reader_.WaitForEnd(limit)) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return dispatcher_.WaitForEnd(left.count() > 0 ? left : std::chrono::milliseconds(0));
}

void AsyncMsgSocket::run_reader() {
  while (reader_.state() == AsyncActivity::kRunning) {
    QVMsgPtr message;
    try {
      message = extract_message();
    } catch (const std::exception& e) {
      LOG4CPLUS_ERROR(socket_logger(), "Error in reading messages: " << e.what());
      close();
    }
    {
      std::lock_guard guard(lock_);
      received_.push_back(std::move(message));
    }
    changed_.notify_all();
  }
  {
    std::lock_guard guard(lock_);
    reader_done_ = true;
  }
  changed_.notify_all();
}

QVMsgPtr AsyncMsgSocket::extract_message() {
  for (;;) {
    const std::size_t found = buffer_.find(delimiter_, scanned_);
    if (found != std::string::npos) return take_frame(found + 1);
    scanned_ = buffer_.size();
    if (buffer_.size() - start_ > buffer_cap_) {
      LOG4CPLUS_ERROR(socket_logger(), "Receive buffer holds more than "
                                           << buffer_cap_
                                           << " bytes without a frame end; connection closed.");
      close();
      buffer_.clear();
      start_ = scanned_ = 0;
      return nullptr;
    }
    if (start_ > 0) {  // drop the bytes of frames already cut before growing
      buffer_.erase(0, start_);
      scanned_ -= start_;
      start_ = 0;
    }
    const std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + kReadChunk);
    BasicSocket::Error error;
    const unsigned int got = socket_->recv(buffer_.data() + old_size, kReadChunk, &error);
    buffer_.resize(old_size + (got <= kReadChunk ? got : 0));
    if (error.get_error_no() != BasicSocket::ERR_NONE || got == 0) {
      // The stream ended: whatever is left is the last frame.
      close();
      return take_frame(buffer_.size());
    }
  }
}

QVMsgPtr AsyncMsgSocket::take_frame(std::size_t end) {
  QVMsgPtr message;
  if (end > start_) {
    message = QVMsg::parse(std::string_view(buffer_).substr(start_, end - start_));
  }
  if (end >= buffer_.size()) {
    buffer_.clear();
    start_ = scanned_ = 0;
  } else {
    start_ = scanned_ = end;
  }
  return message;
}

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
      request.result->element = std::move(received_.front());
      received_.pop_front();
      guard.unlock();
      complete(request);
      guard.lock();
    } else if (stopping && reader_done_) {
      // The reader's last message has been paired if a request was waiting.
      return;
    } else {
      changed_.wait(guard);
    }
  }
}

void AsyncMsgSocket::write_message(const QVMsg& message) {
  write_text_.clear();
  try {
    QVMsg::write(message, write_text_);
  } catch (const std::exception& e) {
    LOG4CPLUS_ERROR(socket_logger(), "Cannot write message: " << e.what());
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
    sent += n;
  }
}

void AsyncMsgSocket::complete(const IoRequest& request) {
  if (!request.completion) return;
  try {
    request.completion(request.result);
  } catch (const std::exception& e) {
    LOG4CPLUS_WARN(socket_logger(), "Error in a message completion: " << e.what());
  } catch (...) {
    LOG4CPLUS_WARN(socket_logger(), "Unknown error in a message completion.");
  }
}

}  // namespace qv
