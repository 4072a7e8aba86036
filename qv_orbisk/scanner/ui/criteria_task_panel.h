// The web screener's criteria editor: AND groups as task-panel groups with a
// check box (ticked: the group takes part), each showing one criteria grid
// of its OR members; the "Criteria Options" sheet that offers the
// configuration's criteria for the market, ticked in order.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/propdlg.h>

#include "qv_orbisk/common/link_object_container.h"
#include "qv_orbisk/scanner/criteria_options.h"
#include "qv_orbisk/scanner/criteria_panel.h"
#include "qv_orbisk/scanner/ui/criteria_properties.h"
#include "qv_orbisk/widgets/ui/task_panels.h"

class wxCheckBox;
class wxToolBar;

// The "Criteria Options" sheet: a page a criteria family, listed beside the
// pages; each group of criteria a label and two columns of check boxes. What
// is ticked goes into CriteriaOptions in ticking order.
class CCriteriaOptionsSheet : public wxPropertySheetDialog {
 public:
  CCriteriaOptionsSheet(wxWindow* parent, const ScreenerConfig& config, int market);
  // The box of the key on any page (null: none).
  wxCheckBox* FindBox(const std::string& key) const;
  // As the user's click on the key's box: it changes and the choice follows.
  void Click(const std::string& key);
  std::size_t PageCount() const;
  std::string PageTitle(std::size_t page) const;

 private:
  void AddPage(CriteriaPage page, const ScreenerConfig& config, int market);
  std::vector<wxCheckBox*> boxes_;
};

// Runs the sheet for the market; true when closed with OK (the ticked keys
// then in CriteriaOptions), else nothing is chosen.
bool ShowCriteriaOptions(wxWindow* parent, const ScreenerConfig& config, int market);

class CCriteriaTaskPanel : public CToolbarTaskPanel,
                           public CriteriaPropertiesListener,
                           public SubjectSourceImpl<MarketChangeListener>,
                           public CriteriaPanelView {
 public:
  static constexpr int kId = 12297;
  static constexpr int kAddCriteria = 12299;
  static constexpr int kAddCustomTA = 12308;
  static constexpr int kDeleteCriteria = 12291;
  static constexpr int kAddOrCriteria = 12292;
  static constexpr int kEditCriteria = 12309;

  CCriteriaTaskPanel(wxWindow* parent, CriteriaPanelModel& model);
  ~CCriteriaTaskPanel() override;

  CriteriaPanelModel& Model() { return model_; }
  CCriteriaProperties* Grid(int group) const;

  // The commands; a group command names the group its caption button is on.
  void AddCriteria();
  void AddOrCriteria(int group);
  void DeleteCriteria(int group);
  void AddCustomTA();
  void EditCriteria(int group);
  // The group whose caption toolbar holds the window (-1: none).
  int GroupOfToolbar(const wxWindow* toolbar) const;

  // The criteria grids' reports.
  void OnResizeRequest(int group, int height) override;
  void OnValuesChanged(int member, int group, TemplateCriterion values) override;
  void OnMemberRemoved(int member, int group) override;

  // What the model changes.
  void GroupAdded(int group, const std::shared_ptr<CriteriaObject>& first, bool enabled) override;
  void MemberAdded(int group, const std::shared_ptr<CriteriaObject>& member,
                   const std::string& caption, const std::string& tooltip) override;
  void MemberRemoved(int group) override;
  void GroupRemoved(int group) override;
  void Cleared() override;
  void MarketChanged(int market) override;
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  CustomFormulaEvents FormulaEvents();

  CriteriaPanelModel& model_;
  std::deque<CCriteriaProperties*> grids_;  // the groups' clients, owned by the panel
};

// The criteria pane's page: the panel's own toolbar ("Add Criteria", "Add
// Custom TA") over the panel.
class CCriteriaPanelPage : public wxPanel {
 public:
  CCriteriaPanelPage(wxWindow* parent, CriteriaPanelModel& model,
                     const kit::CommandIcons* icons = nullptr);
  CCriteriaTaskPanel& Panel() { return *panel_; }
  wxToolBar* ToolBar() const { return toolbar_; }

 private:
  wxToolBar* toolbar_ = nullptr;
  CCriteriaTaskPanel* panel_ = nullptr;
};
