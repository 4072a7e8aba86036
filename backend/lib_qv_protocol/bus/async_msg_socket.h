#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib_qv_protocol/base/async_activity.h"
#include "lib_qv_protocol/bus/async_io_base.h"
#include "lib_qv_protocol/bus/frame_cutter.h"
#include "lib_qv_protocol/wire/qv_msg.h"

class BasicSocket;

namespace qv {

// The framing policy of a message socket: the byte that ends every frame,
// and the one that begins every frame when there is one (the reader then
// resyncs at it after a broken frame).
template <class Char>
struct MsgDelimiter {
  Char value;
  std::optional<Char> start = std::nullopt;
};

// Turns a connected byte-stream socket into an asynchronous message channel.
// A reader thread blocks on the socket, cuts the bytes into frames at the
// delimiter (ETX on the wire) and parses each; a dispatcher thread writes the
// queued outgoing messages and hands received messages to pending receive
// requests. Every completion runs on the dispatcher thread, one at a time.
//
// A frame that does not parse arrives as an empty message. When the peer
// closes, a read fails or the receive buffer would grow past its cap, the
// socket closes itself and delivers one last message (normally empty); every
// message read before that is still delivered first, so a peer's last words
// before it hangs up are never lost. A closed socket keeps no receive buffer.
// Every receive request is completed once: those still waiting when the
// socket has ended get an empty message.
//
// With a frame time limit, a frame begun but not ended within it counts as a
// broken peer too (one that trickles a frame, or died in the middle of one);
// a quiet stream, with no frame begun, is never cut off.
class AsyncMsgSocket : public AsyncIOBase<QVMsgPtr> {
 public:
  static constexpr std::size_t kReadChunk = 65536;
  // Bytes without a delimiter kept before the peer counts as broken.
  static constexpr std::size_t kDefaultBufferCap = 64u << 20;

  AsyncMsgSocket(std::shared_ptr<BasicSocket> socket, MsgDelimiter<char> delimiter,
                 std::size_t buffer_cap = kDefaultBufferCap,
                 std::chrono::milliseconds frame_time_limit = {});
  AsyncMsgSocket(const AsyncMsgSocket&) = delete;
  AsyncMsgSocket& operator=(const AsyncMsgSocket&) = delete;
  // Stops both threads and joins them; must not run on either of them.
  ~AsyncMsgSocket();

  ResultPtr beginSend(QVMsgPtr message, Callback callback) override;
  void endSend(const ResultPtr& result) override;
  // Refused with IOClosed once the socket is closed and no message read
  // before the close waits any more.
  ResultPtr beginReceive(QVMsgPtr state, Callback callback) override;
  // IOClosed for the empty message of a closed socket; a message read before
  // the close passes.
  void endReceive(const ResultPtr& result) override;
  // Marks the socket closed and asks both threads to end; messages not yet
  // delivered are dropped. A TCP connection underneath is shut down, so that
  // a reader blocked in its read wakes at once instead of at the read
  // time-out. (When the stream ends by itself, the messages read before its
  // end wait for their receive requests until the socket is closed.)
  void close() override;

  bool is_closed() const { return closed_.load(std::memory_order_acquire); }
  // The memory the receive buffer holds (for tests and monitoring).
  std::size_t receive_buffer_reserved() const;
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
  ResultPtr queue_request(std::deque<IoRequest>& queue, QVMsgPtr element, Callback callback,
                          bool while_messages_wait);
  void run_reader();
  // Reads until the stream ends or the socket closes; the stream's last
  // message (the unframed rest, normally none).
  QVMsgPtr read_frames();
  // Waits until the stream has more bytes or the begun frame's time is up;
  // false when it is up. Only TCP sockets are watched so.
  bool wait_frame_bytes(std::chrono::steady_clock::time_point deadline);
  void push_received(QVMsgPtr message);
  // Queues the last message (when there is one), marks the socket closed and
  // the reader done in one step, so that no request sees a closed socket
  // before that message.
  void finish_reading(QVMsgPtr last);
  void run_dispatcher();
  // close(), keeping or dropping the messages not yet delivered.
  void end(bool discard_received);
  void write_message(const QVMsg& message);
  static void complete(const IoRequest& request);

  std::atomic<bool> closed_{false};
  std::atomic<bool> shut_down_{false};  // the connection underneath was shut down
  AsyncActivity dispatcher_;
  AsyncActivity reader_;
  std::shared_ptr<BasicSocket> socket_;

  FrameCutter frames_;                           // reader thread only
  const std::chrono::milliseconds frame_time_limit_;  // 0: none
  std::atomic<std::size_t> buffer_reserved_{0};  // frames_.reserved(), for other threads
  std::string write_text_;                       // dispatcher thread only

  // One lock and one condition serve all three queues, so the dispatcher can
  // wait for "a send request, or a received message with a request to take it".
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::deque<QVMsgPtr> received_;
  std::deque<IoRequest> receive_requests_;
  std::deque<IoRequest> send_requests_;
  bool reader_done_ = false;
  bool discard_received_ = false;  // close() was called: undelivered messages go  // the reader has
                                   // pushed its last message
};

}  // namespace qv
