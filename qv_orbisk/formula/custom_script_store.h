// The user's two script stores ("custom_indicators" for the user's own
// scripts, "import_indicators" for imported ones): each one indicator
// document kept as a template item, handed to the indicator library on
// every load and save.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/formula/formula_param.h"

class CustomizedScript;
class FormulaLibrary;
struct FormulaDefinition;
class XmlDocument;
namespace kit {
class PropExchange;
}

// One change to a store: `previousName` names the "Program" to replace or
// remove (empty to add), an empty `name` only removes it.
struct ScriptDefinition {
  std::string previousName;
  std::string name;
  std::string fullName;
  std::string description;
  bool isMainView = false;
  FormulaParams params;
  std::string code;
  // true: the code is written in plain text; false: hidden.
  bool isEnabled = true;
};

// A library definition as a script to add: its texts, flags, parameters and
// code, no previous name.
ScriptDefinition script_definition_of(const FormulaDefinition& definition);

// Lets the template store load and save a store, which it handles only as a
// SerializableUI: its exchange is the store's own.
class ScriptEditorSerilizer : public SerializableUI {
 public:
  explicit ScriptEditorSerilizer(CustomizedScript& store) : store_(store) {}
  void DoPropExchange(kit::PropExchange& px, int mode) override;

 private:
  CustomizedScript& store_;
};

// Where a store's template item is kept (the template store in the program):
// runs the object's exchange over the item's content, loading or storing.
class ScriptItemStorage {
 public:
  virtual ~ScriptItemStorage() = default;
  // false, and nothing exchanged, when there is no item of that name.
  virtual bool LoadItem(const std::string& name, SerializableUI& object) = 0;
  // false when the item could not be saved.
  virtual bool SaveItem(const std::string& name, SerializableUI& object) = 0;
};

class CustomizedScript {
 public:
  static constexpr const char* kCustomStoreName = "custom_indicators";
  static constexpr const char* kImportStoreName = "import_indicators";

  CustomizedScript(std::string storeName, FormulaLibrary& library, ScriptItemStorage* storage);
  virtual ~CustomizedScript() = default;

  const std::string& StoreName() const { return storeName_; }
  ScriptItemStorage* Storage() const { return storage_; }
  const std::string& Contents() const { return contents_; }

  // Loads the store's item and hands its document to the library; a missing
  // item changes nothing.
  void Load();
  // Empties the held text; the next Load starts from nothing.
  void ClearContents() { contents_.clear(); }
  // The held text as "Contents" of the section "ScriptContents"; afterwards a
  // non-empty text is read by the library, in both directions.
  virtual void DoPropExchange(kit::PropExchange& px);
  // Applies the change to the held document and saves the store. false, and
  // nothing written, when the held text is no store document; false when the
  // item was not saved (the held text then already holds the new document).
  bool SaveDefinition(const ScriptDefinition& definition);

  // Adds one "Program" element after the document's current element (or as
  // the root of an empty document) and leaves the document within its
  // "Params". Doubles are written as the shortest text that reads back to
  // the same value.
  static bool WriteProgram(XmlDocument& document, const ScriptDefinition& definition);

 private:
  std::string storeName_;
  std::string contents_;
  FormulaLibrary& library_;
  ScriptItemStorage* storage_;
};

std::unique_ptr<CustomizedScript> make_custom_script_store(FormulaLibrary& library,
                                                           ScriptItemStorage* storage);
std::unique_ptr<CustomizedScript> make_customized_script(FormulaLibrary& library,
                                                         ScriptItemStorage* storage);

// The process-wide stores over FormulaLibrary::instance(), each created on
// first use and kept until the program ends: the user's own scripts
// ("custom_indicators", plain code) and the imported ones
// ("import_indicators", normally hidden code). They keep their items in the
// storage installed with set_script_item_storage; until one is installed
// nothing loads and every save fails.
CustomizedScript& user_script_store();
CustomizedScript& imported_script_store();
// The store a script belongs to by its flag: plain code the user's store,
// hidden code the imported one.
CustomizedScript& script_store_for(bool isEnabled);
void set_script_item_storage(std::shared_ptr<ScriptItemStorage> storage);

// Start-up of the indicator library: the built-in catalogue, then, for a
// user who may keep scripts, the user's store and then the imported store.
void load_formula_library(bool customScriptPrivilege);
