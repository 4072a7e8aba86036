// The script stores over an in-memory item storage: what a save writes, how
// it reads back through the library, and what a bad held text or a failed
// save gives.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "kit/memory_prop_exchange.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/custom_script_store.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

// Keeps each item as a property tree in a map, and runs the object's exchange over it as a real
// storage would. The second argument of MemoryPropExchange is true for loading and false for
// storing.
class MemoryItems : public ScriptItemStorage {
 public:
  bool LoadItem(const std::string& name, SerializableUI& object) override {
    const auto item = items.find(name);
    // Returns before any exchange, as the interface promises for a missing item, so the store's
    // text is left alone.
    if (item == items.end()) return false;
    kit::MemoryPropExchange px(item->second, true);
    object.DoPropExchange(px, SerializableUI::kTemplateMode);
    return true;
  }
  bool SaveItem(const std::string& name, SerializableUI& object) override {
    // Each save fills a new tree and swaps it in at the end, so an earlier item is replaced whole
    // and not merged with the new one.
    auto node = std::make_shared<kit::PropNode>();
    kit::MemoryPropExchange px(node, false);
    object.DoPropExchange(px, SerializableUI::kTemplateMode);
    // Fails after the exchange has run. The store has by then passed its document to the library,
    // while the map still holds the old item or none.
    if (failSaves) return false;
    items[name] = node;
    return true;
  }
  std::map<std::string, std::shared_ptr<kit::PropNode>> items;
  bool failSaves = false;
};

// The full name contains an ampersand, so the scripts made here also exercise the escaping of
// element text.
ScriptDefinition script(const std::string& name, const std::string& code = "A : C;") {
  ScriptDefinition definition;
  definition.name = name;
  definition.fullName = name + " & co";
  definition.code = code;
  return definition;
}

// Gives the names in document order, which the tests on placement depend on. A text without the
// Namespaces root gives an empty list.
std::vector<std::string> program_names(const std::string& text) {
  XmlDocument document;
  document.set_document(text);
  std::vector<std::string> names;
  if (!document.find_element("Namespaces")) return names;
  document.enter_element();
  document.find_element("Namespace");
  document.enter_element();
  while (document.find_element("Program")) {
    names.push_back(document.get_attribute(document.current(), "Name"));
  }
  return names;
}

// The definition a Program element reads back as.
FormulaDefinition read_back(const std::string& text, const std::string& name) {
  // Reads with the library's own reader but into no library, so a test can check one element in
  // isolation. If the name is not found, the result is a default definition and the caller's
  // comparisons have to catch it.
  XmlDocument document;
  document.set_document(text);
  document.find_element("Namespaces");
  document.enter_element();
  document.find_element("Namespace");
  document.enter_element();
  FormulaDefinition definition;
  while (document.find_element("Program")) {
    if (document.get_attribute(document.current(), "Name") == name) {
      EXPECT_TRUE(FormulaLibrary::ReadDefinition(document, 3, definition));
    }
  }
  return definition;
}

// The held text of a stored item, as the template store keeps it.
std::string read_item(MemoryItems& items, const std::string& name) {
  // The scratch library takes the scripts that loading hands over, so that peeking at an item does
  // not add anything to the library under test.
  FormulaLibrary scratch;
  CustomizedScript reader(name, scratch, &items);
  reader.Load();
  return reader.Contents();
}

class CustomScriptStoreTest : public ::testing::Test {
 protected:
  // The order of these members matters: the stores are built from a reference to the library and a
  // pointer to the items, so both must be constructed before them and destroyed after them.
  FormulaLibrary library;
  MemoryItems items;
  std::unique_ptr<CustomizedScript> own = make_custom_script_store(library, &items);
  std::unique_ptr<CustomizedScript> imported = make_customized_script(library, &items);
};

