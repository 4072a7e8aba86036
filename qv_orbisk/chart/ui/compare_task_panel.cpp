/*
 * Fills the comparison list and two property grids from one model and hands the user's acts back
 * to it. Checks, selections and deletions in the list go to rows_, which belongs to the model; a
 * code picked in the search box goes through chosen_ to the model instead. The panel's add,
 * remove, select, clear and refresh calls change the model first and then Sync the list from it.
 * The model answers through ShowPage and RequestGroupHeight, which the panel implements as its
 * view.
 */
#include "qv_orbisk/chart/ui/compare_task_panel.h"

#include <wx/dc.h>
#include <wx/renderer.h>

#include "kit/wx/grid_combo_ctrl.h"
#include "qv_orbisk/listviews/in_place_counter_search_combo.h"
#include "qv_orbisk/widgets/ui/property_items.h"

using namespace chart_panels;

// ---- CCompInstanceList -------------------------------------------------------

CCompInstanceList::CCompInstanceList(wxWindow* parent, wxWindowID id, CompInstanceRows& rows)
    : CInstanceListBox(parent, id, true), rows_(rows) {
  // The event is skipped so that other handlers bound to the list, such as the panel's resync, are
  // not cut off.
  Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& event) {
    event.Skip();
    rows_.OnCheckChange(event.GetInt(), IsChecked(event.GetInt()));
  });
  Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    event.Skip();
    rows_.OnSelChange(GetSelection());
  });
  messages_.On(kDeleteRequest, [this](std::uintptr_t row, std::intptr_t) {
    rows_.OnDeleteRequest(static_cast<int>(row));
    Sync();
    return 1L;
  });
  // A press on the button row opens the search and selects nothing.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    // A press on the button row is not skipped, so the base list never sees it and the current
    // selection stays.
    const int row = RowAt(event.GetPosition());
    if (row != wxNOT_FOUND && rows_.IsChooserRow(row)) {
      OpenCounterChooser();
      return;
    }
    event.Skip();
  });
  Bind(kit::EVT_GRID_COMBO_CHOICE, &CCompInstanceList::OnChoice, this);
}

bool CCompInstanceList::IsFixedRow(int row) const {
  return CompInstanceRows::IsFixedItem(row) || rows_.IsChooserRow(row);
}

void CCompInstanceList::DrawRow(wxDC& dc, const wxRect& rect, int row) const {
  if (!rows_.IsChooserRow(row)) {
    CInstanceListBox::DrawRow(dc, rect, row);
    return;
  }
  // The button spans the row from the window's left edge, over the check box column too: a rect at
  // x 20 and 100 wide gives a button from 0, 120 wide.
  const wxRect whole(0, rect.y, rect.GetRight() + 1, rect.height);
  wxRendererNative::Get().DrawPushButton(const_cast<CCompInstanceList*>(this), dc, whole, 0);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const wxString caption = kChooserCaption;
  const wxSize extent = dc.GetTextExtent(caption);
  dc.DrawText(caption, whole.x + (whole.width - extent.x) / 2, whole.y);
}

void CCompInstanceList::Sync() { SyncRows(rows_.Rows(), rows_.GetSelection()); }

// The button row is the last one, so its rectangle becomes the search box's place. Without rows
// there is nothing to cover and the call does nothing; a box still open in this list is destroyed
// first, so a second press starts afresh.
void CCompInstanceList::OpenCounterChooser() {
  if (rows_.Rows().empty()) return;
  if (qv2::CInPlaceCounterSearchComob* open = Chooser()) open->Destroy();
  const wxRect place = GetRowRect(static_cast<int>(rows_.Rows().size()) - 1);
  auto* combo = new qv2::CInPlaceCounterSearchComob();
  if (!combo->Create(this, wxID_ANY, place.GetPosition(), place.GetSize(), wxCLIP_CHILDREN)) {
    combo->Destroy();
    return;
  }
  combo->SetText(std::string());
  combo->Open();
  combo->GetTextCtrl()->SetFocus();
}

// Current() may be a box opened inside another window; only one whose parent is this list counts.
qv2::CInPlaceCounterSearchComob* CCompInstanceList::Chooser() const {
  qv2::CInPlaceCounterSearchComob* open = qv2::CInPlaceCounterSearchComob::Current();
  return open && open->GetParent() == this ? open : nullptr;
}

