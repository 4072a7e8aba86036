// A bar on the desktop: a borderless, topmost window without a taskbar
// entry, shaped from a picture by a key colour, that floats anywhere (dragged
// by any point, sized from either end) or docks at the top or bottom edge of
// the screen. Docked on X11 it is a dock window that reserves its strip of the
// screen (_NET_WM_WINDOW_TYPE_DOCK and _NET_WM_STRUT_PARTIAL), so that
// maximised windows leave it uncovered; on Wayland no strip can be reserved
// and the bar only stays on top. Also the one shaping helper of the program's
// shaped windows (the splash screen's too). User-interface thread only.
#pragma once

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/region.h>

#include <cstdint>
#include <vector>

namespace kit {

// One row's visible part of a shaped picture: from `left` to `right`, both
// included.
struct ShapeSpan {
  int row = 0;
  int left = 0;
  int right = 0;
  bool operator==(const ShapeSpan&) const = default;
};

// Per row, the span from the first to the last pixel whose red, green and
// blue differ from the key's by more than `tolerance` in sum; rows of the key
// colour from edge to edge give none. Pixels of the key colour inside a span
// stay visible.
std::vector<ShapeSpan> ShapeSpans(const wxImage& picture, const wxColour& key, int tolerance);
// The spans as a window region.
wxRegion ShapeRegion(const std::vector<ShapeSpan>& spans);

// The picture made `size` large with its ends kept: scaled to the height,
// the first and last `end` columns (of the scaled picture) unstretched, the
// middle stretched or shrunk to the width; so rounded ends stay round at any
// width.
wxImage StretchBetweenEnds(const wxImage& picture, const wxSize& size, int end);

class DesktopBar : public wxFrame {
 public:
  // The sizing zone at either end of a floating bar.
  static constexpr int kSizingEdge = 8;
  enum class Dock { kFloating, kTop, kBottom };
  // What a press at a point of the bar does.
  enum class Gesture { kNone, kDrag, kSizeLeft, kSizeRight };

  explicit DesktopBar(wxWindow* parent, const wxString& title = wxString());
  ~DesktopBar() override;

  // The shape and background: `picture` stretched to the bar's size between
  // its ends (`end` columns at the picture's own height), less the key
  // colour; given again at each size change. No picture: a plain rectangle.
  void SetPicture(const wxImage& picture, const wxColour& key, int tolerance, int end);
  // The picture as it is drawn at the current size (empty without one).
  const wxImage& shaped_picture() const { return shaped_; }
  bool Show(bool show = true) override;

  // Docks the bar at `rect` (a strip along the screen's top or bottom
  // edge): a dock window reserving that strip where the display allows
  // (unless `reserve` is false: a bar that hides itself reserves nothing);
  // floating: an ordinary topmost window again, nothing reserved.
  void SetDock(Dock dock, const wxRect& rect, bool reserve = true);
  Dock dock() const { return dock_; }
  // The display is an X11 one: docking reserves the strip.
  bool ReservesScreenStrip() const;
  // The geometry of the screen the bar is on (the first one when it is on
  // none).
  wxRect ScreenRect() const;
  // The X window of the bar (0 before it is shown or off X11), for checks.
  unsigned long XWindowId() const;

  // Widths a user's sizing keeps to (0: no limit above).
  void SetWidthLimits(int min_width, int max_width);
  Gesture GestureAt(const wxPoint& screen) const;
  // A press on the bar or one of its children at a screen point: starts the
  // drag or the sizing it means there (a docked bar neither moves nor sizes).
  void BeginGesture(const wxPoint& screen);
  bool InGesture() const { return gesture_ != Gesture::kNone; }

 protected:
  // The bar's own paint of its picture (children paint over it).
  virtual void PaintBackground(wxDC& dc);
  // Every pointer move over the bar or during a gesture (autohide hooks in).
  virtual void OnPointerMoved() {}
  // A drag or sizing by the user put the bar at `rect`.
  virtual void OnGestureRect(const wxRect& /*rect*/) {}

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void EndGesture();
  void Reshape();
  void ApplyDockProperties();

  wxImage picture_;
  wxImage shaped_;
  wxColour key_;
  int tolerance_ = 0;
  int end_ = 0;
  Dock dock_ = Dock::kFloating;
  wxRect dock_rect_;
  bool reserve_ = true;
  int min_width_ = 0;
  int max_width_ = 0;
  Gesture gesture_ = Gesture::kNone;
  wxPoint gesture_start_;
  wxRect rect_at_start_;
};

}  // namespace kit
