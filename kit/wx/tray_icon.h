// The program's icon in the desktop's notification area: its picture and
// tooltip, its menu from the resource bundle, its commands and a double
// click sent to the window that owns it as menu commands, and a balloon as a
// desktop notification. Today's desktops (GNOME with its AppIndicator
// extension, KDE, most Wayland ones) show a StatusNotifierItem, which the
// icon is where a host of them is on the session bus; elsewhere it is the
// older system-tray (XEmbed) icon; where neither shows, nothing is shown and
// nothing sent. User-interface thread only.
#pragma once

#include <wx/string.h>

#include <memory>

class wxEvtHandler;

namespace kit {

class TrayIcon {
 public:
  // `target` gets the menu's commands and, for a double click (a middle
  // click on a StatusNotifierItem), `default_command`; the menu is the
  // bundle's menu `menu_id`, the picture its picture `picture_id`.
  TrayIcon(wxEvtHandler& target, int menu_id, int picture_id, const wxString& tooltip,
           int default_command);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // How the desktop shows the icon, if at all.
  enum class Kind { kNone, kStatusNotifier, kSystemTray };
  static Kind DesktopKind();
  // Whether the desktop shows an icon in either form.
  static bool Available();
  // Why no icon can be shown, for the user; empty where one can.
  static wxString UnavailableReason();

  // False where there is no notification area or the picture is missing.
  bool Show();
  void Hide();
  bool IsShown() const;
  // A notification of `title` and `text` for `seconds`; false where none
  // can be shown.
  bool ShowBalloon(const wxString& title, const wxString& text, int seconds);

 private:
  class Icon;
  class Indicator;
  std::unique_ptr<Icon> icon_;
  std::unique_ptr<Indicator> indicator_;
  int picture_id_;
  wxString tooltip_;
};

}  // namespace kit
