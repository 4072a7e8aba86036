// Script file export into a temporary folder: the entry checks, the ".fml"
// rule, the replace question, a failed save, and the file read back as a
// script file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_export.h"
#include "testing/file_text.h"
#include "testing/temp_folder.h"

namespace {

// Each pair is an entered name and the name written. The search covers the whole name, so
// "macd.fml.bak" and "a.fmlx" stay as they are, while "a.fm" holds no ".fml" and becomes
// "a.fm.fml".
TEST(FmlFileName, AddsTheExtensionUnlessTheNameHoldsIt) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"macd", "macd.fml"},
      {"macd.fml", "macd.fml"},
      {"macd.FML", "macd.FML.fml"},  // the test counts the letter case
      {"macd.fml.bak", "macd.fml.bak"},
      {"a.fmlx", "a.fmlx"},
      {".fml", ".fml"},
      {"a.fm", "a.fm.fml"},
  };
  for (const auto& [entered, written] : cases)
    EXPECT_EQ(fml_file_name(entered), written) << entered;
}

// The sample holds characters that XML treats specially: "&" in the full name, and tags and "]]>"
// in the description. The round trip below therefore also checks that they survive writing and
// reading.
FormulaDefinition definition() {
  FormulaDefinition d;
  d.name = "MYMACD";
  d.fullName = "My MACD & signal";
  d.description = "<p>fast ]]> slow</p>";
  d.code = "DIF : EMA(C, FAST) - EMA(C, 26);";
  FormulaParam fast("FAST", FormulaParam::kInteger);
  fast.defaultValue = 12;
  fast.minimum = 2;
  fast.maximum = 100;
  d.params = {fast};
  d.isMainView = true;
  d.isEnabled = true;  // exported hidden all the same
  return d;
}

// Export hands over a callback that records each question and returns the current answer. Since
// answer is read when the question is asked, a test can change it between two exports. An empty
// questions list shows that the callback was not called.
class ScriptExportTest : public qv::testing::TempFolderTest {
 protected:
  ScriptExportResult Export(const std::string& name, const std::string& location) {
    return export_script_file(definition(), name, location, [this](const std::string& question) {
      questions.push_back(question);
      return answer;
    });
  }
  std::vector<std::string> questions;
  bool answer = true;
};

TEST_F(ScriptExportTest, EntriesAreCheckedBeforeAnythingIsWritten) {
  struct Case {
    std::string name;
    std::string location;
    ScriptExportResult::Outcome outcome;
    const char* caption;
    const char* message;
  };
  const std::string folder = Folder().string();
  // The last case passes the path of an ordinary file as the location: it exists, but it is not a
  // folder, so it ends like the missing one.
  const std::vector<Case> cases{
      {"", folder, ScriptExportResult::kEmptyEntry, "Invalid Input Data",
       "File name and file location cannot be empty."},
      {"a", "", ScriptExportResult::kEmptyEntry, "Invalid Input Data",
       "File name and file location cannot be empty."},
      {"a", folder + "/missing", ScriptExportResult::kNoSuchFolder, "Invalid File Location",
       "File location cannot be found."},
      {"a", WriteFile("plain", "x"), ScriptExportResult::kNoSuchFolder, "Invalid File Location",
       "File location cannot be found."},
  };
  for (const Case& c : cases) {
    const ScriptExportResult result = Export(c.name, c.location);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << " in " << c.location;
    EXPECT_EQ(result.caption, c.caption);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.fileName, c.name);  // ".fml" comes only after the checks
  }
  // The rejected entries must stop before the replace question, and the valid name "a" used in
  // three of the cases must not have left a file.
  EXPECT_TRUE(questions.empty());
  EXPECT_FALSE(std::filesystem::exists(Folder() / "a.fml"));
}

