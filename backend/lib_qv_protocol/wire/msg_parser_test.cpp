/*
 * Exercises the frame parser in both directions: frames spelled out byte by byte must give the
 * expected message or refusal, and messages filled with random content must come back unchanged
 * through QVMsg::write and QVMsg::parse. The table tests call MsgParser::parse, the refusals
 * passing a ParseFailure to see where and why it stopped; others go through QVMsg::parse, which
 * also reports failures to stderr and a logger. RandomContent supplies the values for the round
 * trips and expect_same_record compares the results field by field. Its generator has a fixed seed
 * in each test, so changing the order or number of draws changes the content that follows.
 */
#include "lib_qv_protocol/wire/msg_parser.h"

#include <gtest/gtest.h>

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <random>
#include <thread>
#include <typeinfo>

#include "lib_qv_protocol/wire/field_codec.h"
#include "lib_qv_protocol/wire/msg_field_factory.h"
#include "lib_qv_protocol/wire/msg_type_table.h"
#include "lib_qv_protocol/wire/wire_test_support.h"

namespace qv {
namespace {

using testing::bytes;
using testing::hex;

// Numbers travel as base-100 digits, each raised by 12. Market 0x20 0x3A is 32-12=20 and 58-12=46,
// so 2046; the domain byte 0x0C is 0 and the query id byte 0x11 is 5.
TEST(MsgParser, ReadsAHandWrittenSelect) {
  // "<Q/>" masked is 2C 41 3F 2E.
  QVMsgPtr msg =
      QVMsg::parse(bytes({0x02, 0x17, 0x05, 0x09, 0x20, 0x3A, 0x05, 0x0E, 0x0C, 0x05, 0xC9,
                          0x11, 0x04, 0x30, 0x01, 0xC8, 0x2C, 0x41, 0x3F, 0x2E, 0x03}));
  // A failed parse gives an empty pointer, so the test has to stop here before typeid dereferences
  // it.
  ASSERT_TRUE(msg);
  ASSERT_EQ(typeid(*msg), typeid(QVSelectMsg));
  EXPECT_EQ(msg->get_market(), ALL_MARKETS);
  EXPECT_EQ(msg->get_domain(), 0);
  EXPECT_EQ(msg->get_query_id(), 5);
  EXPECT_EQ(msg->get_content(), "<Q/>");
  EXPECT_EQ(msg->records()[0].kind(), 0);
}

// The price 0x0D 0x3E 0x0C holds the base-100 digits 1, 50 and 0, which is 15000; with four
// decimal places that is 1.5. Type byte 0x0E is 14, the single reply that is both first and last.
TEST(MsgParser, ReadsAFinalDataReplyWithAPrice) {
  QVMsgPtr msg = QVMsg::parse(
      bytes({0x02, 0x0E, 0x05, 0xC9, 0x11, 0x04, 0x31, 0x01, 0x29, 0x0D, 0x3E, 0x0C, 0x03}));
  ASSERT_TRUE(msg);
  auto* reply = dynamic_cast<QVDataMsg*>(msg.get());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->type(), MT_DATA_ONLY);
  EXPECT_TRUE(reply->is_first());
  EXPECT_TRUE(reply->is_last());
  EXPECT_EQ(reply->get_query_id(), 5);
  ASSERT_EQ(reply->records().size(), 1u);
  EXPECT_EQ(reply->records()[0].kind(), 1);
  EXPECT_EQ(std::get<double>(reply->records()[0].get(41)), 1.5);
}

// The creator in the type table makes a control message with code 2048 already in its header. Had
// the parser appended to that header instead of replacing it, there would be two fields with id 10
// and get_code would return the first, 2048.
TEST(MsgParser, ReadsControlMessagesWithTheirOwnCode) {
  QVMsgPtr msg = QVMsg::parse(
      bytes({0x02, 0x2A, 0x05, 0x0A, 0x0D, 0x04, 0x30, 0x01, 0x0B, 0x72, 0x69, 0x75, 0x03}));
  // dynamic_cast of a null pointer yields null, so the next check catches a refused frame as well
  // as a wrong class.
  auto* control = dynamic_cast<QVControlMsg*>(msg.get());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->header().size(), 1u);  // the placeholder code is gone
  EXPECT_EQ(control->get_code(), 1);
  EXPECT_EQ(control->get_text(), "bye");
}

