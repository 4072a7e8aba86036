/*
 * Turns the user's commands on the criteria pane into calls on the CriteriaPanelModel and builds
 * the windows that follow the model's changes. A command for new criteria runs the modal options
 * sheet, which collects the ticked keys in the shared CriteriaOptions; the panel passes them to
 * the model, whose changes come back through the view methods that add, fill or remove groups.
 * Edits in a grid reach the panel as listener reports and go on to the model. The list grids_ runs
 * parallel to the panel's groups, so one index must name both a group and its grid.
 */
#include "qv_orbisk/scanner/ui/criteria_task_panel.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/listbook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/scroll_bars.h"
#include "qv_orbisk/formula/formula_library.h"
#include "qv_orbisk/scanner/screener_config.h"

// --- the options sheet ---

CCriteriaOptionsSheet::CCriteriaOptionsSheet(wxWindow* parent, const ScreenerConfig& config,
                                             int market) {
  // The style must be set before Create, which builds the book control according to it.
  SetSheetStyle(wxPROPSHEET_LISTBOOK);
  Create(parent, wxID_ANY, "Criteria Options", wxDefaultPosition, wxDefaultSize,
         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  CreateButtons(wxOK | wxCANCEL);
  for (CriteriaPage page : criteria_pages(market)) AddPage(page, config, market);
  GetBookCtrl()->SetSelection(0);
  LayoutDialog();
  const wxSize page = FromDIP(wxSize(350, 200));
  // The layout has fitted the dialog by now, and this only enlarges it: the width to at least 350
  // + 150 = 500 and the height by 200 / 2 = 100, in display-independent units.
  SetSize(wxSize(std::max(GetSize().x, page.x + FromDIP(150)), GetSize().y + page.y / 2));
}

void CCriteriaOptionsSheet::AddPage(CriteriaPage page, const ScreenerConfig& config, int market) {
  std::vector<ScreenerGroup> groups;
  switch (page) {
    case CriteriaPage::Fundamental:
      groups = config.GetFaGroups();
      break;
    case CriteriaPage::Technical:
      groups = config.GetTaGroups();
      break;
    case CriteriaPage::Consensus:
      groups = config.GetConsensusGroups();
      break;
    case CriteriaPage::Price:
      groups = config.GetPriceGroups();
      break;
  }
  auto& options = CriteriaOptions::instance();
  const CriteriaPageLayout layout = layout_criteria_page(
      groups,
      [&](const std::string& key) { return config.GetCriterionTitleForMarket(key, market); },
      options.GetIdOffset());
  // The offset moves on by this page's number of boxes, so the ids continue from page to page:
  // after a page of 12 boxes the next layout starts 12 higher.
  options.SetIdOffset(options.GetIdOffset() + layout.boxCount);

  auto* window = new kit::FitsItsScrollBars<wxScrolledWindow>(GetBookCtrl(), wxID_ANY);
  using L = CriteriaPageLayout;
  const wxFont font(wxFontInfo(10).FaceName("Arial"));
  for (const auto& entry : layout.entries) {
    auto* label =
        new wxStaticText(window, L::kLabelId, wxString::FromUTF8(entry.label),
                         window->FromDIP(wxPoint(L::kMargin, entry.labelY)),
                         window->FromDIP(wxSize(L::kLabelRight - L::kMargin, L::kRowHeight)));
    label->SetFont(font.Bold());
    for (const auto& box : entry.boxes) {
      auto* check = new wxCheckBox(window, box.id, wxString::FromUTF8(box.caption),
                                   window->FromDIP(wxPoint(box.x, box.y)));
      check->SetFont(font);
      // The tooltip is also the box's identity: FindBox compares it with the key, so any other
      // text here would break the lookup.
      check->SetToolTip(wxString::FromUTF8(box.key));
      // The key is copied into the handler because the layout it comes from ends with this method,
      // while the box lives on.
      check->Bind(wxEVT_CHECKBOX, [key = box.key](wxCommandEvent& event) {
        CriteriaOptions::instance().Toggle(key, event.IsChecked());
      });
      boxes_.push_back(check);
    }
  }
  window->SetVirtualSize(window->FromDIP(wxSize(L::kLabelRight, layout.height + L::kMargin)));
  // A horizontal rate of 0 turns sideways scrolling off; vertically one step is one row.
  window->SetScrollRate(0, window->FromDIP(L::kRowHeight));
  GetBookCtrl()->AddPage(window, criteria_page_title(page));
}

wxCheckBox* CCriteriaOptionsSheet::FindBox(const std::string& key) const {
  for (wxCheckBox* box : boxes_)
    if (box->GetToolTipText().utf8_string() == key) return box;
  return nullptr;
}

void CCriteriaOptionsSheet::Click(const std::string& key) {
  wxCheckBox* box = FindBox(key);
  if (!box) return;
  box->SetValue(!box->GetValue());
  // Setting a check box from code sends no event, so the bound handler does not run and the choice
  // is updated here.
  CriteriaOptions::instance().Toggle(key, box->GetValue());
}

std::size_t CCriteriaOptionsSheet::PageCount() const { return GetBookCtrl()->GetPageCount(); }

std::string CCriteriaOptionsSheet::PageTitle(std::size_t page) const {
  return GetBookCtrl()->GetPageText(page).utf8_string();
}

// The boxes write to the shared options at once, not on OK. The options are therefore cleared
// before the sheet opens, to drop an earlier run's ticks, and again after a cancel, to drop this
// run's.
bool ShowCriteriaOptions(wxWindow* parent, const ScreenerConfig& config, int market) {
  auto& options = CriteriaOptions::instance();
  options.Clear();
  CCriteriaOptionsSheet sheet(parent, config, market);
  if (sheet.ShowModal() == wxID_OK) return true;
  options.Clear();
  return false;
}

// --- the task panel ---

CCriteriaTaskPanel::CCriteriaTaskPanel(wxWindow* parent, CriteriaPanelModel& model)
    : CToolbarTaskPanel(parent, kId, wxCLIP_CHILDREN), model_(model) {
  SetTheme(std::make_unique<CQVTaskPanelToolboxTheme>());
  model_.SetView(this);
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
    const int group = FindGroup(event.GetId());
    if (group >= 0) model_.SetGroupEnabled(group, event.GetInt() != 0);
  });
  Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
    // The command ids are the same on every group's toolbar, so the group is worked out from the
    // toolbar that sent the event.
    const int group = GroupOfToolbar(dynamic_cast<wxWindow*>(event.GetEventObject()));
    switch (event.GetId()) {
      case kAddOrCriteria:
        AddOrCriteria(group);
        break;
      case kDeleteCriteria:
        DeleteCriteria(group);
        break;
      case kEditCriteria:
        EditCriteria(group);
        break;
      default:
        event.Skip();
    }
  });
}