TEST_F(CustomScriptStoreTest, FirstSaveWritesTheSkeletonAndFeedsTheLibrary) {
  // The store starts with no text, so this save goes through the skeleton; the checks below look
  // at its fixed attributes as well as at the script.
  ASSERT_TRUE(own->SaveDefinition(script("MINE")));
  XmlDocument document;
  ASSERT_TRUE(document.set_document(own->Contents()));
  ASSERT_TRUE(document.find_element("Namespaces"));
  EXPECT_EQ(document.get_attribute(document.current(), "Name"), "FML");
  EXPECT_EQ(document.get_attribute(document.current(), "Version"), "0.9.0.135");
  document.enter_element();
  ASSERT_TRUE(document.find_element("Namespace"));
  EXPECT_EQ(document.get_attribute(document.current(), "Name"), "Custom Indicators");
  EXPECT_EQ(document.get_attribute(document.current(), "GroupType"), "3");
  EXPECT_EQ(program_names(own->Contents()), std::vector<std::string>{"MINE"});
  EXPECT_TRUE(library.HasFormula("MINE", 3));
  // The ampersand comes back as a plain character, so it was escaped once on writing and undone
  // once on reading.
  EXPECT_EQ(library.CompileDefinition("MINE")->GetFullName(), "MINE & co");
  ASSERT_EQ(items.items.count("custom_indicators"), 1U);

  // Another store object over the same item and library loads it back.
  FormulaLibrary other;
  auto again = make_custom_script_store(other, &items);
  again->Load();
  // Equal texts show that the exchange through the item changes nothing in the document.
  EXPECT_EQ(again->Contents(), own->Contents());
  EXPECT_TRUE(other.HasFormula("MINE", 3));

  // The spaces around the code are there on purpose: the definition read back below has them
  // trimmed, and hidden code must be decoded before that can happen.
  ScriptDefinition hidden = script("HID", "  B : C * 2;  ");
  hidden.isEnabled = false;
  ASSERT_TRUE(imported->SaveDefinition(hidden));
  document.set_document(imported->Contents());
  document.find_element("Namespaces");
  document.enter_element();
  document.find_element("Namespace");
  EXPECT_EQ(document.get_attribute(document.current(), "Name"), "Imported Indicators");
  const FormulaDefinition back = read_back(imported->Contents(), "HID");
  EXPECT_EQ(back.code, "B : C * 2;");
  EXPECT_FALSE(back.isEnabled);
  // The readable code must not appear in the document, or the hidden branch of WriteProgram() was
  // not taken.
  EXPECT_EQ(imported->Contents().find("C * 2"), std::string::npos);
}

