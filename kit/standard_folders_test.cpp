#include "kit/standard_folders.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"

namespace {

using qv::testing::ScopedEnvironment;

TEST(StandardFolders, FollowOrbiskHomeThenXdgThenHome) {
  struct Case {
    std::optional<std::string> orbiskHome, xdgConfig, xdgData, home;
    kit::FolderKind kind;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/o", "/x", "/d", "/h", kit::FolderKind::Config, "/o/config"},
      {"/o", {}, {}, "/h", kit::FolderKind::SharedData, "/o/shared"},
      {{}, "/x", {}, "/h", kit::FolderKind::Config, "/x"},
      {{}, {}, {}, "/h", kit::FolderKind::Config, "/h/.config"},
      {{}, "relative", {}, "/h", kit::FolderKind::Config, "/h/.config"},
      {{}, {}, "/d", "/h", kit::FolderKind::Data, "/d"},
      {{}, {}, "/d", "/h", kit::FolderKind::SharedData, "/d/shared"},
      {{}, {}, {}, "/h", kit::FolderKind::Cache, "/h/.cache"},
      {{}, {}, {}, "/h", kit::FolderKind::State, "/h/.local/state"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment env({{"ORBISK_HOME", c.orbiskHome},
                           {"XDG_CONFIG_HOME", c.xdgConfig},
                           {"XDG_DATA_HOME", c.xdgData},
                           {"XDG_STATE_HOME", std::nullopt},
                           {"XDG_CACHE_HOME", std::nullopt},
                           {"HOME", c.home}});
    EXPECT_EQ(kit::GetStandardFolder(c.kind), c.expected) << c.expected;
  }
  ScopedEnvironment none(
      {{"ORBISK_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}});
  EXPECT_THROW(kit::GetStandardFolder(kit::FolderKind::Config), std::runtime_error);
}

TEST(StandardFolders, RuntimeFolderIsTheSessionsOrOneInTheStateFolder) {
  struct Case {
    std::optional<std::string> orbiskHome, xdgRuntime, xdgState;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/o", "/run/user/7", {}, "/o/runtime"},
      {{}, "/run/user/7", "/s", "/run/user/7"},
      {{}, "relative", "/s", "/s/runtime"},
      {{}, {}, {}, "/h/.local/state/runtime"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment env({{"ORBISK_HOME", c.orbiskHome},
                           {"XDG_RUNTIME_DIR", c.xdgRuntime},
                           {"XDG_STATE_HOME", c.xdgState},
                           {"HOME", std::string("/h")}});
    EXPECT_EQ(kit::GetStandardFolder(kit::FolderKind::Runtime), c.expected) << c.expected;
  }
}

// GLib reads the config folder and the home once per process: the cases run
// in a fresh copy of the test program, with one config folder and one home,
// and only the user-dirs.dirs file changing between them.
TEST(StandardFolders, TheDocumentsAndDesktopAreXdgsThenTheDesktopsThenEnglishOnesInTheHome) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const qv::testing::ScopedTempHome temp;
  const std::string home = (temp.Home() / "h").string();
  const std::string config = (temp.Home() / "config").string();
  const std::string orbisk = (temp.Home() / "o").string();
  std::filesystem::create_directories(home + "/Dokumente");
  std::filesystem::create_directories(home + "/Schreibtisch");
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(orbisk);
  using Kind = kit::FolderKind;
  const struct {
    std::optional<std::string> orbiskHome, xdgDocuments, userDirs;
    bool documents_folder;
    std::string expected;
    Kind kind = Kind::Documents;
    bool desktop_folder = false;
  } cases[] = {
      // GLib keeps a folder it once read until a file names another: the
      // cases without a user-dirs.dirs come first.
      {orbisk, "/x", {}, true, orbisk + "/documents"},
      {{}, "relative", {}, true, home + "/Documents"},
      {{}, {}, {}, true, home + "/Documents"},
      {{}, {}, {}, false, home},
      {{}, {}, {}, true, home + "/Desktop", Kind::Desktop, true},
      {{}, "/x", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", true, "/x"},
      // A localised desktop's own name wins over ~/Documents.
      {{}, {}, "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", true, home + "/Dokumente"},
      // One that names a missing folder, or the home itself, does not.
      {{}, {}, "XDG_DOCUMENTS_DIR=\"$HOME/Belege\"", true, home + "/Documents"},
      {{}, {}, "XDG_DOCUMENTS_DIR=\"$HOME/\"", false, home},
      // The desktop the same way, else the documents folder.
      {{}, {}, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"", true, home + "/Schreibtisch", Kind::Desktop},
      {{}, {}, "XDG_DESKTOP_DIR=\"$HOME/Weg\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", true,
       home + "/Dokumente", Kind::Desktop},
      // Below ORBISK_HOME: its desktop/ only when there is one.
      {orbisk, {}, {}, true, orbisk + "/documents", Kind::Desktop},
  };
  const auto run = [&] {
    ScopedEnvironment fixed(
        {{"XDG_CONFIG_HOME", config}, {"HOME", home}, {"XDG_DESKTOP_DIR", std::nullopt}});
    bool ok = true;
    for (const auto& c : cases) {
      std::filesystem::remove(home + "/Documents");
      if (c.documents_folder) std::filesystem::create_directory(home + "/Documents");
      std::filesystem::remove(home + "/Desktop");
      if (c.desktop_folder) std::filesystem::create_directory(home + "/Desktop");
      std::filesystem::remove(config + "/user-dirs.dirs");
      if (c.userDirs) std::ofstream(config + "/user-dirs.dirs") << *c.userDirs << "\n";
      g_reload_user_special_dirs_cache();
      ScopedEnvironment env({{"ORBISK_HOME", c.orbiskHome}, {"XDG_DOCUMENTS_DIR", c.xdgDocuments}});
      const std::string got = kit::GetStandardFolder(c.kind).string();
      if (got != c.expected) {
        std::fprintf(stderr, "expected %s, got %s\n", c.expected.c_str(), got.c_str());
        ok = false;
      }
    }
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(StandardFolders, ProgramFilesAreBesideABuiltProgramOrInTheShareFolderOfAnInstalledOne) {
  const qv::testing::ScopedTempHome temp;
  const auto root = temp.Home();
  // A build tree: the bundle beside the program.
  std::filesystem::create_directories(root / "build/bin");
  std::ofstream(root / "build/bin/orbisk_res.zip") << "zip";
  // An installed program: bin/ and share/qvorbisk/ under one prefix.
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/share/qvorbisk");
  // A bin/ folder without the share folder: nothing better than its own.
  std::filesystem::create_directories(root / "opt/bin");
  EXPECT_EQ(kit::ProgramFilesFolder(root / "build/bin/qvorbisk"), root / "build/bin");
  EXPECT_EQ(kit::ProgramFilesFolder(root / "usr/bin/qvorbisk"), root / "usr/share/qvorbisk");
  EXPECT_EQ(kit::ProgramFilesFolder(root / "opt/bin/qvorbisk"), root / "opt/bin");
  // The running test program is in a build tree.
  EXPECT_FALSE(kit::ProgramFilesFolder().empty());
}

using PrivateFolderTest = qv::testing::TempHomeTest;

TEST_F(PrivateFolderTest, MadeFoldersAreOwnerOnly) {
  const auto folder = Home() / "a" / "b";
  ASSERT_TRUE(kit::MakePrivateFolder(folder));
  EXPECT_TRUE(kit::MakePrivateFolder(folder));
  struct stat info {};
  ASSERT_EQ(::stat((Home() / "a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A file in the way is no folder.
  std::ofstream(Home() / "file") << "x";
  EXPECT_FALSE(kit::MakePrivateFolder(Home() / "file" / "sub"));
}

TEST_F(PrivateFolderTest, OwnerOnlyMeansARealFolderWithoutGroupOrOthers) {
  const auto folder = Home() / "private";
  ASSERT_TRUE(kit::MakePrivateFolder(folder));
  EXPECT_TRUE(kit::IsOwnerOnlyFolder(folder));
  // A link to the very same folder is not taken for it.
  std::filesystem::create_directory_symlink(folder, Home() / "link");
  EXPECT_FALSE(kit::IsOwnerOnlyFolder(Home() / "link"));
  EXPECT_FALSE(kit::IsOwnerOnlyFolder(Home() / "missing"));
  std::filesystem::permissions(folder, std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  EXPECT_FALSE(kit::IsOwnerOnlyFolder(folder));
}

}  // namespace
