/*
 * Runs a service at level 1002 against a real packet bus, with a bare end point at level 80
 * playing the peer below it. The recording subclass stores what its hooks receive under one mutex
 * and signals a condition variable, so the tests wait for a count with a time limit instead of
 * sleeping. Packets are compared by pointer, which shows that the very object sent is the one that
 * arrived, and in which order.
 */
#include "lib_qv_protocol/bus/bus_service.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lib_qv_protocol/bus/bus_test_fixture.h"
#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/wire/qv_msg.h"
#include "testing/log_capture.h"
#include "testing/wait.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using testing::Completions;
using testing::LogCapture;

// A service that records what reaches it, on which thread, and can be told
// to fail on a packet or to hold the worker until released.
class RecordingService : public BusService {
 public:
  explicit RecordingService(QVPacketBus& bus, bool set_up = true) : BusService(bus) {
    if (set_up) setup("TestService", 1002, std::make_shared<AcceptAllFilter>());
  }
  ~RecordingService() override { shut_down(); }

  std::vector<QVPacketPtr> processed() {
    std::lock_guard guard(lock_);
    return processed_;
  }
  template <class Pred>
  bool wait(Pred pred) {
    // The predicate runs with lock_ held, so it may use the count methods but not processed(),
    // which would lock the same non-recursive mutex again.
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, 5s, [&] { return pred(*this); });
  }
  // The counts take no lock themselves; they are meant for predicates passed to wait().
  std::size_t processed_count() const { return processed_.size(); }
  std::size_t delivered_count() const { return delivered_.size(); }
  std::size_t rejected_count() const { return rejected_.size(); }

  QVPacketPtr throw_on;
  std::mutex hold_lock;  // held by a test to keep the worker inside process_packet
  std::thread::id notice_thread;

 protected:
  void process_packet(const QVPacketPtr& packet) override {
    // Taken before lock_, so that a worker held here does not also block processed() or wait().
    std::lock_guard hold(hold_lock);
    // Thrown before recording, so a failed packet does not add to processed_count(). With throw_on
    // left null nothing matches, since the worker passes no null packet on.
    if (packet == throw_on) throw std::runtime_error("bad packet");
    std::lock_guard guard(lock_);
    processed_.push_back(packet);
    changed_.notify_all();
  }
  void on_packet_delivered(const QVPacketPtr& packet) override {
    std::lock_guard guard(lock_);
    delivered_.push_back(packet);
    // Written under lock_ before the signal, so a test may read it once wait() has seen the new
    // count.
    notice_thread = std::this_thread::get_id();
    changed_.notify_all();
  }
  void on_packet_rejected(const QVPacketPtr& packet) override {
    std::lock_guard guard(lock_);
    rejected_.push_back(packet);
    notice_thread = std::this_thread::get_id();
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<QVPacketPtr> processed_, delivered_, rejected_;
};

// Market 0 and domain 3 differ from the packet defaults 2047 and 255, so a test can tell that the
// routing was really read.
std::shared_ptr<QVMsg> select_msg() {
  auto msg = std::make_shared<QVSelectMsg>();
  msg->set_market(0);
  msg->set_domain(3);
  return msg;
}

QVPacketPtr up_packet() {
  return QVPacketPtr(new QVPacket(std::make_shared<QVDataMsg>(true, true), QVPacket::kUp));
}

TEST(BusService, StatusAndItsTextFollowStartAndStop) {
  QVPacketBus bus;
  {
    LogCapture log("qv.pump.service");
    RecordingService unset(bus, /*set_up=*/false);
    unset.start();
    EXPECT_TRUE(log.contains(log4cplus::ERROR_LOG_LEVEL, "Bus socket not create yet"));
    // start() returned before touching state_, which still has its initial value.
    EXPECT_EQ(unset.status(), BusService::kStopped);
    EXPECT_EQ(unset.status_text(), "Unknown at level 0.\tStatus:stopped.");
  }
  RecordingService service(bus);
  service.start();
  EXPECT_EQ(service.status(), BusService::kStarted);
  EXPECT_EQ(service.status_text(), "TestService at level 1002.\tStatus:started.");
  service.stop();
  EXPECT_EQ(service.status(), BusService::kStopped);
  EXPECT_EQ(service.status_text(), "TestService at level 1002.\tStatus:stopped.");
}

