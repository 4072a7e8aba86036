// The script stores' items in the template store: one template of kind
// "FormulaScript" per store, named by the store, no sub-folder, ".xml",
// made by the versioned group helper so that it is synchronised with the
// template service when template synchronisation is on.
#pragma once

#include <string>

#include "qv_orbisk/formula/custom_script_store.h"

class TemplateScriptItemStorage : public ScriptItemStorage {
 public:
  static constexpr const char* kTemplateKind = "FormulaScript";

  bool LoadItem(const std::string& name, SerializableUI& object) override;
  bool SaveItem(const std::string& name, SerializableUI& object) override;
};

// Makes the program's two script stores keep their items in the template
// store (start-up, before the stores are loaded).
void install_template_script_storage();
