// The formula manager's tree and commands over a small library: what each
// kind lists, the filter, the selection rules, the toolbar without the
// privilege, the order of a delete and its failure, and the import's checks.

#include "qv_orbisk/formula/editor/formula_tree_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/temp_folder.h"

using namespace formula_editor;

namespace {

// Each definition gets the same one-line code and a description made from the full name, so the
// tests differ only in names and flags. Categorized groups need a full name such as
// "Reversal:Hammer", whose part before the colon becomes the category. `enabled` false stands for
// hidden code.
FormulaDefinition Def(const std::string& name, const std::string& fullName, bool enabled = true,
                      bool customized = false) {
  FormulaDefinition d;
  d.name = name;
  d.fullName = fullName;
  d.description = "<p>" + fullName + "</p>";
  d.code = "X : C;";
  d.isEnabled = enabled;
  d.isCustomized = customized;
  return d;
}

// The type decides which opener lists the group. The fixture's library has one group for each of
// the types 0, 3, 4, 5 and 6, and one of type 9, which stays out of the tree even for kind 0.
FormulaNamespace Space(const std::string& name, int type, std::vector<FormulaDefinition> defs) {
  return {name, std::move(defs), type};
}

// What a listener heard, in order.
struct Heard : FormulaListListener {
  // Both callbacks write into one list, so a test can compare the calls and their order at once.
  // An empty name stays visible as nothing on its side of the ">": a deleted script reads "changed
  // MINE> inputs".
  void OnFormulaChosen(const std::string& name) override { said.push_back("chosen " + name); }
  void OnFormulaChanged(const std::string& oldName, const std::string& newName,
                        bool inputs) override {
    said.push_back("changed " + oldName + ">" + newName + (inputs ? " inputs" : ""));
  }
  std::vector<std::string> said;
};

// The service lambdas capture the fixture and read its members when called. A test can therefore
// change the library, the studies or the store's answer after the services are set up. The model
// keeps the privilege in a member, so a test that changes `privileged` builds a new model
// afterwards.
class FormulaTreeModelTest : public ::testing::Test {
 protected:
  FormulaTreeModelTest() {
    library = {
        Space("Trend", 0, {Def("MA", "Moving Average"), Def("EMA", "Exponential Average")}),
        Space("Patterns", 5,
              {Def("CSP_A", "Reversal:Hammer"), Def("CSP_B", "Reversal:Doji"),
               Def("CSP_C", "Continuation:Gap"), Def("CSP_D", "Reversal:Engulfing")}),
        Space("My Scripts", 3,
              {Def("MINE", "My own", true, true), Def("HIDDEN", "Bought", false, true)}),
        Space("Studies", 4,
              {Def("SVC1_TOP", "Top study", false), Def("SVC2_LOW", "Low study", false)}),
        Space("Oscillators", 6, {Def("RSI", "Relative Strength Index")}),
        Space("Odd", 9, {Def("ODD", "Never listed")}),
    };
    // The library is returned by value, so the model works on its own copy and sees changes made
    // here only when it asks for the namespaces again.
    services.namespaces = [this] { return library; };
    services.customScriptPrivilege = [this] { return privileged; };
    // An empty code asks whether any study service is held. With only "SVC1" held, SVC1_TOP is
    // listed and SVC2_LOW is left out.
    services.studyServicePrivilege = [this](const std::string& code) {
      return code.empty() ? !studies.empty()
                          : std::find(studies.begin(), studies.end(), code) != studies.end();
    };
    services.removeFromStore = [this](const FormulaDefinition& d) {
      // Logged before the outcome is known, so a refused delete leaves its trace too. The flag
      // shows which store the script belongs to: plain code in the user's own, hidden code in the
      // imported one.
      log.push_back("store " + d.name + (d.isEnabled ? " user" : " imported"));
      // A successful removal also takes the definition out of the library, as the real stores'
      // change must show up when the model refills. Without it the deleted script would come back
      // in the tree.
      if (storeWrites) {
        for (auto& space : library)
          std::erase_if(space.definitions,
                        [&](const FormulaDefinition& x) { return x.name == d.name; });
      }
      return storeWrites;
    };
    services.removeDefaults = [this](const std::string& name) {
      log.push_back("defaults " + name);
    };
  }

