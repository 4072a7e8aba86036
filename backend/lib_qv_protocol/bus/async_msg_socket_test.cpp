#include "lib_qv_protocol/bus/async_msg_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "lib_qv_protocol/bus/scripted_peer_fixture.h"
#include "lib_qv_protocol/socket/inet_socket.h"
#include "testing/wait.h"

namespace qv {
namespace {

using testing::frame_of;
using testing::RawEnd;

std::shared_ptr<QVMsg> data_msg(long long query_id, const std::string& text) {
  auto message = std::make_shared<QVDataMsg>(true, true);
  message->set_query_id(query_id);
  message->add_record(0).add(11, text);
  return message;
}

// A message socket on one end of a socket pair; the test holds the other end.
// Receives are kept pending the way the network connector keeps them.
class AsyncMsgSocketTest : public ::testing::Test {
 protected:
  struct Received {
    QVMsgPtr message;
    bool closed = false;  // endReceive raised IOClosed
    std::string closed_text;
  };

  void SetUp() override { make_socket(AsyncMsgSocket::kDefaultBufferCap); }
  // No completion may run once the test's members are gone.
  void TearDown() override {
    socket_->close();
    EXPECT_TRUE(socket_->wait_ended(qv::testing::kWaitLimit));
  }

  void make_socket(std::size_t cap) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    peer_ = std::make_unique<RawEnd>(fds[1]);
    socket_ = std::make_shared<AsyncMsgSocket>(
        std::make_shared<InetSocket>(InetSocket::WAIT_SELECT, fds[0]), MsgDelimiter<char>{3}, cap);
  }

  void keep_receiving() {
    try {
      socket_->beginReceive(nullptr, [this](const AsyncMsgSocket::ResultPtr& result) {
        Received entry;
        entry.message = result->element;
        try {
          socket_->endReceive(result);
        } catch (const AsyncMsgSocket::IOClosed& e) {
          entry.closed = true;
          entry.closed_text = e.what();
        }
        record(entry);
        if (!entry.closed) keep_receiving();
      });
    } catch (const AsyncMsgSocket::IOClosed& e) {
      // Closed between two receives: the end shows here instead.
      Received entry;
      entry.closed = true;
      entry.closed_text = e.what();
      record(entry);
    }
  }

  void record(const Received& entry) {
    {
      std::lock_guard guard(lock_);
      received_.push_back(entry);
    }
    changed_.notify_all();
  }

  std::vector<Received> wait_closed() {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, qv::testing::kWaitLimit,
                      [&] { return !received_.empty() && received_.back().closed; });
    return received_;
  }

  std::vector<Received> wait_received(std::size_t count) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, qv::testing::kWaitLimit, [&] { return received_.size() >= count; });
    return received_;
  }

  std::unique_ptr<RawEnd> peer_;
  std::shared_ptr<AsyncMsgSocket> socket_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Received> received_;
};

TEST_F(AsyncMsgSocketTest, CutsFramesHoweverTheBytesArrive) {
  const std::string one = frame_of(*data_msg(1, "alpha"));
  const std::string two = frame_of(*data_msg(2, "beta"));
  keep_receiving();
  // Two frames in one write, then one frame in single-byte chunks, then a
  // lone delimiter (not a frame that parses), then garbage ending in a
  // delimiter, then a good frame: framing goes on after each bad frame.
  peer_->write(one + two);
  for (char c : one) peer_->write(std::string(1, c));
  peer_->write("\x03");
  peer_->write("\x02garbage\x03" + two);

  const auto got = wait_received(6);
  ASSERT_EQ(got.size(), 6u);
  const std::vector<long long> ids = {1, 2, 1, -1, -1, 2};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(got[i].closed);
    if (ids[i] < 0) {
      EXPECT_EQ(got[i].message, nullptr);
    } else {
      ASSERT_NE(got[i].message, nullptr);
      EXPECT_EQ(got[i].message->get_query_id(), ids[i]);
    }
  }
  EXPECT_EQ(got[0].message->get_text(), "alpha");
  EXPECT_EQ(got[1].message->get_text(), "beta");
}

