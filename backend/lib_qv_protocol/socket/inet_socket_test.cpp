/*
 * Runs InetSocket against real loopback connections, checking returned counts, error numbers and
 * exact report texts. The fixture's listener takes a free port, and connect_client pairs a client
 * with its accepted end, so both sides live in the same test. Time-outs keep a lost byte or
 * connection from hanging the run. Destroying the accepted end, by server.reset() on its
 * unique_ptr, is how the tests make a peer close.
 */
#include "lib_qv_protocol/socket/inet_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <string>

#include "testing/wait.h"

namespace {

using qv::testing::kWaitLimit;
using qv::testing::WaitUntil;

// The socket options take the wait limit in milliseconds as an int.
constexpr int kWaitLimitMs = static_cast<int>(kWaitLimit.count());

std::string local_destination(int port) { return "127.0.0.1:" + std::to_string(port); }

// A listener on 127.0.0.1 with a free port, and a client connected to it.
class InetSocketTest : public testing::Test {
 protected:
  // The order matters: the port is chosen by the system during bind, so it can be read only
  // afterwards. The time-out bounds the accepts made through this listener.
  void SetUp() override {
    ASSERT_TRUE(listener.bind(0, "127.0.0.1", nullptr));
    ASSERT_TRUE(listener.listen(4, nullptr));
    listener.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
    port = listener.get_host_port(nullptr);
    ASSERT_GT(port, 0);
  }

  // Connects `client` and returns the accepted end.
  std::unique_ptr<InetSocket> connect_client(InetSocket& client) {
    // One thread is enough, because the system completes the connection in the listener's queue
    // before accept is called.
    BasicSocket::Error error;
    EXPECT_TRUE(client.connect(local_destination(port), &error)) << error.what();
    auto server = listener.accept(nullptr);
    // An accepted socket does not take over the listener's time-out and would otherwise wait
    // without limit.
    server->set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
    return server;
  }

  InetSocket listener;
  int port = 0;
};

TEST_F(InetSocketTest, ConnectsAndMovesBytesBothWays) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  ASSERT_NE(server, nullptr);

  // Starting from a stale error shows that a successful call clears it.
  BasicSocket::Error error(BasicSocket::ERR_FAILED, "stale");
  // The zero byte in the middle shows that the length counts, not a terminator.
  EXPECT_EQ(client.send(std::string("ping\0!", 6), &error), 6u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  char buffer[16];
  // TCP keeps no message borders, so the forced read is what guarantees all six bytes in one call.
  EXPECT_EQ(server->recv_forcedly(buffer, 6, &error), 6u);
  EXPECT_EQ(std::string(buffer, 6), std::string("ping\0!", 6));
  EXPECT_EQ(server->send("pong", nullptr), 4u);
  EXPECT_EQ(client.recv(nullptr), "pong");

  EXPECT_EQ(client.get_peer_addr(nullptr), "127.0.0.1");
  EXPECT_EQ(client.get_peer_name(nullptr), "127.0.0.1");
  EXPECT_EQ(client.get_peer_port(nullptr), port);
  // What the server sees as the remote port is the client's own local port.
  EXPECT_EQ(server->get_peer_port(nullptr), client.get_host_port(nullptr));
  EXPECT_GE(client.get_handle(nullptr), 0);
}

TEST_F(InetSocketTest, ForcedTransfersMoveWholeBuffersLargerThanOneRead) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  std::string data(4 * 1024 * 1024, '\0');
  // The i / 4096 term shifts the pattern from block to block: byte 0 is 0, while byte 4096 is
  // 28672 + 1, which is 1 in its low eight bits. Without it every block would look the same and a
  // swapped or repeated one would go unnoticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);

  unsigned int sent = 0;
  // The writer needs its own thread: once the socket buffers are full, sending goes on only while
  // the other end reads.
  std::thread writer([&] { sent = server->send_forcedly(data.data(), data.size(), nullptr); });
  std::string received(data.size(), '\0');
  BasicSocket::Error error;
  const unsigned int got = client.recv_forcedly(received.data(), received.size(), &error);
  // `sent` may be read only after the join, as the writer assigns it.
  writer.join();
  EXPECT_EQ(sent, data.size());
  EXPECT_EQ(got, data.size()) << error.what();
  // Comparing inside EXPECT_TRUE keeps a failure from printing both 4 MiB strings.
  EXPECT_TRUE(received == data);
}

