/*
 * Compares complete dumps of small messages with their expected text, so a change in punctuation,
 * field order or masking shows up. The first tests cover the layout of type, header and records;
 * the later ones cover the hiding of credentials, both in fields with a secret id and inside
 * statement XML. The last test calls append_redacted_statement directly, without a message around
 * it.
 */
#include "lib_qv_protocol/wire/msg_dump.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {
namespace {

std::string dumped(const QVMsg& msg) {
  std::string out;
  QVMsg::dump(msg, out);
  return out;
}

TEST(MsgDump, WritesTypeHeaderAndRecords) {
  QVControlMsg control(1);
  control.set_text("bye");
  EXPECT_EQ(dumped(control), "Type:42{10:1,}{[0.11:bye,]}");

  EXPECT_EQ(dumped(QVAckYesMsg()), "Type:40{}{}");

  QVDataMsg data(false, true);
  data.set_query_id(-7);
  data.add_record(1).add(41, 1.5).add(11, std::string()).add(18, std::string("20200105090307"));
  data.add_record(2).add(115, 3LL);
  // The id 115 was added but 255 is shown, the id given to fields the table does not know; the
  // value 3 is still printed. An empty text leaves nothing between the colon and the comma.
  EXPECT_EQ(dumped(data), "Type:12{201:-7,}{[1.41:1.5,11:,18:20200105090307,][2.255:3,]}");
}

// Kind 7 is printed through the numeric fallback, and the text already in the string must stay in
// front of the dump.
TEST(MsgDump, AppendsAndShowsOddKindsAsNumbers) {
  QVDataMsg data(true, true);
  data.add_record(7).add(42, 1LL);
  std::string out = "packet ";
  QVMsg::dump(data, out);
  EXPECT_EQ(out, "packet Type:14{}{[7.42:1,]}");
}

// The user id literal holds "</StrVal>" inside its CDATA section. Taking that as the end would
// leave "&you]]>" readable in the dump. Fields 211 and 216 in the record are masked by their ids
// alone, while the FieldID 209 and the domain stay readable because they are not literal elements.
TEST(MsgDump, HidesCredentials) {
  const std::string login_statement =
      "<Query><Select><Return><FieldID>209</FieldID></Return><Domain>9</Domain><Where><AND><EQ>"
      "<FieldID>211</FieldID><StrVal>pa55</StrVal></EQ><EQ><FieldID>210</FieldID>"
      "<StrVal><![CDATA[me</StrVal>&you]]></StrVal></EQ></AND></Where></Select></Query>";
  QVSelectMsg login;
  login.set_market(ALL_MARKETS);
  login.set_content(login_statement);
  login.records()[0].add(211, std::string("pa55")).add(216, std::string("hash"));
  EXPECT_EQ(dumped(login),
            "Type:23{9:2046,}{[0.200:<Query><Select><Return><FieldID>209</FieldID></Return>"
            "<Domain>9</Domain><Where><AND><EQ><FieldID>211</FieldID><StrVal>***</StrVal></EQ>"
            "<EQ><FieldID>210</FieldID><StrVal>***</StrVal></EQ></AND></Where></Select></Query>,"
            "211:***,216:***,]}");
}

// The expected texts fix three rules: one secret id masks the literals of the whole statement,
// even those compared with other fields; spaces before an id do not hide it; and a literal without
// a proper end cuts the output right after the mask.
TEST(RedactedStatement, MasksLiteralsOnlyWhenASecretFieldIsNamed) {
  const std::pair<std::string, std::string> cases[] = {
      // No secret field: unchanged.
      {"<Query><Select><Where><EQ><FieldID>30</FieldID><StrVal>D05</StrVal></EQ></Where>",
       "<Query><Select><Where><EQ><FieldID>30</FieldID><StrVal>D05</StrVal></EQ></Where>"},
      // A password change: every literal goes.
      {"<Update><NewValues><ASSIGN><FieldID> 211</FieldID><StrVal>new</StrVal></ASSIGN>"
       "</NewValues><Where><EQ><FieldID>209</FieldID><IntVal>5</IntVal></EQ></Where>",
       "<Update><NewValues><ASSIGN><FieldID> 211</FieldID><StrVal>***</StrVal></ASSIGN>"
       "</NewValues><Where><EQ><FieldID>209</FieldID><IntVal>***</IntVal></EQ></Where>"},
      // A number given as the password is hidden as well.
      {"<EQ><FieldID>211</FieldID><IntVal>1234</IntVal></EQ><DblVal>1.5</DblVal>",
       "<EQ><FieldID>211</FieldID><IntVal>***</IntVal></EQ><DblVal>***</DblVal>"},
      // A literal without its end tag: nothing after it is shown.
      {"<FieldID>214</FieldID><StrVal>salt and more", "<FieldID>214</FieldID><StrVal>***"},
      {"<FieldID>214</FieldID><StrVal><![CDATA[x</StrVal>", "<FieldID>214</FieldID><StrVal>***"},
      // Id 2110 is not 211.
      {"<FieldID>2110</FieldID><StrVal>x</StrVal>", "<FieldID>2110</FieldID><StrVal>x</StrVal>"},
  };
  for (const auto& [statement, shown] : cases) {
    std::string out;
    append_redacted_statement(out, statement);
    EXPECT_EQ(out, shown);
  }
}

}  // namespace
}  // namespace qv
