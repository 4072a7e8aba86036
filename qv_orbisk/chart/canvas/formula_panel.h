// One pane of a chart: its ordered formulas, evaluated together over the
// chart's data provider, with every output given its final colours and styles
// from the formula's saved attributes and the chart theme. The pane's layout,
// scaling and hit testing are those of PaneGeometry; its listeners (the chart
// window) hear of formula changes, of changed data of other instruments that
// its outputs show, and of repaints it needs.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/fml_instructions.h"
#include "qv_orbisk/formula/formula_data.h"

class Formula;
class FormulaPanel;
class PanePainter;
class ScriptFormula;

// Every slot is optional; the pane passes itself.
class FmlPanelListener : public LinkableObject<1> {
 public:
  using PanelPtr = std::shared_ptr<FormulaPanel>;
  using FormulaPtr = std::shared_ptr<Formula>;
  virtual ~FmlPanelListener() = default;
  virtual void OnFormulaAdded(const PanelPtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void OnFormulaReplaced(const PanelPtr& /*pane*/, const FormulaPtr& /*old*/,
                                 const FormulaPtr& /*replacement*/) {}
  virtual void OnFormulaRemoved(const PanelPtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void OnExternalDataChanged(const PanelPtr& /*pane*/) {}
  virtual void OnPanelChanged(const PanelPtr& /*pane*/) {}
};

// What the caption line showed for one visible output at its last drawing.
// The output is held, not copied: a frame of a long chart would otherwise
// copy every output's values on each paint.
struct CaptionItem {
  std::shared_ptr<Formula> formula;
  std::shared_ptr<const FormulaData> output;
  int bar = -1;
  ArgbColor color = kNoArgbColor;
  std::string timeText;
};

class FormulaPanel : public PaneGeometry,
                     public SubjectSourceImpl<FmlPanelListener>,
                     public std::enable_shared_from_this<FormulaPanel>,
                     public SerializableUI {
 public:
  // Follows one other instrument's provider for every pane that shows it.
  class ExternalDataListener;
  // Per other instrument (by code), the listener the panes of one chart
  // window share: it lives while a pane shows that instrument's data.
  using ExternalCounts = std::map<std::string, std::weak_ptr<ExternalDataListener>>;
  using FormulaPtr = std::shared_ptr<Formula>;
  using OutputPtr = std::shared_ptr<FormulaData>;
  // Decides whether the user may load a partner study of that name.
  using StudyEntitlement = std::function<bool(const std::string& formulaName)>;

  static constexpr const char* kMainFormulaName = "MAIN";
  // Values of a colour script's outputs.
  static constexpr double kScriptUp = 10;
  static constexpr double kScriptDown = -10;
  static constexpr double kScriptOwnColor = 0;
  static constexpr double kScriptFirstColor = 1;
  static constexpr double kScriptSecondColor = 2;

  // A null theme takes the theme database's default theme.
  FormulaPanel(std::string name, int index, std::shared_ptr<ChartTheme> theme = nullptr);
  ~FormulaPanel() override;
  FormulaPanel(const FormulaPanel&) = delete;
  FormulaPanel& operator=(const FormulaPanel&) = delete;

  const std::string& GetName() const { return name_; }
  int GetIndex() const { return index_; }

  // An empty pointer and a formula already held are ignored.
  void AddFormula(FormulaPtr formula);
  bool RemoveFormula(const FormulaPtr& formula);
  // The replacement goes to the end of the list.
  bool ReplaceFormula(const FormulaPtr& old, FormulaPtr replacement);
  void RemoveAllFormulas();
  // The first formula whose description is exactly the text.
  FormulaPtr FindFormula(const std::string& description) const;
  int GetFormulaCount() const { return static_cast<int>(formulas_.size()); }
  const std::vector<FormulaPtr>& GetFormulas() const { return formulas_; }
  FormulaOutputs GetFormulaOutputs(const FormulaPtr& formula) const;
  // The formula of an output, or of the output at the same place when a
  // rebased copy of the drawn outputs is given.
  FormulaPtr GetFormulaOf(const OutputPtr& output) const;

  // Evaluates every formula over the provider. Exceptions of formulas pass
  // on; the pane then holds the outputs of the formulas before.
  void Calculate(const std::shared_ptr<DataProvider>& provider, ExternalCounts& counts);
  const std::vector<std::string>& GetExternalCodes() const { return externalCodes_; }
  std::size_t GetExternalListenerCount() const { return externalListeners_.size(); }

  void SetTheme(std::shared_ptr<ChartTheme> theme);
  void SetReferenceValue(double time);
  double GetReferenceValue() const { return referenceValue_; }
  void SetAutoScale(bool on);
  void SetTimeLabels(bool on);
  bool GetTimeLabels() const { return AxisX().GetShowLabels(); }
  void SetCloseable(bool on);
  bool IsCloseable() const { return closeable_; }
  void SetSelectedRange(int first, int count);
  int GetSelectedFirst() const { return selectedFirst_; }
  int GetSelectedCount() const { return selectedCount_; }
  void SetSelectedOutput(OutputPtr output) { selected_ = std::move(output); }
  void SetHighlightedOutput(OutputPtr output) { highlighted_ = std::move(output); }
  const OutputPtr& GetSelectedOutput() const { return selected_; }
  const OutputPtr& GetHighlightedOutput() const { return highlighted_; }

  // The close box, both axes, the outputs in their styles, the plot border
  // and the value markers.
  void Draw(PanePainter& painter);
  // The caption, the crosshair and the marks over what Draw drew; the
  // snapped point is used when either coordinate is a number.
  void DrawOverlay(PanePainter& painter, PointF mouse, PointF snapped, int market);
  void DrawCloseBox(PanePainter& painter) const;
  // The boxes of the outputs' last values on the value axis, laid out
  // together so that close values all read; drawn over the axis's labels,
  // which leave their room.
  std::vector<FormulaAxisY::PlacedBox> PlaceValueMarkers(PanePainter& painter) const;
  std::deque<CaptionItem> GetCaptionItems() const { return captionItems_; }

  // The pane's formulas under "Formula" and its "Closeable" flag; loading
  // skips formulas the library cannot make and partner studies the user may
  // not see.
  void DoPropExchange(kit::PropExchange& px, int mode) override;
  // Replaces the entitlement test of loading (the user's privileges).
  void SetStudyEntitlement(StudyEntitlement test) { entitlement_ = std::move(test); }

  // The colour-script formulas compiled so far, one per script text.
  std::size_t GetCompiledColorScriptCount() const { return colorScripts_.size(); }

 protected:
  void OnRangeChanged() override;

 private:
  using PanelPtr = std::shared_ptr<FormulaPanel>;
  template <class Event>
  void TellQuietly(Event event);
  void NotifyChanged();
  void NotifyExternalDataChanged();
  void ApplyColorScript(FormulaData& output, const std::shared_ptr<DataProvider>& provider);
  std::shared_ptr<ScriptFormula> ColorScriptFormula(const std::string& text);
  void TransferBarColors(const FormulaPtr& main, const FormulaData& source);
  void CountExternalData(const FormulaData& output, ExternalCounts& counts);
  bool MayLoad(const Formula& formula) const;

  std::string name_;
  int index_ = 0;
  std::vector<FormulaPtr> formulas_;
  std::vector<std::string> externalCodes_;
  std::map<OutputPtr, FormulaPtr> outputFormulas_;
  std::map<FormulaPtr, FormulaOutputs> formulaOutputs_;
  OutputPtr highlighted_;
  OutputPtr selected_;
  int selectedFirst_ = 0;
  int selectedCount_ = 0;
  bool closeable_ = true;
  double referenceValue_;
  std::vector<std::shared_ptr<ExternalDataListener>> externalListeners_;
  // A null entry remembers a text that does not compile.
  std::map<std::string, std::shared_ptr<ScriptFormula>> colorScripts_;
  StudyEntitlement entitlement_;
  std::deque<CaptionItem> captionItems_;
};

std::shared_ptr<FormulaPanel> make_formula_panel(std::string name, int index);
