// The trade hub's wire format: frames in both directions and the tag=value
// text of a message body.
//
// An outgoing frame is 0x03, the message type, 0x05, the body, 0x08, "-1",
// 0x04. An incoming frame has the same shape but may carry several records,
// each closed by 0x08. There is no length, checksum or escaping, so a body
// must never hold one of the four framing bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trading {

inline constexpr char kFrameStart = 0x03;
inline constexpr char kFrameEnd = 0x04;
inline constexpr char kTypeSeparator = 0x05;
inline constexpr char kRecordEnd = 0x08;

// One tag=value pair of a record, and the pairs of one record in their order
// (a tag may come more than once).
struct TradeField {
  std::string tag;
  std::string value;
  bool operator==(const TradeField&) const = default;
};
using TradeFieldList = std::vector<TradeField>;

// True when the text holds none of the framing bytes, so it may stand in a frame.
bool is_frame_safe(std::string_view text);

// The frame of one record: 0x03 type 0x05 body 0x08 "-1" 0x04. The body goes in
// as it is; callers check it with is_frame_safe (TradeBodyWriter does).
std::string build_trade_frame(std::string_view type, std::string_view body);
// A frame of several records, as the hub sends them.
std::string build_trade_frame(std::string_view type, const std::vector<std::string>& records);

// A frame cut into its type and its records (views into the frame's bytes).
struct TradeFrame {
  std::string_view type;
  std::vector<std::string_view> records;
};

// Unframes one frame that ends with its 0x04: drops the first byte and the
// last three, takes the type before the first 0x05 (the whole rest when there
// is none, which is then also the body) and cuts the body at each 0x08;
// empty records are skipped, text after the last 0x08 is ignored. Nothing for
// an empty frame.
std::optional<TradeFrame> unframe_trade_frame(std::string_view frame);

// The logon reply is read as one record: the first byte and the last four
// dropped, the text after the first 0x05. Nothing for an empty frame.
std::optional<std::string_view> unframe_logon_reply(std::string_view frame);

// Calls visit(tag, value) for each pair of a record. A pair is a tag of one or
// more characters other than "=" (so it may hold "|"), "=", and a value of
// characters other than "|"; pairs are joined by "|". Reading stops at the
// first stretch of text that is no pair. Returns the number of pairs visited.
template <class Visit>
std::size_t for_each_trade_field(std::string_view record, Visit&& visit) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < record.size()) {
    const std::size_t equals = record.find('=', at);
    if (equals == std::string_view::npos || equals == at) break;
    const std::size_t bar = record.find('|', equals + 1);
    const std::size_t value_end = bar == std::string_view::npos ? record.size() : bar;
    visit(record.substr(at, equals - at), record.substr(equals + 1, value_end - equals - 1));
    ++count;
    if (bar == std::string_view::npos) break;
    at = bar + 1;
  }
  return count;
}

// The pairs of one record (see for_each_trade_field); never fails.
TradeFieldList parse_trade_body(std::string_view record);

// The value of the first pair with this tag, or nothing.
const std::string* find_trade_field(const TradeFieldList& fields, std::string_view tag);

// Writes a body as tag=value pairs joined by "|". A value that holds "|" or a
// framing byte (which would add tags of its own or break the frame) makes the
// body unusable: ok() turns false and error() names the tag.
class TradeBodyWriter {
 public:
  TradeBodyWriter& add(std::string_view tag, std::string_view value);
  const std::string& text() const { return text_; }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string text_;
  std::string error_;
};

// Cuts frames out of a byte stream: bytes go in as they arrive, and every
// frame up to and including its 0x04 comes out in order. Each byte is scanned
// once. A frame longer than `limit`, or as many bytes without a frame end,
// is overflow(): nothing more comes out.
class TradeFrameSplitter {
 public:
  explicit TradeFrameSplitter(std::size_t limit) : limit_(limit) {}

  void append(std::string_view bytes);
  // The next whole frame (valid until the next append or next_frame), or nothing.
  std::optional<std::string_view> next_frame();
  bool overflow() const { return overflowed_ || buffer_.size() - start_ > limit_; }
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;    // first byte not yet handed out
  std::size_t scanned_ = 0;  // bytes from start_ already known to hold no 0x04
  std::size_t limit_;
  bool overflowed_ = false;
};

// The client order id of a new order: a fresh random UUID as 36 upper-case
// characters (8-4-4-4-12 hexadecimal digits); the empty text when none can be made.
std::string make_client_order_id();

// The exchange code written into tag "207": "XKLS" for market 5 (the Bursa
// derivatives market), else empty.
std::string exchange_code_for_market(int market_id);

}  // namespace trading