// The model is only referenced and may live longer than the panel, so it must not keep a pointer
// to this view.
CCriteriaTaskPanel::~CCriteriaTaskPanel() { model_.SetView(nullptr); }

// An index out of range gives null, which the callers use as their test for a group that does not
// exist.
CCriteriaProperties* CCriteriaTaskPanel::Grid(int group) const {
  if (group < 0 || group >= static_cast<int>(grids_.size())) return nullptr;
  return grids_[static_cast<std::size_t>(group)];
}

// A group matches when its toolbar rectangle contains the window's top left corner, compared in
// screen coordinates.
int CCriteriaTaskPanel::GroupOfToolbar(const wxWindow* toolbar) const {
  if (!toolbar) return -1;
  const wxRect rect = toolbar->GetScreenRect();
  for (int i = 0; i < GetGroupCount(); ++i)
    if (GetToolbarRect(i).Contains(rect.GetPosition())) return i;
  return -1;
}

void CCriteriaTaskPanel::AddCriteria() {
  // The groups are collapsed before the sheet opens and stay so when it is cancelled.
  for (int i = 0; i < GetGroupCount(); ++i) SetGroupExpanded(i, false);
  if (!ShowCriteriaOptions(this, model_.Config(), model_.Market())) return;
  model_.AddCriteria(CriteriaOptions::instance().GetChosen());
}

