/*
 * Checks the path class and its free helpers, mostly through tables whose rows hold an input and
 * the results expected. Most rows build the path with flags 0, so the text goes in uncleaned and a
 * failure points at the operation under test rather than at the clean-up. The file-system tests
 * use a fixture with a small folder tree, and some tests change process-wide state, namely
 * environment variables and the current directory.
 */
#include "qv_orbisk/common/path_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct CleanCase {
  std::string input;
  unsigned flags;
  std::string expected;
};

// Runs the clean-up steps alone and combined. One variable is set and another removed beforehand,
// so the "$" rows do not depend on the environment the test is started in.
TEST(PathTextTest, CleansOnConstruction) {
  ::setenv("QV_PATH_TEST_DIR", "/opt/qv", 1);
  ::unsetenv("QV_PATH_TEST_UNSET");
  // Rows that repeat an input with other flags show which flag does the work: "/a/../b" becomes
  // "/b" by default but is unchanged with trimming alone.
  const std::vector<CleanCase> cases = {
      {"  \"/opt/Program Files/x.bin\"  ", PathCleanDefault, "/opt/Program Files/x.bin"},
      {"\" /a/b \"", PathCleanDefault, "/a/b"},
      {"\" /a/b \"", PathCleanTrim | PathCleanUnquote, " /a/b "},  // trim inside needs 0x4
      {"\"/a/b", PathCleanDefault, "\"/a/b"},                      // not enclosed
      {"\"", PathCleanDefault, "\""},
      {"\"\"", PathCleanDefault, ""},
      {"/a/../b", PathCleanDefault, "/b"},
      {"/a/b", PathCleanDefault, "/a/b"},
      {"/a/./b/../c/", PathCleanDefault, "/a/c/"},
      {"/../x", PathCleanDefault, "/x"},  // nothing above the root
      {"a/../../x", PathCleanDefault, "../x"},
      {"a/..", PathCleanDefault, "."},
      {"a//b/.", PathCleanDefault, "a/b"},
      {"a//b", PathCleanDefault, "a//b"},  // no "/.": left alone
      {"/a/../b", PathCleanTrim, "/a/../b"},
      {"$QV_PATH_TEST_DIR/bin", PathCleanDefault, "/opt/qv/bin"},
      {"${QV_PATH_TEST_DIR}x/y", PathCleanDefault, "/opt/qvx/y"},
      {"$QV_PATH_TEST_UNSET/y", PathCleanDefault, "$QV_PATH_TEST_UNSET/y"},
      {"${QV_PATH_TEST_DIR", PathCleanDefault, "${QV_PATH_TEST_DIR"},
      {"/price$/$1/${}", PathCleanDefault, "/price$/$1/${}"},
      {"$QV_PATH_TEST_DIR/bin", PathCleanTrim, "$QV_PATH_TEST_DIR/bin"},
      {"\"$QV_PATH_TEST_DIR/../x\"", PathCleanDefault, "/opt/x"},  // expanded, then canonical
      {"\\\\?\\C:\\a", PathCleanDefault, "\\\\?\\C:\\a"},          // long prefix: not applicable
      {"/USR/BIN", PathCleanDefault | PathCleanPretty, "/USR/BIN"},
      {"/bin/tool -x --y", PathCleanRemoveArgs, "/bin/tool"},
      {"\"/my tools/t\" -x", PathCleanRemoveArgs | PathCleanUnquote, "/my tools/t"},
      {"/lib/icons.so,-3", PathCleanRemoveIconIndex, "/lib/icons.so"},
      {"/data/a,b.csv", PathCleanRemoveIconIndex, "/data/a,b.csv"},
      {"\t\n", PathCleanDefault, ""},
  };
  for (const auto& c : cases) {
    // The input is streamed into the message, since the line number is the same for every row.
    EXPECT_EQ(CPathText(c.input, c.flags).str(), c.expected) << c.input;
  }
  EXPECT_EQ(CPathText("  /x  ").str(), "/x");
  // The null is passed as a const char*, so it reaches the pointer constructor, which turns it
  // into an empty text.
  EXPECT_EQ(CPathText(static_cast<const char*>(nullptr)).str(), "");
  // The one wide character becomes two UTF-8 bytes, and the blanks are trimmed because this
  // constructor cleans with the default flags.
  EXPECT_EQ(CPathText(std::wstring(L" /caf\u00e9 ")).str(), "/caf\xC3\xA9");
}