// A plain script stored first in the imported store (as a batch upload of a
// plain .fml file does): its namespace is still the imported store's, so that
// the library keeps the user's own scripts beside it.
TEST_F(CustomScriptStoreTest, EachStoreNamesItsNamespaceWhateverItsFirstScript) {
  ASSERT_TRUE(own->SaveDefinition(script("MINE")));
  ASSERT_TRUE(imported->SaveDefinition(script("PLAIN_import")));
  const std::vector<FormulaNamespace> spaces = library.GetNamespaces();
  std::vector<std::string> names;
  for (const FormulaNamespace& space : spaces) names.push_back(space.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Custom Indicators", "Imported Indicators"}));
  EXPECT_TRUE(library.HasFormula("MINE", 3));
  EXPECT_TRUE(library.HasFormula("PLAIN_import", 3));
  // The namespace follows the store, but the script keeps its own flag and stays plain.
  EXPECT_TRUE(read_back(imported->Contents(), "PLAIN_import").isEnabled);
}

TEST_F(CustomScriptStoreTest, ReplacementsKeepTheirPlaceButTheFirstMovesToTheEnd) {
  // None of these has a previous name, so each is appended, giving the order A, B, C that the
  // steps below start from.
  for (const std::string name : {"A", "B", "C"}) ASSERT_TRUE(own->SaveDefinition(script(name)));
  ScriptDefinition change = script("B2");
  // Removing B leaves the document at A, and B2 is inserted after it.
  change.previousName = "B";
  ASSERT_TRUE(own->SaveDefinition(change));
  EXPECT_EQ(program_names(own->Contents()), (std::vector<std::string>{"A", "B2", "C"}));
  change = script("A");
  // A script replaced under its own name still goes through removal and adding. There is no
  // element before B's old neighbour A to insert after, so A ends up last.
  change.previousName = "A";
  ASSERT_TRUE(own->SaveDefinition(change));
  EXPECT_EQ(program_names(own->Contents()), (std::vector<std::string>{"B2", "C", "A"}));
  change = script("D");
  change.previousName = "missing";  // nothing removed; added after the last
  ASSERT_TRUE(own->SaveDefinition(change));
  EXPECT_EQ(program_names(own->Contents()), (std::vector<std::string>{"B2", "C", "A", "D"}));

  // With an empty name nothing is written after the removal.
  ScriptDefinition removal;
  removal.previousName = "C";
  ASSERT_TRUE(own->SaveDefinition(removal));
  EXPECT_EQ(program_names(own->Contents()), (std::vector<std::string>{"B2", "A", "D"}));
  EXPECT_FALSE(library.HasFormula("C", 3));
  EXPECT_TRUE(library.CompileDefinition("C"));  // the name index still holds it
}

TEST_F(CustomScriptStoreTest, ParametersReadBackAsWritten) {
  ScriptDefinition definition = script("P");
  // The one value serves as default, minimum and maximum, so a single expected value per parameter
  // is enough below.
  const auto param = [](const std::string& name, int type, FormulaValue value) {
    FormulaParam p(name, type);
    p.defaultValue = value;
    p.minimum = value;
    p.maximum = value;
    return p;
  };
  // I2 and I3 hold values that do not match their type: the integer form makes 3 of 2.5 and 0 of
  // the text "x". D2 would come back as 0 if doubles were cut to three decimals, and S1 holds the
  // characters that need escaping in an attribute.
  definition.params = {param("D1", FormulaParam::kDouble, 0.015),
                       param("D2", FormulaParam::kDouble, 0.0001),
                       param("D3", FormulaParam::kDouble, 3),
                       param("I1", FormulaParam::kInteger, 10),
                       param("I2", FormulaParam::kInteger, 2.5),
                       param("I3", FormulaParam::kInteger, std::string("x")),
                       param("S1", FormulaParam::kText, std::string("a<\"&'>b")),
                       param("E1", FormulaParam::kText, std::string("High")),
                       param("E2", FormulaParam::kText, std::string(""))};
  // Indexes 7 and 8 are E1 and E2, so they must follow any change to the list above.
  definition.params[7].options = {"Open", "High", "Low"};
  // Written as ",x,". Reading it back as three options shows that empty ones at both ends survive.
  definition.params[8].options = {"", "x", ""};
  // The text contains the mark that closes a CDATA section, so it has to be split over two
  // sections, which the search for the split sequence below confirms.
  definition.description = "<p>a]]>b</p>";
  ASSERT_TRUE(own->SaveDefinition(definition));
  EXPECT_NE(own->Contents().find("]]]]><![CDATA[>"), std::string::npos);
  EXPECT_NE(own->Contents().find("ParamType=\"enum\""), std::string::npos);
  EXPECT_NE(own->Contents().find("Options=\"Open,High,Low\""), std::string::npos);

  const FormulaDefinition back = read_back(own->Contents(), "P");
  EXPECT_EQ(back.description, "<p>a]]>b</p>");
  const std::vector<std::pair<FormulaValue, std::vector<std::string>>> expected = {
      {0.015, {}},
      {0.0001, {}},
      {3.0, {}},
      {10, {}},
      {3, {}},
      {0, {}},
      {std::string("a<\"&'>b"), {}},
      {std::string("High"), {"Open", "High", "Low"}},
      {std::string(""), {"", "x", ""}}};
  // Must be an ASSERT: the loop indexes both lists by the expected size and would run past the end
  // of a shorter one.
  ASSERT_EQ(back.params.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(back.params[i].name, definition.params[i].name);
    EXPECT_EQ(back.params[i].type, definition.params[i].type) << i;
    EXPECT_EQ(back.params[i].defaultValue, expected[i].first) << i;
    EXPECT_EQ(back.params[i].maximum, expected[i].first) << i;
    EXPECT_EQ(back.params[i].options, expected[i].second) << i;
  }
}

TEST_F(CustomScriptStoreTest, StoreDocumentsAreWellFormedForXmllint) {
  // The tool is optional on a build machine; a non-zero result from the shell is taken as its
  // absence and skips the test.
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  // Markup characters go into the name, the code, the description and, with a quote, a parameter
  // name, so each way of escaping is checked by an outside parser.
  ScriptDefinition definition = script("X<&>", "A : C;\n{ comment & < }");
  definition.description = "]]>";
  definition.params = {FormulaParam("N\"", FormulaParam::kInteger)};
  ASSERT_TRUE(own->SaveDefinition(definition));
  // The same definition is added again as a hidden script, so that one document holds both forms
  // of code.
  definition.isEnabled = false;
  definition.name = "Y";
  ASSERT_TRUE(own->SaveDefinition(definition));
  // The seed and the address of the fixture go into the name, so that test processes running at
  // once do not share one fixed path.
  const auto path = std::filesystem::temp_directory_path() /
                    ("store_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                     "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".xml");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before xmllint opens it.
  std::ofstream(path) << own->Contents();
  EXPECT_EQ(std::system(("xmllint --noout '" + path.string() + "'").c_str()), 0) << own->Contents();
  std::filesystem::remove(path);
  // The line break, ampersand and bracket in the code must survive as well; xmllint checks the
  // form of the document but not its content.
  EXPECT_EQ(read_back(own->Contents(), "X<&>").code, "A : C;\n{ comment & < }");
}

TEST_F(CustomScriptStoreTest, BadHeldTextsAndFailedSavesAreReported) {
  // The first two texts are turned down at the check for a parsed document with a Namespaces root,
  // the third one step later for want of a Namespace.
  for (const std::string held : {"not xml <", "<Other/>", "<Namespaces></Namespaces>"}) {
    auto node = std::make_shared<kit::PropNode>();
    // The item is built by hand with a storing exchange, because a store does not write such texts
    // itself. Section and value names must match those in CustomizedScript::DoPropExchange().
    kit::MemoryPropExchange px(node, false);
    std::string stored = held;
    px.GetSection("ScriptContents")->Exchange("Contents", stored);
    items.items["custom_indicators"] = node;
    auto store = make_custom_script_store(library, &items);
    store->Load();
    EXPECT_EQ(store->Contents(), held);
    EXPECT_FALSE(store->SaveDefinition(script("Z"))) << held;
    // The held text is unchanged because SaveDefinition() takes over a new one only after all
    // edits have succeeded.
    EXPECT_EQ(store->Contents(), held);
  }
  EXPECT_FALSE(library.HasFormula("Z", 3));

  // The loop has left an item under the store's name, which would spoil the check that a failed
  // save stores nothing.
  items.items.clear();
  items.failSaves = true;
  EXPECT_FALSE(own->SaveDefinition(script("F")));
  // The store already holds the new document although the save failed; a caller that wants the old
  // one back must load again.
  EXPECT_EQ(program_names(own->Contents()), std::vector<std::string>{"F"});
  EXPECT_TRUE(items.items.empty());

  // No item: loading changes nothing.
  own->ClearContents();
  own->Load();
  EXPECT_TRUE(own->Contents().empty());
}

// The program's two stores over the process-wide library, and start-up.
TEST(ProcessScriptStores, LoadAtStartUpOnlyWithThePrivilege) {
  // These objects live as long as the process and are shared with any other test in the program,
  // so the test restores their state at its end.
  CustomizedScript& own = user_script_store();
  CustomizedScript& imported = imported_script_store();
  EXPECT_EQ(&own, &user_script_store());
  EXPECT_EQ(own.StoreName(), "custom_indicators");
  EXPECT_EQ(imported.StoreName(), "import_indicators");
  EXPECT_EQ(&script_store_for(true), &own);
  EXPECT_EQ(&script_store_for(false), &imported);

  // Without a storage nothing is saved.
  EXPECT_FALSE(own.SaveDefinition(script("NOWHERE_SAVED")));

  // Items written by stores of an earlier run.
  auto items = std::make_shared<MemoryItems>();
  // A separate library takes the scripts while the items are prepared. Had the process-wide one
  // been used, it would know the names before start-up and the checks below would prove nothing.
  FormulaLibrary earlier;
  ScriptDefinition hidden = script("STARTUP_IMPORTED");
  hidden.isEnabled = false;
  ASSERT_TRUE(
      make_custom_script_store(earlier, items.get())->SaveDefinition(script("STARTUP_OWN")));
  ASSERT_TRUE(make_customized_script(earlier, items.get())->SaveDefinition(hidden));
  set_script_item_storage(items);
  // The failed save above left its script in the held text; without this the check for empty
  // contents after start-up would fail.
  own.ClearContents();

  FormulaLibrary& library = FormulaLibrary::instance();
  // Without the privilege the installed items are ignored, even though the storage could supply
  // them.
  load_formula_library(false);
  EXPECT_FALSE(library.HasFormula("STARTUP_OWN", 3));
  EXPECT_TRUE(own.Contents().empty());
  load_formula_library(true);
  EXPECT_TRUE(library.HasFormula("STARTUP_OWN", 3));
  EXPECT_TRUE(library.HasFormula("STARTUP_IMPORTED", 3));
  EXPECT_EQ(program_names(own.Contents()), std::vector<std::string>{"STARTUP_OWN"});

  // Saving goes through the installed storage and reaches the library at once.
  ASSERT_TRUE(script_store_for(true).SaveDefinition(script("STARTUP_ADDED")));
  // The library learns of the script during the save, through the exchange, with no second
  // start-up.
  EXPECT_TRUE(library.HasFormula("STARTUP_ADDED", 3));
  // Reads the stored item and not the held text, so it shows that the save reached the installed
  // storage.
  EXPECT_EQ(program_names(read_item(*items, "custom_indicators")),
            (std::vector<std::string>{"STARTUP_OWN", "STARTUP_ADDED"}));
  // The stores and the installed storage outlive this test, so they are emptied here to keep its
  // items away from later tests.
  set_script_item_storage(nullptr);
  own.ClearContents();
  imported.ClearContents();
}

}  // namespace
