// The script stores over the real template store in a temporary home: a
// saved store is one template file of its kind that another store object
// loads back, and a damaged file changes nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/prop_exchange.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/formula/stores/template_script_storage.h"
#include "qv_orbisk/session/template_store_fixture.h"
#include "testing/file_text.h"

namespace {

class TemplateScriptStorageTest : public qv::testing::TemplateHomeTest {
 protected:
  std::filesystem::path ItemFile(const std::string& store) const {
    return KindFolder(TemplateScriptItemStorage::kTemplateKind) / (store + ".xml");
  }
  static ScriptDefinition Script(const std::string& name, bool plain) {
    ScriptDefinition definition;
    definition.name = name;
    definition.fullName = name + " <full>";
    definition.code = "A : C * 2;";
    definition.isEnabled = plain;
    return definition;
  }

  TemplateScriptItemStorage storage;
};

TEST_F(TemplateScriptStorageTest, SavedStoresAreTemplateFilesThatLoadBack) {
  FormulaLibrary library;
  auto own = make_custom_script_store(library, &storage);
  auto imported = make_customized_script(library, &storage);
  ASSERT_TRUE(own->SaveDefinition(Script("OWN", true)));
  ASSERT_TRUE(imported->SaveDefinition(Script("HIDDEN", false)));
  ASSERT_TRUE(std::filesystem::exists(ItemFile("custom_indicators")));
  ASSERT_TRUE(std::filesystem::exists(ItemFile("import_indicators")));
  EXPECT_FALSE(WritableByOthers(ItemFile("custom_indicators")));
  if (std::system("xmllint --version > /dev/null 2>&1") == 0) {
    EXPECT_EQ(
        std::system(("xmllint --noout '" + ItemFile("custom_indicators").string() + "'").c_str()),
        0);
  }

  FormulaLibrary fresh;
  auto ownAgain = make_custom_script_store(fresh, &storage);
  auto importedAgain = make_customized_script(fresh, &storage);
  ownAgain->Load();
  importedAgain->Load();
  EXPECT_EQ(ownAgain->Contents(), own->Contents());
  EXPECT_EQ(importedAgain->Contents(), imported->Contents());
  ASSERT_TRUE(fresh.HasFormula("OWN", 3));
  ASSERT_TRUE(fresh.HasFormula("HIDDEN", 3));
  EXPECT_EQ(fresh.CompileDefinition("HIDDEN")->GetScriptText(), "A : C * 2;");

  // A second save of the same store replaces its one file.
  ASSERT_TRUE(ownAgain->SaveDefinition(Script("MORE", true)));
  FormulaLibrary third;
  auto ownThird = make_custom_script_store(third, &storage);
  ownThird->Load();
  EXPECT_TRUE(third.HasFormula("OWN", 3));
  EXPECT_TRUE(third.HasFormula("MORE", 3));
}

TEST_F(TemplateScriptStorageTest, MissingAndDamagedItemsChangeNothing) {
  FormulaLibrary library;
  auto own = make_custom_script_store(library, &storage);
  own->Load();  // no item yet
  EXPECT_TRUE(own->Contents().empty());
  EXPECT_TRUE(library.GetNamespaces().empty());

  // A store document that is itself damaged, in a well-formed template.
  std::string badDocument =
      "<Namespaces><Namespace Name='N'><Program Name='P'><Params>"
      "<FormulaParam ParamType='odd'/></Params></Program><Program Name='Q'>";
  SerializableUIAdapter holder([&badDocument](kit::PropExchange& px) {
    px.GetSection("ScriptContents")->Exchange("Contents", badDocument);
  });
  const std::vector<std::string> damaged{"<Setting><ScriptContents", "\x01\x02 no markup",
                                         store_template_text(holder)};
  std::filesystem::create_directories(ItemFile("custom_indicators").parent_path());
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    qv::testing::WriteWholeFile(ItemFile("custom_indicators"), damaged[i]);
    auto store = make_custom_script_store(library, &storage);
    EXPECT_NO_THROW(store->Load()) << i;
    EXPECT_EQ(store->Contents(), i == 2 ? badDocument : std::string()) << i;
    EXPECT_FALSE(library.HasFormula("P", 3)) << i;
    // An unreadable file starts the store afresh; a held text that is no
    // store document is not written over.
    EXPECT_EQ(store->SaveDefinition(Script("LATER", true)), i != 2) << i;
  }
}

}  // namespace
