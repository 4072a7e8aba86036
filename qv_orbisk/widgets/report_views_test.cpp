/*
 * Drives the view functions against the template files and settings store that the fixture
 * provides, and checks both sides: what the list shows and what is left on disk or in the store.
 * The order of steps matters in the takeover tests, because building a list can itself delete the
 * old value. A second fixture repeats the listing and the clearing without a settings store.
 */
#include "qv_orbisk/widgets/report_views.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/file_text.h"

namespace widget {
namespace {

namespace fs = std::filesystem;
using qv::testing::TemplateSample;

constexpr const char* kGrid = "TimeSalesGrid";

class ReportViewsTest : public qv::testing::TemplateHomeTest {
 protected:
  // Builds a new list on every call, so it shows the current files and also triggers the removal
  // of an old value once "Default" exists.
  std::vector<std::string> Names() {
    TemplateList list(kGrid);
    GetTemplateGroup(kGrid, list);
    std::vector<std::string> names;
    for (const auto& item : list.items) names.push_back(item->GetName());
    return names;
  }
  // Samples differ only in their name, which is what the tests compare to tell which view was
  // loaded.
  static TemplateSample Sample(const std::string& name) {
    TemplateSample sample;
    sample.data.name = name;
    sample.data.count = 7;
    return sample;
  }
  // The old installation's view in the binary settings value.
  void PutLegacyView(const std::string& name) {
    TemplateSample sample = Sample(name);
    ASSERT_TRUE(CRegBinaryValueTemplateItem("x", kLegacyViewSection, LegacyViewEntry(kGrid),
                                            kViewPermissions)
                    .Save(&sample));
  }
  // Reads the value directly and not through GetTemplateGroup, which could delete the very value
  // being asked about.
  bool HasLegacyValue() {
    TemplateSample probe;
    return CRegBinaryValueTemplateItem("x", kLegacyViewSection, LegacyViewEntry(kGrid),
                                       kViewPermissions)
        .Load(&probe);
  }
};

TEST_F(ReportViewsTest, DefaultComesFirstAndCannotBeRenamed) {
  // With nothing saved yet the list still holds "Default", an item with no file behind it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default"}));

  TemplateList list(kGrid);
  GetTemplateGroup(kGrid, list);
  TemplateSample a = Sample("a");
  ASSERT_TRUE(list.items[0]->Save(&a));
  CTemplateGroupHelper helper(&list, "", get_template_extension());
  TemplateSample wide = Sample("wide");
  ASSERT_TRUE(helper.SaveAs(&wide, "Wide"));

  EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Wide"}));
  // Listed again so that the item under test comes from the existing file and has replaced the
  // enumerated one.
  TemplateList again(kGrid);
  GetTemplateGroup(kGrid, again);
  EXPECT_EQ(again.items[0]->GetPermissions(), kViewPermissions);
  EXPECT_FALSE(again.items[0]->Rename("Other"));
  EXPECT_TRUE(fs::exists(KindFolder(kGrid) / "Default.xml"));
  EXPECT_TRUE(fs::exists(KindFolder(kGrid) / "Wide.xml"));

  // The files are well-formed XML for an outside reader.
  if (std::system("xmllint --version >/dev/null 2>&1") == 0) {
    // With --noout the tool prints no document and reports a malformed file by a nonzero exit
    // code. The check is skipped where the tool is not installed.
    for (const char* file : {"Default.xml", "Wide.xml"}) {
      const std::string command =
          "xmllint --noout '" + (KindFolder(kGrid) / file).string() + "' 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << file;
    }
  }
}

TEST_F(ReportViewsTest, LoadTemplateViewTriesTheViewAndFallsBack) {
  {
    TemplateList list(kGrid);
    GetTemplateGroup(kGrid, list);
    TemplateSample wide = Sample("wide");
    ASSERT_TRUE(CTemplateGroupHelper(&list, "", get_template_extension()).SaveAs(&wide, "Wide"));
  }
  // Two elements are opened and not closed, so the file is listed by its name but cannot be read.
  qv::testing::WriteWholeFile(KindFolder(kGrid) / "Broken.xml", "<Setting><Name>");
  const std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 3u);
  // The order of the views after "Default" is not assumed. They hold positions 1 and 2, which add
  // up to 3, so if "Broken" is at 1 then "Wide" is at 3 - 1 = 2, and the other way round.
  const std::size_t broken = names[1] == "Broken" ? 1 : 2;
  const std::size_t wide = 3 - broken;

