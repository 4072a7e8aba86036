/*
 * Turns a picture into a window shape and runs a borderless bar that wears it, floating or docked.
 * StretchBetweenEnds brings the picture to the bar's size, ShapeSpans finds the visible part of
 * its rows and ShapeRegion joins these into the window's shape; the stretched copy in shaped_ is
 * also what is painted. A press sets the gesture state through GestureAt, OnMotion works out the
 * new rectangle from it and EndGesture clears it. Shape and dock properties are applied only while
 * the bar is shown, so Show applies what was set before.
 */
#include "kit/wx/desktop_bar.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <cstdlib>

namespace kit {

std::vector<ShapeSpan> ShapeSpans(const wxImage& picture, const wxColour& key, int tolerance) {
  std::vector<ShapeSpan> spans;
  if (!picture.IsOk()) return spans;
  const int width = picture.GetWidth();
  const int height = picture.GetHeight();
  const unsigned char* data = picture.GetData();
  const int r = key.Red(), g = key.Green(), b = key.Blue();
  auto transparent = [&](const unsigned char* pixel) {
    return std::abs(pixel[0] - r) + std::abs(pixel[1] - g) + std::abs(pixel[2] - b) <= tolerance;
  };
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::size_t>(y) * width * 3;
    int left = 0;
    while (left < width && transparent(row + left * 3)) ++left;
    // A wholly transparent row ends here. Past this point the pixel at left is visible, so the
    // scan from the right stops there at the latest and right cannot fall below left.
    if (left == width) continue;
    int right = width - 1;
    while (right > left && transparent(row + right * 3)) --right;
    spans.push_back({y, left, right});
  }
  return spans;
}

wxRegion ShapeRegion(const std::vector<ShapeSpan>& spans) {
  wxRegion region;
  // Both ends of a span are included, hence the + 1: {0, 1, 4} becomes a strip 4 pixels wide at
  // (1, 0).
  for (const ShapeSpan& span : spans)
    region.Union(span.left, span.row, span.right - span.left + 1, 1);
  return region;
}

wxImage StretchBetweenEnds(const wxImage& picture, const wxSize& size, int end) {
  if (!picture.IsOk() || size.x <= 0 || size.y <= 0) return wxImage();
  wxImage high = picture.GetHeight() == size.y
                     ? picture
                     : picture.Scale(std::max(1, picture.GetWidth() * size.y / picture.GetHeight()),
                                     size.y, wxIMAGE_QUALITY_NEAREST);
  // The end is given in columns of the unscaled picture and grows with the height. Half the
  // narrower width is its upper limit, so the two ends cannot overlap. A 10 x 3 picture with end 2
  // at size 40 x 6 is first scaled to 20 x 6, its end becomes 4, and the middle 12 columns are
  // stretched to 32.
  end = std::clamp(end * size.y / std::max(1, picture.GetHeight()), 0,
                   std::min(high.GetWidth(), size.x) / 2);
  wxImage out(size.x, size.y, false);
  out.Paste(high.GetSubImage(wxRect(0, 0, end, size.y)), 0, 0);
  out.Paste(high.GetSubImage(wxRect(high.GetWidth() - end, 0, end, size.y)), size.x - end, 0);
  const int middle = high.GetWidth() - 2 * end;
  const int wanted = size.x - 2 * end;
  if (middle > 0 && wanted > 0) {
    out.Paste(high.GetSubImage(wxRect(end, 0, middle, size.y))
                  .Scale(wanted, size.y, wxIMAGE_QUALITY_NEAREST),
              end, 0);
  }
  return out;
}

DesktopBar::DesktopBar(wxWindow* parent, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_SHAPED) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &DesktopBar::OnPaint, this);
  Bind(wxEVT_SIZE, &DesktopBar::OnSize, this);
  Bind(wxEVT_LEFT_DOWN, &DesktopBar::OnLeftDown, this);
  Bind(wxEVT_MOTION, &DesktopBar::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &DesktopBar::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &DesktopBar::OnCaptureLost, this);
}

DesktopBar::~DesktopBar() {
  // wxWidgets does not allow a window to be destroyed while it holds the mouse capture, which it
  // does in mid-gesture.
  if (HasCapture()) ReleaseMouse();
}

void DesktopBar::SetPicture(const wxImage& picture, const wxColour& key, int tolerance, int end) {
  picture_ = picture;
  key_ = key;
  tolerance_ = tolerance;
  end_ = end;
  Reshape();
}

