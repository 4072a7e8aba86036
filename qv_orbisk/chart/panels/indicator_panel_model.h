// What the chart frame's "Indicators" panel decides, without its windows:
// the list of the chart's indicators in the order of the chart's panes (main
// pane indicators first by short name, then the indicators of their own
// panes; hidden rows stay where they were and are kept with the chart), the
// property page of the selected indicator (its parameters, and per output
// visibility, shift, weight, style, colours and reference times, every edit
// written straight back), and the panel that joins the two to the chart
// frame. The windows in chart/ui show this and hand the user's acts to it.
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/chart/panels/property_page_items.h"
#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/formula/fml_instructions.h"

class Formula;
class FormulaPanel;
class FormulaLibrary;
namespace kit {
class PropExchange;
}

namespace chart_panels {

using FormulaPtr = std::shared_ptr<Formula>;
using PanePtr = std::shared_ptr<FormulaPanel>;
// The outputs a pane draws for a formula (the pane's own list unless a test
// gives its own).
using OutputsOf = std::function<FormulaOutputs(const PanePtr&, const FormulaPtr&)>;
FormulaOutputs pane_outputs(const PanePtr& pane, const FormulaPtr& formula);

// A list row of a formula: its text, whether it is shown, and the pane it is
// or was shown in.
struct FormulaRow {
  std::string text;
  bool checked = true;
  FormulaPtr formula;
  PanePtr pane;
};

// ---- the indicator list ------------------------------------------------------

class IndicatorInstanceListListener : public LinkableObject<0> {
 public:
  virtual ~IndicatorInstanceListListener() = default;
  // Show or hide; `nextCheckedPane` is the pane of the first checked row
  // below (empty for a main pane formula or none), in front of which a pane
  // made for the formula goes.
  virtual void OnIndicatorChecked(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                                  const PanePtr& nextCheckedPane) = 0;
  // The selected row changed; all empty when none is selected.
  virtual void OnIndicatorSelected(const PanePtr& pane, const FormulaPtr& formula,
                                   bool checked) = 0;
  virtual void OnListHeightChanged(int preferredHeight) = 0;
  // Around a move: the key is the pane's name followed by the formula's
  // full name; `done` false just before, true after a shown row is back.
  virtual void OnIndicatorMoving(const std::string& key, bool done) = 0;
};

struct IndicatorItemState {
  FormulaPtr formula;
  PanePtr pane;
  PanePtr nextCheckedPane;
  bool checked = false;
};

class IndicatorInstanceRows : public SubjectSourceImpl<IndicatorInstanceListListener> {
 public:
  // A restored hidden row has no pane until it is first shown.
  using Row = FormulaRow;
  static constexpr const char* kSection = "QvIndicator";
  static constexpr const char* kEntry = "Panel";

  void SetRowHeight(int height) { rowHeight_ = height; }
  int GetPreferredHeight() const;
  const std::vector<Row>& Rows() const { return rows_; }
  int GetSelection() const { return selection_; }
  // The program's selection (no announcement); -1 for none.
  void SetSelection(int row) { selection_ = IsValidIndex(row) ? row : -1; }
  bool IsValidIndex(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }

  // Inserts at the row's ordered place and announces the height; the index.
  int InsertItem(const PanePtr& pane, const FormulaPtr& formula, int position, bool checked);
  void DeleteItem(int row);
  // Move Up (-1) and Move Down (+1) of the selected row.
  void MoveItem(int row, int step);
  // target: where to (-1: the end); receives the new index.
  void MoveItemTo(int row, int& target);
  void Clear();

  // The chart's reports; none announces anything but RemoveFormula's empty
  // property page and SelectFormula's selection.
  void AddFormula(const PanePtr& pane, const FormulaPtr& formula);
  void RemoveFormula(const PanePtr& pane, const FormulaPtr& formula);
  void ReplaceFormula(const PanePtr& pane, const FormulaPtr& old, const FormulaPtr& replacement);
  void SelectFormula(const FormulaPtr& formula);
  // After an edit: the row's pane, and its text when the description changed.
  void RefreshFormula(const PanePtr& pane, const FormulaPtr& formula);

  int FindFormula(const FormulaPtr& formula) const;
  std::vector<IndicatorItemState> GetItems() const;
  bool GetCheckedItem(int row, PanePtr& pane, FormulaPtr& formula) const;
  PanePtr GetNextCheckedPanel(const FormulaPtr& formula, int row) const;
  // The tooltip of a row: the formula's full name, at most 79 characters.
  std::string GetToolTip(int row) const;

  // The user's acts.
  void OnCheckChange(int row, bool checked);
  void OnSelChange(int row);
  void OnResize() { AnnounceHeight(); }

