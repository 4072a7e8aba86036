/*
 * Puts an icon in the desktop's tray in one of two forms, picked once in the constructor:
 * Indicator where a StatusNotifierItem host answers, else Icon where wxWidgets finds a system
 * tray, else neither. Show takes the picture from the current resource bundle and hands it to the
 * form that was made; Hide and IsShown ask that same form. Either form turns a menu choice into a
 * wxEVT_MENU event queued on the target, which is held by reference and must outlive the icon. The
 * bundle must be current before construction, because Indicator loads its menu there.
 */
#include "kit/wx/tray_icon.h"

#include <gio/gio.h>
#include <libayatana-appindicator/app-indicator.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kit/standard_folders.h"
#include "kit/wx/application.h"
#include "kit/wx/resource_bundle.h"

namespace kit {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Whether a StatusNotifierItem host is on the session bus: its watcher's
// name has an owner. Never starts a bus where the session has none.
bool HasStatusNotifierHost() {
  // GLib may try to launch a bus when it knows no address, so the connection below is asked for
  // only with an address set or a "bus" entry in the runtime folder.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (!runtime || !*runtime || !std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec))
      return false;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  // Blocks the caller for up to 1000 ms; an error or timeout gives no reply, which counts as no
  // host.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
      nullptr);
  // The "b" format writes a gboolean, which is wider than a C++ bool.
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

}  // namespace

// The older form: an icon the system tray (XEmbed) embeds.
class TrayIcon::Icon : public wxTaskBarIcon {
 public:
  Icon(wxEvtHandler& target, int menu_id, int default_command)
      : target_(target), menu_id_(menu_id) {
    Bind(wxEVT_TASKBAR_LEFT_DCLICK,
         [this, default_command](wxTaskBarIconEvent&) { Send(default_command); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { Send(event.GetId()); });
  }

 protected:
  // wxTaskBarIcon deletes the menu it gets from here after use, so each call loads a new one.
  wxMenu* CreatePopupMenu() override {
    auto bundle = ResourceBundle::Current();
    return bundle ? bundle->LoadMenu(menu_id_) : nullptr;
  }

 private:
  // The event is queued, so the target handles it after the menu's or icon's own handler has
  // returned.
  void Send(int command) {
    wxCommandEvent event(wxEVT_MENU, command);
    target_.AddPendingEvent(event);
  }
  wxEvtHandler& target_;
  int menu_id_;
};

// Today's form: a StatusNotifierItem the desktop's host shows, with the
// bundle's menu exported over the bus and the picture read from a file of
// the program's runtime folder.
class TrayIcon::Indicator {
 public:
  Indicator(wxEvtHandler& target, int menu_id, int default_command) : target_(target) {
    auto bundle = ResourceBundle::Current();
    menu_.reset(bundle ? bundle->LoadMenu(menu_id) : nullptr);
    // Without a menu indicator_ stays null, and each later Show returns false.
    if (!menu_) return;
    menu_->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { Send(event.GetId()); });
    indicator_ = app_indicator_new(Application::kDesktopId, "",
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(indicator_, "Quorvex Orbisk");
    // The indicator uses the GtkMenu inside menu_, so menu_ has to live on after the constructor.
    app_indicator_set_menu(indicator_, GTK_MENU(menu_->m_menu));
    // The middle click runs the default command, as the double click does
    // on the older icon.
    if (wxMenuItem* item = menu_->FindItem(default_command))
      app_indicator_set_secondary_activate_target(indicator_, item->GetMenuItem());
  }
  ~Indicator() {
    // This body runs before menu_ is destroyed, so the indicator lets go of the menu first.
    if (indicator_) {
      app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator_);
    }
    std::error_code ec;
    if (!picture_.empty()) std::filesystem::remove(picture_, ec);
  }
  Indicator(const Indicator&) = delete;
  Indicator& operator=(const Indicator&) = delete;

