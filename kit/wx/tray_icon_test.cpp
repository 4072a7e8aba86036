/*
 * Checks the tray icon against a StatusNotifierItem host that the test plays itself on its own
 * session bus. The test runs ShowToAHost in a separate process, where exit code 0 means success
 * and stderr names the check that failed. There ShowToAHostOnce owns the watcher's name through
 * FakeWatcher, shows a TrayIcon, and reads the registered item back with ItemProperty. Watcher and
 * item both answer from the main loop, so the waits go through gui::RunUntil instead of blocking.
 */
#include "kit/wx/tray_icon.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kit/wx/resource_bundle.h"
#include "testing/build_paths.h"
#include "testing/gui/gui_harness.h"
#include "testing/private_keyring.h"

namespace {

namespace gui = qv::testing::gui;

// A StatusNotifierItem host as a desktop has one: the watcher that the
// items register with, owned on the bus; it records the item that came.
class FakeWatcher {
 public:
  // GLib keeps `this` as callback data, so the object must stay at its address until destroyed;
  // `bus` is borrowed and must outlive it.
  explicit FakeWatcher(GDBusConnection* bus) : bus_(bus) {
    static const char* kInterface =
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
        "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
        "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
        "<property name='ProtocolVersion' type='i' access='read'/>"
        "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
        "<signal name='StatusNotifierHostRegistered'/>"
        "</interface></node>";
    info_ = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    // The setter is null because the three properties are read-only.
    static const GDBusInterfaceVTable vtable = {&FakeWatcher::Call, &FakeWatcher::Property,
                                                nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher",
                                                info_->interfaces[0], &vtable, this, nullptr,
                                                nullptr);
    // The object is registered before the name is requested, so whoever sees the owner also finds
    // the object. Ownership comes later, from the main loop, and sets owned_.
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer self) {
          static_cast<FakeWatcher*>(self)->owned_ = true;
        },
        nullptr, this, nullptr);
  }
  ~FakeWatcher() {
    // The name goes first, so no client is led to an object already removed.
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_dbus_node_info_unref(info_);
  }

  bool owned_ = false;
  std::string sender_;  // the item's connection
  std::string item_;    // what it registered (its object path)

 private:
  static void Call(GDBusConnection*, const char* sender, const char*, const char*,
                   const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                   gpointer self) {
    auto* watcher = static_cast<FakeWatcher*>(self);
    if (std::string(method) == "RegisterStatusNotifierItem") {
      const char* item = nullptr;
      // "&s" borrows the text from `parameters`, so it is copied into item_ before the call is
      // answered.
      g_variant_get(parameters, "(&s)", &item);
      watcher->sender_ = sender;
      watcher->item_ = item;
    }
    // Both methods return nothing, yet the caller still waits for this empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  static GVariant* Property(GDBusConnection*, const char*, const char*, const char*,
                            const char* name, GError**, gpointer) {
    const std::string property = name;
    if (property == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (property == "ProtocolVersion") return g_variant_new_int32(0);
    // Left for RegisteredStatusNotifierItems: an empty list, whatever has registered.
    return g_variant_new_strv(nullptr, 0);
  }

  GDBusConnection* bus_;
  GDBusNodeInfo* info_ = nullptr;
  unsigned object_ = 0;
  unsigned owner_ = 0;
};

// One property of the item as its host reads it, over the bus.
std::optional<std::string> ItemProperty(GDBusConnection* bus, const FakeWatcher& watcher,
                                        const char* name) {
  struct Reply {
    bool done = false;
    std::optional<std::string> value;
  } reply;
  // The item lives in this same process, so a synchronous call would block the loop that has to
  // answer it. An item that stays silent ends the call with an error after 2000 ms.
  g_dbus_connection_call(
      bus, watcher.sender_.c_str(), watcher.item_.c_str(), "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (answer) {
          GVariant* value = nullptr;
          g_variant_get(answer, "(v)", &value);
          // IconName is a string and Menu an object path; a value of another type leaves the
          // result empty.
          if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
              g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH))
            r->value = g_variant_get_string(value, nullptr);
          g_variant_unref(value);
          g_variant_unref(answer);
        }
        // Set after a failed call too, so the wait ends and the caller gets no value.
        r->done = true;
      },
      &reply);
  gui::RunUntil([&] { return reply.done; });
  return reply.value;
}

