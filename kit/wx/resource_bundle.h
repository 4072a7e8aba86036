#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/image.h>

class wxDialog;
class wxPanel;
class wxMenu;
class wxMenuBar;
class wxWindow;
class wxXmlResource;

class wxXmlResourceHandler;

namespace kit {

// One position of a toolbar layout: a command button, a separator, a
// placeholder for a control the toolbar's owner creates by the id, or a popup
// button whose click drops a menu under it.
struct ToolBarItem {
  enum class Kind { Button, Separator, Control, Popup };
  Kind kind = Kind::Button;
  int id = 0;
  std::string label;
  std::string tip;
  // The button shows its label beside its icon (otherwise the label is only
  // its tooltip); a control gets the label in front of it.
  bool text = false;
  // A popup's menu from the bundle: menu `menu`, or with `submenu` the menu
  // of that title in menu bar `menu`; 0 when the owner fills the menu.
  int menu = 0;
  std::string submenu;
  // A popup in split form: a click on the button runs its command, only the
  // arrow beside it drops the menu.
  bool split = false;
};

struct ToolBarLayout {
  std::vector<ToolBarItem> items;
};

// A bundle that is missing or damaged; the message says which and why.
class ResourceBundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The program's resources, by the system's resource ids: dialog and menu
// layouts (XRC objects named by their id), the string table, pictures and the
// text resources. The bundle is a zip archive:
//   dialogs.xrc, menus.xrc   XRC documents
//   strings.xml              <strings><string id="N">text</string>...</strings>
//   pictures/N.png           one picture per id
//   text/N.*                 one text resource per id (bytes as stored)
//   toolbars.xml             <toolbars><toolbar id="N"> of <button id= label= tip=/>,
//                            <separator/>, <control id=/> (a place that the
//                            owner fills with a window of its own) and
//                            <popup id= menu= submenu=/> (a button dropping a
//                            menu); text="1" shows the label; optional
// Load() reads and checks all of it at once, so a damaged bundle is found at
// start-up rather than when a dialog first opens.
class ResourceBundle {
 public:
  ResourceBundle();
  ~ResourceBundle();
  ResourceBundle(const ResourceBundle&) = delete;
  ResourceBundle& operator=(const ResourceBundle&) = delete;

  // Throws ResourceBundleError.
  static std::unique_ptr<ResourceBundle> Load(const std::filesystem::path& file);

  // The running program's bundle ("orbisk_res.zip" in its program files
  // folder: beside it in a build tree, in share/qvorbisk/ once installed).
  static std::filesystem::path DefaultPath();

  // The process-wide bundle the program loaded at start-up; none until then.
  static void SetCurrent(std::shared_ptr<ResourceBundle> bundle);
  static std::shared_ptr<ResourceBundle> Current();

  // A maker of a layout handler for one of the program's own window classes:
  // the current bundle and every bundle loaded later get a handler from it.
  static void AddLayoutHandlerMaker(std::function<wxXmlResourceHandler*()> make);

  // The string of the id; empty when there is none.
  std::string String(int id) const;
  bool HasString(int id) const { return strings_.count(id) != 0; }
  // The picture of the id; an invalid image when there is none.
  wxImage Picture(int id) const;
  // The bytes of text resource `id`; empty when there is none.
  std::string Text(int id) const;

  // Fills `dialog` from the layout of dialog `id`; false when there is none.
  bool LoadDialog(wxDialog& dialog, wxWindow* parent, int id) const;
  // A page layout (a panel object) of the id into `panel`, made a child of
  // `parent`; false when there is none.
  bool LoadPanel(wxPanel& panel, wxWindow* parent, int id) const;
  // The menu or menu bar of the id; null when there is none.
  wxMenu* LoadMenu(int id) const;
  wxMenuBar* LoadMenuBar(int id) const;
  // The ids of every menu and menu bar the layouts hold.
  const std::vector<int>& MenuIds() const { return menus_; }
  const std::vector<int>& MenuBarIds() const { return menu_bars_; }
  // The layout of toolbar `id`; null when there is none.
  const ToolBarLayout* ToolBar(int id) const;

 private:
  std::unique_ptr<wxXmlResource> layouts_;
  std::map<int, std::string> strings_;
  std::map<int, wxImage> pictures_;
  std::map<int, std::string> texts_;
  std::map<int, ToolBarLayout> toolbars_;
  std::vector<int> menus_;
  std::vector<int> menu_bars_;
};

// The string of the id from the current bundle; empty when there is none.
std::string LoadResourceString(int id);

}  // namespace kit
