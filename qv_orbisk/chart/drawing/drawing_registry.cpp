/*
 * Keeps one process-wide map from tool key to creator and display name, and makes figures from it.
 * Registration writes the map; creation and the key list read it. Loading goes through creation,
 * so a figure already has its type key and instance name when its saved section is read into it.
 */
#include "qv_orbisk/chart/drawing/drawing_registry.h"

#include <map>

#include "kit/prop_exchange.h"

namespace {

struct ToolEntry {
  DrawingObjectCreator creator;
  std::string displayName;
};

// The map is built on the first call, so registrations from global initializers of other source
// files find it ready whatever order they run in.
std::map<std::string, ToolEntry>& tool_registry() {
  static std::map<std::string, ToolEntry> registry;
  return registry;
}

}  // namespace

int register_drawing_object_type(const std::string& key, DrawingObjectCreator creator,
                                 const std::string& displayName) {
  ToolEntry& entry = tool_registry()[key];
  entry.creator = std::move(creator);
  entry.displayName = displayName.empty() ? key : displayName;
  return 0;
}

DrawingObjectPtr create_drawing_object(const std::string& key) {
  const auto& registry = tool_registry();
  const auto found = registry.find(key);
  // Calling an empty std::function would throw, so an entry without a creator counts as unknown.
  if (found == registry.end() || !found->second.creator) return {};
  DrawingObjectPtr object = found->second.creator();
  if (!object) return {};
  object->SetTypeKey(key);
  object->SetInstanceName(found->second.displayName);
  return object;
}

std::vector<std::string> drawing_object_type_keys() {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : tool_registry()) keys.push_back(key);
  return keys;
}

DrawingObjectPtr load_drawing_object(kit::PropExchange& section, int mode) {
  if (!section.IsLoading()) return {};
  std::string type;
  section.Exchange("Type", type);
  DrawingObjectPtr object = create_drawing_object(type);
  if (object) object->DoPropExchange(section, mode);
  return object;
}
