// The stored default properties per drawing tool: one prototype object per
// tool key, kept in the template "FormulaSetting" of the template kind
// "DefaultDrawObjSetting". A new figure takes its prototype's properties
// (not its points, key or name) when the user has no "Default" style of the
// tool. Prototypes are copies, so a figure later edited on a chart leaves
// the default alone. User-interface thread only.
#pragma once

#include <map>
#include <string>

#include "qv_orbisk/chart/drawing/drawing_object.h"
#include "qv_orbisk/common/serializable_ui.h"

// Loads the object from, or saves it as, the template of that name in the
// file templates of a kind (empty file-name prefix, ".xml"). Loading is
// false when there is no such template or it cannot be read; saving reuses
// the template or makes it, false when it cannot be written.
bool exchange_kind_template(const std::string& kind, const std::string& name,
                            SerializableUI& object, bool load);

class DefaultDrawObjSetting : public SerializableUI {
 public:
  static constexpr const char* kTemplateKind = "DefaultDrawObjSetting";
  static constexpr const char* kTemplateName = "FormulaSetting";

  // The process-wide setting, made on first use.
  static DefaultDrawObjSetting& instance();

  DefaultDrawObjSetting() = default;
  DefaultDrawObjSetting(const DefaultDrawObjSetting&) = delete;
  DefaultDrawObjSetting& operator=(const DefaultDrawObjSetting&) = delete;

  // Gives the object the properties of its tool's prototype, reading the
  // template first while the setting is not loaded; nothing without one.
  void ApplyTo(const DrawingObjectPtr& object);
  // Makes a copy of the object its tool's prototype and saves the setting.
  void SaveFrom(const DrawingObjectPtr& object);
  // True when the template was there to load, or was written.
  bool LoadOrSave(bool load);
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  bool IsLoaded() const { return loaded_; }
  // The prototype of a tool key; empty when there is none.
  DrawingObjectPtr GetPrototype(const std::string& key) const;

 private:
  std::map<std::string, DrawingObjectPtr> prototypes_;
  bool loaded_ = false;
};
