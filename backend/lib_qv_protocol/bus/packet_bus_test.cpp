#include "lib_qv_protocol/bus/packet_bus.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib_qv_protocol/bus/bus_test_fixture.h"
#include "lib_qv_protocol/bus/packet_end_point.h"
#include "lib_qv_protocol/wire/qv_msg.h"
#include "testing/log_capture.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using testing::Completions;
using testing::LogCapture;

QVPacketPtr packet_of(std::shared_ptr<QVMsg> msg, int direction) {
  return QVPacketPtr(new QVPacket(std::move(msg), direction));
}

std::shared_ptr<QVMsg> control_msg() { return std::make_shared<QVControlMsg>(1); }
std::shared_ptr<QVMsg> data_msg() { return std::make_shared<QVDataMsg>(true, true); }
std::shared_ptr<QVMsg> select_msg() { return std::make_shared<QVSelectMsg>(); }

// The three levels of a server connection: the network connector at 80 (no
// filter), the connection monitor at 300 (control messages only) and the API
// service at 1002 (everything).
struct ConnectionLevels {
  ConnectionLevels()
      : connector(bus.open_end_point(80)),
        monitor(bus.open_end_point(300, std::make_shared<MsgTypeFilter>(42))),
        api(bus.open_end_point(1002, std::make_shared<AcceptAllFilter>())) {}

  void receive(const std::shared_ptr<PacketEndPoint>& end_point) {
    end_point->beginReceive({}, received[end_point.get()].callback());
  }

  // Declared first so that they outlive the bus and its callbacks.
  std::map<PacketEndPoint*, Completions> received;
  Completions sent;
  QVPacketBus bus;
  std::shared_ptr<PacketEndPoint> connector, monitor, api;
};

class ConnectionBus : public ::testing::Test, public ConnectionLevels {};

TEST(PacketBusRouting, EachMessageKindReachesItsLevel) {
  using Member = std::shared_ptr<PacketEndPoint> ConnectionLevels::*;
  struct Case {
    const char* name;
    std::shared_ptr<QVMsg> (*make)();
    int direction;
    Member from;
    Member to;
  };
  const Case cases[] = {
      {"data up skips the monitor", data_msg, QVPacket::kUp, &ConnectionLevels::connector,
       &ConnectionLevels::api},
      {"control up stops at the monitor", control_msg, QVPacket::kUp, &ConnectionLevels::connector,
       &ConnectionLevels::monitor},
      {"query down passes the monitor", select_msg, QVPacket::kDown, &ConnectionLevels::api,
       &ConnectionLevels::connector},
      {"monitor down reaches the connector", control_msg, QVPacket::kDown,
       &ConnectionLevels::monitor, &ConnectionLevels::connector},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectionLevels levels;
    for (Member m :
         {&ConnectionLevels::connector, &ConnectionLevels::monitor, &ConnectionLevels::api}) {
      levels.receive(levels.*m);
    }
    QVPacketPtr packet = packet_of(c.make(), c.direction);
    (levels.*c.from)->beginSend(packet, levels.sent.callback());
    ASSERT_TRUE(levels.sent.wait_for(1));
    EXPECT_TRUE(levels.sent.results()[0]->ok);
    auto& target = levels.received[(levels.*c.to).get()];
    ASSERT_TRUE(target.wait_for(1));
    EXPECT_EQ(target.results()[0]->element, packet);
    for (Member m :
         {&ConnectionLevels::connector, &ConnectionLevels::monitor, &ConnectionLevels::api}) {
      if (m != c.to) {
        EXPECT_EQ(levels.received[(levels.*m).get()].size(), 0u);
      }
    }
  }
}

TEST_F(ConnectionBus, NoReceiverAboveGivesAWarningAndAFailedSend) {
  LogCapture log("qv.pump.service_impl");
  // A write of the user's own values: the warning names it, never its values.
  auto message = data_msg();
  message->header().set(14, FieldValue(55LL));
  message->add_record(0).add(30, FieldValue(std::string("secret-watchlist-row")));
  api->beginSend(packet_of(message, QVPacket::kUp), sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  EXPECT_FALSE(sent.results()[0]->ok);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log4cplus::WARN_LOG_LEVEL);
  EXPECT_NE(lines[0].text.find("Packet ["), std::string::npos);
  EXPECT_NE(lines[0].text.find(" domain 55, 1 record(s) cannot pass up any more"),
            std::string::npos)
      << lines[0].text;
  EXPECT_EQ(lines[0].text.find("secret-watchlist-row"), std::string::npos) << lines[0].text;
}