TEST_F(InetSocketTest, ForcedReadEndsWithWhatArrivedWhenThePeerCloses) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  server->send("12345", nullptr);
  server.reset();
  char buffer[10];
  BasicSocket::Error error;
  // The first read takes 5 of 10 bytes and the second finds the end of the stream, so the call
  // returns 10 - 5 = 5 and leaves the report of recv in place.
  EXPECT_EQ(client.recv_forcedly(buffer, sizeof buffer, &error), 5u);
  EXPECT_STREQ(error.what(), "InetSocket::recv() - Connection terminated by peer");
  EXPECT_TRUE(client.is_peer_closed());
}

// Takes at most four bytes a send, as a congested connection may.
class ShortWriteSocket : public InetSocket {
 public:
  using InetSocket::InetSocket;
  using InetSocket::send;
  // send_forcedly calls the virtual send, so this override sets the size of each of its steps.
  unsigned int send(const char* data, unsigned int size, Error* error) override {
    return InetSocket::send(data, size < 4 ? size : 4, error);
  }
};

TEST_F(InetSocketTest, SinglePassForcedSendResumesWithTheSameBuffer) {
  ShortWriteSocket client(InetSocket::SINGLE_PASS);
  auto server = connect_client(client);
  const char data[] = "0123456789";
  BasicSocket::Error error;
  // The results 4, 8 and 10 are running totals. The last call has only two bytes left to send, so
  // its 999 never reaches the buffer.
  EXPECT_EQ(client.send_forcedly(data, 10, &error), 4u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_STREQ(error.what(), "InetSocket::send_forcedly() - Need more time, call again");
  EXPECT_EQ(client.send_forcedly(data, 10, &error), 8u);
  EXPECT_EQ(client.send_forcedly(data, 999, &error), 10u);  // the size of a resumed call is ignored
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  char buffer[10];
  EXPECT_EQ(server->recv_forcedly(buffer, 10, nullptr), 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // A finished transfer leaves the socket idle for a new one.
  EXPECT_EQ(client.send_forcedly(data, 2, &error), 2u);
}

TEST_F(InetSocketTest, ReadTimesOutWhenNothingArrives) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, 200, nullptr);
  auto server = connect_client(client);
  char buffer[8];
  BasicSocket::Error error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.recv(buffer, sizeof buffer, &error), 0u);
  // The bound lies below the 200 ms set, which leaves room for timer inaccuracy and still proves
  // that the read waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_TIMEOUT);
  EXPECT_STREQ(error.what(), "InetSocket::wait_io() timeout");
  try {
    // With no error object to fill, the same time-out arrives as an exception.
    client.recv(buffer, sizeof buffer, nullptr);
    FAIL() << "a time-out without an error object must throw";
  } catch (const BasicSocket::Error& thrown) {
    EXPECT_EQ(thrown.get_error_no(), BasicSocket::ERR_TIMEOUT);
  }
  // A type of wait that does not exist is reported as a time-out at once.
  EXPECT_FALSE(client.wait_io(static_cast<InetSocket::IO_Type>(5), &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_TIMEOUT);
}

TEST_F(InetSocketTest, PeerCloseIsReportedAndDisconnectSkipsTheDrain) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  server.reset();
  BasicSocket::Error error;
  // This read is what sets peer_closed; disconnect below relies on it to skip the drain.
  EXPECT_EQ(client.recv(&error), "");
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_STREQ(error.what(), "InetSocket::recv() - Connection terminated by peer");
  EXPECT_TRUE(client.is_peer_closed());

  EXPECT_TRUE(client.disconnect(&error)) << error.what();
  // Disconnecting resets the flag along with the transfer states, since they describe the
  // connection that has ended.
  EXPECT_FALSE(client.is_peer_closed());
  EXPECT_EQ(client.get_handle(&error), -1);
  EXPECT_STREQ(error.what(), "InetSocket::get_fd() - No descriptor");
  EXPECT_EQ(client.send("x", &error), 0u);
  EXPECT_STREQ(error.what(), "InetSocket::send() - No connection");
  EXPECT_EQ(client.recv(&error), "");
  EXPECT_STREQ(error.what(), "InetSocket::recv() - No connection");
  // Without a handle, shutting down is only a warning.
  EXPECT_FALSE(client.shutdown(true, &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "InetSocket::disconnect() - No connection");
  // A missing connection is reported with ERR_NONE, so nothing is thrown even though no error
  // object is given.
  EXPECT_NO_THROW(client.disconnect(nullptr));

  // A disconnected socket connects again with a fresh descriptor.
  auto again = connect_client(client);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(client.send("x", nullptr), 1u);
}