  // The hidden rows under "QvIndicator": each an entry "Panel" with "Pos",
  // "Text" and the formula's own keys. Loading makes each formula again
  // from its text; one the library does not answer is skipped, one whose
  // place is past the rows is appended.
  void DoPropExchange(kit::PropExchange& px, FormulaLibrary& library);

 private:
  void AnnounceHeight();
  void AnnounceSelection();
  std::string MoveKey(const Row& row) const;

  std::vector<Row> rows_;
  int selection_ = -1;
  int rowHeight_ = 16;
};

// ---- the indicator property page ---------------------------------------------

class IndicatorPropertiesOwner {
 public:
  virtual ~IndicatorPropertiesOwner() = default;
  virtual void OnFormulaParametersChanged(const FormulaPtr& formula) = 0;
  virtual void OnFormulaAttributesChanged(const FormulaPtr& formula) = 0;
};

// What both formula pages share: the shown formula and pane, the rows, and
// the choice between building the rows anew and refreshing their values.
class FormulaPropertyPage {
 public:
  explicit FormulaPropertyPage(OutputsOf outputs) : outputsOf_(std::move(outputs)) {}
  virtual ~FormulaPropertyPage() = default;
  FormulaPropertyPage(const FormulaPropertyPage&) = delete;
  FormulaPropertyPage& operator=(const FormulaPropertyPage&) = delete;

  // Shows the formula of the pane; nothing for an empty pointer or no
  // outputs. The same pair again only refreshes the values. True when the
  // rows were made again or emptied (the grid has to be built anew).
  bool SetFormula(const FormulaPtr& formula, const PanePtr& pane);
  virtual void RefreshValues() = 0;
  const PageTree& Page() const { return page_; }
  PageTree& Page() { return page_; }
  const FormulaPtr& GetFormula() const { return formula_; }
  const PanePtr& GetPane() const { return pane_; }

 protected:
  virtual void Rebuild() = 0;
  virtual void ClearIndex() = 0;
  FormulaOutputs Outputs() const { return outputsOf_(pane_, formula_); }
  // The attribute text into the output of that name (first its palette
  // colour dropped, for a colour of its own) and into the formula's stored
  // attributes; nothing without such an output.
  void ApplyOutputAttribute(const std::string& output, const std::string& text);
  void ClearColorIndex(const std::string& output);

  OutputsOf outputsOf_;
  FormulaPtr formula_;
  PanePtr pane_;
  PageTree page_;
};

class IndicatorProperties : public FormulaPropertyPage {
 public:
  explicit IndicatorProperties(IndicatorPropertiesOwner& owner, OutputsOf outputs = pane_outputs);

  void RefreshValues() override;
  // A row the user changed (its value already in the item): written back
  // to the formula or the output. A parameter entry that is no number or
  // outside the parameter's range is refused: the message names it, the
  // item gets its old value back and nothing is written.
  std::optional<std::string> OnItemChanged(PageItem& item);
  // The shown formula becomes the default of its name; false with none.
  bool SaveAsDefault();
  // Where SaveAsDefault stores (the process-wide defaults unless set).
  void SetDefaultStore(std::function<void(const FormulaPtr&)> store) { store_ = std::move(store); }

 private:
  void Rebuild() override;
  void ClearIndex() override {
    parameterItems_.clear();
    blocks_.clear();
  }
  void AddColorItems(const FormulaData& output, PageItem& parent, bool named);
  void RefreshColorItems(const FormulaData& output, PageItem& block);
  std::optional<std::string> ApplyParameter(PageItem& item);
  void Apply(const std::string& output, const std::string& text);

