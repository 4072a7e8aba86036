/*
 * Tests the error record and the report-or-throw rule that sockets share. A scripted subclass
 * supplies the buffer-level operations: its connect reports whatever number the test has put in a
 * field, and its send keeps the bytes for inspection. The text forms of send and recv come from
 * the base class, so calling them on the subclass shows that they reach these overrides.
 */
#include "lib_qv_protocol/socket/basic_socket.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A socket whose reads fill the whole buffer and whose writes fail with a
// report chosen by the test, to show the family's error rule.
class ScriptedSocket : public BasicSocket {
 public:
  using BasicSocket::recv;
  using BasicSocket::send;

  error_types failure = ERR_FAILED;
  std::string sent;

  bool connect(std::string, Error* error) override {
    // With ERR_NONE and no error object this returns normally, so connect still answers false;
    // with another number it throws before the return.
    set_error(error, failure, "scripted failure");
    return false;
  }
  bool disconnect(Error* error) override {
    clear_error(error);
    return true;
  }
  unsigned int send(const char* data, unsigned int size, Error* error) override {
    // Copying by length keeps zero bytes inside the data.
    sent.assign(data, size);
    clear_error(error);
    return size;
  }
  unsigned int recv(char* buffer, unsigned int size, Error* error) override {
    std::fill(buffer, buffer + size, 'x');
    clear_error(error);
    return size;
  }
};

TEST(SocketErrorTest, ComparesByNumberOnly) {
  const BasicSocket::Error refused(BasicSocket::ERR_REFUSED, "first text");
  const BasicSocket::Error refused_too(BasicSocket::ERR_REFUSED, "other text");
  const BasicSocket::Error timeout(BasicSocket::ERR_TIMEOUT, "first text");
  EXPECT_TRUE(refused == refused_too);
  EXPECT_TRUE(refused != timeout);
  // The default number is ERR_NONE, so both sides hold 0.
  EXPECT_TRUE(BasicSocket::Error(BasicSocket::ERR_NONE) == BasicSocket::Error());
  EXPECT_FALSE(BasicSocket::Error() != BasicSocket::Error());
}

TEST(SocketErrorTest, HoldsAndResetsNumberAndText) {
  BasicSocket::Error error;
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "");
  error.set_error_no(BasicSocket::ERR_BROKEN_PIPE);
  error.set_error_str("pipe broke");
  error.set_error_str(error.what());  // its own text leaves it unchanged
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_BROKEN_PIPE);
  EXPECT_STREQ(error.what(), "pipe broke");
  error.reset();
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "");
  // An error known only by its text is a failure, not a warning.
  EXPECT_EQ(BasicSocket::Error(std::string("text only")).get_error_no(), BasicSocket::ERR_FAILED);
}

TEST(SocketErrorRuleTest, FailureFillsTheObjectOrThrows) {
  ScriptedSocket socket;
  BasicSocket::Error error;
  EXPECT_FALSE(socket.connect("anywhere", &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_STREQ(error.what(), "scripted failure");
  try {
    socket.connect("anywhere", nullptr);
    // Reached only when connect returns normally, which would mean that the failure was swallowed.
    FAIL() << "a failure without an error object must throw";
  } catch (const BasicSocket::Error& thrown) {
    EXPECT_EQ(thrown.get_error_no(), BasicSocket::ERR_FAILED);
    EXPECT_STREQ(thrown.what(), "scripted failure");
  }
}

TEST(SocketErrorRuleTest, WarningIsNeverThrown) {
  ScriptedSocket socket;
  socket.failure = BasicSocket::ERR_NONE;
  EXPECT_NO_THROW(socket.connect("anywhere", nullptr));
  // Starting from ERR_TIMEOUT shows that a warning overwrites the old number as well as the text.
  BasicSocket::Error error(BasicSocket::ERR_TIMEOUT);
  socket.connect("anywhere", &error);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  EXPECT_STREQ(error.what(), "scripted failure");
}

TEST(BasicSocketTest, TextSendAndReadUseTheBufferOperations) {
  ScriptedSocket socket;
  // The explicit length is needed: built from the literal alone, the string would end at the zero
  // byte and hold just "a".
  const std::string data("a\0b", 3);
  EXPECT_EQ(socket.send(data, nullptr), 3u);
  EXPECT_EQ(socket.sent, data);
  // One read delivers at most one 2048-byte chunk however much is there.
  EXPECT_EQ(socket.recv(nullptr), std::string(2048, 'x'));
}

}  // namespace
