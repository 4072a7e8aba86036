// The command bars of a frame: toolbars loaded from the resource bundle by
// resource id and docked as wxAUI toolbar panes, placeholders in them filled
// with the owner's controls through a create-control hook, and the table of
// command icons that every button of a command shows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/bitmap.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "kit/wx/resource_bundle.h"

class wxToolBar;

namespace kit {

class ControlPopup;

// Where a menu the toolkit shows now lies on the screen; empty while it is
// not shown. Closes such a menu as Escape does, nothing chosen.
wxRect ShownMenuScreenRect(const wxMenu& menu);
void CloseShownMenu(wxMenu& menu);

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

// A toolbar button that drops a menu under itself when it is clicked. The
// menu is the button's: its owner puts entries in it, or stands menu buttons
// at its items that fill the menu when it opens (the toolkit's menu-open
// event reaches the menu and each sub-menu as it drops, as it does for the
// menus of a menu bar). An owner that rebuilds the menu at each drop may do so
// in the before-show callback instead. A chosen entry goes to the handlers of
// its menu first, then to the bar and up through its parents as a command.
class PopupButton {
 public:
  using BeforeShow = std::function<void(wxMenu& menu)>;

  // Without a menu the button gets an empty one. A split button runs its
  // command when clicked and drops the menu only from the arrow beside it;
  // its command's update handlers reach it as any button's do.
  explicit PopupButton(int command, std::unique_ptr<wxMenu> menu = nullptr, bool split = false);
  ~PopupButton();
  PopupButton(const PopupButton&) = delete;
  PopupButton& operator=(const PopupButton&) = delete;

  int command() const { return command_; }
  bool split() const { return split_; }
  wxMenu& menu() const { return *menu_; }
  void SetBeforeShow(BeforeShow callback) { before_show_ = std::move(callback); }
  // A popup of controls in place of the menu (the menu is then not shown):
  // filled by the callback at each drop.
  using FillControls = std::function<void(ControlPopup& popup)>;
  void SetControlPopup(FillControls fill) { fill_controls_ = std::move(fill); }
  // Builds the menu as a drop would, without showing it.
  void PrepareMenu() {
    if (before_show_) before_show_(*menu_);
  }
  // Drops the menu under `button`, a rectangle of `bar`, and returns once it
  // has closed; a menu without entries (after the callback) is not shown.
  // False when nothing was shown.
  bool Drop(wxAuiToolBar& bar, const wxRect& button);
  int drops() const { return drops_; }

  // The button whose menu is down now, null when none is: while a menu is
  // down the toolkit runs a loop of its own, and only timers reach a caller
  // that wants to picture the menu or close it.
  static PopupButton* Showing();
  // Where the menu is on the screen once the toolkit has shown it; empty
  // before and when it is not down.
  wxRect MenuScreenRect() const;
  // Closes the menu that is down, as Escape does; nothing is chosen.
  void CloseMenu();

 private:
  int command_;
  std::unique_ptr<wxMenu> menu_;
  bool split_;
  BeforeShow before_show_;
  FillControls fill_controls_;
  int drops_ = 0;
};

// The idle round's update-interface events go only to the windows flagged
// for them (wxWS_EX_PROCESS_UI_UPDATES): the bars CommandBars makes, whose
// buttons grey by their commands' update handlers, instead of every window
// of the program, each of whose events climbs through all its parents at
// every idle moment. Menus are brought up to date as they open, either way.
// The program sets it once at its start.
void UpdateFlaggedWindowsOnly();

class CommandBars {
 public:
  // Makes the control for a placeholder of a toolbar being loaded, as a child
  // of the bar; null leaves the placeholder a plain button.
  using CreateControl = std::function<wxControl*(wxAuiToolBar& bar, const ToolBarItem& item)>;

  // Fills the menu of a popup item of a toolbar being loaded; called once
  // per command, before its button is added. Items whose layout names a menu
  // of the bundle get that menu instead.
  using CreatePopup =
      std::function<void(wxAuiToolBar& bar, const ToolBarItem& item, PopupButton& popup)>;
  // Changes a copy of a toolbar's layout before the bar is built from it.
  using EditLayout = std::function<void(ToolBarLayout& layout)>;

