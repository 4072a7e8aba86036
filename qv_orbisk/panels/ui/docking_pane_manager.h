// The program's docking-pane manager: wxAUI with our floating pane window,
// which behaves like an ordinary top-level window and keeps its placement.
#pragma once

#include <string>

#include "kit/wx/aui_docking_pane_manager.h"

class CQvDockingPaneMiniWnd : public kit::FloatingPaneFrame {
 public:
  CQvDockingPaneMiniWnd(wxWindow* parent, kit::AuiDockingPaneManager& manager,
                        const wxAuiPaneInfo& pane);
  ~CQvDockingPaneMiniWnd() override;

  // "FramePos": the placement text of the window while it is shown (empty
  // when hidden), exchanged with the docking layout.
  void SaveState(kit::PropExchange& px) override;
  void LoadState(kit::PropExchange& px) override;
  const std::string& frame_pos() const { return frame_pos_; }

 private:
  // The main window minimised keeps each floating window's placement, and
  // restoring it puts them back.
  void OnOwnerIconize(wxIconizeEvent& event);
  void RememberPlacement();

  std::string frame_pos_;
  wxWindow* owner_;
};

// Pane icons are the pictures of the resource bundle by their ids.
class CDockingPaneManager : public kit::AuiDockingPaneManager {
 public:
  CDockingPaneManager();

 protected:
  kit::FloatingPaneFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;
};

// The docking of a frame's panes, which fill the frame: a pane added at the
// bottom without a neighbour goes below all the others, and the lowest pane
// of that stack (or the tab group there) takes the room that is left.
class CFrameDockingPaneManager : public CDockingPaneManager {
 public:
  CFrameDockingPaneManager();
  bool CreatePane(int id, const kit::PaneRect& floating, kit::DockDirection direction,
                  int neighbour = -1) override;
  // A pane of fixed height (the caption strip) is docked that high.
  void SetMaxTrackSize(int id, kit::PaneSize size) override;

 protected:
  // The lowest pane of the stack fills the middle, and goes back below the
  // others when it gives it up.
  wxAuiPaneInfo* PaneToFill(const wxString& except) override;
  void PutBack(wxAuiPaneInfo& pane) override;

 private:
  int NextTopRow() const;
};