TEST(BusService, ProcessesReceivedPacketsInOrderAndSurvivesAThrowingOne) {
  QVPacketBus bus;
  auto below = bus.open_end_point(80);
  RecordingService service(bus);
  service.start();
  std::vector<QVPacketPtr> packets = {up_packet(), up_packet(), up_packet()};
  // Set before any packet is sent, because the worker reads it without lock_.
  service.throw_on = packets[1];
  LogCapture log("qv.pump.service");
  Completions sent;
  for (auto& p : packets) below->beginSend(p, sent.callback());
  // Two of the three packets are recorded. The last one is processed after the throwing one, so by
  // then the error line has been logged as well.
  ASSERT_TRUE(service.wait([](auto& s) { return s.processed_count() == 2; }));
  EXPECT_EQ(service.processed(), (std::vector<QVPacketPtr>{packets[0], packets[2]}));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  // The text is status_text(), which ends in a full stop, followed by the worker's own ": error in
  // packet processing:" and the exception text.
  EXPECT_EQ(lines[0].text,
            "TestService at level 1002.\tStatus:started.: error in packet processing:bad packet");
}

TEST(BusService, SentPacketsAreReportedDeliveredOrRejectedOnTheBusThread) {
  QVPacketBus bus;
  RecordingService service(bus);
  service.start();
  // Nobody below: the first is rejected. Then a receiver appears.
  service.post_message(select_msg());
  // Waited for before the peer opens, or the first packet might still find a receiver.
  ASSERT_TRUE(service.wait([](auto& s) { return s.rejected_count() == 1; }));
  EXPECT_NE(service.notice_thread, std::this_thread::get_id());

  auto below = bus.open_end_point(80);
  Completions got;
  // The receive is pending before the second post, so that this packet has somewhere to go.
  below->beginReceive({}, got.callback());
  service.post_message(select_msg());
  ASSERT_TRUE(service.wait([](auto& s) { return s.delivered_count() == 1; }));
  ASSERT_TRUE(got.wait_for(1));
  const QVPacket& packet = *got.results()[0]->element;
  EXPECT_EQ(packet.direction, QVPacket::kDown);
  EXPECT_EQ(packet.market, 0);  // the routing was read from the query
  EXPECT_EQ(packet.domain, 3);
}

TEST(BusService, StopWaitsForThePacketInProgressAndLeavesTheRestUnprocessed) {
  QVPacketBus bus;
  auto below = bus.open_end_point(80);
  RecordingService service(bus);
  service.start();
  Completions sent;
  std::unique_lock hold(service.hold_lock);  // the worker blocks in its first packet
  for (int i = 0; i < 5; ++i) below->beginSend(up_packet(), sent.callback());
  // All five sends complete although the worker is stuck, because receiving only queues the
  // packets.
  ASSERT_TRUE(sent.wait_for(5));
  // stop() blocks until the worker ends, and the worker needs the lock held by this thread, so
  // calling it here would deadlock.
  std::thread stopper([&] { service.stop(); });
  // Release the worker only once the stop has been asked for.
  testing::WaitUntil([&] { return service.status() == BusService::kStopped; });
  hold.unlock();
  stopper.join();  // returns only once the worker has ended
  EXPECT_EQ(service.status(), BusService::kStopped);
  // One if the worker had already passed its state check with the first packet, none if the stop
  // came earlier. The other packets stay in the queue.
  EXPECT_LE(service.processed().size(), 1u);
}

TEST(BusService, APacketWaitingAtStartDoesNotEndReceiving) {
  QVPacketBus bus;
  auto below = bus.open_end_point(80);
  RecordingService service(bus);
  // A packet reaches the service's end point before the service starts: the
  // first receive then completes at once, inside start().
  QVPacketPtr early(new QVPacket(std::make_shared<QVDataMsg>(true, true), QVPacket::kEndToEnd));
  // An end-to-end packet names its receiver, and the send completes even though the service has no
  // receive pending yet.
  early->destination = service.end_point();
  Completions sent;
  below->beginSend(early, sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  ASSERT_TRUE(sent.results()[0]->ok);
  service.start();
  // Receiving goes on after that first packet.
  QVPacketPtr later = up_packet();
  below->beginSend(later, sent.callback());
  ASSERT_TRUE(sent.wait_for(2));
  EXPECT_TRUE(sent.results()[1]->ok);
  // The second packet arrives only if the completion inside start() issued another receive, which
  // requires state_ to be kStarted by then.
  ASSERT_TRUE(service.wait([](auto& s) { return s.processed_count() == 2; }));
  EXPECT_EQ(service.processed(), (std::vector<QVPacketPtr>{early, later}));
}

// The bus and the lower end point outlive the service, so a send after the inner scope exercises
// the bus without it.
TEST(BusService, ADestroyedServiceIsNeverCalledBack) {
  QVPacketBus bus;
  auto below = bus.open_end_point(80);
  {
    RecordingService service(bus);
    service.start();
  }
  // The service closed its end point: the packet finds nobody above.
  Completions sent;
  below->beginSend(up_packet(), sent.callback());
  ASSERT_TRUE(sent.wait_for(1));
  EXPECT_FALSE(sent.results()[0]->ok);
}

}  // namespace
}  // namespace qv
