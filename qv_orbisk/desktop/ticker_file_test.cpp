/*
 * Sends ticker settings through a full trip, from structs to XML text to a file on disk and back
 * through the parser, then feeds the parser small hand-made documents with odd, missing or broken
 * parts. Small helpers build the XML fragments and the expected units, so a case spells out just
 * the elements it is about. The parsing cases work on strings alone, while the cases that write
 * use a temporary folder. Besides the parsed sections they check the parser's list of ignored
 * items, which shows whether a value was refused or quietly defaulted.
 */
#include "qv_orbisk/desktop/ticker_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace qv2 {

namespace {

// The default mode equals what the parser gives a unit without a mode, so Unit("S.SI") can stand
// as the expectation for one.
DisplayUnitSpec Unit(const std::string& code, int mode = kDisplayPrice) {
  return {mode, code, kUnitInstrument, {}};
}

// An empty argument leaves that section out of the document altogether, which is different from an
// empty element.
std::string File(const std::string& appbar, const std::string& ticker) {
  return "<Root>" + appbar + ticker + "</Root>";
}

std::string Setting(const std::string& inner) {
  return "<Ticker><Setting>" + inner + "</Setting></Ticker>";
}

class TickerFileTest : public qv::testing::TempFolderTest {};

TEST_F(TickerFileTest, WhatIsWrittenReadsBackAsAWellFormedFile) {
  const AppbarState appbar{12, 300, 1024, 20, kEdgeTop, true, true};
  // The four rectangle numbers all differ, so two fields swapped in writing or reading would show.
  const TickerSetting setting{DisplayTape::kFast, kScrollToRight, 2, 3};
  // After the third watchlist was shown: lists 1 and 2 were never filled.
  std::vector<TickerList> lists(4);
  // The code with an ampersand, angle brackets and quotes comes back intact only if the writer
  // escapes it.
  lists[0] = {{Unit("D05.SI", kDisplayChart)},
              {Unit("O39.SI"), Unit("A&B<\"C\">.SI", kDisplayFundamental)}};
  // The first group is empty on purpose: it must keep its place, or Z74.SI would read back into
  // the first group.
  lists[3] = {{}, {Unit("Z74.SI")}};
  const std::string path = (Folder() / kTickerFileName).string();
  ASSERT_EQ(WriteTickerFile(path, TickerFileText(appbar, setting, lists)), "");

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file stays the user's own";
  // The outside check for well-formed XML runs only where xmllint is installed.
  if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  }

  const std::string text = qv::testing::ReadWholeFile(path);
  // A missing first tag gives npos, the largest value, and fails here; a missing second tag would
  // pass, but the checks further down catch it.
  EXPECT_LT(text.find("<Appbar>"), text.find("<Ticker>"));
  EXPECT_LT(text.find("<Setting>"), text.find("<TickerList"));
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(text.find("<TickerList Index=\"" + std::to_string(i) + "\">"), std::string::npos)
        << i;

  const TickerFile read = ParseTickerFile(text);
  EXPECT_TRUE(read.ignored.empty()) << read.ignored.front();
  ASSERT_TRUE(read.appbar && read.ticker);
  EXPECT_EQ(read.appbar->left, 12);
  EXPECT_EQ(read.appbar->top, 300);
  EXPECT_EQ(read.appbar->width, 1024);
  EXPECT_EQ(read.appbar->height, 20);
  EXPECT_EQ(read.appbar->edge, kEdgeTop);
  EXPECT_EQ(read.appbar->autohide, true);
  EXPECT_EQ(read.appbar->always_on_top, true);
  EXPECT_EQ(read.ticker->speed, DisplayTape::kFast);
  EXPECT_EQ(read.ticker->direction, kScrollToRight);
  EXPECT_EQ(read.ticker->size, 2);
  EXPECT_EQ(read.ticker->last_viewed, 3);
  EXPECT_EQ(read.ticker->lists, lists);
}

