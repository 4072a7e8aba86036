/*
 * Keeps a set of indicator scripts as one XML document in memory and moves it between an item
 * storage and the formula library. A save edits a parsed copy of the document, takes over its text
 * and asks the storage to save; the storage calls back through the serializer into
 * DoPropExchange(), which stores the text and has the library read it. A load takes the same path
 * in the other direction. The two process-wide stores share one InstalledStorage, so a storage
 * must be installed before either can load or save.
 */
#include "qv_orbisk/formula/custom_script_store.h"

#include <charconv>
#include <mutex>

#include "kit/prop_exchange.h"
#include "qv_orbisk/common/ara_crypt.h"
#include "qv_orbisk/common/base64_coding.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/formula/formula_library.h"

namespace {

// The leading space lets callers append attributes straight after a tag name or after one another.
std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" +
         XmlDocument::escape_text(value, XmlDocument::attribute_mode) + "\"";
}

// The shortest text that reads back to the same double (0.0001 stays
// 0.0001, where three fixed decimals would lose it).
std::string exact_double(double value) {
  // The shortest form of a double fits well within 64 characters, so the empty result is just a
  // fallback. to_chars() writes no terminating zero, hence the string built from the two pointers.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The declared type decides the form, not what the value happens to hold: 2.5 in an integer
// parameter is written as 3, and the text "x" as 0.
std::string value_text(const FormulaValue& value, int type) {
  switch (type) {
    case FormulaParam::kInteger:
      return std::to_string(to_int(value));
    case FormulaParam::kDouble:
      return exact_double(to_double(value));
    default:
      return to_text(value);
  }
}

std::string parameter_markup(const FormulaParam& param) {
  std::string markup =
      "<FormulaParam" + attribute("Name", param.name) + attribute("Description", param.description);
  // A parameter of a type outside this range keeps its name and description but gets no values and
  // no ParamType. The test relies on the numeric order of the type constants.
  if (param.type < FormulaParam::kInteger || param.type > FormulaParam::kText) {
    return markup + "/>";
  }
  markup += attribute("DefaultValue", value_text(param.defaultValue, param.type)) +
            attribute("MinValue", value_text(param.minimum, param.type)) +
            attribute("MaxValue", value_text(param.maximum, param.type));
  const bool options = param.type == FormulaParam::kText && !param.options.empty();
  if (options) {
    // Joined as the reader splits them, so empty options at either end stay.
    std::string joined;
    for (std::size_t i = 0; i < param.options.size(); ++i) {
      // The separator goes in front of all but the first option, so {"", "x", ""} becomes ",x,".
      if (i > 0) joined += ",";
      joined += param.options[i];
    }
    markup += attribute("Options", joined);
  }
  // "enum" is no type of its own in FormulaParam: it is a text parameter that has options.
  const char* type = param.type == FormulaParam::kInteger  ? "integer"
                     : param.type == FormulaParam::kDouble ? "double"
                     : options                             ? "enum"
                                                           : "string";
  return markup + attribute("ParamType", type) + "/>";
}

// Hidden code: the scrambled text as Base64. This keeps the code from a
// glance at the file and protects nothing; the key is the program's
// scrambler setting, which the files written so far need.
std::string hide_code(std::string code) {
  // The text is scrambled in place, which is why the code is taken by value. The Base64 step is
  // needed because scrambled bytes need not be valid XML text.
  ARACrypt().Transform(program_scrambler_key(), code);
  std::string stored;
  CBase64Coding().EncodeText(code, stored);
  return stored;
}

// SaveDefinition() looks for both elements written here, so the empty Namespace must be present
// before the first script is added.
std::string skeleton(bool ownScripts) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") +
         "<Namespaces xmlns:Formula=\"urn:quorvex-orbisk:formula\" Name=\"FML\" "
         "Version=\"0.9.0.135\">\r\n<Namespace Name=\"" +
         (ownScripts ? "Custom Indicators" : "Imported Indicators") +
         "\" Version=\"\" GroupType=\"3\">\r\n</Namespace>\r\n</Namespaces>\r\n";
}

}  // namespace

// The storage is not owned and may be null: Load() then does nothing, and SaveDefinition() changes
// the held text but returns false without reaching the library.
CustomizedScript::CustomizedScript(std::string storeName, FormulaLibrary& library,
                                   ScriptItemStorage* storage)
    : storeName_(std::move(storeName)), library_(library), storage_(storage) {}

void ScriptEditorSerilizer::DoPropExchange(kit::PropExchange& px, int) {
  store_.DoPropExchange(px);
}

// The result of LoadItem() is dropped, since a store without an item is a normal state.
void CustomizedScript::Load() {
  if (storage_ == nullptr) return;
  ScriptEditorSerilizer serializer(*this);
  storage_->LoadItem(storeName_, serializer);
}

void CustomizedScript::DoPropExchange(kit::PropExchange& px) {
  if (auto section = px.GetSection("ScriptContents")) {
    section->Exchange("Contents", contents_);
  }
  // This runs on storing too, and so a save makes the changed scripts known to the library without
  // a separate load.
  if (!contents_.empty()) library_.ReadNamespaces(contents_);
}

