// The command bars of a frame: toolbars loaded from the resource bundle by
// resource id and docked as wxAUI toolbar panes, placeholders in them filled
// with the owner's controls through a create-control hook, and the table of
// command icons that every button of a command shows.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/bitmap.h>
#include <wx/weakref.h>

#include "kit/wx/resource_bundle.h"

namespace kit {

// Bitmaps by command id, each one picture of the resource bundle at 16 x 16.
class CommandIcons {
 public:
  static constexpr int kSize = 16;
  struct Pair {
    int icon;  // picture id in the bundle
    int command;
  };

  // Registers the pictures in table order (a later pair of a command replaces
  // an earlier one); a picture the bundle lacks leaves the command as it was.
  void Register(const std::vector<Pair>& table, const ResourceBundle& bundle);
  bool Register(int icon, int command, const ResourceBundle& bundle);
  void Set(int command, int icon, const wxBitmap& bitmap);
  // Invalid when the command has none.
  wxBitmap Get(int command) const;
  // The picture id the command shows, -1 for none.
  int IconOf(int command) const;
  // The picture at the icon size: scaled when it is another size.
  static wxBitmap Load(int icon, const ResourceBundle& bundle);

 private:
  std::map<int, std::pair<int, wxBitmap>> icons_;
};

class CommandBars {
 public:
  // Makes the control for a placeholder of a toolbar being loaded, as a child
  // of the bar; null leaves the placeholder a plain button.
  using CreateControl = std::function<wxControl*(wxAuiToolBar& bar, const ToolBarItem& item)>;

  // The bars dock in `aui`, whose managed window is their parent.
  explicit CommandBars(wxAuiManager& aui);
  ~CommandBars();
  CommandBars(const CommandBars&) = delete;
  CommandBars& operator=(const CommandBars&) = delete;

  void SetCreateControl(CreateControl hook) { create_control_ = std::move(hook); }
  CommandIcons& Icons() { return icons_; }

  // Loads toolbar `resource` of the current bundle as bar `bar_id`, docked at
  // the top; null (and nothing added) when the bundle has no such toolbar.
  wxAuiToolBar* AddToolBar(int bar_id, int resource, const std::string& caption);
  wxAuiToolBar* GetToolBar(int bar_id) const;
  std::vector<int> GetBarIds() const;
  // The AUI pane name of a bar ("bar<id>").
  static wxString PaneName(int bar_id);

  // The first button of the command on any bar, and its bar; null when none.
  wxAuiToolBarItem* FindButton(int command, wxAuiToolBar** bar = nullptr) const;
  // Gives every button of the command the icon table's bitmap of it.
  void RefreshIcons();
  // Enables or disables every button of the command and redraws their bars.
  void EnableButton(int command, bool enable);
  bool IsButtonEnabled(int command) const;
  // A button under manual update keeps the state it is given: the frame's
  // update handlers no longer reach it.
  void SetManualUpdate(int command, bool manual);

  // Docks the bars in rows along the top edge, each row left to right, the
  // rows from the top; ids without a bar are skipped.
  void DockToolBars(const std::vector<std::vector<int>>& rows);

 private:
  void OnUpdateUi(wxUpdateUIEvent& event);

  wxAuiManager& aui_;
  CreateControl create_control_;
  CommandIcons icons_;
  // The bars die with their window, which may go before this object.
  std::map<int, wxWeakRef<wxAuiToolBar>> bars_;
  std::set<int> manual_;
};

}  // namespace kit
