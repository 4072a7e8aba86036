/*
 * Pictures a numeric range in a window and lets the user edit it by mouse or arrow keys. Layout
 * turns the bounds into pixel rectangles for Render to paint and PressAt to hit-test, while DragTo
 * goes back from pixels to values through ValueAtUpperTop, so the two mappings must change
 * together. A missing bound or scale end is a NaN, tested through IsSet. Moves by the user end in
 * Notify, whereas the setters just repaint and send no event.
 */
#include "qv_orbisk/common/ui/range_slider.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "kit/wx/canvas.h"
#include "kit/wx/font_record.h"

wxDEFINE_EVENT(EVT_RANGE_CHANGED, wxCommandEvent);

namespace {

constexpr int kColorBtnFace = 15, kColorActiveCaption = 2, kColorGrayText = 17;

// The triangle inside an arrow box, pointing up or down.
std::vector<wxPoint> ArrowIn(const wxRect& box, bool up) {
  // Integer thirds of the box: one at (0, 32), 20 by 10 and pointing up, gets a base from (6, 38)
  // to (13, 38) and its tip at (10, 35).
  const int x = box.x, y = box.y, w = box.width, h = box.height;
  if (up)
    return {{x + w / 3, y + 2 * h / 3}, {x + 2 * w / 3, y + 2 * h / 3}, {x + w / 2, y + h / 3}};
  return {{x + w / 3, y + h / 3}, {x + 2 * w / 3, y + h / 3}, {x + w / 2, y + 2 * h / 3}};
}

// A rectangle from its edges, the bottom and right ones outside it.
wxRect Span(int left, int top, int right, int bottom) {
  // Edges that cross give an empty rectangle instead of a negative size, as for the band between
  // two touching boxes.
  return wxRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace

CRangeSlider::CRangeSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE), messages_(*this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CRangeSlider::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    SetFocus();
    Refresh();
    PressAt(e.GetPosition());
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (IsDragging()) DragTo(e.GetPosition());
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Release(); });
  // The capture is already gone here, so the drag state is reset without calling ReleaseMouse.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { drag_ = Drag::kNone; });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (!StepKey(e.GetKeyCode(), e.ShiftDown(), e.ControlDown())) e.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  messages_.OnTimer([this](unsigned timer) { OnBlinkTimer(timer); });
}

CRangeSlider::~CRangeSlider() {
  // A window must not be destroyed while it holds the mouse capture.
  if (HasCapture()) ReleaseMouse();
}

void CRangeSlider::ClearMarkers() {
  // The scale goes too, so movable markers need another SetRange afterwards.
  scaleMin_ = scaleMax_ = lower_ = upper_ = kUnset;
  Refresh();
}

void CRangeSlider::SetLowMarker(double value) {
  lower_ = value;
  Refresh();
}

void CRangeSlider::SetHighMarker(double value) {
  upper_ = value;
  Refresh();
}

void CRangeSlider::SetMarkers(double lower, double upper) {
  lower_ = lower;
  upper_ = upper;
  Refresh();
}

void CRangeSlider::SetRange(double minimum, double maximum) {
  scaleMin_ = minimum;
  scaleMax_ = maximum;
  Refresh();
}

void CRangeSlider::SetMarkerMode(bool inverted) {
  inverted_ = inverted;
  Refresh();
}

bool CRangeSlider::HasScale() const {
  // The strict comparison keeps Layout from dividing by a zero span.
  return IsSet(scaleMin_) && IsSet(scaleMax_) && scaleMax_ > scaleMin_;
}

double CRangeSlider::ValueAtUpperTop(int top, const Geometry& g) const {
  if (g.trackLength <= 0) return scaleMax_;
  // The inverse of the mapping in Layout: on a track of 80 over 0 to 100, a top of 24 gives 100 -
  // 24 / 80 * 100 = 70.
  const double value = scaleMax_ - static_cast<double>(top) / g.trackLength * (scaleMax_ - scaleMin_);
  return std::clamp(value, scaleMin_, scaleMax_);
}

void CRangeSlider::Notify(Change change) {
  Refresh();
  wxCommandEvent event(EVT_RANGE_CHANGED, GetId());
  event.SetEventObject(this);
  event.SetInt(change);
  // Handlers run inside this call, so the bounds must be final before Notify is called.
  ProcessWindowEvent(event);
}