TEST_F(InetSocketTest, DisconnectDrainsWhatThePeerStillSends) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  // If each read fills its buffer, 1000 bytes take four rounds, three of 256 and one of 232, and a
  // fifth finds the end of the stream. That stays below the limit of ten.
  server->send(std::string(1000, 'z'), nullptr);
  server.reset();
  BasicSocket::Error error;
  EXPECT_TRUE(client.disconnect(&error)) << error.what();
  EXPECT_EQ(client.get_handle(&error), -1);
}

TEST_F(InetSocketTest, DisconnectWaitsForThePeerWithinTheTimeOut) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, 200, nullptr);
  auto server = connect_client(client);
  BasicSocket::Error error;
  // The sending side is already shut down when the wait for the peer runs out, so only the drain
  // remains for the next call.
  EXPECT_FALSE(client.disconnect(&error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_TIMEOUT);
  EXPECT_GE(client.get_handle(nullptr), 0);  // still open
  // The peer sees our end of stream and closes; now the drain finishes.
  EXPECT_EQ(server->recv(&error), "");
  server.reset();
  // The 200 ms served to force the time-out; the second attempt gets the full limit so that a slow
  // machine does not fail it.
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  EXPECT_TRUE(client.disconnect(&error)) << error.what();
}

TEST_F(InetSocketTest, SinglePassDisconnectAsksToBeCalledAgain) {
  InetSocket client(InetSocket::SINGLE_PASS);
  auto server = connect_client(client);
  server->send("left over", nullptr);
  server.reset();
  BasicSocket::Error error;
  // The pending bytes arrive before the close; one pass takes them.
  EXPECT_FALSE(client.disconnect(&error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "InetSocket::disconnect() - Need more time, call again");
  // This call meets either the end of the stream or a connection both sides have ended; disconnect
  // closes the descriptor in both cases.
  EXPECT_TRUE(client.disconnect(&error)) << error.what();
}

TEST_F(InetSocketTest, WritingAfterShutdownIsABrokenPipeNotASignal) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  // Only the sending side is closed, so the broken pipe below comes from the client's own end
  // while the server is still open.
  ASSERT_TRUE(client.shutdown(false, nullptr));
  BasicSocket::Error error;
  EXPECT_EQ(client.send("after", &error), 0u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_BROKEN_PIPE);
  EXPECT_STREQ(error.what(), "InetSocket::send() error: Broken pipe");
  // The flag covers broken writing as well, not just a stream ended by the peer.
  EXPECT_TRUE(client.is_peer_closed());
}

TEST_F(InetSocketTest, WritingToAClosedPeerFailsWithoutEndingTheProcess) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  server.reset();
  // The first write after the close draws the peer's reset; a later one fails.
  BasicSocket::Error error;
  const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
  // A failed send returns 0 and ends the loop; the time limit ends it if no send ever fails.
  while (client.send("data", &error) > 0 && std::chrono::steady_clock::now() < limit) {
  }
  // Which of the two errors shows up depends on whether the reset has been noticed before the
  // write.
  EXPECT_TRUE(error.get_error_no() == BasicSocket::ERR_BROKEN_PIPE ||
              std::string(error.what()) == "InetSocket::send() error: Connection reset by peer")
      << error.what();
}

