/*
 * Builds and takes apart the frames exchanged with the trade hub. A frame is a start byte, the
 * type, a separator, records that each close with an end byte, the tail "-1" and a final byte; a
 * record is a row of tag=value fields with '|' between them. For sending, TradeBodyWriter makes
 * the record and build_trade_frame wraps it. For receiving, TradeFrameSplitter cuts the byte
 * stream at the final byte, the unframe functions strip the wrapping and parse_trade_body splits a
 * record into fields.
 */
#include "qv_orbisk/trading/trade_wire.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace trading {

namespace {

constexpr std::string_view kFrameTail = "-1";

// The length of the frame around `body_size` bytes of records.
std::size_t frame_size(std::string_view type, std::size_t body_size) {
  return 1 + type.size() + 1 + body_size + kFrameTail.size() + 1;
}

}  // namespace

// '|' is not among these characters, since it belongs inside a record; TradeBodyWriter::add tests
// for it separately.
bool is_frame_safe(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    return c == kFrameStart || c == kFrameEnd || c == kTypeSeparator || c == kRecordEnd;
  });
}

std::string build_trade_frame(std::string_view type, std::string_view body) {
  std::string frame;
  // The extra byte is the record end. Type "D" with an 8-byte body takes 1 + 1 + 1 + 9 + 2 + 1 =
  // 15 bytes.
  frame.reserve(frame_size(type, body.size() + 1));
  frame += kFrameStart;
  frame += type;
  frame += kTypeSeparator;
  frame += body;
  frame += kRecordEnd;
  frame += kFrameTail;
  frame += kFrameEnd;
  return frame;
}

std::string build_trade_frame(std::string_view type, const std::vector<std::string>& records) {
  std::size_t body_size = 0;
  for (const auto& record : records) body_size += record.size() + 1;
  std::string frame;
  frame.reserve(frame_size(type, body_size));
  frame += kFrameStart;
  frame += type;
  frame += kTypeSeparator;
  for (const auto& record : records) {
    frame += record;
    frame += kRecordEnd;
  }
  frame += kFrameTail;
  frame += kFrameEnd;
  return frame;
}

std::optional<TradeFrame> unframe_trade_frame(std::string_view frame) {
  if (frame.empty()) return std::nullopt;
  // The start byte and the tail ("-1" and 0x04) are dropped unread; a frame too
  // short for a tail loses only its first byte.
  std::string_view inner = frame.size() >= 4 ? frame.substr(1, frame.size() - 4) : frame.substr(1);
  TradeFrame result;
  std::string_view body = inner;
  if (const auto separator = inner.find(kTypeSeparator); separator != std::string_view::npos) {
    result.type = inner.substr(0, separator);
    body = inner.substr(separator + 1);
  } else {
    result.type = inner;
  }
  // Only text closed by a record end becomes a record; empty records are skipped and a rest
  // without an end byte is dropped.
  std::size_t at = 0;
  for (std::size_t end = body.find(kRecordEnd); end != std::string_view::npos;
       end = body.find(kRecordEnd, at)) {
    if (end > at) result.records.push_back(body.substr(at, end - at));
    at = end + 1;
  }
  return result;
}

std::optional<std::string_view> unframe_logon_reply(std::string_view frame) {
  if (frame.empty()) return std::nullopt;
  // Drops one byte more at the end than unframe_trade_frame, so the last record end goes as well
  // and the body comes back as one piece.
  std::string_view inner = frame.size() >= 5 ? frame.substr(1, frame.size() - 5) : frame.substr(1);
  if (const auto separator = inner.find(kTypeSeparator); separator != std::string_view::npos) {
    return inner.substr(separator + 1);
  }
  return inner;
}

TradeFieldList parse_trade_body(std::string_view record) {
  TradeFieldList fields;
  for_each_trade_field(record, [&fields](std::string_view tag, std::string_view value) {
    fields.push_back({std::string(tag), std::string(value)});
  });
  return fields;
}

// The first field with the tag wins. The pointer leads into the list, so it is good only while the
// list lives unchanged.
const std::string* find_trade_field(const TradeFieldList& fields, std::string_view tag) {
  for (const auto& field : fields) {
    if (field.tag == tag) return &field.value;
  }
  return nullptr;
}

TradeBodyWriter& TradeBodyWriter::add(std::string_view tag, std::string_view value) {
  // Only the first error is kept. The value is still appended, so error_, not the text, tells
  // whether the body can be sent.
  if (error_.empty() && (value.find('|') != std::string_view::npos || !is_frame_safe(value))) {
    error_ = "The value of tag " + std::string(tag) +
             " holds a character that the trade hub cannot carry";
  }
  if (!text_.empty()) text_ += '|';
  text_ += tag;
  text_ += '=';
  text_ += value;
  return *this;
}

void TradeFrameSplitter::append(std::string_view bytes) {
  // Handed-out frames are dropped before the buffer grows, so the buffer holds
  // at most one unfinished frame and the bytes of one read.
  if (start_ > 0) {
    // This moves the buffer's bytes, so views from next_frame must be used up before the next
    // append.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string_view> TradeFrameSplitter::next_frame() {
  if (overflowed_) return std::nullopt;
  // scanned_ counts the bytes already searched in vain, so a frame that arrives in many reads is
  // not searched from its start each time.
  const char* from = buffer_.data() + start_ + scanned_;
  const std::size_t left = buffer_.size() - start_ - scanned_;
  const void* end = left > 0 ? std::memchr(from, kFrameEnd, left) : nullptr;
  if (end == nullptr) {
    scanned_ = buffer_.size() - start_;
    return std::nullopt;
  }
  const std::size_t length = static_cast<const char*>(end) - (buffer_.data() + start_) + 1;
  if (length > limit_) {
    // The flag makes later calls return nothing too, even if more complete frames are waiting in
    // the buffer.
    overflowed_ = true;
    return std::nullopt;
  }
  std::string_view frame(buffer_.data() + start_, length);
  start_ += length;
  scanned_ = 0;
  return frame;
}

std::string make_client_order_id() {
  try {
    // One generator per thread: it is costly to seed and not thread-safe.
    thread_local boost::uuids::random_generator generator;
    std::string text = boost::uuids::to_string(generator());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
  } catch (const std::exception&) {
    // A failure of the generator comes back as an empty identifier instead of an exception.
    return {};
  }
}

std::string exchange_code_for_market(int market_id) {
  constexpr int kBursaDerivatives = 5;
  return market_id == kBursaDerivatives ? "XKLS" : "";
}

}  // namespace trading
