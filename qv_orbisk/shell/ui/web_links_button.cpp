/*
 * Fills a menu with entries parsed from a downloaded links document and opens the link chosen.
 * Each opening of the menu runs Rebuild, which parses the text the downloader holds at that
 * moment, so a finished download shows at the next opening. AddEntries gives each link an id and
 * records it in links_, where Execute looks it up when a command arrives.
 */
#include "qv_orbisk/shell/ui/web_links_button.h"

#include <wx/menu.h>

#include "qv_orbisk/listviews/channel_control_button.h"

namespace {

wxString MenuCaption(const std::string& name) {
  return wxString::FromUTF8(qv2::CChannelControlButton::EscapeCaption(name));
}

}  // namespace

// Built at the first call, so the program's browser windows are not asked for before then.
WebLinkOpener& CQvWebLinksControlButton::opener() {
  static WebLinkOpener instance(program_browser_windows());
  return instance;
}

void CQvWebLinksControlButton::set_window_factory(BrowserWindowFactory* factory) {
  set_program_browser_windows(factory);
}

CQvWebLinksControlButton::CQvWebLinksControlButton(wxMenu& menu, int type)
    : menu_(menu), downloader_(std::make_shared<RedirectDownloader>()) {
  if (type != 0) downloader_->start(type);
  Bind();
}

// Shares the source's downloader, so no second download starts. Entries and ids are this button's
// own, and appear at the first opening or Rebuild.
CQvWebLinksControlButton::CQvWebLinksControlButton(wxMenu& menu,
                                                   const CQvWebLinksControlButton& source)
    : menu_(menu), downloader_(source.downloader_) {
  Bind();
}

// The handlers hold a plain pointer to this button, so they are removed from the menu and its
// sub-menus, which must all still exist here.
CQvWebLinksControlButton::~CQvWebLinksControlButton() {
  menu_.Unbind(wxEVT_MENU_OPEN, &CQvWebLinksControlButton::OnMenuOpen, this);
  Unbind(menu_);
  for (wxMenu* sub : sub_menus_) Unbind(*sub);
}

void CQvWebLinksControlButton::Unbind(wxMenu& menu) {
  menu.Unbind(wxEVT_MENU, &CQvWebLinksControlButton::OnMenuCommand, this, kFirstEntryId,
              kLastEntryId);
}

void CQvWebLinksControlButton::Bind() {
  menu_.Bind(wxEVT_MENU_OPEN, &CQvWebLinksControlButton::OnMenuOpen, this);
  menu_.Bind(wxEVT_MENU, &CQvWebLinksControlButton::OnMenuCommand, this, kFirstEntryId,
             kLastEntryId);
}

void CQvWebLinksControlButton::Rebuild() {
  // Sub-menus are unbound first, because destroying their items below deletes them and would leave
  // these pointers dangling.
  for (wxMenu* sub : sub_menus_) Unbind(*sub);
  sub_menus_.clear();
  for (wxMenuItem* item : generated_) menu_.Destroy(item);
  generated_.clear();
  links_.clear();
  const auto entries = parse_web_links(downloader_->text());
  // Items from this position on are the new ones. Only top-level items are recorded, since nested
  // entries go with the sub-menu that holds them.
  const std::size_t before = menu_.GetMenuItemCount();
  AddEntries(menu_, entries);
  // A menu without links says so rather than opening empty: the document
  // is still on its way, or there is none (none asked for, the download
  // failed or the document lists nothing).
  if (links_.empty() && sub_menus_.empty()) {
    const bool loading = downloader_->requested() && !downloader_->done();
    menu_.Append(wxID_ANY, loading ? "Loading links..." : "No links")->Enable(false);
  }
  for (std::size_t i = before; i < menu_.GetMenuItemCount(); ++i)
    generated_.push_back(menu_.FindItemByPosition(i));
}

void CQvWebLinksControlButton::AddEntries(wxMenu& menu, const std::vector<WebLinkEntry>& entries) {
  for (const auto& entry : entries) {
    if (entry.folder) {
      auto* sub = new wxMenu;
      // The toolkit sends a chosen entry to the menu that holds it.
      sub->Bind(wxEVT_MENU, &CQvWebLinksControlButton::OnMenuCommand, this, kFirstEntryId,
                kLastEntryId);
      sub_menus_.push_back(sub);
      AddEntries(*sub, entry.children);
      menu.AppendSubMenu(sub, MenuCaption(entry.name));
      continue;
    }
    // links_ is shared by all levels, so numbering runs on through folders: two links, then a
    // folder with one, get 31000, 31001 and 31002.
    const int id = kFirstEntryId + static_cast<int>(links_.size());
    if (id > kLastEntryId) return;  // more links than a menu can number
    menu.Append(id, MenuCaption(entry.name), wxString::FromUTF8(entry.name));
    links_.emplace(id, Link{entry.description, entry.name});
  }
}

bool CQvWebLinksControlButton::Execute(int id) {
  const auto it = links_.find(id);
  if (it == links_.end()) return false;
  opener().open(it->second.description, it->second.caption);
  return true;
}

void CQvWebLinksControlButton::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  // Sub-menus send their own opening; only the button's menu is rebuilt.
  if (event.GetMenu() == &menu_) Rebuild();
}

// An id without a link is skipped, so other handlers can still take the command.
void CQvWebLinksControlButton::OnMenuCommand(wxCommandEvent& event) {
  if (!Execute(event.GetId())) event.Skip();
}