TEST(TickerFileRead, ValuesOutOfRangeKeepTheirDefaultsAndSizeNothing) {
  struct Case {
    const char* what;
    std::string text;
    // Empty means the file gave no usable value, so the caller's default stands.
    std::optional<int> speed, direction, size;
    int last_viewed;
    // The highest accepted index plus one: index 1999 alone makes 2000 lists.
    std::size_t lists;
    // Counts refused values: 5000000, -1 and 2000 as list indexes make 3, while "abc" as the list
    // shown reads as 0 and adds nothing.
    std::size_t ignored;
  } cases[] = {
      {"all offered values",
       File("", Setting("<DefSpeed>50</DefSpeed><DefDirection>3</DefDirection><DefSize>0</DefSize>"
                        "<LastViewed> 7x</LastViewed>")),
       50, 3, 0, 7, 0, 0},
      {"a speed, direction and size the bar does not offer",
       File("",
            Setting("<DefSpeed>15</DefSpeed><DefDirection>1</DefDirection><DefSize>4</DefSize>")),
       {},
       {},
       {},
       0,
       0,
       3},
      {"a negative size and a huge list shown",
       File("", Setting("<DefSize>-1</DefSize><LastViewed>5000000</LastViewed>")),
       {},
       {},
       {},
       0,
       0,
       2},
      {"a number too long for any integer",
       File("", Setting("<LastViewed>99999999999999999999999</LastViewed>")),
       {},
       {},
       {},
       0,
       0,
       1},
      {"a list shown that is no number reads as 0",
       File("", Setting("<LastViewed>abc</LastViewed>")),
       {},
       {},
       {},
       0,
       0,
       0},
      {"list indexes out of range are left out",
       File("",
            "<Ticker><TickerList Index=\"5000000\"><Container><Unit Code=\"A.SI\"/></Container>"
            "</TickerList><TickerList Index=\"-1\"/><TickerList Index=\"2000\"/>"
            "<TickerList Index=\"1999\"/></Ticker>"),
       {},
       {},
       {},
       0,
       2000,
       3},
      {"no Setting: defaults", File("", "<Ticker/>"), {}, {}, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TickerFile file = ParseTickerFile(c.text);
    ASSERT_TRUE(file.ticker);
    EXPECT_EQ(file.ticker->speed, c.speed);
    EXPECT_EQ(file.ticker->direction, c.direction);
    EXPECT_EQ(file.ticker->size, c.size);
    EXPECT_EQ(file.ticker->last_viewed, c.last_viewed);
    EXPECT_EQ(file.ticker->lists.size(), c.lists);
    // Capacity is checked too, because memory reserved for a huge index would not show in the
    // size.
    EXPECT_LE(file.ticker->lists.capacity(), static_cast<std::size_t>(kTickerListLimit));
    EXPECT_EQ(file.ignored.size(), c.ignored);
  }
}

TEST(TickerFileRead, UnitsAndMissingSections) {
  const TickerFile units = ParseTickerFile(File(
      "",
      "<Ticker><TickerList Index=\"1\"><Container><Unit Code=\"P.SI\" DispMode=\"2\"/></Container>"
      "<Container><Unit Code=\"S.SI\"/><Unit Code=\"T.SI\" DispMode=\"\"/>"
      "<Unit Code=\"U.SI\" DispMode=\"9\"/><Unit DispMode=\"3\"/></Container></TickerList>"
      "<TickerList Index=\"1\"><Container/><Container><Unit Code=\"S.SI\" DispMode=\"3\"/>"
      "</Container></TickerList></Ticker>"));
  ASSERT_TRUE(units.ticker);
  EXPECT_FALSE(units.appbar) << "no \"Appbar\": the bar stays where it starts";
  // Only index 1 is in the text; list 0 exists as an empty one before it.
  ASSERT_EQ(units.ticker->lists.size(), 2u);
  EXPECT_EQ(units.ticker->lists[0], TickerList{});
  // A missing or empty mode is Price, one out of range too; a unit without
  // a code is left out; a second entry of an index adds to the first.
  const TickerList expected{
      {Unit("P.SI", kDisplayFundamental)},
      {Unit("S.SI"), Unit("T.SI"), Unit("U.SI"), Unit("S.SI", kDisplayChart)}};
  // S.SI stands twice in the second group, since repeated codes are not merged.
  EXPECT_EQ(units.ticker->lists[1], expected);

  const TickerFile appbar_only =
      ParseTickerFile(File("<Appbar><DefPos>2</DefPos><DefAutohide>1</DefAutohide></Appbar>", ""));
  EXPECT_FALSE(appbar_only.ticker) << "no \"Ticker\": the lists stay empty";
  ASSERT_TRUE(appbar_only.appbar);
  EXPECT_EQ(appbar_only.appbar->edge, std::nullopt) << "the left and right edges are not offered";
  EXPECT_EQ(appbar_only.appbar->autohide, true);
  // An absent flag stays unset instead of turning into false.
  EXPECT_EQ(appbar_only.appbar->always_on_top, std::nullopt);
  EXPECT_EQ(appbar_only.appbar->width, 0) << "without \"FloatPos\" an empty rectangle";

  // Setting is never closed, so the whole document is refused with a single ignored entry, and no
  // half-read section comes out.
  const TickerFile broken = ParseTickerFile("<Root><Ticker><Setting></Ticker>");
  EXPECT_FALSE(broken.ticker);
  EXPECT_FALSE(broken.appbar);
  EXPECT_EQ(broken.ignored.size(), 1u);
  EXPECT_FALSE(ParseTickerFile("").ticker);
}

TEST_F(TickerFileTest, AFailedWriteSaysWhyAndLeavesTheOldFile) {
  const std::string path = WriteFile(kTickerFileName, "<Root/>");
  // Without write permission on the folder no entry can be created or renamed in it, though the
  // old file's own mode is untouched. A plain overwrite could still succeed, so the expected
  // failure relies on the write needing a new entry.
  std::filesystem::permissions(
      Folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string problem = WriteTickerFile(path, "<Root><Ticker/></Root>");
  // Restored before the checks, so the folder can be removed whatever they find.
  std::filesystem::permissions(Folder(), std::filesystem::perms::owner_all);
  // Root bypasses folder permissions, so the write would succeed there.
  if (::geteuid() != 0) {
    EXPECT_NE(problem, "");
    EXPECT_EQ(qv::testing::ReadWholeFile(path), "<Root/>");
  }
  // These two paths fail for root as well; a missing parent folder is not created.
  EXPECT_NE(WriteTickerFile("", "<Root/>"), "");
  EXPECT_NE(WriteTickerFile((Folder() / "missing" / kTickerFileName).string(), "<Root/>"), "");
}

}  // namespace
}  // namespace qv2
