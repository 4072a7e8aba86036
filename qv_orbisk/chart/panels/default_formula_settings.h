// The user's default properties per indicator: for each indicator name one
// formula whose parameter values and output styles every new instance of
// that indicator takes, kept in the template "FormulaSetting" of the
// template kind "DefaultFmlSetting". The defaults are copies of the saved
// formulas, so a formula later edited on a chart leaves its default alone.
// User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "qv_orbisk/common/serializable_ui.h"

class Formula;
class FormulaLibrary;

class DefaultFmlSetting : public SerializableUI {
 public:
  static constexpr const char* kTemplateKind = "DefaultFmlSetting";
  static constexpr const char* kTemplateName = "FormulaSetting";

  // The process-wide setting over the process-wide library, made on first use.
  static DefaultFmlSetting& instance();

  // Stored formulas are made again from their call texts by the library.
  explicit DefaultFmlSetting(FormulaLibrary& library);
  DefaultFmlSetting(const DefaultFmlSetting&) = delete;
  DefaultFmlSetting& operator=(const DefaultFmlSetting&) = delete;

  // Gives a new formula the stored parameter values and output styles of
  // its name; nothing for an empty pointer or a name without defaults.
  void ApplyTo(const std::shared_ptr<Formula>& formula);
  // Makes a copy of the formula the default of its name and saves.
  void SaveFrom(const std::shared_ptr<Formula>& formula);
  // Drops the default of the name and saves; nothing (no save) without one.
  void Remove(const std::string& name);
  // True when the template was there to load, or was written.
  bool LoadOrSave(bool load);
  void DoPropExchange(kit::PropExchange& px, int mode) override;

  bool IsLoaded() const { return loaded_; }
  // The stored default of a name; empty when there is none.
  std::shared_ptr<const Formula> GetDefault(const std::string& name) const;

 private:
  FormulaLibrary& library_;
  std::map<std::string, std::shared_ptr<Formula>> defaults_;
  bool loaded_ = false;
};
