/*
 * Loads and saves a script store's item as a named template, building a new list and group helper
 * for each call.
 */
#include "qv_orbisk/formula/stores/template_script_storage.h"

#include <memory>

#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/version_sync.h"

bool TemplateScriptItemStorage::LoadItem(const std::string& name, SerializableUI& object) {
  TemplateList list(kTemplateKind);
  CVersionTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  const auto item = list.Find(name);
  // The end test must come first: an unknown name returns false before the iterator is
  // dereferenced, leaving the object untouched.
  return item != list.items.end() && (*item)->Load(&object);
}

bool TemplateScriptItemStorage::SaveItem(const std::string& name, SerializableUI& object) {
  TemplateList list(kTemplateKind);
  CVersionTemplateGroupHelper helper(&list, "", get_template_extension());
  return helper.SaveAs(&object, name) != nullptr;
}

void install_template_script_storage() {
  set_script_item_storage(std::make_shared<TemplateScriptItemStorage>());
}