  // The tree as lines: two spaces per level, "+" for an expanded item, "*"
  // for the selection.
  static std::vector<std::string> Lines(const FormulaTreeModel& model) {
    std::vector<std::string> lines;
    const auto& items = model.Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      int depth = 0;
      // Climbs the parent indexes until -1, counting the steps: a group gives 0, a formula in a
      // plain group 1, and a formula below a category 2, hence four spaces.
      for (int p = items[i].parent; p >= 0; p = items[p].parent) ++depth;
      lines.push_back(std::string(2 * depth, ' ') + items[i].text +
                      (items[i].expanded ? " +" : "") + (model.Selection() == i ? " *" : ""));
    }
    return lines;
  }

  std::vector<FormulaNamespace> library;
  FormulaTreeServices services;
  bool privileged = true;
  bool storeWrites = true;
  std::vector<std::string> studies{"SVC1"};
  // Store and defaults calls share this log, which lets the delete test check that the store came
  // first.
  std::vector<std::string> log;
};

// The indicator listing also fixes the item indexes that later tests use directly: 0 is "Trend", 1
// "Moving Average (MA)", 3 "My Scripts", 4 "My own (MINE)" and 5 "Bought (HIDDEN)". Adding to the
// library before these entries shifts those numbers.
TEST_F(FormulaTreeModelTest, EachKindListsItsGroups) {
  FormulaTreeModel indicators(kIndicatorKind, services);
  indicators.Fill();
  EXPECT_EQ(Lines(indicators),
            (std::vector<std::string>{
                "Trend", "  Moving Average (MA) *", "  Exponential Average (EMA)", "My Scripts",
                "  My own (MINE)", "  Bought (HIDDEN)", "Studies", "  Top study (SVC1_TOP)",
                "Oscillators", "  Relative Strength Index (RSI)"}));

  FormulaTreeModel criteria(kCriteriaKind, services);
  criteria.Fill();
  // A category that comes back after another gets a second item; no
  // categorized formula is selected by default, so the user store's is.
  EXPECT_EQ(Lines(criteria),
            (std::vector<std::string>{"Patterns", "  Reversal", "    Hammer (CSP_A)",
                                      "    Doji (CSP_B)", "  Continuation", "    Gap (CSP_C)",
                                      "  Reversal", "    Engulfing (CSP_D)", "My Scripts",
                                      "  My own (MINE) *", "  Bought (HIDDEN)"}));

  // With no study service held, the whole group disappears instead of staying as an empty heading.
  // Kind 0 lists the categorized and the plain groups together, but still not type 9.
  studies.clear();
  FormulaTreeModel every(0, services);
  every.Fill();
  const auto lines = Lines(every);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Patterns"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Studies"), 0) << "no study service held";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Odd"), 0);
}

// A filter hides formulas, not groups: a group without a match stays as an empty, expanded item. A
// category appears only when one of its formulas matches, which is why "csp_b" leaves "Reversal"
// and drops "Continuation".
TEST_F(FormulaTreeModelTest, TheFilterIgnoresCaseKeepsGroupsAndExpandsThem) {
  FormulaTreeModel model(0, services);
  model.SetFilter("aVeR");  // in two full names
  EXPECT_EQ(Lines(model), (std::vector<std::string>{"Trend +", "  Moving Average (MA) *",
                                                    "  Exponential Average (EMA)", "Patterns +",
                                                    "My Scripts +", "Studies +", "Oscillators +"}));
  model.SetFilter("csp_b");  // a name; the category's title part only for the full name
  EXPECT_EQ(Lines(model),
            (std::vector<std::string>{"Trend +", "Patterns +", "  Reversal +", "    Doji (CSP_B)",
                                      "My Scripts +", "Studies +", "Oscillators +"}));
  // The only match sits in a categorized group, and the default selection skips those, so nothing
  // is selected although a formula is listed.
  EXPECT_EQ(model.Selection(), -1);
  // In "Reversal:Hammer" the filter is compared with "Hammer" and the short name only, so the text
  // before the colon finds nothing.
  model.SetFilter("reversal");  // the category is no title
  EXPECT_EQ(model.Definitions().size(), 0u);
}

