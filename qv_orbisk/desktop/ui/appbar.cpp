/*
 * Moves a bar between a floating rectangle and a docked strip, and runs the autohide cycle of the
 * docked one. SetEdge docks the window and arms the hide timer; pointer moves push its deadline
 * on. Once that has passed, OnHideTimer weighs pointer, menu and activity and calls Slide, whose
 * steps OnSlideTimer then takes. hidden_, sliding_ and hide_pending_ hold the place in this cycle,
 * and the timer handlers test them before they act.
 */
#include "qv_orbisk/desktop/ui/appbar.h"

#include <wx/display.h>
#include <wx/utils.h>

namespace qv2 {
CAppbar::CAppbar(wxWindow* parent) : kit::DesktopBar(parent) {
  messages_.OnTimer([this](unsigned id) {
    if (id == kHideTimer) OnHideTimer();
    if (id == kSlideTimer) OnSlideTimer();
  });
}

CAppbar::~CAppbar() {
  // The timer handler captures this bar, so both timers stop before its members go.
  messages_.KillTimer(kHideTimer);
  messages_.KillTimer(kSlideTimer);
}

std::chrono::steady_clock::time_point CAppbar::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void CAppbar::InitAppbar(int edge, bool autohide) {
  // Set before SetEdge, which reads it to choose the docking and to arm the hide timer.
  autohide_ = autohide;
  float_rect_ = GetScreenRect();
  SetEdge(edge);
}

wxRect CAppbar::DockedRect(int edge) const {
  const wxRect screen = ScreenRect();
  // The strip is as thick as the floating bar is high; without a remembered height the window's
  // present one serves.
  const int thickness = float_rect_.height > 0 ? float_rect_.height : GetSize().y;
  // GetBottom is the last row inside the screen, hence the + 1: with y 0, height 1080 and
  // thickness 40 the strip starts at 1079 + 1 - 40 = 1040.
  if (edge == kEdgeBottom)
    return {screen.x, screen.GetBottom() + 1 - thickness, screen.width, thickness};
  return {screen.x, screen.y, screen.width, thickness};
}

void CAppbar::SetEdge(int edge) {
  if (edge != kEdgeTop && edge != kEdgeBottom) edge = kEdgeFloating;
  // A hidden bar comes back before it moves: the slide's end is where it
  // was docked.
  if (hidden_ || sliding_) {
    messages_.KillTimer(kSlideTimer);
    sliding_ = false;
    hidden_ = false;
  }
  if (edge == kEdgeFloating) {
    edge_ = kEdgeFloating;
    hide_pending_ = false;
    messages_.KillTimer(kHideTimer);
    SetDock(Dock::kFloating, float_rect_);
    return;
  }
  // The floating place is remembered when the bar docks.
  if (edge_ == kEdgeFloating) float_rect_ = GetScreenRect();
  edge_ = edge;
  // The last argument depends on autohide_, which is why SetAutohide docks the bar again at the
  // same edge.
  SetDock(edge == kEdgeTop ? Dock::kTop : Dock::kBottom, DockedRect(edge), !autohide_);
  if (autohide_) StartHideTimer(kHideAfterDocking);
}

void CAppbar::SetAutohide(bool autohide) {
  if (autohide == autohide_) return;
  autohide_ = autohide;
  if (!autohide) {
    hide_pending_ = false;
    messages_.KillTimer(kHideTimer);
  }
  SetEdge(edge_);
}

void CAppbar::SetAlwaysOnTop(bool on_top) {
  if (on_top == always_on_top_) return;
  always_on_top_ = on_top;
  const long style = GetWindowStyleFlag();
  SetWindowStyleFlag(on_top ? style | wxSTAY_ON_TOP : style & ~wxSTAY_ON_TOP);
}

AppbarState CAppbar::State() const {
  return {float_rect_.x, float_rect_.y, float_rect_.width, float_rect_.height,
          edge_,         autohide_,     always_on_top_};
}

void CAppbar::ApplySettings(const AppbarSection& section) {
  // A rectangle that is empty or off every screen keeps the bar where it
  // starts, so that it cannot come up where nobody sees it.
  const wxRect rect(section.left, section.top, section.width, section.height);
  if (!rect.IsEmpty() && wxDisplay::GetFromPoint(wxPoint(
                             rect.x + rect.width / 2, rect.y + rect.height / 2)) != wxNOT_FOUND) {
    float_rect_ = rect;
    // The window moves too, because SetEdge below reads float_rect_ back from the screen when a
    // floating bar docks.
    if (edge_ == kEdgeFloating) SetSize(rect);
  }
  if (section.edge) SetEdge(*section.edge);
  if (section.autohide) SetAutohide(*section.autohide);
  if (section.always_on_top) SetAlwaysOnTop(*section.always_on_top);
}

void CAppbar::OnGestureRect(const wxRect& rect) {
  // While docked the gesture's rectangle is ignored, so a strip cannot replace the remembered
  // floating place.
  if (edge_ == kEdgeFloating) float_rect_ = rect;
}

// ---- Autohide ------------------------------------------------------------------

void CAppbar::StartHideTimer(std::chrono::milliseconds after) {
  hide_due_ = Now() + after;
  hide_pending_ = true;
  messages_.SetTimer(kHideTimer, after);
}

void CAppbar::OnPointerMoved() {
  // A slide already under way is left alone; starting another would measure the full distance from
  // a halfway position.
  if (hidden_ && autohide_ && !sliding_) Slide(true);
  if (autohide_ && edge_ != kEdgeFloating) StartHideTimer(kHideAfter);
}

void CAppbar::SetMenuOpen(bool open) {
  menu_open_ = open;
  if (!open && autohide_ && edge_ != kEdgeFloating && !hidden_) StartHideTimer(kHideAfter);
}

void CAppbar::OnHideTimer() {
  if (edge_ == kEdgeFloating || !autohide_ || !hide_pending_) {
    hide_pending_ = false;
    messages_.KillTimer(kHideTimer);
    return;
  }
  // Returning without killing the timer makes this a retry: the conditions are looked at again on
  // the next tick.
  if (Now() < hide_due_ || hidden_ || sliding_ || menu_open_) return;
  const wxPoint pointer = pointer_ ? pointer_() : wxGetMousePosition();
  if (GetScreenRect().Contains(pointer)) return;  // the timer keeps running
  const bool active = active_ ? active_() : IsActive();
  if (active) return;
  hide_pending_ = false;
  messages_.KillTimer(kHideTimer);
  Slide(false);
}

void CAppbar::Slide(bool show) {
  if (edge_ == kEdgeFloating) return;
  const wxRect rect = GetScreenRect();
  // The sliver stays on screen: a bar 40 high travels 38, upwards at the top edge and downwards at
  // the bottom, and the reverse when it shows.
  const int dy = rect.height - kSliver;
  const int sign = edge_ == kEdgeTop ? -1 : 1;
  slide_from_ = rect.GetPosition();
  slide_by_ = wxPoint(0, show ? -sign * dy : sign * dy);
  slide_length_ = show ? kSlideIn : kSlideOut;
  slide_start_ = Now();
  slide_shows_ = show;
  sliding_ = true;
  messages_.SetTimer(kSlideTimer, kSlideStep);
}

void CAppbar::OnSlideTimer() {
  if (!sliding_) {
    messages_.KillTimer(kSlideTimer);
    return;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - slide_start_);
  if (elapsed >= slide_length_) {
    messages_.KillTimer(kSlideTimer);
    // The last step goes to the exact end, since the steps before it are rounded and may come
    // late.
    Move(slide_from_ + slide_by_);
    sliding_ = false;
    hidden_ = !slide_shows_;
    return;
  }
  // The position follows the elapsed time and not the number of ticks, so late ticks do not
  // lengthen the slide: 100 ms into a 400 ms slide of 38 pixels gives 38 * 100 / 400 = 9.
  const long t = static_cast<long>(elapsed.count()),
             length = static_cast<long>(slide_length_.count());
  Move(slide_from_.x + static_cast<int>(slide_by_.x * t / length),
       slide_from_.y + static_cast<int>(slide_by_.y * t / length));
}

}  // namespace qv2
