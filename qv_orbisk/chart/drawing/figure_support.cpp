/*
 * Passes an int flag through a bool for saving, and strokes an open arrow head with two DrawLine
 * calls.
 */
#include "qv_orbisk/chart/drawing/figure_support.h"

#include <cmath>

#include "kit/prop_exchange.h"

// Afterwards the value is exactly 0 or 1, whatever non-zero number it held.
void exchange_switch(kit::PropExchange& px, std::string_view key, int& value, bool def) {
  bool on = value != 0;
  px.Exchange(key, on, def);
  value = on ? 1 : 0;
}

void draw_open_arrow_head(FigurePainter& painter, const FigurePen& pen, PointF from, PointF tip) {
  const float dx = tip.X - from.X, dy = tip.Y - from.Y;
  const float length = std::hypot(dx, dy);
  // Written this way round, the test also stops a NaN length.
  if (!(length > 0)) return;
  const float ux = dx / length, uy = dy / length;
  const float size = 8 + pen.Width;
  const PointF base{tip.X - ux * size, tip.Y - uy * size};
  const float half = size / 2;
  FigurePen solid = pen;
  solid.DashStyle = 0;
  painter.DrawLine(solid, tip, {base.X - uy * half, base.Y + ux * half});
  painter.DrawLine(solid, tip, {base.X + uy * half, base.Y - ux * half});
}