void CCriteriaTaskPanel::AddOrCriteria(int group) {
  // Without a group the index just past the last one is passed: with three groups, 3.
  if (group < 0) group = GetGroupCount();
  if (!ShowCriteriaOptions(this, model_.Config(), model_.Market())) return;
  model_.AddOrCriteria(group, CriteriaOptions::instance().GetChosen());
}

void CCriteriaTaskPanel::DeleteCriteria(int group) { model_.RemoveCriteriaGroup(group); }

CustomFormulaEvents CCriteriaTaskPanel::FormulaEvents() {
  // The callbacks may be called after the panel is gone; the weak reference is then null and they
  // do nothing.
  wxWeakRef<CCriteriaTaskPanel> self(this);
  return {[self](const std::string& name) {
            if (self) self->model_.OnFormulaAdded(name);
          },
          [self](const std::string& first, const std::string& second) {
            if (self) self->model_.OnFormulaReplaced(first, second);
          }};
}

void CCriteriaTaskPanel::AddCustomTA() {
  choose_custom_formula(static_cast<wxWindow*>(this), {}, FormulaEvents());
}

void CCriteriaTaskPanel::EditCriteria(int group) {
  if (group < 0 || group >= model_.GroupCount()) return;
  // The first member stands for the group. When its key names no formula in the library, the
  // command ends without opening anything.
  const std::string key = model_.Groups()[static_cast<std::size_t>(group)].members.front()->key;
  FormulaLibrary* formulas = model_.Formulas();
  if (!formulas || !formulas->CreateFormula(key)) return;
  choose_custom_formula(static_cast<wxWindow*>(this), key, FormulaEvents());
}

void CCriteriaTaskPanel::OnResizeRequest(int group, int height) {
  RequestGroupHeight(group, height);
}

void CCriteriaTaskPanel::OnValuesChanged(int member, int group, TemplateCriterion values) {
  model_.OnValuesChanged(member, group, values);
}

void CCriteriaTaskPanel::OnMemberRemoved(int member, int group) {
  // The grid is inside its own button's handler: a group it leaves empty
  // (and the grid with it) goes once that handler has returned.
  wxWeakRef<CCriteriaProperties> grid(Grid(group));
  // Only the grid is remembered, not the group number, since groups may shift before the call
  // runs: a grid in group 2 is in group 1 once group 0 has gone. A grid destroyed or dropped from
  // the list by then is passed over.
  CallAfter([this, grid, member] {
    if (!grid) return;
    const auto at = std::find(grids_.begin(), grids_.end(), grid.get());
    if (at != grids_.end()) model_.OnMemberRemoved(member, static_cast<int>(at - grids_.begin()));
  });
}

void CCriteriaTaskPanel::GroupAdded(int group, const std::shared_ptr<CriteriaObject>& first,
                                    bool enabled) {
  CCheckBoxTaskPanelGroup* made = CCheckBoxTaskPanelGroup::Create(*this, group, -1);
  if (!made) return;
  // From here on the index the group really got counts, not the one asked for.
  const int index = made->GetIndex();
  SetGroupCaption(index, first->caption);
  made->AddToolbar(kAddOrCriteria, "Add OR criteria");
  made->AddToolbar(kDeleteCriteria, "Delete criteria");
  if (first->isCustomTA) made->AddToolbar(kEditCriteria, "Edit criteria");
  auto* grid = new CCriteriaProperties(this, model_.Config(), model_.Formulas());
  grid->SetWindowStyle(grid->GetWindowStyle() | wxCLIP_CHILDREN | wxCLIP_SIBLINGS);
  SetGroupClient(index, grid);
  grid->attach(this);
  grids_.insert(grids_.begin() + index, grid);
  // AddMember asks for a height through the listener, so the grid must already be attached, listed
  // and the group's client, or the request would not reach its group.
  grid->AddMember(first);
  SubjectSourceImpl<MarketChangeListener>::attach(grid);
  SetChecked(index, enabled);
  SetGroupExpanded(index, true);
}

