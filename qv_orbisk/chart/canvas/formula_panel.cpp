/*
 * Evaluates a pane's formulas over a data provider, settles each output's colours and style, and
 * tells the pane's listeners of changes. Calculate is the centre: it rebuilds the output lists and
 * both formula-output maps from scratch, while the add, remove and replace functions change only
 * the formula list, so their effect on the outputs waits for the next Calculate. Outputs that come
 * from another provider are followed through listeners that several panes can share by instrument
 * code. Event delivery needs the pane to be owned by a shared_ptr.
 */
#include "qv_orbisk/chart/canvas/formula_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_compiler.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

// The name under which a colour script reads the output it is colouring.
constexpr const char* kThisData = "THIS_DATA";

// Script results are computed doubles, so codes are matched with a tolerance: 9.99999999 counts as
// 10. NaN matches nothing, because every comparison with it is false.
bool near(double a, double b) { return std::fabs(a - b) < 1e-7; }

ArgbColor or_theme(const OptionalColor& own, ArgbColor themeColor) {
  return own.argb == kNoColor ? themeColor : own.argb;
}

}  // namespace

// Attached to the provider while any pane holds it; tells each pane that
// shows the provider's data.
class FormulaPanel::ExternalDataListener : public DataProviderListener {
 public:
  // Attaching registers this object's address, so the listener must not be copied; the shared
  // provider pointer keeps the provider alive until the destructor has detached.
  explicit ExternalDataListener(std::shared_ptr<DataProvider> provider)
      : provider_(std::move(provider)) {
    provider_->attach(this);
  }
  ~ExternalDataListener() override { provider_->detach(this); }
  ExternalDataListener(const ExternalDataListener&) = delete;
  ExternalDataListener& operator=(const ExternalDataListener&) = delete;

  void Add(FormulaPanel* pane) {
    if (std::find(panes_.begin(), panes_.end(), pane) == panes_.end()) panes_.push_back(pane);
  }
  void Remove(FormulaPanel* pane) { std::erase(panes_, pane); }

  void OnDataChanged() override {
    // A pane may recalculate, and so leave this list, while it is told.
    const std::vector<FormulaPanel*> panes = panes_;
    for (FormulaPanel* pane : panes)
      if (std::find(panes_.begin(), panes_.end(), pane) != panes_.end())
        pane->NotifyExternalDataChanged();
  }

 private:
  std::shared_ptr<DataProvider> provider_;
  // Each pane takes itself out before it lets the listener go.
  std::vector<FormulaPanel*> panes_;
};

void FormulaPanel::NotifyExternalDataChanged() {
  TellQuietly([](FmlPanelListener& l, const PanelPtr& self) { l.OnExternalDataChanged(self); });
}

// Tells the listeners one event; a listener that throws ends the telling
// there, and the caller hears nothing of it.
template <class Event>
void FormulaPanel::TellQuietly(Event event) {
  // The lock is empty while the pane is being built or destroyed, or if no shared_ptr owns it;
  // nothing is told then. Otherwise self keeps the pane alive until the last listener has
  // returned, even if one of them drops it.
  const auto self = weak_from_this().lock();
  if (!self) return;
  try {
    for_each([&](FmlPanelListener* l) { event(*l, self); });
  } catch (...) {
  }
}

FormulaPanel::FormulaPanel(std::string name, int index, std::shared_ptr<ChartTheme> theme)
    : PaneGeometry(theme ? std::move(theme)
                         : ChartThemeDatabase::instance().load_chart_theme(
                               ChartThemeDatabase::GetDefaultThemeName())),
      name_(std::move(name)),
      index_(index),
      referenceValue_(std::numeric_limits<double>::quiet_NaN()) {}

// A listener can outlive this pane when other panes share it, and it holds plain pointers, so the
// pane has to take itself out here.
FormulaPanel::~FormulaPanel() {
  // The listeners leave their providers before anything else goes.
  for (const auto& listener : externalListeners_) listener->Remove(this);
  externalListeners_.clear();
}

std::shared_ptr<FormulaPanel> make_formula_panel(std::string name, int index) {
  return std::make_shared<FormulaPanel>(std::move(name), index);
}

void FormulaPanel::AddFormula(FormulaPtr formula) {
  if (!formula || std::find(formulas_.begin(), formulas_.end(), formula) != formulas_.end()) return;
  formulas_.push_back(formula);
  // Unlike TellQuietly, this throws when no shared_ptr owns the pane, and a listener's exception
  // reaches the caller. The formula is already in the list by then.
  const auto self = shared_from_this();
  for_each([&](FmlPanelListener* l) { l->OnFormulaAdded(self, formula); });
}