// Marker bytes are special only where the grammar expects a mark. Directly after 0x02 or after a
// field mark any byte is taken as type or id, so in 02 03 03 the first 0x03 is the type and the
// second ends the frame.
TEST(MsgParser, AcceptsTheFramesTheGrammarAllows) {
  struct Case {
    const char* what;
    std::string frame;
    int type;
    std::size_t header_fields;
    std::size_t records;
  };
  // The numbers after each frame are the expected type, header field count and record count. An
  // empty value is accepted in a record field, while the same thing in the header is refused (see
  // the malformed cases below).
  const Case cases[] = {
      {"bare ack", bytes({0x02, 0x28, 0x03}), 40, 0, 0},
      {"unknown type keeps content",
       bytes({0x02, 0x63, 0x05, 0xC9, 0x11, 0x04, 0x32, 0x01, 0x0B, 0x51, 0x03}), 99, 1, 1},
      {"empty record field value", bytes({0x02, 0x0E, 0x04, 0x30, 0x01, 0x0B, 0x03}), 14, 0, 1},
      {"marker byte as field id", bytes({0x02, 0x0E, 0x04, 0x30, 0x01, 0x03, 0x03}), 14, 0, 1},
      {"marker byte as type", bytes({0x02, 0x03, 0x03}), 3, 0, 0},
      {"several records and fields",
       bytes({0x02, 0x0D, 0x05, 0xC9, 0x11, 0x05, 0x09, 0x0C, 0x04, 0x30, 0x01, 0x1E, 0x51,
              0x01, 0x29, 0x0C, 0x04, 0x31, 0x01, 0x1E, 0x04, 0x32, 0x01, 0x1E, 0x51, 0x03}),
       13, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QVMsgPtr msg = MsgParser::parse(c.frame);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->type(), c.type);
    EXPECT_EQ(msg->header().size(), c.header_fields);
    EXPECT_EQ(msg->records().size(), c.records);
  }
}

// Id 0x73 (115) has no wire class. The field still takes its place in the record, but its value
// bytes are dropped and it reads as integer 0.
TEST(MsgParser, UnknownFieldIdsBecomeFieldsWithoutValue) {
  QVMsgPtr msg = QVMsg::parse(bytes({0x02, 0x0E, 0x04, 0x30, 0x01, 0x73, 0x15, 0x16, 0x03}));
  ASSERT_TRUE(msg);
  const RecordField& field = msg->records()[0].fields().at(0);
  EXPECT_EQ(field.id(), unknown_field_id);
  EXPECT_EQ(std::get<long long>(field.value()), 0);
}

