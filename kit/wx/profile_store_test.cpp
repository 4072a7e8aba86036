/*
 * Drives ProfileStore against real files in a temporary home folder. Tests either save through one
 * store and open the same path with another, so that values must come from disk, or put raw bytes
 * at the path and check how the store classifies them. The refusal cases also compare bytes, modes
 * and the list of neighbouring files before and after, because a refused save must leave no trace.
 * Recovery depends on order: a damaged file has to be moved aside before a Flush can succeed, and
 * settings taken from the backup are saved only after that.
 */
#include "kit/wx/profile_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>

#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

using ProfileStoreTest = qv::testing::TempHomeTest;

TEST_F(ProfileStoreTest, TypedValuesSurviveFlushAndReopen) {
  const auto path = kit::ProfileStore::PathForProfile("Quorvex Orbisk");
  EXPECT_EQ(path, Home() / "config" / "Quorvex Orbisk" / "settings.ini");
  // A NUL, a byte that never occurs in UTF-8, the key separator and a line end. None of them could
  // stand raw in a text file of key=value lines, so the blob comes back equal only if it is stored
  // encoded.
  const std::vector<std::uint8_t> bytes{0, 1, 0xFF, '=', '\n'};
  {
    kit::ProfileStore store(path);
    // The value mixes a non-ASCII letter with =, quotes, ; and #, which have a meaning in ini
    // syntax, and must come back unchanged. The path also creates Recent inside Login, which the
    // section listing below relies on.
    store.WriteString("Login/Recent", "Name", "Zoë = \"x\"; #1");
    // Below the 32-bit minimum of -2147483648, so a conversion through a 32-bit integer would
    // show.
    store.WriteInteger("Login", "Big", -9'000'000'000LL);
    // The sum is 0.30000000000000004 rather than 0.3. The exact comparison after reopening fails
    // if the text form keeps fewer digits than a double needs.
    store.WriteDouble("Login", "Ratio", 0.1 + 0.2);
    store.WriteBool("Login", "Auto", true);
    store.WriteBinary("Login", "Blob", bytes);
    ASSERT_TRUE(store.Flush());
  }
  kit::ProfileStore store(path);
  EXPECT_EQ(store.ReadString("Login/Recent", "Name"), "Zoë = \"x\"; #1");
  EXPECT_EQ(store.ReadInteger("Login", "Big"), -9'000'000'000LL);
  EXPECT_EQ(store.ReadDouble("Login", "Ratio"), 0.1 + 0.2);
  EXPECT_EQ(store.ReadBool("Login", "Auto"), true);
  EXPECT_EQ(store.ReadBinary("Login", "Blob"), bytes);
  // Sub-sections are listed by their own name, not by the whole path "Login/Recent".
  EXPECT_EQ(store.GetSections("Login"), std::vector<std::string>{"Recent"});
  EXPECT_FALSE(store.ReadString("Login", "Missing"));
  EXPECT_FALSE(store.HasSection("Other"));

  // The file holds settings only its owner may read, and no temporary file
  // is left beside it.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file-type bits of st_mode, leaving only the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    (void)entry;
    ++files;
  }
  // A first save replaces nothing, so there is no backup to count either.
  EXPECT_EQ(files, 1u);
}

TEST_F(ProfileStoreTest, ValuesOfTheWrongShapeReadAsMissing) {
  const auto path = Home() / "hand.ini";
  // The unnamed stream closes at the end of the statement, so the whole text is on disk before the
  // store opens it.
  std::ofstream(path) << "[S]\nInt=12abc\nBool=2\nDouble=nan\nBlob=***\nEmpty=\n";
  kit::ProfileStore store(path);
  EXPECT_FALSE(store.ReadInteger("S", "Int"));
  EXPECT_FALSE(store.ReadBool("S", "Bool"));
  EXPECT_FALSE(store.ReadDouble("S", "Double"));
  EXPECT_FALSE(store.ReadInteger("S", "Empty"));
  // The same key still reads as a string: the integer read above failed on the trailing "abc", not
  // because the key is absent.
  EXPECT_EQ(store.ReadString("S", "Int"), "12abc");
}

TEST_F(ProfileStoreTest, NamesThatWouldLeaveTheirSectionAreRefused) {
  kit::ProfileStore store(Home() / "s.ini");
  // A parent step inside the path, a parent step alone, an empty name in the middle and an empty
  // first name. Resolving them instead of throwing would put "a/../b" into section b.
  for (const char* section : {"a/../b", "..", "a//b", "/a"})
    EXPECT_THROW(store.WriteString(section, "k", "v"), std::invalid_argument) << section;
  for (const char* key : {"a/b", "..", ""})
    EXPECT_THROW(store.WriteString("S", key, "v"), std::invalid_argument) << key;
  // The profile name becomes a folder name, so a parent step would place the settings outside the
  // config folder.
  EXPECT_THROW(kit::ProfileStore::PathForProfile("../x"), std::invalid_argument);
}

TEST_F(ProfileStoreTest, DeletingASectionTakesItsSubSections) {
  kit::ProfileStore store(Home() / "s.ini");
  store.WriteString("A/B", "k", "1");
  store.WriteString("A", "k", "2");
  // A sibling section, there to show that the delete stops at the subtree of A.
  store.WriteString("C", "k", "3");
  store.DeleteSection("A");
  EXPECT_FALSE(store.HasSection("A/B"));
  EXPECT_FALSE(store.HasValue("A", "k"));
  EXPECT_EQ(store.ReadString("C", "k"), "3");
}

TEST_F(ProfileStoreTest, ApplicationStoreIsThereOnlyAfterItWasOpened) {
  // The application store is shared by the whole process, so one left open by earlier code would
  // hide the throw checked next.
  kit::ProfileStore::CloseApplication();
  EXPECT_THROW(kit::ProfileStore::Application(), std::logic_error);
  // A kill between a save's write and its rename left its temporary files.
  const std::filesystem::path file = kit::ProfileStore::PathForProfile("Quorvex Orbisk");
  // Nothing has been flushed in this home yet, so the profile's folder has to be made by hand.
  std::filesystem::create_directories(file.parent_path());
  for (const char* suffix : {".Ab12Cd", ".zz99ZZ"})
    std::ofstream(file.string() + suffix) << "[Half\n";
  auto& store = kit::ProfileStore::OpenApplication("Quorvex Orbisk");
  EXPECT_EQ(&store, &kit::ProfileStore::Application());
  kit::ProfileStore::CloseApplication();
  for (const char* suffix : {".Ab12Cd", ".zz99ZZ"})
    EXPECT_FALSE(std::filesystem::exists(file.string() + suffix)) << suffix;
}

// A profile as the program leaves it: a few sections and typed values.
std::string GoodSettings(const std::filesystem::path& path) {
  {
    // The inner block destroys the store before the file is read back.
    kit::ProfileStore store(path);
    for (int i = 0; i < 8; ++i) {
      const std::string section = "Section" + std::to_string(i);
      store.WriteString(section, "Name", "value number " + std::to_string(i));
      store.WriteInteger(section, "Count", i * 1000);
      store.WriteDouble(section, "Ratio", i / 7.0);
    }
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which a function
    // returning a string cannot do.
    EXPECT_TRUE(store.Flush());
  }
  return qv::testing::ReadWholeFile(path);
}

std::vector<std::filesystem::path> FilesBeside(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
    files.push_back(entry.path());
  // Directory iteration has no defined order; sorting lets callers compare the result with a fixed
  // list.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(ProfileStoreTest, AFileThatDoesNotReadWholeIsNeverWrittenOverAndCanBeKeptAside) {
  const auto path = Home() / "settings.ini";
  const std::string good = GoodSettings(path);
  std::string random(600, '\0');
  // A fixed seed gives the same 600 bytes on every run, so a failure can be repeated.
  std::mt19937 bytes(58);
  for (char& c : random) c = static_cast<char>(bytes());
  std::string invalid = good;
  // 0xC3 starts a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF after it. The plain
  // ASCII text that follows supplies none.
  invalid[good.size() / 3] = '\xC3';
  const struct {
    const char* name;
    std::string content;
    // A fragment that GetReadProblem() must contain, not the whole message.
    const char* problem;
  } cases[] = {
      {"half", good.substr(0, good.size() / 2), "cut short"},
      {"cut between two lines", good.substr(0, good.rfind('\n', good.size() / 2) + 1), "cut short"},
      {"random bytes", random, "offset"},
      {"empty", "", "empty"},
      {"one 0xFF byte", "\xFF", "no UTF-8 text at offset 0"},
      {"three NUL bytes", good.substr(0, 40) + std::string(3, '\0') + good.substr(40), "NUL"},
      {"one invalid byte", invalid, "no UTF-8 text"},
      {"a line without =", "[Login]\nUser=x\nPassword\n", "line 3 is no setting"},
      {"a group left open", "[Login]\nUser=x\n[Other\nName=y\n", "line 3 opens a group"},
      {"text after a group", "[Login] x\nUser=x\n", "after its group"},
      {"a key twice", "[Login]\nUser=a\nUser=b\n", "twice"},
      {"no key name", "[Login]\nUser=a\n =b\n", "line 3 has no key name"},
      {"a group twice", "[Login]\nUser=a\n[Other]\n[Login]\nName=b\n", "repeats its group"},
      {"a group twice by another name", "[Login]\n[Other/../Login]\n", "repeats its group"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qv::testing::WriteWholeFile(path, c.content);
    {
      kit::ProfileStore store(path);
      EXPECT_EQ(store.GetReadState(), kit::ProfileStore::ReadState::kDamaged);
      EXPECT_NE(store.GetReadProblem().find(c.problem), std::string::npos)
          << store.GetReadProblem();
      // Nothing of it is taken, and nothing is written over it.
      EXPECT_TRUE(store.GetSections("").empty());
      EXPECT_FALSE(store.SavesToFile());
      store.WriteString("Login", "User", "new");
      EXPECT_FALSE(store.Flush());
      EXPECT_NE(store.GetFlushError().find("not read whole"), std::string::npos);
      EXPECT_EQ(qv::testing::ReadWholeFile(path), c.content);
      // The refused save must not turn the damaged bytes into the "last good" copy.
      EXPECT_FALSE(std::filesystem::exists(store.GetBackupPath()));

      // Kept aside, its bytes as they were; the next save makes a new file.
      const auto aside = store.KeepDamagedAside();
      ASSERT_FALSE(aside.empty());
      EXPECT_EQ(aside.parent_path(), path.parent_path());
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(aside.filename().string().rfind("settings.ini.bad-", 0), 0u) << aside;
      EXPECT_EQ(qv::testing::ReadWholeFile(aside), c.content);
      EXPECT_TRUE(store.SavesToFile());
      ASSERT_TRUE(store.Flush()) << store.GetFlushError();
      // Just the new file and the one kept aside: no temporary file, and no backup, since bytes
      // that did not read whole are no good copy. The plain path sorts first because it is a
      // prefix of the other name.
      EXPECT_EQ(FilesBeside(path), (std::vector{path, aside}));
      // The next case uses the same folder and expects exactly two files again.
      std::filesystem::remove(aside);
    }
    // The value was written before the file was moved aside; the refused Flush kept it in memory
    // for the later one.
    EXPECT_EQ(kit::ProfileStore(path).ReadString("Login", "User"), "new");
  }

  // A second damaged file of the same second gets a name of its own.
  qv::testing::WriteWholeFile(path, "one");
  // "one" has no = and so reads as damaged. Both moves normally fall within one second and would
  // get the same time stamp, which is when the added number matters.
  const auto first = kit::ProfileStore(path).KeepDamagedAside();
  qv::testing::WriteWholeFile(path, "two");
  const auto second = kit::ProfileStore(path).KeepDamagedAside();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(qv::testing::ReadWholeFile(first), "one");
  EXPECT_EQ(qv::testing::ReadWholeFile(second), "two");
}

TEST_F(ProfileStoreTest, AFileThatCannotBeReadIsLeftAsItIs) {
  const auto path = Home() / "settings.ini";
  const std::string good = GoodSettings(path);
  // No read right for its owner: left alone even where the system would
  // let this user read it.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  {
    kit::ProfileStore store(path);
    EXPECT_EQ(store.GetReadState(), kit::ProfileStore::ReadState::kUnreadable);
    EXPECT_EQ(store.GetReadProblem(), "Permission denied");
    EXPECT_FALSE(store.ReadString("Section1", "Name"));
    store.WriteString("Login", "User", "new");
    EXPECT_FALSE(store.Flush());
    // Unlike a damaged file, an unreadable one is not moved, so the Flush after this is refused as
    // well.
    EXPECT_TRUE(store.KeepDamagedAside().empty());
    EXPECT_FALSE(store.Flush());
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // A save renamed into place would have brought mode 0600; the untouched 0 shows that the file
  // was neither replaced nor changed in its rights.
  EXPECT_EQ(info.st_mode & 0777, 0u);
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(qv::testing::ReadWholeFile(path), good);
  EXPECT_EQ(FilesBeside(path), std::vector{path});

  // A folder where the file should be.
  const auto folder = Home() / "folder.ini";
  std::filesystem::create_directory(folder);
  kit::ProfileStore store(folder);
  EXPECT_EQ(store.GetReadState(), kit::ProfileStore::ReadState::kUnreadable);
  EXPECT_FALSE(store.Flush());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(ProfileStoreTest, AFileThatDoesNotReadGivesWayToItsLastGoodCopy) {
  const auto path = Home() / "settings.ini";
  // This store only supplies the backup's name; it is never flushed, so it creates no file.
  const auto backup = kit::ProfileStore(path).GetBackupPath();
  // Each call opens the path afresh, as separate runs of a program would, so the second call takes
  // its last good bytes from reading the first one's file.
  const auto saved = [&](const std::string& user) {
    kit::ProfileStore store(path);
    store.WriteString("Login", "User", user);
    EXPECT_TRUE(store.Flush()) << store.GetFlushError();
  };
  const struct {
    const char* name;
    // "-" means that the backup is deleted; other text is written over it.
    std::string backup;  // empty: the good copy the saves leave
    bool unreadable;
    bool used;
  } cases[] = {
      {"damaged, good copy", "", false, true},
      {"unreadable, good copy", "", true, true},
      {"damaged, copy cut short", "; settings\n[Login]\nUser=first\n", false, false},
      {"damaged, no copy", "-", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The prefix also covers the backup and files kept aside by the round before. The list is
    // complete before the first removal, so deleting does not disturb the iteration.
    for (const auto& file : FilesBeside(path))
      if (file.filename().string().rfind("settings.ini", 0) == 0) std::filesystem::remove(file);
    saved("first");
    saved("second");  // the backup now holds "first"
    if (c.backup == "-")
      std::filesystem::remove(backup);
    else if (!c.backup.empty())
      qv::testing::WriteWholeFile(backup, c.backup);
    const std::string copy =
        std::filesystem::exists(backup) ? qv::testing::ReadWholeFile(backup) : "";
    // The unreadable case writes the file's own bytes back, so its mode alone makes it fail.
    const std::string damaged = c.unreadable ? qv::testing::ReadWholeFile(path) : "[Login\n";
    qv::testing::WriteWholeFile(path, damaged);
    if (c.unreadable) {
      ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    }
    // The file's time comes from the fine real-time clock, which may already
    // be in the next second when std::time's coarse one is not.
    const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    {
      kit::ProfileStore store(path);
      const auto used = store.UseBackup();
      // Fatal on a mismatch, because the optional is dereferenced below.
      ASSERT_EQ(used.has_value(), c.used);
      if (!c.used) {
        EXPECT_TRUE(store.GetSections("").empty());
        EXPECT_FALSE(store.SavesToFile());
        continue;
      }
      EXPECT_LE(*used, before);
      // Sixty seconds leave room for a slow run, while a time counted from another epoch would
      // fall far outside.
      EXPECT_GT(*used, before - 60);
      EXPECT_EQ(store.ReadString("Login", "User"), "first");
      EXPECT_FALSE(store.UseBackup()) << "taken once";
      // A change on top of the recovered settings; the reopened store must show both this and the
      // recovered user.
      store.WriteString("Login", "Password", "kept");
      if (c.unreadable) {
        // Still not written over, nor is the copy.
        EXPECT_FALSE(store.Flush());
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(qv::testing::ReadWholeFile(path), damaged);
        EXPECT_EQ(qv::testing::ReadWholeFile(backup), copy);
        continue;
      }
      const auto aside = store.KeepDamagedAside();
      ASSERT_FALSE(aside.empty());
      ASSERT_TRUE(store.Flush()) << store.GetFlushError();
      EXPECT_EQ(qv::testing::ReadWholeFile(aside), damaged);
      // The damaged file was moved away, so this save replaced nothing and the copy holding
      // "first" stays.
      EXPECT_EQ(qv::testing::ReadWholeFile(backup), copy);
    }
    kit::ProfileStore again(path);
    EXPECT_EQ(again.GetReadState(), kit::ProfileStore::ReadState::kWhole);
    EXPECT_EQ(again.ReadString("Login", "User"), "first");
    EXPECT_EQ(again.ReadString("Login", "Password"), "kept");
    EXPECT_FALSE(again.UseBackup()) << "a file that read whole is not replaced by its copy";
  }
}

TEST_F(ProfileStoreTest, EachSaveKeepsTheFileItReplacesAsTheBackup) {
  const auto path = Home() / "settings.ini";
  kit::ProfileStore store(path);
  EXPECT_EQ(store.GetReadState(), kit::ProfileStore::ReadState::kMissing);
  // A store without settings still writes a file that reads whole.
  ASSERT_TRUE(store.Flush());
  // Not a file of zero bytes, which would read as damaged.
  const std::string empty = qv::testing::ReadWholeFile(path);
  EXPECT_EQ(kit::ProfileStore(path).GetReadState(), kit::ProfileStore::ReadState::kWhole);
  EXPECT_FALSE(std::filesystem::exists(store.GetBackupPath()));

  store.WriteString("Login", "User", "first");
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(qv::testing::ReadWholeFile(store.GetBackupPath()), empty);
  const std::string first = qv::testing::ReadWholeFile(path);
  store.WriteString("Login", "User", "second");
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(qv::testing::ReadWholeFile(store.GetBackupPath()), first);
  // A save that changes nothing keeps the backup as it is.
  const std::string second = qv::testing::ReadWholeFile(path);
  // Copying here would put "second" in both files and lose "first", the only older state.
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(qv::testing::ReadWholeFile(store.GetBackupPath()), first);
  struct stat info {};
  ASSERT_EQ(::stat(store.GetBackupPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Opened again: the backup is the file as it was read.
  kit::ProfileStore again(path);
  // The last good bytes now come from reading the file at opening, not from a save by the same
  // store.
  again.WriteString("Login", "User", "third");
  ASSERT_TRUE(again.Flush());
  EXPECT_EQ(qv::testing::ReadWholeFile(again.GetBackupPath()), second);

  // A save that cannot be made says why, and the file stays.
  kit::ProfileStore blocked(Home() / "settings.ini" / "inner.ini");
  blocked.WriteString("Login", "User", "x");
  EXPECT_FALSE(blocked.Flush());
  EXPECT_FALSE(blocked.GetFlushError().empty());
  EXPECT_EQ(kit::ProfileStore(path).ReadString("Login", "User"), "third");
}

TEST_F(ProfileStoreTest, HandMadeFilesThatReadWholeAreTaken) {
  const auto path = Home() / "hand.ini";
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"comments and blank lines", "; mine\n\n# also\n[S]\n  Key = v\n"},
      {"windows line ends", "[S]\r\nKey=v\r\n"},
      {"a byte-order mark", "\xEF\xBB\xBF[S]\nKey=v\n"},
      {"a group in parts", "[S/T]\nX=1\n[S]\nKey=v\n"},
      {"escaped = in a key", "[S]\nKey=v\nA\\=B=3\n"},
      {"UTF-8 text", "[S]\nKey=v\nName=Zoë 東京\n"},
  };
  // A parent group after its child, [S/T] and then [S], is no repeat, unlike the same group opened
  // twice, which counts as damage.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qv::testing::WriteWholeFile(path, c.content);
    kit::ProfileStore store(path);
    EXPECT_EQ(store.GetReadState(), kit::ProfileStore::ReadState::kWhole) << store.GetReadProblem();
    // Exactly "v": neither the spaces around = nor the carriage return of a Windows line end may
    // remain in the value.
    EXPECT_EQ(store.ReadString("S", "Key"), "v");
    EXPECT_TRUE(store.Flush());
  }
}

}  // namespace