bool CustomizedScript::WriteProgram(XmlDocument& document, const ScriptDefinition& definition) {
  std::string markup = "<Program" + attribute("Name", definition.name) +
                       attribute("IsMainView", definition.isMainView ? "true" : "false") + ">";
  markup += "<FullName>" + XmlDocument::escape_text(definition.fullName) + "</FullName>";
  // An empty description gives an empty element rather than an empty CDATA section.
  markup += "<Description>" +
            (definition.description.empty() ? std::string()
                                            : XmlDocument::encode_cdata(definition.description)) +
            "</Description>";
  // isEnabled picks both the attribute and the form of the code, so the two must change together
  // for a reader to know whether to decode.
  markup += "<Code" + attribute("IsEnabled", definition.isEnabled ? "true" : "false") + ">" +
            XmlDocument::escape_text(definition.isEnabled ? definition.code
                                                          : hide_code(definition.code)) +
            "</Code><Params>";
  for (const FormulaParam& param : definition.params) markup += parameter_markup(param);
  markup += "</Params></Program>";
  // The markup is parsed as it is added. After that the document stands on the new Program, and
  // the two enter_element() steps lead into it and then into Params.
  if (!document.add_subdocument(markup)) return false;
  document.enter_element();
  if (document.find_element("Params")) document.enter_element();
  return true;
}

bool CustomizedScript::SaveDefinition(const ScriptDefinition& definition) {
  XmlDocument document;
  // The namespace is named by the store, whatever the first script's code:
  // the library tells the two stores' namespaces apart by their names.
  const bool ownScripts = storeName_ == kCustomStoreName;
  // All edits are made on this parsed copy, so a return before contents_ is assigned leaves the
  // held text as it was.
  if (!document.set_document(contents_.empty() ? skeleton(ownScripts) : contents_) ||
      !document.find_element("Namespaces")) {
    return false;
  }
  document.enter_element();
  if (!document.find_element("Namespace")) return false;
  document.set_attribute(document.current(), "GroupType", "3");
  document.enter_element();
  if (!definition.previousName.empty()) {
    // Removal also sets the place for the new element, which goes after the current one. In A, B,
    // C, replacing B puts the new script after A, but replacing A leaves nothing before it and the
    // script goes to the end. An unknown name runs the search to the end, so the script is
    // appended.
    while (document.find_element("Program")) {
      if (document.get_attribute(document.current(), "Name") == definition.previousName) {
        document.remove_element();
        break;
      }
    }
  }
  if (!definition.name.empty() && !WriteProgram(document, definition)) return false;
  // Must come before SaveItem(), whose exchange writes contents_. If the save then fails, the held
  // text is newer than the stored item.
  contents_ = document.text();
  if (storage_ == nullptr) return false;
  ScriptEditorSerilizer serializer(*this);
  return storage_->SaveItem(storeName_, serializer);
}

ScriptDefinition script_definition_of(const FormulaDefinition& definition) {
  ScriptDefinition script;
  script.name = definition.name;
  script.fullName = definition.fullName;
  script.description = definition.description;
  script.isMainView = definition.isMainView;
  script.params = definition.params;
  script.code = definition.code;
  script.isEnabled = definition.isEnabled;
  return script;
}

std::unique_ptr<CustomizedScript> make_custom_script_store(FormulaLibrary& library,
                                                           ScriptItemStorage* storage) {
  return std::make_unique<CustomizedScript>(CustomizedScript::kCustomStoreName, library, storage);
}

std::unique_ptr<CustomizedScript> make_customized_script(FormulaLibrary& library,
                                                         ScriptItemStorage* storage) {
  return std::make_unique<CustomizedScript>(CustomizedScript::kImportStoreName, library, storage);
}

namespace {

// The storage the process-wide stores keep their items in: whatever start-up
// installed, or nothing.
class InstalledStorage : public ScriptItemStorage {
 public:
  // The process-wide stores keep a plain pointer to this object, so it is left alive until the
  // process ends.
  static InstalledStorage& instance() {
    static InstalledStorage* const storage = new InstalledStorage();
    return *storage;
  }
  void Set(std::shared_ptr<ScriptItemStorage> storage) {
    const std::lock_guard lock(mutex_);
    storage_ = std::move(storage);
  }
  bool LoadItem(const std::string& name, SerializableUI& object) override {
    // Works on its own shared_ptr outside the lock: a Set() from another thread cannot destroy the
    // storage in mid-load, and the mutex is not held during the exchange.
    const auto storage = Get();
    return storage && storage->LoadItem(name, object);
  }
  bool SaveItem(const std::string& name, SerializableUI& object) override {
    const auto storage = Get();
    return storage && storage->SaveItem(name, object);
  }

 private:
  std::shared_ptr<ScriptItemStorage> Get() {
    const std::lock_guard lock(mutex_);
    return storage_;
  }
  std::mutex mutex_;
  std::shared_ptr<ScriptItemStorage> storage_;
};

}  // namespace

// The store points at InstalledStorage, not at the storage installed at the time, so a later
// set_script_item_storage() takes effect without making the store anew.
CustomizedScript& user_script_store() {
  // Function-local statics: created once under the compiler's guard, never
  // destroyed.
  static CustomizedScript* const store =
      make_custom_script_store(FormulaLibrary::instance(), &InstalledStorage::instance()).release();
  return *store;
}

CustomizedScript& imported_script_store() {
  static CustomizedScript* const store =
      make_customized_script(FormulaLibrary::instance(), &InstalledStorage::instance()).release();
  return *store;
}

CustomizedScript& script_store_for(bool isEnabled) {
  return isEnabled ? user_script_store() : imported_script_store();
}

// A null pointer takes the storage away again; loads and saves then return false.
void set_script_item_storage(std::shared_ptr<ScriptItemStorage> storage) {
  InstalledStorage::instance().Set(std::move(storage));
}

void load_formula_library(bool customScriptPrivilege) {
  FormulaLibrary::instance().Load();
  // Without the privilege the two stores are not touched, and texts they already hold stay.
  if (!customScriptPrivilege) return;
  user_script_store().Load();
  imported_script_store().Load();
}
