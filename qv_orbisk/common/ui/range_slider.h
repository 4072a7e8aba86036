#pragma once

#include <wx/window.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit/wx/window_messages.h"

namespace kit {
class Canvas;
}

// A narrow vertical control picturing a numeric range whose lower or upper
// bound may be missing: two arrow boxes mark the bounds and a band shows the
// selected part, between the bounds or (inverted) beyond them. Bounds that
// make no range show a prompt whose frame blinks once a second.
class CRangeSlider : public wxWindow {
 public:
  static constexpr unsigned kBlinkTimer = 3823;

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
  bool IsBlinkOn() const { return blink_; }

  Geometry Layout(wxSize client) const;
  // Draws the whole client area as the control shows it.
  void Render(kit::Canvas& canvas, wxSize client) const;

 private:
  static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
  static bool IsSet(double v) { return !std::isnan(v); }

  void OnPaint(wxPaintEvent& event);
  void OnBlinkTimer(unsigned id);

  kit::WindowMessageMap messages_;
  bool inverted_ = false;
  double scaleMin_ = kUnset, scaleMax_ = kUnset;
  double lower_ = kUnset, upper_ = kUnset;
  bool blink_ = false;
  bool timerStarted_ = false;
};
