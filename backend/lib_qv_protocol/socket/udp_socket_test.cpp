/*
 * Exercises UDPSocket over real loopback sockets: delivery with the trailer, refusal of oversized
 * and empty datagrams, time-outs, disconnecting and options. The fixture joins two sockets by
 * binding the receiver first and then aiming the sender at the port it was given. Tests without a
 * peer build their own socket. The exact error texts are compared, as callers may match them.
 */
#include "lib_qv_protocol/socket/udp_socket.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A receiver bound to a free port on 127.0.0.1 and a sender aimed at it.
class UDPSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(receiver.bind(0, "127.0.0.1", nullptr));
    // Reads give up rather than hang when a datagram went missing.
    ASSERT_TRUE(receiver.set_opt(UDPSocket::RECV_TIMEOUT, 5000, "", nullptr));
    // Read after the bind, since port 0 lets the system pick a free port that is unknown until
    // then.
    port = receiver.get_host_port(nullptr);
    ASSERT_GT(port, 0);
    // The receiver already holds this port, so the sender does not get it as its local one; bind()
    // still returns true and keeps it as the destination.
    ASSERT_TRUE(sender.bind(port, "127.0.0.1", nullptr));
  }

  UDPSocket receiver;
  UDPSocket sender;
  int port = 0;
};

TEST_F(UDPSocketTest, DatagramArrivesWithTheFrameTrailer) {
  struct Case {
    unsigned int buffer_size;
    unsigned int delivered;
  };
  const std::string datagram(100, 'd');
  // The three buffers leave room for the whole trailer, for four bytes of it and for none.
  for (const Case c : {Case{2048, 108}, Case{104, 104}, Case{100, 100}}) {
    ASSERT_EQ(sender.send(datagram, nullptr), 100u);
    std::string buffer(c.buffer_size, '\0');
    // Starts with a failure so that the ERR_NONE check proves that recv() cleared it.
    BasicSocket::Error error(BasicSocket::ERR_FAILED, "stale");
    ASSERT_EQ(receiver.recv(buffer.data(), c.buffer_size, &error), c.delivered);
    EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
    const std::string expected = datagram + std::string(c.delivered - 100, '\x03');
    EXPECT_EQ(buffer.substr(0, c.delivered), expected) << "buffer of " << c.buffer_size;
  }
}

TEST_F(UDPSocketTest, DatagramLongerThanTheBufferIsRefused) {
  ASSERT_EQ(sender.send(std::string(300, 'x'), nullptr), 300u);
  char buffer[200];
  BasicSocket::Error error;
  EXPECT_EQ(receiver.recv(buffer, sizeof buffer, &error), 0u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_MSG_SIZE);
  EXPECT_STREQ(error.what(), "UdpSocket::recv() error: Message too long");
}

TEST_F(UDPSocketTest, EmptyDatagramCountsAsThePeerClosing) {
  // Zero is the number of bytes sent here, not a failure; with a null `error`, a failure would
  // have thrown.
  ASSERT_EQ(sender.send("", 0, nullptr), 0u);
  BasicSocket::Error error;
  EXPECT_EQ(receiver.recv(&error), "");
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_STREQ(error.what(), "UdpSocket::recv() - Connection terminated by peer");
  EXPECT_TRUE(receiver.is_peer_closed());
}

TEST_F(UDPSocketTest, ReceiveTimeOutEndsAnIdleRead) {
  // Replaces the fixture's five seconds, so the idle read ends after about 100 milliseconds.
  ASSERT_TRUE(receiver.set_opt(UDPSocket::RECV_TIMEOUT, 100, "", nullptr));
  BasicSocket::Error error;
  EXPECT_EQ(receiver.recv(&error), "");
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NOT_READY);
  EXPECT_STREQ(error.what(), "UdpSocket::recv() error: Operation would block");
}

TEST_F(UDPSocketTest, DisconnectClosesAndLaterCallsHaveNoConnection) {
  BasicSocket::Error error;
  EXPECT_TRUE(sender.disconnect(&error)) << error.what();
  // The sender still has its destination, so this refusal comes from the closed handle.
  EXPECT_EQ(sender.send("late", &error), 0u);
  EXPECT_STREQ(error.what(), "UdpSocket::send() - No connection");
  EXPECT_EQ(sender.recv(&error), "");
  EXPECT_STREQ(error.what(), "UdpSocket::recv() - No connection");
  EXPECT_FALSE(sender.disconnect(&error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "UdpSocket::disconnect() - No connection");
  // ERR_NONE marks a missing connection as no real failure, so set_error does not throw even
  // without an Error object.
  EXPECT_NO_THROW(sender.disconnect(nullptr));
}

TEST(UDPSocketOptionTest, OptionsAndTheirFailures) {
  struct Case {
    UDPSocket::Option option;
    int value;
    const char* group;
    bool done;
    const char* text;
  };
  // Numbers 4 and 9 name no option and must pass without effect. The failing rows use a negative
  // time, a group that is not dotted text, and a valid group that the socket never joined.
  const Case cases[] = {
      {UDPSocket::REUSE_ADDR, 1, "", true, "untouched"},
      {UDPSocket::BROADCAST, 0, "", true, "untouched"},
      {static_cast<UDPSocket::Option>(4), 0, "", true, "untouched"},
      {static_cast<UDPSocket::Option>(9), 0, "", true, "untouched"},
      {UDPSocket::RECV_BUFFER, 65536, "", true, "untouched"},
      {UDPSocket::RECV_TIMEOUT, -5, "", false, "Set receive timeout failed"},
      {UDPSocket::JOIN_GROUP, 0, "not an address", false, "Multi-cast group join failed"},
      {UDPSocket::LEAVE_GROUP, 0, "239.1.2.3", false, "Multi-cast group leave failed"},
  };
  for (const Case& c : cases) {
    // A new socket for each row keeps one option from influencing the next.
    UDPSocket socket;
    BasicSocket::Error error(BasicSocket::ERR_NONE, "untouched");
    EXPECT_EQ(socket.set_opt(c.option, c.value, c.group, &error), c.done) << c.option;
    EXPECT_STREQ(error.what(), c.text) << c.option;
  }
}

TEST(UDPSocketBindTest, SendNeedsABoundDestinationAndAResolvableHost) {
  UDPSocket socket;
  BasicSocket::Error error;
  // connect() reports success but sets no destination, so the send after it must still fail.
  EXPECT_TRUE(socket.connect("ignored", &error));
  EXPECT_EQ(socket.send("x", &error), 0u);
  EXPECT_STREQ(error.what(), "UdpSocket::send() - No connection");
  EXPECT_FALSE(socket.bind(9, "no such host", &error));
  EXPECT_STREQ(error.what(), "UdpSocket::bind() - Can't get host by name");
  // The failed bind() left no destination, and with a null `error` the failure arrives as an
  // exception.
  EXPECT_THROW(socket.send("x", nullptr), BasicSocket::Error);
}

}  // namespace
