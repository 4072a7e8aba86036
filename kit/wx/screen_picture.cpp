/*
 * Reads pixels back from the X server, so a caller gets what is on screen and not what a window
 * meant to draw. ReadScreenArea does the reading, and SaveScreenArea and ReadClientArea go through
 * it. A failure travels as an invalid image, which SaveScreenArea turns into false and
 * ShowsOnlyBlack into true.
 */
#include "kit/wx/screen_picture.h"

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstddef>

namespace kit {

namespace {

// Opens a connection apart from the toolkit's at the first call and keeps it; a failed opening is
// kept too and not tried again.
Display* ScreenDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// One colour channel of an X pixel, scaled to 0..255.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  // With no bit set in the mask, the loop below would never end.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The channel's largest value: mask 0xf800 gives shift 11 and max 31, so a field of 31 becomes
  // 255 and one of 16 becomes 131.
  const unsigned long max = mask >> shift;
  return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

wxImage ReadScreenArea(const wxRect& area) {
  Display* display = ScreenDisplay();
  if (!display || area.IsEmpty()) return wxImage();
  XSync(display, False);
  XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                             static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                             AllPlanes, ZPixmap);
  if (!pixels) return wxImage();
  wxImage picture(area.width, area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long p = XGetPixel(pixels, x, y);
      picture.SetRGB(x, y, Channel(p, pixels->red_mask), Channel(p, pixels->green_mask),
                     Channel(p, pixels->blue_mask));
    }
  }
  // The image belongs to the caller once XGetImage returns it.
  XDestroyImage(pixels);
  return picture;
}

bool SaveScreenArea(const wxRect& area, const std::string& file) {
  // wxImage owns the handler it is given, so it is added only when none is there.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxImage picture = ReadScreenArea(area);
  return picture.IsOk() && picture.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

wxImage ReadClientArea(wxWindow& top) {
  auto* widget = static_cast<GtkWidget*>(top.GetHandle());
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  // The toolkit counts a window mapped once it asked for it; the display has
  // mapped it once the server said so (until then the area shows what lies
  // beneath).
  if (!window || !gtk_widget_get_mapped(widget) ||
      (gdk_window_get_state(window) & GDK_WINDOW_STATE_WITHDRAWN) != 0) {
    return wxImage();
  }
  return ReadScreenArea(wxRect(top.ClientToScreen(wxPoint()), top.GetClientSize()));
}

bool ShowsOnlyBlack(const wxImage& picture) {
  // A dark theme's faces (about 45) and its texts stay above this.
  constexpr unsigned char kNearlyBlack = 32;
  if (!picture.IsOk()) return true;
  const unsigned char* rgb = picture.GetData();
  const std::size_t bytes = static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight() * 3;
  // Tests each channel by itself, so a pure blue pixel already counts as not black.
  return std::all_of(rgb, rgb + bytes, [](unsigned char c) { return c <= kNearlyBlack; });
}

void StillPictures() {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
}

}  // namespace kit