TEST_F(InetSocketTest, AcceptedSocketKeepsTheListenersBlockMode) {
  InetSocket quick_listener(InetSocket::NON_BLOCKING);
  ASSERT_TRUE(quick_listener.bind(0, "127.0.0.1", nullptr));
  ASSERT_TRUE(quick_listener.listen(1, nullptr));
  BasicSocket::Error error;
  // Nothing waiting: a non-blocking accept says so at once.
  EXPECT_EQ(quick_listener.accept(&error), nullptr);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NOT_READY);
  EXPECT_STREQ(error.what(), "InetSocket::accept() error: Operation would block");

  InetSocket client;
  ASSERT_TRUE(client.connect(local_destination(quick_listener.get_host_port(nullptr)), nullptr));
  std::unique_ptr<InetSocket> accepted;
  // A non-blocking accept may run before the connection has reached the queue, so it is retried.
  EXPECT_TRUE(WaitUntil([&] { return (accepted = quick_listener.accept(&error)) != nullptr; }));
  ASSERT_NE(accepted, nullptr);
  char buffer[4];
  // Nothing was sent, so ERR_NOT_READY proves that the accepted socket is non-blocking. In
  // WAIT_SELECT mode without a time-out this read would not return.
  EXPECT_EQ(accepted->recv(buffer, sizeof buffer, &error), 0u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NOT_READY);
}