  struct Case {
    const char* what;
    std::size_t view;
    bool with_fallback;
    bool loaded;
    bool fell_back;
  } cases[] = {
      {"a saved view", wide, true, true, false},
      {"Default without a file", 0, true, false, true},
      {"an unreadable file", broken, true, false, true},
      {"past the end, with fallback", 3, true, false, true},
      {"past the end, without", 99, false, false, false},
  };
  for (const Case& c : cases) {
    TemplateSample target = Sample("untouched");
    bool fell_back = false;
    const std::function<void()> fallback = [&] { fell_back = true; };
    // The nullptr becomes an empty function, which LoadTemplateView tests for before calling.
    // Index 3 is the first one past the three views.
    EXPECT_EQ(LoadTemplateView(kGrid, c.view, target, c.with_fallback ? fallback : nullptr),
              c.loaded)
        << c.what;
    EXPECT_EQ(fell_back, c.fell_back) << c.what;
    // The name still being "untouched" shows that a failed load did not reach the target.
    EXPECT_EQ(target.data.name, c.loaded ? "wide" : "untouched") << c.what;
  }
}

TEST_F(ReportViewsTest, OldDefaultViewIsTakenOverOnce) {
  PutLegacyView("old");
  {
    TemplateList list(kGrid);
    GetTemplateGroup(kGrid, list);
    ASSERT_EQ(list.items.size(), 1u);
    // The item's type tells whether the list chose the old value or a plain file as the source of
    // "Default".
    EXPECT_NE(dynamic_cast<CMigrateRegistryBinary2FileItem*>(list.items[0].get()), nullptr);
    EXPECT_FALSE(list.items[0]->Rename("Other"));
  }
  TemplateSample target = Sample("x");
  ASSERT_TRUE(LoadTemplateView(kGrid, 0, target));
  EXPECT_EQ(target.data.name, "old");
  // Loading alone does not convert the view; a file appears only on a save.
  EXPECT_FALSE(fs::exists(KindFolder(kGrid) / "Default.xml"));

  // "Save as Default" writes the file; the next listing drops the old value.
  {
    TemplateList list(kGrid);
    GetTemplateGroup(kGrid, list);
    TemplateSample current = Sample("new");
    // This is still the migrating item, so the save goes to the file and the old value stays for
    // the moment.
    ASSERT_TRUE(list.items[0]->Save(&current));
  }
  EXPECT_TRUE(fs::exists(KindFolder(kGrid) / "Default.xml"));
  EXPECT_TRUE(HasLegacyValue());
  // This listing is the step that removes the value, so the checks before and after it must keep
  // their places.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default"}));
  EXPECT_FALSE(HasLegacyValue());
  ASSERT_TRUE(LoadTemplateView(kGrid, 0, target));
  EXPECT_EQ(target.data.name, "new");
}

TEST_F(ReportViewsTest, DeletingTheMigratingDefaultRemovesValueAndFile) {
  PutLegacyView("old");
  TemplateList list(kGrid);
  GetTemplateGroup(kGrid, list);
  TemplateSample current = Sample("new");
  ASSERT_TRUE(list.items[0]->Save(&current));
  // The item was built before the file existed and now has both a value and a file to delete.
  EXPECT_TRUE(list.items[0]->Delete());
  EXPECT_FALSE(HasLegacyValue());
  EXPECT_FALSE(fs::exists(KindFolder(kGrid) / "Default.xml"));
}

TEST_F(ReportViewsTest, ClearingDefaultViewsKeepsTheOtherViewsAndSettings) {
  constexpr const char* kOtherGrid = "AlertGrid";
  // Both grids get a "Default" to lose and a "Wide" to keep.
  for (const char* grid : {kGrid, kOtherGrid}) {
    TemplateList list(grid);
    GetTemplateGroup(grid, list);
    TemplateSample current = Sample(grid);
    ASSERT_TRUE(list.items[0]->Save(&current));
    ASSERT_TRUE(CTemplateGroupHelper(&list, "", get_template_extension()).SaveAs(&current, "Wide"));
  }
  PutLegacyView("old");
  {
    // An unrelated section, to show that the clearing removes just the section of old views and
    // not the whole store.
    auto px = Store().OpenSection("Connection", false);
    std::string host = "quotes.example";
    px->Exchange("Host", host);
  }
  ASSERT_TRUE(Store().Flush());

  // "NeverSaved" has no files at all and must not turn the result to false.
  EXPECT_TRUE(ClearDefaultViews({kGrid, kOtherGrid, "NeverSaved"}));
  for (const char* grid : {kGrid, kOtherGrid}) {
    EXPECT_FALSE(fs::exists(KindFolder(grid) / "Default.xml")) << grid;
    EXPECT_TRUE(fs::exists(KindFolder(grid) / "Wide.xml")) << grid;
  }
  EXPECT_FALSE(HasLegacyValue());
  auto px = Store().OpenSection("Connection", true);
  std::string host;
  px->Exchange("Host", host);
  EXPECT_EQ(host, "quotes.example");
  // The default view loads from nothing now: the grid takes its own columns.
  TemplateSample target = Sample("untouched");
  EXPECT_FALSE(LoadTemplateView(kGrid, 0, target));
  // A second clearing finds nothing to remove and is no failure.
  EXPECT_TRUE(ClearDefaultViews({kGrid}));
}

class ReportViewsNoStoreTest : public qv::testing::TempHomeTest {};

TEST_F(ReportViewsNoStoreTest, ClearingDefaultViewsWithoutASettingsStoreFails) {
  // No file is involved; the false comes from the settings section that cannot be removed.
  EXPECT_FALSE(ClearDefaultViews({kGrid}));
}

TEST_F(ReportViewsNoStoreTest, NoSettingsStoreMeansNoMigration) {
  // Without a settings store the list still starts with Default.
  TemplateList list(kGrid);
  // HasLegacyView takes a missing store as no old view, so the list falls through to the plain
  // file item.
  EXPECT_NO_THROW(GetTemplateGroup(kGrid, list));
  ASSERT_FALSE(list.items.empty());
  EXPECT_EQ(list.items[0]->GetName(), "Default");
}

}  // namespace
}  // namespace widget
