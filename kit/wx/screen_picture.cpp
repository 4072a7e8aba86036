#include "kit/wx/screen_picture.h"

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kit {

namespace {

Display* ScreenDisplay() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

// One colour channel of an X pixel, scaled to 0..255.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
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
  XDestroyImage(pixels);
  return picture;
}

bool SaveScreenArea(const wxRect& area, const std::string& file) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxImage picture = ReadScreenArea(area);
  return picture.IsOk() && picture.SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

void StillPictures() {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
}

}  // namespace kit
