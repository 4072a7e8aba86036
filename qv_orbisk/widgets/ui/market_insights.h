// The volume distribution chart's three panes: the market insights (the
// day's sentiment of big players and of retail investors in words, with the
// value ranges that define them), the legend button in the chart's corner
// and the legend overlay it shows while the pointer is over it.
#pragma once

#include <array>
#include <string>

#include <wx/window.h>

namespace kit {
class Canvas;
}

namespace widget {

// A plain child window with the panes' drawing helpers.
class DrawingWndBase : public wxWindow {
 public:
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  // The pane's picture at its client size.
  wxImage RenderImage();
  virtual void Render(kit::Canvas& canvas) = 0;

 protected:
  // Word-wrapped text from (x, y) within the client shrunk by the margin, in
  // an Arial font of the height; returns the wrapped text's height.
  int DrawTextBlock(kit::Canvas& canvas, int font_height, int x, int y, std::uint32_t color,
                    const std::string& text, int margin);
  // Picture `id` of the resource bundle scaled to the width (height by its
  // aspect); nothing when the bundle has none.
  void DrawBitmap(kit::Canvas& canvas, int x, int y, int width, int id);
  // The same with the colour of the picture's top-left pixel left out.
  void DrawTransparentBitmap(kit::Canvas& canvas, int x, int y, int width, int id);

 private:
  void OnPaint(wxPaintEvent& event);
};

class LegendOverlay : public DrawingWndBase {
 public:
  static constexpr int kPicture = 5028;
  static constexpr int kText = 5004;
  static constexpr int kWidth = 300, kHeight = 138;
  void Render(kit::Canvas& canvas) override;
};

class LegendButton : public DrawingWndBase {
 public:
  static constexpr int kPicture = 1102, kHoverPicture = 1103;
  static constexpr int kWidth = 49, kHeight = 50;
  explicit LegendButton(LegendOverlay* overlay) : overlay_(overlay) {}
  bool Create(wxWindow* parent, wxWindowID id);
  void Render(kit::Canvas& canvas) override;
  // The pointer came over the button or left it.
  void OnHover();
  void OnLeave();
  bool hovering() const { return hovering_; }

 private:
  LegendOverlay* overlay_;
  bool hovering_ = false;
};

class MarketInsights : public DrawingWndBase {
 public:
  static constexpr int kNoMarket = 2047;
  static constexpr int kBigPlayerPicture = 1100, kRetailPicture = 1101;
  // Colours as 0x00BBGGRR: the section titles and the headline sentence.
  static constexpr std::uint32_t kTitleColor = 0x00787320;  // RGB(32,115,120)
  static constexpr std::uint32_t kHeadlineColor = 0x00305BDB;  // RGB(219,91,48)

  void SetMarket(int market) { market_ = market; }
  int market() const { return market_; }
  void UpdateThresholds();
  const std::array<double, 4>& thresholds() const { return thresholds_; }
  // True when either code changed.
  bool SetSentiment(int big_players, int retail);
  int big_player_sentiment() const { return big_; }
  int retail_sentiment() const { return retail_; }
  void Render(kit::Canvas& canvas) override;

 private:
  int market_ = kNoMarket;
  int big_ = 0;
  int retail_ = 0;
  std::array<double, 4> thresholds_{1000, 15000, 50000, 150000};
};

}  // namespace widget
