/*
 * Tests the scanner's templates on real files in the home folder the base fixture provides. Save
 * writes a template through its own ScannerTemplates, and each test then builds a new one, because
 * the list is read in the constructor and shows the files present at that moment. The tests follow
 * a template through the menu, loading, a damaged file, export and import, and check file counts,
 * contents and modes.
 */
#include "qv_orbisk/scanner/scanner_templates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "qv_orbisk/scanner/filter_conditions.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class ScannerTemplatesTest : public qv::testing::TemplateHomeTest {
 protected:
  // A scan with "Last Done Price" from `low`, switched on.
  static std::shared_ptr<CCompositeFilter> Scan(double low) {
    auto tree = BuildDefaultFilter();
    auto price = std::dynamic_pointer_cast<CRangeFilter>((*tree)[1]);
    price->GetLowerBound().SetValue(low);
    price->SetActive(true);
    return tree;
  }
  void Save(const std::string& name, double low) {
    ScannerTemplates templates;
    auto adapter = FilterTreeAdapter(Scan(low));
    ASSERT_TRUE(templates.Helper().SaveAs(&adapter, name)) << name;
  }
  fs::path Folder(const std::string& name) {
    const fs::path path = Home() / name;
    fs::create_directories(path);
    return path;
  }
  static int Files(const fs::path& folder) {
    int count = 0;
    // The bool adds 1 for a regular file and 0 for anything else, such as a folder.
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file();
    return count;
  }
  static mode_t Mode(const fs::path& path) {
    struct stat info {};
    // The mask drops the file type bits and keeps the permissions. A failed stat gives 0, which
    // would pass the mode checks, so the import test first asserts that the file exists.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
  }
};

TEST_F(ScannerTemplatesTest, MenuEntriesNoneAndThree) {
  EXPECT_EQ(ScannerTemplates().Count(), 0);
  EXPECT_TRUE(TemplateMenuEntries(ScannerTemplates()).empty());
  Save("Alpha", 1);
  Save("Beta", 2);
  Save("Gamma", 3);
  ScannerTemplates templates;
  const auto entries = TemplateMenuEntries(templates);
  ASSERT_EQ(entries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].command, 9837 + i);
    const auto item = templates.ItemOfCommand(entries[i].command);
    ASSERT_TRUE(item);
    EXPECT_EQ(entries[i].caption, "&" + std::to_string(i + 1) + " " + item->GetName());
  }
  // Three templates take commands 9837 to 9839, so 9840 is one past the last, and 9836 lies just
  // below the first.
  EXPECT_FALSE(templates.ItemOfCommand(9840));
  EXPECT_FALSE(templates.ItemOfCommand(9836));
}

TEST_F(ScannerTemplatesTest, SaveThenLoadRestoresTheScan) {
  Save("Cheap", 0.25);
  ScannerTemplates templates;
  ASSERT_EQ(templates.Count(), 1);
  auto tree = BuildDefaultFilter();
  // The address is remembered because loading must refill this same object and not put another in
  // its place.
  const CCompositeFilter* const object = tree.get();
  auto adapter = FilterTreeAdapter(tree);
  ASSERT_TRUE(templates.List().items[0]->Load(&adapter));
  EXPECT_EQ(tree.get(), object);  // the view keeps its own tree
  EXPECT_TRUE((*tree)[1]->IsActive());
  // The tree began as the defaults, with no active condition, so an equal expression can come only
  // from the template.
  EXPECT_TRUE(qv::same_expr(tree->CreateExpr(), Scan(0.25)->CreateExpr()));
}

TEST_F(ScannerTemplatesTest, DamagedTemplateLoadsTheDefaults) {
  Save("Broken", 1);
  ScannerTemplates templates;
  const auto* file = dynamic_cast<CFileTemplateItem*>(templates.List().items[0].get());
  ASSERT_TRUE(file);
  // A well-formed document whose conditions the program cannot read.
  std::string body;
  // The tags opened here are closed by the next loop, which makes composites nested 100 deep and
  // not 100 side by side.
  for (int i = 0; i < 100; ++i) body += "<Filter><FilterType>class CCompositeFilter</FilterType>";
  for (int i = 0; i < 100; ++i) body += "</Filter>";
  std::ofstream(file->GetFilePath(file->GetName())) << "<Setting>" << body << "</Setting>";
  // This tree starts with an active condition, so its being invalid after the load shows that the
  // defaults replaced its children.
  auto tree = Scan(9);
  auto adapter = FilterTreeAdapter(tree);
  templates.List().items[0]->Load(&adapter);
  EXPECT_EQ(tree->size(), 10u);
  EXPECT_FALSE(tree->IsValid());
}

TEST_F(ScannerTemplatesTest, ExportTwiceAndCancelledPicker) {
  Save("Alpha", 1);
  Save("Beta", 2);
  ScannerTemplates templates;
  const fs::path out = Folder("out");
  EXPECT_EQ(ExportScannerTemplates(templates, out.string()), 2);
  // Both files are already in the folder from the first export, so nothing is copied.
  EXPECT_EQ(ExportScannerTemplates(templates, out.string()), 0);
  EXPECT_EQ(Files(out), 2);
  EXPECT_EQ(ExportScannerTemplates(templates, ""), 0);
  EXPECT_EQ(ImportScannerTemplates(templates, ""), 0);
  // The count comes from a new enumeration, so a file wrongly added by the import with an empty
  // folder would show.
  EXPECT_EQ(ScannerTemplates().Count(), 2);
}

TEST_F(ScannerTemplatesTest, ImportKeepsExistingAndSafeModes) {
  Save("Alpha", 1);
  ScannerTemplates templates;
  const auto* alpha = dynamic_cast<CFileTemplateItem*>(templates.List().items[0].get());
  const fs::path alpha_path = alpha->GetFilePath("Alpha");
  // The template's text is read before the import, to be compared byte for byte afterwards.
  const std::string kept = [&] {
    std::ifstream in(alpha_path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  const fs::path in = Folder("in");
  // The mode is set by chmod because the one a new file gets from the stream depends on the
  // process's umask.
  const auto put = [&](const std::string& name, mode_t mode) {
    std::ofstream(in / name) << "<Setting/>";
    ::chmod((in / name).c_str(), mode);
  };
  // Its content differs from the saved template's, so overwriting would change the text compared
  // below.
  put(fs::path(alpha_path).filename().string(), 0666);  // a clash
  put("Beta.xml", 0777);
  put(".Hidden.xml", 0644);
  put("notes.txt", 0644);
  // A folder with a matching extension shows that the entry's type is checked and not just its
  // name.
  fs::create_directories(in / "Folder.xml");

  // Of the five entries one clashes, one is hidden, one has another extension and one is a folder,
  // which leaves Beta.xml.
  EXPECT_EQ(ImportScannerTemplates(templates, in.string()), 1);
  std::ifstream again(alpha_path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), kept);
  const fs::path beta = fs::path(templates.KindFolder()) / "Beta.xml";
  ASSERT_TRUE(fs::exists(beta));
  // The mask 077 & ~044 is 033, the write and execute bits of group and others. A mode of 0644
  // gives 0 here, while 0777 would give 033.
  EXPECT_EQ(Mode(beta) & 077 & ~044, 0u) << std::oct << Mode(beta);
  EXPECT_EQ(Mode(beta) & 0111, 0u);
  ScannerTemplates listed;
  EXPECT_EQ(listed.Count(), 2);
}

}  // namespace