// Each case breaks one rule of the grammar, mostly in an otherwise valid ack frame (type 0x28), so
// a refusal can be traced to that rule.
TEST(MsgParser, RefusesMalformedAndTruncatedFrames) {
  const std::pair<const char*, std::string> cases[] = {
      {"start only", bytes({0x02})},
      {"no start byte", bytes({0x28, 0x03})},
      {"no end byte", bytes({0x02, 0x28})},
      {"bytes after the end", bytes({0x02, 0x28, 0x03, 0x03})},
      {"second frame after the end", bytes({0x02, 0x28, 0x03, 0x02, 0x28, 0x03})},
      {"empty header value", bytes({0x02, 0x28, 0x05, 0xC9, 0x03})},
      {"header field without id", bytes({0x02, 0x28, 0x05})},
      {"header value cut off", bytes({0x02, 0x28, 0x05, 0xC9, 0x11})},
      {"record kind 3", bytes({0x02, 0x28, 0x04, 0x33, 0x01, 0x0B, 0x03})},
      {"record kind missing", bytes({0x02, 0x28, 0x04})},
      {"record without fields", bytes({0x02, 0x28, 0x04, 0x30, 0x03})},
      {"record field without id", bytes({0x02, 0x28, 0x04, 0x30, 0x01})},
      {"record value cut off", bytes({0x02, 0x28, 0x04, 0x30, 0x01, 0x0B, 0x51})},
      {"header after a record",
       bytes({0x02, 0x28, 0x04, 0x30, 0x01, 0x0B, 0x51, 0x05, 0xC9, 0x11, 0x03})},
      {"stray 0x06", bytes({0x02, 0x28, 0x06, 0x03})},
      {"start byte inside", bytes({0x02, 0x28, 0x05, 0xC9, 0x11, 0x02, 0x03})},
  };
  for (const auto& [what, frame] : cases) {
    // A fresh object for each case: its reason starts as the empty text, so a non-empty one
    // afterwards proves that this call filled it in.
    ParseFailure failure;
    EXPECT_FALSE(MsgParser::parse(frame, &failure)) << what;
    EXPECT_NE(std::string(failure.reason), "") << what;
    // The offset may equal the frame size, which is the position reached when the frame ends too
    // early.
    EXPECT_LE(failure.offset, frame.size()) << what;
  }
  // An empty frame has no type byte to report, so it is checked apart, through the reporting entry
  // point.
  EXPECT_FALSE(QVMsg::parse(""));
}

// Collects the messages of one logger while it lives.
class CapturingAppender : public log4cplus::Appender {
 public:
  // log4cplus wants this call in the most derived destructor: it closes the appender through the
  // virtual close(), which no longer reaches this class once the base destructor runs.
  ~CapturingAppender() override { destructorImpl(); }
  void close() override {}
  std::vector<std::string> lines;

 protected:
  // Keeps the bare message without any layout, so the test can compare from its first character.
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    lines.push_back(event.getMessage());
  }
};

// Frames may carry credentials, so the failure report must name nothing but type and length. The
// test captures both outputs, the logger and stderr, and searches each for the password in plain
// and in wire form.
TEST(MsgParser, ReportsAFailureByTypeAndLengthOnly) {
  // A login select cut short: its bytes hold the masked password "s3cret".
  const std::string password = "s3cret";
  QVSelectMsg login;
  login.set_query_id(5);
  login.set_content("<StrVal>" + password + "</StrVal>");
  std::string frame;
  QVMsg::write(login, frame);
  // Dropping the closing 0x03 makes the frame incomplete while the whole masked password stays in
  // it.
  frame.pop_back();

  log4cplus::Logger logger = log4cplus::Logger::getInstance("qv.protocol");
  const auto level = logger.getLogLevel();
  // The level is forced to WARN so that the report reaches the appender whatever the logger was
  // set to before; the old level is put back below, since loggers are shared by the whole process.
  logger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
  // This shared pointer keeps the appender alive after removeAppender, so its lines can still be
  // read below.
  log4cplus::SharedAppenderPtr appender(new CapturingAppender);
  logger.addAppender(appender);
  ::testing::internal::CaptureStderr();
  QVMsgPtr msg = QVMsg::parse(frame);
  const std::string err = ::testing::internal::GetCapturedStderr();
  logger.removeAppender(appender);
  logger.setLogLevel(level);

  EXPECT_FALSE(msg);
  const auto& lines = static_cast<CapturingAppender&>(*appender).lines;
  ASSERT_EQ(lines.size(), 1u);
  const std::string length = std::to_string(frame.size());
  // rfind with start position 0 can match only at the beginning, which makes this a test for the
  // prefix. The length is that of the shortened frame, and 23 is the select type.
  EXPECT_EQ(lines[0].rfind("parse fail. type 23, length " + length, 0), 0u) << lines[0];
  EXPECT_EQ(err.rfind("QVMsg parse fail. type 23, length " + length, 0), 0u) << err;
  for (const std::string& text : {lines[0], err}) {
    EXPECT_EQ(text.find(password), std::string::npos);
    EXPECT_EQ(text.find(mask_text(password)), std::string::npos);
  }
}

