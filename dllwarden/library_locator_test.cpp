/*
 * Checks the search order, the $ORIGIN expansion and the parsing of search lists and loader
 * configuration. The tests that need files build them in a temporary folder that the fixture
 * creates before and removes after each test, so no installed library affects them; the others
 * work on strings alone.
 */
#include "dllwarden/library_locator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dllwarden/compiled_libraries_fixture.h"

namespace dllwarden {
namespace {

namespace fs = std::filesystem;

class LibraryLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = testing::make_temp_folder(); }
  void TearDown() override { fs::remove_all(root_); }

  // Creates the folder as well as naming it, so a search folder that a case leaves out of holding
  // exists but is empty.
  std::string dir(const std::string& name) {
    fs::create_directories(root_ / name);
    return (root_ / name).string();
  }
  void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }

  fs::path root_;
};

TEST_F(LibraryLocatorTest, SearchesInTheLoadersOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> holding;  // folders that hold libx.so
    std::string expected;              // folder it is found in; empty: not found
  };
  const std::vector<Case> cases = {
      {"rpath before the environment", {"rpath", "env", "runpath", "system"}, "rpath"},
      {"environment before runpath", {"env", "runpath", "system"}, "env"},
      {"runpath before the system folders", {"runpath", "system"}, "runpath"},
      {"system folders last", {"system"}, "system"},
      {"nowhere", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left; a leftover rpath/libx.so would win in the cases that
    // follow.
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const std::string& d : c.holding) touch(root_ / d / "libx.so");
    // A folder of that name also counts as nothing.
    fs::create_directories(root_ / "empty" / "libx.so");
    // The folder called libx.so sits ahead of env, so the search has to pass over it to reach the
    // later folders.
    const LibraryLocator locator({dir("empty"), dir("env")}, {dir("system")});
    const SearchScope scope{{dir("rpath")}, {dir("runpath")}};
    const std::optional<fs::path> found = locator.find("libx.so", scope);
    if (c.expected.empty()) {
      EXPECT_FALSE(found);
    } else {
      EXPECT_EQ(found, root_ / c.expected / "libx.so");
    }
  }
}

TEST_F(LibraryLocatorTest, NamesWithASlashAreTheirOwnPath) {
  touch(root_ / "system" / "libx.so");
  const LibraryLocator locator({}, {dir("system")});
  EXPECT_EQ(locator.find((root_ / "system/libx.so").string(), {}), root_ / "system/libx.so");
  // The system folder does hold a libx.so, but a path that does not exist must not fall back to
  // it.
  EXPECT_FALSE(locator.find((root_ / "other/libx.so").string(), {}));
}

TEST(SearchScopeTest, RunpathWinsOverRpathAndOriginIsTheLibrarysFolder) {
  struct Case {
    ElfDynamicInfo info;
    SearchScope expected;
  };
  // The info braces hold needed, rpath and runpath in that order, the scope braces rpath and
  // runpath. In the second case "/ignored" vanishes because a runpath is present, and "/.." stays
  // in the result, as paths are not normalised.
  const std::vector<Case> cases = {
      {{{}, "$ORIGIN/a:/b", ""}, {{"/opt/app/lib/a", "/b"}, {}}},
      {{{}, "/ignored", "${ORIGIN}:$ORIGIN/../x"}, {{}, {"/opt/app/lib", "/opt/app/lib/../x"}}},
      {{{}, "", ""}, {}},
  };
  for (const Case& c : cases) {
    const SearchScope scope = SearchScope::of_library(c.info, "/opt/app/lib/libq.so");
    EXPECT_EQ(scope.rpath, c.expected.rpath);
    EXPECT_EQ(scope.runpath, c.expected.runpath);
  }
}

TEST(SearchPathTest, SplitsOnColonAndSemicolonWithEmptyMeaningHere) {
  EXPECT_EQ(split_search_path("/a:/b;/c"), (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_EQ(split_search_path("/a::/b:"), (std::vector<std::string>{"/a", ".", "/b", "."}));
}

TEST_F(LibraryLocatorTest, ReadsLoaderConfigurationWithIncludes) {
  const fs::path conf = root_ / "ld.so.conf";
  std::ofstream(conf) << "# the first line is a comment\n"
                      << "/first/lib  # after a comment\n"
                      << "include conf.d/*.conf\n"
                      << "relative/ignored\n"
                      << "/last/lib\n";
  fs::create_directories(root_ / "conf.d");
  // a.conf includes the main file again, which must neither loop nor list /first/lib twice.
  std::ofstream(root_ / "conf.d" / "a.conf") << "/a/one,/a/two\ninclude " << conf.string() << "\n";
  std::ofstream(root_ / "conf.d" / "b.conf") << "\t/b/lib\n";
  // The folders of both included files come before /last/lib, because an include takes effect at
  // its own line.
  EXPECT_EQ(read_ld_so_conf(conf),
            (std::vector<std::string>{"/first/lib", "/a/one", "/a/two", "/b/lib", "/last/lib"}));
  EXPECT_TRUE(read_ld_so_conf(root_ / "missing.conf").empty());
}

}  // namespace
}  // namespace dllwarden
