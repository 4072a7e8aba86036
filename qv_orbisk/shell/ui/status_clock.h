// The status clocks: a time of day as seven-segment digits drawn with lines,
// like a light-emitting-diode display, refreshed once a second. The base
// shows the machine's local time; the market clock shows the server's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/control.h>

#include "kit/wx/default_attributes.h"
#include "kit/wx/window_messages.h"

namespace kit {
class Canvas;
}

class CStaticTime : public kit::CachedDefaultAttributes<wxControl> {
 public:
  static constexpr unsigned kTimerId = 100;
  static constexpr int kPeriodMs = 1000;

  // Segment bits of a character, and the two strokes that are no digit.
  enum Segment : int {
    kTop = 0x80,
    kUpperRight = 0x40,
    kLowerRight = 0x20,
    kBottom = 0x10,
    kLowerLeft = 0x08,
    kUpperLeft = 0x04,
    kMiddle = 0x02,
    kAllSegments = 0xFE,
    kDot = 256,
    kColon = 257,
  };
  // The mask of a character; 0 for one that draws nothing.
  static int CharacterMask(char c);

  // The layout unit t (also the pen width) and the segment length L of a
  // client height.
  struct Metrics {
    int margin = 0;
    int segment_length = 0;
    bool operator==(const Metrics&) const = default;
  };
  static Metrics ComputeMetrics(int client_height);
  // The horizontal offset of each character of the text.
  static std::vector<int> CharacterOffsets(const std::string& text, Metrics metrics);
  // One line of a segment: its two ends.
  struct Stroke {
    wxPoint from;
    wxPoint to;
  };
  // The strokes of one segment bit (or kDot, or kColon: two strokes) of a
  // character at x0.
  static std::vector<Stroke> SegmentStrokes(int segment, int x0, Metrics metrics);
  // The ghost colour of a segment colour: each part divided by 3.
  static wxColour GhostOf(const wxColour& segment);

  CStaticTime();
  ~CStaticTime() override;
  bool Create(wxWindow* parent, wxWindowID id, const std::string& title, const wxPoint& pos,
              const wxSize& size);

  // The text shown each second; none when the time cannot be shown, so that
  // the clock keeps its last text.
  virtual std::optional<std::string> GetTimeText();
  // "%H:%M:%S" of a time (seconds since 1970 UTC) in the machine's local
  // time; none when it cannot be converted.
  static std::optional<std::string> FormatLocal(std::int64_t time);
  // "%H:%M:%S" of a market time; none when it cannot be converted.
  static std::optional<std::string> FormatMarketTime(std::int64_t time);

  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }
  // -1: the system face colour.
  void SetBackColor(const wxColour& colour);
  void SetBackColor(int system_default);
  // -1: the system button-text colour.
  void SetSegmentColor(const wxColour& colour);
  void SetSegmentColor(int system_default);
  void SetDimColor(const wxColour& colour);
  void SetShowGhostSegments(bool show) { show_ghost_segments_ = show; }
  // The background is the system face colour exactly when `on` is 1.
  void SetTransparent(int on);

  void StartClock();
  void StopClock();
  bool IsClockRunning() const { return messages_.IsTimerRunning(kTimerId); }
  // What each expiry of the timer does.
  void Tick();

  // Draws the whole control of the client size, as the paint does (the
  // metrics are fixed by the first drawing).
  void Draw(kit::Canvas& canvas, const wxSize& client);
  bool metrics_ready() const { return metrics_ready_; }
  Metrics metrics() const { return {margin_, segment_length_}; }
  wxColour segment_color() const { return segment_color_; }
  wxColour dim_color() const;

 private:
  void Invalidate();
  void OnPaint(wxPaintEvent& event);
  void DrawMask(kit::Canvas& canvas, int mask, int x0, const wxColour& colour);

  bool show_ghost_segments_ = true;
  bool metrics_ready_ = false;
  bool has_dim_color_ = false;
  bool transparent_ = false;
  std::string text_ = "0";
  int pen_width_ = 0;
  int segment_length_ = 0;
  int margin_ = 0;
  wxColour back_color_;
  wxColour segment_color_{0, 255, 0};
  wxColour dim_color_;
  kit::WindowMessageMap messages_;
};

// The home market's current time: the server's clock, as the market clock
// keeps it, in the home market's time, the same on every machine.
class COrbiskMarketTime : public CStaticTime {
 public:
  // The market time now (MarketTimerImpl::GetMarketNow).
  using MarketNow = std::function<std::int64_t()>;
  // The default source is the process-wide market clock.
  COrbiskMarketTime();
  explicit COrbiskMarketTime(MarketNow market_now);

  std::optional<std::string> GetTimeText() override;

 private:
  MarketNow market_now_;
};
