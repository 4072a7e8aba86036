#include "kit/wx/iconize_alone.h"

#include <gtk/gtk.h>

#include <wx/toplevel.h>

namespace kit {
namespace {

constexpr const char* kBackBound = "kit-iconize-alone";

GtkWindow* GtkOf(wxWindow* window) {
  auto* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
  return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

void BackToItsOwner(wxTopLevelWindow& window) {
  GtkWindow* own = GtkOf(&window);
  GtkWindow* owner = GtkOf(wxGetTopLevelParent(window.GetParent()));
  if (own && owner && gtk_window_get_transient_for(own) != owner)
    gtk_window_set_transient_for(own, owner);
}

}  // namespace

void IconizeAlone(wxTopLevelWindow& window) {
  GtkWindow* own = GtkOf(&window);
  if (own && gtk_window_get_transient_for(own)) {
    gtk_window_set_transient_for(own, nullptr);
    // However it comes back (this program, the window manager's list), it
    // is its owner's again; one handler a window.
    if (!g_object_get_data(G_OBJECT(own), kBackBound)) {
      g_object_set_data(G_OBJECT(own), kBackBound, &window);
      window.Bind(wxEVT_ICONIZE, [&window](wxIconizeEvent& event) {
        event.Skip();
        if (!event.IsIconized()) BackToItsOwner(window);
      });
    }
  }
  window.Iconize(true);
}

void RestoreIconizedAlone(wxTopLevelWindow& window) {
  window.Iconize(false);
  BackToItsOwner(window);
}

}  // namespace kit