TEST_F(ScriptExportTest, WritesAScriptFileThatReadsBackWithHiddenCode) {
  const ScriptExportResult result = Export("macd", Folder().string());
  ASSERT_EQ(result.outcome, ScriptExportResult::kWritten) << result.message;
  EXPECT_EQ(result.fileName, "macd.fml");
  EXPECT_EQ(std::filesystem::path(result.path), Folder() / "macd.fml");
  EXPECT_TRUE(questions.empty());

  const std::string text = qv::testing::ReadWholeFile(result.path);
  // Hidden code means that the script cannot be found as plain text in the file. It is not left
  // out: the definition read back further down must hold the same code.
  EXPECT_EQ(text.find("EMA("), std::string::npos) << "the code shows in the file";
  XmlDocument document;
  ASSERT_TRUE(document.load_file(result.path)) << document.result();
  ASSERT_TRUE(document.find_element("Program"));
  // An empty parent name shows that "Program" is the outermost element, with no list element
  // around it.
  EXPECT_EQ(document.get_tag_name(document.get_parent(document.current())), "");
  FormulaDefinition back;
  ASSERT_TRUE(FormulaLibrary::ReadDefinition(document, 3, back));
  const FormulaDefinition sent = definition();
  EXPECT_EQ(back.name, sent.name);
  EXPECT_EQ(back.fullName, sent.fullName);
  EXPECT_EQ(back.description, sent.description);
  EXPECT_EQ(back.code, sent.code);
  EXPECT_TRUE(back.isMainView);
  // The sample was enabled when it was sent, so this checks that the export itself switches the
  // flag off.
  EXPECT_FALSE(back.isEnabled);
  ASSERT_EQ(back.params.size(), 1u);
  EXPECT_EQ(back.params[0].name, "FAST");
  EXPECT_EQ(back.params[0].defaultValue, FormulaValue(12));

  // A trailing separator on the location names the same target.
  const ScriptExportResult again = Export("macd.fml", Folder().string() + "/");
  EXPECT_EQ(std::filesystem::path(again.path), Folder() / "macd.fml");
  // Just one question for two exports: the first found no target, and the second found the file
  // that the first had written.
  EXPECT_EQ(questions,
            std::vector<std::string>{"macd.fml already exists\nDo you want to replace it?"});
}

// Two refusals come first, then a consent, all against the same file. The old content is checked
// between the refusals, and the questions are compared before the consent adds a third.
TEST_F(ScriptExportTest, AnExistingTargetIsReplacedOnlyWhenConfirmed) {
  const std::string existing = WriteFile("old.fml", "keep me");
  answer = false;
  ScriptExportResult result = Export("old", Folder().string());
  EXPECT_EQ(result.outcome, ScriptExportResult::kDeclined);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(qv::testing::ReadWholeFile(existing), "keep me");
  // Asked again with the name as entered: the extension is added once.
  result = Export("old", Folder().string());
  EXPECT_EQ(result.fileName, "old.fml");
  EXPECT_EQ(questions,
            std::vector<std::string>(2, "old.fml already exists\nDo you want to replace it?"));

  answer = true;
  result = Export("old", Folder().string());
  EXPECT_EQ(result.outcome, ScriptExportResult::kWritten);
  // The old text "keep me" has no "<Program", so finding it proves that the content was replaced.
  EXPECT_NE(qv::testing::ReadWholeFile(existing).find("<Program"), std::string::npos);
}

// The default answer is true, so the export gets past the question and fails only in the save, as
// a folder cannot be written as a file. The folder must still be there afterwards.
TEST_F(ScriptExportTest, AFolderOfTheTargetsNameIsAskedAboutAndTheFailedSaveReported) {
  std::filesystem::create_directory(Folder() / "taken.fml");
  const ScriptExportResult result = Export("taken", Folder().string());
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(result.outcome, ScriptExportResult::kSaveFailed);
  EXPECT_EQ(result.caption, "Warning");
  EXPECT_EQ(result.message, "The script could not be saved as " + result.path + ".");
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "taken.fml"));
}

}  // namespace