bool DesktopBar::Show(bool show) {
  const bool changed = wxFrame::Show(show);
  // The shape and the dock's properties need the window on the display.
  if (show) {
    // Catches up on a SetPicture made while hidden, when Reshape stops after computing shaped_.
    Reshape();
    if (dock_ != Dock::kFloating) ApplyDockProperties();
  }
  return changed;
}

void DesktopBar::Reshape() {
  const wxSize size = GetSize();
  shaped_ = StretchBetweenEnds(picture_, size, end_);
  if (!IsShown()) return;
  if (!shaped_.IsOk()) {
    // An empty region takes the shape away, which gives the plain rectangle back.
    SetShape(wxRegion());
    return;
  }
  const wxRegion shape = ShapeRegion(ShapeSpans(shaped_, key_, tolerance_));
  // A picture wholly within the tolerance of the key colour gives an empty region. Setting that
  // would bring back the full rectangle, so the earlier shape stays.
  if (!shape.IsEmpty()) SetShape(shape);
  Refresh(false);
}

void DesktopBar::OnSize(wxSizeEvent& event) {
  event.Skip();
  // A size event that leaves the size as it was needs no new stretching.
  if (!shaped_.IsOk() || shaped_.GetSize() != GetSize()) Reshape();
}

void DesktopBar::PaintBackground(wxDC& dc) {
  if (shaped_.IsOk()) {
    dc.DrawBitmap(wxBitmap(shaped_), 0, 0);
  } else {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
  }
}

void DesktopBar::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  PaintBackground(dc);
}

// ---- Docking -----------------------------------------------------------------

bool DesktopBar::ReservesScreenStrip() const {
#ifdef GDK_WINDOWING_X11
  // The macro only says that GTK was built with X11 support; the same build may be running on
  // Wayland, so the display is asked at run time.
  return GDK_IS_X11_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

wxRect DesktopBar::ScreenRect() const {
  const int index = wxDisplay::GetFromWindow(this);
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
}

unsigned long DesktopBar::XWindowId() const {
#ifdef GDK_WINDOWING_X11
  auto* widget = static_cast<GtkWidget*>(GetHandle());
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (window && GDK_IS_X11_WINDOW(window)) return gdk_x11_window_get_xid(window);
#endif
  return 0;
}

void DesktopBar::SetDock(Dock dock, const wxRect& rect, bool reserve) {
  dock_ = dock;
  dock_rect_ = rect;
  reserve_ = reserve;
  // A drag still under way would otherwise move the bar off its dock at the next motion, which
  // sets a rectangle counted from rect_at_start_.
  EndGesture();
  // Comes before the dock properties, because they are measured on the screen that ScreenRect
  // finds under the bar.
  SetSize(rect);
  if (IsShown()) ApplyDockProperties();
}

void DesktopBar::ApplyDockProperties() {
  auto* widget = static_cast<GtkWidget*>(GetHandle());
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!window) return;
  gdk_window_set_type_hint(
      window, dock_ == Dock::kFloating ? GDK_WINDOW_TYPE_HINT_NORMAL : GDK_WINDOW_TYPE_HINT_DOCK);
#ifdef GDK_WINDOWING_X11
  if (!GDK_IS_X11_WINDOW(window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(window);
  const ::Window xid = gdk_x11_window_get_xid(window);
  const Atom partial = XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False);
  const Atom strut = XInternAtom(display, "_NET_WM_STRUT", False);
  // A strip reserved by an earlier docking has to be removed, or maximised windows would go on
  // leaving it free.
  if (dock_ == Dock::kFloating || !reserve_) {
    XDeleteProperty(display, xid, partial);
    XDeleteProperty(display, xid, strut);
    XFlush(display);
    return;
  }
  // left, right, top, bottom, then the start and end of each along its edge.
  long values[12] = {};
  const wxRect screen = ScreenRect();
  const long first = dock_rect_.GetLeft(), last = dock_rect_.GetRight();
  if (dock_ == Dock::kTop) {
    // The depth reaches from the screen's edge to the bar's inner edge, so a gap between them is
    // reserved too. A bar 24 high at the very top has its bottom at row 23, which gives 24.
    values[2] = dock_rect_.GetBottom() + 1 - screen.GetTop();
    values[8] = first;
    values[9] = last;
  } else {
    values[3] = screen.GetBottom() + 1 - dock_rect_.GetTop();
    values[10] = first;
    values[11] = last;
  }
  // Xlib takes format 32 data as an array of C longs, even where a long has 64 bits; an array of
  // 32-bit integers would be misread there.
  XChangeProperty(display, xid, partial, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values), 12);
  // The older property has just the first four values, for window managers that do not read the
  // partial one.
  XChangeProperty(display, xid, strut, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values), 4);
  XFlush(display);