// Follows one object through raw construction, copying and the assignments, to show which of them
// clean the text.
TEST(PathTextTest, AssignmentCleansAndCopiesDoNot) {
  CPathText p(" /a ", 0);
  EXPECT_EQ(p.str(), " /a ");
  CPathText copy(p);
  EXPECT_EQ(copy.str(), " /a ");
  copy = std::string(" /b ");
  EXPECT_EQ(copy.str(), "/b");
  copy = " \"/c\" ";
  EXPECT_EQ(copy.str(), "/c");
  // With the unquote flag alone there are no quotes to remove and no trimming, so the blanks stay
  // and the self-assignment below has something to preserve.
  copy.Assign(" /d ", PathCleanUnquote);
  EXPECT_EQ(copy.str(), " /d ");
  // str() returns a reference to the object's own text, which the assignment recognizes by
  // address. Had it cleaned as usual, the result would be "/d".
  copy = copy.str();  // itself: unchanged
  EXPECT_EQ(copy.str(), " /d ");
}

TEST(PathTextTest, SplitsArgumentsAndIconIndex) {
  struct ArgsCase {
    std::string line;
    std::string path;
    std::string args;
  };
  // The quoted row has a space inside the program name and three after it: the first must not
  // split the line, and the others must not reach the arguments. Quotes within the arguments stay
  // as written.
  const std::vector<ArgsCase> cases = {
      {"/usr/bin/tool -a b", "/usr/bin/tool", "-a b"},
      {"\"/opt/my app/run\"   --x \"y z\"", "/opt/my app/run", "--x \"y z\""},
      {"/usr/bin/tool", "/usr/bin/tool", ""},
      {"  tool arg", "tool", "arg"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Starts with a value that no row expects, so a call that failed to write the arguments would
    // show even where they should be empty.
    std::string args = "unset";
    CPathText p;
    p.SplitArgs(c.line, &args);
    EXPECT_EQ(p.str(), c.path) << c.line;
    EXPECT_EQ(args, c.args) << c.line;
  }
  int index = 99;
  CPathText icon;
  // The index stands outside the quotes, so it has to be cut before they can be seen as a pair and
  // removed.
  EXPECT_EQ(icon.SplitIconLocation(" \"/lib/icons.so\",12", &index).str(), "/lib/icons.so");
  EXPECT_EQ(index, 12);
  EXPECT_EQ(icon.SplitIconLocation("/lib/icons.so, -2 ", &index).str(), "/lib/icons.so");
  EXPECT_EQ(index, -2);
  // What follows the comma is no number, so the name stays whole and the -2 left by the previous
  // call is overwritten with 0.
  EXPECT_EQ(icon.SplitIconLocation("/lib/a,b.so", &index).str(), "/lib/a,b.so");
  EXPECT_EQ(index, 0);
}

// Takes the same paths apart with each name query, so that the answers can be compared with each
// other on one row.
TEST(PathTextTest, NamePartsOfAPath) {
  struct PartsCase {
    std::string path;
    // The two folder fields are GetFolder with the root and without it: "/dir/" and "dir/" for
    // "/dir/file.txt".
    std::string file_name, title, extension, folder_root, folder, root;
  };
  // The rows cover the edges of the dot and slash rules: only the last dot of "x.tar.gz" counts, a
  // dot in a folder name or at the start of a name does not, and a text ending in "/" is its own
  // file name and title.
  const std::vector<PartsCase> cases = {
      {"/dir/file.txt", "file.txt", "file", "txt", "/dir/", "dir/", "/"},
      {"x.tar.gz", "x.tar.gz", "x.tar", "gz", "", "", ""},
      {"x", "x", "x", "", "", "", ""},
      {"/dir/sub/", "/dir/sub/", "/dir/sub/", "", "/dir/sub/", "dir/sub/", "/"},
      {"/a.b/c", "c", "c", "", "/a.b/", "a.b/", "/"},
      {"/home/u/.config", ".config", ".config", "", "/home/u/", "home/u/", "/"},
      {"rel/a.", "a.", "a", "", "rel/", "rel/", ""},
      {"/", "/", "/", "", "/", "", "/"},
      {"", "", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const CPathText p(c.path, 0);
    EXPECT_EQ(p.GetFileName(), c.file_name) << c.path;
    EXPECT_EQ(p.GetTitle(), c.title) << c.path;
    EXPECT_EQ(p.GetExtension(), c.extension) << c.path;
    EXPECT_EQ(p.GetFolder(true).str(), c.folder_root) << c.path;
    EXPECT_EQ(p.GetFolder(false).str(), c.folder) << c.path;
    EXPECT_EQ(p.GetRoot(), c.root) << c.path;
  }
  // A real folder name may hold "$": the folder part is not expanded.
  ::setenv("HOME_QV", "/elsewhere", 1);
  // The variable is set, so an expansion would show up as "/tmp//elsewhere/".
  EXPECT_EQ(CPathText("/tmp/$HOME_QV/f", 0).GetFolder(true).str(), "/tmp/$HOME_QV/");
}

TEST(PathTextTest, EditsAPath) {
  struct EditCase {
    std::string path;
    // Takes the path by reference, so the edit works on the loop's own object and its result can
    // be read afterwards.
    std::function<void(CPathText&)> edit;
    std::string expected;
  };
  const std::vector<EditCase> cases = {
      {"/a", [](CPathText& p) { p.Append("b"); }, "/a/b"},
      {"/a/", [](CPathText& p) { p.Append("/b"); }, "/a/b"},
      {"/a", [](CPathText& p) { p.Append(""); }, "/a/"},
      {"", [](CPathText& p) { p.Append("/b"); }, "/b"},
      {"", [](CPathText& p) { p.AddBackslash(); }, ""},
      {"/a/", [](CPathText& p) { p.AddBackslash(); }, "/a/"},
      {"/a/", [](CPathText& p) { p.RemoveBackslash(); }, "/a"},
      {"/", [](CPathText& p) { p.RemoveBackslash(); }, "/"},
      {"/a/f", [](CPathText& p) { p.AddExtension("txt"); }, "/a/f.txt"},
      {"/a/f", [](CPathText& p) { p.AddExtension(".txt"); }, "/a/f.txt"},
      {"/a/f.csv", [](CPathText& p) { p.AddExtension("txt"); }, "/a/f.csv"},
      {"/a/f", [](CPathText& p) { p.AddExtension(""); }, "/a/f"},
      {"/a/f.csv", [](CPathText& p) { p.RenameExtension("txt"); }, "/a/f.txt"},
      {"/a/f.csv", [](CPathText& p) { p.RenameExtension(".txt"); }, "/a/f.txt"},
      {"/a.d/f", [](CPathText& p) { p.RenameExtension("txt"); }, "/a.d/f.txt"},
      {"/a/f.tar.gz", [](CPathText& p) { p.RemoveExtension(); }, "/a/f.tar"},
      {"/a/.hidden", [](CPathText& p) { p.RemoveExtension(); }, "/a/.hidden"},
      {"/a/b.txt", [](CPathText& p) { p.RemoveFileSpec(); }, "/a"},
      {"/a.txt", [](CPathText& p) { p.RemoveFileSpec(); }, "/"},
      {"/a/", [](CPathText& p) { p.RemoveFileSpec(); }, "/a"},
      {"a", [](CPathText& p) { p.RemoveFileSpec(); }, ""},
      {"/", [](CPathText& p) { p.RemoveFileSpec(); }, "/"},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh path, so no edit carries over into the next one.
    CPathText p(c.path, 0);
    c.edit(p);
    EXPECT_EQ(p.str(), c.expected) << c.path;
  }
  CPathText chained("/opt", 0);
  // Works as one expression because each edit returns the object itself; the extension lands on
  // the last part appended.
  EXPECT_EQ(chained.Append("bin").Append("tool").AddExtension("sh").str(), "/opt/bin/tool.sh");
}

// Compares pairs both ways: what they share, and how to get from the first to the second. Paths
// with different roots give an empty text for both.
TEST(PathTextTest, ComparesPaths) {
  struct PairCase {
    std::string a, b;
    std::string common;
    std::string relative_from_folder;
  };
  // In the first row the shared part is "/a/b"; leaving "c" takes one "..", and "d/e.txt" is what
  // remains of the target. Equal paths give "." and not an empty text, which is kept for "no
  // answer".
  const std::vector<PairCase> cases = {
      {"/a/b/c", "/a/b/d/e.txt", "/a/b", "../d/e.txt"},
      {"/a/b", "/a/b/c.txt", "/a/b", "c.txt"},
      {"/ab", "/ac", "/", "../ac"},
      {"/a/b", "/a/b", "/a/b", "."},
      {"rel/x", "rel/y/z", "rel", "../y/z"},
      {"/a", "rel", "", ""},  // no common root
      {"/a", "", "", ""},
  };
  for (const auto& c : cases) {
    const CPathText a(c.a, 0), b(c.b, 0);
    EXPECT_EQ(a.CommonPrefix(b).str(), c.common) << c.a << " " << c.b;
    EXPECT_EQ(a.RelativeTo(b, true).str(), c.relative_from_folder) << c.a << " " << c.b;
  }
  // From a file, the path starts at the file's folder.
  EXPECT_EQ(CPathText("/a/b/f.txt", 0).RelativeTo(CPathText("/a/c/g.txt", 0), false).str(),
            "../c/g.txt");
}

TEST(PathTextTest, OutputAndTextHelpers) {
  EXPECT_EQ(CPathText("a\\b\\c", 0).GetOutputText(PathOutputSlashes), "a/b/c");
  EXPECT_EQ(CPathText("a\\b", 0).GetOutputText(0), "a\\b");
  EXPECT_EQ(CPathText("/a", 0).GetDriveNumber(), -1);
  // The class reports no drive even for a text that looks like one, while drive_letter_of_text
  // below does read the letter from such a text.
  EXPECT_EQ(CPathText("C:/a", 0).GetDriveLetter(), 0);

  EXPECT_EQ(drive_letter_of_char('c'), 'C');
  EXPECT_EQ(drive_letter_of_char('Z'), 'Z');
  EXPECT_EQ(drive_letter_of_char('1'), 0);
  EXPECT_EQ(drive_letter_of_text("d:\\x"), 'D');
  EXPECT_EQ(drive_letter_of_text("d"), 0);
  EXPECT_EQ(drive_letter_of_text(""), 0);
  EXPECT_EQ(drive_letter_of_text(nullptr), 0);
  // The colon is in place, but the first character is not a letter, so the answer is still 0.
  EXPECT_EQ(drive_letter_of_text("1:"), 0);

  EXPECT_EQ(quote_path_spaces("/my dir/x"), "\"/my dir/x\"");
  EXPECT_EQ(quote_path_spaces("/dir/x"), "/dir/x");
  EXPECT_EQ(quote_path_spaces("\"/my dir/x\""), "\"/my dir/x\"");
}

// GoogleTest runs SetUp before each test on a new fixture object, so each starts with a folder
// "sub" and a one-byte file "quotes.csv".
class PathTextFilesTest : public qv::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    dir_ = Folder();
    fs::create_directory(dir_ / "sub");
    // The stream is a temporary that closes at the end of this statement, so the file is written
    // before a test looks at it.
    std::ofstream(dir_ / "quotes.csv") << "x";
  }
  fs::path dir_;
};

