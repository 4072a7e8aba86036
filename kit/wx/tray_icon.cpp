#include "kit/wx/tray_icon.h"

#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

#include "kit/wx/resource_bundle.h"

namespace kit {

class TrayIcon::Icon : public wxTaskBarIcon {
 public:
  Icon(wxEvtHandler& target, int menu_id, int default_command)
      : target_(target), menu_id_(menu_id) {
    Bind(wxEVT_TASKBAR_LEFT_DCLICK,
         [this, default_command](wxTaskBarIconEvent&) { Send(default_command); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { Send(event.GetId()); });
  }

 protected:
  wxMenu* CreatePopupMenu() override {
    auto bundle = ResourceBundle::Current();
    return bundle ? bundle->LoadMenu(menu_id_) : nullptr;
  }

 private:
  void Send(int command) {
    wxCommandEvent event(wxEVT_MENU, command);
    target_.AddPendingEvent(event);
  }
  wxEvtHandler& target_;
  int menu_id_;
};

TrayIcon::TrayIcon(wxEvtHandler& target, int menu_id, int picture_id, const wxString& tooltip,
                   int default_command)
    : picture_id_(picture_id), tooltip_(tooltip) {
  if (Available()) icon_ = std::make_unique<Icon>(target, menu_id, default_command);
}

TrayIcon::~TrayIcon() { Hide(); }

bool TrayIcon::Available() { return wxTaskBarIcon::IsAvailable(); }

bool TrayIcon::Show() {
  if (!icon_) return false;
  auto bundle = ResourceBundle::Current();
  const wxImage picture = bundle ? bundle->Picture(picture_id_) : wxImage();
  if (!picture.IsOk()) return false;
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(picture));
  return icon_->SetIcon(icon, tooltip_);
}

void TrayIcon::Hide() {
  if (icon_ && icon_->IsIconInstalled()) icon_->RemoveIcon();
}

bool TrayIcon::IsShown() const { return icon_ && icon_->IsIconInstalled(); }

bool TrayIcon::ShowBalloon(const wxString& title, const wxString& text, int seconds) {
  if (!IsShown()) return false;
  wxNotificationMessage message(title, text);
  return message.Show(seconds);
}

}  // namespace kit