  bool Show(const wxImage& picture, const wxString& tooltip) {
    // The file is written before the item turns active, so a host told of the icon can find it.
    if (!indicator_ || !WritePicture(picture)) return false;
    app_indicator_set_icon_theme_path(indicator_, picture_.parent_path().c_str());
    // The name goes without folder and extension: for "a.b-tray.png" the stem is "a.b-tray", which
    // the host looks up in the theme path set above.
    app_indicator_set_icon_full(indicator_, picture_.stem().c_str(), tooltip.utf8_str());
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return true;
  }
  void Hide() {
    if (indicator_) app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
  }
  bool IsShown() const {
    return indicator_ && app_indicator_get_status(indicator_) == APP_INDICATOR_STATUS_ACTIVE;
  }

 private:
  // The host reads the picture by name from a folder: the program's own
  // runtime folder, which nobody else can write to.
  bool WritePicture(const wxImage& picture) {
    if (!picture.IsOk()) return false;
    std::filesystem::path folder;
    try {
      folder = GetStandardFolder(FolderKind::Runtime) / kProgramFolderName / "tray";
    } catch (const std::exception&) {
      return false;
    }
    if (!MakePrivateFolder(folder) || !IsOwnerOnlyFolder(folder)) return false;
    // Set before saving, so the destructor also removes a file that was only partly written. The
    // name is fixed, so a later Show writes over the same file.
    picture_ = folder / (std::string(Application::kDesktopId) + "-tray.png");
    return picture.SaveFile(wxString::FromUTF8(picture_.string()), wxBITMAP_TYPE_PNG);
  }
  void Send(int command) {
    wxCommandEvent event(wxEVT_MENU, command);
    target_.AddPendingEvent(event);
  }

  wxEvtHandler& target_;
  std::unique_ptr<wxMenu> menu_;
  AppIndicator* indicator_ = nullptr;
  std::filesystem::path picture_;
};

TrayIcon::TrayIcon(wxEvtHandler& target, int menu_id, int picture_id, const wxString& tooltip,
                   int default_command)
    : picture_id_(picture_id), tooltip_(tooltip) {
  switch (DesktopKind()) {
    case Kind::kStatusNotifier:
      indicator_ = std::make_unique<Indicator>(target, menu_id, default_command);
      break;
    case Kind::kSystemTray:
      icon_ = std::make_unique<Icon>(target, menu_id, default_command);
      break;
    case Kind::kNone:
      break;
  }
}

// Defined here, where Icon and Indicator are complete types, as the unique_ptr members need to
// delete them.
TrayIcon::~TrayIcon() { Hide(); }

// The host is asked first, so a desktop with both forms gets the StatusNotifierItem. Each call
// asks the bus anew.
TrayIcon::Kind TrayIcon::DesktopKind() {
  if (HasStatusNotifierHost()) return Kind::kStatusNotifier;
  if (wxTaskBarIcon::IsAvailable()) return Kind::kSystemTray;
  return Kind::kNone;
}

bool TrayIcon::Available() { return DesktopKind() != Kind::kNone; }

wxString TrayIcon::UnavailableReason() {
  if (Available()) return {};
  return "The desktop shows no tray icons: it has neither a StatusNotifierItem host "
         "(on GNOME, the AppIndicator extension) nor a system tray.";
}

bool TrayIcon::Show() {
  if (!icon_ && !indicator_) return false;
  // Looked up at each Show, so the picture comes from the bundle current at that moment.
  auto bundle = ResourceBundle::Current();
  const wxImage picture = bundle ? bundle->Picture(picture_id_) : wxImage();
  if (!picture.IsOk()) return false;
  if (indicator_) return indicator_->Show(picture, tooltip_);
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(picture));
  return icon_->SetIcon(icon, tooltip_);
}

void TrayIcon::Hide() {
  if (indicator_) indicator_->Hide();
  if (icon_ && icon_->IsIconInstalled()) icon_->RemoveIcon();
}

bool TrayIcon::IsShown() const {
  if (indicator_) return indicator_->IsShown();
  return icon_ && icon_->IsIconInstalled();
}

// Tied to the icon: while it is hidden no notification is sent. wxWidgets takes 0 seconds as no
// timeout and -1 as its default.
bool TrayIcon::ShowBalloon(const wxString& title, const wxString& text, int seconds) {
  if (!IsShown()) return false;
  wxNotificationMessage message(title, text);
  return message.Show(seconds);
}

}  // namespace kit
