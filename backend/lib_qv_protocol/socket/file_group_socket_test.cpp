/*
 * Replays small dated files from a temporary folder and checks which are chosen, in what order,
 * and what is reported at the end or for a bad destination. The fixture writes the files, builds
 * destinations for them and drains a socket into a string. Standard output is captured where a
 * group is opened, since the socket prints each path it opens.
 */
#include "lib_qv_protocol/socket/file_group_socket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/temp_folder.h"

namespace {

// A folder of dated recordings among files that do not belong to the group.
class FileGroupSocketTest : public qv::testing::TempFolderTest {
 protected:
  // The three dated files are written out of order so that sorting shows. The other files each
  // miss the pattern by date length, ending or case; the directory's name matches, but directories
  // are skipped.
  void SetUp() override {
    qv::testing::TempFolderTest::SetUp();
    WriteFile("q_20240103.dat", "third|");
    WriteFile("q_20240101.dat", "first|");
    WriteFile("q_20240102.dat", "second|");
    WriteFile("q_2024.dat", "short date|");
    WriteFile("q_20240104.dat.bak", "other ending|");
    WriteFile("Q_20240105.dat", "other case|");
    std::filesystem::create_directory(Folder() / "q_20240100.dat");
  }

  std::string group_destination(const std::string& suffix) const {
    return Folder().string() + "PATq_YYYYMMDD\\.dat" + suffix;
  }

  // Everything the socket plays, read a few bytes at a time.
  static std::string play(FileGroupSocket& socket, BasicSocket::Error& error) {
    std::string data;
    char buffer[4];
    // The cap ends the loop even if the socket never returns 0; the group's 19 bytes need far
    // fewer reads.
    for (int reads = 0; reads < 100; ++reads) {
      const unsigned int n = socket.recv(buffer, sizeof buffer, &error);
      if (n == 0) break;
      data.append(buffer, n);
    }
    return data;
  }
};

TEST_F(FileGroupSocketTest, PlaysMatchingFilesInOrderOfName) {
  FileGroupSocket socket;
  BasicSocket::Error error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(socket.connect(group_destination(":r@1000"), &error)) << error.what();
  const std::string data = play(socket, error);
  const std::string printed = testing::internal::GetCapturedStdout();
  // With a 4-byte buffer "first|" arrives as 4 and 2 bytes; the next read meets its end and
  // returns the start of "second|" in the same call.
  EXPECT_EQ(data, "first|second|third|");
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_STREQ(error.what(), "run through the end of file group");
  const std::string base = Folder().string() + "/q_2024010";
  EXPECT_EQ(printed, "Open " + base + "1.dat\nOpen " + base + "2.dat\nOpen " + base + "3.dat\n");
  // Used up: every further read reports the end again.
  char c;
  EXPECT_EQ(socket.recv(&c, 1, &error), 0u);
  EXPECT_STREQ(error.what(), "run through the end of file group");
  EXPECT_THROW(socket.recv(&c, 1, nullptr), BasicSocket::Error);
}

TEST_F(FileGroupSocketTest, ConnectingAgainStartsAFreshPlayList) {
  FileGroupSocket socket;
  BasicSocket::Error error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(socket.connect(group_destination(":r@1000"), &error));
  char buffer[4];
  // Takes "firs" and leaves two files queued, so the next connect has something to discard.
  socket.recv(buffer, sizeof buffer, &error);
  ASSERT_TRUE(socket.connect(group_destination("@2000"), &error)) << error.what();
  EXPECT_EQ(play(socket, error), "first|second|third|");
  socket.disconnect(&error);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NONE);
  // The closed file gives a not-ready report first; the empty queue then replaces it with the
  // end-of-group one.
  EXPECT_EQ(socket.recv(buffer, sizeof buffer, &error), 0u);
  EXPECT_STREQ(error.what(), "run through the end of file group");
  testing::internal::GetCapturedStdout();
}

TEST_F(FileGroupSocketTest, BadDestinationsAreReported) {
  const std::string format =
      "Wrong format of destination string. Correct format 'pathPATpattern[:rw][@100]'";
  const std::string missing = (Folder() / "missing").string();
  struct Case {
    std::string destination;
    std::string text;
  };
  // In order: no "PAT", no pattern after it, no folder before it, an unclosed group in the
  // pattern, a missing folder, and a pattern that no file matches.
  const Case cases[] = {
      {Folder().string() + "q_YYYYMMDD\\.dat", format},
      {Folder().string() + "PAT", format},
      {"PATq", format},
      {Folder().string() + "PATq_(", format},
      {missing + "PATq_YYYYMMDD\\.dat", "Cannot find path " + missing},
      {Folder().string() + "PATz_YYYYMMDD\\.dat:r",
       "Cannot find any matched path for " + Folder().string() + "z_\\d{8}\\.dat"},
  };
  for (const Case& c : cases) {
    FileGroupSocket socket;
    BasicSocket::Error error;
    EXPECT_FALSE(socket.connect(c.destination, &error)) << c.destination;
    EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED) << c.destination;
    EXPECT_EQ(error.what(), c.text) << c.destination;
  }
  FileGroupSocket socket;
  const std::string file_as_folder = WriteFile("plain", "x");
  // The path exists, so the folder check passes and listing it throws.
  EXPECT_THROW(socket.connect(file_as_folder + "PATq", nullptr), std::filesystem::filesystem_error);
}

}  // namespace
