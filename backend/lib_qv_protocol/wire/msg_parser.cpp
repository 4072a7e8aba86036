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
  FrameReader(std::string_view frame, ParseFailure* failure)
      : frame_(frame), failure_(failure), scratch_(thread_scratch()) {
    scratch_.clear();
  }
  // What a refused frame left in the scratch list goes now, not with the
  // thread's next parse.
  ~FrameReader() { scratch_.clear(); }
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
    return read_content(*msg) ? msg : nullptr;
  }

 private:
  bool read_content(QVMsg& msg) {
    const MsgFieldFactory& factory = MsgFieldFactory::instance();
    while (at(header_field_mark)) {
      ++pos_;
      if (!read_field(factory, /*allow_empty=*/false)) return false;
    }
    move_scratch_into(msg.header());
    while (at(record_mark)) {
      ++pos_;
      int kind_char = 0;
      if (!take_byte(kind_char, "missing record kind")) return false;
      if (kind_char < '0' || kind_char > '2') return fail(pos_ - 1, "bad record kind");
      if (!at(record_field_mark)) return fail(pos_, "record without fields");
      while (at(record_field_mark)) {
        ++pos_;
        if (!read_field(factory, /*allow_empty=*/true)) return false;
      }
      move_scratch_into(msg.add_record(kind_char - '0'));
    }
    if (!expect(frame_end, "missing end byte")) return false;
    if (pos_ != frame_.size()) return fail(pos_, "bytes after end byte");
    return true;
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

  bool read_field(const MsgFieldFactory& factory, bool allow_empty) {
    int id = 0;
    if (!take_byte(id, "missing field id")) return false;
    // The field finds the end of its value while it reads it.
    std::size_t length = 0;
    MsgFieldPtr field = factory.read(id, frame_.substr(pos_), length);
    pos_ += length;
    if (!allow_empty && length == 0) return fail(pos_, "empty header field value");
    scratch_.push_back(std::move(field));
    return true;
  }

  // Fields are collected in one scratch list, so that each record allocates
  // its field list once, at its final size. The list is the thread's, kept
  // with its capacity, so a parse allocates none for it.
  static QVMsg::Record::Fields& thread_scratch() {
    thread_local QVMsg::Record::Fields scratch;
    return scratch;
  }

  void move_scratch_into(QVMsg::Record& record) {
    record.fields().assign(std::make_move_iterator(scratch_.begin()),
                           std::make_move_iterator(scratch_.end()));
    scratch_.clear();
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
  QVMsg::Record::Fields& scratch_;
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
