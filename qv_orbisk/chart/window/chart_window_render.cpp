// How the chart window paints: the chart layers into the back buffer, the
// overlay (figures, crosshair, pattern hover) on a copy of it, and the
// pictures with their caption strip for the clipboard, files and printing.
#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "kit/wx/canvas.h"
#include "kit/wx/image_file.h"
#include "qv_orbisk/chart/canvas/figure_painter_kit.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/window/chart_window.h"
#include "qv_orbisk/common/ui/auto_font.h"
#include "qv_orbisk/session/appearance_manager.h"
#include "backend/lib_qv_protocol/base/market.h"

namespace {

// Text of blanks gives an empty string, which RenderImage takes as no water mark. Past the early
// return there is a character that is not blank, so the second search cannot fail. For "  QUORVEX
// " first is 2 and last is 8, and the 7 characters between them are kept.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The first `count` characters of UTF-8 text, never half a character.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t i = 0, characters = 0;
  while (i < text.size() && characters < count) {
    // The lead byte is stepped over first, then the continuation bytes, whose top two bits are 10.
    // A two-byte letter followed by "a", cut to one character, therefore stops at i = 2 and not in
    // the middle of the letter.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++characters;
  }
  return text.substr(0, i);
}

}  // namespace

void ChartWindow::DrawChart() {
  EnsureBackBuffer();
  if (!backBuffer_) return;
  // Both kept pictures were made from the back buffer that is about to be redrawn. If they stayed,
  // the next RepaintNow would put the old chart back on the screen.
  backImage_.reset();
  figureLayer_.reset();
  backBuffer_->Draw([&](kit::Canvas& canvas) {
    const wxSize size = backBuffer_->Size();
    canvas.FillRect({0, 0, size.x, size.y}, argb_to_colour(theme_->BackgroundColor));
    PanePainter painter(canvas, theme_);
    PanePtr main;
    for (const PanePtr& pane : panes_) {
      const PaneLayout* layout = GetPaneLayout(pane);
      // A pane without a layout has no place on the canvas, so it gets neither its drawing nor a
      // separator, and it cannot become the price pane below.
      if (!layout) continue;
      pane->Draw(painter);
      // The separator along the top edge of the next pane.
      HighSpeedDrawing crisp(canvas);
      canvas.SetPen(argb_to_colour(theme_->SeparatorColor), 1);
      const int y = to_pixel(layout->rect.Y + layout->rect.Height + kPaneGap);
      canvas.Line({to_pixel(layout->rect.X), y}, {to_pixel(layout->rect.X + layout->rect.Width), y});
      if (!main && pane->GetName() == "Main") main = pane;
    }
    // Marks and markers belong to the price pane only.
    if (main) {
      // These run after the loop, so the marks lie over the candles and are part of the back
      // buffer. A mouse move does not draw them again.
      if (patterns_->IsEnabled()) patterns_->DrawMarks(painter, *theme_, *main);
      if (news_->IsShown()) news_->DrawMarkers(*main, painter, *theme_);
      if (transactions_->IsShown()) transactions_->DrawMarkers(*main, painter, *theme_);
    }
  });
}

void ChartWindow::DrawOverlay(kit::Canvas& canvas) {
  DrawFigures(canvas);
  DrawCrosshairs(canvas);
}

// With both pointers null the whole set of figures is drawn. RepaintNow splits the set in two
// calls: `except` leaves the active figure out of the kept layer, and `only` draws that one figure
// on top.
void ChartWindow::DrawFigures(kit::Canvas& canvas, const DrawingObjectBase* only,
                              const DrawingObjectBase* except) {
  const ChartFontPtr font = theme_->GetFont(ChartTheme::kRegularFont);
  for (const PanePtr& pane : panes_) {
    if (!GetPaneLayout(pane)) continue;
    // Figures can reach beyond their pane, for example a line drawn past the visible prices. The
    // clip keeps them out of the axes and the neighbouring panes, and it must be lifted before the
    // next pane sets its own.
    canvas.Clip(to_pixel(pane->GetPlotRect()));
    {
      KitFigurePainter figures(canvas);
      objects_.DrawPaneObjects(pane, figures, provider_, font, only, except);
    }
    canvas.ResetClip();
  }
}

