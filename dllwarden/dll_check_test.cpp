/*
 * Runs the whole check against really compiled libraries and compares both the log and the
 * messages shown. The fixture's check() writes a list file, runs run_dll_check with a reporter
 * that records its calls, and returns the log. The table test expands {D} in its expected texts to
 * the library folder and matches the log line by line. Separate tests cover the coloured log and
 * the reading of the list.
 */
#include "dllwarden/dll_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "dllwarden/compiled_libraries_fixture.h"

namespace dllwarden {
namespace {

namespace fs = std::filesystem;

// One call of the reporter; the defaulted comparison lets whole vectors of calls be compared.
struct Shown {
  std::string caption;
  std::string text;
  bool operator==(const Shown&) const = default;
};

// Expected log lines may end in '*', which matches any rest of the line (the
// loader's own error text).
void expect_log_matches(const std::string& log, const std::string& expected) {
  // Both texts are read in step, one line each per turn.
  std::istringstream got(log), want(expected);
  std::string got_line, want_line;
  while (std::getline(want, want_line)) {
    // A failed ASSERT leaves only this helper; the calling test goes on to its next check.
    ASSERT_TRUE(std::getline(got, got_line)) << "missing line: " << want_line << "\nlog:\n" << log;
    // The star is cut off and the rest must be a prefix: "  Error: *" accepts any line that starts
    // with "  Error: ".
    if (want_line.ends_with('*'))
      EXPECT_TRUE(got_line.starts_with(want_line.substr(0, want_line.size() - 1)))
          << got_line << "\nlog:\n"
          << log;
    else
      EXPECT_EQ(got_line, want_line) << "log:\n" << log;
  }
  EXPECT_FALSE(std::getline(got, got_line)) << "extra line: " << got_line << "\nlog:\n" << log;
  // getline hides whether the last line ended in a newline, so that is checked on the whole log;
  // an empty log is accepted.
  EXPECT_EQ(log.empty() || log.ends_with('\n'), true) << log;
}

// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// replaced again.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class DllCheckTest : public ::testing::Test {
 protected:
  // The libraries are compiled once and shared by the tests of this suite, so a test must leave
  // lib/ as it found it.
  static void SetUpTestSuite() { libraries_ = new testing::CompiledLibraries(); }
  static void TearDownTestSuite() {
    delete libraries_;
    libraries_ = nullptr;
  }

  // Runs the check on a list file holding `list` ({D} is the library folder), or
  // with no list file at all; returns the log and fills `shown`.
  std::string check(const std::optional<std::string>& list, std::vector<Shown>& shown) {
    // Emptied before each run; otherwise the case without a list file would find the list of the
    // case before it.
    const fs::path folder = libraries_->root() / "run";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path list_file = folder / kListFileName;
    // The temporary stream is closed at the end of the statement, so the list is complete on disk
    // before the check opens it.
    if (list) std::ofstream(list_file, std::ios::binary) << expand(*list);
    std::ostringstream out;
    // Colours are off, because escape codes would break the line comparison.
    LogWriter log(out, false);
    DlopenLibrarySystem system(LibraryLocator({}, {}));
    // Calls are appended, so an unwanted second message would show up in the comparison.
    run_dll_check(list_file, system, log, [&](const std::string& caption, const std::string& text) {
      shown.push_back({caption, text});
    });
    return out.str();
  }

  std::string expand(const std::string& text) const {
    return replace_all(text, "{D}", libraries_->lib().string());
  }

