// The chart frame's indicator panel, "Indicators" (option-bar item 12090):
// the chart's indicators in a check list under a small toolbar (Add More...,
// Delete, Move Up, Move Down, Edit) and the property grid of the selected
// one, whose caption button saves its properties as the indicator's
// defaults. What the panel decides is IndicatorPanelModel's (chart/panels);
// these are its windows.
#pragma once

#include <memory>
#include <string>

#include <wx/panel.h>

#include "qv_orbisk/chart/panels/indicator_panel_model.h"
#include "qv_orbisk/chart/ui/drawing_task_panel.h"
#include "qv_orbisk/chart/ui/property_page_grid.h"

class wxToolBar;

// The indicator list: the rows of an IndicatorInstanceRows, no delete
// squares; the tooltip of a row is its indicator's full name.
class CIndicatorInstanceList : public CInstanceListBox {
 public:
  CIndicatorInstanceList(wxWindow* parent, wxWindowID id,
                         chart_panels::IndicatorInstanceRows& rows);
  // Shows the rows as they are now.
  void Sync();

 private:
  chart_panels::IndicatorInstanceRows& rows_;
  int tipRow_ = -1;
};

// The property page of the selected indicator (grid 12015).
class CIndProperties : public CPageItemsGrid {
 public:
  static constexpr int kGridId = 12015;
  CIndProperties(wxWindow* parent, wxWindowID id, chart_panels::IndicatorPanelModel& model);
};

class CIndTaskPanel : public CToolbarTaskPanel, public chart_panels::IndicatorPanelView {
 public:
  CIndTaskPanel(wxWindow* parent, wxWindowID id, chart_panels::IndicatorPanelOwner& owner);
  ~CIndTaskPanel() override;

  chart_panels::IndicatorPanelModel& Model() { return *model_; }
  CIndicatorInstanceList& List() { return *list_; }
  CIndProperties& Properties() { return *properties_; }
  wxToolBar& Toolbar() { return *toolbar_; }

  // The frame's calls.
  void ClearIndicators();
  void AddIndicator(const chart_panels::PanePtr& pane, const chart_panels::FormulaPtr& formula);
  void RemoveIndicator(const chart_panels::PanePtr& pane, const chart_panels::FormulaPtr& formula);
  void ReplaceIndicator(const chart_panels::PanePtr& pane, const chart_panels::FormulaPtr& old,
                        const chart_panels::FormulaPtr& replacement);
  void SelectIndicator(const chart_panels::FormulaPtr& formula);
  void RefreshProperties();
  // A toolbar command, as the user's click. "Add More..." opens the formula
  // manager, "Edit" opens it on the selected indicator; a formula picked
  // there is added to the chart, and one saved or deleted there changes the
  // list.
  void OnCommand(int id);
  // The list's and toolbar's state shown again (after the rows changed).
  void Sync();

  // IndicatorPanelView
  void RequestGroupHeight(int group, int height) override;
  void ShowPage(bool rebuilt) override;

 private:
  void OpenFormulaDialog(const chart_panels::FormulaPtr& formula);

  chart_panels::IndicatorPanelOwner& owner_;
  std::unique_ptr<chart_panels::IndicatorPanelModel> model_;
  wxPanel* window_ = nullptr;
  wxToolBar* toolbar_ = nullptr;
  CIndicatorInstanceList* list_ = nullptr;
  CIndProperties* properties_ = nullptr;
};