  // The bars dock in `aui`, whose managed window is their parent.
  explicit CommandBars(wxAuiManager& aui);
  ~CommandBars();
  CommandBars(const CommandBars&) = delete;
  CommandBars& operator=(const CommandBars&) = delete;

  void SetCreateControl(CreateControl hook) { create_control_ = std::move(hook); }
  void SetCreatePopup(CreatePopup hook) { create_popup_ = std::move(hook); }
  CommandIcons& Icons() { return icons_; }

  // Loads toolbar `resource` of the current bundle as bar `bar_id`, docked at
  // the top; null (and nothing added) when the bundle has no such toolbar.
  // `edit` may leave out or add items first. Bars with items that show their
  // label draw the label right of the icon. A button whose command has no
  // icon shows its label (its tooltip when it has none) in the icon's place.
  // `make` makes the bar itself (a toolbar class of the owner's) with the
  // parent and style given; a plain wxAuiToolBar without it.
  using MakeBar = std::function<wxAuiToolBar*(wxWindow& parent, long style)>;
  wxAuiToolBar* AddToolBar(int bar_id, int resource, const std::string& caption,
                           const EditLayout& edit = {}, const MakeBar& make = {});
  // Builds bar `bar_id` from a layout the owner made, docked at the top; null
  // when the bar exists already.
  wxAuiToolBar* AddToolBar(int bar_id, const ToolBarLayout& layout, const std::string& caption,
                           const MakeBar& make = {});
  // The toolbar of a window without an AUI manager (a dialog's): a plain
  // wxToolBar child of `parent` from toolbar `resource` of the current
  // bundle, its buttons and separators (controls and popups need a managed
  // bar and are left out), each button with its command's icon in `icons`
  // or its label in the icon's place, its tooltip from the layout. Its
  // clicks reach `parent` as wxEVT_TOOL commands of the buttons' ids. Null
  // when the bundle has no such toolbar.
  static wxToolBar* MakePlainToolBar(wxWindow& parent, int resource, const CommandIcons& icons,
                                     wxWindowID id = wxID_ANY);
  wxAuiToolBar* GetToolBar(int bar_id) const;
  std::vector<int> GetBarIds() const;
  // Whether a bar's pane is shown; false when there is no such bar.
  bool IsToolBarShown(int bar_id) const;
  // Shows or hides the bars' panes (those that exist) in one layout pass.
  void ShowToolBars(const std::vector<int>& bar_ids, bool shown);
  // The AUI pane name of a bar ("bar<id>").
  static wxString PaneName(int bar_id);

  // The first button of the command on any bar, and its bar; null when none.
  wxAuiToolBarItem* FindButton(int command, wxAuiToolBar** bar = nullptr) const;
  // The popup of the command; null when no toolbar loaded a popup item of it.
  PopupButton* GetPopup(int command) const;
  // Drops the popup of the command under its button, as a click on the button
  // (on a split button's arrow) does; false when no bar shows a popup button
  // of it or nothing was shown.
  bool DropPopup(int command);
  // The label a button shows beside its icon (empty for one without); the
  // bar is laid out again for the new width.
  void SetButtonText(int command, const std::string& text);
  std::string GetButtonText(int command) const;

  // Appends a button (a plain one, or a separator) to bar `bar_id` after its
  // last item, with the icon table's bitmap of its command; false when the
  // bar is missing or already has a button of the command.
  bool AppendButton(int bar_id, const ToolBarItem& item);
  // Takes the button of the command off bar `bar_id`; false when it is not there.
  bool RemoveButton(int bar_id, int command);
  // Sends the command of the first enabled button of it from its bar, as a
  // click on the button does; false when no bar shows one.
  bool ClickButton(int command);

  // Gives every button the icon table's bitmap of its command; a bar whose
  // buttons change width (a label giving way to an icon) is laid out again.
  void RefreshIcons();
  // Enables or disables every button of the command and redraws their bars.
  void EnableButton(int command, bool enable);
  bool IsButtonEnabled(int command) const;
  // A button under manual update keeps the state it is given: the frame's
  // update handlers no longer reach it. The owner's controls and the popup
  // buttons start under manual update.
  void SetManualUpdate(int command, bool manual);

