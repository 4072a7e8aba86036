// The saved-layouts button: a menu with the sub-menu "Manual" ("Import..."
// and "Export..." of layout files), "Save as..." and "Organize..." of the
// layout templates, then one entry per layout template of the kind
// "OrbiskLayout", numbered from 801 in list order. The entries are made again
// each time the menu opens, so templates saved or removed meanwhile show.
//
// Like the channel menus, the button stands in a menu at a placeholder item:
// its entries take the placeholder's place. The commands go, as every menu
// command does, to the window that shows the menu (the main frame handles
// them). The button must go before the menu it fills.
#pragma once

#include <functional>
#include <string>
#include <vector>

class wxMenu;
class wxMenuEvent;
class wxMenuItem;

class CTemplateLayoutButton {
 public:
  // The toolbar placeholder the main frame puts the button at.
  static constexpr int kPlaceholder = 342;
  enum Command : int {
    kSaveAs = 316,
    kOrganize = 322,
    kExport = 327,
    kImport = 330,
    kFirstTemplate = 801,
    // The last id that loads a template: at most 99 entries are listed.
    kLastTemplate = 899,
  };
  // The names of the saved layouts, in list order.
  using TemplateNames = std::function<std::vector<std::string>()>;

  // The button in `menu` at `placeholder` (an item of `menu`, or null to
  // append); without `names` it lists the layout templates of the store.
  CTemplateLayoutButton(wxMenu& menu, wxMenuItem* placeholder, TemplateNames names = {});
  ~CTemplateLayoutButton();
  CTemplateLayoutButton(const CTemplateLayoutButton&) = delete;
  CTemplateLayoutButton& operator=(const CTemplateLayoutButton&) = delete;

  // Makes the entries again from the current templates (the menu's opening
  // does it; a popup that sends no opening event calls it before showing).
  void Rebuild();
  wxMenu& menu() const noexcept { return menu_; }

 private:
  void OnMenuOpen(wxMenuEvent& event);

  wxMenu& menu_;
  TemplateNames names_;
  // Where the entries start in the menu, and how many there are now.
  int first_ = 0;
  int count_ = 0;
};
