/*
 * Turns menu entries into a wxMenu, shows it, and translates the picked item back into a command
 * for the channel manager. RunInstrumentMenu gets the entries, ChooseMenuCommand keeps a popup
 * alive for one showing, and a positive result is executed for the same codes. Commands that
 * cannot serve as item ids travel under reserved ids, so an answer must pass through CommandOf of
 * the popup that was shown. The chooser and the shown popup are static state without locking, so
 * calls belong on the GUI thread.
 */
#include "qv_orbisk/listviews/instrument_menu_popup.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <string>
#include <utility>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/listviews/generated_menu_button.h"
#include "qv_orbisk/listviews/instrument_list_view.h"

namespace qv2 {
namespace {

using qv::channels::InstrumentMenu;
using qv::channels::InstrumentMenuEntry;

wxString Caption(const kit::ResourceBundle* bundle, const InstrumentMenuEntry& entry) {
  if (!entry.caption.empty()) return wxString::FromUTF8(entry.caption);
  const std::string text = bundle ? bundle->String(entry.id) : std::string();
  // An item needs a text: the command's number stands in for a missing string.
  return wxString::FromUTF8(text.empty() ? std::to_string(entry.id) : text);
}

// The ids the toolkit accepts for items that are not of its own choosing.
bool IsItemId(int id) { return id > 0 && id < 0x7fff; }

InstrumentMenuChooser& Chooser() {
  static InstrumentMenuChooser chooser;
  return chooser;
}

// The popup a chooser is answering, for InstrumentMenuItemOf.
const InstrumentMenuPopup* shown_popup = nullptr;

// Blocks until the menu closes. wxID_NONE is negative, so a dismissed menu is turned into the 0
// that callers here test for.
int ChooseFrom(wxWindow& window, wxMenu& menu) {
  if (const InstrumentMenuChooser& chooser = Chooser()) return chooser(window, menu);
  const int chosen = window.GetPopupMenuSelectionFromUser(menu);
  return chosen == wxID_NONE ? 0 : chosen;
}

}  // namespace

InstrumentMenuPopup::InstrumentMenuPopup(const InstrumentMenu& entries)
    : menu_(std::make_unique<wxMenu>()) {
  // Holding the shared pointer keeps the bundle alive while the recursive Fill uses it raw.
  const std::shared_ptr<kit::ResourceBundle> bundle = kit::ResourceBundle::Current();
  Fill(*menu_, entries, bundle.get());
}

InstrumentMenuPopup::~InstrumentMenuPopup() {
  // The menu goes first, so that no item still carries an id when it is given back.
  menu_.reset();
  for (const auto& [item, command] : mapped_) wxWindow::UnreserveControlId(item);
}

// The map is asked first because reserved ids are negative and would fail IsItemId. A sub-menu's
// own id is negative too but not mapped, hence 0.
int InstrumentMenuPopup::CommandOf(int item_id) const {
  if (auto it = mapped_.find(item_id); it != mapped_.end()) return it->second;
  return IsItemId(item_id) ? item_id : 0;
}

int InstrumentMenuPopup::ItemOf(int command) const {
  for (const auto& [item, mapped] : mapped_)
    if (mapped == command) return item;
  // FindItem also searches sub-menus, so nested commands are found.
  return IsItemId(command) && menu_->FindItem(command) ? command : 0;
}

int InstrumentMenuItemOf(int command) { return shown_popup ? shown_popup->ItemOf(command) : 0; }

// 28000 is returned as it is; 110001 exceeds 32766 and gets a reserved id, remembered in mapped_
// for the way back and for the destructor.
int InstrumentMenuPopup::ItemIdOf(int command) {
  if (IsItemId(command)) return command;
  const int item = wxWindow::NewControlId();
  mapped_[item] = command;
  return item;
}

void InstrumentMenuPopup::Fill(wxMenu& menu, const InstrumentMenu& entries,
                               const kit::ResourceBundle* bundle) {
  for (const InstrumentMenuEntry& entry : entries) {
    // No separator opens a menu.
    if (entry.begin_group && menu.GetMenuItemCount() > 0) menu.AppendSeparator();
    const wxString caption = Caption(bundle, entry);
    const wxBitmap icon = entry.icon_id > 0 ? LoadMenuIcon(entry.icon_id) : wxBitmap();
    wxMenuItem* item = nullptr;
    if (entry.popup) {
      auto sub = std::make_unique<wxMenu>();
      Fill(*sub, entry.children, bundle);
      // A popup's id is no command: the toolkit picks one.
      item = new wxMenuItem(&menu, wxID_ANY, caption, wxString(), wxITEM_NORMAL, sub.release());
    } else {
      item = new wxMenuItem(&menu, ItemIdOf(entry.id), caption, wxString(),
                            entry.checked ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    // Bitmaps go on before the item is inserted (GTK draws them then).
    if (icon.IsOk() && !entry.checked) item->SetBitmap(icon);
    // The menu owns the item from here on. Check and Enable follow because they act on the native
    // item that Append creates.
    menu.Append(item);
    if (entry.checked) item->Check(true);
    if (!entry.enabled) item->Enable(false);
  }
}

InstrumentMenuChooser SetInstrumentMenuChooser(InstrumentMenuChooser chooser) {
  return std::exchange(Chooser(), std::move(chooser));
}

int ChooseMenuCommand(wxWindow& window, const InstrumentMenu& entries) {
  if (entries.empty()) return 0;
  InstrumentMenuPopup popup(entries);
  // While the menu is up, a road run finds an entry's item by its command.
  shown_popup = &popup;
  const int chosen = ChooseFrom(window, popup.GetMenu());
  // Cleared before popup leaves scope, or InstrumentMenuItemOf would follow a dangling pointer.
  shown_popup = nullptr;
  return popup.CommandOf(chosen);
}

void RunInstrumentMenu(CChannelListView& view, const qv::channels::CodeList& codes) {
  RunInstrumentMenu(view, qv::channels::ChannelRepository::instance().find_channel(view.code()),
                    codes);
}

void RunInstrumentMenu(wxWindow& window, const qv::channels::ChannelPtr& channel,
                       const qv::channels::CodeList& codes) {
  auto& manager = qv::channels::CChannelManager::instance();
  const InstrumentMenu entries = manager.BuildInstrumentMenu(channel, codes);
  if (entries.empty()) return;
  const int command = ChooseMenuCommand(window, entries);
  if (command > 0) manager.ExecuteInstrumentCommand(command, codes, channel);
}

void InstallInstrumentMenuHooks() {
  InstrumentViewHooks& hooks = GetInstrumentViewHooks();
  hooks.context_menu = [](CChannelListView& view, const CodeDeque& codes) {
    RunInstrumentMenu(view, codes);
  };
  // No channel is passed on this path, unlike a choice from the menu.
  hooks.execute_command = [](int command, const CodeDeque& codes) {
    qv::channels::CChannelManager::instance().ExecuteInstrumentCommand(command, codes);
  };
}

}  // namespace qv2
