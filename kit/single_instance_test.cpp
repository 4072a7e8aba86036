#include "kit/single_instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "testing/temp_folder.h"
#include "testing/wait.h"

namespace {

using qv::testing::kWaitLimit;

class SingleInstanceTest : public qv::testing::TempFolderTest {
 protected:
  std::filesystem::path Sockets() const { return Folder() / "instances"; }
};

TEST_F(SingleInstanceTest, ACloseRequestReachesOnlyCopiesOfTheSameNameAndWaitsForTheirEnd) {
  std::atomic<int> first_asked{0}, other_asked{0};
  auto first = std::make_unique<kit::SingleInstanceChecker>(Sockets(), "qvorbisk",
                                                            [&] { ++first_asked; });
  kit::SingleInstanceChecker other(Sockets(), "qvorbisk2", [&] { ++other_asked; });
  kit::SingleInstanceChecker second(Sockets(), "qvorbisk", [] {});
  EXPECT_EQ(second.CountOthers(), 1);

  // The first copy "ends" once it has been asked.
  std::thread ender([&] {
    ASSERT_TRUE(qv::testing::WaitUntil([&] { return first_asked.load() == 1; }));
    first.reset();
  });
  EXPECT_EQ(second.CloseOthers(kWaitLimit), 1);
  ender.join();
  EXPECT_EQ(other_asked.load(), 0);
  EXPECT_EQ(second.CountOthers(), 0);
}

// A copy that hands over asks the running one to come to the front, and is
// told whether it did; a copy that takes no hand-overs, or none running,
// leaves it to go on.
TEST_F(SingleInstanceTest, AHandOverReachesTheRunningCopyAndIsToldWhetherItWasTaken) {
  kit::SingleInstanceChecker alone(Sockets(), "qvorbisk", [] {});
  EXPECT_FALSE(alone.ShowOther());
  {
    kit::SingleInstanceChecker deaf(Sockets(), "qvorbisk", [] {});
    EXPECT_FALSE(alone.ShowOther()) << "that copy takes no hand-over";
  }
  std::atomic<int> shown{0}, closed{0};
  kit::SingleInstanceChecker first(
      Sockets(), "qvorbisk", [&] { ++closed; }, [&] { ++shown; });
  kit::SingleInstanceChecker other_program(Sockets(), "qvorbisk2", [] {}, [] {});
  EXPECT_TRUE(alone.ShowOther());
  EXPECT_EQ(shown.load(), 1);
  EXPECT_EQ(closed.load(), 0);
  EXPECT_EQ(alone.CountOthers(), 1) << "the first copy goes on";
}

TEST_F(SingleInstanceTest, TheSocketIsOwnerOnlyAndStaleOnesAreRemoved) {
  kit::SingleInstanceChecker checker(Sockets(), "qvorbisk", [] {});
  struct stat info {};
  ASSERT_EQ(::stat(checker.socket_path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(Sockets().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);

  // A socket left by a copy that died: bound, then closed without unlinking.
  const std::filesystem::path stale = Sockets() / "qvorbisk.99999999.1.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
  // A file of another kind is not a copy's socket and stays.
  std::ofstream(Sockets() / "qvorbisk.notes.sock") << "x";

  EXPECT_EQ(checker.CloseOthers(std::chrono::milliseconds(500)), 0);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(Sockets() / "qvorbisk.notes.sock"));
}

TEST_F(SingleInstanceTest, AConnectionThatSendsSomethingElseIsNotACloseRequest) {
  std::atomic<int> asked{0};
  kit::SingleInstanceChecker checker(Sockets(), "qvorbisk", [&] { ++asked; });
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, checker.socket_path().c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::send(fd, "quit\n", 5, 0), 5);
  char byte;
  // The listener drops the connection.
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
  ::close(fd);
  EXPECT_EQ(asked.load(), 0);
}

}  // namespace
