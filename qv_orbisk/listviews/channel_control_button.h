// A menu of channels: the children of one channel folder as the entries of a
// menu, generated from the channel tree the first time the menu opens. A
// child with children of its own becomes a sub-menu with a button of its own,
// which fills that sub-menu when it first opens; a child without children
// becomes an entry that, when chosen, sends the channel command (55808) with
// the child's code to the target window, whose handler opens the channel.
// A creator that keeps a channel list and gives a base id gets, instead, each
// entry numbered base id + its place in that list and handles the ids itself.
//
// A sub-menu also fills when its entry is highlighted, just before the
// toolkit opens it: a menu filled while it opens is shown, under GTK, in the
// size it had before (an empty box), so the sub-menu must be full by then.
//
// The button stands in a menu as a placeholder item; the entries take the
// placeholder's place and the placeholder goes. Channels created after the
// menu was filled appear only in a new button. The button (and the sub-menu
// buttons it made) must go before the menu it fills.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/channels/channel_object.h"

class wxCommandEvent;
class wxMenu;
class wxMenuEvent;
class wxMenuItem;
class wxWindow;

namespace qv2 {

class CChannelControlButton {
 public:
  // The command of a generated channel entry; the event's string is the code.
  static constexpr int kChannelCommand = 55808;
  // Pictures of the entries: a folder, a market-scanner list, any other list.
  static constexpr int kFolderIcon = 1255;
  static constexpr int kScannerIcon = 1229;
  static constexpr int kChannelIcon = 1240;

  using ChannelList = std::vector<qv::channels::ChannelPtr>;

  // The button of folder `code` in `menu`, standing at the item `placeholder`
  // (an item of `menu`); chosen entries go to `target`. With `list` and a
  // `base_id` other than 0 the entries are numbered from the list instead;
  // the list belongs to the creator and must outlive the menu.
  CChannelControlButton(wxMenu& menu, wxMenuItem* placeholder, wxWindow* target, std::string code,
                        ChannelList* list = nullptr, int base_id = 0);
  ~CChannelControlButton();
  CChannelControlButton(const CChannelControlButton&) = delete;
  CChannelControlButton& operator=(const CChannelControlButton&) = delete;

  // Generates the entries from the channel tree, once per button: later
  // calls do nothing. The placeholder goes even when the folder is missing.
  void Fill();
  bool filled() const noexcept { return filled_; }
  const std::string& code() const noexcept { return code_; }
  wxMenu& menu() const noexcept { return menu_; }
  // The code of the channel entry with this id in this menu (not its
  // sub-menus); empty when it is none of them.
  std::string CodeOf(int id) const;
  // The channel command's entry of `code` in this menu or its sub-menus,
  // filling each menu it searches as its opening would; null when none
  // lists it. The toolkit sends a chosen entry's id to the entry's menu.
  wxMenuItem* FindEntry(const std::string& code);
  // The buttons of the sub-menus, in entry order.
  const std::vector<std::unique_ptr<CChannelControlButton>>& sub_buttons() const {
    return sub_buttons_;
  }

  // A caption as a menu shows it literally: every "&" doubled.
  static std::string EscapeCaption(const std::string& caption);

 private:
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuHighlight(wxMenuEvent& event);
  void OnMenuCommand(wxCommandEvent& event);

  wxMenu& menu_;
  wxMenuItem* placeholder_;
  wxWindow* target_;
  std::string code_;
  ChannelList* list_;
  int base_id_;
  bool filled_ = false;
  // Entry id -> channel code (the channel command's entries only).
  std::map<int, std::string> entries_;
  std::vector<std::unique_ptr<CChannelControlButton>> sub_buttons_;
  // Sub-menu entry id -> its button's index in sub_buttons_.
  std::map<int, std::size_t> sub_entries_;
};

}  // namespace qv2
