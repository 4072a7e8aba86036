// The program's icon in the desktop's notification area: its picture and
// tooltip, its menu from the resource bundle, its commands and a double
// click sent to the window that owns it as menu commands, and a balloon as a
// desktop notification. Off (nothing shown, nothing sent) where the desktop
// has no notification area. User-interface thread only.
#pragma once

#include <wx/string.h>

#include <memory>

class wxEvtHandler;
class wxTaskBarIcon;

namespace kit {

class TrayIcon {
 public:
  // `target` gets the menu's commands and, for a double click,
  // `default_command`; the menu is the bundle's menu `menu_id`, the picture
  // its picture `picture_id`.
  TrayIcon(wxEvtHandler& target, int menu_id, int picture_id, const wxString& tooltip,
           int default_command);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Whether the desktop offers a notification area.
  static bool Available();

  // False where there is no notification area or the picture is missing.
  bool Show();
  void Hide();
  bool IsShown() const;
  // A notification of `title` and `text` for `seconds`; false where none
  // can be shown.
  bool ShowBalloon(const wxString& title, const wxString& text, int seconds);

 private:
  class Icon;
  std::unique_ptr<Icon> icon_;
  int picture_id_;
  wxString tooltip_;
};

}  // namespace kit
