// Tabbed child frames: the child windows of a frame's centre, each a page of
// a wxAuiNotebook with its own title, tab icon and system menu, shown on a
// right click of its tab. Tabs have no z-order, so the host keeps the order
// in which the children were activated and tells its owner each activation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/panel.h>

namespace kit {

class MdiTabHost;

// A child frame shown as a tab. A derived class gives it a panelet container,
// command bars of its own, or any window content.
class MdiChildFrame : public wxPanel {
 public:
  // The commands of the system menu: ids at the top of the command range,
  // clear of the program's own commands.
  enum SystemCommand : int {
    kNextWindow = 0x7F40,
    kPrevWindow = 0x7F50,
    kClose = 0x7F60,
  };

  MdiChildFrame(MdiTabHost& host, const std::string& title, const wxBitmap& icon = wxBitmap());
  ~MdiChildFrame() override;

  MdiTabHost* GetHost() const { return host_; }
  std::string GetTitle() const { return title_; }
  void SetTitle(const wxString& title);
  void SetTitle(const std::string& title) { SetTitle(wxString::FromUTF8(title)); }
  // The tab's icon (kept for the tab until the child is added).
  void SetIcon(const wxBitmap& icon);
  const wxBitmap& GetIcon() const { return icon_; }
  // Makes it the selected tab.
  void Activate();

  // The menu of its tab: the base has "Next", "Previous" and "Close".
  virtual void BuildSystemMenu(wxMenu& menu);
  // A command chosen from the system menu; the base moves between the tabs
  // and closes.
  virtual void OnSystemCommand(int command);

 private:
  friend class MdiTabHost;
  MdiTabHost* host_;
  std::string title_;
  wxBitmap icon_;
};

class MdiTabHost : public wxAuiNotebook {
 public:
  explicit MdiTabHost(wxWindow* parent, wxWindowID id = wxID_ANY);
  ~MdiTabHost() override;

  // Takes the child in as the last tab; with `activate` it becomes the active one.
  void AddChild(MdiChildFrame* child, bool activate = true);
  // Removes the tab and destroys the child.
  void CloseChild(MdiChildFrame* child);
  MdiChildFrame* GetActiveChild() const;
  // The children in tab order.
  std::vector<MdiChildFrame*> GetChildFrames() const;
  // The children by their last activation, the active one first.
  const std::vector<MdiChildFrame*>& GetActivationOrder() const { return order_; }
  // Activates the tab after (or before) the active one, wrapping around.
  void ActivateNext(bool previous = false);

  // Told each child that becomes active, and null when the last one goes.
  void SetActivationHandler(std::function<void(MdiChildFrame*)> handler) {
    on_activated_ = std::move(handler);
  }

  // Told when the active child's title changes (the owner's caption follows it).
  void SetTitleHandler(std::function<void(MdiChildFrame*)> handler) {
    on_title_ = std::move(handler);
  }

  // The child whose tab is under the point (screen coordinates); null when
  // no tab is there.
  MdiChildFrame* HitTestTab(const wxPoint& screen) const;
  // The tab's rectangle in screen coordinates; empty when it is not shown.
  wxRect GetTabRect(const MdiChildFrame* child) const;

  // A right click on the tab bar at the point (screen coordinates): the hit
  // child is activated, its system menu shown at the point and the chosen
  // command handed to it. False, with nothing done, outside every tab.
  bool OnTabRightClick(const wxPoint& screen);
  // Shows a menu and answers the chosen command (0: none); the default shows
  // a popup menu. Tests answer it themselves.
  using MenuTracker = std::function<int(wxMenu& menu, const wxPoint& screen)>;
  void SetMenuTracker(MenuTracker tracker) { tracker_ = std::move(tracker); }

 private:
  friend class MdiChildFrame;
  void NoteActivated(MdiChildFrame* child);
  void Forget(MdiChildFrame* child);
  void ShowChildMenu(MdiChildFrame* child, const wxPoint& screen);
  void OnPageChanged(wxAuiNotebookEvent& event);
  void OnTabRightDown(wxAuiNotebookEvent& event);
  void OnPageClose(wxAuiNotebookEvent& event);

  std::vector<MdiChildFrame*> order_;
  std::function<void(MdiChildFrame*)> on_activated_;
  std::function<void(MdiChildFrame*)> on_title_;
  MenuTracker tracker_;
};

}  // namespace kit
