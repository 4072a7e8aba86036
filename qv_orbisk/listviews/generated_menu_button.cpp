/*
 * Keeps a run of generated items in a wxMenu current. When the menu opens, Regenerate notes where
 * the old run began, destroys it and calls the derived class's Generate, whose Add helpers insert
 * at position_ and move it on. items_ remembers what to remove next time, and codes_ maps the
 * entries' temporary ids to channel codes. A choice is looked up there and goes out as a channel
 * command to the target window.
 */
#include "qv_orbisk/listviews/generated_menu_button.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/instrument_menu.h"

namespace qv2 {

wxBitmap LoadMenuIcon(int resource_id) {
  auto bundle = kit::ResourceBundle::Current();
  return bundle ? kit::CommandIcons::Load(resource_id, *bundle) : wxBitmap();
}

wxBitmap load_channel_icon(int index) {
  return LoadMenuIcon(qv::channels::channel_icon_id(index));
}

// Compares addresses and never reads through the item, so it can be asked about one that has
// already left the menu.
int MenuIndexOf(const wxMenu& menu, const wxMenuItem* item) {
  int index = 0;
  for (const wxMenuItem* each : menu.GetMenuItems()) {
    if (each == item) return index;
    ++index;
  }
  return -1;
}

void SendChannelCommand(wxWindow& target, wxMenu& menu, const std::string& code) {
  wxCommandEvent execute(wxEVT_MENU, CGeneratedMenuButton::kChannelCommand);
  // The event holds its own copy of the text, so the code may refer into codes_ even if handling
  // the command regenerates the menu.
  execute.SetString(wxString::FromUTF8(code));
  execute.SetEventObject(&menu);
  target.GetEventHandler()->ProcessEvent(execute);
}

CGeneratedMenuButton::CGeneratedMenuButton(wxMenu& menu, wxMenuItem* placeholder,
                                           wxWindow* target, int first_id, int last_id)
    : menu_(menu),
      placeholder_(placeholder),
      target_(target),
      first_id_(first_id),
      last_id_(last_id) {
  menu_.Bind(wxEVT_MENU_OPEN, &CGeneratedMenuButton::OnMenuOpen, this);
  menu_.Bind(wxEVT_MENU, &CGeneratedMenuButton::OnMenuCommand, this);
}

CGeneratedMenuButton::~CGeneratedMenuButton() {
  // The menu outlives the button and would otherwise go on calling handlers of a destroyed object.
  menu_.Unbind(wxEVT_MENU_OPEN, &CGeneratedMenuButton::OnMenuOpen, this);
  menu_.Unbind(wxEVT_MENU, &CGeneratedMenuButton::OnMenuCommand, this);
}

std::string CGeneratedMenuButton::CodeOf(int id) const {
  auto it = codes_.find(id);
  return it == codes_.end() ? std::string() : it->second;
}

void CGeneratedMenuButton::Regenerate() {
  // The entries go where the placeholder stood, later where the entries of
  // the last opening began; an owner's item added meanwhile keeps its place.
  int position = -1;
  if (placeholder_) {
    position = MenuIndexOf(menu_, placeholder_);
    if (position >= 0) menu_.Destroy(placeholder_);
    placeholder_ = nullptr;
  } else if (!items_.empty()) {
    // Read before the removal below, which destroys the very item that marks the place. If the run
    // began at 2 and the owner has since put an item in front of it, this gives 3.
    position = MenuIndexOf(menu_, items_.front());
  } else {
    position = static_cast<int>(position_);
  }
  // An item the owner has taken out meanwhile is no longer found and must not be destroyed through
  // this menu.
  for (wxMenuItem* item : items_)
    if (MenuIndexOf(menu_, item) >= 0) menu_.Destroy(item);
  items_.clear();
  codes_.clear();
  const auto count = menu_.GetMenuItemCount();
  // An unknown place, or one past the end, becomes the end of the menu: a saved 5 with 3 items
  // left gives 3.
  position_ = position < 0 || static_cast<std::size_t>(position) > count
                  ? count
                  : static_cast<std::size_t>(position);
  const std::size_t start = position_;
  Generate();
  // The next opening starts where these entries began.
  position_ = start;
}

// A group gets no separator at the top of the menu or right after another one. The separator joins
// items_ so that it goes with the run. With a plain item at 1 and position_ at 2, the separator
// lands at 2, the item at 3, and position_ ends at 4.
wxMenuItem* CGeneratedMenuButton::Insert(wxMenuItem* item, bool begin_group) {
  if (begin_group && position_ > 0 && !menu_.FindItemByPosition(position_ - 1)->IsSeparator()) {
    items_.push_back(menu_.InsertSeparator(position_++));
  }
  menu_.Insert(position_++, item);
  items_.push_back(item);
  return item;
}

wxMenuItem* CGeneratedMenuButton::AddChannelEntry(const std::string& code,
                                                  const std::string& caption,
                                                  const wxBitmap& icon, bool begin_group) {
  // codes_ is empty at the start of each run, so its size counts the channel entries so far. With
  // ids 100 to 102 the fourth entry would get 103 and is refused before anything is allocated.
  const int id = first_id_ + static_cast<int>(codes_.size());
  if (id > last_id_) return nullptr;
  auto* item = new wxMenuItem(&menu_, id, wxString::FromUTF8(caption));
  if (icon.IsOk()) item->SetBitmap(icon);
  codes_[id] = code;
  return Insert(item, begin_group);
}

// The id is not entered in codes_, so OnMenuCommand lets the choice through to the window.
wxMenuItem* CGeneratedMenuButton::AddCommandEntry(int id, const std::string& caption,
                                                  bool begin_group, wxMenu* sub_menu) {
  auto* item = new wxMenuItem(&menu_, id, wxString::FromUTF8(caption), wxEmptyString,
                              wxITEM_NORMAL, sub_menu);
  return Insert(item, begin_group);
}

void CGeneratedMenuButton::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  // The opening of another menu, such as a sub-menu, must not destroy the items of this one.
  if (event.GetMenu() == &menu_) Regenerate();
}

void CGeneratedMenuButton::OnMenuCommand(wxCommandEvent& event) {
  auto it = codes_.find(event.GetId());
  if (it == codes_.end() || !target_) {
    // The fixed entries and the menu's other items are the window's.
    event.Skip();
    return;
  }
  // The event is not skipped here, so the temporary id goes no further and only the channel
  // command carries the choice on.
  SendChannelCommand(*target_, menu_, it->second);
}

}  // namespace qv2
