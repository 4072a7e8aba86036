// The application bar: a desktop bar (kit/wx/desktop_bar.h) that floats at
// its remembered rectangle or docks at the top or bottom edge of the screen,
// and, docked, may hide itself: 1000 ms after the pointer left it (500 ms
// after docking), never while it is the active window or its menu is open,
// it slides off its edge in 400 ms leaving a 2-pixel sliver, and slides back
// in 200 ms when the pointer touches that. The slide is stepped by a timer,
// so the program keeps running meanwhile. Its place and state are the
// "Appbar" section of the ticker file. User-interface thread only.
#pragma once

#include <chrono>
#include <functional>

#include "kit/wx/desktop_bar.h"
#include "kit/wx/window_messages.h"
#include "qv_orbisk/desktop/ticker_file.h"

namespace qv2 {

class CAppbar : public kit::DesktopBar {
 public:
  static constexpr unsigned kHideTimer = 166;
  static constexpr unsigned kSlideTimer = 167;
  static constexpr int kSliver = 2;
  static constexpr std::chrono::milliseconds kHideAfter{1000};
  static constexpr std::chrono::milliseconds kHideAfterDocking{500};
  static constexpr std::chrono::milliseconds kSlideIn{200};
  static constexpr std::chrono::milliseconds kSlideOut{400};
  static constexpr std::chrono::milliseconds kSlideStep{15};

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit CAppbar(wxWindow* parent);
  ~CAppbar() override;

  // Autohide and the edge as given; the floating rectangle is the window's.
  void InitAppbar(int edge, bool autohide);
  // 1 top, 3 bottom, 43 floating (others are taken as floating).
  void SetEdge(int edge);
  void SetAutohide(bool autohide);
  void SetAlwaysOnTop(bool on_top);
  int GetEdge() const { return edge_; }
  bool GetAutohide() const { return autohide_; }
  bool GetAlwaysOnTop() const { return always_on_top_; }
  const wxRect& GetFloatRect() const { return float_rect_; }
  void SetFloatRect(const wxRect& rect) { float_rect_ = rect; }
  bool IsHidden() const { return hidden_; }
  bool IsSliding() const { return sliding_; }

  // The "Appbar" section: what to write, and what a file held applied in
  // its order (rectangle, edge, autohide, always on top).
  AppbarState State() const;
  void ApplySettings(const AppbarSection& section);

  // The clock, where the pointer is and whether the bar is the active
  // window (tests give their own).
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  void SetPointerSource(std::function<wxPoint()> pointer) { pointer_ = std::move(pointer); }
  void SetActiveSource(std::function<bool()> active) { active_ = std::move(active); }

  // The timers' work (run by the window's timers; tests call them after
  // moving their clock).
  void OnHideTimer();
  void OnSlideTimer();
  kit::WindowMessageMap& messages() { return messages_; }

  // The pointer moved over the bar or one of its strips.
  void OnPointerMoved() override;
  // While the bar's own menu is open the bar stays, wherever the pointer
  // goes; once it closes, the wait before hiding starts again.
  void SetMenuOpen(bool open);
  bool IsMenuOpen() const { return menu_open_; }

 protected:
  void OnGestureRect(const wxRect& rect) override;

 private:
  wxRect DockedRect(int edge) const;
  void StartHideTimer(std::chrono::milliseconds after);
  void Slide(bool show);
  std::chrono::steady_clock::time_point Now() const;

  int edge_ = kEdgeFloating;
  bool autohide_ = false;
  bool always_on_top_ = true;
  wxRect float_rect_;
  bool hidden_ = false;
  bool sliding_ = false;
  bool slide_shows_ = false;
  wxPoint slide_from_;
  wxPoint slide_by_;
  std::chrono::milliseconds slide_length_{0};
  std::chrono::steady_clock::time_point slide_start_;
  std::chrono::steady_clock::time_point hide_due_;
  bool hide_pending_ = false;
  bool menu_open_ = false;
  Clock clock_;
  std::function<wxPoint()> pointer_;
  std::function<bool()> active_;
  kit::WindowMessageMap messages_{*this};
};

}  // namespace qv2