bool Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "%s\n", what);
  return ok;
}

bool ShowToAHostOnce() {
  // Declared first, so the session outlasts everything below that uses its bus.
  qv::testing::ScopedPrivateKeyring session;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool ok = Check(bus != nullptr, "no session bus");
  std::optional<FakeWatcher> watcher;
  if (ok) {
    watcher.emplace(bus);
    // DesktopKind looks for an owner of this name, so it may be asked only once the name is held.
    ok = Check(gui::RunUntil([&] { return watcher->owned_; }), "the watcher's name was not owned");
  }
  ok = ok && Check(kit::TrayIcon::DesktopKind() == kit::TrayIcon::Kind::kStatusNotifier,
                   "the host was not found");
  ok = ok && Check(kit::TrayIcon::UnavailableReason().empty(), "a reason where an icon shows");
  if (ok) {
    // Must come before the TrayIcon, whose constructor loads the menu from the current bundle.
    kit::ResourceBundle::SetCurrent(
        kit::ResourceBundle::Load(qv::testing::BuildPath("resource_bundle")));
    auto* target = new wxFrame(nullptr, wxID_ANY, "owner");
    {
      // Menu 1128, picture 1133, default command 3089. The inner block ends the icon before its
      // target frame is destroyed.
      kit::TrayIcon tray(*target, 1128, 1133, "Quorvex Orbisk", 3089);
      ok = Check(tray.Show() && tray.IsShown(), "the icon did not show");
      // Registration arrives as a D-Bus call and fills sender_ and item_, the address that
      // ItemProperty needs.
      ok = ok && Check(gui::RunUntil([&] { return !watcher->item_.empty(); }),
                       "no item registered with the host");
      if (ok) {
        ok = Check(ItemProperty(bus, *watcher, "Status") == std::optional<std::string>("Active"),
                   "the item is not active");
        const auto icon = ItemProperty(bus, *watcher, "IconName");
        const auto folder = ItemProperty(bus, *watcher, "IconThemePath");
        // `ok` stands last in these checks, so each one runs and reports even after an earlier one
        // failed.
        ok = Check(icon && folder && std::filesystem::is_regular_file(
                                         std::filesystem::path(*folder) / (*icon + ".png")),
                   "the host cannot read the item's picture") &&
             ok;
        // A missing menu reads as "/", of size 1, and fails just like an item that reports the
        // bare root path.
        ok = Check(ItemProperty(bus, *watcher, "Menu").value_or("/").size() > 1,
                   "the item has no menu") &&
             ok;
        tray.Hide();
        // The new status may reach the bus late, so it is read again until it is "Passive".
        ok = Check(gui::RunUntil([&] {
                     return ItemProperty(bus, *watcher, "Status") ==
                            std::optional<std::string>("Passive");
                   }),
                   "the hidden item is still active") &&
             ok;
      }
    }
    target->Destroy();
    gui::Flush();
    kit::ResourceBundle::SetCurrent(nullptr);
  }
  // The watcher's destructor still uses the bus, so it goes before the reference is released.
  watcher.reset();
  if (bus) g_object_unref(bus);
  return ok;
}

// The bus is the test's own, and GLib keeps the first session bus a process
// asks for: the whole run is in a fresh copy of the test program. The bus
// and its daemons are stopped before that copy ends (they hold its pipe to
// the test).
[[noreturn]] void ShowToAHost() {
  // The session object is already destroyed when this returns; _Exit below runs no destructors.
  const bool ok = ShowToAHostOnce();
  // _Exit need not flush streams, and the failure messages would be lost with them.
  std::fflush(stderr);
  std::_Exit(ok ? 0 : 1);
}

// Where the desktop has a StatusNotifierItem host (GNOME's AppIndicator
// extension, KDE), the icon is such an item: active with its picture
// readable and its menu while shown, passive once hidden.
TEST(TrayIcon, ShowsAsAStatusNotifierItemWhereTheDesktopHasAHost) {
  // This style runs the test program anew for the statement, where the "fast" one would only fork
  // and inherit GLib's state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ShowToAHost(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