void CCriteriaTaskPanel::MemberAdded(int group, const std::shared_ptr<CriteriaObject>& member,
                                     const std::string& caption, const std::string& tooltip) {
  CCriteriaProperties* grid = Grid(group);
  if (!grid) return;
  grid->AddMember(member);
  // Now that the group has a further member, the buttons are asked for; a grid with a single
  // category shows none.
  grid->ShowRemoveButtons(true);
  SetGroupCaption(group, caption);
  grid->SetToolTip(wxString::FromUTF8(tooltip));
  SetGroupExpanded(group, true);
}

void CCriteriaTaskPanel::MemberRemoved(int group) {
  if (CCriteriaProperties* grid = Grid(group)) grid->ShowRemoveButtons(false);
}

void CCriteriaTaskPanel::GroupRemoved(int group) {
  if (!Grid(group)) return;
  // The grid leaves the list before its group is removed, so Grid no longer returns it while the
  // window goes, and the later entries move down together with their groups.
  grids_.erase(grids_.begin() + group);
  RemoveGroup(group);
}

void CCriteriaTaskPanel::Cleared() {
  // With the list emptied first, Grid gives null for every index during the removal. Groups then
  // go from the last to the first, so no remaining index shifts.
  grids_.clear();
  while (GetGroupCount() > 0) RemoveGroup(GetGroupCount() - 1);
}

void CCriteriaTaskPanel::MarketChanged(int market) {
  SubjectSourceImpl<MarketChangeListener>::for_each(
      [market](MarketChangeListener* grid) { grid->OnMarketChanged(market); });
}

void CCriteriaTaskPanel::ShowError(const std::string& caption, const std::string& text) {
  kit::MessageBox(text, caption, wxOK | wxICON_ERROR, this);
}

// --- the pane's page ---

CCriteriaPanelPage::CCriteriaPanelPage(wxWindow* parent, CriteriaPanelModel& model,
                                       const kit::CommandIcons* icons)
    : wxPanel(parent, wxID_ANY) {
  toolbar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTB_HORIZONTAL | wxTB_FLAT | wxTB_HORZ_TEXT);
  toolbar_->SetToolBitmapSize(FromDIP(wxSize(16, 16)));
  // Icons are optional: without a set, or without an image for the command, a bare 16 by 16 bitmap
  // of the size set above takes the place.
  const auto icon = [icons](int command) {
    const wxBitmap bitmap = icons ? icons->Get(command) : wxBitmap();
    return bitmap.IsOk() ? wxBitmapBundle(bitmap) : wxBitmapBundle(wxBitmap(16, 16));
  };
  toolbar_->AddTool(CCriteriaTaskPanel::kAddCriteria, "Add Criteria",
                    icon(CCriteriaTaskPanel::kAddCriteria), "Add Criteria");
  toolbar_->AddSeparator();
  toolbar_->AddTool(CCriteriaTaskPanel::kAddCustomTA, "Add Custom TA",
                    icon(CCriteriaTaskPanel::kAddCustomTA), "Add Custom TA");
  // Tools added to a toolbar take effect only once it is realized, so this follows the last of
  // them.
  toolbar_->Realize();
  panel_ = new CCriteriaTaskPanel(this, model);
  if (icons) panel_->SetCommandIcons(icons);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(toolbar_, 0, wxEXPAND);
  // The panel takes all the height the toolbar leaves, since it alone has a proportion above 0.
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  toolbar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
    if (event.GetId() == CCriteriaTaskPanel::kAddCriteria)
      panel_->AddCriteria();
    else if (event.GetId() == CCriteriaTaskPanel::kAddCustomTA)
      panel_->AddCustomTA();
    else
      event.Skip();
  });
}
