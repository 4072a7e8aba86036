// The script editor's save: the compile with its trial run and message, each
// test of the short name, the duplicate search by group type, the store of
// the script's kind, and the captions that mark what changed.

#include "qv_orbisk/formula/editor/script_editor_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_orbisk/formula/custom_script_store.h"

using namespace formula_editor;

namespace {

// Only the name varies between these formulas; the duplicate test looks for that name among the
// groups of the library.
FormulaDefinition Def(const std::string& name) {
  FormulaDefinition d;
  d.name = name;
  d.fullName = name + " full";
  d.code = "X : C;";
  return d;
}

// Gives each test a small formula library and a store that records instead of writing. The two
// services capture the fixture, so they read its members when they are called: a test can set
// storeWrites to false between two saves of one model and the second save sees it.
class ScriptEditorModelTest : public ::testing::Test {
 protected:
  ScriptEditorModelTest() {
    // The number that ends each group is its type. A new script is refused a name found in a group
    // of type 0, 3, 4, 5 or 6, while the name in the group of type 9 stays free to use.
    library = {
        {"Trend", {Def("MA"), Def("EMA")}, 0},   {"Studies", {Def("SVC_TOP")}, 4},
        {"Patterns", {Def("CSP_A")}, 5},         {"Oscillators", {Def("RSI")}, 6},
        {"Custom Indicators", {Def("MINE")}, 3}, {"Odd", {Def("ODD")}, 9},
    };
    services.namespaces = [this] { return library; };
    // The definition is recorded before the answer is given, so a save the store turns down still
    // adds an entry to stored.
    services.store = [this](const ScriptDefinition& d) {
      stored.push_back(d);
      return storeWrites;
    };
  }

  // A new script unless the test sets storedName. The default code compiles, so a save that passes
  // no code of its own can fail only for its names or its store.
  ScriptEditorContent NewScript(const std::string& name, std::string code = "MID: (HIGH+LOW)/2;") {
    ScriptEditorContent content;
    content.name = name;
    content.fullName = "Mid price";
    content.code = std::move(code);
    return content;
  }

