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
  if (keyboard || !parts || !parts->part_at) return FALSE;
  const wxRect part = parts->part_at(wxPoint(x, y));
  if (part.IsEmpty()) return FALSE;
  const GdkRectangle area{part.x, part.y, part.width, part.height};
  gtk_tooltip_set_tip_area(tooltip, &area);
  return FALSE;
}

}  // namespace

void SetToolTipParts(wxWindow& window, ToolTipPartAt part_at) {
  auto* widget = static_cast<GtkWidget*>(window.GetHandle());
  if (!widget) return;
  if (auto* parts = static_cast<Parts*>(g_object_get_data(G_OBJECT(widget), kPartsKey))) {
    parts->part_at = std::move(part_at);
    return;
  }
  auto parts = std::make_unique<Parts>();
  parts->part_at = std::move(part_at);
  Parts* raw = parts.release();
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
