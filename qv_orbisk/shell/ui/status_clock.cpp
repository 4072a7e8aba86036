/*
 * Draws a time as seven-segment characters and keeps it current from a timer. Each tick asks the
 * virtual GetTimeText for a text, local time in the base class and market time in the derived one,
 * stores it in text_ and requests a repaint. Painting turns the height into metrics, the text into
 * character offsets, each character into a segment mask and each mask into pen strokes. A time
 * source that yields nothing leaves the previous text showing.
 */
#include "qv_orbisk/shell/ui/status_clock.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <cmath>
#include <ctime>

#include "kit/wx/canvas.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/panels/singleton.h"

namespace {

constexpr int kDefaultColour = -1;

wxColour FaceColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

// The process-wide market clock of the shell, made on first use.
MarketTimerImpl& ShellMarketTimer() { return qv::get_instance<MarketTimerImpl>(); }

}  // namespace

// A digit gives a set of segment bits, while '.' and ':' give codes of their own that DrawMask
// compares whole. Any other character gives 0, so Draw lights nothing for it.
int CStaticTime::CharacterMask(char c) {
  switch (c) {
    case '0': return 0xFC;
    case '1': return 0x60;
    case '2': return 0xDA;
    case '3': return 0xF2;
    case '4': return 0x66;
    case '5': return 0xB6;
    case '6': return 0xBE;
    case '7': return 0xE0;
    case '8': return 0xFE;
    case '9': return 0xF6;
    case '-': return 0x02;
    case '.': return kDot;
    case ':': return kColon;
    default: return 0;
  }
}

// Two segment lengths and six margins fill the height. For 40 pixels the margin is 2 (2.4 cut
// down) and the length (40 - 12) / 2 = 14, which puts the bottom stroke at 2 * 14 + 5 * 2 = 38.
CStaticTime::Metrics CStaticTime::ComputeMetrics(int client_height) {
  Metrics m;
  m.margin = std::max(1, static_cast<int>(client_height * 0.06));
  m.segment_length = (client_height - 6 * m.margin) / 2;
  return m;
}

// Left edge of each character; the step depends on whether it or the one before is a colon, which
// is narrower. With margin 2 and length 14, "12:34" gives 0, 22, 38, 53, 75.
std::vector<int> CStaticTime::CharacterOffsets(const std::string& text, Metrics m) {
  std::vector<int> offsets;
  offsets.reserve(text.size());
  int x = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) {
      if (text[i] == ':')
        x += m.margin + m.segment_length;
      else if (text[i - 1] == ':')
        x += m.segment_length + 1;
      else
        x += m.segment_length + 4 * m.margin;
    }
    offsets.push_back(x);
  }
  return offsets;
}

// Strokes are relative to the character's left edge x0 and the top of the window. With margin 2
// and length 14 the upper right runs from y 4 to 18 and the lower right from 22 to 38, leaving a
// gap around the middle stroke at 20.
std::vector<CStaticTime::Stroke> CStaticTime::SegmentStrokes(int segment, int x0, Metrics m) {
  const int t = m.margin;
  const int L = m.segment_length;
  switch (segment) {
    case kTop: return {{{x0 + 2 * t, t}, {x0 + L + t, t}}};
    case kUpperRight: return {{{x0 + L + t, 2 * t}, {x0 + L + t, L + 2 * t}}};
    case kLowerRight: return {{{x0 + L + t, L + 4 * t}, {x0 + L + t, 2 * L + 5 * t}}};
    case kBottom: return {{{x0 + 2 * t, 2 * L + 5 * t}, {x0 + L, 2 * L + 5 * t}}};
    case kLowerLeft: return {{{x0 + t, L + 4 * t}, {x0 + t, 2 * L + 5 * t}}};
    case kUpperLeft: return {{{x0 + t, 2 * t}, {x0 + t, L + 2 * t}}};
    case kMiddle: return {{{x0 + 2 * t, L + 3 * t}, {x0 + L, L + 3 * t}}};
    case kDot: return {{{x0 + 2 * t, 2 * L + 4 * t}, {x0 + L / 2, 2 * L + 4 * t}}};
    case kColon:
      return {{{x0 + 4 * t, L}, {x0 + L / 2 + 2 * t, L}},
              {{x0 + 4 * t, 2 * L + t}, {x0 + L / 2 + 2 * t, 2 * L + t}}};
    default: return {};
  }
}

wxColour CStaticTime::GhostOf(const wxColour& segment) {
  return wxColour(segment.Red() / 3, segment.Green() / 3, segment.Blue() / 3);
}

CStaticTime::CStaticTime() : back_color_(FaceColour()), messages_(*this) {
  messages_.OnTimer([this](unsigned) { Tick(); });
}

// The timer callback captures this, so it is dropped before the members go.
CStaticTime::~CStaticTime() { messages_.OnTimer({}); }

