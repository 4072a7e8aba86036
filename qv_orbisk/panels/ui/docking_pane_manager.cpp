#include "qv_orbisk/panels/ui/docking_pane_manager.h"

#include <wx/toplevel.h>

#include "kit/prop_exchange.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/window_helpers.h"

CQvDockingPaneMiniWnd::CQvDockingPaneMiniWnd(wxWindow* parent, kit::AuiDockingPaneManager& manager,
                                             const wxAuiPaneInfo& pane)
    : kit::FloatingPaneFrame(parent, manager, pane), owner_(wxGetTopLevelParent(parent)) {
  if (owner_) owner_->Bind(wxEVT_ICONIZE, &CQvDockingPaneMiniWnd::OnOwnerIconize, this);
}

CQvDockingPaneMiniWnd::~CQvDockingPaneMiniWnd() {
  if (owner_) owner_->Unbind(wxEVT_ICONIZE, &CQvDockingPaneMiniWnd::OnOwnerIconize, this);
}

void CQvDockingPaneMiniWnd::RememberPlacement() {
  frame_pos_ = IsShown() ? window_placement_to_base64(this) : std::string();
}

void CQvDockingPaneMiniWnd::SaveState(kit::PropExchange& px) {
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
  event.Skip();
}

kit::FloatingPaneFrame* CDockingPaneManager::CreateFloatingFrame(wxWindow* parent,
                                                                 const wxAuiPaneInfo& pane) {
  return new CQvDockingPaneMiniWnd(parent, *this, pane);
}

CDockingPaneManager::CDockingPaneManager() {
  SetIconSource([](int icon) {
    auto bundle = kit::ResourceBundle::Current();
    const wxImage picture = bundle ? bundle->Picture(icon) : wxImage();
    return picture.IsOk() ? wxBitmap(picture) : wxBitmap();
  });
}