// Random content of every wire class for the round trip.
class RandomContent {
 public:
  explicit RandomContent(unsigned seed) : rng_(seed) {}

  // Ids may repeat within a record, since add always appends; comparisons therefore go by
  // position, not by id. It is used for records only: a random empty text in the header would be
  // left out by the writer and break the round trip.
  void fill(QVMsg::Record& record, int fields) {
    static constexpr int ids[] = {9, 20, 40, 41, 50, 155, 171, 201, 11, 30, 103, 211, 18, 52};
    for (int i = 0; i < fields; ++i) {
      int id = ids[pick(std::size(ids))];
      record.add(id, value_for(id));
    }
  }

  // A value that survives its field's wire form exactly.
  FieldValue value_for(int id) {
    // A throwaway field from the factory tells which wire class the id has, so the id list needs
    // no table of value types beside it.
    MsgFieldPtr field = MsgFieldFactory::instance().create(id);
    if (auto* numeric = dynamic_cast<NumericMsgField*>(field.get())) {
      if (numeric->precision() == 0) return static_cast<long long>(rng_());
      // The scaled integer lies between -10^12 and 10^12-1, well within the 2^53 a double holds
      // exactly, so scaling the quotient back rounds to the same integer. With precision 4, 15000
      // becomes 1.5.
      long long scaled = static_cast<long long>(rng_() % 2000000000000ULL) - 1000000000000LL;
      double scale = 1;
      for (int p = 0; p < numeric->precision(); ++p) scale *= 10;
      return static_cast<double>(scaled) / scale;
    }
    if (dynamic_cast<TimeStampMsgField*>(field.get())) {
      // Fourteen digits and the terminating zero. Days stop at 28 so that the date exists in every
      // month.
      char stamp[15];
      std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u", 1970 + pick(100), 1 + pick(12),
                    1 + pick(28), pick(24), pick(60), pick(60));
      return std::string(stamp);
    }
    // 0 to 39 bytes of any value, marker bytes included, so the escaping of 0x01..0x06 is
    // exercised too.
    std::string text(pick(40), '\0');
    for (char& c : text) c = static_cast<char>(pick(256));
    return text;
  }

  // A value from 0 to n-1; n must not be zero.
  unsigned pick(std::size_t n) { return static_cast<unsigned>(rng_() % n); }

 private:
  std::mt19937_64 rng_;
};

void expect_same_record(const QVMsg::Record& a, const QVMsg::Record& b) {
  EXPECT_EQ(a.kind(), b.kind());
  // The loop indexes b by the size of a, so a difference in size has to end the comparison here.
  // ASSERT leaves only this helper, not the calling test.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a.fields()[i].id(), b.fields()[i].id());
    const FieldValue& va = a.fields()[i].value();
    const FieldValue& vb = b.fields()[i].value();
    // Doubles may differ by a few units in the last place after the decimal conversion. Other
    // values go through variant equality, which also requires the same alternative.
    if (std::holds_alternative<double>(va)) {
      EXPECT_DOUBLE_EQ(std::get<double>(va), std::get<double>(vb)) << a.fields()[i].id();
    } else {
      EXPECT_EQ(va, vb) << a.fields()[i].id();
    }
  }
}