TEST_F(InetSocketTest, RefusedConnectionIsReported) {
  // A bound port that does not listen refuses connections.
  InetSocket closed_port;
  // Keeping the port bound stops another program from listening on it during the test.
  ASSERT_TRUE(closed_port.bind(0, "127.0.0.1", nullptr));
  InetSocket client;
  BasicSocket::Error error;
  EXPECT_FALSE(client.connect(local_destination(closed_port.get_host_port(nullptr)), &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_REFUSED);
  EXPECT_STREQ(error.what(), "InetSocket::connect() error: Connection refused");
}

TEST_F(InetSocketTest, DestinationTexts) {
  struct Case {
    std::string destination;
    bool connects;
    const char* text;  // the report when it does not
  };
  const std::string format = "Wrong format of destination string";
  const std::string host = "InetSocket::connect() - Can't get host by name";
  // The table points into `format` and `host`, so both strings have to outlive it.
  const Case cases[] = {
      {"", false, format.c_str()},
      {"127.0.0.1", false, format.c_str()},
      {"127.0.0.1:70000", false, format.c_str()},
      {"127.0.0.1:-1", false, format.c_str()},
      {"no such host:80", false, host.c_str()},
      {"bad$name:80", false, host.c_str()},
      {local_destination(port) + "x", true, ""},
      {"127.0.0.1: " + std::to_string(port), true, ""},
  };
  for (const Case& c : cases) {
    InetSocket client;
    BasicSocket::Error error;
    EXPECT_EQ(client.connect(c.destination, &error), c.connects) << c.destination;
    EXPECT_STREQ(error.what(), c.text) << c.destination;
    if (c.connects) {
      // Taking each connection out of the queue keeps it from filling up, as the listener was set
      // up with a backlog of 4.
      EXPECT_NE(listener.accept(nullptr), nullptr);
    }
  }
  InetSocket client;
  EXPECT_THROW(client.connect("no colon", nullptr), BasicSocket::Error);
}

TEST_F(InetSocketTest, OptionsAreSetAndChecked) {
  InetSocket socket;
  BasicSocket::Error error(BasicSocket::ERR_FAILED, "stale");
  EXPECT_TRUE(socket.set_opt(static_cast<InetSocket::Option>(0x0008), 1, &error));  // keep-alive
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "");
  // 1500 ms is split into seconds and microseconds and read back as 1500, so no warning appears.
  EXPECT_TRUE(socket.set_opt(static_cast<InetSocket::Option>(0x1006), 1500, &error));
  EXPECT_STREQ(error.what(), "");
  // This number has no translation, so the option is refused before the system is asked.
  EXPECT_FALSE(socket.set_opt(static_cast<InetSocket::Option>(0x7777), 1, &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_STREQ(error.what(), "setsockopt failed");
  // A value the system adjusts is kept, with a warning.
  EXPECT_TRUE(socket.set_opt(static_cast<InetSocket::Option>(0x1002), 4096, &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "set_opt: get different val after checking.");
}

TEST_F(InetSocketTest, KeepAliveSetsItsProbesOnTheConnection) {
  InetSocket client;
  auto server = connect_client(client);
  BasicSocket::Error error(BasicSocket::ERR_FAILED, "stale");
  ASSERT_TRUE(client.set_keep_alive(std::chrono::seconds(30), std::chrono::seconds(10), 3, &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  const int handle = client.get_handle(nullptr);
  // Asks the system directly, so the check does not rest on the class's own reading of options.
  // The initial -1 matches none of the expected values.
  const auto option = [&](int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(::getsockopt(handle, level, name, &value, &size), 0);
    return value;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 30);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 10);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
}

TEST_F(InetSocketTest, AWaitWithinItsOwnLimitLeavesTheTimeOutAlone) {
  InetSocket client;
  client.set_opt(InetSocket::IO_TIMEOUT, kWaitLimitMs, nullptr);
  auto server = connect_client(client);
  BasicSocket::Error error;
  // The limit passed in decides here: the call gives up after 20 ms although the object's own
  // time-out is kWaitLimitMs.
  EXPECT_FALSE(client.wait_io_within(InetSocket::IO_READ, std::chrono::milliseconds(20), &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_TIMEOUT);
  ASSERT_EQ(server->send("x", 1, nullptr), 1u);
  // Waiting consumes nothing, so the byte is still there for the recv below.
  EXPECT_TRUE(client.wait_io_within(InetSocket::IO_READ, kWaitLimit, &error));
  char byte = 0;
  EXPECT_EQ(client.recv(&byte, 1, &error), 1u);
  EXPECT_EQ(byte, 'x');
}

TEST_F(InetSocketTest, UnconnectedSocketHasNoPeer) {
  InetSocket socket;
  BasicSocket::Error error;
  EXPECT_FALSE(socket.get_host_name(&error).empty());
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  // The constructor has already opened a descriptor, which is why the report says not connected
  // rather than naming a bad descriptor.
  EXPECT_EQ(socket.get_peer_addr(&error), "");
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NOT_CONNECTED);
  EXPECT_STREQ(error.what(), "InetSocket::get_peer() error: Socket is not connected");
  EXPECT_EQ(socket.get_peer_name(&error), "");
  EXPECT_EQ(socket.get_peer_port(&error), 0);
  // Shutting down a socket that never connected is refused, as a warning;
  // disconnecting it still closes it.
  EXPECT_FALSE(socket.shutdown(false, &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "InetSocket::disconnect() error: ");
  // The shutdown inside fails again, but the system knows no peer for this socket, so disconnect
  // goes on and closes it.
  EXPECT_TRUE(socket.disconnect(&error));
  EXPECT_EQ(socket.get_handle(&error), -1);
}

TEST_F(InetSocketTest, BindReportsTakenPortsAndBadHosts) {
  InetSocket second;
  BasicSocket::Error error;
  // The fixture's listener holds this port for the whole test.
  EXPECT_FALSE(second.bind(port, "127.0.0.1", &error));
  EXPECT_STREQ(error.what(), "InetSocket::bind() error: Address already in use");
  // The name is resolved before the socket is touched, so the failed bind above has no influence
  // on this report.
  EXPECT_FALSE(second.bind(0, "no such host", &error));
  EXPECT_STREQ(error.what(), "InetSocket::bind() - Can't get host by name");
}

TEST_F(InetSocketTest, MovingHandsTheConnectionOver) {
  InetSocket client;
  auto server = connect_client(client);
  InetSocket moved(std::move(client));
  BasicSocket::Error error;
  // The source stays usable after the move; it merely has no descriptor until a call opens a new
  // one.
  EXPECT_EQ(client.get_handle(&error), -1);
  EXPECT_EQ(moved.send("m", nullptr), 1u);
  char c = 0;
  // The byte arrives at the same server object, so the move handed over the live connection and
  // did not open another.
  EXPECT_EQ(server->recv(&c, 1, nullptr), 1u);
  EXPECT_EQ(c, 'm');
}

}  // namespace