  IndicatorPropertiesOwner& owner_;
  std::function<void(const FormulaPtr&)> store_;
  // Per shown output, in output order, the row under which its items are
  // (its own visibility row, or the category for an unnamed output).
  struct Block {
    std::string name;
    std::vector<PageItem*> items;
  };
  std::vector<PageItem*> parameterItems_;
  std::vector<Block> blocks_;
};

// Whether an output of that draw kind gets rows on the page.
bool is_shown_output_kind(int drawKind);
// "REFSTARTTIME"/"REFENDTIME" with the date: eight decimals of a day, which
// the attribute reader takes unchanged.
std::string reference_time_attribute(const char* keyword, double date);

// ---- the panel ------------------------------------------------------------------

class IndicatorPanelOwner {
 public:
  virtual ~IndicatorPanelOwner() = default;
  virtual void ShowIndicator(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                             const PanePtr& before) = 0;
  virtual void KeepDrawingsAcrossMove(const std::string& key, bool done) = 0;
  virtual void RecalculatePanel(const PanePtr& pane, const FormulaPtr& formula) = 0;
  virtual void OnFormulaAttributesChanged(const PanePtr& pane, const FormulaPtr& formula) = 0;
  virtual void AddFormula(const std::string& callText) = 0;
  virtual void RebuildFormulaInstances(const std::string& name) = 0;
  virtual bool HasCustomScriptPrivilege() const { return true; }
};

class IndicatorPanelView {
 public:
  virtual ~IndicatorPanelView() = default;
  virtual void RequestGroupHeight(int group, int height) = 0;
  // The page's rows were made again (true) or only their values changed.
  virtual void ShowPage(bool rebuilt) = 0;
};

inline constexpr int kIndicatorListGroup = 0;
inline constexpr int kIndicatorPropertiesGroup = 1;
inline constexpr int kIndicatorAddMore = 12246;
inline constexpr int kIndicatorDelete = 12218;
inline constexpr int kIndicatorMoveUp = 12161;
inline constexpr int kIndicatorMoveDown = 12162;
inline constexpr int kIndicatorEdit = 12183;

class IndicatorPanelModel : public IndicatorInstanceListListener, IndicatorPropertiesOwner {
 public:
  IndicatorPanelModel(IndicatorPanelOwner& owner, IndicatorPanelView& view,
                      OutputsOf outputs = pane_outputs);
  ~IndicatorPanelModel() override;
  IndicatorPanelModel(const IndicatorPanelModel&) = delete;
  IndicatorPanelModel& operator=(const IndicatorPanelModel&) = delete;

  IndicatorInstanceRows& Rows() { return rows_; }
  IndicatorProperties& Properties() { return properties_; }
  // The toolbar's height above the list (0: the window has no toolbar,
  // whose list heights then leave the group alone).
  void SetToolbarHeight(int height) { toolbarHeight_ = height; }
  void SetPageRowHeight(int height) { pageRowHeight_ = height; }

  // The frame's calls.
  void AddIndicator(const PanePtr& pane, const FormulaPtr& formula);
  void RemoveIndicator(const PanePtr& pane, const FormulaPtr& formula);
  void ReplaceIndicator(const PanePtr& pane, const FormulaPtr& old, const FormulaPtr& replacement);
  void SelectIndicator(const FormulaPtr& formula) { rows_.SelectFormula(formula); }
  void RefreshProperties();

  // The toolbar's commands: Delete, Move Up, Move Down on the selected row.
  void OnCommand(int id);
  // "Edit" only for a user with the custom-script privilege on a selected,
  // shown and editable indicator.
  bool IsEditEnabled() const;
  // The formula dialog changed (`remove` false) or deleted a formula: every
  // row of the old name goes when the name changed or it was deleted, and
  // the chart's instances of the new name are made again (added when the
  // chart had none).
  void OnFormulaListChanged(const std::string& oldName, const std::string& newName, bool remove);
  // The formula dialog opens: it has saved nothing yet.
  void BeginFormulaDialog() { savedInDialog_.clear(); }
  // The dialog's OK on a formula adds it to the chart, except the first OK
  // on a formula this dialog saved while the chart shows it: the save has
  // already put the new code on the chart, and a second pane of the same
  // script is not what the user asked for. A further OK adds another one.
  void OnFormulaChosen(const std::string& name);
  // A page row the user changed; the message of a refused entry.
  std::optional<std::string> OnItemChanged(PageItem& item);
  void UpdatePageHeight();

  // IndicatorInstanceListListener
  void OnIndicatorChecked(const PanePtr& pane, const FormulaPtr& formula, bool checked,
                          const PanePtr& nextCheckedPane) override;
  void OnIndicatorSelected(const PanePtr& pane, const FormulaPtr& formula, bool checked) override;
  void OnListHeightChanged(int preferredHeight) override;
  void OnIndicatorMoving(const std::string& key, bool done) override;

 private:
  // IndicatorPropertiesOwner
  void OnFormulaParametersChanged(const FormulaPtr& formula) override;
  void OnFormulaAttributesChanged(const FormulaPtr& formula) override;
  void Show(const FormulaPtr& formula, const PanePtr& pane);
  // The shown row of an edited formula written again; its pane, or none
  // for a formula without a shown row.
  PanePtr RefreshShownRow(const FormulaPtr& formula);

  IndicatorPanelOwner& owner_;
  IndicatorPanelView& view_;
  IndicatorInstanceRows rows_;
  IndicatorProperties properties_;
  int toolbarHeight_ = 0;
  int pageRowHeight_ = 20;
  // The names the open formula dialog saved, each until its first OK.
  std::vector<std::string> savedInDialog_;
};

}  // namespace chart_panels
