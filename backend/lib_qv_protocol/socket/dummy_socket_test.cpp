/*
 * Checks that a socket that moves no data still clears old errors and leaves a read buffer alone.
 */
#include "lib_qv_protocol/socket/dummy_socket.h"

#include <gtest/gtest.h>

TEST(DummySocketTest, AcceptsEverythingAndMovesNothing) {
  DummySocket dummy;
  // The overrides are private in DummySocket, so the calls go through the public base interface.
  BasicSocket& socket = dummy;
  BasicSocket::Error error(BasicSocket::ERR_FAILED, "stale");
  EXPECT_TRUE(socket.connect("ignored", &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  error.set_error_no(BasicSocket::ERR_FAILED);
  EXPECT_EQ(socket.send("0123456789", 10, &error), 10u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  char buffer[16] = "unchanged";
  EXPECT_EQ(socket.recv(buffer, sizeof buffer, nullptr), 0u);
  EXPECT_STREQ(buffer, "unchanged");
  EXPECT_TRUE(socket.disconnect(nullptr));
}
