/*
 * Runs the API service on a real packet bus while the test plays the network side. A query handed
 * to the service surfaces at the end point opened at 80, whose receive callback queues it for the
 * test thread; replies go back up through the same end point and end in a ResultLog. Replies are
 * handled on the service's worker thread, so a test expecting silence first waits for a later
 * query's result.
 */
#include "lib_qv_protocol/source/api_service.h"

#include <gtest/gtest.h>

#include <array>

#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/bus/scripted_peer_fixture.h"
#include "lib_qv_protocol/bus/sync_queue.h"
#include "lib_qv_protocol/source/source_test_fixture.h"
#include "testing/wait.h"

namespace qv {
namespace {

using testing::ResultLog;

// Everything but the two acknowledgements becomes a data message with flags taken from the type:
// MT_DATA_FIRST gives true and false, MT_DATA_MORE false and false, MT_DATA_ONLY true and true.
std::shared_ptr<QVMsg> reply(MessageType type, long long id, const char* text = "r") {
  std::shared_ptr<QVMsg> message;
  switch (type) {
    case MT_ACK_YES:
      message = std::make_shared<QVAckYesMsg>();
      break;
    case MT_ACK_NO:
      message = std::make_shared<QVAckNoMsg>();
      break;
    default:
      message = std::make_shared<QVDataMsg>(type == MT_DATA_FIRST || type == MT_DATA_ONLY,
                                            type == MT_DATA_LAST || type == MT_DATA_ONLY);
  }
  message->set_query_id(id);
  message->add_record(1).add(11, std::string(text));
  return message;
}

Query select_query() {
  Query query(HK);
  query.select({FieldID(30)}).domain(4);
  return query;
}

// The API service on a bus, with the test in the network connector's place.
class ApiServiceTest : public ::testing::Test {
 protected:
  // The receive has to be pending before a query is sent, so the wire is set up ahead of the
  // service.
  void SetUp() override {
    wire_ = bus_.open_end_point(80);
    keep_receiving();
    service_ = std::make_unique<StreamingSource::QVAPIService>(bus_);
    service_->start();
  }

  // The service goes while the wire is still open; after the close, keep_receiving() finds
  // is_open() false and stops rearming.
  void TearDown() override {
    service_.reset();
    wire_->close();
  }

  // Keeps a receive pending, as the connector does, so that queries find a place.
  void keep_receiving() {
    wire_->beginReceive(nullptr, [this](const PacketEndPoint::ResultPtr& result) {
      if (result->element) queries_.push(result->element->message);
      if (wire_->is_open()) keep_receiving();
    });
  }

  // Waits at most kWaitLimit; null means that no query came down in time.
  QVMsgPtr take_query() {
    QVMsgPtr message;
    queries_.try_pop(message, qv::testing::kWaitLimit);
    return message;
  }

  void answer(std::shared_ptr<QVMsg> message) {
    wire_->beginSend(QVPacketPtr(new QVPacket(std::move(message), QVPacket::kUp)), nullptr);
  }

  SyncQueue<QVMsgPtr> queries_;  // first: outlives the bus thread that fills it
  QVPacketBus bus_;
  std::shared_ptr<PacketEndPoint> wire_;
  std::unique_ptr<StreamingSource::QVAPIService> service_;
};

TEST_F(ApiServiceTest, RepliesReachTheCallbackWithTheirFlagsUntilTheLast) {
  struct Case {
    std::vector<MessageType> replies;
    // first, last, success per reply
    std::vector<std::array<bool, 3>> flags;
  };
  const std::vector<Case> cases = {
      {{MT_DATA_FIRST, MT_DATA_MORE, MT_DATA_MORE, MT_DATA_LAST},
       {{true, false, true}, {false, false, true}, {false, false, true}, {false, true, true}}},
      {{MT_DATA_ONLY}, {{true, true, true}}},
      {{MT_ACK_YES}, {{true, true, true}}},
      {{MT_ACK_NO}, {{true, true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replies.front());
    ResultLog results;
    const Query query = select_query();
    service_->query(query, results.callback());
    QVMsgPtr sent = take_query();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->type(), MT_SELECT);
    EXPECT_EQ(sent->get_query_id(), query.id());
    EXPECT_EQ(sent->get_market(), HK);
    for (MessageType type : c.replies) answer(reply(type, query.id()));
    answer(reply(MT_DATA_ONLY, query.id(), "after the last"));  // reaches nobody
    ASSERT_TRUE(results.wait_for(c.flags.size()));
    // A later query's answer shows that the stray reply has been handled.
    ResultLog barrier;
    const Query next = select_query();
    service_->query(next, barrier.callback());
    answer(reply(MT_ACK_YES, next.id()));
    ASSERT_TRUE(barrier.wait_for(1));
    const auto got = results.results();
    // The first case sends five replies but expects four results: the callback is forgotten with
    // MT_DATA_LAST, so the fifth finds none.
    ASSERT_EQ(got.size(), c.flags.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.flags[i][0]) << i;
      EXPECT_EQ(got[i].last, c.flags[i][1]) << i;
      EXPECT_EQ(got[i].success, c.flags[i][2]) << i;
      ASSERT_EQ(got[i].records->size(), 1u);
      EXPECT_EQ(got[i].records->front().kind, 1);
    }
    EXPECT_EQ(service_->pending_count(), 0u);
    // Left in the queue, it would be what take_query() returns in the next case, and the id check
    // would fail.
    take_query();  // the barrier's
  }
}

TEST_F(ApiServiceTest, APendingIdKeepsItsFirstCallbackAndAThrowingOneHarmsNoOther) {
  ResultLog first, second, other;
  const Query query = select_query();
  service_->query(query, [&](AsyncQueryResult r) {
    // Logged before the throw, so that the count includes calls that threw; a count of two shows
    // the callback survived its first throw.
    first.callback()(r);
    throw std::runtime_error("caller's fault");
  });
  service_->query(query, second.callback());  // same id: dropped
  const Query next = select_query();
  service_->query(next, other.callback());
  answer(reply(MT_DATA_FIRST, query.id()));
  answer(reply(MT_DATA_LAST, query.id()));
  answer(reply(MT_DATA_ONLY, next.id()));
  // This reply was sent last, so once its result is in, the earlier two have been handled and the
  // counts below are final.
  ASSERT_TRUE(other.wait_for(1));
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second.size(), 0u);
}

TEST_F(ApiServiceTest, EmptyQueryIsRefused) {
  EXPECT_THROW(service_->query(Query(HK), nullptr), QueryError);
  EXPECT_EQ(service_->pending_count(), 0u);
}

// The rejected packet makes the service drop the pending entry without calling the callback. For a
// blocking query_sync() that release matters: it destroys the AbandonGuard inside the callback and
// so ends the wait.
TEST(ApiServiceAlone, AQueryTheBusCannotPlaceIsForgotten) {
  QVPacketBus bus;  // nothing below the service
  StreamingSource::QVAPIService service(bus);
  service.start();
  ResultLog results;
  service.query(select_query(), results.callback());
  EXPECT_TRUE(testing::WaitUntil([&] { return service.pending_count() == 0; }));
  EXPECT_EQ(results.size(), 0u);
}

}  // namespace
}  // namespace qv
