/*
 * Checks the layout files and templates with a small two-value object in place of the real main
 * window. The tests work in a temporary home folder and look at the results from outside: bytes,
 * permission bits, the number of files left and the verdict of xmllint. Sample can be told to
 * throw between its two values, which shows what a failed load leaves behind. The folder option is
 * shared by the whole process, so the fixture resets it after each test.
 */
#include "qv_orbisk/shell/ui/layout_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. A failed stat
// gives 0, which cannot pass for 0600.
unsigned ModeOf(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool WellFormedToXmllint(const fs::path& path) {
  // True only if xmllint ran and accepted the file; where the tool is not installed the shell's
  // exit code is not 0, and the check fails.
  return std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str()) == 0;
}

// A layout of two values, or one whose loading fails half way.
struct Sample : SerializableUI {
  std::string name = "morning";
  int panes = 3;
  bool throw_on_load = false;
  void DoPropExchange(kit::PropExchange& px, int) override {
    auto section = px.GetSection("PaneSetting");
    section->Exchange("Name", name, "");
    // Placed between the two values on purpose: at this point the name is loaded and the pane
    // count is not.
    if (px.IsLoading() && throw_on_load) throw std::runtime_error("Incompatible Layout File");
    section->Exchange("Panes", panes, 0);
  }
};

class LayoutFilesTest : public qv::testing::TempHomeTest {
 protected:
  void TearDown() override {
    // One test switches the option off; left so, later tests would use the shared data folder.
    OptionManagerImpl::instance().SetEnableAppDataFolder(1);
    TempHomeTest::TearDown();
  }
  fs::path Path(const std::string& name) const { return Home() / name; }
};

TEST_F(LayoutFilesTest, FilesAreNamedBySlotInTheFolderTheOptionChooses) {
  // 330 lies just below the first slot and stands for a number that is no slot.
  const std::pair<int, const char*> names[] = {{kBackupLayoutSlot, "Default.bak.qvl"},
                                               {kDefaultLayoutSlot, "Default.qvl"},
                                               {kFirstLayoutSlot, "1.qvl"},
                                               {kSecondLayoutSlot, "2.qvl"},
                                               {330, "Unknown.qvl"}};
  for (const auto& [slot, name] : names) EXPECT_EQ(GetLayoutFileName(slot), name) << slot;

  auto& options = OptionManagerImpl::instance();
  options.SetEnableAppDataFolder(1);
  EXPECT_EQ(GetLayoutFilePath(kDefaultLayoutSlot), get_user_state_folder() + "Default.qvl");
  options.SetEnableAppDataFolder(0);
  EXPECT_EQ(GetLayoutFilePath(kDefaultLayoutSlot), get_common_data_folder() + "Default.qvl");
  // If both folders were the same, the two path checks above would prove nothing about the option.
  EXPECT_NE(get_user_state_folder(), get_common_data_folder());
}

TEST_F(LayoutFilesTest, SavedFilesAreOwnerOnlyWellFormedAndReadBack) {
  Sample saved;
  // Markup characters, so the test fails if the text is written without escaping.
  saved.name = "A & <B>";
  saved.panes = 4;
  // Also over a file everybody could write: the new one is the user's own.
  const fs::path path = Path("Default.qvl");
  qv::testing::WriteWholeFile(path, "old");
  ::chmod(path.c_str(), 0666);
  ASSERT_EQ(SaveLayoutFile(saved, path.string()), "");
  // Overwriting in place would have kept 0666; 0600 shows that the file was replaced.
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_TRUE(WellFormedToXmllint(path)) << qv::testing::ReadWholeFile(path);
  // Counts the entries of the home folder: one means that only Default.qvl is there.
  EXPECT_EQ(std::distance(fs::directory_iterator(Home()), fs::directory_iterator()), 1)
      << "a temporary file was left";
  const std::string text = qv::testing::ReadWholeFile(path);
  EXPECT_NE(text.find("<Settings"), std::string::npos) << text;

  // Starts with "morning" and 3, which differ from the saved values, so a match can only come from
  // the file.
  Sample loaded;
  ASSERT_TRUE(ReadLayoutFile(loaded, path.string()));
  EXPECT_EQ(loaded.name, "A & <B>");
  EXPECT_EQ(loaded.panes, 4);

  // The backup copy is the same bytes, owner-only too.
  const fs::path backup = Path("Default.bak.qvl");
  ASSERT_EQ(CopyLayoutFile(path.string(), backup.string()), "");
  EXPECT_EQ(qv::testing::ReadWholeFile(backup), text);
  EXPECT_EQ(ModeOf(backup), 0600u);
  EXPECT_EQ(LayoutFileSize(backup.string()), text.size());
  // A copy that fails must leave the earlier backup alone, as the next line checks.
  EXPECT_NE(CopyLayoutFile(Path("missing.qvl").string(), backup.string()), "");
  EXPECT_EQ(qv::testing::ReadWholeFile(backup), text);

  // A folder that is not there: reported, nothing made.
  EXPECT_NE(SaveLayoutFile(saved, Path("no/such/folder/x.qvl").string()), "");
}

