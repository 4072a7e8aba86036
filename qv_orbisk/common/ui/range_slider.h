#pragma once

#include <wx/window.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/font.h>

#include "kit/wx/window_messages.h"

namespace kit {
class Canvas;
}

// Sent to the slider's parent (it travels up as a command event) after each
// change the user makes on the slider; its int is what moved (the
// CRangeSlider::Change values).
wxDECLARE_EVENT(EVT_RANGE_CHANGED, wxCommandEvent);

// A narrow vertical control picturing a numeric range whose lower or upper
// bound may be missing: two arrow boxes mark the bounds and a band shows the
// selected part, between the bounds or (inverted) beyond them. Bounds that
// make no range show a prompt whose frame blinks once a second.
//
// With a scale (SetRange) the boxes stand at their values and the user can
// move them: dragging a box moves its bound, dragging the band between two
// bounds moves both; Up and Down step by one pixel's worth (Shift: the upper
// bound only). Values grow upward, as they are painted. Without a scale the
// slider only pictures the bounds.
class CRangeSlider : public wxWindow {
 public:
  static constexpr unsigned kBlinkTimer = 3823;
  // The registered name of the change notification.
  static constexpr const char* kRangeChangedName =
      "RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CRangeSlider";
  // What a change notification says moved.
  enum Change : int { kNothingMoved = 0, kLowerMoved = 22, kUpperMoved = 23, kBandMoved = 24 };
  // What is being dragged.
  enum class Drag { kLower, kUpper, kBand, kNone };

  // Where the parts go in a client area of the given size.
  struct Geometry {
    int arrowHeight = 0;
    int trackLength = 0;
    wxRect upperBox, lowerBox;   // where the arrows sit (also when a bound is missing)
    bool upperPointsUp = false;  // inverted: the arrows point away from each other
    bool lowerPointsUp = false;
    std::vector<wxRect> bands;
  };

  CRangeSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxSize(20, 100));
  ~CRangeSlider() override;

  void ClearMarkers();
  void SetLowMarker(double value);
  void SetHighMarker(double value);
  void SetMarkers(double lower, double upper);
  void SetRange(double minimum, double maximum);
  void SetMarkerMode(bool inverted);
  bool IsMarkerModeSet() const { return inverted_; }

  // Exactly one bound set, or both with the upper at least the lower.
  bool IsValidRange() const;
  // The prompt shown for an invalid range: "Invalid Range" or "Define Range".
  std::string PromptText() const;
  // The height the slider needs to show either prompt whole.
  int PromptLength() const;
  bool IsBlinkOn() const { return blink_; }
  double GetLowMarker() const { return lower_; }
  double GetHighMarker() const { return upper_; }
  // A scale is set: the markers can be moved.
  bool HasScale() const;
  Drag GetDrag() const { return drag_; }
  bool IsDragging() const { return drag_ != Drag::kNone; }

  // The user's input as the window's handlers take it, in client pixels of
  // the current size: a press, a move and a release of the left button, and
  // an arrow key (WXK_UP or WXK_DOWN). Each change is notified.
  void PressAt(wxPoint point);
  void DragTo(wxPoint point);
  void Release();
  bool StepKey(int key_code, bool shift, bool control);

  Geometry Layout(wxSize client) const;
  // Draws the whole client area as the control shows it.
  void Render(kit::Canvas& canvas, wxSize client) const;

 private:
  // The prompt's font, running upward as drawn or along the baseline.
  wxFont PromptFont(bool upward) const;
  static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
  static bool IsSet(double v) { return !std::isnan(v); }

  void OnPaint(wxPaintEvent& event);
  void OnBlinkTimer(unsigned id);
  // The value a box whose top stands at `top` marks.
  double ValueAtUpperTop(int top, const Geometry& g) const;
  void Notify(Change change);

  Drag drag_ = Drag::kNone;
  // Where in the dragged part the press was, from its centre.
  int dragOffset_ = 0;

  kit::WindowMessageMap messages_;
  bool inverted_ = false;
  double scaleMin_ = kUnset, scaleMax_ = kUnset;
  double lower_ = kUnset, upper_ = kUnset;
  bool blink_ = false;
  bool timerStarted_ = false;
};