bool FormulaPanel::RemoveFormula(const FormulaPtr& formula) {
  const auto it = std::find(formulas_.begin(), formulas_.end(), formula);
  if (it == formulas_.end()) return false;
  // The argument may refer to the very element being erased, for example one taken from
  // GetFormulas, so a copy is kept for the listeners.
  const FormulaPtr removed = *it;
  formulas_.erase(it);
  highlighted_.reset();
  selected_.reset();
  TellQuietly([&](FmlPanelListener& l, const PanelPtr& self) { l.OnFormulaRemoved(self, removed); });
  return true;
}

bool FormulaPanel::ReplaceFormula(const FormulaPtr& old, FormulaPtr replacement) {
  const auto it = std::find(formulas_.begin(), formulas_.end(), old);
  if (it == formulas_.end()) return false;
  const FormulaPtr previous = *it;
  formulas_.erase(it);
  formulas_.push_back(replacement);
  highlighted_.reset();
  selected_.reset();
  const auto self = shared_from_this();
  for_each([&](FmlPanelListener* l) { l->OnFormulaReplaced(self, previous, replacement); });
  return true;
}

void FormulaPanel::RemoveAllFormulas() {
  // Listeners are told while the pane still holds its formulas, whereas RemoveFormula erases
  // first. The loop runs over a copy, so a listener that changes the list cannot upset it. A
  // listener that throws cuts short the telling for that formula only.
  const std::vector<FormulaPtr> held = formulas_;
  for (const FormulaPtr& f : held)
    TellQuietly([&](FmlPanelListener& l, const PanelPtr& self) { l.OnFormulaRemoved(self, f); });
  formulas_.clear();
  highlighted_.reset();
  selected_.reset();
}

FormulaPanel::FormulaPtr FormulaPanel::FindFormula(const std::string& description) const {
  for (const FormulaPtr& f : formulas_)
    if (f->GetDescription() == description) return f;
  return nullptr;
}

FormulaOutputs FormulaPanel::GetFormulaOutputs(const FormulaPtr& formula) const {
  const auto it = formulaOutputs_.find(formula);
  return it == formulaOutputs_.end() ? FormulaOutputs{} : it->second;
}

// An output of the last Calculate is found directly. Failing that, the drawn list is searched and
// its position carried over: a copy at drawn[2] belongs to the formula of outputs[2]. This relies
// on both lists having the same order, and lists of different length give null.
FormulaPanel::FormulaPtr FormulaPanel::GetFormulaOf(const OutputPtr& output) const {
  if (const auto it = outputFormulas_.find(output); it != outputFormulas_.end()) return it->second;
  const auto& drawn = GetDrawnOutputs();
  const auto& outputs = GetOutputs();
  if (drawn.size() != outputs.size()) return nullptr;
  const auto at = std::find(drawn.begin(), drawn.end(), output);
  if (at == drawn.end()) return nullptr;
  const auto it = outputFormulas_.find(outputs[static_cast<std::size_t>(at - drawn.begin())]);
  return it == outputFormulas_.end() ? nullptr : it->second;
}

