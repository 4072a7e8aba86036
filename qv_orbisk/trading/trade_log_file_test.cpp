/*
 * Exercises the trade log on real files in a temporary home folder. The tests append known
 * entries, then read back the bytes, the permission bits and the sizes. Rotation is checked with
 * the time fixed at 0 and a threshold of 54 bytes, so that line lengths alone decide when the
 * backup appears.
 */
#include "qv_orbisk/trading/trade_log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace trading {
namespace {

using qv::testing::ReadWholeFile;

unsigned mode_of(const std::filesystem::path& path) {
  // Zeroed first, so a path that stat cannot read gives mode 0 and matches none of the expected
  // modes.
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

class TradeLogFileTest : public qv::testing::TempHomeTest {};

TEST_F(TradeLogFileTest, LineIsLocalTimeAndBase64InAPrivateFileOfAMadeFolder) {
  const auto path = Home() / "missing" / "TradeSystem" / "Log.txt";
  TradeLogFile log(path);
  ASSERT_TRUE(log.Append("abc"));
  const std::string text = ReadWholeFile(path);
  EXPECT_TRUE(
      std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}: YWJj\r\n)")))
      << text;
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(path.parent_path()), 0700u);
  ASSERT_TRUE(log.Append("Hide Confirmation Order Dialog"));
  // Skips the whole first line (27 bytes) and the 21 characters of the second line's time, which
  // leaves the Base64 and the line end.
  EXPECT_EQ(ReadWholeFile(path).substr(text.size() + 21),
            "SGlkZSBDb25maXJtYXRpb24gT3JkZXIgRGlhbG9n\r\n");
}

TEST_F(TradeLogFileTest, DefaultPathIsInTheStateFolder) {
  const auto path = TradeLogFile::DefaultPath();
  EXPECT_EQ(path.filename(), "Log.txt");
  EXPECT_EQ(path.parent_path().filename(), "TradeSystem");
  // rfind from position 0 is a prefix test: the path must begin with the state folder.
  EXPECT_EQ(path.string().rfind((Home() / "state").string(), 0), 0u) << path;
}

TEST_F(TradeLogFileTest, RotatesOnlyPastTheThresholdAndReplacesTheOlderBackup) {
  const auto path = Home() / "Log.txt";
  // Each entry of 3 bytes makes a line of 21 + 4 + 2 = 27 bytes.
  TradeLogFile log(path, 54);
  ASSERT_TRUE(log.Append("abc", 0));
  ASSERT_TRUE(log.Append("abd", 0));
  EXPECT_EQ(std::filesystem::file_size(path), 54u);  // exactly the threshold stays
  EXPECT_FALSE(std::filesystem::exists(log.BackupPath()));

  // The third line brings the file to 81 bytes, past 54, and the move follows the write at once:
  // the entry that crosses the threshold is still in the backup.
  ASSERT_TRUE(log.Append("abe", 0));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(log.BackupPath()), 81u);
  EXPECT_NE(ReadWholeFile(log.BackupPath()).find("YWJl\r\n"), std::string::npos);

  // Three more lines cross the threshold again. The first round's "abc" (YWJj) must be gone and
  // "x03" (eDAz) present.
  for (const char* entry : {"x01", "x02", "x03"}) ASSERT_TRUE(log.Append(entry, 0));
  EXPECT_FALSE(std::filesystem::exists(path));
  const std::string backup = ReadWholeFile(log.BackupPath());
  EXPECT_EQ(backup.find("YWJj"), std::string::npos);
  EXPECT_NE(backup.find("eDAz"), std::string::npos);
  ASSERT_TRUE(log.Append("new", 0));
  EXPECT_EQ(std::filesystem::file_size(path), 27u);
}

TEST_F(TradeLogFileTest, AFileOfOthersRightsBecomesPrivate) {
  const auto path = Home() / "Log.txt";
  std::ofstream(path) << "";
  std::filesystem::permissions(path, std::filesystem::perms(0644));
  TradeLogFile log(path);
  ASSERT_TRUE(log.Append("abc"));
  EXPECT_EQ(mode_of(path), 0600u);
}

TEST_F(TradeLogFileTest, AnUnwritablePlaceFailsWithoutThrowing) {
  const auto blocker = Home() / "file";
  std::ofstream(blocker) << "x";
  // The log's folder would have to lie beneath a regular file, so it cannot be made.
  TradeLogFile log(blocker / "TradeSystem" / "Log.txt");
  EXPECT_FALSE(log.Append("abc"));
}

}  // namespace
}  // namespace trading