  static testing::CompiledLibraries* libraries_;
};

testing::CompiledLibraries* DllCheckTest::libraries_ = nullptr;

// Spelled out in full, so a change to the product name or the wording makes the cases below fail.
constexpr char kIntro[] =
    "There were issues loading the following DLL files. Please try reinstalling Quorvex "
    "Orbisk.\n\n";

TEST_F(DllCheckTest, LogsEachListedLibraryAndShowsTheFailuresOnce) {
  struct Case {
    const char* what;
    std::optional<std::string> list;  // no value: no list file
    std::string log;
    std::vector<Shown> shown;  // texts with {D}
  };
  // The indent of a "not found" line shows its depth, two spaces for the listed entry and two more
  // per level. libabsent.so stands directly below libneedy.so, which gives four spaces; below
  // libcyca.so it is reached through libcycb.so, which gives six.
  const std::vector<Case> cases = {
      {"empty list", "", "", {}},
      {"only blank lines", "\n   \n\t\r\n \v\f\n", "", {}},
      {"blanks before, within and after a name",
       " \t{D}/lib good.so \r\n",
       "\"{D}/libgood.so\" Loading... Success!\n",
       {}},
      {"missing library",
       "{D}/libnothere.so\n",
       "\"{D}/libnothere.so\" Loading... FAILED!\n"
       "  Error: {D}/libnothere.so: *\n"
       "  {D}/libnothere.so not found!\n",
       {{kErrorCaption, std::string(kIntro) + "1. {D}/libnothere.so\n\n"}}},
      {"needs a missing library directly and through two others: listed once",
       "{D}/libneedy.so",
       "\"{D}/libneedy.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "    libabsent.so not found!\n",
       {{kErrorCaption, std::string(kIntro) + "1. {D}/libneedy.so\n\n"}}},
      {"each entry reports its own missing dependencies",
       "{D}/libneedy.so\n{D}/libneedy.so\n",
       "\"{D}/libneedy.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "    libabsent.so not found!\n"
       "\"{D}/libneedy.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "    libabsent.so not found!\n",
       {{kErrorCaption, std::string(kIntro) + "1. {D}/libneedy.so\n2. {D}/libneedy.so\n\n"}}},
      {"dependency cycle ends and shows the missing library below it",
       "{D}/libcyca.so\n",
       "\"{D}/libcyca.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "      libabsent.so not found!\n",
       {{kErrorCaption, std::string(kIntro) + "1. {D}/libcyca.so\n\n"}}},
      {"truncated library counts as not found",
       "{D}/libcorrupt.so\n",
       "\"{D}/libcorrupt.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "  {D}/libcorrupt.so not found!\n",
       {{kErrorCaption, std::string(kIntro) + "1. {D}/libcorrupt.so\n\n"}}},
      {"three failures among a library that loads",
       "{D}/libnothere.so\n{D}/libgood.so\n{D}/libneedy.so\n{D}/libcorrupt.so",
       "\"{D}/libnothere.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "  {D}/libnothere.so not found!\n"
       "\"{D}/libgood.so\" Loading... Success!\n"
       "\"{D}/libneedy.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "    libabsent.so not found!\n"
       "\"{D}/libcorrupt.so\" Loading... FAILED!\n"
       "  Error: *\n"
       "  {D}/libcorrupt.so not found!\n",
       {{"Check dll error",
         "There were issues loading the following DLL files. Please try reinstalling Quorvex "
         "Orbisk.\n\n1. {D}/libnothere.so\n2. {D}/libneedy.so\n3. {D}/libcorrupt.so\n\n"}}},
      {"missing list file",
       std::nullopt,
       "",
       {{"Check dll error", "Could not find the list of dll files to load."}}},
  };
  for (const Case& c : cases) {
    // Names the case in failure output, since all cases share the same assertions.
    SCOPED_TRACE(c.what);
    std::vector<Shown> shown;
    const std::string log = check(c.list, shown);
    expect_log_matches(log, expand(c.log));
    // The folder's name is known only at run time, so the expected messages are expanded here.
    std::vector<Shown> expected;
    for (const Shown& s : c.shown) expected.push_back({s.caption, expand(s.text)});
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(DllCheckTest, ColoursTheResultsOnlyWhenAsked) {
  const std::string good = libraries_->path("libgood.so");
  const std::string missing = libraries_->path("libnothere.so");
  std::ostringstream out;
  LogWriter log(out, true);
  DlopenLibrarySystem system(LibraryLocator({}, {}));
  const fs::path list_file = libraries_->root() / "coloured.txt";
  std::ofstream(list_file) << good << "\n" << missing << "\n";
  // The reporter ignores its input, as only the log matters in this test.
  run_dll_check(list_file, system, log, [](const std::string&, const std::string&) {});
  const std::string text = out.str();
  // The newline is part of the coloured text, so the reset code comes after it.
  EXPECT_TRUE(text.starts_with("\"" + good + "\" Loading...\x1b[1;32m Success!\n\x1b[0m")) << text;
  EXPECT_NE(text.find("\x1b[1;31m FAILED!\n\x1b[0m  Error: "), std::string::npos) << text;
  // Here the newline is written separately after the coloured text, so the reset code comes before
  // it.
  EXPECT_TRUE(text.ends_with("\x1b[1;31m  " + missing + " not found!\x1b[0m\n")) << text;
}

// The two bytes \xc3\xa9 form one UTF-8 character and must both survive. The input also has an
// empty line, a line of blanks only and a last line without a newline.
TEST(DllListTest, KeepsNonBlankBytesOfEachLineInOrder) {
  std::istringstream in("a b.so\n\n\xc3\xa9t\xc3\xa9.so\r\n \t \nlast");
  EXPECT_EQ(read_dll_list(in), (std::vector<std::string>{"ab.so", "\xc3\xa9t\xc3\xa9.so", "last"}));
}

}  // namespace
}  // namespace dllwarden
