#include "peers/trade_hub/hub_wire.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace peers::hub_wire {
namespace {

using namespace std::string_literals;

TEST(HubWireTest, AFrameIsTheTypeTheBodyAndTheTrailerBetweenTheFramingBytes) {
  // A heartbeat of counter 7: the format's own example, byte by byte.
  EXPECT_EQ(frame("0", "7"), "\x03\x30\x05\x37\x08\x2D\x31\x04"s);
  EXPECT_EQ(frame("L", std::vector<std::string>{"1=a|5000=x", "1=b"}),
            "\x03L\x05"
            "1=a|5000=x\x08"
            "1=b\x08-1\x04"s);
}

TEST(HubWireTest, AFrameIsReadBackIntoItsTypeAndRecords) {
  struct Case {
    std::string bytes;
    std::string type;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"\x03L\x05"
       "1=a|5000=x\x08"
       "1=b\x08-1\x04"s,
       "L",
       {"1=a|5000=x", "1=b"}},
      // Empty records are skipped, text after the last record end ignored.
      {"\x03P\x05\x08"
       "1=a\x08\x08tail-1\x04"s,
       "P",
       {"1=a"}},
      // Without a type separator the whole rest is the type and the body.
      {"\x03"
       "D1=a\x08-1\x04"s,
       "D1=a\x08",
       {"D1=a"}},
      // The first byte and the trailer are dropped without being looked at.
      {"xA\x05"
       "3=1\x08zz\x04"s,
       "A",
       {"3=1"}},
      // Frames too short for a trailer lose their first byte only.
      {"\x03"
       "0\x05"s,
       "0",
       {}},
      {"\x04"s, "", {}},
  };
  for (const Case& c : cases) {
    const auto unframed = unframe(c.bytes);
    ASSERT_TRUE(unframed) << c.type;
    EXPECT_EQ(unframed->type, c.type);
    EXPECT_EQ(std::vector<std::string>(unframed->records.begin(), unframed->records.end()),
              c.records)
        << c.type;
  }
  EXPECT_FALSE(unframe(""));
}

TEST(HubWireTest, ARecordParsesIntoItsPairsUpToTheFirstPieceThatIsNone) {
  struct Case {
    std::string record;
    Fields fields;
  };
  const std::vector<Case> cases = {
      {"1=a||2=b", {{"1", "a"}, {"|2", "b"}}},
      {"1=|2=b", {{"1", ""}, {"2", "b"}}},
      {"=x|1=a", {}},
      {"abc", {}},
      {"", {}},
      {"1=a|junk", {{"1", "a"}}},
      {"1=a|junk|2=b", {{"1", "a"}, {"junk|2", "b"}}},
      {"58=a=b", {{"58", "a=b"}}},
      {"1=a|1=b|01=c", {{"1", "a"}, {"1", "b"}, {"01", "c"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_record(c.record), c.fields) << c.record;
  const Fields fields = parse_record("1=a|1=b|01=c");
  EXPECT_EQ(value_of(fields, "1"), "a");
  EXPECT_EQ(value_of(fields, "01"), "c");
  EXPECT_EQ(value_of(fields, "2"), "");
}

TEST(HubWireTest, ABodyKeepsEachValueToItsOwnPairAndTheFrame) {
  Body body;
  body.add("11", "X1").add("58", "a=b").add("1", "ACC|9=1\x04\x08").add("2", "");
  EXPECT_EQ(body.text(), "11=X1|58=a=b|1=ACC9=1|2=");
  EXPECT_EQ(parse_record(body.text()),
            (Fields{{"11", "X1"}, {"58", "a=b"}, {"1", "ACC9=1"}, {"2", ""}}));
}

TEST(HubWireTest, TheReaderCutsFramesAsTheyArriveAndStopsAtItsLimit) {
  FrameReader reader(64);
  const std::string first = frame("0", "1");
  const std::string second = frame("A", "x");
  // Two frames in one read and a third split over two.
  reader.append(first + second +
                "\x03"
                "5");
  ASSERT_EQ(reader.next(), first);
  ASSERT_EQ(reader.next(), second);
  EXPECT_FALSE(reader.next());
  reader.append(
      "\x05"
      "9\x08-1\x04");
  EXPECT_EQ(reader.next(),
            "\x03"
            "5\x05"
            "9\x08-1\x04"s);
  EXPECT_FALSE(reader.overflow());

  FrameReader endless(16);
  endless.append(std::string(17, 'x'));
  EXPECT_FALSE(endless.next());
  EXPECT_TRUE(endless.overflow());
  endless.append(frame("0", "1"));
  EXPECT_FALSE(endless.next());

  FrameReader long_frame(8);
  long_frame.append(frame("0", "123456"));
  EXPECT_FALSE(long_frame.next());
  EXPECT_TRUE(long_frame.overflow());
}

// Ciphertexts made apart from this code, by a stock command-line AES with
// the key and vector the pass phrase gives (SHA-256 and MD5 of its UTF-16LE
// bytes).
constexpr const char* kPassPhrase = "ABCDEFGHIJ0123456789";
constexpr const char* kLogon = "95=alice|96=s3cret|60=20250307 03:04:05.0000";
constexpr const char* kLogonCiphertext =
    "tuY8MNvvnTBnQOasnHXR089kqn9axdX2cWhneeZo/Vhu9TGLPAD7VixuEJ9kLnLn";

TEST(HubWireTest, TheCipherMatchesAStockAesOfThePassPhrasesKey) {
  const BodyCipher cipher(kPassPhrase);
  EXPECT_EQ(cipher.encrypt(kLogon), kLogonCiphertext);
  EXPECT_EQ(cipher.decrypt(kLogonCiphertext), kLogon);
  // An empty body is one block of padding; a whole block gains another.
  EXPECT_EQ(cipher.encrypt(""), "CHpcAMqusqZ9badSbxD2YQ==");
  EXPECT_EQ(cipher.encrypt("0123456789abcdef"), "LQhPwX8PO4CX2neerOUDGtZeq4JEP2C1BDy0HNOGn5k=");
  EXPECT_EQ(cipher.decrypt("CHpcAMqusqZ9badSbxD2YQ=="), "");
}

TEST(HubWireTest, WhatDoesNotDecryptGivesNothing) {
  const BodyCipher cipher(kPassPhrase);
  const std::string good = kLogonCiphertext;
  for (const std::string& text : {std::string(), "not base64!"s, good.substr(0, good.size() - 4),
                                  good + "\n", " " + good, "CHpc=AMqusqZ9badSbxD2YQ="s, "AAAA"s,
                                  // Base64 of a whole block that is no ciphertext of this key.
                                  "AAAAAAAAAAAAAAAAAAAAAA=="s}) {
    EXPECT_FALSE(cipher.decrypt(text)) << text;
  }
  // Another pass phrase reads no logon of this one.
  EXPECT_NE(BodyCipher("ZYXWVUTSRQ9876543210").decrypt(good), kLogon);
  EXPECT_THROW(BodyCipher(""), std::invalid_argument);
  EXPECT_THROW(BodyCipher("\xff\xfe"), std::invalid_argument);
}

}  // namespace
}  // namespace peers::hub_wire