void ChartWindow::DrawCrosshairs(kit::Canvas& canvas) {
  const std::string code = provider_ ? provider_->GetText(DataProvider::kCode) : std::string();
  const int market = static_cast<int>(qv::market_of_instrument(code));
  // A last position of (0, 0) counts as no mouse at all, so the panes get the invalid point in its
  // place.
  const PointF mouse = PointsDiffer(lastMouse_, {0, 0}) ? lastMouse_ : kInvalidScreenPoint;
  PanePainter painter(canvas, theme_);
  for (const PanePtr& pane : panes_)
    if (GetPaneLayout(pane)) pane->DrawOverlay(painter, mouse, crosshair_, market);
  if (mouse_.mode == ChartMouseState::kIdle && patterns_->IsEnabled()) {
    if (const PanePtr main = FindPanel("Main", 0)) patterns_->DrawHighlight(painter, *theme_, *main);
  }
}

namespace {

// Prefers the renderer's own bitmap and falls back to the wxBitmap when there is none. Both must
// show the same picture, because callers do not learn which one was used.
void draw_picture(kit::Canvas& canvas, const wxGraphicsBitmap* picture, const wxBitmap& bitmap) {
  if (picture && !picture->IsNull())
    canvas.Context().DrawBitmap(*picture, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
  else
    canvas.Picture(bitmap, 0, 0);
}

}  // namespace

// Draws everything anew, unlike RepaintNow. DrawChart has just dropped backImage_, so the copy
// here is made from the plain bitmap. The result includes figures and crosshair but is not
// presented to the host; that is left to the caller.
wxBitmap ChartWindow::Paint() {
  DrawChart();
  if (!backBuffer_) return wxBitmap();
  overlay_->Draw([&](kit::Canvas& canvas) {
    draw_picture(canvas, backImage_.get(), backBuffer_->Bitmap());
    DrawOverlay(canvas);
  });
  return overlay_->Bitmap();
}

// Answers a mouse move without redrawing the panes: it composes from the back buffer as it stands.
// A change to the chart itself needs DrawChart first, or the old picture is shown again.
void ChartWindow::RepaintNow() {
  if (!host_) return;
  EnsureBackBuffer();
  if (!backBuffer_) return;
  // The back buffer's own picture is made at the first move after a paint:
  // a paint alone never needs it.
  if (!backImage_) {
    if (wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer())
      backImage_ = std::make_shared<wxGraphicsBitmap>(renderer->CreateBitmap(backBuffer_->Bitmap()));
  }
  // The figures that a move does not change are kept over the back buffer
  // as one picture: all of them while the mouse is idle, all but the one
  // being drawn, moved or reshaped during those actions. A move then draws
  // only that figure, the crosshair and the captions.
  const bool changing = mouse_.mode == ChartMouseState::kDrawing ||
                        mouse_.mode == ChartMouseState::kMoveObject ||
                        mouse_.mode == ChartMouseState::kMovePoint;
  // Null means that no figure is changing, and then the kept layer holds them all.
  const DrawingObjectBase* active = changing ? mouse_.object.get() : nullptr;
  // A layer built for another active figure would either lack a figure that is now at rest or show
  // the active one twice, at its old and its new place.
  if (figureLayer_ && figureLayerExcept_ != active) figureLayer_.reset();
  if (!figureLayer_) {
    if (!figureImage_ || figureImage_->Size() != backBuffer_->Size())
      figureImage_ = std::make_unique<kit::OffscreenImage>(backBuffer_->Size(), *wxWHITE);
    figureImage_->Draw([&](kit::Canvas& canvas) {
      draw_picture(canvas, backImage_.get(), backBuffer_->Bitmap());
      DrawFigures(canvas, nullptr, active);
    });
    // Without a renderer figureLayer_ stays null, so figureImage_ is drawn again at the next call
    // and serves as the source below.
    if (wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer())
      figureLayer_ = std::make_shared<wxGraphicsBitmap>(renderer->CreateBitmap(figureImage_->Bitmap()));
    figureLayerExcept_ = active;
  }
  overlay_->Draw([&](kit::Canvas& canvas) {
    draw_picture(canvas, figureLayer_.get(), figureImage_->Bitmap());
    if (active) DrawFigures(canvas, active, nullptr);
    DrawCrosshairs(canvas);
  });
  host_->Present(overlay_->Bitmap());
}

// Paints the chart afresh, adds the caption strip in a picture of its own, and scales the whole to
// the width between left and right. The height follows from the proportions; the bottom edge is
// not used, so the result may end above or below it.
void ChartWindow::RenderImage(kit::Canvas& target, int left, int top, int right, int /*bottom*/) {
  const wxBitmap chart = Paint();
  if (!chart.IsOk() || chart.GetWidth() == 0) return;
  if (theme_->LineColors.empty() || theme_->Fonts.empty()) return;
  const int w = chart.GetWidth(), h = chart.GetHeight();
  kit::OffscreenImage picture({w, h + kCaptionStrip}, argb_to_colour(theme_->BackgroundColor));
  picture.Draw([&](kit::Canvas& canvas) {
    canvas.Image(chart, 0, 0);
    const auto font = theme_->GetFont(ChartTheme::kRegularFont);
    const wxColour label = argb_to_colour(theme_->LabelColor);
    if (font) canvas.SetFont(*font, label);
    canvas.Text(kCaptionText, 2, h + 5);

    // The water mark, centred in the first pane.
    const CAppearanceManagerImpl& appearance = CAppearanceManagerImpl::instance();
    const std::string mark = first_characters(trimmed(appearance.GetWaterMarkContent()), 1024);
    if (!mark.empty() && !panes_.empty()) {
      std::string description;
      appearance.GetWaterMarkFont(description);
      CAutoFont markFont;
      const bool own = !description.empty() && markFont.FromText(description);
      const std::uint32_t rgb = appearance.GetWaterMarkColor();
      // This becomes the alpha of the colour, so a larger value makes the mark more visible: 0
      // cannot be seen and 255 is opaque. The colour itself holds red in its lowest byte, so
      // 0x0000FF is pure red.
      const auto alpha = static_cast<unsigned char>(appearance.GetWaterMarkTransparency() & 0xFF);
      const wxColour colour(static_cast<unsigned char>(rgb & 0xFF),
                            static_cast<unsigned char>((rgb >> 8) & 0xFF),
                            static_cast<unsigned char>((rgb >> 16) & 0xFF), alpha);
      if (own)
        canvas.SetFont(markFont.Font(), colour);
      else if (font)
        canvas.SetFont(*font, colour);
      // The extent depends on the font, so it is measured after the font is set. A mark 200 wide
      // in a pane 800 wide starts at 300; one wider than the pane starts at its left edge, since
      // the offset is held at 0 or more.
      const wxSize extent = canvas.TextExtent(mark);
      const PaneLayout* layout = GetPaneLayout(panes_.front());
      const RectF r = layout ? layout->rect : RectF{};
      const int x = std::max(static_cast<int>((r.Width - static_cast<float>(extent.x)) / 2), 0);
      const int y = std::max(static_cast<int>((r.Height - static_cast<float>(extent.y)) / 2), 0);
      canvas.Text(mark, to_pixel(r.X) + x, to_pixel(r.Y) + y);
    }

    // The market clock's time, ending 5 pixels from the right edge.
    const std::time_t now = serverClock_ ? static_cast<std::time_t>(serverClock_()) : std::time(nullptr);
    // gmtime_r applies no time zone: the digits shown are those of the clock's own seconds.
    // Without a server clock the stamp is UTC.
    std::tm market{};
    gmtime_r(&now, &market);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%d-%m-%y %H:%M:%S", &market);
    // The water mark may have changed font and colour. They are set back before the stamp is
    // measured, as its right alignment rests on that width.
    if (font) canvas.SetFont(*font, label);
    const wxSize extent = canvas.TextExtent(stamp);
    canvas.Text(stamp, w - extent.x - 5, h + 5);
  });
  const int width = right - left;
  if (width <= 0) return;
  // A chart of 800 by 400 with a strip of 25, drawn 2400 wide, becomes 425 / 800 * 2400 = 1275
  // high. The cast to double keeps the ratio from being cut to a whole number.
  const int height = static_cast<int>(static_cast<double>(h + kCaptionStrip) / w * width);
  if (width == w)
    target.Image(picture.Bitmap(), left, top);
  else
    target.Image(picture.Bitmap(), wxRect(left, top, width, height));
}

// A client area without width or height gives an invalid image, which SaveImage turns into its
// error text.
wxImage ChartWindow::RenderToImage() {
  if (clientWidth_ < 1 || clientHeight_ < 1) return wxImage();
  const wxSize size(clientWidth_, clientHeight_ + kCaptionStrip);
  kit::OffscreenImage image(size, argb_to_colour(theme_->BackgroundColor));
  image.Draw([&](kit::Canvas& canvas) { RenderImage(canvas, 0, 0, size.x, size.y); });
  return image.Image();
}

std::string ChartWindow::SaveImage(const std::string& fileName) {
  const wxImage image = RenderToImage();
  if (!image.IsOk()) return "the chart has no picture to save";
  return kit::SaveImageFile(image, fileName);
}
