/*
 * Implements the floating pane windows and the two docking managers that use them. A floating
 * window keeps its placement as text, which it refreshes when the layout is saved or the main
 * window is minimised and applies when either comes back. The frame manager keeps its panes in
 * rows at the top of layer 0 and lets the lowest one fill the remaining room, so adding a pane
 * means giving up that filling first and choosing it anew afterwards.
 */
#include "qv_orbisk/panels/ui/docking_pane_manager.h"

#include <algorithm>

#include <wx/toplevel.h>

#include "kit/prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/window_helpers.h"

CQvDockingPaneMiniWnd::CQvDockingPaneMiniWnd(wxWindow* parent, kit::AuiDockingPaneManager& manager,
                                             const wxAuiPaneInfo& pane)
    : kit::FloatingPaneFrame(parent, manager, pane), owner_(wxGetTopLevelParent(parent)) {
  if (owner_) owner_->Bind(wxEVT_ICONIZE, &CQvDockingPaneMiniWnd::OnOwnerIconize, this);
}

// The main window would otherwise go on calling the handler of a floating window that is gone.
CQvDockingPaneMiniWnd::~CQvDockingPaneMiniWnd() {
  if (owner_) owner_->Unbind(wxEVT_ICONIZE, &CQvDockingPaneMiniWnd::OnOwnerIconize, this);
}

// A hidden window leaves an empty text, which the loading and restoring code takes as nothing to
// put back.
void CQvDockingPaneMiniWnd::RememberPlacement() {
  frame_pos_ = IsShown() ? window_placement_to_base64(this) : std::string();
}

void CQvDockingPaneMiniWnd::SaveState(kit::PropExchange& px) {
  // Taken afresh, since the stored text may date from the last time the main window was minimised.
  RememberPlacement();
  px.Exchange("FramePos", frame_pos_);
}

void CQvDockingPaneMiniWnd::LoadState(kit::PropExchange& px) {
  px.Exchange("FramePos", frame_pos_);
  // A text that is not one placement record is ignored.
  if (!frame_pos_.empty()) restore_window_placement_from_base64(this, frame_pos_);
}

void CQvDockingPaneMiniWnd::OnOwnerIconize(wxIconizeEvent& event) {
  if (event.IsIconized())
    RememberPlacement();
  else if (!frame_pos_.empty())
    restore_window_placement_from_base64(this, frame_pos_);
  // Passes the event on, so that the main window's other handlers still see it.
  event.Skip();
}

kit::FloatingPaneFrame* CDockingPaneManager::CreateFloatingFrame(wxWindow* parent,
                                                                 const wxAuiPaneInfo& pane) {
  return new CQvDockingPaneMiniWnd(parent, *this, pane);
}

CDockingPaneManager::CDockingPaneManager() {
  SetIconSource([](int icon) {
    // The bundle is looked up at each request rather than kept; without a bundle or a readable
    // picture the icon is an empty bitmap.
    auto bundle = kit::ResourceBundle::Current();
    const wxImage picture = bundle ? bundle->Picture(icon) : wxImage();
    return picture.IsOk() ? wxBitmap(picture) : wxBitmap();
  });
}

namespace {

constexpr int kStackedHeight = 130;

// The panes a frame stacks: those that may fill it.
bool is_stacked(const wxAuiPaneInfo& pane) { return kit::AuiDockingPaneManager::MayFill(pane); }

}  // namespace

// Gives the row after the highest one in use: rows 0, 1 and 4 give 5, and an empty stack gives 0.
// The cast is there only to reach the pane list, which is not changed.
int CFrameDockingPaneManager::NextTopRow() const {
  int row = 0;
  wxAuiPaneInfoArray& panes =
      const_cast<CFrameDockingPaneManager*>(this)->GetAuiManager().GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    const wxAuiPaneInfo& pane = panes.Item(i);
    if (is_stacked(pane) && pane.dock_direction == wxAUI_DOCK_TOP && pane.dock_layer == 0)
      row = std::max(row, pane.dock_row + 1);
  }
  return row;
}

CFrameDockingPaneManager::CFrameDockingPaneManager() { HideClient(true); }

void CFrameDockingPaneManager::PutBack(wxAuiPaneInfo& pane) {
  pane.Top().Layer(0).Row(NextTopRow()).Position(0);
}

// The highest row number wins, and within a row the highest position: of panes at row 0, row 1
// position 0 and row 1 position 1, the last is taken. Null when nothing is stacked.
wxAuiPaneInfo* CFrameDockingPaneManager::PaneToFill(const wxString& /*except*/) {
  wxAuiPaneInfo* lowest = nullptr;
  wxAuiPaneInfoArray& panes = GetAuiManager().GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    wxAuiPaneInfo& pane = panes.Item(i);
    if (!is_stacked(pane) || pane.dock_direction != wxAUI_DOCK_TOP || pane.dock_layer != 0)
      continue;
    if (!lowest || pane.dock_row > lowest->dock_row ||
        (pane.dock_row == lowest->dock_row && pane.dock_pos >= lowest->dock_pos))
      lowest = &pane;
  }
  return lowest;
}

bool CFrameDockingPaneManager::CreatePane(int id, const kit::PaneRect& floating,
                                          kit::DockDirection direction, int neighbour) {
  const bool below = neighbour < 0 && direction == kit::DockDirection::Bottom;
  bool made = false;
  {
    // The new pane is put into the stack before the lowest one fills.
    Unfill();
    FillHold hold(*this);
    // Read after Unfill, so that the pane that was filling counts again, and before the new pane
    // exists, so that it doesn't count itself.
    const int row = NextTopRow();
    made = CDockingPaneManager::CreatePane(id, floating,
                                           below ? kit::DockDirection::Top : direction, neighbour);
    if (made && below) {
      // Stacked panes start low enough for the lowest to get its share of
      // the frame; the user's splitters change that.
      wxAuiPaneInfo& pane = GetAuiManager().GetPane(PaneName(id));
      pane.Top().Layer(0).Row(row).Position(0);
      pane.BestSize(pane.best_size.x, std::min(pane.best_size.y, kStackedHeight));
    }
  }
  // Runs after the hold has ended with the block above, and also when no pane was made, because
  // Unfill has already taken the filling pane out of its place.
  Fill();
  GetAuiManager().Update();
  return made;
}

void CFrameDockingPaneManager::SetMaxTrackSize(int id, kit::PaneSize size) {
  CDockingPaneManager::SetMaxTrackSize(id, size);
  wxAuiPaneInfo& pane = GetAuiManager().GetPane(PaneName(id));
  // Only heights from 1 to 999 fix the pane's docked height; for others the base class's limit is
  // all that is set.
  if (!pane.IsOk() || size.cy <= 0 || size.cy >= 1000) return;
  // Laid out with the next update: this may come while a layout runs.
  pane.BestSize(pane.best_size.x, size.cy);
  RefitDock(id);
}
