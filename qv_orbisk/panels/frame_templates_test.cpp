// Frame templates in the template store: saving, applying, and copying the
// stock-frame templates to and from a folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/wx/message_box.h"
#include "qv_orbisk/panels/recording_frames.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/file_text.h"

namespace {

namespace fs = std::filesystem;
using namespace frames_test;

// Import compares the copied file with this text as a whole, so even the last newline counts. Its
// root element is Setting; the import test gives a refused file the root Layout instead.
constexpr const char* kTemplateText =
    "<?xml version=\"1.0\" "
    "encoding=\"UTF-8\"?>\n<Setting><ShowConfigBar>0</ShowConfigBar></Setting>\n";

// Gives each test a stock frame showing D05.SG and a folder picker it can script. Save writes real
// template files under Kind(), so the tests can read, remove or compare them directly.
class FrameTemplates : public qv::testing::TemplateHomeTest {
 protected:
  // The observer is used without a null check, so the frame has to be created first. A fatal
  // failure here also keeps gtest from running the test body.
  void SetUp() override {
    TemplateHomeTest::SetUp();
    ASSERT_TRUE(frame_.create());
    frame_.GetCaptionObserver()->attach_code("D05.SG");
  }
  // The picker is static and would outlive the test, so it is reset before the next test can call
  // it.
  void TearDown() override {
    GeneralStockFrame::SetFolderPicker({});
    TemplateHomeTest::TearDown();
  }
  // The folder the picker answers with, made empty.
  fs::path Picked(const std::string& name) {
    const fs::path folder = Home() / name;
    fs::create_directories(folder);
    // The folder is captured by value because the command calls the picker after this function has
    // returned.
    GeneralStockFrame::SetFolderPicker([folder](const std::string&) { return folder.string(); });
    return folder;
  }
  // The list and the helper end with this call, while the tests go on using the returned item.
  std::shared_ptr<CTemplateItem> Save(const std::string& name) {
    TemplateList list(GeneralStockFrame::kKind);
    CTemplateGroupHelper helper(&list, "", get_template_extension());
    return helper.SaveAs(&frame_, name);
  }
  fs::path Kind() const { return KindFolder(GeneralStockFrame::kKind); }
  // Binary mode keeps newlines as given, and the temporary stream closes at the end of the
  // statement, so the file is complete when the next step reads it.
  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Where xmllint cannot be run the check counts as passed, so the tests do not depend on it being
  // installed.
  static bool PassesXmllint(const fs::path& file) {
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) return true;
    return std::system(("xmllint --noout '" + file.string() + "' 2>/dev/null").c_str()) == 0;
  }

  // Declared before the frame so that it is built first and destroyed last.
  RecordingFactory factory_;
  TestFrame<CStockFrame> frame_;
};

TEST_F(FrameTemplates, ASavedTemplateAppliedKeepsTheCodeAndLeavesTheBarHidden) {
  // The bar is shown at the time of saving, so finding it hidden at the end is the effect of
  // applying the template.
  frame_.ShowPaneletsBar(true);
  auto item = Save("Quotes");
  ASSERT_TRUE(item);
  EXPECT_TRUE(PassesXmllint(Kind() / "Quotes.xml"));
  // Both changes come after the save: applying must take panel 12 away again but leave the newer
  // code, O39.SG, in place.
  ASSERT_TRUE(frame_.AddPanelet(12, 0, 3));
  frame_.GetCaptionObserver()->attach_code("O39.SG");

  TemplateList list(GeneralStockFrame::kKind);
  frame_.GetTemplateGroup(list);
  ASSERT_EQ(list.items.size(), 1u);
  const CaptionMenu menu = InteractiveFrame::TemplateMenu(list);
  EXPECT_EQ(menu.entries.back(), (CaptionMenu::Entry{8375, "&1 Quotes"}));
  // Scripts the menu answer with the id of the entry just checked, so OnTemplateMenu applies
  // Quotes.
  frame_.menu_choice = 8375;
  kit::ScopedMessageBoxCapture boxes(0);
  frame_.OnTemplateMenu();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(frame_.FindPaneletByType(12));
  EXPECT_EQ(frame_.size(), 5u);
  EXPECT_EQ(frame_.GetCaptionObserver()->code(), "O39.SG");
  EXPECT_FALSE(frame_.IsPaneletsBarVisible());
}

