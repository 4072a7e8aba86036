#include "qv_orbisk/common/ui/range_slider.h"

#include <wx/dcclient.h>

#include "kit/wx/canvas.h"
#include "kit/wx/font_record.h"

namespace {

constexpr int kColorBtnFace = 15, kColorActiveCaption = 2, kColorGrayText = 17;

// The triangle inside an arrow box, pointing up or down.
std::vector<wxPoint> ArrowIn(const wxRect& box, bool up) {
  const int x = box.x, y = box.y, w = box.width, h = box.height;
  if (up)
    return {{x + w / 3, y + 2 * h / 3}, {x + 2 * w / 3, y + 2 * h / 3}, {x + w / 2, y + h / 3}};
  return {{x + w / 3, y + h / 3}, {x + 2 * w / 3, y + h / 3}, {x + w / 2, y + 2 * h / 3}};
}

// A rectangle from its edges, the bottom and right ones outside it.
wxRect Span(int left, int top, int right, int bottom) {
  return wxRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace

CRangeSlider::CRangeSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE), messages_(*this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CRangeSlider::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
    SetFocus();
    Refresh();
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

CRangeSlider::~CRangeSlider() = default;

void CRangeSlider::ClearMarkers() {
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

bool CRangeSlider::IsValidRange() const {
  const bool low = IsSet(lower_), high = IsSet(upper_);
  if (low && high) return upper_ >= lower_;
  return low || high;
}

std::string CRangeSlider::PromptText() const {
  return IsSet(lower_) && IsSet(upper_) ? "Invalid Range" : "Define Range";
}

CRangeSlider::Geometry CRangeSlider::Layout(wxSize client) const {
  Geometry g;
  const int W = client.x, H = client.y;
  const int a = W / 2;
  const int t = H - 2 * a;
  g.arrowHeight = a;
  g.trackLength = t;
  // With a scale the boxes stand at their values; without one (the usual
  // case) at one and two thirds of the track.
  const bool scaled = IsSet(scaleMin_) && IsSet(scaleMax_) && scaleMax_ > scaleMin_;
  const auto at = [&](double value) {
    return static_cast<int>((scaleMax_ - value) / (scaleMax_ - scaleMin_) * t + 0.5);
  };
  const int U = !IsSet(upper_) ? 0 : scaled ? at(upper_) : t / 3;
  const int D = !IsSet(lower_) ? H - a : scaled ? at(lower_) + a : 2 * t / 3 + a;
  g.upperBox = Span(0, U, W, U + a);
  g.lowerBox = Span(0, D, W, D + a);
  g.upperPointsUp = inverted_;
  g.lowerPointsUp = !inverted_;
  if (!inverted_) {
    g.bands.push_back(Span(2, a + U + 1, W - 1, D));
  } else {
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
  kit::FontRecord record;
  record.SetFaceName("Arial");
  record.weight = 700;
  record.height = -FromDIP(18);
  record.escapement = record.orientation = 900;
  canvas.SetFont(kit::ToWxFont(record), kit::SystemColour(kColorGrayText));
  const std::string text = PromptText();
  const int width = canvas.TextExtent(text).x;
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
  if (id != kBlinkTimer || IsValidRange()) return;
  blink_ = !blink_;
  Refresh();
}
