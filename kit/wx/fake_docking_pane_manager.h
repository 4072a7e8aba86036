// A docking-pane manager without windows, for headless tests of the code that
// drives panes: it keeps each pane's state, and the User* calls play what a
// user does with the mouse (the notifications the real manager sends).
#pragma once

#include <map>
#include <optional>

#include "kit/wx/docking_pane_manager.h"

namespace kit {

class FakeDockingPaneManager : public DockingPaneManager {
 public:
  enum class State { Docked = 0, Floating = 1, Closed = 2, Hidden = 3 };

  struct Pane {
    int id = -1;
    State state = State::Docked;
    DockDirection direction = DockDirection::Bottom;
    int neighbour = -1;  // docked beside this pane
    int tab_group = -1;  // in this pane's tab group
    PaneRect floating;
    std::string title;
    int icon = -1;
    unsigned options = 0;
    PaneSize min_track;
    PaneSize max_track;
    wxWindow* child = nullptr;
    bool attached = false;
    int frame_redraws = 0;
    int shows = 0;  // brought to the front by ShowPane
  };

  bool CreatePane(int id, const PaneRect& floating, DockDirection direction,
                  int neighbour = -1) override;
  void DestroyPane(int id) override;
  bool HasPane(int id) const override { return panes_.count(id) != 0; }
  std::vector<int> GetPaneList() const override { return order_; }
  PaneSize GetScreenSize() const override { return screen_; }
  void SetScreenSize(PaneSize size) { screen_ = size; }

  void ShowPane(int id, bool focus = true) override;
  void ClosePane(int id) override;
  void HidePane(int id) override;
  bool IsClosed(int id) const override;
  wxWindow* FloatPane(int id, const PaneRect& rect) override;
  bool IsFloating(int id) const override;
  void ToggleDocking(int id) override;
  void AttachPane(int id, int neighbour) override;
  void DockPane(int id, DockDirection direction, int neighbour) override;

  std::string GetTitle(int id) const override;
  void SetTitle(int id, const std::string& title) override;
  void SetIcon(int id, int icon) override;
  unsigned GetOptions(int id) const override;
  void SetOptions(int id, unsigned options) override;
  void SetMinTrackSize(int id, PaneSize size) override;
  void SetMaxTrackSize(int id, PaneSize size) override;

  bool IsValid(int id) const override;
  void Attach(int id, wxWindow* window) override;
  wxWindow* GetChild(int id) const override;

  void Redraw() override { ++redraws_; }
  void RedrawPane(int id) override;
  void SetStandardDisplay() override { standard_display_ = true; }
  void SetAdvancedDocking(bool on) override { advanced_docking_ = on; }
  void HideClient(bool hide, int /*fill*/ = -1) override { client_hidden_ = hide; }

  void SaveLayout(PropExchange& px) override;
  bool LoadLayout(PropExchange& px) override;
  bool HasLayout(PropExchange& px) override;

  // What a user does. Each returns the site's result.
  long UserCloses(int id);
  long UserRightClicksCaption(int id, int objectKind = PaneNotify::kPane);
  // True when the site refused the action.
  bool UserStartsAction(int id, int action);

  const Pane* Find(int id) const;
  int redraws() const { return redraws_; }
  bool standard_display() const { return standard_display_; }
  bool advanced_docking() const { return advanced_docking_; }
  bool client_hidden() const { return client_hidden_; }
  // How often DestroyPane throws before it works (a toolkit failing).
  void FailNextDestroys(int count) { failing_destroys_ = count; }

 private:
  Pane* Get(int id);

  std::map<int, Pane> panes_;
  std::vector<int> order_;
  int redraws_ = 0;
  int failing_destroys_ = 0;
  PaneSize screen_{1920, 1080};
  bool standard_display_ = false;
  bool advanced_docking_ = false;
  bool client_hidden_ = false;
};

}  // namespace kit
