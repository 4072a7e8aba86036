// The multiple-pane grid sizes: what the list takes and refuses, and the
// list in the template store.
#include "qv_orbisk/channels/multi_sel_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/wx/message_box.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/file_text.h"

namespace {

namespace fs = std::filesystem;
using qv::channels::MultiSelManager;
using Entries = std::vector<std::string>;

// Write() puts raw text where the manager's own template file belongs, so a test can stage a store
// that save() would not produce. Each test gets a fresh manager_, separate from the process-wide
// instance.
class MultiSelManagerTest : public qv::testing::TemplateHomeTest {
 protected:
  fs::path File() const { return KindFolder("MultiplePane") / "MultiplePane.xml"; }
  void Write(const std::string& text) {
    fs::create_directories(File().parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test loads it. Binary mode keeps the bytes as given.
    std::ofstream(File(), std::ios::binary) << text;
  }
  static bool PassesXmllint(const fs::path& file) {
    // Where xmllint is not installed the check counts as passed, so the tests do not depend on it.
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) return true;
    return std::system(("xmllint --noout '" + file.string() + "' 2>/dev/null").c_str()) == 0;
  }
  static std::vector<std::string> Texts(const kit::ScopedMessageBoxCapture& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Shown()) {
      EXPECT_EQ(box.caption, "Warning");
      texts.push_back(box.text);
    }
    return texts;
  }

  MultiSelManager manager_;
};

// The default lives in memory only: loading without a stored list must not create the file.
TEST_F(MultiSelManagerTest, FirstUseOffersTwoByTwoUntilSomethingIsStored) {
  manager_.load();
  EXPECT_EQ(manager_.copy_entries(), Entries{"2 x 2"});
  EXPECT_EQ(manager_.get_layout(0), std::make_pair(2, 2));
  EXPECT_FALSE(fs::exists(File()));
}

