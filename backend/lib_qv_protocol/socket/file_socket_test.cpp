#include "lib_qv_protocol/socket/file_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

using FileSocketTest = qv::testing::TempFolderTest;
using qv::testing::ReadWholeFile;

// Reads until the end of data; the counts of the single reads.
std::vector<unsigned int> read_counts(FileSocket& socket, unsigned int buffer_size,
                                      std::string& data) {
  std::vector<unsigned int> counts;
  std::string buffer(buffer_size, '\0');
  unsigned int n = 0;
  do {
    n = socket.recv(buffer.data(), buffer_size, nullptr);
    data.append(buffer, 0, n);
    counts.push_back(n);
  } while (n > 0 && counts.size() < 100);
  return counts;
}

TEST_F(FileSocketTest, ModesDecideWhatSendAndReceiveDo) {
  struct Case {
    const char* suffix;
    const char* sent;        // what send writes, null: send returns 0
    const char* read;        // what the reads deliver after the send
    const char* file_after;  // the file's content at the end
  };
  const Case cases[] = {
      {"", nullptr, "recorded", "recorded"},
      {":r", nullptr, "recorded", "recorded"},
      {":w", "new", "", "new"},
      {":rw", "+more", "recorded+more", "recorded+more"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile("ticks.dat", "recorded");
    FileSocket socket;
    BasicSocket::Error error;
    ASSERT_TRUE(socket.connect(path + c.suffix, &error)) << c.suffix << ": " << error.what();
    const std::string payload = c.sent != nullptr ? c.sent : "ignored";
    EXPECT_EQ(socket.send(payload, &error), c.sent != nullptr ? payload.size() : 0u) << c.suffix;
    std::string data;
    read_counts(socket, 64, data);
    EXPECT_EQ(data, c.read) << c.suffix;
    EXPECT_TRUE(socket.disconnect(&error));
    EXPECT_EQ(ReadWholeFile(path), c.file_after) << c.suffix;
  }
}

TEST_F(FileSocketTest, ReadWriteModeGoesOnReadingWhereItWas) {
  const std::string path = WriteFile("log.dat", "abcdef");
  FileSocket socket;
  ASSERT_TRUE(socket.connect(path + ":rw", nullptr));
  char buffer[3];
  ASSERT_EQ(socket.recv(buffer, 3, nullptr), 3u);
  EXPECT_EQ(socket.send("XYZ", nullptr), 3u);
  std::string rest;
  read_counts(socket, 64, rest);
  EXPECT_EQ(rest, "defXYZ");
  EXPECT_EQ(ReadWholeFile(path), "abcdefXYZ");
}

TEST_F(FileSocketTest, DestinationSetsTheRate) {
  const std::string path = WriteFile("ticks.dat", "");
  FileSocket socket;
  EXPECT_EQ(socket.get_rate(), 104857600u);
  ASSERT_TRUE(socket.connect(path + ":w@100", nullptr));
  EXPECT_EQ(socket.get_rate(), 100u);
  ASSERT_TRUE(socket.connect(path, nullptr));  // no rate given: it stays
  EXPECT_EQ(socket.get_rate(), 100u);
  EXPECT_THROW(socket.connect(path + "@99999999999", nullptr), std::out_of_range);
}

TEST_F(FileSocketTest, OpenFailuresAreReported) {
  FileSocket socket;
  BasicSocket::Error error;
  EXPECT_FALSE(socket.connect("", &error));
  EXPECT_STREQ(error.what(),
               "Wrong format of destination string. Correct format 'file-name[:rw][@100]'");
  const std::string missing = (Folder() / "missing.dat").string();
  EXPECT_FALSE(socket.connect(missing + ":r@10", &error));
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_FAILED);
  EXPECT_EQ(error.what(), "Could not open file " + missing);
  // Without a file there is nothing to read or write.
  char buffer[4];
  EXPECT_EQ(socket.recv(buffer, sizeof buffer, &error), 0u);
  EXPECT_EQ(error.get_error_no(), BasicSocket::ERR_NOT_READY);
  EXPECT_THROW(socket.connect(missing, nullptr), BasicSocket::Error);
}

// The replay rate, measured: with 1000 bytes a second a file of 2500 bytes
// comes as 1000, 1000 in the next second and 500 in the one after, and the
// whole replay cannot end before two seconds have passed.
TEST_F(FileSocketTest, ReplayKeepsToTheRate) {
  std::string content(2500, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  const std::string path = WriteFile("ticks.dat", content);
  const auto start = std::chrono::steady_clock::now();
  FileSocket socket;
  ASSERT_TRUE(socket.connect(path + "@1000", nullptr));
  std::string data;
  const auto counts = read_counts(socket, 4096, data);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(counts, (std::vector<unsigned int>{1000, 1000, 500, 0}));
  EXPECT_TRUE(data == content);
  EXPECT_GE(seconds, 1.95);
  EXPECT_LT(seconds, 2.0 + 3.0);  // generous: a loaded machine may be slow
}

}  // namespace