TEST(MsgRoundTrip, EveryMessageTypeSurvivesWriterAndParser) {
  RandomContent random(20240601);
  std::size_t fields_checked = 0;
  for (int type : {11, 12, 13, 14, 20, 21, 23, 24, 40, 41, 42, 99}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " round " << round);
      QVMsgPtr original = make_msg_for_type(type);
      original->set_market(static_cast<int>(random.pick(2048)));
      original->set_domain(static_cast<int>(random.pick(102)));
      // Up to 31 random bits shifted left by 20 give ids below 2^51, so an id cut to 32 bits on
      // the way would show.
      original->set_query_id(static_cast<long long>(random.pick(1u << 31)) << 20);
      int records = static_cast<int>(random.pick(5));
      for (int r = 0; r < records; ++r) {
        random.fill(original->add_record(static_cast<int>(random.pick(3))),
                    1 + static_cast<int>(random.pick(8)));
      }
      std::string frame;
      QVMsg::write(*original, frame);
      QVMsgPtr parsed = QVMsg::parse(frame);
      ASSERT_TRUE(parsed) << hex(frame);
      EXPECT_EQ(typeid(*parsed), typeid(*original));
      EXPECT_EQ(parsed->type(), original->type());
      expect_same_record(parsed->header(), original->header());
      ASSERT_EQ(parsed->records().size(), original->records().size());
      for (std::size_t r = 0; r < parsed->records().size(); ++r) {
        expect_same_record(parsed->records()[r], original->records()[r]);
        fields_checked += parsed->records()[r].size();
      }
    }
  }
  // 240 messages with on average 2 records of 4.5 fields give about 2160 fields, so 500 leaves
  // ample room.
  EXPECT_GT(fields_checked, 500u);  // the rounds really carried content
}

TEST(MsgRoundTrip, LongRecordsAndHeadersKeepEveryFieldInOrder) {
  // Field counts around and well past the parser's batch of fields.
  RandomContent random(99);
  for (int count : {31, 32, 33, 64, 65, 200}) {
    SCOPED_TRACE(count);
    QVDataMsg original(true, true);
    // add, not set: set would keep overwriting one field. The running value shows a field that was
    // lost or moved.
    for (int i = 0; i < count; ++i) original.header().add(201, static_cast<long long>(i));
    random.fill(original.add_record(1), count);
    // A short second record shows that reading starts afresh after a long one.
    random.fill(original.add_record(0), 3);
    std::string frame;
    QVMsg::write(original, frame);
    QVMsgPtr parsed = QVMsg::parse(frame);
    ASSERT_TRUE(parsed);
    expect_same_record(parsed->header(), original.header());
    ASSERT_EQ(parsed->records().size(), 2u);
    expect_same_record(parsed->records()[0], original.records()[0]);
    expect_same_record(parsed->records()[1], original.records()[1]);
  }
}

TEST(MsgParser, RefusesAFrameCutOffAfterManyFieldsOfARecord) {
  // The fields read before the cut (more than one batch of them) are
  // released with the refused frame (checked under the address sanitizer).
  QVDataMsg original(true, true);
  RandomContent random(5);
  random.fill(original.add_record(0), 70);
  std::string frame;
  QVMsg::write(original, frame);
  // 0x03 occurs only at the very end here, as values may not contain it and no id used is 3, so
  // each shorter prefix lacks its end mark.
  for (std::size_t cut : {frame.size() - 1, frame.size() / 2, frame.size() / 3}) {
    ParseFailure failure;
    EXPECT_FALSE(MsgParser::parse(std::string_view(frame).substr(0, cut), &failure)) << cut;
    EXPECT_NE(std::string(failure.reason), "");
  }
}

TEST(MsgRoundTrip, ThreadsShareMessagesWhileWritingAndParsing) {
  // One message shared read-only by several threads, each of which copies it
  // (sharing its fields), writes it and parses the frame back.
  RandomContent random(7);
  auto shared = std::make_shared<QVDataMsg>(true, false);
  shared->set_query_id(11);
  for (int r = 0; r < 50; ++r) random.fill(shared->add_record(0), 10);
  std::string reference;
  QVMsg::write(*shared, reference);

  // One counter per thread: each thread writes only its own element, so no lock is needed, and the
  // check waits until all have joined.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        QVDataMsg copy = *shared;
        std::string frame;
        QVMsg::write(copy, frame);
        QVMsgPtr parsed = QVMsg::parse(frame);
        std::string again;
        if (parsed) QVMsg::write(*parsed, again);
        // A refused frame leaves `again` empty and so counts as a mismatch too.
        if (frame != reference || again != reference) ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace qv
