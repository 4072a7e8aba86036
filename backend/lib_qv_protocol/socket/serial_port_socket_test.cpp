/*
 * Runs SerialPortSocket against a pseudo-terminal pair instead of real hardware. SetUp opens the
 * pair and points the device pattern into the test's folder; a test then links the ports that
 * should exist, connects, and plays the device by reading and writing the master end. The links
 * must be there before connect, which opens the path at once. Line settings are checked through
 * the fixture's own slave descriptor, which refers to the same terminal as the socket's.
 */
#include "lib_qv_protocol/socket/serial_port_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "testing/temp_folder.h"
#include "testing/wait.h"

namespace {

// A pseudo-terminal pair: the socket opens the slave end through a link in
// the test's folder named after the port ("tty<port>"), the test plays the
// device on the master end.
class SerialPortSocketTest : public qv::testing::TempFolderTest {
 protected:
  void SetUp() override {
    qv::testing::TempFolderTest::SetUp();
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    slave_path = name;
    socket.set_device_pattern((Folder() / "tty{port}").string());
  }
  void TearDown() override {
    socket.disconnect(nullptr);
    // `master` is -1 when the watchdog or a test has already closed it to hang up the line.
    if (master >= 0) close(master);
    close(slave);
    qv::testing::TempFolderTest::TearDown();
  }

  // The link name must match the pattern set in SetUp, where "{port}" becomes the number: port 3
  // is opened as "tty3".
  void link_port(int port) {
    std::filesystem::create_symlink(slave_path, Folder() / ("tty" + std::to_string(port)));
  }

  // Reads `size` bytes from the master end, waiting for each at most 5 s.
  std::string read_master(size_t size) {
    std::string got;
    char buffer[256];
    while (got.size() < size) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      // The read is capped at what is still wanted, so bytes beyond `size` stay in the line for
      // the next call.
      const ssize_t n = read(master, buffer, std::min(sizeof buffer, size - got.size()));
      if (n <= 0) break;
      got.append(buffer, n);
    }
    return got;
  }

  // The socket's blocking read of `size` bytes. Should the bytes never come,
  // a watchdog hangs the line up after 5 s, which ends the read with a failure.
  std::string recv_guarded(size_t size, BasicSocket::Error* error) {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> held(lock);
      // The predicate is checked before waiting, so a read that finishes before this thread gets
      // here is not missed. If the limit passes with `done` still false, closing the master makes
      // the blocked read fail.
      if (!finished.wait_for(held, qv::testing::kWaitLimit, [&] { return done; })) {
        close(master);
        master = -1;
      }
    });
    std::string got(size, '\0');
    // One recv may deliver fewer bytes than asked for, or 0 on failure, so the string shrinks to
    // the count that arrived.
    got.resize(socket.recv(got.data(), size, error));
    {
      std::lock_guard<std::mutex> held(lock);
      done = true;
    }
    finished.notify_one();
    // The thread uses this function's locals by reference and may change `master`, so it has to
    // end before the function returns.
    watchdog.join();
    return got;
  }

  // Terminal settings belong to the line and not to one descriptor, so the slave end shows the
  // speed that the socket set through its own handle. It still does after the socket disconnects.
  speed_t line_speed() const {
    termios settings{};
    tcgetattr(slave, &settings);
    return cfgetospeed(&settings);
  }

  int master = -1;
  int slave = -1;
  std::string slave_path;
  SerialPortSocket socket;
};

