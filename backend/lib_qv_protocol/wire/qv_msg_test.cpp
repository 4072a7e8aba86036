/*
 * Exercises wire messages from the outside: values go in through setters or straight into header
 * and records, and come back through getters, so both routes have to agree on the field ids. The
 * first tests cover a single record, then header and text access, then how a message holds and
 * swaps its records. The last ones send messages through visitors and make them from type bytes,
 * where the class that comes out is what counts. The tests build their own messages and do not
 * depend on running in a given order.
 */
#include "lib_qv_protocol/wire/qv_msg.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "lib_qv_protocol/wire/msg_type_table.h"

namespace qv {
namespace {

TEST(QVMsgRecord, FindsGetsAndSetsTheFirstFieldOfAnId) {
  QVMsg::Record record;
  // Id 41 goes in twice on purpose: add appends without looking for an earlier field, so the order
  // is 41, 30, 41 and get has to pick the 1.5 in front.
  record.add(41, 1.5).add(30, std::string("A")).add(41, 2.5);
  EXPECT_EQ(std::get<double>(record.get(41)), 1.5);
  // With the id present, set overwrites the first match: the size stays 3 and the second 41, at
  // index 2, keeps its 2.5.
  record.set(41, 3.5);
  EXPECT_EQ(record.size(), 3u);
  EXPECT_EQ(std::get<double>(record.get(41)), 3.5);
  EXPECT_EQ(std::get<double>(record.fields()[2].value()), 2.5);
  // With the id absent, set appends, which takes the size from 3 to 4.
  record.set(42, 7LL);
  EXPECT_EQ(record.size(), 4u);
  EXPECT_EQ(record.find(43), record.end());
  // The exception's text and id are both checked, so it is caught by hand; ADD_FAILURE reports the
  // case where get returns normally.
  try {
    (void)record.get(11);
    ADD_FAILURE() << "found a missing field";
  } catch (const QVMsg::Record::FieldNotFound& e) {
    EXPECT_STREQ(e.what(), "Field 11 not found!");
    EXPECT_EQ(e.id(), 11);
  }
}

TEST(QVMsgHeader, SettersReplaceInPlaceAndGettersReadTheFirst) {
  QVSelectMsg msg;
  msg.set_market(ALL_MARKETS);
  msg.set_domain(9);
  msg.set_query_id(5);
  // The domain is set a second time with another field in between; a header size of 3 shows that
  // it replaced the 9 and did not add a fourth field.
  msg.set_domain(7);
  ASSERT_EQ(msg.header().size(), 3u);
  EXPECT_EQ(msg.get_market(), ALL_MARKETS);
  EXPECT_EQ(msg.get_domain(), 7);
  EXPECT_EQ(msg.get_query_id(), 5);

  // Field 201 carries the query id. A second one behind the first must not change what the getter
  // reads.
  msg.header().add(201, 99LL);
  EXPECT_EQ(msg.get_query_id(), 5);

  // 32-bit getters give the low 32 bits of the stored integer.
  msg.header().set(14, 0x100000007LL);
  EXPECT_EQ(msg.get_domain(), 7);
}

TEST(QVMsgHeader, MissingOrMistypedFieldsRaise) {
  // A new data message has an empty header, so the getter throws, and the field added next lands
  // at index 0, where fields()[0] reaches it.
  QVDataMsg msg(true, true);
  EXPECT_THROW(msg.get_query_id(), QVMsg::Record::FieldNotFound);
  msg.header().add(201, 5LL);
  // The text "5" is not converted to a number. A field of the wrong type raises the variant's own
  // exception, which callers can tell apart from a missing field.
  msg.header().fields()[0].set_value(std::string("5"));
  EXPECT_THROW(msg.get_query_id(), std::bad_variant_access);
}

TEST(QVMsgHeader, SettingACopyLeavesTheOriginal) {
  QVSubscribeMsg original;
  original.set_query_id(5);
  original.set_content("<Query/>");
  // The copy is taken once a header field and a record are both filled, so the checks below would
  // show sharing in either place.
  QVSubscribeMsg copy = original;
  copy.set_query_id(6);
  copy.set_content("<Other/>");
  EXPECT_EQ(original.get_query_id(), 5);
  EXPECT_EQ(original.get_content(), "<Query/>");
  EXPECT_EQ(copy.get_query_id(), 6);
  EXPECT_EQ(copy.get_content(), "<Other/>");
}

TEST(QVMsgRecordText, NeedsExactlyOneRecord) {
  QVControlMsg msg(1);
  EXPECT_THROW(msg.get_text(), QVMsg::MalformatedMsg);
  // With no record to write into, set_text makes one of kind 0 itself.
  msg.set_text("bye");
  ASSERT_EQ(msg.records().size(), 1u);
  EXPECT_EQ(msg.records()[0].kind(), 0);
  EXPECT_EQ(msg.get_text(), "bye");
  // The second text replaces the field in the same record, so its field count stays 1.
  msg.set_text("again");
  EXPECT_EQ(msg.records()[0].size(), 1u);
  EXPECT_EQ(msg.get_text(), "again");

  // The first record still holds its text, but get_text refuses any record count other than one.
  msg.add_record(1);
  try {
    (void)msg.get_text();
    ADD_FAILURE() << "read a text from two records";
  } catch (const QVMsg::MalformatedMsg& e) {
    EXPECT_STREQ(e.what(), "message is corrupted");
  }
  // Setters write into the last record.
  msg.set_content("<Query/>");
  // Field 200 holds the content. It is read from record 1 directly, which shows that the write
  // went to the record added last.
  EXPECT_EQ(std::get<std::string>(msg.records()[1].get(200)), "<Query/>");
}

TEST(QVMsg, AddRecordKeepsEarlierRecordsInPlace) {
  QVDataMsg msg(false, false);
  QVMsg::Record& first = msg.add_record(0);
  // Ends with 1001 records, far beyond the one kept inside the list, while the reference to the
  // first is still held.
  for (int i = 0; i < 1000; ++i) msg.add_record(1);
  // Writes through the old reference; finding the field in front() proves that it still names the
  // live record.
  first.add(42, 1LL);
  EXPECT_EQ(msg.records().front().size(), 1u);
}

TEST(QVMsg, SwapExchangesTypeHeaderAndRecords) {
  QVMsg scratch;
  scratch.set_type(MT_CONTROL);
  // Header field 10 is where the control code lives: after the swap get_code() reads this 1, and
  // scratch holds the 2048 given to the constructor.
  scratch.header().add(10, 1LL);
  scratch.add_record(2).add(11, std::string("x"));
  QVControlMsg control(2048);
  control.swap(scratch);
  EXPECT_EQ(control.get_code(), 1);
  EXPECT_EQ(control.records().at(0).kind(), 2);
  EXPECT_EQ(scratch.type(), MT_CONTROL);
  EXPECT_EQ(std::get<long long>(scratch.header().get(10)), 2048);
  // One side had a record and the other none, so the swap must also leave scratch without any.
  EXPECT_TRUE(scratch.records().empty());
}

TEST(QVDataMsg, TypeFollowsTheFirstAndLastFlags) {
  // Two flags give four types. A message that is both first and last has its own type,
  // MT_DATA_ONLY, for which both getters must answer true.
  const struct {
    bool first, last;
    MessageType type;
  } cases[] = {{true, false, MT_DATA_FIRST},
               {false, true, MT_DATA_LAST},
               {false, false, MT_DATA_MORE},
               {true, true, MT_DATA_ONLY}};
  for (const auto& c : cases) {
    QVDataMsg msg(c.first, c.last);
    EXPECT_EQ(msg.type(), c.type);
    EXPECT_EQ(msg.is_first(), c.first);
    EXPECT_EQ(msg.is_last(), c.last);
  }
}

// Records which class's visit ran; handles more classes than are visitable.
class RecordingVisitor : public BaseVisitor,
                         public Visitor<QVSelectMsg>,
                         public Visitor<QVSubscribeMsg>,
                         public Visitor<QVUnsubscribeMsg>,
                         public Visitor<QVUpdateMsg>,
                         public Visitor<QVDataMsg>,
                         public Visitor<QVAckYesMsg>,
                         public Visitor<QVAckNoMsg>,
                         public Visitor<QVControlMsg>,
                         public Visitor<QVQueryMsg>,
                         public Visitor<QVMarketMsg>,
                         public Visitor<QVMsg> {
 public:
  void visit(QVSelectMsg&) override { seen = "select"; }
  void visit(QVSubscribeMsg&) override { seen = "subscribe"; }
  void visit(QVUnsubscribeMsg&) override { seen = "unsubscribe"; }
  void visit(QVUpdateMsg&) override { seen = "update"; }
  void visit(QVDataMsg&) override { seen = "data"; }
  void visit(QVAckYesMsg&) override { seen = "ack yes"; }
  void visit(QVAckNoMsg&) override { seen = "ack no"; }
  void visit(QVControlMsg&) override { seen = "control"; }
  // The three base handlers are here to catch a wrong dispatch: if a message fell back to its
  // base, or a base object were visited as itself, one of these names would show up.
  void visit(QVQueryMsg&) override { seen = "query base"; }
  void visit(QVMarketMsg&) override { seen = "market base"; }
  void visit(QVMsg&) override { seen = "message base"; }
  // Keeps its default value when accept finds no handler to call.
  std::string seen;
};

TEST(QVMsgVisitor, DispatchesOnTheExactClassOnly) {
  const std::pair<QVMsgPtr, std::string> cases[] = {
      {std::make_shared<QVSelectMsg>(), "select"},
      {std::make_shared<QVSubscribeMsg>(), "subscribe"},
      {std::make_shared<QVUnsubscribeMsg>(), "unsubscribe"},
      {std::make_shared<QVUpdateMsg>(), "update"},
      {std::make_shared<QVDataMsg>(false, true), "data"},
      {std::make_shared<QVAckYesMsg>(), "ack yes"},
      {std::make_shared<QVAckNoMsg>(), "ack no"},
      {std::make_shared<QVControlMsg>(0), "control"},
      {std::make_shared<QVQueryMsg>(), ""},
      {std::make_shared<QVMarketMsg>(), ""},
      {std::make_shared<QVMsg>(), ""},
      {std::make_shared<QVUnknownMsg>(MessageType{99}), ""},
  };
  for (const auto& [msg, expected] : cases) {
    // A new visitor for each message, so that a name left by an earlier row cannot pass for this
    // one's.
    RecordingVisitor visitor;
    msg->accept(visitor);
    EXPECT_EQ(visitor.seen, expected) << typeid(*msg).name();
  }
}

TEST(QVMsgVisitor, IgnoresVisitorsWithoutTheClass) {
  // Without a Visitor<QVDataMsg> base, the cast in accept_impl gives null and the catch-all policy
  // returns quietly, so two accepts make one call.
  struct AcksOnly : BaseVisitor, Visitor<QVAckYesMsg> {
    void visit(QVAckYesMsg&) override { ++calls; }
    int calls = 0;
  } visitor;
  QVDataMsg data(true, true);
  data.accept(visitor);
  QVAckYesMsg ack;
  ack.accept(visitor);
  EXPECT_EQ(visitor.calls, 1);
}

TEST(MsgTypeTable, MakesTheClassOfEachTypeByte) {
  // Bytes 11 to 14 share a class. 22 lies between two known types, so it shows that the lookup
  // wants an exact match and not the nearest entry.
  const std::pair<int, const std::type_info*> cases[] = {
      {11, &typeid(QVDataMsg)},    {12, &typeid(QVDataMsg)},      {13, &typeid(QVDataMsg)},
      {14, &typeid(QVDataMsg)},    {20, &typeid(QVSubscribeMsg)}, {21, &typeid(QVUnsubscribeMsg)},
      {23, &typeid(QVSelectMsg)},  {24, &typeid(QVUpdateMsg)},    {40, &typeid(QVAckYesMsg)},
      {41, &typeid(QVAckNoMsg)},   {42, &typeid(QVControlMsg)},   {0, &typeid(QVUnknownMsg)},
      {22, &typeid(QVUnknownMsg)}, {99, &typeid(QVUnknownMsg)},   {255, &typeid(QVUnknownMsg)},
  };
  for (const auto& [type, cls] : cases) {
    QVMsgPtr msg = make_msg_for_type(type);
    EXPECT_EQ(typeid(*msg), *cls) << type;
    // The byte survives even where the class does not determine it, as with the data types and the
    // unknown ones.
    EXPECT_EQ(msg->type(), type);
  }
  const auto& table = msg_type_table();
  ASSERT_EQ(table.size(), 11u);
  // Strictly ascending ids are what a bisection needs, and they also rule out duplicates.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].first, table[i].first);
}

}  // namespace
}  // namespace qv
