// What the menu buttons of the command bars share: a button stands in a menu
// at a placeholder item; the first opening takes the placeholder out and puts
// generated entries in its place, and every later opening replaces the
// entries it made last time with current ones, so the menu always shows the
// channel tree as it is now. A chosen channel entry sends the channel command
// (55808) with its code to the target window; the menu's other items reach
// the window showing the menu as they are.
//
// A menu shown with PopupMenu (a drop-down or a context menu) hears of its
// opening before it appears, so the entries fit. Under GTK a menu-bar menu
// or a sub-menu hears of it only as it appears, and keeps the size it had
// then: an owner showing the button's menu that way calls Regenerate()
// before. A button must go before the menu it fills.
#pragma once

#include <wx/bitmap.h>

#include <map>
#include <string>
#include <vector>

class wxCommandEvent;
class wxMenu;
class wxMenuEvent;
class wxMenuItem;
class wxWindow;

namespace qv2 {

// The picture of a resource id as a menu entry shows it; empty without a
// resource bundle or such a picture.
wxBitmap LoadMenuIcon(int resource_id);
// The picture of the watchlist at a position of its container: resource
// 1191 + index for 0 to 29, 1190 for any other index.
wxBitmap load_channel_icon(int index);
// The position of the item in the menu; -1 when it is not one of its items.
int MenuIndexOf(const wxMenu& menu, const wxMenuItem* item);
// Sends the channel command (55808) with the code to `target`, from `menu`.
void SendChannelCommand(wxWindow& target, wxMenu& menu, const std::string& code);

class CGeneratedMenuButton {
 public:
  // The command of a generated channel entry; the event's string is the code.
  static constexpr int kChannelCommand = 55808;

  virtual ~CGeneratedMenuButton();
  CGeneratedMenuButton(const CGeneratedMenuButton&) = delete;
  CGeneratedMenuButton& operator=(const CGeneratedMenuButton&) = delete;

  // Removes the entries made last time (the placeholder the first time) and
  // generates the current ones in their place.
  void Regenerate();

  wxMenu& menu() const noexcept { return menu_; }
  // The generated items in menu order, separators included.
  const std::vector<wxMenuItem*>& entries() const noexcept { return items_; }
  // The code of the channel entry with this id; empty when it is none.
  std::string CodeOf(int id) const;

 protected:
  // Channel entries get the ids first_id, first_id + 1 ... last_id, counted
  // afresh at each opening, so that openings use up no ids; ids of the
  // menu's own items must lie outside. The toolkit takes item ids below 32767
  // only, which is why the channel command goes out as an event of its own.
  CGeneratedMenuButton(wxMenu& menu, wxMenuItem* placeholder, wxWindow* target, int first_id,
                       int last_id);

  // Adds the entries through the helpers below, in menu order.
  virtual void Generate() = 0;

  // A channel entry: the caption as the menu reads it ("&" marks a mnemonic).
  // Null once the button's ids are used up.
  wxMenuItem* AddChannelEntry(const std::string& code, const std::string& caption,
                              const wxBitmap& icon, bool begin_group);
  // An entry of the owner's command `id`; with `sub_menu` (taken over) a
  // sub-menu.
  wxMenuItem* AddCommandEntry(int id, const std::string& caption, bool begin_group,
                              wxMenu* sub_menu = nullptr);

 private:
  wxMenuItem* Insert(wxMenuItem* item, bool begin_group);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuCommand(wxCommandEvent& event);

  wxMenu& menu_;
  wxMenuItem* placeholder_;
  wxWindow* target_;
  const int first_id_;
  const int last_id_;
  // Where the next generated item goes.
  std::size_t position_ = 0;
  std::vector<wxMenuItem*> items_;
  // Entry id -> channel code.
  std::map<int, std::string> codes_;
};

}  // namespace qv2
