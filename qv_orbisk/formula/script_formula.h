#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "qv_orbisk/formula/fml_instructions.h"
#include "qv_orbisk/formula/formula_param.h"
#include "qv_orbisk/formula/series_pool.h"
#include "qv_orbisk/formula/visual_attribute.h"

class DataProvider;
namespace kit {
class PropExchange;
}

// A parameter name with a value, as the chart sets and reads it.
struct ParameterValue {
  std::string name;
  FormulaValue value;
};

// An indicator as the chart, the scanner and the formula built-in handle it.
class Formula : public std::enable_shared_from_this<Formula> {
 public:
  virtual ~Formula() = default;

  // Loads or stores the visual attributes chosen per output name.
  virtual void DoPropExchange(kit::PropExchange& px) = 0;
  // The output series in output order.
  virtual FormulaOutputs Calculate(std::shared_ptr<DataProvider> provider) = 0;
  // The name followed by the parameter values, such as MA(13,'close price').
  virtual std::string GetDescription() const = 0;
  virtual std::string GetName() const = 0;
  virtual std::string GetFullName() const = 0;
  virtual std::string GetDescriptionText() const = 0;
  virtual std::string GetScriptText() const = 0;
  virtual bool IsMainView() const = 0;
  virtual bool IsEditable() const = 0;
  virtual bool IsDeletable() const = 0;
  // false, and nothing stored or read, for a name that is not declared.
  virtual bool SetParameter(const ParameterValue& value) = 0;
  virtual bool GetParameter(ParameterValue& value) const = 0;
  virtual FormulaParams GetParameters() const = 0;
  virtual void SetVisualAttribute(std::string outputName,
                                  std::shared_ptr<VisualAttribute> attribute) = 0;
  virtual std::shared_ptr<VisualAttribute> GetVisualAttribute(
      const std::string& outputName) const = 0;
  virtual std::shared_ptr<Formula> Clone() const = 0;
  virtual void CopyVisualAttributesTo(std::shared_ptr<Formula> other) const = 0;
};

// A compiled script with its declared parameters, their current values, its
// texts, flags and the visual attributes chosen per output name.
class ScriptFormula : public Formula {
 public:
  // Names the formula "Fml" with the next number of the process-wide counter.
  ScriptFormula(std::shared_ptr<const FmlInstructions> program, FormulaParams parameters,
                std::string scriptText);
  ScriptFormula(const ScriptFormula&) = default;

  void SetName(std::string name) { name_ = std::move(name); }
  void SetFullName(std::string fullName) { fullName_ = std::move(fullName); }
  void SetDescriptionText(std::string text) { descriptionText_ = std::move(text); }
  void SetMainView(bool mainView) { mainView_ = mainView; }
  void SetEditable(bool editable) { editable_ = editable; }
  void SetDeletable(bool deletable) { deletable_ = deletable; }

  const std::shared_ptr<const FmlInstructions>& Program() const { return program_; }
  // What the formula keeps from run to run.
  const SeriesPool& Pool() const { return *pool_.pool; }
  SeriesPool& Pool() { return *pool_.pool; }

  void DoPropExchange(kit::PropExchange& px) override;
  FormulaOutputs Calculate(std::shared_ptr<DataProvider> provider) override;
  // The same into the caller's list, which is emptied first: a caller that
  // keeps the list (and drops the outputs before the next run) lets a
  // repeated run over the same bar count allocate nothing.
  void Calculate(std::shared_ptr<DataProvider> provider, FormulaOutputs& outputs);
  std::string GetDescription() const override;
  std::string GetName() const override { return name_; }
  std::string GetFullName() const override { return fullName_; }
  std::string GetDescriptionText() const override { return descriptionText_; }
  std::string GetScriptText() const override { return scriptText_; }
  bool IsMainView() const override { return mainView_; }
  bool IsEditable() const override { return editable_; }
  bool IsDeletable() const override { return deletable_; }
  bool SetParameter(const ParameterValue& value) override;
  bool GetParameter(ParameterValue& value) const override;
  FormulaParams GetParameters() const override { return parameters_; }
  void SetVisualAttribute(std::string outputName,
                          std::shared_ptr<VisualAttribute> attribute) override;
  std::shared_ptr<VisualAttribute> GetVisualAttribute(const std::string& outputName) const override;
  std::shared_ptr<Formula> Clone() const override;
  void CopyVisualAttributesTo(std::shared_ptr<Formula> other) const override;

 private:
  const FormulaParam* FindParameter(const std::string& name) const;

  FormulaParams parameters_;
  std::shared_ptr<const FmlInstructions> program_;
  std::string name_;
  std::string fullName_;
  std::string descriptionText_;
  FormulaParameterValues parameterValues_;
  bool mainView_ = false;
  bool editable_ = true;
  bool deletable_ = true;
  std::string scriptText_;
  std::map<std::string, std::shared_ptr<VisualAttribute>> visualAttributes_;

  // The formula's own series pool; a copy (a clone) starts with an empty one,
  // so clones may run on different threads.
  struct OwnPool {
    OwnPool() = default;
    OwnPool(const OwnPool&) : OwnPool() {}
    OwnPool& operator=(const OwnPool&) { return *this; }
    std::unique_ptr<SeriesPool> pool = std::make_unique<SeriesPool>();
  };
  OwnPool pool_;
};

std::shared_ptr<ScriptFormula> make_script_formula(std::shared_ptr<const FmlInstructions> program,
                                                   const FormulaParams& parameters,
                                                   std::string scriptText);
