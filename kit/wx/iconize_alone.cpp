/*
 * Cuts and renews the GTK "transient for" link between a window and its owner, so that one can be
 * iconized without the other and still belongs to it afterwards. IconizeAlone drops the link
 * before it iconizes, and both RestoreIconizedAlone and a handler on the window's iconize event
 * put it back. StaysAboveItsOwner waits for the owner's map event to name the owner afresh.
 * StackedAbove only reads the window manager's stacking list and changes nothing.
 */
#include "kit/wx/iconize_alone.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <vector>

#include <wx/toplevel.h>

namespace kit {
namespace {

// Key of a mark on the GtkWindow that says the iconize handler is already bound; the stored
// pointer is only tested for null.
constexpr const char* kBackBound = "kit-iconize-alone";

// Null for a null window, for one without a widget yet and for a widget that is no GtkWindow, so
// callers need a single check.
GtkWindow* GtkOf(wxWindow* window) {
  auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
  return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

// Does nothing when the link already stands, so the iconize handler and RestoreIconizedAlone may
// both call it for the same restore.
void BackToItsOwner(wxTopLevelWindow& window) {
  GtkWindow* own = GtkOf(&window);
  GtkWindow* owner = GtkOf(wxGetTopLevelParent(window.GetParent()));
  if (own && owner && gtk_window_get_transient_for(own) != owner)
    gtk_window_set_transient_for(own, owner);
}

// The owner came on the screen: each window that named it before is its
// transient again, now that the window manager knows the owner.
gboolean OwnerMapped(GtkWidget* owner, GdkEvent*, gpointer own) {
  // Runs once per request. The match is on function and window together, so other windows waiting
  // for the same owner keep their handlers.
  g_signal_handlers_disconnect_by_func(owner, reinterpret_cast<gpointer>(&OwnerMapped), own);
  GtkWindow* window = GTK_WINDOW(own);
  // A window that was iconized alone or given another owner in the meantime has a different link
  // by now and is left as it is.
  if (gtk_window_get_transient_for(window) == GTK_WINDOW(owner)) {
    // The link is cleared first so that setting it is a real change and not a repeat of the owner
    // already held.
    gtk_window_set_transient_for(window, nullptr);
    gtk_window_set_transient_for(window, GTK_WINDOW(owner));
    // Named again, the window goes above its owner at once.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_raise(gdk);
  }
  // FALSE lets the event go on to its other handlers.
  return FALSE;
}

}  // namespace

void StaysAboveItsOwner(wxTopLevelWindow& window) {
  GtkWindow* own = GtkOf(&window);
  GtkWindow* owner = GtkOf(wxGetTopLevelParent(window.GetParent()));
  if (!own || !owner || gtk_widget_get_mapped(GTK_WIDGET(owner))) return;
  // Gone with the window when it goes first.
  g_signal_connect_object(owner, "map-event", G_CALLBACK(&OwnerMapped), own, G_CONNECT_DEFAULT);
}

// Finds both windows in the root window's stacking list and compares their places: with the list
// running bottom first, place 5 against place 2 gives true.
std::optional<bool> StackedAbove(wxTopLevelWindow& upper, wxTopLevelWindow& lower) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return std::nullopt;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> stack;
  // The length counts 32-bit units, so at most 4096 window ids are read.
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib delivers format 32 data as an array of long, which is 8 bytes wide on 64-bit Linux, so
    // the ids must not be read as 32-bit integers.
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    stack.assign(ids, ids + count);
  }
  if (data) XFree(data);
  // Gives -1 both for a window with no GdkWindow yet and for one the list doesn't name; either
  // makes the answer empty instead of false.
  const auto place = [&](wxTopLevelWindow& window) -> long {
    GtkWindow* own = GtkOf(&window);
    GdkWindow* gdk = own ? gtk_widget_get_window(GTK_WIDGET(own)) : nullptr;
    if (!gdk) return -1;
    const auto it = std::find(stack.begin(), stack.end(), GDK_WINDOW_XID(gdk));
    return it == stack.end() ? -1 : it - stack.begin();
  };
  const long up = place(upper), low = place(lower);
  if (up < 0 || low < 0) return std::nullopt;
  return up > low;
#else
  (void)upper;
  (void)lower;
  return std::nullopt;
#endif
}

void IconizeAlone(wxTopLevelWindow& window) {
  GtkWindow* own = GtkOf(&window);
  // The link has to go before Iconize below, since the window manager would otherwise take the
  // owner along. A window without an owner is simply iconized.
  if (own && gtk_window_get_transient_for(own)) {
    gtk_window_set_transient_for(own, nullptr);
    // However it comes back (this program, the window manager's list), it
    // is its owner's again; one handler a window.
    if (!g_object_get_data(G_OBJECT(own), kBackBound)) {
      g_object_set_data(G_OBJECT(own), kBackBound, &window);
      // The handler stays bound for the window's life and also sees the iconizing itself, hence
      // the test for the restoring event.
      window.Bind(wxEVT_ICONIZE, [&window](wxIconizeEvent& event) {
        event.Skip();
        if (!event.IsIconized()) BackToItsOwner(window);
      });
    }
  }
  window.Iconize(true);
}

// Renews the link directly as well and so doesn't depend on when the iconize event arrives.
void RestoreIconizedAlone(wxTopLevelWindow& window) {
  window.Iconize(false);
  BackToItsOwner(window);
}

}  // namespace kit
