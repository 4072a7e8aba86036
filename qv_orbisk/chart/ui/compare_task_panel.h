// The chart frame's comparison panel, "Compare Counters" (option-bar item
// 12092): the compared counters under the chart's own instrument with the
// "Click to Choose ..." row that opens the instrument search in place, the
// style page of the selected comparison and the reference settings. What
// the panel decides is ComparePanelModel's (chart/panels); these are its
// windows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qv_orbisk/chart/panels/compare_panel_model.h"
#include "qv_orbisk/chart/ui/drawing_task_panel.h"
#include "qv_orbisk/chart/ui/property_page_grid.h"

namespace qv2 {
class CInPlaceCounterSearchComob;
}
namespace kit {
class GridComboChoiceEvent;
}

// The comparison list: row 0 the chart's own instrument (no box, no delete
// square), a row a comparison, and last the push button that opens the
// instrument search over itself.
class CCompInstanceList : public CInstanceListBox {
 public:
  CCompInstanceList(wxWindow* parent, wxWindowID id, chart_panels::CompInstanceRows& rows);
  void Sync();
  // Opens the search box over the button row (as a press on it).
  void OpenCounterChooser();
  qv2::CInPlaceCounterSearchComob* Chooser() const;
  // Where the codes the search box chooses go (the panel's rules).
  void SetChooserHandler(std::function<void(const std::string&)> chosen) {
    chosen_ = std::move(chosen);
  }
  // A code the search box chose, as its message brings it.
  void OnCounterChosen(const std::string& code);

 protected:
  bool IsFixedRow(int row) const override;
  void DrawRow(wxDC& dc, const wxRect& rect, int row) const override;

 private:
  void OnChoice(kit::GridComboChoiceEvent& event);

  chart_panels::CompInstanceRows& rows_;
  std::function<void(const std::string&)> chosen_;
};

class CCompTaskPanel : public CAutoResizeTaskPanel, public chart_panels::ComparePanelView {
 public:
  static constexpr int kPropertiesGridId = 12015;
  static constexpr int kReferenceGridId = 12036;

  CCompTaskPanel(wxWindow* parent, wxWindowID id, chart_panels::ComparePanelOwner& owner);
  ~CCompTaskPanel() override;

  chart_panels::ComparePanelModel& Model() { return *model_; }
  CCompInstanceList& List() { return *list_; }
  CPageItemsGrid& Properties() { return *properties_; }
  CPageItemsGrid& Reference() { return *reference_; }

  void ClearComparisons();
  void AddComparison(const chart_panels::PanePtr& pane, const chart_panels::FormulaPtr& formula);
  void RemoveComparison(const chart_panels::PanePtr& pane, const chart_panels::FormulaPtr& formula);
  void SelectComparison(const chart_panels::FormulaPtr& formula);
  void RefreshComparisons();
  void Sync();

  // ComparePanelView
  void RequestGroupHeight(int group, int height) override;
  void ShowPage(int group, bool rebuilt) override;

 private:
  std::unique_ptr<chart_panels::ComparePanelModel> model_;
  CCompInstanceList* list_ = nullptr;
  CPageItemsGrid* properties_ = nullptr;
  CPageItemsGrid* reference_ = nullptr;
};
