/*
 * Tests atomic-style replacement of a file's contents and, on top of that, saving a file that
 * keeps its previous good copy. The save calls return an empty string on success and a reason on
 * failure, and the content check passed to them follows the same convention. The kept-file tests
 * begin from two saves, which leave the newer text in place and the older one as backup. They then
 * damage the file, make a save fail or scatter stray names, and compare both files' bytes and the
 * folder's entry count with what should remain.
 */
#include "kit/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/file_damage.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Counts direct children only, since the iterator does not descend; the `{}` becomes the end
// iterator.
std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class ReplaceFileContentsTest : public qv::testing::TempFolderTest {};

TEST_F(ReplaceFileContentsTest, ReplacesTheWholeFileWithTheGivenMode) {
  const fs::path file = Folder() / "settings.ini";
  // The old text is longer than "new", so an overwrite without truncation would leave a visible
  // tail. The temporary stream closes at the end of this statement, so the bytes are on file
  // before the replace.
  std::ofstream(file) << "a much longer old content than the new one";
  // The second round replaces the 0600 file left by the first, so the mode has to come from the
  // argument and not from the old file.
  for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
    EXPECT_EQ(kit::ReplaceFileContents(file, "new", mode), "");
    EXPECT_EQ(qv::testing::ReadWholeFile(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits: 0100600 & 07777 is 0600.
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
  // The one entry is `blocked` itself; `inside` lies a level deeper and is not counted.
  EXPECT_EQ(EntriesIn(Folder()), 1u);
  // A missing folder: nothing can be made.
  EXPECT_NE(kit::ReplaceFileContents(Folder() / "missing" / "file", "new", 0644), "");
  EXPECT_NE(kit::ReplaceFileContents("", "new", 0644), "");
}

}  // namespace

namespace {

// A file of a kind that reads whole when it is plain text ending with its
// closing line.
std::string CheckClosed(std::string_view bytes) {
  // Without the cast, a signed char holding a byte from 0x80 up would be negative and pass the
  // comparison.
  for (const char c : bytes)
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return "it is no text";
  // Losing even the last newline fails this test, and so does empty input.
  return bytes.ends_with("end\n") ? std::string() : "it was cut short";
}

// Both texts pass CheckClosed but differ, so a test can tell which save a file came from.
constexpr const char* kGood = "first line\nsecond line\nend\n";
constexpr const char* kOlder = "older line\nend\n";

class KeptFileTest : public qv::testing::TempFolderTest {
 protected:
  fs::path File() const { return Folder() / "ticker.xml"; }
  fs::path Backup() const { return kit::BackupPathOf(File()); }
  // The file as saved twice: the good bytes in place, the older ones as the
  // last good copy.
  void SaveTwice() {
    ASSERT_EQ(kit::SaveKeptFile(File(), kOlder, 0600, CheckClosed), "");
    ASSERT_EQ(kit::SaveKeptFile(File(), kGood, 0600, CheckClosed), "");
    ASSERT_EQ(qv::testing::ReadWholeFile(Backup()), kOlder);
  }
  // Directory order is unspecified, so index 0 is meaningful only once the size is known to be
  // one.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(Folder()))
      if (entry.path().filename().string().starts_with("ticker.xml.bad-"))
        found.push_back(entry.path());
    return found;
  }
};

TEST_F(KeptFileTest, EachSaveKeepsTheFileItReplacesAsTheLastGoodCopy) {
  SaveTwice();
  const kit::KeptFileRead read = kit::ReadKeptFile(File(), CheckClosed);
  EXPECT_EQ(read.state, kit::KeptFileRead::State::kWhole);
  EXPECT_EQ(read.content, kGood);
  EXPECT_EQ(read.Message("The ticker bar's settings", File()), "");
  EXPECT_EQ(kit::ReadKeptFile(Folder() / "missing", CheckClosed).state,
            kit::KeptFileRead::State::kMissing);
}

// Every way the file is found damaged: the user is told, and neither the
// file's bytes nor its last good copy is lost, at the read or the save after.
TEST_F(KeptFileTest, ADamagedFileIsKeptAsideAndAnUnreadableOneNeverReplaced) {
  using qv::testing::FileDamage;
  for (const FileDamage damage : qv::testing::AllFileDamages()) {
    SCOPED_TRACE(qv::testing::FileDamageName(damage));
    // A file set aside in an earlier round would break the count of exactly one below.
    fs::remove_all(Folder());
    fs::create_directory(Folder());
    SaveTwice();
    qv::testing::DamageFile(File(), damage);
    // Taken before ReadKeptFile, which moves a damaged file away from this path.
    const std::string damaged =
        qv::testing::LeavesBytes(damage) ? qv::testing::ReadWholeFile(File()) : "";
    const kit::KeptFileRead read = kit::ReadKeptFile(File(), CheckClosed);
    EXPECT_NE(read.Message("The ticker bar's settings", File()), "");
    if (qv::testing::LeavesBytes(damage)) {
      EXPECT_EQ(read.state, kit::KeptFileRead::State::kDamaged);
      ASSERT_EQ(Aside().size(), 1u);
      EXPECT_EQ(read.aside, Aside()[0]);
      EXPECT_EQ(qv::testing::ReadWholeFile(read.aside), damaged);
      EXPECT_NE(read.Message("x", File()).find(read.aside.string()), std::string::npos);
      EXPECT_FALSE(fs::exists(File()));
      // Nothing is left at the path by now, so this save has no file to turn into the backup, and
      // the older copy survives.
      EXPECT_EQ(kit::SaveKeptFile(File(), "defaults\nend\n", 0600, CheckClosed), "");
      EXPECT_EQ(qv::testing::ReadWholeFile(read.aside), damaged);
    } else {
      EXPECT_EQ(read.state, kit::KeptFileRead::State::kUnreadable);
      EXPECT_TRUE(Aside().empty());
      EXPECT_NE(kit::SaveKeptFile(File(), "defaults\nend\n", 0600, CheckClosed), "");
      // Checks both directions: a folder must still be a folder, and no other damage may end up as
      // one.
      EXPECT_EQ(fs::is_directory(File()), damage == FileDamage::kFolder);
      if (damage == FileDamage::kUnreadable) {
        // Replaces the whole mode with owner-read, so that the untouched bytes can be read back.
        fs::permissions(File(), fs::perms::owner_read);
        EXPECT_EQ(qv::testing::ReadWholeFile(File()), kGood);
      }
    }
    EXPECT_EQ(qv::testing::ReadWholeFile(Backup()), kOlder);
  }
}

// Every way a save fails: the reason is given, and the file and its last
// good copy stay as they were.
TEST_F(KeptFileTest, AFailedSaveSaysWhyAndLosesNeitherTheFileNorItsBackup) {
  SaveTwice();
  {
    // The inner scope ends the full disk before the files are read back. A save that had already
    // moved the file to the backup before failing would show up as kGood there.
    qv::testing::ScopedFullDisk full;
    EXPECT_NE(kit::SaveKeptFile(File(), "new line\nend\n", 0600, CheckClosed), "");
  }
  EXPECT_EQ(qv::testing::ReadWholeFile(File()), kGood);
  EXPECT_EQ(qv::testing::ReadWholeFile(Backup()), kOlder);
  {
    qv::testing::ScopedReadOnlyFolder read_only(Folder());
    if (read_only.Works()) {
      EXPECT_NE(kit::SaveKeptFile(File(), "new line\nend\n", 0600, CheckClosed), "");
    }
  }
  EXPECT_EQ(qv::testing::ReadWholeFile(File()), kGood);
  EXPECT_EQ(qv::testing::ReadWholeFile(Backup()), kOlder);
  // The file and its backup.
  EXPECT_EQ(EntriesIn(Folder()), 2u);  // no temporary file left
}

TEST_F(KeptFileTest, LeftoverTemporaryFilesOfTheFileAloneAreRemoved) {
  SaveTwice();
  // Only the first two names have exactly six letters or digits after "ticker.xml."; the others
  // differ in length, characters or base name.
  for (const char* name : {"ticker.xml.a1B2c3", "ticker.xml.ZZZZZZ", "ticker.xml.bak",
                           "ticker.xml.bad-20260101-000000", "ticker.xml.abc", "other.xml.a1B2c3",
                           "ticker.xml.a1B2c3d"})
    std::ofstream(Folder() / name) << "x";
  // "folder" also has six letters, so this entry shows that a directory is left alone even when
  // its name fits.
  fs::create_directory(Folder() / "ticker.xml.folder");
  EXPECT_EQ(kit::RemoveLeftoverTemporaries(File()), 2);
  EXPECT_FALSE(fs::exists(Folder() / "ticker.xml.a1B2c3"));
  EXPECT_FALSE(fs::exists(Folder() / "ticker.xml.ZZZZZZ"));
  // Five of the seven written names stay, plus the folder and ticker.xml. The backup adds no
  // eighth entry because ticker.xml.bak is its own path, overwritten by the loop.
  EXPECT_EQ(EntriesIn(Folder()), 7u);
}

}  // namespace
