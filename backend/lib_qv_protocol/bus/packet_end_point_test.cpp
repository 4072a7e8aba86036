#include "lib_qv_protocol/bus/packet_end_point.h"

#include <gtest/gtest.h>

#include "lib_qv_protocol/bus/bus_test_fixture.h"
#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/wire/qv_msg.h"
#include "testing/log_capture.h"

namespace qv {
namespace {

using testing::Completions;
using testing::LogCapture;

QVPacketPtr packet_with(std::shared_ptr<QVMsg> msg) {
  return QVPacketPtr(new QVPacket(std::move(msg), QVPacket::kUp));
}
QVPacketPtr data_packet() { return packet_with(std::make_shared<QVDataMsg>(true, true)); }

// The deliveries and completions of these tests are made directly, as the
// bus transmitter makes them, so their order is the test's own.
class EndPointTest : public ::testing::Test {
 protected:
  Completions got, sent;
  QVPacketBus bus;
  std::shared_ptr<PacketEndPoint> end_point = bus.open_end_point(1002);
};

TEST_F(EndPointTest, InboxAndPendingReceivesKeepTheirOrder) {
  auto p1 = data_packet(), p2 = data_packet(), p3 = data_packet(), p4 = data_packet();
  end_point->deliver(p1);
  end_point->deliver(p2);
  // Waiting packets complete a receive at once, on this thread, oldest first.
  end_point->beginReceive({}, got.callback());
  ASSERT_EQ(got.size(), 1u);
  end_point->beginReceive({}, got.callback());
  // Two receives pending: satisfied oldest first.
  end_point->beginReceive({}, got.callback());
  end_point->beginReceive({}, got.callback());
  EXPECT_TRUE(end_point->has_pending_receive());
  end_point->deliver(p3);
  end_point->deliver(p4);
  auto results = got.results();
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0]->element, p1);
  EXPECT_EQ(results[1]->element, p2);
  EXPECT_EQ(results[2]->element, p3);
  EXPECT_EQ(results[3]->element, p4);
  EXPECT_FALSE(end_point->has_pending_receive());
}

TEST_F(EndPointTest, SendCompletionsFindTheirPacketByIdentity) {
  // Two packets of equal content; nobody receives them, so the bus rejects
  // them, each completing its own send.
  auto a = data_packet(), b = data_packet();
  end_point->beginSend(a, sent.callback());
  end_point->beginSend(b, sent.callback());
  ASSERT_TRUE(sent.wait_for(2));
  EXPECT_EQ(sent.results()[0]->element, a);
  EXPECT_EQ(sent.results()[1]->element, b);
  EXPECT_EQ(a->source, end_point);  // the send stamped its source

  LogCapture log("qv.pump.service_impl");
  end_point->complete_send(a, true);  // no longer pending
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "Error. Sent an out-of-order packet : ["));
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(EndPointTest, CloseDropsEverythingWithoutCallingBack) {
  auto receive = end_point->beginReceive({}, got.callback());
  end_point->deliver(data_packet());  // completes the pending receive
  end_point->beginReceive({}, got.callback());
  end_point->close();
  end_point->deliver(data_packet());
  EXPECT_EQ(got.size(), 1u);
  EXPECT_FALSE(end_point->is_open());

  struct Case {
    const char* name;
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {"beginSend", [&] { end_point->beginSend(data_packet(), sent.callback()); },
       "IO closed.Cannot send packet any more."},
      {"beginReceive", [&] { end_point->beginReceive({}, got.callback()); },
       "IO closed.Cannot receive packet any more."},
      {"endSend", [&] { end_point->endSend(receive); }, "IO closed.Error in endSend Packet."},
      {"endReceive", [&] { end_point->endReceive(receive); },
       "IO closed.Error in endRecevie Packet."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const PacketEndPoint::IOClosed& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  end_point->close();  // closing again is harmless
}

TEST(PacketFilters, AcceptByMessageType) {
  const MsgTypeFilter control(42);
  const AcceptAllFilter all;
  QVPacket empty;
  EXPECT_FALSE(control.accept(empty));
  EXPECT_TRUE(all.accept(empty));
  EXPECT_TRUE(control.accept(*packet_with(std::make_shared<QVControlMsg>(0))));
  EXPECT_FALSE(control.accept(*data_packet()));
}

TEST(PacketText, AbsentEndPointsShowAsZero) {
  QVPacket packet(std::make_shared<QVControlMsg>(1), QVPacket::kDown);
  EXPECT_EQ(packet.text().rfind("[0-->0] Dir(1) Type:42{10:1,}", 0), 0u) << packet.text();
  EXPECT_EQ(packet.text().back(), '\n');
  packet.read_routing();  // not a query: no routing
  EXPECT_EQ(packet.market, QVPacket::kNoMarket);
  EXPECT_EQ(packet.domain, QVPacket::kNoDomain);
}

}  // namespace
}  // namespace qv