TEST_F(FormulaTreeModelTest, TheSelectNameWinsLastAndLetterCaseCounts) {
  // Makes two formulas named MA in one group. The later one must win when that name is asked for.
  library[0].definitions.push_back(Def("MA", "Moving Average again"));
  FormulaTreeModel model(kIndicatorKind, services);
  model.Fill("MA");
  EXPECT_EQ(model.Items()[model.Selection()].text, "Moving Average again (MA)");
  // "rsi" differs from "RSI" in case, so it counts as not found and the selection falls back to
  // the first formula of a plain group.
  model.Fill("rsi");
  EXPECT_EQ(model.Items()[model.Selection()].text, "Moving Average (MA)");
  EXPECT_EQ(model.DefinitionOf(0), nullptr) << "a group has no formula";
}

TEST_F(FormulaTreeModelTest, TheToolbarFollowsTheSelectionOnlyWithThePrivilege) {
  FormulaTreeModel model(kIndicatorKind, services);
  model.Fill();
  // Looks items up by their shown text, so the cases don't depend on indexes. A text that isn't in
  // the tree gives -1, which selects nothing.
  const auto at = [&](const std::string& text) {
    for (int i = 0; i < static_cast<int>(model.Items().size()); ++i)
      if (model.Items()[i].text == text) return i;
    return -1;
  };
  struct Case {
    const char* item;
    bool remove, exportScript;
  };
  // Delete depends on where the script lives, Export on whether its code is readable: the
  // catalogue's MA can be exported but not deleted, and the hidden script the other way round.
  for (const Case& c : {Case{"Moving Average (MA)", false, true}, Case{"My own (MINE)", true, true},
                        Case{"Bought (HIDDEN)", true, false}, Case{"Trend", false, false}}) {
    model.Select(at(c.item));
    EXPECT_EQ(model.Tools().remove, c.remove) << c.item;
    EXPECT_EQ(model.Tools().exportScript, c.exportScript) << c.item << " (a group keeps Export)";
    // The services leave `editorAvailable` false, so Edit stays off even for the user's own
    // readable script.
    EXPECT_FALSE(model.Tools().edit) << "no script editor yet";
  }

  // Must come before the new model is built, which then keeps the toolbar's first states whatever
  // is selected. The same hidden script that turned Export off above leaves it on here.
  privileged = false;
  FormulaTreeModel plain(kIndicatorKind, services);
  plain.Fill();
  plain.Select(5);  // "Bought (HIDDEN)"
  EXPECT_FALSE(plain.Tools().remove);
  EXPECT_TRUE(plain.Tools().exportScript);
  EXPECT_TRUE(plain.Tools().import);
  EXPECT_TRUE(plain.ContextMenu(plain.Selection()).empty());
}

