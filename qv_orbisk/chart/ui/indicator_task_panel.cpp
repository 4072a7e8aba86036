/*
 * Lays out the indicator panel's two groups, the list under its toolbar and the property page, and
 * carries what happens in them to a single IndicatorPanelModel. The list and the model share one
 * IndicatorInstanceRows, so a click in the list changes the model's rows directly. Commands and
 * the frame's calls go to the model first and end in Sync, which reads the rows and the Edit state
 * back into the windows. In the other direction the model reaches the panel through
 * RequestGroupHeight and ShowPage.
 */
#include "qv_orbisk/chart/ui/indicator_task_panel.h"

#include <algorithm>

#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "qv_orbisk/formula/ui/formula_dialog.h"
#include "qv_orbisk/widgets/ui/property_items.h"

using namespace chart_panels;

namespace {

struct ToolButton {
  int command;
  int picture;
  const char* caption;
  const char* tooltip;
};
// The order here is the order on the bar. The separator hangs on the Edit command, not on a
// position, so it stays before Edit if entries move.
constexpr ToolButton kToolButtons[] = {
    {kIndicatorAddMore, 10167, "Add More...", "Add More Indicators"},
    {kIndicatorDelete, 10093, "Delete", "Delete"},
    {kIndicatorMoveUp, 10138, "Move Up", "Move Up"},
    {kIndicatorMoveDown, 10139, "Move Down", "Move Down"},
    {kIndicatorEdit, 10147, "Edit", "Edit"},
};

// The fallback is 16 DIPs a side in the window's scale: at 150% that is 24 pixels.
wxBitmap picture(int id, const wxWindow& window) {
  wxBitmap bitmap = task_panel_picture(id);
  if (bitmap.IsOk()) return bitmap;
  // A bundle without the picture: a clear square keeps the buttons' size.
  const int side = window.FromDIP(16);
  wxImage clear(side, side);
  // InitAlpha fills the new channel as opaque, so without the zeros that follow the square would
  // show black.
  clear.InitAlpha();
  std::fill_n(clear.GetAlpha(), side * side, static_cast<unsigned char>(0));
  return wxBitmap(clear);
}

}  // namespace

// ---- CIndicatorInstanceList ------------------------------------------------

CIndicatorInstanceList::CIndicatorInstanceList(wxWindow* parent, wxWindowID id,
                                               IndicatorInstanceRows& rows)
    : CInstanceListBox(parent, id, false), rows_(rows) {
  rows_.SetRowHeight(GetRowHeight());
  // The index comes from the event, because the row whose box was clicked need not be the selected
  // one. Skip lets the panel's own handlers on this list see the event too.
  Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
    event.Skip();
    rows_.OnCheckChange(event.GetInt(), IsChecked(event.GetInt()));
  });
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    event.Skip();
    rows_.OnSelChange(GetSelection());
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    rows_.SetRowHeight(GetRowHeight());
    rows_.OnResize();
  });
  // The tooltip is set only when the pointer enters another row; tipRow_ remembers the last one,
  // so moves within a row end early. An empty tip has to unset the tooltip, or the former row's
  // text would stay.
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    event.Skip();
    const int row = RowAt(event.GetPosition());
    if (row == tipRow_) return;
    tipRow_ = row;
    const std::string tip = rows_.GetToolTip(row);
    if (tip.empty())
      UnsetToolTip();
    else
      SetToolTip(wxString::FromUTF8(tip));
  });
}

// Goes one way, from the rows to the list box; the selection travels with them so that both show
// the same state.
void CIndicatorInstanceList::Sync() { SyncRows(rows_.Rows(), rows_.GetSelection()); }

// ---- CIndProperties ---------------------------------------------------------

CIndProperties::CIndProperties(wxWindow* parent, wxWindowID id, IndicatorPanelModel& model)
    : CPageItemsGrid(parent, id, kGridId,
                     [&model](PageItem& item) { return model.OnItemChanged(item); }) {}

