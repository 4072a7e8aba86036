// The instrument context menu of every instrument list on screen: the channel
// manager's entries turned into a toolkit popup menu, shown at the pointer,
// and the chosen command carried out on the same selection.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "qv_orbisk/channels/instrument_menu.h"

class wxMenu;
class wxWindow;

namespace kit {
class ResourceBundle;
}

namespace qv2 {

class CChannelListView;

// The popup of the entries: separators before the entries that begin a group,
// sub-menus for popups, disabled and checked entries as the entries say,
// 16 x 16 icons from the resource bundle where it has them. Captions are menu
// texts ("&" marks the mnemonic, "&&" is an ampersand); an empty caption is
// the string resource of the command id. Commands past the toolkit's range
// of item ids (multiple panes, templates) get item ids of their own, given
// back when the popup goes.
class InstrumentMenuPopup {
 public:
  explicit InstrumentMenuPopup(const qv::channels::InstrumentMenu& entries);
  ~InstrumentMenuPopup();
  InstrumentMenuPopup(const InstrumentMenuPopup&) = delete;
  InstrumentMenuPopup& operator=(const InstrumentMenuPopup&) = delete;

  wxMenu& GetMenu() { return *menu_; }
  // The command of a chosen item id; 0 for none.
  int CommandOf(int item_id) const;
  // The item id the command has in the popup; 0 when it has none.
  int ItemOf(int command) const;

 private:
  void Fill(wxMenu& menu, const qv::channels::InstrumentMenu& entries,
            const kit::ResourceBundle* bundle);
  int ItemIdOf(int command);

  std::unique_ptr<wxMenu> menu_;
  // Item id to command, for the commands outside the toolkit's range.
  std::map<int, int> mapped_;
};

// Shows a popup over the window and answers the chosen item id (0: none).
// Tests put their own in place (a popup menu cannot be driven there); the
// previous one is returned, an empty one restores the pointer popup.
using InstrumentMenuChooser = std::function<int(wxWindow& window, wxMenu& menu)>;
InstrumentMenuChooser SetInstrumentMenuChooser(InstrumentMenuChooser chooser);
// While a chooser answers: the item id of the command in the popup it is
// shown (a template's command has an id of its own); 0 when none is shown.
int InstrumentMenuItemOf(int command);

// Shows the entries as a popup over the window and answers the chosen
// command; 0 when the menu was dismissed or is empty.
int ChooseMenuCommand(wxWindow& window, const qv::channels::InstrumentMenu& entries);

// Builds the menu for the view's channel and codes, shows it over the view's
// window and runs the chosen command; nothing for an empty menu.
void RunInstrumentMenu(CChannelListView& view, const qv::channels::CodeList& codes);
// The same over any window, for the codes of a channel (none: the codes alone).
void RunInstrumentMenu(wxWindow& window, const qv::channels::ChannelPtr& channel,
                       const qv::channels::CodeList& codes);

// Makes the list views' right click and instrument commands go to the
// channel manager (the shell calls it once).
void InstallInstrumentMenuHooks();

}  // namespace qv2