TEST_F(FormulaTreeModelTest, EditModeSwapsTheButtonsAndTheEditorOpensWithTheRightContent) {
  // Set before the model is built, because the constructor takes the services by value and a later
  // change here would not reach it.
  services.editorAvailable = true;
  FormulaTreeModel model(kIndicatorKind, services);
  model.Fill();
  model.Select(5);  // "Bought (HIDDEN)": hidden code, no Edit
  EXPECT_FALSE(model.Tools().edit);
  EXPECT_TRUE(model.Tools().newScript);
  model.SetEditMode(true);
  // Tools() returns a reference to the model's own states, so a copy is taken to hold the editing
  // states while the model moves on.
  const ToolStates editing = model.Tools();
  EXPECT_TRUE(editing.save && editing.cancel);
  EXPECT_FALSE(editing.newScript || editing.import || editing.edit || editing.exportScript ||
               editing.remove || editing.ok);
  // The selection does move while editing, but the buttons don't follow it. Leaving edit mode then
  // works them out from item 4, which is why Edit, Export and Delete all come back on.
  model.Select(4);  // "My own (MINE)": Edit stays off while editing
  EXPECT_FALSE(model.Tools().edit);
  model.SetEditMode(false);
  const ToolStates browsing = model.Tools();
  EXPECT_FALSE(browsing.save || browsing.cancel);
  EXPECT_TRUE(browsing.newScript && browsing.import && browsing.edit && browsing.exportScript &&
              browsing.remove && browsing.ok);

  Heard heard;
  model.attach(&heard);
  // An empty old name reports a script new to the stores.
  model.TellChanged("", "MID", true);
  EXPECT_EQ(heard.said, (std::vector<std::string>{"changed >MID inputs"}));

  // Which name the script is stored under decides whether a save adds or
  // replaces: only a user script opened for editing keeps its own.
  FormulaDefinition mine = Def("MINE", "Mine:My own", true, true);
  mine.isMainView = true;
  mine.params = {FormulaParam("N", FormulaParam::kInteger)};
  const ScriptEditorContent edited = EditContent(mine);
  EXPECT_EQ(edited.name, "MINE");
  EXPECT_EQ(edited.storedName, "MINE");
  EXPECT_EQ(edited.fullName, "My own");
  EXPECT_TRUE(edited.isMainView);
  EXPECT_EQ(edited.params.size(), 1U);
  EXPECT_EQ(edited.code, "X : C;");
  // A catalogue formula has no stored name, so saving it from the editor adds a user script.
  EXPECT_EQ(EditContent(Def("MA", "Moving Average")).storedName, "");
  const ScriptEditorContent copy = CopyContent(mine);
  EXPECT_EQ(copy.name, "");
  EXPECT_EQ(copy.storedName, "");
  EXPECT_EQ(copy.fullName, "My own");
  const ScriptEditorContent imported = ImportContent(Def("HIDDEN", "Bought", false, true));
  EXPECT_EQ(imported.name, "HIDDEN");
  EXPECT_EQ(imported.storedName, "");
  // The imported script keeps its hidden flag, which decides both the panes the editor shows and
  // the store a save goes to.
  EXPECT_FALSE(imported.isEnabled);
  EXPECT_TRUE(NewScriptContent().isEnabled);
  EXPECT_TRUE(NewScriptContent().name.empty());
}

TEST_F(FormulaTreeModelTest, OkAndTheContextMenuActOnFormulasOnly) {
  FormulaTreeModel model(kIndicatorKind, services);
  Heard heard;
  model.attach(&heard);
  model.Fill();
  // Item 0 is a group. The list checked below holds only the later choice, so the refused one told
  // the listener nothing.
  model.Select(0);
  EXPECT_FALSE(model.Choose());
  model.Select(4);  // "My own (MINE)"
  EXPECT_TRUE(model.Choose());
  EXPECT_EQ(heard.said, (std::vector<std::string>{"chosen MINE"}));

  std::vector<std::string> menu;
  // Separators have no caption and show up as empty strings. Copy, Edit and Create are off because
  // this model has no script editor, while Delete and Export don't need one.
  for (const MenuEntry& e : model.ContextMenu(4))
    menu.push_back(e.caption + (e.enabled ? "" : " (off)"));
  EXPECT_EQ(menu, (std::vector<std::string>{"&Copy MINE (off)", "&Edit MINE (off)", "&Delete MINE",
                                            "", "&Create New Formula (off)", "", "&Export MINE"}));
  EXPECT_EQ(model.ContextMenu(5).size(), 3u) << "hidden code: delete, separator, new";
  model.detach(&heard);
}

TEST_F(FormulaTreeModelTest, ADeleteLeavesTheStoreFirstAndOnlyThenTells) {
  FormulaTreeModel model(kIndicatorKind, services);
  Heard heard;
  model.attach(&heard);
  model.Fill();
  EXPECT_EQ(model.DeleteQuestion(5),
            "Are you sure you want to delete the formula: Bought(HIDDEN)?");

  // The store refuses first: the log then holds the store call alone, with no dropped defaults,
  // and the script is still item 5.
  storeWrites = false;
  const ModelMessage refused = model.Delete(5);
  EXPECT_EQ(refused.caption, "Error");
  EXPECT_NE(refused.text.find("Bought(HIDDEN)"), std::string::npos) << refused.text;
  EXPECT_EQ(log, (std::vector<std::string>{"store HIDDEN imported"}));
  EXPECT_TRUE(heard.said.empty()) << "nothing told for a script still stored";

  storeWrites = true;
  log.clear();
  // Deleting item 4 moves "Bought (HIDDEN)" from index 5 to 4, which the refilled tree is checked
  // for. Indexes taken before a delete are therefore stale after it.
  EXPECT_TRUE(model.Delete(4).empty());
  EXPECT_EQ(log, (std::vector<std::string>{"store MINE user", "defaults MINE"}));
  EXPECT_EQ(heard.said, (std::vector<std::string>{"changed MINE> inputs"}));
  EXPECT_EQ(Lines(model)[4], "  Bought (HIDDEN)") << "the tree refilled without it";

  log.clear();
  EXPECT_TRUE(model.Delete(1).empty());  // "Moving Average (MA)" of the catalogue
  EXPECT_TRUE(log.empty()) << "a catalogue formula is no script to delete";
  model.detach(&heard);
}

