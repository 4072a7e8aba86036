// For tests of chart panes: a provider over fixed series that can announce a
// change, and a formula that hands out copies of prepared outputs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_formula.h"

namespace qv::testing {

// Lookups read the two public maps directly, so a test can change a series or text at will. Edits
// stay silent until Changed() is called.
class SeriesProvider : public DataProvider {
 public:
  // Closes as given, open 1 below, high 2 above, low 2 below; times 1, 2, ...
  static std::shared_ptr<SeriesProvider> FromCloses(const std::vector<double>& closes,
                                                    std::string code = "A1") {
    auto p = std::make_shared<SeriesProvider>();
    std::vector<double> times, opens, highs, lows;
    // A close of 10 at index 0 becomes time 1, open 9, high 12 and low 8. A NaN close makes open,
    // high and low NaN too, while time and volume stay finite, so the bar still exists. Empty
    // closes give empty series under the same keys.
    for (std::size_t i = 0; i < closes.size(); ++i) {
      times.push_back(static_cast<double>(i + 1));
      opens.push_back(closes[i] - 1);
      highs.push_back(closes[i] + 2);
      lows.push_back(closes[i] - 2);
    }
    p->fields = {{kClose, closes}, {kOpen, opens}, {kHigh, highs},
                 {kLow, lows},     {kBarTime, times}, {kVolume, std::vector<double>(closes.size(), 100)}};
    p->texts = {{kCode, code}, {kName, "Name of " + code}};
    return p;
  }
  // Returns a copy, and an unknown id gives the same empty vector as a stored empty series.
  // FindSeries tells the two apart with a null pointer.
  std::vector<double> GetSeries(int fieldId) override {
    const auto it = fields.find(fieldId);
    return it == fields.end() ? std::vector<double>{} : it->second;
  }
  // The pointer leads into the map itself and not to a copy. It stays valid when other fields are
  // added, but not once its own entry is erased or the provider is gone.
  const std::vector<double>* FindSeries(int fieldId) override {
    const auto it = fields.find(fieldId);
    return it == fields.end() ? nullptr : &it->second;
  }
  std::string GetText(int key) override {
    const auto it = texts.find(key);
    return it == texts.end() ? std::string{} : it->second;
  }
  void Changed() { NotifyDataChanged(); }
  // Counts through the inherited size(), which lets a test see whether panes share a listener or
  // have dropped it.
  std::size_t ListenerCount() const { return size(); }

  std::map<int, std::vector<double>> fields;
  std::map<int, std::string> texts;
};

// Each calculation returns fresh copies of the prepared outputs.
class StubFormula : public Formula {
 public:
  // An empty description turns into the name plus "()", so "C" is described as "C()". Tests that
  // look a formula up by description rely on this.
  StubFormula(std::string name, std::vector<FormulaData> outputs, std::string description = {})
      : name_(std::move(name)),
        description_(description.empty() ? name_ + "()" : std::move(description)),
        outputs_(std::move(outputs)) {}

  void DoPropExchange(kit::PropExchange&) override {}
  // The provider is ignored. New objects are made on each call because a pane writes colours,
  // shifted values and styles into the outputs it receives; handing out the same objects would
  // carry those changes into the next calculation.
  FormulaOutputs Calculate(std::shared_ptr<DataProvider>) override {
    ++calculations;
    FormulaOutputs outs;
    for (const FormulaData& o : outputs_) outs.push_back(std::make_shared<FormulaData>(o));
    return outs;
  }
  std::string GetDescription() const override { return description_; }
  std::string GetName() const override { return name_; }
  std::string GetFullName() const override { return name_; }
  std::string GetDescriptionText() const override { return {}; }
  std::string GetScriptText() const override { return {}; }
  bool IsMainView() const override { return false; }
  bool IsEditable() const override { return true; }
  bool IsDeletable() const override { return true; }
  bool SetParameter(const ParameterValue&) override { return false; }
  bool GetParameter(ParameterValue&) const override { return false; }
  FormulaParams GetParameters() const override { return {}; }
  // Keeps the pointer, not a copy: one style saved under two output names is a single shared
  // object, and a later change to it shows under both.
  void SetVisualAttribute(std::string name, std::shared_ptr<VisualAttribute> a) override {
    saved_[std::move(name)] = std::move(a);
  }
  std::shared_ptr<VisualAttribute> GetVisualAttribute(const std::string& name) const override {
    const auto it = saved_.find(name);
    return it == saved_.end() ? nullptr : it->second;
  }
  // The copy takes over the calculation count and shares the saved style objects with its source.
  std::shared_ptr<Formula> Clone() const override { return std::make_shared<StubFormula>(*this); }
  void CopyVisualAttributesTo(std::shared_ptr<Formula>) const override {}

  int calculations = 0;

 private:
  // Must stay declared before description_, whose initialiser reads it; members are initialised in
  // declaration order.
  std::string name_;
  std::string description_;
  std::vector<FormulaData> outputs_;
  std::map<std::string, std::shared_ptr<VisualAttribute>> saved_;
};

// An output over the values, styled by script attribute words.
inline FormulaData Output(std::string name, std::vector<double> values,
                          const std::vector<std::string>& words = {}) {
  FormulaData o(std::move(values));
  o.name = std::move(name);
  // Words are applied in the order given, so each one acts on what the earlier ones have set.
  for (const std::string& w : words) o.SetAttributes(w);
  return o;
}

// Records what a pane tells its listeners.
struct PanelEvents : FmlPanelListener {
  // Grows in the order of the calls and is compared as a whole, so a test that cares about later
  // events clears it first.
  std::vector<std::string> seen;
  void OnFormulaAdded(const PanelPtr&, const FormulaPtr& f) override {
    seen.push_back("added " + f->GetName());
  }
  void OnFormulaReplaced(const PanelPtr&, const FormulaPtr& o, const FormulaPtr& n) override {
    seen.push_back("replaced " + o->GetName() + " by " + n->GetName());
  }
  void OnFormulaRemoved(const PanelPtr&, const FormulaPtr& f) override {
    seen.push_back("removed " + f->GetName());
  }
  // Names the pane and not the instrument, so two instruments that change in one pane leave two
  // equal entries.
  void OnExternalDataChanged(const PanelPtr& p) override { seen.push_back("data of " + p->GetName()); }
  void OnPanelChanged(const PanelPtr&) override { seen.push_back("changed"); }
};

}  // namespace qv::testing