  // Docks the bars in rows along the top edge, each row left to right, the
  // rows from the top; ids without a bar are skipped.
  void DockToolBars(const std::vector<std::vector<int>>& rows);
  // From now on the rows docked along the top stay inside the managed
  // window's width: a bar that would pass the right edge goes down under its
  // row, the next row's bars following it there while they fit, and back up
  // once its row has room again.
  // The rows the bars are wanted in are the ones last docked, loaded or
  // dragged by the user; the fit runs now and whenever the width changes.
  void KeepRowsInWidth();
  void FitRows();
  // The shown bars docked along the top, row by row from the top, each row
  // left to right.
  std::vector<std::vector<int>> DockedRows() const;

  // The owner's control of the command takes the width its bar's row leaves
  // free across the managed window, never less than `min_width`, and keeps
  // doing so as the window is resized; a floating bar's keeps its width.
  void StretchControl(int command, int min_width);
  // Gives the stretched controls their widths now (after a layout change).
  void FitStretchedControls();
  // Where the bar was docked before it wrapped to a row of its own for its
  // stretched control; false when it did not.
  bool DockedPlace(int bar_id, int* row, int* position) const;

 private:
  void OnUpdateUi(wxUpdateUIEvent& event);
  void OnTool(wxCommandEvent& event);
  void OnDropDown(wxAuiToolBarEvent& event);
  void OnManagedSize(wxSizeEvent& event);
  void AddItem(wxAuiToolBar& bar, const ToolBarItem& item, const wxBitmap& blank);
  // The popup of a popup item, made on its first request.
  PopupButton& MakePopup(wxAuiToolBar& bar, const ToolBarItem& item);
  bool DropOn(wxAuiToolBar& bar, int command);
  void Relayout(wxAuiToolBar& bar);
  // The owner's control of the command and its bar; null when none.
  wxWindow* FindControl(int command, wxAuiToolBar** bar) const;
  // The width the other bars of the pane's side take in the row.
  int RowWidthOfOthers(const wxAuiPaneInfo& pane, int row) const;
  // The greatest dock position of the other bars in the row (the docking
  // manager reads a bar's position as its least offset in the row, so a
  // bar put last takes the next one).
  int LastPositionInRow(const wxAuiPaneInfo& pane, int row) const;
  // The last toolbar row of the pane's side and layer (the nearest the middle).
  int LastRowOfSide(const wxAuiPaneInfo& pane) const;

  wxAuiManager& aui_;
  CreateControl create_control_;
  CreatePopup create_popup_;
  std::map<int, std::unique_ptr<PopupButton>> popups_;
  CommandIcons icons_;
  // The bars die with their window, which may go before this object.
  std::map<int, wxWeakRef<wxAuiToolBar>> bars_;
  std::set<int> manual_;
  // The top rows as wanted and as the last fit laid them, each a layer and
  // its bars left to right.
  struct Row {
    int layer = 0;
    std::vector<int> bars;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> TopRows() const;
  std::vector<Row> wanted_;
  std::vector<Row> laid_;
  wxWeakRef<wxWindow> fitted_;
  int fitted_width_ = -1;
  bool fitting_ = false;

  // Stretched controls by command, with their least widths.
  std::map<int, int> stretched_;
  // Stretched controls whose bar wrapped to a row of its own.
  struct Wrapped {
    int row;       // where the bar was docked
    int position;
    int into;      // the row of its own
  };
  std::map<int, Wrapped> wrapped_;
  wxWeakRef<wxWindow> stretch_window_;
  bool stretch_pending_ = false;
  // Dropped with the bars: a fit still queued then does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class PropExchange;

// The toolbars' docking state (shown, docked side, layer, row, position, or
// floating with its position), one "Bar" entry per toolbar of `bars` after
// "Version" 2, as the "CommandBars" section of a layout holds it. Loading
// applies only entries of toolbars that exist, with a side the toolbar may
// dock at, and floating positions on a display; anything else keeps the
// toolbar as it is. A section of a later version is left alone.
void ExchangeCommandBars(PropExchange& px, CommandBars& bars);

}  // namespace kit