void FormulaPanel::Calculate(const std::shared_ptr<DataProvider>& provider,
                             ExternalCounts& counts) {
  std::vector<OutputPtr> all;
  outputFormulas_.clear();
  formulaOutputs_.clear();
  const ChartTheme& theme = *GetTheme();
  // At least 1, so that the modulo below never divides by zero when the theme has no line colours.
  const std::size_t lineColors = std::max<std::size_t>(theme.LineColors.size(), 1);
  std::size_t position = 0;
  // Letting go before the loop means a listener held by this pane alone is destroyed and made anew
  // if still needed, while one shared with other panes lives on and is joined again.
  for (const auto& listener : externalListeners_) listener->Remove(this);
  externalListeners_.clear();
  externalCodes_.clear();

  FormulaPtr main;
  const FormulaData* barColorSource = nullptr;
  // What was evaluated stays when a later formula throws.
  struct Keep {
    FormulaPanel& pane;
    std::vector<OutputPtr>& outputs;
    bool done = false;
    // Runs when the loop is left by an exception. The old bar count is passed because the time
    // axis is only updated after the loop.
    ~Keep() {
      if (!done) pane.SetOutputs(outputs, pane.GetBarCount());
    }
  } keep{*this, all};

  for (const FormulaPtr& formula : formulas_) {
    FormulaOutputs outs = formula->Calculate(provider);
    if (formula->GetName() == kMainFormulaName) main = formula;
    for (const OutputPtr& out : outs) {
      FormulaData& o = *out;
      VisualAttribute& va = o.visualAttribute;
      // Only outputs evaluated once MAIN has been reached can supply bar colours, so formulas
      // ahead of it in the list are ignored. A later source replaces an earlier one.
      if (main && (o.attributeObjects.count(attribute_object::kFillColors) ||
                   o.attributeObjects.count(attribute_object::kBorderColors)))
        barColorSource = &o;
      if (o.drawKind != kDrawHorzLine) {
        // The style the user saved for the output overrides the script's,
        // keeping what only the script sets.
        if (const auto saved = formula->GetVisualAttribute(o.name)) va.ApplyStyle(*saved);
      }
      if (va.colorIndex < 0) {
        if (va.color.isNone && !theme.LineColors.empty())
          va.color = OptionalColor(theme.LineColors[position]);
        // The position moves on even when the output has its own colour, and runs on across
        // formulas. With three line colours and a second output that sets its own, the outputs get
        // colour 0, their own, colour 2, then colour 0 again.
        position = (position + 1) % lineColors;
      } else if (!theme.IndexedColors.empty()) {
        // A palette index replaces any colour set before, including a saved one, and wraps round:
        // index 17 in a palette of 16 takes entry 1.
        va.color = OptionalColor(
            theme.IndexedColors[static_cast<std::size_t>(va.colorIndex) % theme.IndexedColors.size()]);
      }
      // The line colour must be final here, since it fills the bars the script leaves alone. The
      // up and down colours are not yet defaulted, so the script step falls back to the theme
      // itself.
      ApplyColorScript(o, provider);
      if (va.horizontalDisplacement != 0) o.Displace(va.horizontalDisplacement, true);
      if (va.upColor.isNone) va.upColor = OptionalColor(theme.UpColor);
      if (va.downColor.isNone) va.downColor = OptionalColor(theme.DownColor);
      if (va.upBarColor.isNone) va.upBarColor = OptionalColor(theme.UpBarColor);
      if (va.downBarColor.isNone) va.downBarColor = OptionalColor(theme.DownBarColor);
      if (va.widthIsDefault) va.width = theme.LineWidth;
      CountExternalData(o, counts);
      if (main && barColorSource) TransferBarColors(main, *barColorSource);
    }
    // Outputs are published only once the whole formula is styled, so a throw part way leaves none
    // of its outputs in the lists.
    for (const OutputPtr& out : outs) {
      all.push_back(out);
      outputFormulas_[out] = formula;
    }
    formulaOutputs_[formula] = std::move(outs);
  }
  // Set before the list is moved away below, or the guard would hand the emptied list to
  // SetOutputs again.
  keep.done = true;
  std::vector<double> times = provider ? provider->GetSeries(DataProvider::kBarTime)
                                       : std::vector<double>{};
  const int bars = static_cast<int>(times.size());
  AxisX().SetData(std::move(times), provider ? provider->GetDataCycle() : DataCycle{});
  SetOutputs(std::move(all), bars);
}

void FormulaPanel::CountExternalData(const FormulaData& output, ExternalCounts& counts) {
  if (!output.sourceProvider) return;
  // The code tells instruments apart; their names need not.
  const std::string code = output.sourceProvider->GetText(DataProvider::kCode);
  // One pane joins an instrument's listener once, however many of its outputs show that
  // instrument.
  if (std::find(externalCodes_.begin(), externalCodes_.end(), code) != externalCodes_.end()) return;
  externalCodes_.push_back(code);
  // The map holds weak pointers, so lock gives null both for a new code and for one whose last
  // pane has let go; either way a fresh listener is attached to this output's provider.
  std::shared_ptr<ExternalDataListener> listener = counts[code].lock();
  if (!listener) {
    listener = std::make_shared<ExternalDataListener>(output.sourceProvider);
    counts[code] = listener;
  }
  listener->Add(this);
  externalListeners_.push_back(std::move(listener));
}

// Compiles each text once and keeps the result, failures included, so a broken script is not
// compiled again on every Calculate. THIS_DATA is declared as an input only if the text contains
// it.
std::shared_ptr<ScriptFormula> FormulaPanel::ColorScriptFormula(const std::string& text) {
  if (const auto it = colorScripts_.find(text); it != colorScripts_.end()) return it->second;
  FormulaParams inputs;
  if (text.find(kThisData) != std::string::npos)
    inputs.emplace_back(kThisData, static_cast<int>(kSeriesKind));
  std::shared_ptr<ScriptFormula> formula;
  try {
    formula = compile_script_cstring(text, inputs);
  } catch (const ScriptCompileError&) {
    // Remembered as not compiling: the output gets no per-bar colours.
  }
  colorScripts_.emplace(text, formula);
  return formula;
}