// ---- CIndTaskPanel ----------------------------------------------------------

CIndTaskPanel::CIndTaskPanel(wxWindow* parent, wxWindowID id, IndicatorPanelOwner& owner)
    : CToolbarTaskPanel(parent, id, wxCLIP_CHILDREN), owner_(owner) {
  // Made before the windows, since the list takes its rows and the grid takes the model itself.
  // ShowPage uses properties_, so the model must not call it until the grid below exists.
  model_ = std::make_unique<IndicatorPanelModel>(owner, *this);
  SetCommandIcons(&task_panel_icons());
  SetTheme(std::make_unique<CQVTaskPanelToolboxTheme>());

  // Group 0: the toolbar over the list.
  AddToolbarGroup(kIndicatorListGroup);
  // The group is given one client window, so this panel holds both the toolbar and the list.
  window_ = new wxPanel(this, 0);
  // Pictures only, the captions in the tooltips: the bar's width takes all
  // five buttons so.
  toolbar_ = new wxToolBar(window_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTB_FLAT | wxTB_HORIZONTAL | wxTB_NODIVIDER);
  for (const ToolButton& button : kToolButtons) {
    if (button.command == kIndicatorEdit) toolbar_->AddSeparator();
    toolbar_->AddTool(button.command, button.caption, picture(button.picture, *this),
                      button.tooltip);
  }
  // Realize comes after the last AddTool and before the bar is measured, as it is what lays the
  // added tools out.
  toolbar_->Realize();
  toolbar_->EnableTool(kIndicatorEdit, false);
  list_ = new CIndicatorInstanceList(window_, 0, model_->Rows());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(toolbar_, 0, wxEXPAND);
  sizer->Add(list_, 1, wxEXPAND);
  window_->SetSizer(sizer);
  SetGroupClient(kIndicatorListGroup, window_);
  SetGroupCaption(kIndicatorListGroup, "Indicator List");
  model_->SetToolbarHeight(toolbar_->GetBestSize().y);

  // Group 1: the property page with "Save as default properties".
  CToolbarTaskPanelGroup* properties = AddToolbarGroup(kIndicatorPropertiesGroup);
  properties_ = new CIndProperties(this, 1, *model_);
  model_->SetPageRowHeight(properties_->Grid().GetRowHeight());
  SetGroupClient(kIndicatorPropertiesGroup, properties_);
  properties->AddToolbar(kSaveDefaultCommand, "Save as default properties");
  SetGroupCaption(kIndicatorPropertiesGroup, "Properties");
  for (int group = 0; group < GetGroupCount(); ++group) SetGroupFixed(group, true);

  // This handler doesn't skip, so the five list commands end here and never climb to the panel's
  // handler below, which looks only for the save command and passes other ids on.
  toolbar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { OnCommand(event.GetId()); });
  Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
    if (event.GetId() != kSaveDefaultCommand) return event.Skip();
    model_->Properties().SaveAsDefault();
  });
  // Every list act may change the rows.
  const auto resync = [this](wxCommandEvent& event) {
    event.Skip();
    // wxWidgets runs the handler bound last first, so this one runs before the list's own handler
    // has told the rows of the click. CallAfter puts Sync off until the event is done; a direct
    // call would show the rows as they were before it.
    CallAfter([this] { Sync(); });
  };
  list_->Bind(wxEVT_CHECKLISTBOX, resync);
  list_->Bind(wxEVT_LISTBOX, resync);
  // The client height must cover both parts of window_, the bar and the list below it.
  SetGroupClientHeight(kIndicatorListGroup,
                       toolbar_->GetBestSize().y + list_->GetPreferredHeight());
  SetGroupClientHeight(kIndicatorPropertiesGroup, 1);
}

// model_ is destroyed before the base class destroys the child windows, so the destructors of the
// list and the grid must not use the rows or the model they refer to.
CIndTaskPanel::~CIndTaskPanel() = default;

