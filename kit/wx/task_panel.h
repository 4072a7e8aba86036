// A task panel: a vertical stack of captioned groups on a scrolled window,
// each group hosting one child window (a list, a property grid, a small
// panel) or, in icon-grid mode, a grid of command icons of which one is
// highlighted. A caption may carry a small toolbar, kept at its right end
// after every layout and scroll, and a check box with its own hit test; a
// click on the rest of the caption folds or unfolds the group unless it is
// fixed. Group heights change by request, handled after the events queued
// before it, so that a control can ask from inside its own handlers.
//
// Events: a caption button or an icon sends wxEVT_TOOL with its command id
// (it travels up to the panel's parents); a check box the user toggles sends
// wxEVT_CHECKBOX with the group's id and the new state as its integer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/bmpbndl.h>
#include <wx/font.h>
#include <wx/scrolwin.h>

#include "kit/wx/scroll_bars.h"

namespace kit {

class TaskPanel;

// The colours, caption font and caption height a task panel draws with.
// RefreshMetrics fills them when the theme is set and again whenever the
// system's colours or the screen's resolution change; a program's own theme
// overrides it.
class TaskPanelTheme {
 public:
  virtual ~TaskPanelTheme() = default;
  virtual void RefreshMetrics(const wxWindow& panel);

  wxColour captionTop{177, 195, 217};  // the caption's gradient
  wxColour captionBottom{204, 216, 230};
  wxColour background;        // behind the groups
  wxColour clientBackground;  // a group's client area
  wxColour clientBorder;
  wxColour captionText;
  wxColour disabledText;
  wxColour highlight;  // the frame of a hot caption button or a chosen icon
  wxColour hotButton;  // under a caption button the pointer is over
  wxFont captionFont;
  int captionHeight = 0;
};

// What a program adds to one group: a class of its own, found again among a
// panel's groups by a down-cast. The panel owns it for the group's life.
class TaskPanelGroup {
 public:
  virtual ~TaskPanelGroup() = default;
  TaskPanel* GetPanel() const { return panel_; }
  int GetId() const { return id_; }
  int GetIndex() const;  // where the group is now
  // The caption text's rectangle (client coordinates) before it is drawn:
  // what the group returns is where the text goes.
  virtual wxRect AdjustCaptionText(const wxRect& text) const { return text; }

 private:
  friend class TaskPanel;
  TaskPanel* panel_ = nullptr;
  int id_ = 0;
};

class TaskPanel : public FitsItsScrollBars<wxScrolledWindow> {
 public:
  static constexpr int kMarginDip = 4;        // around the stack
  static constexpr int kInnerMarginDip = 2;   // around a group's client
  static constexpr int kGroupSpacingDip = 6;  // between groups
  static constexpr int kMinCaptionHeightDip = 18;
  static constexpr int kCheckBoxDip = 13;
  static constexpr int kIconCellDip = 26;

  struct IconButton {
    int commandId = 0;
    wxBitmapBundle icon;
    std::string tooltip;
  };

  TaskPanel() = default;
  TaskPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  ~TaskPanel() override;

  // Inserts a group at the position (-1: at the end) hosting the client, a
  // child of the panel, at the client's present height; its index, or -1
  // (nothing changed) for an id already there or a window of another parent.
  int AddGroup(int id, const std::string& caption, wxWindow* client, int position = -1);
  // Takes the group out and destroys its client window, its caption toolbar
  // and the program's object; the groups after it move up. False for a
  // group that is not there.
  bool RemoveGroup(int index);
  // A group whose client is a grid of command icons, as many a row as fit.
  int AddIconGroup(int id, const std::string& caption, const std::vector<IconButton>& icons,
                   int position = -1);
  // Gives the group at the index the program's object for it; false for a
  // group that is not there.
  bool SetGroupObject(int index, std::unique_ptr<TaskPanelGroup> object);
  TaskPanelGroup* GetGroupObject(int index) const;
  // The client window a group hosts, a child of the panel (null: none).
  void SetGroupClient(int index, wxWindow* client);
  // An id no group has.
  int UnusedGroupId() const;
  int GetGroupCount() const { return static_cast<int>(groups_.size()); }
  int FindGroup(int id) const;  // index, -1: none
  int GetGroupId(int index) const;
  wxWindow* GetGroupClient(int index) const;