TEST_F(SerialPortSocketTest, BytesPassUnchangedBothWays) {
  link_port(1);
  BasicSocket::Error error;
  ASSERT_TRUE(socket.connect("", &error)) << error.what();
  // Line ends, control bytes and the frame delimiter are data, not line edits.
  const std::string out("line\r\nctl\x03\x04\x7f\0end", 15);
  EXPECT_EQ(socket.send(out, &error), out.size());
  EXPECT_EQ(read_master(out.size()), out);

  const std::string in("\r\n\x03\x04reply\n", 11);
  ASSERT_EQ(write(master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(recv_guarded(in.size(), &error), in);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE) << error.what();
}

TEST_F(SerialPortSocketTest, EveryByteValuePassesInOrderBothWays) {
  link_port(1);
  BasicSocket::Error error;
  ASSERT_TRUE(socket.connect("", &error)) << error.what();
  // XON and XOFF (0x11, 0x13), interrupt and end-of-file characters are data.
  std::string all(256, '\0');
  // Index and byte value are equal, so a lost, changed or reordered byte shows up as a mismatch.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  EXPECT_EQ(socket.send(all, &error), all.size());
  EXPECT_EQ(read_master(all.size()), all);

  ASSERT_EQ(write(master, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  std::string got;
  // A recv returns after one successful read, which may hold just part of the 256 bytes, so the
  // parts are joined until all are there. An empty part means the read failed and ends the loop.
  while (got.size() < all.size()) {
    const std::string part = recv_guarded(all.size() - got.size(), &error);
    if (part.empty()) break;
    got += part;
  }
  EXPECT_EQ(got, all);
  // Output was never paused by the XOFF that went through.
  EXPECT_EQ(socket.send("after", &error), 5u);
  EXPECT_EQ(read_master(5), "after");
}

TEST_F(SerialPortSocketTest, AReadReturnsTheFrameThatArrivedWithoutFillingTheBuffer) {
  link_port(1);
  BasicSocket::Error error;
  ASSERT_TRUE(socket.connect("", &error)) << error.what();
  // The literal is split after \x0b because a hex escape takes every hex digit that follows, and
  // "abcd" would become part of it. The length is 5 + 4 + 1 = 10 bytes.
  const std::string frame(
      "\x02\x28\x0a\x01\x0b"
      "abcd\x03",
      10);
  ASSERT_EQ(write(master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
  // The request for 64 bytes is larger than the 10-byte frame; a recv that waited for the full
  // count would block until the watchdog hung up.
  EXPECT_EQ(recv_guarded(64, &error), frame);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE) << error.what();
}

TEST_F(SerialPortSocketTest, FlowControlIsOffUnlessTheDestinationAsksForIt) {
  link_port(1);
  struct Case {
    const char* destination;
    bool software;
  };
  const Case cases[] = {
      {"", false},
      {"baud=9600", false},
      {"flow=none", false},
      {"port=1,baud=9600,flow=xonxoff", true},
      {"flow=xonxoff", true},
      {"port=1,flow=rtscts", false},
  };
  // The cases share one terminal whose settings outlive a disconnect, so each case first turns
  // IXON and IXOFF on again. Otherwise an "off" result could be left over from the case before.
  for (const Case& c : cases) {
    // The line starts with software flow control on, as Linux sets it.
    termios before{};
    tcgetattr(slave, &before);
    before.c_iflag |= IXON | IXOFF;
    tcsetattr(slave, TCSANOW, &before);
    BasicSocket::Error error;
    ASSERT_TRUE(socket.connect(c.destination, &error)) << c.destination << ": " << error.what();
    termios settings{};
    tcgetattr(slave, &settings);
    EXPECT_EQ((settings.c_iflag & IXON) != 0, c.software) << c.destination;
    EXPECT_EQ((settings.c_iflag & IXOFF) != 0, c.software) << c.destination;
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.destination;
    socket.disconnect(nullptr);
  }
  BasicSocket::Error error;
  // An unknown flow name is refused while the text is parsed, before a device is opened.
  EXPECT_FALSE(socket.connect("flow=sometimes", &error));
  EXPECT_STREQ(error.what(), "Wrong format of destination string");
}

TEST_F(SerialPortSocketTest, DestinationChoosesPortAndBaudRate) {
  struct Case {
    const char* destination;
    int port;
    speed_t speed;
  };
  // The comma between port and baud is optional, so "port=2baud=4800" is accepted, and a lone ","
  // leaves both at their defaults.
  const Case cases[] = {
      {"", 1, B19200},
      {"port=3", 3, B19200},
      {"baud=9600", 1, B9600},
      {"port=2,baud=115200", 2, B115200},
      {"port=2baud=4800", 2, B4800},
      {",", 1, B19200},
  };
  for (const Case& c : cases) {
    // Just the expected port has a link, so choosing a different number fails at open. The link is
    // removed after each case because ports 1 and 2 come up again and creating an existing link
    // would throw.
    link_port(c.port);
    BasicSocket::Error error;
    EXPECT_TRUE(socket.connect(c.destination, &error)) << c.destination << ": " << error.what();
    EXPECT_EQ(line_speed(), c.speed) << c.destination;
    socket.disconnect(nullptr);
    std::filesystem::remove(Folder() / ("tty" + std::to_string(c.port)));
  }
}

TEST_F(SerialPortSocketTest, BadDestinationsAndDevicesAreReported) {
  link_port(1);
  WriteFile("tty5", "a plain file is no serial port");
  struct Case {
    const char* destination;
    std::string text;
  };
  // The cases fail at three stages. The first four do not parse: in "baud=9600,port=2" the port
  // comes too late and is left over as unread text. Port 4 has no link, so open fails. "port=5"
  // opens a plain file that has no terminal settings, and 12345 is not a rate in the speed table,
  // so both fail in configuration after the open.
  const Case cases[] = {
      {"port=2;baud=9600", "Wrong format of destination string"},
      {"baud=9600,port=2", "Wrong format of destination string"},
      {"port=", "Wrong format of destination string"},
      {"COM1", "Wrong format of destination string"},
      {"port=4", "Cannot open " + (Folder() / "tty4").string()},
      {"port=5", "Cannot set comm statu"},
      {"baud=12345", "Cannot set comm statu"},
  };
  for (const Case& c : cases) {
    BasicSocket::Error error;
    EXPECT_FALSE(socket.connect(c.destination, &error)) << c.destination;
    EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED) << c.destination;
    EXPECT_EQ(error.what(), c.text) << c.destination;
    EXPECT_FALSE(socket.is_opened()) << c.destination;
  }
  // The digits parse, but the number exceeds the int range; the exception from std::stoi passes
  // through connect before a device is opened.
  EXPECT_THROW(socket.connect("port=99999999999", nullptr), std::out_of_range);
}

TEST_F(SerialPortSocketTest, SecondConnectLeavesTheOpenPortUsable) {
  link_port(1);
  // Port 2 exists too, so the refusal below can come just from the port that is already open, not
  // from a missing device.
  link_port(2);
  ASSERT_TRUE(socket.connect("baud=9600", nullptr));
  BasicSocket::Error error;
  EXPECT_FALSE(socket.connect("port=2", &error));
  EXPECT_STREQ(error.what(), "Reopen a opened port");
  EXPECT_TRUE(socket.is_opened());
  EXPECT_EQ(line_speed(), B9600);
  EXPECT_EQ(socket.send("ok", nullptr), 2u);
  EXPECT_EQ(read_master(2), "ok");
}

TEST_F(SerialPortSocketTest, HangUpEndsAWaitingRead) {
  link_port(1);
  ASSERT_TRUE(socket.connect("", nullptr));
  ASSERT_EQ(write(master, "abc", 3), 3);
  BasicSocket::Error error;
  // Taking the three waiting bytes first leaves the line empty, so the next recv meets the hang-up
  // and not old data.
  const std::string got = recv_guarded(3, &error);
  EXPECT_EQ(got, "abc");
  close(master);
  // Marks the descriptor as closed so that TearDown does not close the same number again.
  master = -1;
  char buffer[8];
  EXPECT_EQ(socket.recv(buffer, sizeof buffer, &error), 0u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_STREQ(error.what(), "SerialPortSocket:recv() error: cannot recv.");
}

TEST_F(SerialPortSocketTest, ClosedPortIsNotReady) {
  BasicSocket::Error error;
  char buffer[4];
  EXPECT_EQ(socket.recv(buffer, sizeof buffer, &error), 0u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NOT_READY);
  EXPECT_STREQ(error.what(), "SerialPortSocket:recv() error: not opened.");
  EXPECT_EQ(socket.send("x", &error), 0u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NOT_READY);
  EXPECT_STREQ(error.what(), "SerialPortSocket:send() error: not opened.");
  // Without an Error object to fill, the same failure arrives as a thrown BasicSocket::Error.
  EXPECT_THROW(socket.send("x", nullptr), BasicSocket::Error);
  EXPECT_TRUE(socket.disconnect(nullptr));
}

// "{index}" is one less than "{port}", so port 2 gives "ttyUSB1-2". A pattern with neither mark is
// returned unchanged, which maps every port number to the same device.
TEST(SerialDevicePathTest, PatternNamesTheDeviceOfAPort) {
  EXPECT_EQ(SerialPortSocket::device_path(SerialPortSocket::default_device_pattern, 1),
            "/dev/ttyS0");
  EXPECT_EQ(SerialPortSocket::device_path("/dev/ttyS{index}", 3), "/dev/ttyS2");
  EXPECT_EQ(SerialPortSocket::device_path("/dev/ttyUSB{index}-{port}", 2), "/dev/ttyUSB1-2");
  EXPECT_EQ(SerialPortSocket::device_path("/dev/serial", 7), "/dev/serial");
}

}  // namespace
