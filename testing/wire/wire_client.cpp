/*
 * Talks to a peer over one blocking socket. Incoming bytes pass through fill() into buffer_, and
 * the readers take what they need from its front, so a frame that arrives together with the
 * handshake reply is kept for the next call. Each reader fixes one deadline at the start and
 * shares it among its fills. Once ended_ is set, no more is read, but buffered frames can still be
 * taken. Nothing here locks, so a client belongs to one thread at a time.
 */
#include "testing/wire/wire_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <gtest/gtest.h>

#include "lib_qv_protocol/query/query_translator.h"
#include "lib_qv_protocol/wire/field_id.h"
#include "lib_qv_protocol/wire/field_value.h"

namespace qv::testing {

WireClient::WireClient(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    throw std::runtime_error("connect failed");
  }
}

WireClient::~WireClient() {
  if (fd_ >= 0) ::close(fd_);
}

void WireClient::send_bytes(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("send failed");
    sent += static_cast<std::size_t>(n);
  }
}

std::optional<std::uint16_t> WireClient::handshake(std::uint16_t version,
                                                   std::chrono::milliseconds limit) {
  // High byte first: 36 goes out as 0x00 0x24.
  send_bytes({static_cast<char>(version >> 8), static_cast<char>(version & 0xFF)});
  const std::string reply = read_bytes(2, limit);
  if (reply.size() != 2) return std::nullopt;
  // The unsigned casts stop sign extension: where char is signed, a low byte of 0x90 would
  // otherwise turn 0x0090 into 0xFF90.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(reply[0]) << 8) |
                                    static_cast<unsigned char>(reply[1]));
}

void WireClient::log_in(const std::string& user, const std::string& password) {
  // A failed ASSERT returns from this function only; the calling test runs on unless it checks for
  // the failure.
  ASSERT_EQ(handshake(), std::optional<std::uint16_t>(36));
  qv::Query login(qv::Market(2046));
  login.select({qv::field::UserID})
      .domain(9)
      .where(qv::make_field_expr(qv::field::ID) == qv::make_string_expr(user) &&
             qv::make_field_expr(qv::field::Password) == qv::make_string_expr(password));
  send_query(login);
  const auto reply = next();
  // The first test catches a timeout or closed stream, the second a frame that did not parse.
  ASSERT_TRUE(reply && *reply);
  ASSERT_EQ((*reply)->records().size(), 1u) << "login refused";
}

void WireClient::send(const qv::QVMsg& msg) {
  std::string frame;
  qv::QVMsg::write(msg, frame);
  send_bytes(frame);
}

long long WireClient::send_query(const qv::Query& query) {
  auto msg = qv::QueryTranslator().translate(query);
  msg->set_market(query.market());
  send(*msg);
  return query.id();
}

bool WireClient::fill(std::chrono::steady_clock::time_point deadline) {
  if (ended_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // Less than a whole millisecond left counts as expired. This also keeps negative values from
  // poll, which would wait without limit.
  if (left.count() <= 0) return false;
  pollfd ready{fd_, POLLIN, 0};
  const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
  // True after an interrupted wait means "try again", not that bytes came; the deadline still ends
  // the callers' loops.
  if (polled <= 0) return polled < 0 && errno == EINTR;
  char chunk[65536];
  const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> WireClient::next_frame(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t scanned = 0;
  for (;;) {
    // A frame ends with the byte 0x03, which stays part of it: from "ab\x03cd" the caller gets
    // "ab\x03" and "cd" stays buffered.
    const std::size_t end = buffer_.find('\x03', scanned);
    if (end != std::string::npos) {
      std::string frame = buffer_.substr(0, end + 1);
      buffer_.erase(0, end + 1);
      return frame;
    }
    // Bytes already searched are skipped next time. On a timeout the partial frame stays in the
    // buffer for a later call.
    scanned = buffer_.size();
    if (!fill(deadline)) return std::nullopt;
  }
}

std::optional<qv::QVMsgPtr> WireClient::next(std::chrono::milliseconds limit) {
  const auto frame = next_frame(limit);
  if (!frame) return std::nullopt;
  return qv::QVMsg::parse(*frame);
}

std::string WireClient::read_bytes(std::size_t count, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (buffer_.size() < count && fill(deadline)) {
  }
  std::string bytes = buffer_.substr(0, count);
  // A short result is consumed too, so a retry does not see those bytes again.
  buffer_.erase(0, bytes.size());
  return bytes;
}

bool WireClient::wait_closed(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (fill(deadline)) buffer_.clear();
  // fill() also returns false at the deadline, so only ended_ tells a close from a timeout.
  return ended_;
}

std::string ack_reason(const qv::QVMsg& msg) {
  // The reason is read from the first field of the first record; without one the result is an
  // empty string.
  if (msg.records().empty() || msg.records().front().empty()) return {};
  return qv::field_value_to_string(msg.records().front().fields().front().value());
}

}  // namespace qv::testing