  void SetGroupCaption(int index, const std::string& caption);
  std::string GetGroupCaption(int index) const;
  // A fixed group is always unfolded; a click on its caption does nothing.
  // A fixed group whose caption is empty shows no caption bar.
  void SetGroupFixed(int index, bool fixed);
  bool IsGroupExpanded(int index) const;
  void SetGroupExpanded(int index, bool expanded);

  // Caption toolbar: icon-only buttons by command id, the caption text
  // ellipsised before them. False for a group that is not there.
  bool AddCaptionButton(int index, int commandId, const wxBitmapBundle& icon,
                        const std::string& tooltip);
  // Ignores a group or command it does not have.
  void EnableCaptionButton(int index, int commandId, bool enable);
  bool IsCaptionButtonEnabled(int index, int commandId) const;
  // The toolbar's screen rectangle; empty when the group has no toolbar.
  wxRect GetToolbarRect(int index) const;
  // Puts every caption toolbar at its caption's right end.
  void PositionToolbars();

  // Caption check box: shown, unchecked, from ShowCheckBox on.
  void ShowCheckBox(int index, bool show);
  bool IsChecked(int index) const;
  void SetChecked(int index, bool checked);  // no event
  wxRect GetCheckBoxRect(int index) const;   // client coordinates; empty when none
  // A click at the client point: when it is on the group's shown check box,
  // toggles it, redraws, sends the event and returns true; else false.
  bool HitCheckBox(int index, const wxPoint& point);

  // Asks for the group's client to be the height; handled after the events
  // queued now, the group and the panel then laid out again (even when the
  // height is the one it has). A height of 0 or less, or a group that is not
  // there when the request is handled, is ignored.
  virtual void RequestGroupHeight(int index, int height);
  // The same at once.
  void SetGroupClientHeight(int index, int height);
  int GetGroupClientHeight(int index) const;
  // Room a group's client may take (panel width less the margins).
  int GetGroupClientWidth() const;
  int GetMarginsHeight() const;  // what a lone group's caption and margins take

  // Icon grid: the highlighted icon (0: none), set by a click or here.
  void SetHighlightedIcon(int index, int commandId);
  int GetHighlightedIcon(int index) const;
  // The icon under the group client's point, for its tooltip (0: none).
  int IconAt(int index, const wxPoint& clientPoint) const;
  std::string IconTooltip(int index, int commandId) const;
  // The picture of the command's icon, changed in place and redrawn; false
  // when the group has no icon of the command.
  bool SetIcon(int index, int commandId, const wxBitmapBundle& icon);
  wxBitmapBundle GetIcon(int index, int commandId) const;
  // The icon's rectangle in the group client's coordinates; empty when none.
  wxRect GetIconRect(int index, int commandId) const;

  // Caption rectangle in client coordinates; the group whose caption is
  // under a client point (-1: none).
  wxRect GetCaptionRect(int index) const;
  int HitCaption(const wxPoint& point) const;
  int GetCaptionHeight() const;

  // Lays the groups out again: positions, virtual height, toolbars.
  void Reposition();

  // The panel takes the theme (null: the plain one) and lays itself out in it.
  void SetTheme(std::unique_ptr<TaskPanelTheme> theme);
  const TaskPanelTheme& GetTheme() const { return *theme_; }

  // Moves the children when the view scrolls, then the toolbars with them.
  void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

 protected:
  // After a group folded or unfolded by the user or the program.
  virtual void OnGroupExpandedChanged(int /*index*/) {}

 private:
  struct Group;
  class CaptionToolbar;
  class IconGrid;

  Group* At(int index) const;
  wxRect VirtualCaption(const Group& group) const;
  void PlaceChildren();
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void RefreshTheme();

  std::vector<std::unique_ptr<Group>> groups_;
  std::unique_ptr<TaskPanelTheme> theme_;
};

}  // namespace kit
