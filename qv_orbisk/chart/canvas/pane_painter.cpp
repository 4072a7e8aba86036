#include "qv_orbisk/chart/canvas/pane_painter.h"

#include <wx/font.h>

#include <cmath>

#include "kit/wx/canvas.h"

wxColour argb_to_colour(ArgbColor argb) {
  return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

ArgbColor box_frame_color(ArgbColor fill) {
  auto channel = [fill](int shift) {
    const int value = static_cast<int>((fill >> shift) & 0xFF) - 50;
    return static_cast<ArgbColor>(value < 0 ? 0 : value);
  };
  return 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
}

wxRect to_pixel(const RectF& r) {
  const int left = to_pixel(r.X), top = to_pixel(r.Y);
  return {left, top, to_pixel(r.GetRight()) - left, to_pixel(r.GetBottom()) - top};
}

PanePainter::PanePainter(kit::Canvas& canvas, std::shared_ptr<ChartTheme> theme)
    : canvas_(canvas), theme_(theme ? std::move(theme) : std::make_shared<ChartTheme>()) {}

void PanePainter::UseFont(FontStyle style, ArgbColor color) {
  canvas_.SetFont(*theme_->GetFont(style), argb_to_colour(color));
}

SizeF PanePainter::MeasureText(const std::string& text, FontStyle style) {
  UseFont(style, theme_->LabelColor);
  const wxSize size = canvas_.TextExtent(text);
  return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

void PanePainter::DrawText(const std::string& text, PointF topLeft, ArgbColor color,
                           FontStyle style) {
  UseFont(style, color);
  canvas_.Text(text, to_pixel(topLeft.X), to_pixel(topLeft.Y));
}

void PanePainter::DrawLabelBox(const RectF& box, ArgbColor fill) {
  const wxRect pixels = to_pixel(box);
  canvas_.FillRect(pixels, argb_to_colour(fill));
  canvas_.SetPen(argb_to_colour(box_frame_color(fill)));
  canvas_.SetNoBrush();
  canvas_.Rectangle(pixels);
}

HighSpeedDrawing::HighSpeedDrawing(kit::Canvas& canvas)
    : canvas_(canvas), previous_(canvas.Context().GetAntialiasMode()) {
  canvas_.SetAntialias(false);
}

HighSpeedDrawing::~HighSpeedDrawing() {
  canvas_.Context().SetAntialiasMode(static_cast<wxAntialiasMode>(previous_));
}
