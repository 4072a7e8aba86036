// The frame parser (MsgParser::parse) and QVMsg::parse with its failure reports.
#include "lib_qv_protocol/wire/msg_parser.h"

#include <cstdio>
#include <string>

#include <log4cplus/loggingmacros.h>

#include "lib_qv_protocol/base/protocol_loggers.h"
#include "lib_qv_protocol/wire/msg_field_factory.h"
#include "lib_qv_protocol/wire/msg_type_table.h"

namespace qv {
namespace {

// One pass over the frame; no byte is read past its end. Value bytes exclude
// every marker, so no value is ever scanned twice.
class FrameReader {
 public:
  FrameReader(std::string_view frame, ParseFailure* failure) : frame_(frame), failure_(failure) {}
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The message the frame holds, or an empty pointer.
  QVMsgPtr read() {
    int type = 0;
    if (!expect(frame_start, "missing start byte") || !take_byte(type, "missing type byte")) {
      return nullptr;
    }
    // The message of the type's class is made at once and filled in place;
    // the header it was made with (a control message's placeholder code)
    // gives way to the parsed one.
    QVMsgPtr msg = make_msg_for_type(type);
    msg->header().fields().clear();
    // Returned as it is: a conditional expression would copy the pointer
    // (an atomic count up and down for every frame).
    if (!read_content(*msg)) return nullptr;
    return msg;
  }

 private:
  bool read_content(QVMsg& msg) {
    const MsgFieldFactory& factory = MsgFieldFactory::instance();
    if (!read_fields(factory, header_field_mark, /*allow_empty=*/false, /*room=*/4,
                     msg.header())) {
      return false;
    }
    // The first record has room for a quote's dozen fields; each later one
    // for as many as the record before it had (a snapshot's records are
    // alike), so a message of short records holds short blocks.
    std::size_t room = 16;
    while (at(record_mark)) {
      ++pos_;
      int kind_char = 0;
      if (!take_byte(kind_char, "missing record kind")) return false;
      if (kind_char < '0' || kind_char > '2') return fail(pos_ - 1, "bad record kind");
      if (!at(record_field_mark)) return fail(pos_, "record without fields");
      QVMsg::Record& record = msg.add_record(kind_char - '0');
      if (!read_fields(factory, record_field_mark, /*allow_empty=*/true, room, record)) {
        return false;
      }
      room = record.size();
    }
    if (!expect(frame_end, "missing end byte")) return false;
    if (pos_ != frame_.size()) return fail(pos_, "bytes after end byte");
    return true;
  }

  // The fields that follow, each after a `mark` byte, into `record`: each
  // read in place at the end of the record's block, which starts with
  // `room` fields and grows as a vector does. The position stays in a
  // register. A refused frame's fields go with its message.
  bool read_fields(const MsgFieldFactory& factory, unsigned char mark, bool allow_empty,
                   std::size_t room, QVMsg::Record& record) {
    QVMsg::Record::Fields& fields = record.fields();
    if (fields.capacity() < room) fields.reserve(room);
    const char* const data = frame_.data();
    const std::size_t size = frame_.size();
    std::size_t pos = pos_;
    bool ok = true;
    while (pos < size && static_cast<unsigned char>(data[pos]) == mark) {
      if (++pos >= size) {
        ok = fail(pos, "missing field id");
        break;
      }
      const int id = static_cast<unsigned char>(data[pos++]);
      // The field finds the end of its value while it reads it.
      std::size_t length = 0;
      fields.emplace_back(factory.wire(id), std::string_view(data + pos, size - pos), length);
      pos += length;
      if (!allow_empty && length == 0) {
        ok = fail(pos, "empty header field value");
        break;
      }
    }
    pos_ = pos;
    return ok;
  }

  bool at(unsigned char byte) const {
    return pos_ < frame_.size() && static_cast<unsigned char>(frame_[pos_]) == byte;
  }

  bool expect(unsigned char byte, const char* reason) {
    if (!at(byte)) return fail(pos_, reason);
    ++pos_;
    return true;
  }

  bool take_byte(int& byte, const char* reason) {
    if (pos_ >= frame_.size()) return fail(pos_, reason);
    byte = static_cast<unsigned char>(frame_[pos_++]);
    return true;
  }

  bool fail(std::size_t offset, const char* reason) {
    if (failure_ != nullptr) {
      failure_->offset = offset;
      failure_->reason = reason;
    }
    return false;
  }

  std::string_view frame_;
  ParseFailure* failure_;
  std::size_t pos_ = 0;
};

// What a failure report says about a frame: its type byte and length, never
// its bytes, which may hold credentials.
std::string describe_frame(std::string_view frame, const ParseFailure& failure) {
  std::string text = "type ";
  const bool has_type = frame.size() >= 2 && static_cast<unsigned char>(frame[0]) == frame_start;
  text += has_type ? std::to_string(static_cast<unsigned char>(frame[1])) : "none";
  text += ", length " + std::to_string(frame.size());
  text += ", at " + std::to_string(failure.offset) + ": " + failure.reason;
  return text;
}

}  // namespace

QVMsgPtr MsgParser::parse(std::string_view frame, ParseFailure* failure) {
  return FrameReader(frame, failure).read();
}

QVMsgPtr QVMsg::parse(std::string_view frame) {
  if (frame.empty()) return nullptr;
  ParseFailure failure;
  QVMsgPtr msg = MsgParser::parse(frame, &failure);
  if (!msg) {
    const std::string description = describe_frame(frame, failure);
    std::fprintf(stderr, "QVMsg parse fail. %s\n", description.c_str());
    LOG4CPLUS_WARN(log::protocol(), "parse fail. " << description);
  }
  return msg;
}

}  // namespace qv