void CRangeSlider::PressAt(wxPoint point) {
  if (!HasScale() || !IsValidRange()) return;
  const Geometry g = Layout(GetClientSize());
  const auto centre = [](const wxRect& r) { return r.y + r.height / 2; };
  // A missing bound still has a box in the layout, and the IsSet tests keep a press on it from
  // starting a drag.
  if (IsSet(lower_) && g.lowerBox.Contains(point)) {
    drag_ = Drag::kLower;
    dragOffset_ = point.y - centre(g.lowerBox);
  } else if (IsSet(upper_) && g.upperBox.Contains(point)) {
    drag_ = Drag::kUpper;
    dragOffset_ = point.y - centre(g.upperBox);
  } else if (IsSet(lower_) && IsSet(upper_) && point.y > g.upperBox.GetBottom() &&
             point.y < g.lowerBox.y) {
    drag_ = Drag::kBand;
    // Measured from the upper box's centre, because DragTo places the band by its upper bound. The
    // space between the boxes counts as the band in inverted mode too.
    dragOffset_ = point.y - centre(g.upperBox);
  } else {
    return;
  }
  // With the capture, moves and the button's release arrive even when the pointer leaves this
  // narrow window.
  if (!HasCapture()) CaptureMouse();
}

void CRangeSlider::DragTo(wxPoint point) {
  if (!IsDragging()) return;
  if (!HasScale()) {
    Release();
    return;
  }
  const Geometry g = Layout(GetClientSize());
  const int a = g.arrowHeight;
  // The dragged box's top where the pointer now holds it.
  const int top = point.y - dragOffset_ - a / 2;
  const double old_lower = lower_, old_upper = upper_;
  Change change = kNothingMoved;
  switch (drag_) {
    case Drag::kUpper: {
      // With a box height of 10, an upper box pressed at its centre and dragged to row 29 has its
      // top at 29 - 0 - 5 = 24.
      double value = ValueAtUpperTop(top, g);
      if (IsSet(lower_)) value = std::max(value, lower_);
      upper_ = value;
      change = kUpperMoved;
      break;
    }
    case Drag::kLower: {
      // The lower box stands one arrow height below the track position of its value, so that
      // height comes off before the conversion.
      double value = ValueAtUpperTop(top - a, g);
      if (IsSet(upper_)) value = std::min(value, upper_);
      lower_ = value;
      change = kLowerMoved;
      break;
    }
    case Drag::kBand: {
      // The band keeps its width: the shift stops at either end of the scale.
      const double width = upper_ - lower_;
      // For a band 40 wide over 0 to 100 the upper bound stays within 40 to 100, which keeps the
      // lower one on the scale.
      const double value = std::clamp(ValueAtUpperTop(top, g), scaleMin_ + width, scaleMax_);
      upper_ = value;
      lower_ = value - width;
      change = kBandMoved;
      break;
    }
    case Drag::kNone:
      return;
  }
  // Two unset bounds are NaN and never compare equal, so they are matched separately.
  const bool same = (old_lower == lower_ || (!IsSet(old_lower) && !IsSet(lower_))) &&
                    (old_upper == upper_ || (!IsSet(old_upper) && !IsSet(upper_)));
  Notify(same ? kNothingMoved : change);
}

void CRangeSlider::Release() {
  drag_ = Drag::kNone;
  // Release also runs for clicks that started no drag, when there is no capture to give back.
  if (HasCapture()) ReleaseMouse();
}

bool CRangeSlider::StepKey(int key_code, bool shift, bool control) {
  if ((key_code != WXK_UP && key_code != WXK_DOWN) || control) return false;
  if (!HasScale() || !IsValidRange()) return true;
  const Geometry g = Layout(GetClientSize());
  if (g.trackLength <= 0) return true;
  const double pixel = (scaleMax_ - scaleMin_) / g.trackLength;
  double step = key_code == WXK_UP ? pixel : -pixel;
  if (shift) {
    // The upper bound alone, never below the lower one.
    if (!IsSet(upper_)) return true;
    double value = std::clamp(upper_ + step, scaleMin_, scaleMax_);
    if (IsSet(lower_)) value = std::max(value, lower_);
    const bool moved = value != upper_;
    upper_ = value;
    Notify(moved ? kUpperMoved : kNothingMoved);
    return true;
  }
  // Both bounds that are set, as far as the scale lets the higher and the
  // lower one go.
  const double high = IsSet(upper_) ? upper_ : lower_;
  const double low = IsSet(lower_) ? lower_ : upper_;
  // Limiting the shared step, not each bound, keeps the width. With the higher bound at 100 on a
  // scale ending there, a step of 1.25 becomes 0. The zeros keep a bound already outside the scale
  // from being pulled back in.
  step = std::clamp(step, std::min(0.0, scaleMin_ - low), std::max(0.0, scaleMax_ - high));
  if (IsSet(lower_)) lower_ += step;
  if (IsSet(upper_)) upper_ += step;
  Notify(step != 0 ? kBandMoved : kNothingMoved);
  return true;
}

bool CRangeSlider::IsValidRange() const {
  const bool low = IsSet(lower_), high = IsSet(upper_);
  if (low && high) return upper_ >= lower_;
  return low || high;
}

wxFont CRangeSlider::PromptFont(bool upward) const {
  kit::FontRecord record;
  record.SetFaceName("Arial");
  record.weight = 700;
  record.height = -FromDIP(18);
  if (upward) record.escapement = record.orientation = 900;
  return kit::ToWxFont(record);
}