TEST_F(LayoutFilesTest, FilesThatAreNoLayoutAreRefusedAndAFailedApplyIsFalse) {
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"empty", ""},
      {"not xml", "layout of my screen"},
      {"cut", "<Settings Ver=\"6\"><PaneSetting Name=\"x\">"},
      {"other root", "<Setting Ver=\"6\"><PaneSetting Name=\"x\"/></Setting>"},
  };
  for (const auto& c : cases) {
    Sample target;
    const fs::path path = Path(std::string(c.name) + ".qvl");
    qv::testing::WriteWholeFile(path, c.content);
    EXPECT_FALSE(ReadLayoutFile(target, path.string())) << c.name;
    // The cut file and the one with the other root both carry a Name of "x"; "morning" shows that
    // they were refused before any value was applied.
    EXPECT_EQ(target.name, "morning") << c.name;
  }
  Sample target;
  EXPECT_FALSE(ReadLayoutFile(target, Path("missing.qvl").string()));

  // An exchange that throws: false, and what it applied stays.
  const fs::path path = Path("good.qvl");
  qv::testing::WriteWholeFile(path, "<Settings><PaneSetting Name=\"night\" Panes=\"7\"/></Settings>");
  target.throw_on_load = true;
  EXPECT_FALSE(ReadLayoutFile(target, path.string()));
  // The file says "night" and 7. The name was applied before the throw and stays, while the pane
  // count keeps its initial 3.
  EXPECT_EQ(target.name, "night");
  EXPECT_EQ(target.panes, 3);
}

TEST_F(LayoutFilesTest, TheWriteProbeMakesAnEmptyOwnerOnlyFileAndKeepsAnExistingOne) {
  const fs::path fresh = Path("Default.qvl");
  ASSERT_TRUE(CanWriteLayoutFile(fresh.string()));
  EXPECT_EQ(LayoutFileSize(fresh.string()), 0u);
  EXPECT_EQ(ModeOf(fresh), 0600u);

  qv::testing::WriteWholeFile(fresh, "<Settings/>");
  // Probing a file with content must succeed without cutting it to nothing.
  EXPECT_TRUE(CanWriteLayoutFile(fresh.string()));
  EXPECT_EQ(qv::testing::ReadWholeFile(fresh), "<Settings/>");

  EXPECT_FALSE(CanWriteLayoutFile(""));
  // A folder exists but cannot be opened for writing, and in the next case the parent folder is
  // missing, which the probe does not make.
  EXPECT_FALSE(CanWriteLayoutFile(Home().string()));  // a folder
  EXPECT_FALSE(CanWriteLayoutFile(Path("no/such/Default.qvl").string()));
  EXPECT_EQ(LayoutFileSize(Path("missing.qvl").string()), 0u);
}

TEST_F(LayoutFilesTest, LayoutTemplatesAreSavedReplacedAndListedInOrder) {
  EXPECT_TRUE(LayoutTemplates().empty());
  Sample morning;
  // Saved before "Evening", so the order checked below comes from sorting by name and not from the
  // order of saving.
  ASSERT_TRUE(SaveLayoutTemplate(morning, "Morning"));
  Sample evening;
  evening.name = "evening";
  ASSERT_TRUE(SaveLayoutTemplate(evening, "Evening"));
  evening.panes = 5;
  ASSERT_TRUE(SaveLayoutTemplate(evening, "Evening"));  // replaced, not added

  auto items = LayoutTemplates();
  // Three saves, two templates: the second "Evening" took the place of the first.
  ASSERT_EQ(items.size(), 2u);
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Evening", "Morning"}));

  Sample loaded;
  ASSERT_TRUE(LoadLayoutTemplate(*items[0], loaded));
  EXPECT_EQ(loaded.name, "evening");
  // 5 is from the second save; the first one stored 3.
  EXPECT_EQ(loaded.panes, 5);
  // A template whose exchange throws loads as false; nothing escapes.
  loaded.throw_on_load = true;
  // items[1] is "Morning", a sound template, so false here comes from the exchange that throws.
  EXPECT_FALSE(LoadLayoutTemplate(*items[1], loaded));
}

}  // namespace
