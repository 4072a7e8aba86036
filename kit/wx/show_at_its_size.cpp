#include "kit/wx/show_at_its_size.h"

#include <gtk/gtk.h>

#include <wx/toplevel.h>

namespace kit {

void ShowAtItsSize(wxTopLevelWindow& window) {
  auto* widget = static_cast<GtkWidget*>(window.GetHandle());
  if (widget && GTK_IS_WINDOW(widget) && !gtk_widget_get_realized(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    int width = 0, height = 0;
    // What the window asks the window manager for.
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    // 1 x 1 is the toolkit's "never allocated": the first show realizes the
    // window in 2 x 1 then, and its map lays the children out in that.
    // Realized at a size of its own, the window lays them out at that size.
    if (allocation.width <= 1 && width > 1 && height > 1) {
      allocation.x = 0;
      allocation.y = 0;
      allocation.width = width;
      allocation.height = height;
      gtk_widget_set_allocation(widget, &allocation);
    }
  }
  window.Show();
}

void KeepsItsInsideOnShow(wxTopLevelWindow& window) {
  // A client size set before the show is one the toolkit keeps: it shows the
  // window at once, asks for that inside and puts the borders round it.
  if (!window.IsShown()) window.SetClientSize(window.GetClientSize());
}

}  // namespace kit
