#include "kit/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class ReplaceFileContentsTest : public qv::testing::TempFolderTest {};

TEST_F(ReplaceFileContentsTest, ReplacesTheWholeFileWithTheGivenMode) {
  const fs::path file = Folder() / "settings.ini";
  std::ofstream(file) << "a much longer old content than the new one";
  for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
    EXPECT_EQ(kit::ReplaceFileContents(file, "new", mode), "");
    EXPECT_EQ(qv::testing::ReadWholeFile(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(EntriesIn(Folder()), 1u);  // no temporary file left
  }
}

TEST_F(ReplaceFileContentsTest, AFailureLeavesTheOldFileAndNoTemporaryFile) {
  // A folder where the file should be: the rename cannot replace it.
  const fs::path blocked = Folder() / "blocked";
  fs::create_directory(blocked);
  std::ofstream(blocked / "inside") << "kept";
  EXPECT_NE(kit::ReplaceFileContents(blocked, "new", 0644), "");
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_EQ(EntriesIn(Folder()), 1u);
  // A missing folder: nothing can be made.
  EXPECT_NE(kit::ReplaceFileContents(Folder() / "missing" / "file", "new", 0644), "");
  EXPECT_NE(kit::ReplaceFileContents("", "new", 0644), "");
}

}  // namespace