  std::vector<FormulaNamespace> library;
  ScriptEditorServices services;
  std::vector<ScriptDefinition> stored;
  bool storeWrites = true;
};

TEST_F(ScriptEditorModelTest, EachShortNameTestRefusesWithItsMessageAndStoresNothing) {
  // The second line of the warning lists the refused characters. The underscore is not among them,
  // which is why MA_2 passes below, and the blank has a warning of its own.
  const std::string invalid = std::string("Formula short name contains invalid characters!\n") +
                              "-!\"#$%&'()*+,./:;<=>?@[\\]^`{|}~";
  struct Case {
    const char* name;
    const char* stored;  // the stored name: empty for a new script
    std::string warning;
  };
  // Each refused name breaks one rule only, so the table does not settle which warning comes first
  // for a name that breaks two.
  const Case cases[] = {
      {"", "", "Formula short name cannot be empty!"},
      {"9MA", "", "Formula short name cannot begin with number!"},
      {"MA-2", "", invalid},
      {"MA.2", "", invalid},
      {"MA\\2", "", invalid},
      {"MA(2)", "", invalid},
      {"MA 2", "", "Formula short name cannot contain space!"},
      {"MA", "", "Duplicate Formula Name (MA) found!"},
      {"SVC_TOP", "", "Duplicate Formula Name (SVC_TOP) found!"},
      {"CSP_A", "", "Duplicate Formula Name (CSP_A) found!"},
      {"RSI", "", "Duplicate Formula Name (RSI) found!"},
      {"MINE", "", "Duplicate Formula Name (MINE) found!"},
      // A stored script saved again under its own name, a name that differs
      // in letter case only, a name of a group that is never searched.
      {"MINE", "MINE", ""},
      {"ma", "", ""},
      {"ODD", "", ""},
      {"MA_2", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptEditorContent content = NewScript(c.name);
    // This is what separates the two MINE cases: with an empty stored name the library's MINE is a
    // duplicate, with "MINE" it is the script itself.
    content.storedName = c.stored;
    ScriptEditorModel model(content, services);
    // Emptied for each case, so that stored[0] below belongs to this save and not to an earlier
    // one.
    stored.clear();
    const ScriptEditorModel::SaveResult result = model.Save();
    EXPECT_EQ(result.warning, c.warning);
    EXPECT_TRUE(result.compileMessage.empty());
    // An empty warning in the table stands for a save that goes through.
    if (c.warning.empty()) {
      EXPECT_TRUE(result.saved);
      ASSERT_EQ(stored.size(), 1U);
      EXPECT_EQ(stored[0].previousName, c.stored);
      EXPECT_EQ(stored[0].name, c.name);
    } else {
      EXPECT_FALSE(result.saved);
      // The short name is entered under "General", so a refusal leads there. The model keeps the
      // refused name and the code, and the user can go on from what was typed.
      EXPECT_EQ(result.selectItem, kGeneralItem);
      EXPECT_TRUE(stored.empty());
      EXPECT_EQ(model.GetShortName(), c.name);
      EXPECT_EQ(model.GetCode(), "MID: (HIGH+LOW)/2;");
    }
  }

  // MID is valid and not in the library, so the short name passes and the empty full name is what
  // stops the save.
  ScriptEditorContent content = NewScript("MID");
  content.fullName.clear();
  ScriptEditorModel model(content, services);
  EXPECT_EQ(model.Save().warning, "Formula full name cannot be empty!");
}

TEST_F(ScriptEditorModelTest, ACompileFailureShowsTheReasonAndSelectsTheScriptOfAnOwnScript) {
  // The parenthesis is never closed, which makes this a syntax error on the first line.
  ScriptEditorModel model(NewScript("BAD", "X : (C;"), services);
  const ScriptEditorModel::SaveResult result = model.Save();
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.selectItem, kScriptItem);
  // rfind with position 0 finds the text only at the very start, so 0 means "begins with". What
  // follows the line number is left open.
  EXPECT_EQ(
      result.compileMessage.rfind("Error when compile: \nReason: syntax error. when parsing to "
                                  "line 1",
                                  0),
      0U)
      << result.compileMessage;
  // A compile failure fills compileMessage and a refused name fills warning; the result of a save
  // has one or the other, not both.
  EXPECT_TRUE(result.warning.empty());
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(model.GetCode(), "X : (C;");

  // A compile failure of an imported script shows "General", its only item.
  ScriptEditorContent imported = NewScript("BAD", "X : (C;");
  // A script that is not enabled is an imported one here; its code is not shown, so the failure
  // cannot select the script item.
  imported.isEnabled = false;
  ScriptEditorModel importedModel(imported, services);
  EXPECT_EQ(importedModel.Save().selectItem, kGeneralItem);
  EXPECT_TRUE(importedModel.IsItemShown(kGeneralItem));
  EXPECT_FALSE(importedModel.IsItemShown(kVariablesItem));
  EXPECT_FALSE(importedModel.IsItemShown(kScriptItem));

  // A trial run that fails is a compile failure too; an error without a text
  // is the unknown one.
  services.trialRun = [](ScriptFormula&) {
    throw std::runtime_error("cannot find reference for Q");
  };
  // The code itself compiles, so the message can come only from the trial run. The model is built
  // after the service is replaced.
  EXPECT_EQ(ScriptEditorModel(NewScript("OK"), services).Compile().message,
            "Error when compile: \nReason: cannot find reference for Q");
  // An int has no what() to read, so the message cannot name a reason.
  services.trialRun = [](ScriptFormula&) { throw 1; };
  EXPECT_EQ(ScriptEditorModel(NewScript("OK"), services).Compile().message,
            "Unknown error when compile. Please contact administrator.");
}

TEST_F(ScriptEditorModelTest, ASavedScriptGoesToTheStoreOfItsKindWithEveryCurrentValue) {
  ScriptEditorModel model(NewScript("MID", "  MID: (HIGH+LOW)/2;"), services);
  // Each report replaces a value the model was built with, so a definition made from the first
  // content would fail the checks below.
  model.OnShortNameChanged("MIDP");
  model.OnFullNameChanged("Mid point");
  model.OnPlacementChanged(true);
  model.OnDescriptionChanged("<p>Half way</p>", true);
  FormulaParam in1("In1", FormulaParam::kInteger);
  in1.defaultValue = 10;
  model.OnVariablesChanged({in1});
  // The code uses In1, which only the reported variables declare. The blank lines at its end are
  // gone from the stored code.
  model.OnScriptChanged("MID: (HIGH+LOW)/2 + In1*0;\n  \n", true);
  ASSERT_TRUE(model.Save().saved);
  ASSERT_EQ(stored.size(), 1U);
  // Good only until the next save: its push_back may move the elements of stored, so d is not read
  // after that.
  const ScriptDefinition& d = stored[0];
  EXPECT_EQ(d.previousName, "");
  EXPECT_EQ(d.name, "MIDP");
  EXPECT_EQ(d.fullName, "Mid point");
  EXPECT_TRUE(d.isMainView);
  EXPECT_EQ(d.description, "<p>Half way</p>");
  ASSERT_EQ(d.params.size(), 1U);
  EXPECT_EQ(d.params[0].name, "In1");
  EXPECT_EQ(d.code, "MID: (HIGH+LOW)/2 + In1*0;");
  EXPECT_TRUE(d.isEnabled);
  // Saved once, the script is stored under its name: again is a replacement.
  EXPECT_EQ(model.GetStoredName(), "MIDP");
  ASSERT_TRUE(model.Save().saved);
  EXPECT_EQ(stored[1].previousName, "MIDP");

  // The store's answer decides: names and code are the ones that were saved just before, yet the
  // result is not saved.
  storeWrites = false;
  EXPECT_FALSE(model.Save().saved);
}

TEST_F(ScriptEditorModelTest, CaptionsMarkWhatChangedAndAnUndoneCodeEditIsNoChange) {
  ScriptEditorContent content = NewScript("MID");
  content.storedName = "MID";
  ScriptEditorModel model(content, services);
  // A colon joins the caption and its detail, and it stays when there are no variables to name.
  EXPECT_EQ(model.Caption(kGeneralItem), "General : MID");
  EXPECT_EQ(model.Caption(kVariablesItem), "Input Variables : ");
  EXPECT_EQ(model.Caption(kScriptItem), "Script");

  // The same text reported again, or an unmodified description, marks nothing.
  model.OnShortNameChanged("MID");
  model.OnDescriptionChanged("<p>x</p>", false);
  model.OnPlacementChanged(false);
  EXPECT_FALSE(model.IsInfoModified());
  model.OnShortNameChanged("X");
  EXPECT_EQ(model.Caption(kGeneralItem), "*General : X");
  // Going back to the first name does not take the star away; once changed, the general
  // information stays marked.
  model.OnShortNameChanged("MID");
  EXPECT_EQ(model.Caption(kGeneralItem), "*General : MID");

  model.OnVariablesChanged({FormulaParam("In1", 0), FormulaParam("In2", 0)});
  EXPECT_EQ(model.Caption(kVariablesItem), "*Input Variables : In1 , In2");
  // As with the name, an empty list again still counts as a change.
  model.OnVariablesChanged({});
  EXPECT_EQ(model.Caption(kVariablesItem), "*Input Variables : ");

  model.OnScriptChanged("MID: HIGH;", true);
  EXPECT_EQ(model.Caption(kScriptItem), "*Script");
  // The code differs: reported as unmodified with its first text, it loses the star.
  model.OnScriptChanged("MID: (HIGH+LOW)/2;", false);
  EXPECT_EQ(model.Caption(kScriptItem), "Script");
  EXPECT_FALSE(model.IsCodeModified());
}

TEST_F(ScriptEditorModelTest, CodeIsCompiledAsGivenUntilThePaneFirstReportsIt) {
  // Leading blank lines count in the error's line until the first edit.
  ScriptEditorModel model(NewScript("MID", "\n\nX : (C;"), services);
  EXPECT_NE(model.Compile().message.find("line 3"), std::string::npos) << model.Compile().message;
  model.OnScriptChanged("X : (C;  \n", false);
  EXPECT_EQ(model.GetCode(), "X : (C;");
  EXPECT_NE(model.Compile().message.find("line 1"), std::string::npos) << model.Compile().message;
}

}  // namespace