void CIndTaskPanel::Sync() {
  list_->Sync();
  toolbar_->EnableTool(kIndicatorEdit, model_->IsEditEnabled());
}

// Works on the rows and the properties directly, so it has to show the page itself. SetFormula
// comes before ShowPage, which displays whatever page the properties hold at that moment.
void CIndTaskPanel::ClearIndicators() {
  model_->Rows().Clear();
  model_->Properties().SetFormula(nullptr, nullptr);
  ShowPage(true);
  Sync();
}

// Like the three calls after it, changes the model first; Sync before that would show the old
// rows.
void CIndTaskPanel::AddIndicator(const PanePtr& pane, const FormulaPtr& formula) {
  model_->AddIndicator(pane, formula);
  Sync();
}

void CIndTaskPanel::RemoveIndicator(const PanePtr& pane, const FormulaPtr& formula) {
  model_->RemoveIndicator(pane, formula);
  Sync();
}

void CIndTaskPanel::ReplaceIndicator(const PanePtr& pane, const FormulaPtr& old,
                                     const FormulaPtr& replacement) {
  model_->ReplaceIndicator(pane, old, replacement);
  Sync();
}

void CIndTaskPanel::SelectIndicator(const FormulaPtr& formula) {
  model_->SelectIndicator(formula);
  Sync();
}

void CIndTaskPanel::RefreshProperties() {
  model_->RefreshProperties();
  Sync();
}

// The two commands that open the formula manager are handled here, as they need a window; the
// others are the model's.
void CIndTaskPanel::OnCommand(int id) {
  if (id == kIndicatorAddMore) return OpenFormulaDialog(nullptr);
  if (id == kIndicatorEdit) {
    PanePtr pane;
    FormulaPtr formula;
    IndicatorInstanceRows& rows = model_->Rows();
    // Checked again although the button is disabled at such times, because OnCommand can also be
    // called directly. Without a formula for the selected row nothing opens.
    if (model_->IsEditEnabled() && rows.GetCheckedItem(rows.GetSelection(), pane, formula))
      OpenFormulaDialog(formula);
    return;
  }
  model_->OnCommand(id);
  Sync();
}

// A null formula opens the manager without one to edit, as "Add More..." does. The call returns
// only after the dialog has closed.
void CIndTaskPanel::OpenFormulaDialog(const FormulaPtr& formula) {
  // The manager's picks and changes reach this panel's chart and list.
  struct Listener : formula_editor::FormulaListListener {
    explicit Listener(CIndTaskPanel& panel) : panel(panel) {}
    // No Sync here, unlike the change below: the one after ShowModal covers a pick.
    void OnFormulaChosen(const std::string& name) override { panel.model_->OnFormulaChosen(name); }
    void OnFormulaChanged(const std::string& oldName, const std::string& newName,
                          bool inputsChanged) override {
      // Changed inputs (or a deletion) take the rows off: they hold the old
      // formula and its values.
      panel.model_->OnFormulaListChanged(oldName, newName, inputsChanged);
      panel.Sync();
    }
    CIndTaskPanel& panel;
  } listener(*this);
  model_->BeginFormulaDialog();
  CFormulaDialog dialog(formula_editor::kIndicatorKind, wxGetTopLevelParent(this), formula);
  // The listener lives on this stack frame, so it must be detached before the function ends;
  // ShowModal blocks until then, which keeps it alive for each callback.
  dialog.attach(&listener);
  dialog.ShowModal();
  dialog.detach(&listener);
  Sync();
}

// Joins the view interface to the base class's method of the same name. The qualified call
// matters: without it the function would call itself without end.
void CIndTaskPanel::RequestGroupHeight(int group, int height) {
  CToolbarTaskPanel::RequestGroupHeight(group, height);
}

void CIndTaskPanel::ShowPage(bool rebuilt) {
  properties_->Show(model_->Properties().Page(), rebuilt);
}
