#include "lib_qv_protocol/source/connection_monitor.h"

#include <gtest/gtest.h>

#include <atomic>

#include "lib_qv_protocol/bus/packet_bus.h"
#include "lib_qv_protocol/bus/scripted_peer_fixture.h"
#include "lib_qv_protocol/source/source_test_fixture.h"
#include "lib_qv_protocol/wire/qv_msg.h"

namespace qv {
namespace {

using testing::ErrorLog;

// A monitor on a bus whose network end point the test plays; checks every
// millisecond.
class ConnectionMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watched_ = bus_.open_end_point(80);
    monitor_ = std::make_unique<StreamingSource::ConnectionMonitor>(
        bus_, watched_, nullptr, errors_.handler(), 0.001, 0.001, [this] { ++lost_; });
  }

  void send_control(int code, const char* text) {
    auto message = std::make_shared<QVControlMsg>(code);
    message->set_text(text);
    watched_->beginSend(QVPacketPtr(new QVPacket(message, QVPacket::kUp)), nullptr);
  }

  ErrorLog errors_;
  std::atomic<int> lost_{0};
  QVPacketBus bus_;
  std::shared_ptr<PacketEndPoint> watched_;
  std::unique_ptr<StreamingSource::ConnectionMonitor> monitor_;
};

TEST_F(ConnectionMonitorTest, AClosedConnectionIsReportedOnce) {
  watched_->close();
  ASSERT_TRUE(errors_.wait_for(1));
  ASSERT_TRUE(testing::WaitUntil([&] { return lost_ == 1; }));
  // Many more checks run before the monitor is gone; none reports again.
  monitor_.reset();
  const auto reports = errors_.reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, "ConnectionError");
  EXPECT_EQ(reports[0].text, "Fault in Network Connection.");
  EXPECT_EQ(lost_, 1);
}

TEST_F(ConnectionMonitorTest, ClosingCodesAreReportedAndTheLossAfterThemToo) {
  send_control(5, "news");
  send_control(1, "Logged in elsewhere");
  ASSERT_TRUE(errors_.wait_for(1));
  // The connection that goes after a closing code is still reported, once,
  // and its waiting queries end.
  watched_->close();
  ASSERT_TRUE(errors_.wait_for(2));
  ASSERT_TRUE(testing::WaitUntil([&] { return lost_ == 1; }));
  monitor_.reset();
  const auto reports = errors_.reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, "ControlError");
  EXPECT_EQ(reports[0].code, 1);
  EXPECT_EQ(reports[0].text, "Logged in elsewhere");
  EXPECT_EQ(reports[1].kind, "ConnectionError");
  EXPECT_EQ(reports[1].text, "Fault in Network Connection.");
  EXPECT_EQ(lost_, 1);
}

}  // namespace
}  // namespace qv
