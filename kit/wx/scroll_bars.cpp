/*
 * Sets the scroll bars of a window whose widget is a GtkScrolledWindow and leaves other windows
 * alone. FitScrollBars measures the bars, then hides both or restores the policies the window
 * began with, which are stored on the widget itself.
 */
#include "kit/wx/scroll_bars.h"

#include <cstdint>

#include <wx/window.h>

#include <gtk/gtk.h>

namespace kit {

namespace {

GtkScrolledWindow* ScrolledWindowOf(wxWindow& window) {
  GtkWidget* widget = window.GetHandle();
  return widget && GTK_IS_SCROLLED_WINDOW(widget) ? GTK_SCROLLED_WINDOW(widget) : nullptr;
}

}  // namespace

void UseSteadyScrollBars(wxWindow& window) {
  if (GtkScrolledWindow* scrolled = ScrolledWindowOf(window))
    gtk_scrolled_window_set_overlay_scrolling(scrolled, FALSE);
}

void FitScrollBars(wxWindow& window, int width, int height) {
  GtkScrolledWindow* scrolled = ScrolledWindowOf(window);
  if (!scrolled) return;
  GtkWidget* vertical = gtk_scrolled_window_get_vscrollbar(scrolled);
  GtkWidget* horizontal = gtk_scrolled_window_get_hscrollbar(scrolled);
  if (!vertical || !horizontal) return;
  // The policies the window was made with (a window without wxHSCROLL never
  // shows a horizontal bar), kept on the widget at the first fitting.
  static const char kOwnPolicies[] = "kit-own-scroll-bar-policies";
  auto own = reinterpret_cast<std::intptr_t>(g_object_get_data(G_OBJECT(scrolled), kOwnPolicies));
  if (own == 0) {
    GtkPolicyType h = GTK_POLICY_AUTOMATIC, v = GTK_POLICY_AUTOMATIC;
    gtk_scrolled_window_get_policy(scrolled, &h, &v);
    // The 0x100 marks the value as stored: GTK_POLICY_ALWAYS is 0, so two such policies would
    // otherwise look like no entry. Never (2) across and automatic (1) down give 0x121.
    own = 0x100 | (static_cast<std::intptr_t>(h) << 4) | static_cast<std::intptr_t>(v);
    g_object_set_data(G_OBJECT(scrolled), kOwnPolicies, reinterpret_cast<gpointer>(own));
  }
  const auto own_h = static_cast<GtkPolicyType>((own >> 4) & 0xf);
  const auto own_v = static_cast<GtkPolicyType>(own & 0xf);
  const wxSize now = window.GetSize();
  // A negative size means the present one, as when the window has just been made.
  if (width < 0) width = now.x;
  if (height < 0) height = now.y;
  int vertical_length = 0, vertical_thickness = 0, horizontal_length = 0,
      horizontal_thickness = 0;
  // A bar the window never shows needs no room, so its measures stay 0.
  if (own_v != GTK_POLICY_NEVER) {
    gtk_widget_get_preferred_height(vertical, &vertical_length, nullptr);
    gtk_widget_get_preferred_width(vertical, &vertical_thickness, nullptr);
  }
  if (own_h != GTK_POLICY_NEVER) {
    gtk_widget_get_preferred_width(horizontal, &horizontal_length, nullptr);
    gtk_widget_get_preferred_height(horizontal, &horizontal_thickness, nullptr);
  }
  // Each bar needs its own length plus the other's thickness: with 40 and 14, a height of 53 hides
  // both bars.
  const bool room = height >= vertical_length + horizontal_thickness &&
                    width >= horizontal_length + vertical_thickness;
  const GtkPolicyType want_h = room ? own_h : GTK_POLICY_NEVER;
  const GtkPolicyType want_v = room ? own_v : GTK_POLICY_NEVER;
  GtkPolicyType h = GTK_POLICY_AUTOMATIC, v = GTK_POLICY_AUTOMATIC;
  gtk_scrolled_window_get_policy(scrolled, &h, &v);
  if (h != want_h || v != want_v) gtk_scrolled_window_set_policy(scrolled, want_h, want_v);
}

}  // namespace kit