class FormulaImportTest : public qv::testing::TempFolderTest {
 protected:
  // The code is put into the XML as it is, so a test script containing "<" or "&" would have to be
  // escaped first. The declared input N lets scripts such as "MA(C, N)" compile.
  std::string Program(const std::string& code) {
    return "<Program Name=\"IMP\" IsMainView=\"false\"><FullName>Imported</FullName>"
           "<Description>d</Description><Code IsEnabled=\"true\">" +
           code +
           "</Code><Params>"
           "<FormulaParam Name=\"N\" DefaultValue=\"5\" MinValue=\"1\" MaxValue=\"9\" "
           "ParamType=\"integer\"/></Params></Program>";
  }
};

TEST_F(FormulaImportTest, EachFailureNamesTheFileAndAGoodScriptIsReady) {
  FormulaTreeServices services;
  services.namespaces = [] { return std::vector<FormulaNamespace>{}; };
  services.customScriptPrivilege = [] { return true; };
  int runs = 0;
  // Replaces the real run with a counter, which shows whether an import got as far as running the
  // script.
  services.trialRun = [&runs](ScriptFormula&) { ++runs; };
  FormulaTreeModel model(kIndicatorKind, services);
  struct Case {
    const char* file;
    std::string content;
    const char* says;
  };
  // The files fail at successive stages: a wrong top element, XML that can't be parsed, a
  // parameter type the library can't read, and code that doesn't compile.
  const std::vector<Case> cases{
      {"none.fml", "<Other/>", "no \"Program\""},
      {"broken.fml", "<Program", "could not be read"},
      {"badparam.fml",
       "<Program Name=\"B\"><Code IsEnabled=\"true\">X:C;</Code><Params><FormulaParam Name=\"N\" "
       "ParamType=\"nonsense\"/></Params></Program>",
       "Error occurs while importing script."},
      {"syntax.fml", Program("X : C +;"), "Error occurs while compiling script."},
  };
  for (const Case& c : cases) {
    const auto result = model.Import(WriteFile(c.file, c.content));
    EXPECT_FALSE(result.ready) << c.file;
    EXPECT_EQ(result.message.caption, kImportCaption) << c.file;
    EXPECT_NE(result.message.text.find(c.says), std::string::npos) << result.message.text;
    EXPECT_NE(result.message.text.find(c.file), std::string::npos) << result.message.text;
  }
  EXPECT_FALSE(model.Import((Folder() / "missing.fml").string()).ready);
  // None of the failures, the compile error included, may reach the trial run.
  EXPECT_EQ(runs, 0);

  const auto good = model.Import(WriteFile("good.fml", Program("X : MA(C, N);")));
  EXPECT_TRUE(good.ready) << good.message.text;
  EXPECT_EQ(good.definition.name, "IMP");
  EXPECT_EQ(runs, 1);
}

// `trialRun` is left empty here, so the program's own run is used. Both formulas look back over
// earlier bars, and Y also reads X, so the run must cope with having no bars at all.
TEST_F(FormulaImportTest, TheTrialRunOverNoBarsPassesAScriptThatOnlyReads) {
  FormulaTreeServices services;
  services.namespaces = [] { return std::vector<FormulaNamespace>{}; };
  services.customScriptPrivilege = [] { return true; };
  FormulaTreeModel model(kIndicatorKind, services);  // the program's own trial run
  const auto good = model.Import(WriteFile("good.fml", Program("X : MA(C, N); Y : REF(X, 1);")));
  EXPECT_TRUE(good.ready) << good.message.text;
}

}  // namespace
