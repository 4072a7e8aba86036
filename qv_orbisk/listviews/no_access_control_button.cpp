#include "qv_orbisk/listviews/no_access_control_button.h"

#include <wx/menu.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "qv_orbisk/listviews/generated_menu_button.h"
#include "qv_orbisk/session/ui/user_subscribe_dlg.h"
#include "qv_orbisk/session/user_privileges.h"

namespace qv2 {
namespace {

// The no-access case of the subscribe dialog.
constexpr unsigned kNoAccessCase = 0;

CQvNoAccessControlButton::DialogFunction& installed_dialog() {
  static CQvNoAccessControlButton::DialogFunction dialog;
  return dialog;
}

void ShowSubscribeDialog(const std::string& /*feature*/) {
  CUserSubscribeDlg dialog(kNoAccessCase, 0, nullptr, UserPrivileges::instance());
  dialog.ShowModal();
}

}  // namespace

int CQvNoAccessControlButton::CommandIdOf(const std::string& feature) {
  static std::mutex mutex;
  static std::map<std::string, int> ids;
  const std::lock_guard<std::mutex> lock(mutex);
  const std::string name = "CQvNoAccessControlButton-" + feature;
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  const int id = std::min(kFirstId + static_cast<int>(ids.size()), kLastId);
  ids.emplace(name, id);
  return id;
}

CQvNoAccessControlButton::DialogFunction CQvNoAccessControlButton::SetDialog(
    DialogFunction dialog) {
  return std::exchange(installed_dialog(), std::move(dialog));
}

CQvNoAccessControlButton::CQvNoAccessControlButton(wxMenu& menu, wxMenuItem* placeholder,
                                                   std::string feature)
    : menu_(menu), feature_(std::move(feature)), id_(CommandIdOf(feature_)) {
  int position = placeholder ? MenuIndexOf(menu_, placeholder) : -1;
  if (position >= 0) {
    menu_.Destroy(placeholder);
  } else {
    position = static_cast<int>(menu_.GetMenuItemCount());
  }
  item_ = new wxMenuItem(&menu_, id_, wxString::FromUTF8(GetCaption()), kNoAccessText);
  if (const wxBitmap icon = LoadMenuIcon(kIcon); icon.IsOk()) item_->SetBitmap(icon);
  menu_.Insert(static_cast<std::size_t>(position), item_);
  menu_.Bind(wxEVT_MENU, &CQvNoAccessControlButton::OnMenuCommand, this, id_);
}

CQvNoAccessControlButton::~CQvNoAccessControlButton() {
  menu_.Unbind(wxEVT_MENU, &CQvNoAccessControlButton::OnMenuCommand, this, id_);
}

std::string CQvNoAccessControlButton::GetCaption() const {
  return feature_.empty() ? std::string(kNoAccessText) : feature_;
}

void CQvNoAccessControlButton::Execute() const {
  if (installed_dialog()) {
    installed_dialog()(feature_);
  } else {
    ShowSubscribeDialog(feature_);
  }
}

void CQvNoAccessControlButton::OnMenuCommand(wxCommandEvent& event) {
  // The window showing the menu hears of the choice as of any other.
  event.Skip();
  Execute();
}

}  // namespace qv2
