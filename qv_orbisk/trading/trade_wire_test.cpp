/*
 * Pins the trade hub's wire format to exact bytes, so that a change in framing, field parsing or
 * body writing shows up as a failed comparison. The tests cover building a frame, unframing it,
 * reading and writing its pairs, cutting frames out of a stream, and the order id and exchange
 * code. Odd input has a pinned result just as well-formed input has. Each test makes its own
 * objects, so they can run in any order.
 */
#include "qv_orbisk/trading/trade_wire.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace trading {
namespace {

TEST(TradeWire, BuildsFramesByteForByte) {
  EXPECT_EQ(build_trade_frame("0", "7"), std::string("\x03\x30\x05\x37\x08\x2D\x31\x04", 8));
  // The literal is split after 0x05 because a hex escape swallows every hex digit that follows it:
  // joined to the 95 it would be read as one larger number.
  EXPECT_EQ(build_trade_frame("L", "95=alice"), std::string("\x03L\x05"
                                                            "95=alice\x08-1\x04"));
  EXPECT_EQ(build_trade_frame("T", std::vector<std::string>{"1=a", "1=b"}),
            std::string("\x03T\x05"
                        "1=a\x08"
                        "1=b\x08-1\x04"));
  EXPECT_EQ(build_trade_frame("P", std::vector<std::string>{}), std::string("\x03P\x05-1\x04"));
}

TEST(TradeWire, UnframesTypesAndRecords) {
  struct Case {
    std::string frame;
    std::string type;
    std::vector<std::string> records;
  };
  // The ends are cut by count, not by content. From 03 S 05 - 1 04 the first byte and the last
  // three go, which leaves S and 0x05, hence type S and no record. When fewer than three bytes
  // remain after the first is dropped, as with 03 0 04, the tail stays in the type.
  const Case cases[] = {
      {"\x03L\x05"
       "1=a|5000=x\x08"
       "1=b\x08-1\x04",
       "L",
       {"1=a|5000=x", "1=b"}},
      // Empty records are skipped, text after the last record end is ignored.
      {"\x03T\x05\x08"
       "1=a\x08\x08tail-1\x04",
       "T",
       {"1=a"}},
      // Without 0x05 the whole rest is the type, and also the body.
      {"\x03L1=a\x08-1\x04", "L1=a\x08", {"L1=a"}},
      // Bytes before the start byte are not skipped: the first byte is dropped, whatever it is.
      {"xx\x03"
       "8\x05"
       "1=a\x08-1\x04",
       "x\x03"
       "8",
       {"1=a"}},
      {"\x03S\x05-1\x04", "S", {}},
      {"\x04", "", {}},
      {"\x03"
       "0\x04",
       "0\x04",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const auto unframed = unframe_trade_frame(c.frame);
    ASSERT_TRUE(unframed);
    EXPECT_EQ(unframed->type, c.type);
    EXPECT_EQ(std::vector<std::string>(unframed->records.begin(), unframed->records.end()),
              c.records);
  }
  EXPECT_FALSE(unframe_trade_frame(""));
}

TEST(TradeWire, UnframesTheLogonReplyAsOneRecord) {
  EXPECT_EQ(unframe_logon_reply("\x03"
                                "A\x05"
                                "3=1|4=Y\x08-1\x04"),
            "3=1|4=Y");
  EXPECT_EQ(unframe_logon_reply("\x03"
                                "A\x05"
                                "3=1\x08"
                                "4=Y\x08-1\x04"),
            "3=1\x08"
            "4=Y");
  EXPECT_EQ(unframe_logon_reply("\x03"
                                "3=KX1000\x08-1\x04"),
            "3=KX1000");
  EXPECT_EQ(unframe_logon_reply("\x03\x04"), "\x04");
  EXPECT_FALSE(unframe_logon_reply(""));
}

TEST(TradeWire, ParsesOddBodies) {
  struct Case {
    std::string text;
    TradeFieldList fields;
  };
  // After a bar the next tag runs up to the next equals sign, further bars included, so 1=a||2=b
  // yields the tag |2. An empty tag, as in =x|1=a, ends the reading at once and the good pair
  // behind it is not reached.
  const Case cases[] = {
      {"1=a|5000=x", {{"1", "a"}, {"5000", "x"}}},
      {"1=a||2=b", {{"1", "a"}, {"|2", "b"}}},
      {"1=|2=b", {{"1", ""}, {"2", "b"}}},
      {"=x|1=a", {}},
      {"abc", {}},
      {"", {}},
      {"1=a|junk", {{"1", "a"}}},
      {"1=a|junk|2=b", {{"1", "a"}, {"junk|2", "b"}}},
      {"58=a=b", {{"58", "a=b"}}},
      {"1=a|", {{"1", "a"}}},
      {"1=a|1=b|01=c", {{"1", "a"}, {"1", "b"}, {"01", "c"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_trade_body(c.text), c.fields);
  }
}

TEST(TradeWire, BodyWriterJoinsPairsAndRefusesValuesThatWouldAddTags) {
  TradeBodyWriter body;
  body.add("95", "alice").add("60", "20250307 03:04:05.0000");
  EXPECT_TRUE(body.ok());
  EXPECT_EQ(body.text(), "95=alice|60=20250307 03:04:05.0000");

  for (const std::string& value :
       {std::string("A1|1=other"), std::string("x\x04y"), std::string("x\x08"), std::string("\x03"),
        std::string("\x05")}) {
    TradeBodyWriter bad;
    bad.add("1", "A123").add("55", value);
    EXPECT_FALSE(bad.ok()) << value;
    EXPECT_NE(bad.error().find("tag 55"), std::string::npos);
  }
  // An equals sign in a value is allowed because the reader splits a pair at its first one: 58=a=b
  // reads back as tag 58 with the value a=b.
  TradeBodyWriter equals;
  equals.add("58", "a=b");
  EXPECT_TRUE(equals.ok());
}

TEST(TradeWire, SplitterCutsTwoFramesOfOneReadAndJoinsOneFrameOfManyReads) {
  const std::string first = build_trade_frame("8", "11=X|39=0");
  const std::string second = build_trade_frame("0", "3");

  TradeFrameSplitter together(1024);
  together.append(first + second);
  EXPECT_EQ(together.next_frame(), first);
  EXPECT_EQ(together.next_frame(), second);
  EXPECT_FALSE(together.next_frame());

  TradeFrameSplitter apart(1024);
  for (std::size_t at = 0; at < first.size(); ++at) {
    EXPECT_FALSE(apart.next_frame()) << at;
    apart.append(first.substr(at, 1));
  }
  EXPECT_EQ(apart.next_frame(), first);
  EXPECT_EQ(apart.pending(), 0u);
}

TEST(TradeWire, SplitterReportsOverflowPastItsLimit) {
  // Three framing bytes and 12345 make exactly 8, which is still within the limit; the added 6
  // makes 9 and overflows.
  TradeFrameSplitter splitter(8);
  splitter.append(
      "\x03L\x05"
      "12345");
  EXPECT_FALSE(splitter.next_frame());
  EXPECT_FALSE(splitter.overflow());
  splitter.append("6");
  EXPECT_FALSE(splitter.next_frame());
  EXPECT_TRUE(splitter.overflow());

  // A frame end that comes too late lets no frame through.
  TradeFrameSplitter late(8);
  // The first frame is 10 bytes long, and the overflow also holds back the short 3-byte frame
  // behind it.
  late.append(
      "\x03L\x05"
      "123456\x04"
      "\x03"
      "0\x04");
  EXPECT_FALSE(late.next_frame());
  EXPECT_TRUE(late.overflow());

  TradeFrameSplitter exact(8);
  exact.append(
      "\x03L\x05"
      "1234\x04");
  EXPECT_TRUE(exact.next_frame());
  EXPECT_FALSE(exact.overflow());
}

TEST(TradeWire, ClientOrderIdsAreFreshUpperCaseUuids) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = make_client_order_id();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // The set drops repeats, so 100 entries show that no id came twice in this run.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(TradeWire, ExchangeCodeOnlyForTheBursaDerivativesMarket) {
  EXPECT_EQ(exchange_code_for_market(5), "XKLS");
  for (int market : {0, 1, 4, 6, 2046}) EXPECT_EQ(exchange_code_for_market(market), "") << market;
}

}  // namespace
}  // namespace trading