bool CStaticTime::Create(wxWindow* parent, wxWindowID id, const std::string& title,
                         const wxPoint& pos, const wxSize& size) {
  // wxAutoBufferedPaintDC in OnPaint needs this style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxCLIP_SIBLINGS))
    return false;
  SetLabel(wxString::FromUTF8(title));
  SetMinSize(size);
  Bind(wxEVT_PAINT, &CStaticTime::OnPaint, this);
  return true;
}

std::optional<std::string> CStaticTime::GetTimeText() { return FormatLocal(std::time(nullptr)); }

void CStaticTime::Invalidate() {
  // The setters may run before Create, when there is no window to refresh.
  if (GetHandle()) Refresh(true);
}

void CStaticTime::SetText(const std::string& text) {
  text_ = text;
  Invalidate();
}

void CStaticTime::SetBackColor(const wxColour& colour) {
  back_color_ = colour;
  Invalidate();
}

void CStaticTime::SetBackColor(int system_default) {
  // Numbers other than kDefaultColour are ignored and leave the colour as it was.
  if (system_default == kDefaultColour) SetBackColor(FaceColour());
}

void CStaticTime::SetSegmentColor(const wxColour& colour) {
  segment_color_ = colour;
  Invalidate();
}

void CStaticTime::SetSegmentColor(int system_default) {
  if (system_default == kDefaultColour)
    SetSegmentColor(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
}

void CStaticTime::SetDimColor(const wxColour& colour) {
  has_dim_color_ = true;
  dim_color_ = colour;
  Invalidate();
}

// Only 1 turns this on. Draw then fills with the system face colour, and back_color_ is kept for
// when it is off.
void CStaticTime::SetTransparent(int on) { transparent_ = on == 1; }

wxColour CStaticTime::dim_color() const {
  return has_dim_color_ ? dim_color_ : GhostOf(segment_color_);
}

void CStaticTime::StartClock() {
  messages_.SetTimer(kTimerId, std::chrono::milliseconds(kPeriodMs));
}

void CStaticTime::StopClock() { messages_.KillTimer(kTimerId); }

void CStaticTime::Tick() {
  // A time that cannot be shown keeps the last text; nothing leaves the timer.
  try {
    if (auto text = GetTimeText()) text_ = std::move(*text);
  } catch (...) {
  }
  Invalidate();
}

void CStaticTime::DrawMask(kit::Canvas& canvas, int mask, int x0, const wxColour& colour) {
  canvas.SetPen(colour, pen_width_);
  const Metrics m = metrics();
  auto draw = [&](int segment) {
    for (const Stroke& stroke : SegmentStrokes(segment, x0, m)) canvas.Line(stroke.from, stroke.to);
  };
  // These two codes are tested before the bit loop, which would otherwise read them as sets of
  // segments.
  if (mask == kDot || mask == kColon) {
    draw(mask);
    return;
  }
  // The shift relies on the segment constants being single adjacent bits from kTop down to
  // kMiddle.
  for (int bit = kTop; bit >= kMiddle; bit >>= 1)
    if (mask & bit) draw(bit);
}

void CStaticTime::Draw(kit::Canvas& canvas, const wxSize& client) {
  canvas.FillRect(wxRect(client), transparent_ ? FaceColour() : back_color_);
  // Metrics are taken from the height at the first paint and reused from then on.
  if (!metrics_ready_) {
    const Metrics m = ComputeMetrics(client.GetHeight());
    margin_ = m.margin;
    pen_width_ = m.margin;
    segment_length_ = m.segment_length;
    metrics_ready_ = true;
  }
  const std::vector<int> offsets = CharacterOffsets(text_, metrics());
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const char c = text_[i];
    // The ghost goes first so that the lit strokes cover it. A colon has no ghost.
    if (show_ghost_segments_ && c != ':') DrawMask(canvas, kAllSegments, offsets[i], dim_color());
    if (const int mask = CharacterMask(c)) DrawMask(canvas, mask, offsets[i], segment_color_);
  }
}

void CStaticTime::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  kit::Canvas canvas(dc);
  Draw(canvas, GetClientSize());
}

COrbiskMarketTime::COrbiskMarketTime()
    : COrbiskMarketTime([] { return ShellMarketTimer().GetMarketNow(qv::SI); }) {}

COrbiskMarketTime::COrbiskMarketTime(MarketNow market_now) : market_now_(std::move(market_now)) {}

std::optional<std::string> CStaticTime::FormatLocal(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  // The comparison catches a time that a narrower time_t would cut; localtime_r fails when the
  // year does not fit.
  if (static_cast<std::int64_t>(t) != time || !localtime_r(&t, &local)) return std::nullopt;
  char text[16];
  if (std::strftime(text, sizeof text, "%H:%M:%S", &local) == 0) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> CStaticTime::FormatMarketTime(std::int64_t time) {
  std::string text = data_module::format_market_time(time, "%H:%M:%S");
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> COrbiskMarketTime::GetTimeText() {
  // An empty source gives no text, where calling it would throw.
  return market_now_ ? FormatMarketTime(market_now_()) : std::nullopt;
}
