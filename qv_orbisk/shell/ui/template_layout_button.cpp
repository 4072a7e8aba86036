/*
 * Keeps one run of entries inside a menu it does not own, and replaces that run whole on each
 * opening of the menu. Rebuild relies on first_ and count_ from the previous pass to find the old
 * entries, then stores both anew for the next pass.
 */
#include "qv_orbisk/shell/ui/template_layout_button.h"

#include <wx/menu.h>

#include <algorithm>

#include "qv_orbisk/listviews/channel_control_button.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/shell/ui/layout_files.h"

namespace {

// Null items are skipped, so ids follow the position among the names returned here, not the
// position in the store.
std::vector<std::string> StoredLayoutNames() {
  std::vector<std::string> names;
  for (const auto& item : LayoutTemplates())
    if (item) names.push_back(item->GetName());
  return names;
}

}  // namespace

CTemplateLayoutButton::CTemplateLayoutButton(wxMenu& menu, wxMenuItem* placeholder,
                                             TemplateNames names)
    : menu_(menu), names_(names ? std::move(names) : TemplateNames(StoredLayoutNames)) {
  size_t at = 0;
  // The pointer comparison rejects another item that merely shares the placeholder's id; the
  // entries are then appended.
  const bool standing = placeholder && menu_.FindChildItem(placeholder->GetId(), &at) == placeholder;
  first_ = standing ? static_cast<int>(at) : static_cast<int>(menu_.GetMenuItemCount());
  if (standing) menu_.Destroy(placeholder);
  menu_.Bind(wxEVT_MENU_OPEN, &CTemplateLayoutButton::OnMenuOpen, this);
  Rebuild();
}

CTemplateLayoutButton::~CTemplateLayoutButton() {
  menu_.Unbind(wxEVT_MENU_OPEN, &CTemplateLayoutButton::OnMenuOpen, this);
}

void CTemplateLayoutButton::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  // The opening of the "Manual" sub-menu leaves the entries as they are.
  if (event.GetMenu() == &menu_) Rebuild();
}

// Each removal moves the following items up, so the loop destroys at first_ every time. In the
// constructor count_ is still 0 and nothing is removed.
void CTemplateLayoutButton::Rebuild() {
  // The entries made last time go; the new ones take their place.
  for (int i = 0; i < count_ && first_ < static_cast<int>(menu_.GetMenuItemCount()); ++i)
    menu_.Destroy(menu_.FindItemByPosition(static_cast<size_t>(first_)));
  std::size_t at = static_cast<std::size_t>(std::min<int>(first_, menu_.GetMenuItemCount()));
  const std::size_t start = at;

  auto* manual = new wxMenu;
  manual->Append(kImport, "Import...");
  manual->Append(kExport, "Export...");
  menu_.Insert(at++, wxID_ANY, "Manual", manual);
  menu_.Insert(at++, kSaveAs, "Save as...");
  menu_.Insert(at++, kOrganize, "Organize...");

  const std::vector<std::string> names = names_();
  // With 120 names, 99 are listed, and the last gets 801 + 98 = 899.
  const int listed = std::min<int>(static_cast<int>(names.size()), kLastTemplate - kFirstTemplate + 1);
  if (listed > 0) menu_.InsertSeparator(at++);
  for (int i = 0; i < listed; ++i) {
    const std::string caption = qv2::CChannelControlButton::EscapeCaption(names[i]);
    menu_.Insert(at++, kFirstTemplate + i, wxString::FromUTF8(caption));
  }
  // With one item ahead and two names, first_ is 1 and count_ is 6: three commands, a separator
  // and two names.
  first_ = static_cast<int>(start);
  count_ = static_cast<int>(at - start);
}
