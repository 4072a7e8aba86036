// The program's task panels over the kit's: the toolbox look the chart's and
// the scanner's panels share, groups whose caption carries a toolbar or a
// check box, a panel whose group heights follow their content on request
// (message 4837) and one that keeps the caption toolbars in place (message
// 4838). Panels and their owners find toolbar and check-box groups among a
// panel's groups by a down-cast of GetGroupObject.
#pragma once

#include <string>

#include "kit/wx/task_panel.h"
#include "kit/wx/window_messages.h"

namespace kit {
class CommandIcons;
}

// The toolbox look: button-face fills, button-text captions, a caption at
// least 18 pixels high (a blank of the caption font and 5), and the tint and
// gradient it mixes from the system's colours at every metrics refresh.
class CQVTaskPanelToolboxTheme : public kit::TaskPanelTheme {
 public:
  void RefreshMetrics(const wxWindow& panel) override;

  wxColour tint;      // from the button face and highlight
  wxColour gradient;  // half way from the button shadow to the highlight
};

class CToolbarTaskPanel;

// A group whose caption may carry a toolbar of icon-only buttons at its
// right end; the buttons show the icons registered for their commands.
class CToolbarTaskPanelGroup : public kit::TaskPanelGroup {
 public:
  explicit CToolbarTaskPanelGroup(int icon = -1) : icon_(icon) {}
  int GetIconIndex() const { return icon_; }

  // One button of the command, with its tooltip; the toolbar comes with the
  // first.
  void AddToolbar(int commandId, const std::string& tooltip);
  bool HasToolbar() const { return hasToolbar_; }
  void EnableButton(int commandId, bool enable);
  wxRect GetToolbarRect() const;  // screen; empty without a toolbar

 private:
  int icon_;
  bool hasToolbar_ = false;
};

// A group with a check box at the front of its caption, shown and unchecked
// from the start. The panel offers each click to HitCheckBox first.
class CCheckBoxTaskPanelGroup : public CToolbarTaskPanelGroup {
 public:
  using CToolbarTaskPanelGroup::CToolbarTaskPanelGroup;
  // Makes the group at the position (an end position past the last) of the
  // panel, with a caption to be set; the style is not used.
  static CCheckBoxTaskPanelGroup* Create(kit::TaskPanel& panel, int position, int icon,
                                         int style = 0);

  // A click on the shown check box toggles it and redraws; true then.
  bool HitCheckBox(const wxPoint& point);
  void SetChecked(bool checked);
  bool IsChecked() const;
  void ShowCheckBox(bool show);
};

// Group heights asked for by the groups' own controls: the request is posted
// as message 4837 (group index, height) to the panel and handled after the
// events queued before it; a height of 0 or less, or no group there, is
// ignored, and the same height still lays the group and the panel out again.
class CAutoResizeTaskPanel : public kit::TaskPanel {
 public:
  static constexpr unsigned kRequestGroupHeight = 4837;

  CAutoResizeTaskPanel(wxWindow* parent, wxWindowID id, long style = 0);
  void RequestGroupHeight(int index, int height) override;

 protected:
  kit::WindowMessageMap messages_;
};

// The caption toolbars of its groups stay at their captions' right end: they
// are placed again after every layout and scroll, and, on message 4838, after
// a group folded or unfolded.
class CToolbarTaskPanel : public CAutoResizeTaskPanel {
 public:
  static constexpr unsigned kPositionToolbars = 4838;

  CToolbarTaskPanel(wxWindow* parent, wxWindowID id, long style = 0);

  // The icons the caption buttons show, by command (the frame's bars').
  void SetCommandIcons(const kit::CommandIcons* icons) { icons_ = icons; }
  const kit::CommandIcons* GetCommandIcons() const { return icons_; }

  CToolbarTaskPanelGroup* AddToolbarGroup(int id, int icon = -1);
  // At the position, with an id no group has unless one is given.
  CToolbarTaskPanelGroup* InsertToolbarGroup(int position, int icon = -1, int id = -1);
  // Nothing for a group that is no toolbar group or a command it lacks.
  void EnableToolbarButton(int index, int commandId, bool enable);
  wxRect GetToolbarRect(int index) const;
  CToolbarTaskPanelGroup* GetToolbarGroup(int index) const;

 protected:
  void OnGroupExpandedChanged(int index) override;

 private:
  const kit::CommandIcons* icons_ = nullptr;
};
