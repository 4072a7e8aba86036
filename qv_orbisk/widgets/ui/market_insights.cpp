/*
 * Draws the text and picture panes that sit with a chart, each pane supplying only its own Render.
 * A paint event reaches Render through OnPaint, and RenderImage calls the same Render on an
 * offscreen image, so both give one picture. Layout runs downwards: DrawTextBlock returns the
 * height its text took, and the caller adds that to find where the next block starts. Setting the
 * market, thresholds or sentiment only stores values, so the owner has to ask for the repaint.
 */
#include "qv_orbisk/widgets/ui/market_insights.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <wx/dcbuffer.h>

#include "kit/wx/canvas.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/widgets/analytic_charts.h"
#include "qv_orbisk/widgets/ui/analytic_chart.h"

namespace widget {
namespace {

// Without a current bundle this gives an empty wxImage, so callers test IsOk() before they read
// its size or pixels.
wxImage Picture(int id) {
  const auto bundle = kit::ResourceBundle::Current();
  return bundle ? bundle->Picture(id) : wxImage();
}

}  // namespace

bool DrawingWndBase::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                            const wxSize& size) {
  if (!wxWindow::Create(parent, id, pos, size, wxBORDER_NONE)) return false;
  // wxAutoBufferedPaintDC in OnPaint needs this style. It also means nothing erases the window
  // first, so each Render has to fill its whole background.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &DrawingWndBase::OnPaint, this);
  return true;
}

wxImage DrawingWndBase::RenderImage() {
  const wxSize size = GetClientSize();
  // A window not laid out yet can have a zero side, and a bitmap cannot, hence at least one pixel
  // each way.
  kit::OffscreenImage image(wxSize(std::max(size.x, 1), std::max(size.y, 1)), *wxWHITE);
  image.Draw([this](kit::Canvas& canvas) { Render(canvas); });
  return image.Image();
}

void DrawingWndBase::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  kit::Canvas canvas(dc);
  Render(canvas);
}

int DrawingWndBase::DrawTextBlock(kit::Canvas& canvas, int font_height, int x, int y,
                                  std::uint32_t color, const std::string& text, int margin) {
  const wxSize client = GetClientSize();
  const int right = client.x - margin;
  const int bottom = client.y - margin;
  canvas.SetFont(ChartFont(std::max(font_height, 1)), colorref_to_colour(color));
  // Words go on a line while they fit; a word wider than the line stands alone.
  std::istringstream words(text);
  // Reading by words treats line breaks and runs of spaces in the text as single gaps, so the
  // wrapping alone decides where lines end.
  std::string word, line;
  int line_y = y, height = 0;
  const int line_height = canvas.TextExtent("Ag").y;
  auto flush = [&] {
    if (line.empty()) return;
    // The test comes down to line_y <= bottom: a line is drawn when it starts above or on the
    // bottom margin. Lines further down are skipped but still counted in the height.
    if (line_y + line_height <= bottom + line_height) canvas.Text(line, x, line_y);
    line_y += line_height;
    height += line_height;
    line.clear();
  };
  while (words >> word) {
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && x + canvas.TextExtent(candidate).x > right) {
      flush();
      line = word;
    } else {
      line = candidate;
    }
  }
  // The last line never meets the wrap test, so it is put out here; empty text draws nothing and
  // returns 0.
  flush();
  return height;
}

void DrawingWndBase::DrawBitmap(kit::Canvas& canvas, int x, int y, int width, int id) {
  const wxImage picture = Picture(id);
  if (!picture.IsOk() || picture.GetWidth() <= 0 || width <= 0) return;
  // Multiplied before dividing to keep the precision: a 200 by 100 picture at width 95 becomes 100
  // * 95 / 200 = 47 high.
  const int height = picture.GetHeight() * width / picture.GetWidth();
  wxImage plain = picture.Copy();
  // Without its alpha channel the picture is painted as a solid block, see-through parts included.
  if (plain.HasAlpha()) plain.ClearAlpha();
  canvas.Image(wxBitmap(plain), wxRect(x, y, width, height));
}

void DrawingWndBase::DrawTransparentBitmap(kit::Canvas& canvas, int x, int y, int width, int id) {
  wxImage picture = Picture(id);
  if (!picture.IsOk() || picture.GetWidth() <= 0 || width <= 0) return;
  const int height = picture.GetHeight() * width / picture.GetWidth();
  if (!picture.HasAlpha()) {
    // The top-left pixel's colour is the see-through one.
    picture.SetMaskColour(picture.GetRed(0, 0), picture.GetGreen(0, 0), picture.GetBlue(0, 0));
    // InitAlpha turns the mask colour set above into fully transparent pixels. A picture with its
    // own alpha skips this and keeps it.
    picture.InitAlpha();
  }
  canvas.Image(wxBitmap(picture), wxRect(x, y, width, height));
}