TEST_F(FrameTemplates, ATemplateThatDoesNotLoadLeavesTheFrameAsItWas) {
  // One refused before the frame sees it (no such file), one that breaks
  // while the panels are made (a panel the factory throws for).
  auto missing = Save("Gone");
  ASSERT_TRUE(missing);
  // The item stays in memory while its file is gone, so the failure comes only when the template
  // is applied.
  fs::remove(Kind() / "Gone.xml");
  ASSERT_TRUE(frame_.AddPanelet(12, 0, 3));
  // Order matters here: panel 12 must be in the frame when Broken is saved, gone before it is
  // applied, and refused by the factory only after AddPanelet has made it once.
  auto broken = Save("Broken");
  ASSERT_TRUE(broken);
  ASSERT_TRUE(frame_.RemovePanelet(12));
  factory_.throwing = {12};
  for (const auto& item : {missing, broken}) {
    SCOPED_TRACE(item->GetName());
    // A fresh capture for each item, so that each failure has to show exactly one box of its own.
    kit::ScopedMessageBoxCapture boxes(0);
    EXPECT_FALSE(frame_.ApplyTemplate(*item));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
    EXPECT_NE(boxes.Shown()[0].text.find(item->GetName()), std::string::npos);
    std::vector<int> types;
    for (const PaneletPtr& p : frame_.panelets()) types.push_back(p->get_type());
    // Five panels is the count without panel 12, so a load that broke off halfway must not leave
    // fewer or more.
    EXPECT_EQ(types.size(), 5u);
    ASSERT_TRUE(frame_.GetCaptionObserver());
    EXPECT_EQ(frame_.GetCaptionObserver()->code(), "D05.SG");
  }
}

TEST_F(FrameTemplates, ExportCopiesEachTemplateAndNamesTheClashes) {
  ASSERT_TRUE(Save("One"));
  ASSERT_TRUE(Save("Two"));
  const fs::path out = Picked("out");
  // Text that no saved template would hold: finding it unchanged after the export shows that the
  // clash was not overwritten.
  Write(out / "Two.xml", "mine");
  kit::ScopedMessageBoxCapture boxes(0);
  GeneralStockFrame::ExportTemplates();
  EXPECT_EQ(qv::testing::ReadWholeFile(out / "One.xml"),
            qv::testing::ReadWholeFile(Kind() / "One.xml"));
  EXPECT_TRUE(PassesXmllint(out / "One.xml"));
  EXPECT_EQ(qv::testing::ReadWholeFile(out / "Two.xml"), "mine");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Warning");
  EXPECT_NE(boxes.Shown()[0].text.find("Two.xml: a file of that name is already there"),
            std::string::npos)
      << boxes.Shown()[0].text;
  EXPECT_EQ(boxes.Shown()[0].text.find("One.xml"), std::string::npos);
}

TEST_F(FrameTemplates, ImportTakesOnlyNewTemplatesAndNamesEachFileLeftOut) {
  ASSERT_TRUE(Save("Taken"));
  // Read before the import, to show afterwards that the existing template kept its own content.
  const std::string taken = qv::testing::ReadWholeFile(Kind() / "Taken.xml");
  const fs::path in = Picked("in");
  // A folder whose name ends in .xml, so the extension alone cannot decide what is imported.
  fs::create_directories(in / "Sub.xml");
  // This file and the next two hold valid template text, so only their names can be the reason
  // they are left out. Other.xml is well formed with the wrong root, and Torn.xml breaks off
  // inside a tag.
  Write(in / ".Hidden.xml", kTemplateText);
  Write(in / "notes.txt", kTemplateText);
  Write(in / "Taken.xml", kTemplateText);
  Write(in / "Other.xml", "<?xml version=\"1.0\"?><Layout/>");
  Write(in / "Torn.xml", "<Setting><Pane");
  Write(in / "New.xml", kTemplateText);
  kit::ScopedMessageBoxCapture boxes(0);
  GeneralStockFrame::ImportTemplates();

  EXPECT_EQ(qv::testing::ReadWholeFile(Kind() / "New.xml"), kTemplateText);
  EXPECT_TRUE(PassesXmllint(Kind() / "New.xml"));
  EXPECT_FALSE(WritableByOthers(Kind() / "New.xml"));
  EXPECT_EQ(qv::testing::ReadWholeFile(Kind() / "Taken.xml"), taken);
  for (const char* gone : {"Sub.xml", ".Hidden.xml", "notes.txt", "Other.xml", "Torn.xml"})
    EXPECT_FALSE(fs::exists(Kind() / gone)) << gone;
  // One box lists the six files left out, rather than one box for each.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string& text = boxes.Shown()[0].text;
  for (const char* line :
       {"Sub.xml: a folder", ".Hidden.xml: a hidden or temporary file",
        "notes.txt: not an XML file", "Taken.xml: a template of that name exists",
        "Other.xml: not a template", "Torn.xml: not a template"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("New.xml"), std::string::npos);

  TemplateList list(GeneralStockFrame::kKind);
  frame_.GetTemplateGroup(list);
  // Taken and New: the refused files add nothing to the list.
  EXPECT_EQ(list.items.size(), 2u);
}

TEST_F(FrameTemplates, ACancelledPickerEndsTheCommand) {
  ASSERT_TRUE(Save("One"));
  // An empty answer stands for a cancelled picker.
  GeneralStockFrame::SetFolderPicker([](const std::string&) { return std::string(); });
  kit::ScopedMessageBoxCapture boxes(0);
  GeneralStockFrame::ExportTemplates();
  GeneralStockFrame::ImportTemplates();
  EXPECT_TRUE(boxes.Shown().empty());
  // An empty folder joined with a file name gives a relative path, so an export that went on
  // regardless would write into the current directory.
  EXPECT_FALSE(fs::exists(fs::current_path() / "One.xml"));
}

}  // namespace
