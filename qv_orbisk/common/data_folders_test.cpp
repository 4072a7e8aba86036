/*
 * Runs the folder, file and process helpers on real files below a temporary home and reads the
 * resulting modes back from the file system. The profile name is global to the process, so a test
 * that changes it has to restore it. The process test starts a real script and learns of its
 * progress only through a marker file.
 */
#include "qv_orbisk/common/data_folders.h"

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/gzip.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/file_text.h"
#include "testing/temp_folder.h"
#include "testing/wait.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The mask drops the file type but keeps the set-group bit, so 02770 can be compared. A failed
// stat is reported without ending the test.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

using DataFoldersTest = qv::testing::TempHomeTest;

TEST_F(DataFoldersTest, FoldersAreMadeOnceWhereExpectedWithTheirRights) {
  struct Case {
    std::string (*get)();
    fs::path expected;
    mode_t mode;
  };
  // The shared modes depend on the explicit chmod after mkdir: a umask of 022 would otherwise take
  // the group's write right.
  const std::vector<Case> cases = {
      {get_user_data_folder, Home() / "data" / "Quorvex Orbisk", 0700},
      {get_common_data_folder, Home() / "shared" / "Quorvex Orbisk", 02770},
      {get_temp_folder, Home() / "shared" / "temp", 02770},
  };
  for (const auto& c : cases) {
    const std::string first = c.get();
    EXPECT_EQ(first, c.expected.string() + "/");
    // For the shared folders mkdir now fails with EEXIST, which has to count as success.
    EXPECT_EQ(c.get(), first) << "a second call finds the folder there";
    EXPECT_EQ(ModeOf(c.expected), c.mode) << c.expected;
  }
  // Nothing shared is ever open to every account.
  EXPECT_EQ(ModeOf(Home() / "shared") & 07, 0u);
}

TEST_F(DataFoldersTest, ProfileNameMovesTheDataFoldersButNotTemp) {
  set_application_profile_name("Other Profile");
  EXPECT_EQ(get_common_data_folder(), (Home() / "shared" / "Other Profile").string() + "/");
  EXPECT_EQ(get_temp_folder(), (Home() / "shared" / "temp").string() + "/");
  // Without this, later tests in the same process would get folders of the other profile.
  set_application_profile_name("Quorvex Orbisk");
}

TEST_F(DataFoldersTest, GroupRightsAreGivenOnlyBelowTheSharedFolder) {
  const fs::path shared = fs::path(get_common_data_folder());
  const fs::path inside = shared / "alerts.xml";
  const fs::path outside = Home() / "own.xml";
  for (const auto& file : {inside, outside}) {
    std::ofstream(file) << "x";
    // 0602 gives the group nothing and lets others write, so both changes show: adding 0060 and
    // removing 0002 makes 0660. Being set by chmod, it does not depend on the umask.
    ASSERT_EQ(::chmod(file.c_str(), 0602), 0);
  }
  EXPECT_EQ(grant_everyone_access(inside.string()), 0);
  EXPECT_EQ(ModeOf(inside), 0660u);
  EXPECT_EQ(grant_everyone_access(outside.string()), 0);
  EXPECT_EQ(ModeOf(outside), 0602u) << "left alone";
  // The error appears only because the path is below the shared base; a missing file elsewhere
  // returns 0 before any stat.
  EXPECT_EQ(grant_everyone_access((shared / "missing").string()), ENOENT);
  // A path that only starts with the shared folder's name is not inside it.
  const fs::path lookalike = Home() / "shared-not";
  ASSERT_TRUE(create_directory_for_everyone(lookalike.string()));
  EXPECT_EQ(ModeOf(lookalike), 0700u) << "the user's own";
  ASSERT_TRUE(create_directory_for_everyone((shared / "sub").string()));
  EXPECT_EQ(ModeOf(shared / "sub"), 02770u);
  EXPECT_FALSE(create_directory_for_everyone((shared / "sub").string()));
  // Read straight after the failed call, before anything can overwrite it. The shared folder
  // functions use this value to tell an existing folder from a real failure.
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(DataFoldersTest, GunzipReadsCompressedAndPlainFilesAlike) {
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(Home() / name, std::ios::binary) << content;
    return (Home() / name).string();
  };
  std::string gzipped;
  CryptoPP::StringSource(std::string("compressed text\n"), true,
                         new CryptoPP::Gzip(new CryptoPP::StringSink(gzipped)));
  std::string damaged = gzipped;
  // Changes a byte in the compressed data and leaves the header whole, so decompression starts and
  // then fails; none of its partial output may appear in the text.
  damaged[damaged.size() / 2] ^= 0x5A;
  struct Case {
    std::string path;
    bool result;
    std::string text;
  };
  // Cutting six bytes removes most of gzip's eight-byte trailer of checksum and length. Both
  // broken files are expected as raw bytes up to the first zero, which a gzip header without
  // optional fields already has as its fourth byte.
  const std::vector<Case> cases = {
      {write("plain.txt", "plain text"), true, "plain text"},
      {write("data.gz", gzipped), true, "compressed text\n"},
      {write("cut.gz", gzipped.substr(0, gzipped.size() - 6)), true,
       gzipped.substr(0, gzipped.size() - 6).substr(0, gzipped.find('\0'))},
      {write("damaged.gz", damaged), true, damaged.substr(0, damaged.find('\0'))},
      {write("zero.txt", std::string("before\0after", 12)), true, "before"},
      {write("empty.txt", ""), false, ""},
      {(Home() / "missing.txt").string(), false, ""},
  };
  for (const auto& c : cases) {
    // Old content must be gone even when the call returns false.
    std::string text = "old";
    EXPECT_EQ(gunzip_file_to_text(c.path, text), c.result) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
  }
}

TEST_F(DataFoldersTest, DetachedProgramStartsInTheGivenFolder) {
  const fs::path script = Home() / "started.sh";
  const fs::path marker = Home() / "marker";
  // The script writes under another name and renames it, so the marker never exists half written
  // and waiting for its existence is enough.
  std::ofstream(script) << "#!/bin/sh\npwd > '" << marker.string() << ".tmp' && mv '"
                        << marker.string() << ".tmp' '" << marker.string() << "'\n";
  ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
  const fs::path folder = Home() / "work";
  fs::create_directory(folder);
  // True means only that the script was started, hence the wait below.
  ASSERT_TRUE(start_detached_program(script, folder));
  qv::testing::WaitUntil([&] { return fs::exists(marker); }, 10s);
  const std::string started = qv::testing::ReadWholeFile(marker);
  EXPECT_EQ(fs::path(started.substr(0, started.find('\n'))), folder);
  // The spawn error reaches this process as the exit status of the intermediate child, which is 1
  // here.
  EXPECT_FALSE(start_detached_program(Home() / "no-such-program", folder));
  EXPECT_FALSE(get_program_folder().empty());
  EXPECT_EQ(get_program_folder().back(), '/');
}

}  // namespace