void LegendOverlay::Render(kit::Canvas& canvas) {
  const wxSize c = GetClientSize();
  canvas.FillRect(wxRect(c), wxColour(190, 190, 190));
  // The white area is inset by 2 on each side, which leaves the grey fill showing as a border.
  canvas.FillRect(wxRect(2, 2, c.x - 4, c.y - 4), *wxWHITE);
  const int a = 95;
  DrawBitmap(canvas, 12, 12, a, kPicture);
  // The font follows the area, not the height: 16 at 300 by 138, but 4 at 150 by 69, a quarter of
  // the area.
  const int font = c.y * c.x * 16 / (kWidth * kHeight);
  DrawTextBlock(canvas, font, a + 22, 12, 0, kit::LoadResourceString(kText), 15);
}

bool LegendButton::Create(wxWindow* parent, wxWindowID id) {
  if (!DrawingWndBase::Create(parent, id, wxDefaultPosition, wxSize(kWidth, kHeight))) return false;
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { OnHover(); });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { OnLeave(); });
  return true;
}

void LegendButton::Render(kit::Canvas& canvas) {
  canvas.FillRect(wxRect(GetClientSize()), colorref_to_colour(get_theme_color(19)));
  DrawTransparentBitmap(canvas, 0, 0, kWidth, hovering_ ? kHoverPicture : kPicture);
}

void LegendButton::OnHover() {
  hovering_ = true;
  Refresh(true);
  // Refresh only marks the button for painting; Update paints it at once, before the overlay is
  // shown.
  Update();
  // The overlay may be null. The button does not delete it, so it has to stay alive while pointer
  // events can still arrive.
  if (overlay_) {
    overlay_->Show();
    overlay_->Raise();
  }
}

void LegendButton::OnLeave() {
  hovering_ = false;
  Refresh(true);
  Update();
  if (overlay_) overlay_->Hide();
}

// Call it after SetMarket, which leaves the thresholds as they were.
void MarketInsights::UpdateThresholds() { thresholds_ = insights::thresholds_for_market(market_); }

bool MarketInsights::SetSentiment(int big_players, int retail) {
  const bool changed = big_players != big_ || retail != retail_;
  big_ = big_players;
  retail_ = retail;
  return changed;
}

void MarketInsights::Render(kit::Canvas& canvas) {
  const wxSize c = GetClientSize();
  canvas.FillRect(wxRect(c), colorref_to_colour(get_theme_color(19)));
  const insights::InsightMetrics m = insights::metrics_for_size(c.x, c.y);
  const int f16 = m.body, f20 = m.title, f13 = m.note, icon = m.icon;
  const int x = icon + 5;
  int y = f20 + 5;
  DrawTransparentBitmap(canvas, 0, y, icon, kBigPlayerPicture);
  y += DrawTextBlock(canvas, f20, x, y, kTitleColor, "*Big players", 5) + f16;
  // The full text goes down in black and the headline is then painted over it from the same spot.
  // That lines up only while the headline is the opening of the text, with the same font and
  // margin. Only the full text's height counts.
  int h = DrawTextBlock(canvas, f16, x, y, 0, insights::sentiment_text(big_), 5);
  DrawTextBlock(canvas, f16, x, y, kHeadlineColor, insights::sentiment_headline(big_), 5);
  int g = DrawTextBlock(canvas, f16, x, y + h + f16, 0, insights::big_player_text(market_, thresholds_), 5);
  // Text, gap, ranges, gap: with y 60, h 32, g 48 and f16 16 the second section starts at 172.
  const int y1 = y + h + f16 + g + f16;
  const int r = DrawTextBlock(canvas, f20, x, y1, kTitleColor, "*Retail investors", 5);
  DrawTransparentBitmap(canvas, 0, y1, icon, kRetailPicture);
  const int y2 = y1 + r + f16;
  h = DrawTextBlock(canvas, f16, x, y2, 0, insights::sentiment_text(retail_), 5);
  DrawTextBlock(canvas, f16, x, y2, kHeadlineColor, insights::sentiment_headline(retail_), 5);
  g = DrawTextBlock(canvas, f16, x, y2 + h + f16, 0, insights::retail_text(market_, thresholds_), 5);
  // The note starts at 10 rather than x, as no icon stands beside it.
  DrawTextBlock(canvas, f13, 10, y2 + h + f16 + g + f16, 0, insights::kDisclaimer, 5);
}

}  // namespace widget
