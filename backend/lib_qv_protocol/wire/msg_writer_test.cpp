/*
 * Pins down the bytes QVMsg::write produces. Small helpers build one message of each kind through
 * the public setters, and the results are compared with frames worked out by hand. Further tests
 * cover what the writer leaves out, that it appends to its output and restores it when it throws,
 * and that frames larger than its internal block equal the plain concatenation of their fields.
 * The last one also parses the frame back.
 */
#include <gtest/gtest.h>

#include <limits>

#include <boost/numeric/conversion/converter_policies.hpp>

#include "lib_qv_protocol/wire/qv_msg.h"
#include "lib_qv_protocol/wire/wire_test_support.h"

namespace qv {
namespace {

using testing::bytes;
using testing::hex;

std::string written(const QVMsg& msg) {
  std::string out;
  QVMsg::write(msg, out);
  return out;
}

// The order of the setters is part of the expected frames: set appends a field that is not there
// yet, so the header comes out as 9, 14, 201. set_content creates the kind-0 record itself.
template <class Msg>
QVMsgPtr query(int market, int domain, long long id, const std::string& statement) {
  auto msg = std::make_shared<Msg>();
  msg->set_market(market);
  msg->set_domain(domain);
  msg->set_query_id(id);
  msg->set_content(statement);
  return msg;
}

// Uses add_record directly, as the code in field 30 has no accessor on the message; an empty code
// still yields a record field.
QVMsgPtr data(bool first, bool last, const std::string& code) {
  auto msg = std::make_shared<QVDataMsg>(first, last);
  msg->set_query_id(5);
  msg->add_record(0).add(30, code);
  return msg;
}

QVMsgPtr ack_no(const std::string& reason) {
  auto msg = std::make_shared<QVAckNoMsg>();
  msg->set_query_id(5);
  msg->set_text(reason);
  return msg;
}

QVMsgPtr control(int code, const std::string& text) {
  auto msg = std::make_shared<QVControlMsg>(code);
  msg->set_text(text);
  return msg;
}

// Frames worked out by hand. Text bytes are the plain bytes XOR 0x10:
// "<Q/>" is 2C 41 3F 2E, "A" is 51, "no" is 7E 7F, "bye" is 72 69 75.
TEST(MsgWriter, WritesEachMessageTypeByteForByte) {
  // Numbers are base-100 digits plus 12: 100 is 1 and 0, hence 0x0D 0x0C, and 2046 is 20 and 46,
  // hence 0x20 0x3A. For the unknown type 0x163 only the low byte 0x63 is written.
  const std::pair<QVMsgPtr, std::string> cases[] = {
      {query<QVSelectMsg>(2046, 0, 5, "<Q/>"),
       bytes({0x02, 0x17, 0x05, 0x09, 0x20, 0x3A, 0x05, 0x0E, 0x0C, 0x05, 0xC9,
              0x11, 0x04, 0x30, 0x01, 0xC8, 0x2C, 0x41, 0x3F, 0x2E, 0x03})},
      {query<QVSubscribeMsg>(0, 7, 17, "<Q/>"),
       bytes({0x02, 0x14, 0x05, 0x09, 0x0C, 0x05, 0x0E, 0x13, 0x05, 0xC9,
              0x1D, 0x04, 0x30, 0x01, 0xC8, 0x2C, 0x41, 0x3F, 0x2E, 0x03})},
      {query<QVUnsubscribeMsg>(2, 7, 18, "<Q/>"),
       bytes({0x02, 0x15, 0x05, 0x09, 0x0E, 0x05, 0x0E, 0x13, 0x05, 0xC9,
              0x1E, 0x04, 0x30, 0x01, 0xC8, 0x2C, 0x41, 0x3F, 0x2E, 0x03})},
      {query<QVUpdateMsg>(16, 11, 100, "<Q/>"),
       bytes({0x02, 0x18, 0x05, 0x09, 0x1C, 0x05, 0x0E, 0x17, 0x05, 0xC9, 0x0D,
              0x0C, 0x04, 0x30, 0x01, 0xC8, 0x2C, 0x41, 0x3F, 0x2E, 0x03})},
      {data(true, false, "A"),
       bytes({0x02, 0x0B, 0x05, 0xC9, 0x11, 0x04, 0x30, 0x01, 0x1E, 0x51, 0x03})},
      {data(false, true, "A"),
       bytes({0x02, 0x0C, 0x05, 0xC9, 0x11, 0x04, 0x30, 0x01, 0x1E, 0x51, 0x03})},
      {data(false, false, "A"),
       bytes({0x02, 0x0D, 0x05, 0xC9, 0x11, 0x04, 0x30, 0x01, 0x1E, 0x51, 0x03})},
      {data(true, true, ""), bytes({0x02, 0x0E, 0x05, 0xC9, 0x11, 0x04, 0x30, 0x01, 0x1E, 0x03})},
      {std::make_shared<QVAckYesMsg>(), bytes({0x02, 0x28, 0x03})},
      {ack_no("no"),
       bytes({0x02, 0x29, 0x05, 0xC9, 0x11, 0x04, 0x30, 0x01, 0x0B, 0x7E, 0x7F, 0x03})},
      {control(1, "bye"),
       bytes({0x02, 0x2A, 0x05, 0x0A, 0x0D, 0x04, 0x30, 0x01, 0x0B, 0x72, 0x69, 0x75, 0x03})},
      {std::make_shared<QVUnknownMsg>(MessageType{0x163}), bytes({0x02, 0x63, 0x03})},
  };
  for (const auto& [msg, frame] : cases) {
    SCOPED_TRACE(msg->type());
    // Comparing hex text keeps a mismatch readable, since the frames hold control bytes.
    EXPECT_EQ(hex(written(*msg)), hex(frame));
  }
}

TEST(MsgWriter, WritesRecordKindsAndFieldClasses) {
  QVDataMsg msg(true, true);
  // 1.5 is written as 15000, digits 1, 50, 0. The time stamp becomes seven bytes, each part plus
  // 12: 20, 20, 1, 5, 9, 3, 7 give 20 20 0D 11 15 0F 13.
  msg.add_record(1).add(41, 1.5).add(18, std::string("2020-1-5 9:3:7"));
  msg.add_record(2).add(0x1FF, 3LL);  // unknown id: only the low byte, no value
  EXPECT_EQ(hex(written(msg)),
            hex(bytes({0x02, 0x0E, 0x04, 0x31, 0x01, 0x29, 0x0D, 0x3E, 0x0C, 0x01, 0x12, 0x20,
                       0x20, 0x0D, 0x11, 0x15, 0x0F, 0x13, 0x04, 0x32, 0x01, 0xFF, 0x03})));
}

TEST(MsgWriter, LeavesOutWhatNoFrameCanCarry) {
  // An empty header value or a record without fields would make the whole
  // frame unreadable for the peer.
  QVAckYesMsg msg;
  // Id 115 is unknown and has no text, and the next field is an empty text. put_field drops both
  // before advancing, so the query id set after them follows the type byte directly.
  msg.header().add(115, 1LL);
  msg.header().add(11, std::string());
  msg.set_query_id(5);
  msg.add_record(0);
  EXPECT_EQ(hex(written(msg)), hex(bytes({0x02, 0x28, 0x05, 0xC9, 0x11, 0x03})));
}

TEST(MsgWriter, AppendsToTheOutput) {
  std::string out = "x";
  QVMsg::write(QVAckYesMsg(), out);
  QVMsg::write(QVAckNoMsg(), out);
  EXPECT_EQ(hex(out), hex(bytes({'x', 0x02, 0x28, 0x03, 0x02, 0x29, 0x03})));
}

// Both failures surface in write, not when the field is added. The output starts non-empty so that
// the check tells restoring the old length from clearing the string.
TEST(MsgWriter, RefusesWhatCannotBeWrittenAndLeavesTheOutput) {
  QVDataMsg bad_kind(true, true);
  // A valid record comes first, so the refusal happens when part of the frame is already
  // collected.
  bad_kind.add_record(0).add(42, 1LL);
  bad_kind.add_record(3).add(42, 1LL);
  QVDataMsg too_big(true, true);
  // The largest double cannot be converted to the integer that goes on the wire, so the numeric
  // conversion throws.
  too_big.add_record(0).add(42, std::numeric_limits<double>::max());

  std::string out = "kept";
  EXPECT_THROW(QVMsg::write(bad_kind, out), QVMsg::MalformatedMsg);
  EXPECT_EQ(out, "kept");
  EXPECT_THROW(QVMsg::write(too_big, out), boost::numeric::positive_overflow);
  EXPECT_EQ(out, "kept");
}

// The writer gathers the frame in blocks; a field never splits or moves
// where a block ends, and a text longer than a block goes out whole. The
// frame is the plain concatenation of every field's mark, id and text.
TEST(MsgWriter, FieldsAcrossBlockEndsComeOutInOrder) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  QVDataMsg msg(true, true);
  msg.set_query_id(77);
  std::string expected = bytes({0x02, MT_DATA_ONLY});
  // The expected bytes use each field's own to_text, so this test judges framing, order and block
  // handling, not the encoding of values.
  for (const RecordField& field : msg.header()) {
    expected += bytes({0x05, static_cast<unsigned>(field.id())}) + field.to_text();
  }
  for (int i = 0; i < 120; ++i) {
    // Texts of 0 to a few thousand bytes, each byte escaped in some.
    std::string text;
    // The length grows by 37 and wraps at 3000: 37 for i=1, 2997 for i=81, 34 for i=82. From i=28
    // (1036 bytes) a text alone exceeds the 1024-byte block and takes the path straight into the
    // string. The shifted start puts different bytes at the block ends.
    for (int k = 0; k < (i * 37) % 3000; ++k) text += every_byte[(i + k) % 256];
    QVMsg::Record& record = msg.add_record(i % 3);
    // The small fields around the text, with numbers from -60 to 59, show that block writing
    // resumes properly after a long one.
    record.add(42, static_cast<long long>(i) - 60).add(31, text).add(18, std::string("20240601093005"));
    expected += bytes({0x04, static_cast<unsigned>('0' + i % 3)});
    for (const RecordField& field : record) {
      expected += bytes({0x01, static_cast<unsigned>(field.id())}) + field.to_text();
    }
  }
  expected += bytes({0x03});
  const std::string frame = written(msg);
  ASSERT_EQ(frame.size(), expected.size());
  // EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print two very large binary
  // strings.
  EXPECT_TRUE(frame == expected);
  const QVMsgPtr back = QVMsg::parse(frame);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->records().size(), msg.records().size());
  for (std::size_t i = 0; i < msg.records().size(); ++i) {
    EXPECT_EQ(back->records()[i].get(31), msg.records()[i].get(31)) << "record " << i;
  }
}

}  // namespace
}  // namespace qv
