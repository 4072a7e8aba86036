/*
 * Runs a connector between a real socket pair and a real bus, checking traffic in both directions
 * and the ways a connection ends. The connector works on its own threads, so the tests wait for
 * results with a time limit instead of reading them directly. The dead queue is shared by the
 * whole process, so tests compare its size with a count taken in SetUp, or first fill it to a
 * known size. The last test swaps the socket for an idle channel, as it only needs connectors that
 * open and close.
 */
#include "lib_qv_protocol/bus/bus_network_connector.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "lib_qv_protocol/bus/bus_test_fixture.h"
#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/bus/scripted_peer_fixture.h"
#include "lib_qv_protocol/socket/inet_socket.h"
#include "testing/wait.h"

namespace qv {
namespace {

using testing::Completions;
using testing::RawEnd;
using testing::WaitUntil;

// The tests tell messages apart by query id; the record value follows it, so id 3 carries 103.
std::shared_ptr<QVMsg> data_msg(long long query_id) {
  auto message = std::make_shared<QVDataMsg>(false, false);
  message->set_query_id(query_id);
  message->add_record(1).add(209, 100LL + query_id);
  return message;
}

// A connector between one end of a socket pair (the test holds the other
// end) and a bus with a receiving end point above it, as a connection has.
class ConnectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    peer_ = std::make_unique<RawEnd>(fds[1]);
    wire_end_ = bus_.open_end_point(80);
    upper_ = bus_.open_end_point(1002);
    connector_ = BusNetworkConnector::attach(
        wire_end_, std::make_shared<InetSocket>(InetSocket::WAIT_SELECT, fds[0]));
    // Counted after the attach, which releases the oldest dead connector once
    // the queue is full (repeated runs fill it).
    dead_before_ = BusNetworkConnector::dead_connector_count();
  }
  // Joins the threads so that no completion touches the fixture's members while they are
  // destroyed. After a test that already ended the connector, this only waits.
  void TearDown() override { connector_->close_and_join(qv::testing::kWaitLimit); }

  // Each request takes one packet, so a test must ask for as many as it expects.
  void receive_upper(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) upper_->beginReceive(nullptr, received_.callback());
  }

  // Declared first and so destroyed last, after the handles to the end points opened on it.
  QVPacketBus bus_;
  std::unique_ptr<RawEnd> peer_;
  std::shared_ptr<PacketEndPoint> wire_end_;
  std::shared_ptr<PacketEndPoint> upper_;
  std::shared_ptr<BusNetworkConnector> connector_;
  std::size_t dead_before_ = 0;
  Completions received_;
};

TEST_F(ConnectorTest, ServerMessagesGoUpAndBusPacketsGoOut) {
  // Two requests for three frames: the middle one does not parse and must produce no packet. If it
  // stopped the connector, the second request would never complete.
  receive_upper(2);
  peer_->write(*data_msg(1));
  peer_->write("\x02not a frame\x03");  // reaches the connector without a message
  peer_->write(*data_msg(2));
  ASSERT_TRUE(received_.wait_for(2));
  const auto results = received_.results();
  for (int i = 0; i < 2; ++i) {
    const QVPacketPtr& packet = results[i]->element;
    ASSERT_TRUE(packet && packet->message);
    EXPECT_EQ(packet->direction, QVPacket::kUp);
    EXPECT_EQ(packet->message->get_query_id(), i + 1);
    EXPECT_EQ(packet->source, wire_end_);
  }

  // Now the other way: a downward packet from the upper end point must come out as a frame at the
  // peer.
  Completions sent;
  upper_->beginSend(QVPacketPtr(new QVPacket(data_msg(3), QVPacket::kDown)), sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  EXPECT_TRUE(sent.results()[0]->ok);
  QVMsgPtr written = peer_->read_frame();
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->get_query_id(), 3);
  EXPECT_TRUE(connector_->is_started());
}

TEST_F(ConnectorTest, ServerClosingClosesTheEndPointAndQueuesTheConnectorOnce) {
  peer_->close();
  ASSERT_TRUE(WaitUntil([&] {
    // Queueing is the last step of close_on_error(). Nothing was sent up here, so nothing has to
    // drain, and the end point and the started flag can be checked below without waiting again.
    return BusNetworkConnector::dead_connector_count() == dead_before_ + 1;
  })) << BusNetworkConnector::dead_connector_count()
      << " dead, " << dead_before_ << " before";
  EXPECT_FALSE(wire_end_->is_open());
  EXPECT_FALSE(connector_->is_started());
  connector_->close();
  EXPECT_EQ(BusNetworkConnector::dead_connector_count(), dead_before_ + 1);
}

TEST_F(ConnectorTest, AClosedEndPointEndsTheConnectionAtTheNextServerMessage) {
  wire_end_->close();
  // Makes on_msg_received() send through the end point closed above; the connector must then end
  // the connection, which the peer sees as the end of its stream.
  peer_->write(*data_msg(4));
  EXPECT_TRUE(peer_->wait_end());
  EXPECT_TRUE(WaitUntil([&] {
    return BusNetworkConnector::dead_connector_count() == dead_before_ + 1;
  })) << BusNetworkConnector::dead_connector_count()
      << " dead, " << dead_before_ << " before";
  EXPECT_FALSE(connector_->is_started());
}

// A message channel that never completes anything: enough for a connector
// that is only started and closed.
class IdleMsgIO : public AsyncIOBase<QVMsgPtr> {
 public:
  ResultPtr beginSend(QVMsgPtr m, Callback) override {
    return std::make_shared<AsyncResult>(m, true);
  }
  void endSend(const ResultPtr&) override {}
  ResultPtr beginReceive(QVMsgPtr m, Callback) override {
    return std::make_shared<AsyncResult>(m, true);
  }
  void endReceive(const ResultPtr&) override {}
  // Nothing to stop, as there are no threads; the connector's own state and the dead queue are all
  // the test looks at.
  void close() override {}
};

TEST(DeadConnectors, TheHundredMostRecentlyClosedAreKept) {
  QVPacketBus bus;
  auto make = [&] {
    return BusNetworkConnector::create(bus.open_end_point(80), std::make_shared<IdleMsgIO>());
  };
  // Weak pointers, so that the test sees when the queue lets a connector go without keeping it
  // alive itself.
  std::vector<std::weak_ptr<BusNetworkConnector>> closed;
  // Earlier tests may have left entries: with 3 already queued, this adds 97.
  while (BusNetworkConnector::dead_connector_count() < BusNetworkConnector::kDeadConnectorsKept) {
    auto connector = make();
    connector->close();
    closed.push_back(connector);
  }
  // At 100 a new connector releases none.
  auto running = make();
  EXPECT_EQ(BusNetworkConnector::dead_connector_count(), 100u);
  for (const auto& c : closed) EXPECT_FALSE(c.expired());
  // At 101 the next one releases the oldest.
  running->close();
  std::weak_ptr<BusNetworkConnector> newest = running;
  // Leaves the queue as the only owner; otherwise the check that the newest survives would pass
  // because of this handle.
  running.reset();
  ASSERT_EQ(BusNetworkConnector::dead_connector_count(), 101u);
  auto another = make();
  EXPECT_EQ(BusNetworkConnector::dead_connector_count(), 100u);
  EXPECT_FALSE(newest.expired());
  // Only when this test queued all 100 is its first connector the oldest; otherwise the one
  // released came from an earlier test.
  if (closed.size() == 100) {
    EXPECT_TRUE(closed.front().expired());
  }
  // A running connector owns itself, so without this close it would outlive the test.
  another->close();
}

}  // namespace
}  // namespace qv
