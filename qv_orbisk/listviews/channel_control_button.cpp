/*
 * Turns the children of a channel folder into menu entries on demand and routes a chosen one to
 * the target window. Opening the menu, highlighting its entry in the parent menu or searching with
 * FindEntry leads to Fill, which replaces the placeholder and makes a nested button for each child
 * that has children. Fill records ids in entries_ and sub_entries_, and the event handlers look
 * them up there. With a list and a base id, channel entries go into the creator's list instead,
 * and their commands pass through unhandled.
 */
#include "qv_orbisk/listviews/channel_control_button.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "qv_orbisk/listviews/generated_menu_button.h"

namespace qv2 {

CChannelControlButton::CChannelControlButton(wxMenu& menu, wxMenuItem* placeholder,
                                             wxWindow* target, std::string code,
                                             ChannelList* list, int base_id)
    : menu_(menu),
      placeholder_(placeholder),
      target_(target),
      code_(std::move(code)),
      list_(list),
      base_id_(base_id) {
  // Bound with this as the receiver, so each of the three needs its matching Unbind in the
  // destructor.
  menu_.Bind(wxEVT_MENU_OPEN, &CChannelControlButton::OnMenuOpen, this);
  menu_.Bind(wxEVT_MENU_HIGHLIGHT, &CChannelControlButton::OnMenuHighlight, this);
  menu_.Bind(wxEVT_MENU, &CChannelControlButton::OnMenuCommand, this);
}

CChannelControlButton::~CChannelControlButton() {
  // The sub-menus' buttons first: their menus live inside this one.
  sub_buttons_.clear();
  menu_.Unbind(wxEVT_MENU_OPEN, &CChannelControlButton::OnMenuOpen, this);
  menu_.Unbind(wxEVT_MENU_HIGHLIGHT, &CChannelControlButton::OnMenuHighlight, this);
  menu_.Unbind(wxEVT_MENU, &CChannelControlButton::OnMenuCommand, this);
}

// For example "R&D" becomes "R&&D"; a single "&" would mark a shortcut letter.
std::string CChannelControlButton::EscapeCaption(const std::string& caption) {
  std::string escaped;
  escaped.reserve(caption.size());
  for (char c : caption) {
    escaped += c;
    if (c == '&') escaped += '&';
  }
  return escaped;
}

std::string CChannelControlButton::CodeOf(int id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? std::string() : it->second;
}

void CChannelControlButton::Fill() {
  if (filled_) return;
  // Set before the work, so a missing folder also counts as filled and is not looked up again.
  filled_ = true;
  // The entries go where the placeholder stood; the placeholder goes.
  int position = placeholder_ ? MenuIndexOf(menu_, placeholder_) : -1;
  if (position >= 0) {
    // Destroy deletes the item, which is why the pointer is cleared below.
    menu_.Destroy(placeholder_);
  } else {
    position = static_cast<int>(menu_.GetMenuItemCount());
  }
  placeholder_ = nullptr;

  const qv::channels::ChannelPtr folder =
      qv::channels::ChannelRepository::instance().find_channel(code_);
  if (!folder) return;
  const bool numbered = list_ && base_id_ != 0;
  for (const qv::channels::ChannelPtr& child : *folder) {
    if (!child) continue;
    const wxString caption = wxString::FromUTF8(EscapeCaption(child->caption()));
    const wxString help = wxString::FromUTF8(child->description());
    if (!child->empty()) {
      // A sub-menu, filled by its own button when it first opens; until then
      // it holds a stand-in, since an empty sub-menu would not open.
      auto* sub_menu = new wxMenu;
      wxMenuItem* stand_in = sub_menu->Append(wxID_ANY, caption);
      stand_in->Enable(false);
      auto* item = new wxMenuItem(&menu_, wxID_ANY, caption, help, wxITEM_NORMAL, sub_menu);
      if (const wxBitmap icon = LoadMenuIcon(kFolderIcon); icon.IsOk()) item->SetBitmap(icon);
      menu_.Insert(static_cast<std::size_t>(position++), item);
      // Taken before the button is pushed, so the size is the index it will get: 0 for the first
      // sub-menu.
      sub_entries_[item->GetId()] = sub_buttons_.size();
      sub_buttons_.push_back(std::make_unique<CChannelControlButton>(
          *sub_menu, stand_in, target_, child->code(), list_, base_id_));
      continue;
    }
    // The size before the push below: with base id 5000 and three channels listed, the entry gets
    // 5003. Sub-menus share the list, so numbers stay distinct across menus.
    const int id = numbered ? base_id_ + static_cast<int>(list_->size()) : wxID_ANY;
    auto* item = new wxMenuItem(&menu_, id, caption, help);
    const int icon = child->get_kind() == qv::channels::kScannerKind ? kScannerIcon : kChannelIcon;
    if (const wxBitmap bitmap = LoadMenuIcon(icon); bitmap.IsOk()) item->SetBitmap(bitmap);
    menu_.Insert(static_cast<std::size_t>(position++), item);
    if (numbered) {
      list_->push_back(child);
    } else {
      // The id is read back from the item, because wxID_ANY was replaced by a generated one.
      entries_[item->GetId()] = child->code();
    }
  }
}

// This menu's own entries are searched first, then the sub-menus in order. Numbered entries are
// not in entries_, so they are not found.
wxMenuItem* CChannelControlButton::FindEntry(const std::string& code) {
  Fill();
  for (const auto& [id, entry_code] : entries_)
    if (entry_code == code) return menu_.FindChildItem(id);
  for (const auto& sub : sub_buttons_)
    if (wxMenuItem* item = sub->FindEntry(code)) return item;
  return nullptr;
}

void CChannelControlButton::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  // The event can concern another menu, so the menu it names is compared first.
  if (event.GetMenu() == &menu_) Fill();
}

void CChannelControlButton::OnMenuHighlight(wxMenuEvent& event) {
  event.Skip();
  auto it = sub_entries_.find(event.GetMenuId());
  // Highlighting the entry again costs nothing, as Fill works once.
  if (it != sub_entries_.end()) sub_buttons_[it->second]->Fill();
}

void CChannelControlButton::OnMenuCommand(wxCommandEvent& event) {
  auto it = entries_.find(event.GetId());
  if (it == entries_.end() || !target_) {
    // Numbered entries and the menu's other items are the window's.
    event.Skip();
    return;
  }
  SendChannelCommand(*target_, menu_, it->second);
}

}  // namespace qv2