void FormulaPanel::ApplyColorScript(FormulaData& output,
                                    const std::shared_ptr<DataProvider>& provider) {
  VisualAttribute& va = output.visualAttribute;
  // Cleared first, so an output without a usable script keeps no per-bar colours from before.
  va.barColors1.clear();
  va.barColors2.clear();
  const std::string text = va.CurrentColorScript();
  if (text.empty() || !provider) return;
  const std::shared_ptr<ScriptFormula> script = ColorScriptFormula(text);
  if (!script) return;
  // This must be the same test as in ColorScriptFormula, which declares the input. The compiled
  // script is shared by outputs with equal text, so the parameter is set anew before each run.
  if (text.find(kThisData) != std::string::npos) {
    // The script reads a copy: the output itself is still being styled.
    script->SetParameter({kThisData, std::make_shared<FormulaData>(output)});
  }
  const FormulaOutputs outs = script->Calculate(provider);
  const ChartTheme& theme = *GetTheme();
  const ArgbColor own = va.color.argb;
  const ArgbColor up = or_theme(va.upColor, theme.UpColor);
  const ArgbColor down = or_theme(va.downColor, theme.DownColor);
  for (const OutputPtr& w : outs) {
    const std::vector<double>& values = w->values;
    // Never shorter than an earlier script output made the lists.
    const std::size_t n =
        std::max({values.size(), output.values.size(), va.barColors1.size()});
    // Only added entries are filled, so colours from earlier script outputs survive. With 100
    // output values and 90 script values, the last ten bars keep the output's own colour.
    va.barColors1.resize(n, own);
    va.barColors2.resize(n, kNoColor);
    // Script outputs are applied in order, so a later one overrides an earlier one bar by bar. A
    // value matching no code leaves the bar as it was.
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double v = values[i];
      if (near(v, kScriptUp)) {
        va.barColors1[i] = up;
        va.barColors2[i] = theme.UpBorderColor;
      } else if (near(v, kScriptDown)) {
        va.barColors1[i] = down;
        va.barColors2[i] = theme.DownBorderColor;
      } else if (near(v, kScriptOwnColor)) {
        va.barColors1[i] = own;
      } else if (near(v, kScriptFirstColor)) {
        va.barColors1[i] = w->visualAttribute.color.argb;
      } else if (near(v, kScriptSecondColor)) {
        va.barColors2[i] = w->visualAttribute.color.argb;
      }
    }
  }
}

void FormulaPanel::TransferBarColors(const FormulaPtr& main, const FormulaData& source) {
  const auto it = formulaOutputs_.find(main);
  // MAIN has no entry until all its outputs are styled, so calls made during its own pass end
  // here.
  if (it == formulaOutputs_.end() || it->second.empty()) return;
  FormulaData& target = *it->second.front();
  if (&target == &source) return;
  for (const auto& [key, value] : source.attributeObjects) target.attributeObjects[key] = value;
}

void FormulaPanel::NotifyChanged() {
  TellQuietly([](FmlPanelListener& l, const PanelPtr& self) { l.OnPanelChanged(self); });
}

void FormulaPanel::OnRangeChanged() { NotifyChanged(); }

void FormulaPanel::SetTheme(std::shared_ptr<ChartTheme> theme) {
  PaneGeometry::SetTheme(std::move(theme));
  NotifyChanged();
}

void FormulaPanel::SetReferenceValue(double time) {
  referenceValue_ = time;
  SetReferenceTime(time);
  NotifyChanged();
}

void FormulaPanel::SetAutoScale(bool on) {
  AxisY().SetAutoScale(on);
  NotifyChanged();
}

void FormulaPanel::SetTimeLabels(bool on) {
  AxisX().SetShowLabels(on);
  NotifyChanged();
}

void FormulaPanel::SetCloseable(bool on) {
  // An unchanged flag causes no repaint.
  if (on == closeable_) return;
  closeable_ = on;
  PaneGeometry::SetCloseable(on);
  NotifyChanged();
}

void FormulaPanel::SetSelectedRange(int first, int count) {
  const int visibleFirst = GetFirstBar();
  first = std::max(first, visibleFirst);
  // With bars 100 to 149 visible, a request for 30 bars from 140 is cut to 10. A start past the
  // visible end gives a count of 0; the inner max keeps the upper bound from going below zero,
  // which std::clamp does not allow.
  count = std::clamp(count, 0, std::max(0, visibleFirst + GetBarShown() - first));
  selectedFirst_ = first;
  selectedCount_ = count;
  NotifyChanged();
}