TEST_F(PathTextFilesTest, AsksTheFileSystem) {
  const CPathText file((dir_ / "quotes.csv").string());
  const CPathText sub((dir_ / "sub").string());
  const CPathText missing((dir_ / "none.csv").string());
  EXPECT_TRUE(file.Exists());
  EXPECT_FALSE(file.IsDirectory());
  EXPECT_TRUE(sub.Exists());
  EXPECT_TRUE(sub.IsDirectory());
  EXPECT_FALSE(missing.Exists());
  // An empty path answers false without asking the file system.
  EXPECT_FALSE(CPathText().Exists());
  EXPECT_FALSE(CPathText().IsDirectory());
}

TEST_F(PathTextFilesTest, CurrentDirectoryAndModulePath) {
  const fs::path before = fs::current_path();
  // The current directory belongs to the whole process, so it is saved first and put back before
  // the first check.
  fs::current_path(dir_ / "sub");
  const CPathText here = CPathText::CurrentDirectory();
  fs::current_path(before);
  // Both sides are resolved because the temporary folder may be reached through a link, which
  // would make the plain texts differ.
  EXPECT_EQ(fs::canonical(here.str()), fs::canonical(dir_ / "sub"));

  const CPathText exe = CPathText::ModulePath();
  // This is the name of the test executable itself, so renaming the binary means changing it here.
  EXPECT_EQ(exe.GetFileName(), "orbisk_common_test");
  EXPECT_TRUE(exe.Exists());
  EXPECT_TRUE(exe.GetFolder(true).IsDirectory());
  EXPECT_EQ(exe.GetFolder(true).str().back(), '/');
}

TEST(PathTextTest, MatchesShellPatterns) {
  struct SpecCase {
    std::string path, patterns;
    bool match;
  };
  // The row "*.txt;" ends in an empty pattern, which must match nothing, and "/data/quotes" has no
  // dot, so it shows "*.*" being treated as "*". A "?" stands for exactly one character, hence q1
  // but not q12.
  const std::vector<SpecCase> cases = {
      {"/data/quotes.csv", "*.csv", true},
      {"/data/quotes.csv", "*.txt", false},
      {"/data/quotes.csv", "*.txt; *.csv", true},
      {"/data/quotes.csv", "*.txt;", false},
      {"/data/quotes", "*.*", true},
      {"/data/q1.csv", "/data/q?.csv", true},
      {"/data/q12.csv", "/data/q?.csv", false},
      {"/data/Q.CSV", "*.csv", false},  // names are case-sensitive here
      {"/data/quotes.csv", "", false},
      {"/data/quotes.csv", "quotes.csv", false},  // the whole text must match
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPathText(c.path, 0).MatchesSpec(c.patterns), c.match) << c.path << " " << c.patterns;
  }
}

}  // namespace
