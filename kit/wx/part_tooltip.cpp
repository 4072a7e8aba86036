/*
 * Confines a window's GTK tooltip to the part under the pointer, and finds the balloon that is on
 * the screen. SetToolTipParts hangs the caller's function on the widget and connects a query
 * handler, which asks that function for a rectangle at the pointer and hands it to GTK as the
 * tip's area. The toolbar variant supplies a function that looks up the tool at the point.
 */
#include "kit/wx/part_tooltip.h"

#include <memory>

#include <gtk/gtk.h>
#include <wx/aui/auibar.h>
#include <wx/window.h>

namespace kit {
namespace {

constexpr const char* kPartsKey = "qv-tooltip-parts";

struct Parts {
  ToolTipPartAt part_at;
};

// Asked before each show and at each pointer move while one shows; the
// rectangle given is where the balloon stays, the text comes from the
// window's tooltip (the toolkit's own handler, which runs next).
gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip,
                        gpointer data) {
  const auto* parts = static_cast<const Parts*>(data);
  // A query made from the keyboard has no pointer position to look a part up by.
  if (keyboard || !parts || !parts->part_at) return FALSE;
  const wxRect part = parts->part_at(wxPoint(x, y));
  if (part.IsEmpty()) return FALSE;
  const GdkRectangle area{part.x, part.y, part.width, part.height};
  gtk_tooltip_set_tip_area(tooltip, &area);
  // TRUE would end the signal here, before the handler that supplies the text has run.
  return FALSE;
}

// Walks down the balloon's widgets; with several labels the last one visited wins.
void FindLabel(GtkWidget* widget, gpointer text) {
  if (GTK_IS_LABEL(widget))
    *static_cast<std::string*>(text) = gtk_label_get_text(GTK_LABEL(widget));
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), &FindLabel, text);
}

}  // namespace

std::optional<ShownToolTip> FindShownToolTip() {
  std::optional<ShownToolTip> shown;
  GList* windows = gtk_window_list_toplevels();
  for (GList* at = windows; at; at = at->next) {
    auto* window = GTK_WINDOW(at->data);
    GdkWindow* drawn = gtk_widget_get_window(GTK_WIDGET(window));
    if (gtk_window_get_type_hint(window) != GDK_WINDOW_TYPE_HINT_TOOLTIP ||
        !gtk_widget_get_mapped(GTK_WIDGET(window)) || !drawn)
      continue;
    ShownToolTip tip;
    FindLabel(GTK_WIDGET(window), &tip.text);
    gdk_window_get_origin(drawn, &tip.rect.x, &tip.rect.y);
    tip.rect.width = gdk_window_get_width(drawn);
    tip.rect.height = gdk_window_get_height(drawn);
    shown = tip;
  }
  // The list belongs to the caller, the windows in it do not, so only the list is freed.
  g_list_free(windows);
  return shown;
}

void SetToolTipParts(wxWindow& window, ToolTipPartAt part_at) {
  auto* widget = static_cast<GtkWidget*>(window.GetHandle());
  if (!widget) return;
  // A second call swaps the function inside the existing record, so the handler is not connected
  // twice.
  if (auto* parts = static_cast<Parts*>(g_object_get_data(G_OBJECT(widget), kPartsKey))) {
    parts->part_at = std::move(part_at);
    return;
  }
  auto parts = std::make_unique<Parts>();
  parts->part_at = std::move(part_at);
  Parts* raw = parts.release();
  // The widget owns the record from here on and deletes it with its own data; the handler only
  // borrows the pointer.
  g_object_set_data_full(G_OBJECT(widget), kPartsKey, raw,
                         [](gpointer data) { delete static_cast<Parts*>(data); });
  g_signal_connect(widget, "query-tooltip", G_CALLBACK(OnQueryTooltip), raw);
}

void SetToolTipPartsOfToolBar(wxAuiToolBar& bar) {
  SetToolTipParts(bar, [&bar](const wxPoint& at) {
    wxAuiToolBarItem* item = bar.FindToolByPosition(at.x, at.y);
    wxSizerItem* place = item ? item->GetSizerItem() : nullptr;
    return place ? place->GetRect() : wxRect();
  });
}

}  // namespace kit