TEST_F(ConnectionBus, ALevelWhoseFirstEndPointIsNotReceivingIsSkipped) {
  // A second API-level end point receives, but the first one of the level
  // does not: upward packets skip the whole level and find nobody.
  auto second_api = bus.open_end_point(1002, std::make_shared<AcceptAllFilter>());
  receive(second_api);
  LogCapture log("qv.pump.service_impl");
  connector->beginSend(packet_of(data_msg(), QVPacket::kUp), sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  EXPECT_FALSE(sent.results()[0]->ok);
  EXPECT_TRUE(log.contains(log4cplus::WARN_LOG_LEVEL, "cannot pass up any more"));
}

TEST_F(ConnectionBus, DownwardOnlyTheHighestEndPointOfALevelIsTried) {
  auto second_connector = bus.open_end_point(80);
  receive(connector);  // the lower id of level 80: never tried downward
  api->beginSend(packet_of(select_msg(), QVPacket::kDown), sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  EXPECT_FALSE(sent.results()[0]->ok);

  receive(second_connector);
  api->beginSend(packet_of(select_msg(), QVPacket::kDown), sent.callback());
  ASSERT_TRUE(sent.wait_for(2));
  EXPECT_TRUE(sent.results()[1]->ok);
  EXPECT_TRUE(received[second_connector.get()].wait_for(1));
}

TEST(PacketBus, UpperLevelSharesLoadByUpToFourEndPointsBySourceId) {
  std::vector<Completions> got(6);
  Completions sent;
  QVPacketBus bus;
  std::vector<std::shared_ptr<PacketEndPoint>> sources;
  for (int i = 0; i < 8; ++i) sources.push_back(bus.open_end_point(80));
  std::vector<std::shared_ptr<PacketEndPoint>> upper;
  for (int i = 0; i < 6; ++i) upper.push_back(bus.open_end_point(1002));
  // Keep many receives pending on each, so every one stays eligible.
  for (int i = 0; i < 6; ++i) {
    for (int r = 0; r < 16; ++r) upper[i]->beginReceive({}, got[i].callback());
  }
  for (auto& source : sources) {
    for (int k = 0; k < 2; ++k)
      source->beginSend(packet_of(data_msg(), QVPacket::kUp), sent.callback());
  }
  ASSERT_TRUE(sent.wait_for(16));
  ASSERT_TRUE(testing::settle(sources[0]));
  // Each source always reaches the same end point: sources[i] has counter
  // i + 1, so it goes to upper[(i + 1) % 4]; the last two never get anything.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::size_t expected = (static_cast<std::uint64_t>(sources[i]->id()) % 4);
    int hits = 0;
    for (const auto& r : got[expected].results()) {
      if (r->element->source == sources[i]) ++hits;
    }
    EXPECT_EQ(hits, 2) << "source " << i;
  }
  EXPECT_EQ(got[4].size(), 0u);
  EXPECT_EQ(got[5].size(), 0u);
}

TEST(PacketBus, EndToEndReachesANamedEndPointWithoutAPendingReceive) {
  Completions sent, got;
  QVPacketBus bus;
  auto a = bus.open_end_point(80);
  auto b = bus.open_end_point(300, std::make_shared<MsgTypeFilter>(42));
  QVPacketPtr packet = packet_of(data_msg(), QVPacket::kEndToEnd);  // the filter is bypassed
  packet->destination = b;
  a->beginSend(packet, sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  EXPECT_TRUE(sent.results()[0]->ok);
  ASSERT_TRUE(testing::settle(a));
  // It waited in the inbox: the receive completes at once, on this thread.
  b->beginReceive({}, got.callback());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.results()[0]->element, packet);
}

TEST(PacketBus, EndToEndToAClosedEndPointFails) {
  Completions sent;
  QVPacketBus bus;
  auto a = bus.open_end_point(80);
  auto b = bus.open_end_point(300);
  b->close();
  LogCapture log("qv.pump.service_impl");
  QVPacketPtr packet = packet_of(data_msg(), QVPacket::kEndToEnd);
  packet->destination = b;
  a->beginSend(packet, sent.callback());
  a->beginSend(packet_of(data_msg(), QVPacket::kEndToEnd), sent.callback());  // names nobody
  ASSERT_TRUE(sent.wait_for(2));
  EXPECT_FALSE(sent.results()[0]->ok);
  EXPECT_FALSE(sent.results()[1]->ok);
  // Only the packet that names a destination is logged.
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log4cplus::DEBUG_LOG_LEVEL);
  EXPECT_NE(lines[0].text.find("cannot find open peer"), std::string::npos);
}

TEST(PacketBus, APacketWithoutADirectionIsDroppedAndItsSendStaysPending) {
  Completions sent, got;
  QVPacketBus bus;
  auto a = bus.open_end_point(80);
  auto b = bus.open_end_point(1002);
  b->beginReceive({}, got.callback());
  a->beginSend(packet_of(data_msg(), 3), sent.callback());
  // A later packet is routed, so the bad one has been handled by then.
  a->beginSend(packet_of(data_msg(), QVPacket::kUp), sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  ASSERT_TRUE(got.wait_for(1));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(a->has_pending_send());
}

TEST(PacketBus, EndPointsOutlivingTheirBusRefuseToSend) {
  std::shared_ptr<PacketEndPoint> orphan;
  auto message = data_msg();
  {
    QVPacketBus bus;
    orphan = bus.open_end_point(80);
    // A packet that waits in the inbox names its own end point as source.
    Completions sent;
    QVPacketPtr to_self = packet_of(message, QVPacket::kEndToEnd);
    to_self->destination = orphan;
    orphan->beginSend(to_self, sent.callback());
    ASSERT_TRUE(sent.wait_for(1));
  }
  // The bus closed it on its way out, releasing what it held.
  EXPECT_FALSE(orphan->is_open());
  EXPECT_EQ(message.use_count(), 1);
  Completions sent;
  EXPECT_THROW(orphan->beginSend(packet_of(message, QVPacket::kUp), sent.callback()),
               PacketEndPoint::IOClosed);
  orphan->close();  // must not reach the gone bus
}

}  // namespace
}  // namespace qv