int CRangeSlider::PromptLength() const {
  // The text is measured unrotated, since its extent along the baseline becomes its height once it
  // runs upward.
  wxClientDC dc(const_cast<CRangeSlider*>(this));
  dc.SetFont(PromptFont(false));
  int length = 0;
  for (const char* prompt : {"Invalid Range", "Define Range"})
    length = std::max(length, dc.GetTextExtent(prompt).x);
  // The prompt starts a pixel in from the bottom edge.
  return length + FromDIP(4);
}

std::string CRangeSlider::PromptText() const {
  return IsSet(lower_) && IsSet(upper_) ? "Invalid Range" : "Define Range";
}

CRangeSlider::Geometry CRangeSlider::Layout(wxSize client) const {
  Geometry g;
  const int W = client.x, H = client.y;
  // Each box is half as high as the control is wide, and the track is the height left over: 20 by
  // 100 gives boxes of 10 and a track of 80.
  const int a = W / 2;
  const int t = H - 2 * a;
  g.arrowHeight = a;
  g.trackLength = t;
  // With a scale the boxes stand at their values; without one (the usual
  // case) at one and two thirds of the track.
  const bool scaled = HasScale();
  const auto at = [&](double value) {
    return static_cast<int>((scaleMax_ - value) / (scaleMax_ - scaleMin_) * t + 0.5);
  };
  const int U = !IsSet(upper_) ? 0 : scaled ? at(upper_) : t / 3;
  // The extra box height keeps equal bounds from overlapping: over 0 to 100 on a track of 80, a
  // value of 20 stands at 64 + 10 = 74. A missing bound sends its box to its end of the control.
  const int D = !IsSet(lower_) ? H - a : scaled ? at(lower_) + a : 2 * t / 3 + a;
  g.upperBox = Span(0, U, W, U + a);
  g.lowerBox = Span(0, D, W, D + a);
  g.upperPointsUp = inverted_;
  g.lowerPointsUp = !inverted_;
  if (!inverted_) {
    g.bands.push_back(Span(2, a + U + 1, W - 1, D));
  } else {
    // A box at the very end leaves no room beyond it, so a missing bound shades nothing on its
    // side.
    if (U > 1) g.bands.push_back(Span(2, 1, W - 1, U - 1));
    if (D < H - a) g.bands.push_back(Span(2, D + a + 1, W - 1, H - 1));
  }
  return g;
}

void CRangeSlider::Render(kit::Canvas& canvas, wxSize client) const {
  const wxRect all(wxPoint(0, 0), client);
  canvas.FillRect(all, kit::SystemColour(kColorBtnFace));
  if (IsValidRange()) {
    const Geometry g = Layout(client);
    canvas.SetPen(*wxBLACK);
    canvas.SetNoBrush();
    canvas.Rectangle(all);
    for (const auto& [box, up] :
         {std::pair{g.upperBox, g.upperPointsUp}, std::pair{g.lowerBox, g.lowerPointsUp}}) {
      canvas.SetPen(*wxBLACK);
      canvas.SetBrush(kit::SystemColour(kColorBtnFace));
      canvas.Rectangle(box);
      canvas.SetBrush(*wxBLACK);
      canvas.Polygon(ArrowIn(box, up));
    }
    for (const wxRect& band : g.bands)
      canvas.FillRect(band, kit::SystemColour(kColorActiveCaption));
    return;
  }
  // The prompt, rotated to run upward and centred vertically.
  canvas.SetFont(PromptFont(true), kit::SystemColour(kColorGrayText));
  const std::string text = PromptText();
  const int width = canvas.TextExtent(text).x;
  // Upward text starts at its lowest point: 80 pixels of text in a height of 100 start at row 50 +
  // 40 = 90. Longer text starts at the bottom row and is clipped at the top.
  const int y = std::min(client.y - 1, client.y / 2 + width / 2);
  canvas.Clip(all);
  canvas.RotatedText(text, 2, y, 90);
  canvas.ResetClip();
  if (blink_) canvas.FocusRect(all);
}

void CRangeSlider::OnPaint(wxPaintEvent&) {
  if (!timerStarted_) {
    timerStarted_ = true;
    messages_.SetTimer(kBlinkTimer, std::chrono::milliseconds(1000));
  }
  wxPaintDC dc(this);
  const wxSize client = GetClientSize();
  // Drawn off-screen first, then copied, so that the blinking does not flicker.
  kit::OffscreenImage buffer(client, kit::SystemColour(kColorBtnFace));
  buffer.Draw([&](kit::Canvas& canvas) { Render(canvas, client); });
  dc.DrawBitmap(buffer.Bitmap(), 0, 0);
}

void CRangeSlider::OnBlinkTimer(unsigned id) {
  // Ticks that arrive while the range is valid are ignored, and blink_ keeps its last state for
  // the next prompt.
  if (id != kBlinkTimer || IsValidRange()) return;
  blink_ = !blink_;
  Refresh();
}
