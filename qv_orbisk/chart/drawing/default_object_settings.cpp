/*
 * Mirrors a map of prototype figures, keyed by tool, to one stored template. ApplyTo and SaveFrom
 * both try a load while loaded_ is false; LoadOrSave passes this object to exchange_kind_template,
 * and DoPropExchange then fills or writes the map.
 */
#include "qv_orbisk/chart/drawing/default_object_settings.h"

#include <utility>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/session/template_store.h"

bool exchange_kind_template(const std::string& kind, const std::string& name,
                            SerializableUI& object, bool load) {
  TemplateList list(kind);
  CTemplateGroupHelper group(&list, "", get_template_extension());
  group.Enumerate();
  if (!load) return group.SaveAs(&object, name) != nullptr;
  const auto found = list.Find(name);
  return found != list.items.end() && (*found)->Load(&object);
}

DefaultDrawObjSetting& DefaultDrawObjSetting::instance() {
  // Made once, under the initialisation guard of a function-local static.
  static DefaultDrawObjSetting setting;
  return setting;
}

void DefaultDrawObjSetting::ApplyTo(const DrawingObjectPtr& object) {
  if (!object) return;
  // A failed load leaves loaded_ false, so the next call tries again and finds a template stored
  // in the meantime.
  if (!loaded_) LoadOrSave(true);
  const DrawingObjectPtr prototype = GetPrototype(object->GetTypeKey());
  if (!prototype) return;
  for (const PropertyItem& item : prototype->GetProperties())
    object->SetProperty(item.Name, item.Value);
}

void DefaultDrawObjSetting::SaveFrom(const DrawingObjectPtr& object) {
  if (!object) return;
  // Saving writes the whole map, so the stored tools must be in it first: with ArrowLine in the
  // file and Line being saved, an unloaded map would write Line alone. The load must also precede
  // the assignment below, since it replaces prototypes of the same key.
  if (!loaded_) LoadOrSave(true);
  DrawingObjectPtr prototype(object->Clone());
  // The copy lives until the process ends: it must not keep the chart's
  // pane or font alive.
  prototype->SetScreenTranslator(nullptr);
  prototype->SetFont(nullptr);
  prototypes_[object->GetTypeKey()] = std::move(prototype);
  LoadOrSave(false);
}

bool DefaultDrawObjSetting::LoadOrSave(bool load) {
  return exchange_kind_template(kTemplateKind, kTemplateName, *this, load);
}

DrawingObjectPtr DefaultDrawObjSetting::GetPrototype(const std::string& key) const {
  const auto found = prototypes_.find(key);
  return found == prototypes_.end() ? nullptr : found->second;
}

void DefaultDrawObjSetting::DoPropExchange(kit::PropExchange& px, int /*mode*/) {
  kit::PropEnumerator entries = px.GetEnumerator("DrawObj");
  if (px.IsStoring()) {
    entries.Begin(prototypes_.size());
    std::size_t i = 0;
    for (const auto& [key, prototype] : prototypes_) {
      const auto entry = entries.Item(i++);
      if (!prototype) continue;
      std::string name = prototype->GetTypeKey();
      entry->Exchange("Name", name);
      prototype->DoPropExchange(*entry, 0);
    }
    return;
  }
  // Entries are laid over the map without clearing it, so the last of several entries for one tool
  // stays.
  const std::size_t count = entries.Begin();
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = entries.Item(i);
    std::string name;
    entry->Exchange("Name", name);
    const DrawingObjectPtr prototype = create_drawing_object(name);
    if (!prototype) continue;
    prototype->DoPropExchange(*entry, 0);
    prototypes_[prototype->GetTypeKey()] = prototype;
  }
  // Set by a load only, even one with no entries; storing returns earlier.
  loaded_ = true;
}
