#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "lib_qv_protocol/base/async_activity.h"
#include "lib_qv_protocol/bus/async_io_base.h"
#include "lib_qv_protocol/wire/qv_msg.h"

class BasicSocket;

namespace qv {

// The framing policy of a message socket: the byte that ends every frame.
template <class Char>
struct MsgDelimiter {
  Char value;
};

// Turns a connected byte-stream socket into an asynchronous message channel.
// A reader thread blocks on the socket, cuts the bytes into frames at the
// delimiter (ETX on the wire) and parses each; a dispatcher thread writes the
// queued outgoing messages and hands received messages to pending receive
// requests. Every completion runs on the dispatcher thread, one at a time.
//
// A frame that does not parse arrives as an empty message. When the peer
// closes, a read fails or the receive buffer would grow past its cap, the
// socket closes itself and delivers one last message (normally empty).
class AsyncMsgSocket : public AsyncIOBase<QVMsgPtr> {
 public:
  static constexpr std::size_t kReadChunk = 65536;
  // Bytes without a delimiter kept before the peer counts as broken.
  static constexpr std::size_t kDefaultBufferCap = 64u << 20;

  AsyncMsgSocket(std::shared_ptr<BasicSocket> socket, MsgDelimiter<char> delimiter,
                 std::size_t buffer_cap = kDefaultBufferCap);
  AsyncMsgSocket(const AsyncMsgSocket&) = delete;
  AsyncMsgSocket& operator=(const AsyncMsgSocket&) = delete;
  // Stops both threads and joins them; must not run on either of them.
  ~AsyncMsgSocket();

  ResultPtr beginSend(QVMsgPtr message, Callback callback) override;
  void endSend(const ResultPtr& result) override;
  ResultPtr beginReceive(QVMsgPtr state, Callback callback) override;
  void endReceive(const ResultPtr& result) override;
  // Marks the socket closed and asks both threads to end. A TCP connection
  // underneath is shut down, so that a reader blocked in its read wakes at
  // once instead of at the read time-out.
  void close() override;

  bool is_closed() const { return closed_.load(std::memory_order_acquire); }
  const std::shared_ptr<BasicSocket>& socket() const { return socket_; }

  // Waits until both threads have ended (after a close); false when `limit`
  // passed first. Must not be called on either thread.
  bool wait_ended(std::chrono::milliseconds limit) const;

 private:
  struct IoRequest {
    ResultPtr result;
    Callback completion;
  };

  // Queues a begin operation's request; the dispatcher completes it.
  ResultPtr queue_request(std::deque<IoRequest>& queue, QVMsgPtr element, Callback callback);
  void run_reader();
  void run_dispatcher();
  QVMsgPtr extract_message();
  // The frame ends at `end` (delimiter included); it is parsed and dropped
  // from the buffer.
  QVMsgPtr take_frame(std::size_t end);
  void write_message(const QVMsg& message);
  static void complete(const IoRequest& request);

  std::atomic<bool> closed_{false};
  AsyncActivity dispatcher_;
  AsyncActivity reader_;
  char delimiter_;
  std::shared_ptr<BasicSocket> socket_;
  std::size_t buffer_cap_;

  // Reader thread only: unframed bytes from `start_`, of which those before
  // `scanned_` are known to hold no delimiter.
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;
  std::string write_text_;  // dispatcher thread only

  // One lock and one condition serve all three queues, so the dispatcher can
  // wait for "a send request, or a received message with a request to take it".
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<QVMsgPtr> received_;
  std::deque<IoRequest> receive_requests_;
  std::deque<IoRequest> send_requests_;
  bool reader_done_ = false;  // the reader has pushed its last message
};

}  // namespace qv
