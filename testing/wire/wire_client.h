#pragma once
// A deliberately plain client for tests that talk to a peer on the wire: a blocking loopback
// socket, frames written with QVMsg::write and read back with QVMsg::parse.
// Every read waits with a time limit, never longer.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "lib_qv_protocol/base/market.h"
#include "lib_qv_protocol/query/query.h"
#include "lib_qv_protocol/wire/qv_msg.h"
#include "testing/wait.h"

namespace qv::testing {

class WireClient {
 public:
  // Connects to 127.0.0.1:port; throws std::runtime_error when it cannot.
  explicit WireClient(std::uint16_t port);
  ~WireClient();
  WireClient(const WireClient&) = delete;
  WireClient& operator=(const WireClient&) = delete;

  void send_bytes(const std::string& bytes);
  // Sends the version and returns the peer's answer, if two bytes come in time.
  std::optional<std::uint16_t> handshake(std::uint16_t version = 36,
                                         std::chrono::milliseconds limit = kWaitLimit);
  // Handshake answered 36 and the login accepted, or the test fails.
  void log_in(const std::string& user, const std::string& password);

  void send(const qv::QVMsg& msg);
  // Translates the query as the terminal does, sets its market, sends it and
  // returns its id.
  long long send_query(const qv::Query& query);

  // The next frame from the peer, parsed (a frame that does not parse gives
  // an empty pointer too); std::nullopt at the time limit or end of stream.
  std::optional<qv::QVMsgPtr> next(std::chrono::milliseconds limit = kWaitLimit);
  // The next frame's bytes, unparsed.
  std::optional<std::string> next_frame(std::chrono::milliseconds limit = kWaitLimit);
  // Exactly `count` bytes, or what came until the time limit or end of stream.
  std::string read_bytes(std::size_t count, std::chrono::milliseconds limit = kWaitLimit);
  // True when the peer closes the connection within the limit (bytes before
  // the end are discarded).
  bool wait_closed(std::chrono::milliseconds limit = kWaitLimit);

 private:
  // Reads what is there into the buffer; false at the deadline or end of stream.
  bool fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string buffer_;
  bool ended_ = false;
};

// The control, data and acknowledgement fields tests look at.
std::string ack_reason(const qv::QVMsg& msg);

}  // namespace qv::testing