#endif
}

// ---- Dragging and sizing ---------------------------------------------------

void DesktopBar::SetWidthLimits(int min_width, int max_width) {
  min_width_ = std::max(0, min_width);
  max_width_ = std::max(0, max_width);
}

DesktopBar::Gesture DesktopBar::GestureAt(const wxPoint& screen) const {
  if (dock_ != Dock::kFloating) return Gesture::kNone;
  const wxRect rect = GetScreenRect();
  if (!rect.Contains(screen)) return Gesture::kNone;
  // The right end is tested first, so it wins on a bar too narrow for both zones. With the left
  // edge at 100 and a width of 400, columns 492 to 499 size the right end and 100 to 107 the left.
  if (screen.x > rect.GetRight() - kSizingEdge) return Gesture::kSizeRight;
  if (screen.x < rect.GetLeft() + kSizingEdge) return Gesture::kSizeLeft;
  return Gesture::kDrag;
}

void DesktopBar::BeginGesture(const wxPoint& screen) {
  gesture_ = GestureAt(screen);
  if (gesture_ == Gesture::kNone) return;
  gesture_start_ = screen;
  // Each motion is reckoned from this rectangle and not from the last one, so a width held at a
  // limit follows the pointer again as soon as it comes back.
  rect_at_start_ = GetScreenRect();
  // Keeps the motion events coming when the pointer leaves the bar.
  if (!HasCapture()) CaptureMouse();
}

void DesktopBar::EndGesture() {
  gesture_ = Gesture::kNone;
  if (HasCapture()) ReleaseMouse();
}

void DesktopBar::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  BeginGesture(ClientToScreen(event.GetPosition()));
}

void DesktopBar::OnMotion(wxMouseEvent& event) {
  event.Skip();
  // Screen coordinates, because the bar itself moves during a gesture and client coordinates would
  // shift with it.
  const wxPoint screen = ClientToScreen(event.GetPosition());
  if (gesture_ == Gesture::kNone || !event.LeftIsDown()) {
    // The button was released without a left-up event arriving here, so the gesture ends at this
    // motion.
    if (gesture_ != Gesture::kNone) EndGesture();
    const Gesture here = GestureAt(screen);
    SetCursor(here == Gesture::kSizeLeft || here == Gesture::kSizeRight ? wxCursor(wxCURSOR_SIZEWE)
                                                                        : wxNullCursor);
    OnPointerMoved();
    return;
  }
  const int dx = screen.x - gesture_start_.x;
  const int dy = screen.y - gesture_start_.y;
  const int limit = max_width_ > 0 ? max_width_ : 1 << 16;
  wxRect rect = rect_at_start_;
  switch (gesture_) {
    case Gesture::kDrag:
      rect.Offset(dx, dy);
      break;
    case Gesture::kSizeRight:
      // std::clamp needs its lower bound not above the upper one; a maximum below the minimum
      // therefore counts as the minimum.
      rect.width = std::clamp(rect.width + dx, min_width_, std::max(min_width_, limit));
      break;
    case Gesture::kSizeLeft: {
      const int right = rect.GetRight();
      rect.width = std::clamp(rect.width - dx, min_width_, std::max(min_width_, limit));
      // Uses the width after clamping, so the right end stays in place at the limits too. From x
      // 100 and width 400, a dx of -20 gives width 420 and x 499 + 1 - 420 = 80.
      rect.x = right + 1 - rect.width;
      break;
    }
    case Gesture::kNone:
      break;
  }
  SetSize(rect);
  OnGestureRect(rect);
  OnPointerMoved();
}

void DesktopBar::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  EndGesture();
}

// The capture is already gone, so only the state is reset and nothing is released.
void DesktopBar::OnCaptureLost(wxMouseCaptureLostEvent&) { gesture_ = Gesture::kNone; }

}  // namespace kit