TEST_F(AsyncMsgSocketTest, PeerClosingMidFrameEndsWithAnEmptyMessageAndIOClosed) {
  keep_receiving();
  const std::string frame = frame_of(*data_msg(3, "gamma"));
  peer_->write(frame + frame.substr(0, frame.size() / 2));
  peer_->close();
  // The whole frame arrives and passes its endReceive although the socket
  // has closed meanwhile; the half frame never does. The close shows at the
  // next receive.
  const auto got = wait_closed();
  ASSERT_EQ(got.size(), 2u);
  ASSERT_NE(got[0].message, nullptr);
  EXPECT_EQ(got[0].message->get_query_id(), 3);
  EXPECT_FALSE(got[0].closed);
  EXPECT_TRUE(got[1].closed);
  EXPECT_EQ(got[1].closed_text, "IO closed.");
  EXPECT_EQ(got[1].message, nullptr);
  EXPECT_TRUE(socket_->is_closed());
  EXPECT_TRUE(socket_->wait_ended(qv::testing::kWaitLimit));
  EXPECT_LE(socket_->receive_buffer_reserved(), std::string().capacity());
}

TEST_F(AsyncMsgSocketTest, EveryFrameBeforeTheEndOfTheStreamIsDelivered) {
  // Many frames in the peer's last write, and no receive asked for before
  // the stream has ended: all of them still come, then the close.
  std::string last_words;
  for (int i = 0; i < 50; ++i) last_words += frame_of(*data_msg(i, "bye"));
  peer_->write(last_words);
  peer_->close();
  ASSERT_TRUE(testing::WaitUntil([&] { return socket_->is_closed(); }));
  keep_receiving();
  const auto got = wait_closed();
  ASSERT_EQ(got.size(), 51u);
  for (int i = 0; i < 50; ++i) {
    ASSERT_NE(got[i].message, nullptr) << i;
    EXPECT_EQ(got[i].message->get_query_id(), i);
    EXPECT_FALSE(got[i].closed) << i;
  }
  EXPECT_TRUE(got[50].closed);
}

TEST_F(AsyncMsgSocketTest, MessagesWaitForALaterReceiveRequest) {
  peer_->write(frame_of(*data_msg(4, "early")) + frame_of(*data_msg(5, "late")));
  peer_->write(frame_of(*data_msg(6, "last")));
  keep_receiving();  // only now does anyone ask
  const auto got = wait_received(3);
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(got[i].message, nullptr);
    EXPECT_EQ(got[i].message->get_query_id(), 4 + i);
  }
}

TEST_F(AsyncMsgSocketTest, WritesWholeFramesInSendOrder) {
  std::mutex lock;
  std::condition_variable done;
  int completed = 0;
  auto completion = [&](const AsyncMsgSocket::ResultPtr& result) {
    socket_->endSend(result);
    std::lock_guard guard(lock);
    ++completed;
    done.notify_all();
  };
  // A large message shows that a write the socket splits still goes out whole.
  const std::string big(300000, 'x');
  socket_->beginSend(data_msg(7, "first"), completion);
  socket_->beginSend(data_msg(8, big), completion);
  socket_->beginSend(data_msg(9, "third"), completion);
  for (long long id : {7, 8, 9}) {
    QVMsgPtr message = peer_->read_frame();
    ASSERT_NE(message, nullptr) << id;
    EXPECT_EQ(message->get_query_id(), id);
  }
  std::unique_lock guard(lock);
  EXPECT_TRUE(done.wait_for(guard, qv::testing::kWaitLimit, [&] { return completed == 3; }));
}

TEST_F(AsyncMsgSocketTest, ClosedSocketRefusesEveryOperationAndShutsTheConnection) {
  socket_->close();
  auto ignore = [](const AsyncMsgSocket::ResultPtr&) {};
  EXPECT_THROW(socket_->beginSend(data_msg(1, "x"), ignore), AsyncMsgSocket::IOClosed);
  EXPECT_THROW(socket_->beginReceive(nullptr, ignore), AsyncMsgSocket::IOClosed);
  EXPECT_THROW(socket_->endSend(nullptr), AsyncMsgSocket::IOClosed);
  EXPECT_THROW(socket_->endReceive(nullptr), AsyncMsgSocket::IOClosed);
  // The reader did not wait for its read time-out, and nothing was written.
  EXPECT_TRUE(socket_->wait_ended(qv::testing::kWaitLimit));
  EXPECT_TRUE(peer_->wait_end());
}

TEST_F(AsyncMsgSocketTest, UnframedBytesPastTheCapCloseTheSocket) {
  make_socket(64);
  keep_receiving();
  peer_->write("\x02" + std::string(200, 'y'));
  const auto got = wait_closed();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, nullptr);
  EXPECT_TRUE(got[0].closed);
  EXPECT_TRUE(peer_->wait_end());
  // The closed socket holds no receive buffer any more.
  EXPECT_TRUE(socket_->wait_ended(qv::testing::kWaitLimit));
  EXPECT_LE(socket_->receive_buffer_reserved(), std::string().capacity());
}

}  // namespace
}  // namespace qv