// The cases run in order against one list, so later ones depend on earlier ones: the second 3 x 4
// is refused because " 3 " by "4" was taken first. 10 x 10 sits exactly on the cap of 100, while
// 11 x 10 makes 110. The twenty-digit number would not fit a long long, yet it is refused as too
// large with its text intact.
TEST_F(MultiSelManagerTest, SizesTakenAndRefused) {
  struct Case {
    const char* rows;
    const char* columns;
    const char* refusal;  // null: taken
  };
  const char* kInvalid = "Invalid entry!";
  const char* kCap = "A grid holds at most 100 cells: 11 x 10 is too large.";
  const Case cases[] = {
      {" 3 ", "4", nullptr},  {"2", "2", nullptr},     {"\t10", "10 ", nullptr},
      {"3", "4", "Template already exists!"},            {"", "2", kInvalid},
      {"0", "2", kInvalid},   {"2", "0", kInvalid},     {"abc", "2", kInvalid},
      {"-3", "2", kInvalid},  {"00", "2", kInvalid},    {"2.5", "2", kInvalid},
      {"2", "+1", kInvalid},  {"07", "1", kInvalid},    {"1 2", "1", kInvalid},
      {"11", "10", kCap},
      {"99999999999999999999", "1",
       "A grid holds at most 100 cells: 99999999999999999999 x 1 is too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.rows + "' x '" + c.columns + "'");
    const Entries before = manager_.copy_entries();
    // A capture per case, so the boxes compared below belong to this case alone.
    kit::ScopedMessageBoxCapture boxes(0);
    const bool taken = manager_.add_layout(nullptr, c.rows, c.columns);
    EXPECT_EQ(taken, c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_EQ(Texts(boxes), Entries{c.refusal});
      EXPECT_EQ(manager_.copy_entries(), before);
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
    }
  }
  EXPECT_EQ(manager_.copy_entries(), (Entries{"3 x 4", "2 x 2", "10 x 10"}));
  EXPECT_EQ(manager_.get_layout(0), std::make_pair(3, 4));
  EXPECT_EQ(manager_.get_layout(2), std::make_pair(10, 10));
  EXPECT_EQ(manager_.get_layout(3), std::make_pair(-1, -1));
  EXPECT_EQ(manager_.get_layout(-1), std::make_pair(-1, -1));

  EXPECT_TRUE(manager_.remove_layout("2 x 2"));
  EXPECT_FALSE(manager_.remove_layout("2 x 2"));
  EXPECT_FALSE(manager_.remove_layout(""));
  EXPECT_EQ(manager_.copy_entries(), (Entries{"3 x 4", "10 x 10"}));
  // The last size moved up from position 2 to 1, which shows that the row and column texts were
  // removed together with the display text.
  EXPECT_EQ(manager_.get_layout(1), std::make_pair(10, 10));
  manager_.clear();
  EXPECT_TRUE(manager_.copy_entries().empty());
  EXPECT_EQ(manager_.get_layout(0), std::make_pair(-1, -1));
}

TEST_F(MultiSelManagerTest, TheCapFollowsItsSetting) {
  int cap = 6;
  // Lowers the cap through the settings: 2 x 3 fills the 6 cells exactly and is taken, 3 x 3 needs
  // 9 and is refused.
  Store().OpenSection("MultiplePane", false)->Exchange("MaxCells", cap);
  kit::ScopedMessageBoxCapture boxes(0);
  EXPECT_TRUE(manager_.add_layout(nullptr, "2", "3"));
  EXPECT_FALSE(manager_.add_layout(nullptr, "3", "3"));
  EXPECT_EQ(Texts(boxes), Entries{"A grid holds at most 6 cells: 3 x 3 is too large."});
}

TEST_F(MultiSelManagerTest, TheStoredListComesBackAndPassesXmllint) {
  kit::ScopedMessageBoxCapture boxes(0);
  ASSERT_TRUE(manager_.add_layout(nullptr, "3", "4"));
  ASSERT_TRUE(manager_.add_layout(nullptr, "1", "2"));
  ASSERT_TRUE(manager_.save());
  ASSERT_TRUE(fs::exists(File()));
  EXPECT_TRUE(PassesXmllint(File()));
  EXPECT_FALSE(WritableByOthers(File()));

  // A second manager starts empty, so what it lists after loading can only come from the store.
  MultiSelManager other;
  other.load();
  EXPECT_EQ(other.copy_entries(), (Entries{"3 x 4", "1 x 2"}));
  // An emptied list is stored as such: no default comes back.
  other.clear();
  ASSERT_TRUE(other.save());
  EXPECT_TRUE(PassesXmllint(File()));
  // manager_ still holds its two sizes here, so an empty result proves that loading replaces the
  // list.
  manager_.load();
  EXPECT_TRUE(manager_.copy_entries().empty());
  EXPECT_TRUE(boxes.Shown().empty());
}

// Of six stored entries two are taken, " 4 " in its trimmed form. The other four fail for
// different causes: no number, a duplicate, a size past the cap (50 x 50 is 2500 cells), and an
// item with no attributes, whose empty texts show as " x ".
TEST_F(MultiSelManagerTest, BadStoredEntriesAreLeftOutAndNamedOnce) {
  Write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Setting>"
      "<data row=\"2\" column=\"3\"/>"
      "<data row=\"abc\" column=\"2\"/>"
      "<data row=\"2\" column=\"3\"/>"
      "<data row=\"50\" column=\"50\"/>"
      "<data row=\" 4 \" column=\"1\"/>"
      "<data/>"
      "</Setting>\n");
  {
    kit::ScopedMessageBoxCapture boxes(0);
    manager_.load();
    EXPECT_EQ(manager_.copy_entries(), (Entries{"2 x 3", "4 x 1"}));
    EXPECT_EQ(Texts(boxes),
              Entries{"These stored grid sizes were left out:\n"
                      "\"abc x 2\": Invalid entry!\n"
                      "\"2 x 3\": Template already exists!\n"
                      "\"50 x 50\": A grid holds at most 100 cells: 50 x 50 is too large.\n"
                      "\" x \": Invalid entry!"});
  }
  // The store now holds what was taken: the next load is quiet.
  EXPECT_TRUE(PassesXmllint(File()));
  // The first capture ended with its block, so a box seen here would come from the second load.
  kit::ScopedMessageBoxCapture boxes(0);
  MultiSelManager other;
  other.load();
  EXPECT_EQ(other.copy_entries(), (Entries{"2 x 3", "4 x 1"}));
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MultiSelManagerTest, AnUnreadableStoreLeavesTheDefaultAndTheFile) {
  // Cut off in the middle of an element, so the file cannot be parsed at all, unlike the files
  // whose single entries are bad.
  const std::string broken = "<Setting><data><Count>1</Count><Item0>";
  Write(broken);
  kit::ScopedMessageBoxCapture boxes(0);
  manager_.load();
  EXPECT_EQ(manager_.copy_entries(), Entries{"2 x 2"});
  // The damaged store is kept aside whole, not written over.
  EXPECT_EQ(qv::testing::ReadAsideCopy(File()), broken);
  EXPECT_TRUE(boxes.Shown().empty());
  // Many bad entries: ten are named, the rest counted.
  std::string many = "<?xml version=\"1.0\"?>\n<Setting>";
  // Zero rows make all twelve entries invalid, whatever the column.
  for (int i = 0; i < 12; ++i) many += "<data row=\"0\" column=\"" + std::to_string(i) + "\"/>";
  Write(many + "</Setting>\n");
  manager_.load();
  // The file itself was readable, so the list ends up empty and the 2 x 2 default does not step
  // in.
  EXPECT_TRUE(manager_.copy_entries().empty());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The ten named entries have columns 0 to 9, so "0 x 9" is the last one, and 12 - 10 leaves 2 to
  // count.
  EXPECT_NE(boxes.Shown()[0].text.find("\"0 x 9\": Invalid entry!\n... and 2 more."),
            std::string::npos);
}

}  // namespace
