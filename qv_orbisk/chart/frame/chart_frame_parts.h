// What a chart frame's model reaches of the window around it: the chart
// window's operations it drives, the frame's task panels and command bars,
// and its dialogs. The frame window fills each with the real thing; tests
// give recording fakes. Every operation of the panels, bars and dialogs has a
// default that does nothing, as a frame without that part behaves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/common/data_cycle.h"

class ChartTheme;
class CTemplateGroupHelper;
class CTemplateItem;
class DataProvider;
class DrawingObjectBase;
class Formula;
class FormulaPanel;
class SerializableUI;
namespace kit {
class PropExchange;
}

// The chart window's operations the frame drives; ChartWindow has each under
// the same name.
class ChartFrameCanvas {
 public:
  using PanePtr = std::shared_ptr<FormulaPanel>;
  using Panes = std::vector<PanePtr>;

  virtual ~ChartFrameCanvas() = default;
  virtual void SetDataProvider(std::shared_ptr<DataProvider> provider) = 0;
  virtual void AddPanel(const PanePtr& pane, const PanePtr& before) = 0;
  virtual void RemovePanel(const PanePtr& pane) = 0;
  virtual void RemoveAllPanels() = 0;
  virtual PanePtr FindPanel(const std::string& name, int index) const = 0;
  virtual Panes GetPanels() const = 0;
  virtual void SetPanelHeight(const PanePtr& pane, float share) = 0;
  virtual void RecalculatePanel(const PanePtr& pane) = 0;
  virtual void SetVisibleRange(int first, int count) = 0;
  virtual void Zoom(double factor) = 0;
  virtual void ClearRangeLock() = 0;
  virtual bool CanUndo() const = 0;
  virtual void ClearUndoHistory() = 0;
  virtual void RemoveAllDrawingObjects(bool record) = 0;
  // The drawing objects alone; loading records them for undo when asked.
  virtual void SerializeDrawingObjects(kit::PropExchange& px, bool record) = 0;
  virtual void ShowDrawingObjects(bool on) = 0;
  virtual bool AreDrawingObjectsVisible() const = 0;
  // Panes, formulas, drawing objects and marker settings.
  virtual void DoPropExchange(kit::PropExchange& px, int mode) = 0;
  virtual bool IsNewsShown() const = 0;
  virtual void ShowNews(bool on) = 0;
  virtual bool IsTransactionsShown() const = 0;
  virtual void ShowTransactions(bool on) = 0;
  virtual void EnablePatternMarking(bool on) = 0;
  virtual std::shared_ptr<ChartTheme> GetTheme() const = 0;
  // Repaints the chart in the theme.
  virtual void SetTheme(std::shared_ptr<ChartTheme> theme) = 0;
};

// The option bar's task panels. A panel whose window does not exist answers
// false to its Has... and is left alone.
class ChartFrameTaskPanels {
 public:
  using PanePtr = std::shared_ptr<FormulaPanel>;
  using FormulaPtr = std::shared_ptr<Formula>;
  struct IndicatorEntry {
    FormulaPtr formula;
    PanePtr pane;
    PanePtr before;
    bool checked = true;
  };

  virtual ~ChartFrameTaskPanels() = default;
  virtual bool HasIndicatorPanel() const { return false; }
  virtual void ClearIndicators() {}
  virtual void AddIndicator(const PanePtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void RemoveIndicator(const PanePtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void ReplaceIndicator(const PanePtr& /*pane*/, const FormulaPtr& /*old*/,
                                const FormulaPtr& /*replacement*/) {}
  virtual void SelectIndicator(const FormulaPtr& /*formula*/) {}
  virtual std::vector<IndicatorEntry> GetIndicatorEntries() const { return {}; }
  virtual void RefreshIndicators() {}
  // The indicator list's own part of the frame's settings.
  virtual void ExchangeIndicators(kit::PropExchange& /*px*/) {}

  virtual bool HasComparePanel() const { return false; }
  virtual void ClearComparisons() {}
  virtual void AddComparison(const PanePtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void RemoveComparison(const PanePtr& /*pane*/, const FormulaPtr& /*formula*/) {}
  virtual void SelectComparison(const FormulaPtr& /*formula*/) {}
  // Refreshes the list and shows the selected row's formula again.
  virtual void RefreshComparisons() {}

  virtual bool HasDrawingPanel() const { return false; }
  virtual void ClearDrawingObjects() {}
  virtual void EnableDrawingLists(bool /*on*/) {}
  // The colour new drawings take (ARGB): the complement of the chart's
  // background, so that they stand out on it.
  virtual void SetDrawingColor(std::uint32_t /*argb*/) {}
  // The chart's drawings as its window reports them; `flag` is the
  // manager's (drawn or brought back by the user on adding, reselect on
  // removing).
  virtual void OnDrawingObjectAdded(const std::shared_ptr<DrawingObjectBase>& /*object*/,
                                    bool /*flag*/) {}
  virtual void OnDrawingObjectRemoved(const std::shared_ptr<DrawingObjectBase>& /*object*/,
                                      bool /*flag*/) {}
  virtual void OnDrawingObjectSelected(const std::shared_ptr<DrawingObjectBase>& /*object*/) {}
  virtual void OnDrawingObjectChanged(const std::shared_ptr<DrawingObjectBase>& /*object*/) {}
  // 0 pointer, 1 drawing with the tool, 2 erase.
  virtual void OnDrawingModeChanged(int /*mode*/, const std::string& /*toolKey*/) {}

  // Selects an item of the option bar (12090 indicators, 12092 compare).
  virtual void SelectGroup(int /*itemId*/) {}
};

// The frame's command bars, option bar and dialogs.
class ChartFrameBars {
 public:
  virtual ~ChartFrameBars() = default;
  virtual void SetPopupCaption(int /*popupId*/, const std::string& /*caption*/) {}
  virtual void SetCommandIcon(int /*controlId*/, int /*iconId*/) {}
  // The caption of a toolbar button of that command; none without one.
  virtual std::optional<std::string> FindButtonCaption(int /*commandId*/) const { return {}; }
  virtual void ShowDataCycle(const DataCycle& /*cycle*/) {}
  // What the data-cycle box shows (a cycle the user typed too); empty
  // without a box.
  virtual std::string GetDataCycleText() const { return {}; }
  virtual bool HasOptionBar() const { return false; }
  virtual bool IsOptionBarOpen() const { return false; }
  virtual void ShowOptionBar(bool /*on*/) {}
  virtual bool AreAllToolbarsVisible() const { return false; }
  virtual void ShowToolbars(bool /*on*/) {}
  // "FavouriteDrawingTools" and "CommandBars": the toolbar's own state.
  virtual void ExchangeFavouriteTools(kit::PropExchange& /*px*/) {}
  virtual void ExchangeCommandBars(kit::PropExchange& /*px*/) {}

  // The count-down question; 1 for OK (also when the time ran out), 2 for
  // cancel. Without a window nobody answers, which skips.
  virtual int AskCountDown(const std::string& /*caption*/, const std::string& /*message*/,
                           int /*seconds*/) {
    return 2;
  }
  // The template store's save-as and organise dialogs of a group; the
  // dialog saves the source under the name the user gives.
  virtual std::shared_ptr<CTemplateItem> SaveAsDialog(CTemplateGroupHelper& /*group*/,
                                                      SerializableUI& /*source*/) {
    return {};
  }
  virtual void Organize(CTemplateGroupHelper& /*group*/) {}
  virtual bool HasTemplateDialogs() const { return false; }
};