void CCompInstanceList::OnCounterChosen(const std::string& code) {
  if (chosen_) chosen_(code);
}

void CCompInstanceList::OnChoice(kit::GridComboChoiceEvent& event) {
  // The choice is the comparison's, not a new instrument for the frame.
  if (event.GetKind() == qv2::CCounterSearchCombo::kChoiceKind) OnCounterChosen(event.GetValue());
}

// ---- CCompTaskPanel -----------------------------------------------------------

CCompTaskPanel::CCompTaskPanel(wxWindow* parent, wxWindowID id, ComparePanelOwner& owner)
    : CAutoResizeTaskPanel(parent, id, wxCLIP_CHILDREN) {
  // The model comes first because the list keeps a reference to its Rows(). It receives the panel
  // as its view before the child windows exist.
  model_ = std::make_unique<ComparePanelModel>(owner, *this);
  SetTheme(std::make_unique<CQVTaskPanelToolboxTheme>());
  list_ = new CCompInstanceList(this, 0, model_->Rows());
  list_->SetChooserHandler([this](const std::string& code) { model_->OnChooserCode(code); });
  AddGroup(kCompareListGroup, "Compare Counters", list_);
  properties_ = new CPageItemsGrid(this, 1, kPropertiesGridId, [this](PageItem& item) {
    model_->OnStyleItemChanged(item);
    return std::optional<std::string>();
  });
  AddGroup(kComparePropertiesGroup, "Properties", properties_);
  reference_ = new CPageItemsGrid(this, 2, kReferenceGridId, [this](PageItem& item) {
    model_->OnReferenceItemChanged(item);
    return std::optional<std::string>();
  });
  AddGroup(kCompareReferenceGroup, "Reference Settings", reference_);
  for (int group = 0; group < GetGroupCount(); ++group) SetGroupFixed(group, true);
  model_->SetPageRowHeight(properties_->Grid().GetRowHeight());

  // wxWidgets runs later-bound handlers first, so this one runs before the list's own. CallAfter
  // puts the Sync off until the list has told rows_ about the act.
  const auto resync = [this](wxCommandEvent& event) {
    event.Skip();
    CallAfter([this] { Sync(); });
  };
  list_->Bind(wxEVT_CHECKLISTBOX, resync);
  list_->Bind(wxEVT_LISTBOX, resync);
  SetGroupClientHeight(kCompareListGroup, list_->FromDIP(120));
  SetGroupClientHeight(kComparePropertiesGroup, 1);
  // The reference page is filled before its height is asked for, since the height follows from the
  // rows it holds.
  ShowPage(kCompareReferenceGroup, true);
  SetGroupClientHeight(kCompareReferenceGroup, reference_->ContentHeight());
}

CCompTaskPanel::~CCompTaskPanel() = default;

void CCompTaskPanel::Sync() { list_->Sync(); }

void CCompTaskPanel::ClearComparisons() {
  model_->ClearComparisons();
  Sync();
}

void CCompTaskPanel::AddComparison(const PanePtr& pane, const FormulaPtr& formula) {
  model_->AddComparison(pane, formula);
  Sync();
}

void CCompTaskPanel::RemoveComparison(const PanePtr& pane, const FormulaPtr& formula) {
  model_->RemoveComparison(pane, formula);
  Sync();
}

void CCompTaskPanel::SelectComparison(const FormulaPtr& formula) {
  model_->SelectComparison(formula);
  Sync();
}

void CCompTaskPanel::RefreshComparisons() {
  model_->Refresh();
  Sync();
}

// Both bases know this call; the qualified name passes the view's request to the task panel, where
// a plain one would call itself for ever.
void CCompTaskPanel::RequestGroupHeight(int group, int height) {
  CAutoResizeTaskPanel::RequestGroupHeight(group, height);
}

void CCompTaskPanel::ShowPage(int group, bool rebuilt) {
  if (group == kComparePropertiesGroup)
    properties_->Show(model_->Properties().Page(), rebuilt);
  else if (group == kCompareReferenceGroup)
    reference_->Show(model_->Reference().Page(), rebuilt);
}
