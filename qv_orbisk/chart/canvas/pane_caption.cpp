/*
 * Paints a chart pane in two passes: Draw puts down the close box, axes, outputs and value boxes,
 * and DrawOverlay adds what follows the mouse and the selection. The overlay first settles which
 * bar the crosshair is on; that bar then drives the caption and the marks on the outputs. Caption
 * text is made in two steps without painting, first entries with colours and gaps, then positions
 * with optional wrapping, so measuring comes in as a function. The overlay also refills the pane's
 * list of caption items on each call.
 */
#include "qv_orbisk/chart/canvas/pane_caption.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <wx/graphics.h>

#include "kit/wx/canvas.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/chart/canvas/pane_draw.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/formula/builtin_attributes.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_formula.h"

namespace {

// The two stock styles whose caption shows a single value; a price series in any other style lists
// open, high, low and close.
constexpr int kStockCloseLine = 1;
constexpr int kStockMountain = 3;
// Mode 0 leaves the value out of the caption and mode 2 labels it with the instrument name; other
// modes use the output's name.
constexpr int kValueLabelNone = 0;
constexpr int kValueLabelSymbol = 2;
// The colour both crosshair boxes are filled with.
constexpr std::uint32_t kCursorBoxColor = 0xFFFFFF00;

bool is_price_series(const FormulaData& o) { return o.drawKind == kDrawStock; }

// A bar outside the series gives the last value: for 1, 2, 3 both bar -1 and bar 7 yield 3. The
// caption therefore shows the latest value while there is no crosshair bar. An empty series gives
// NaN, which is later printed as nothing.
double value_at(const std::vector<double>& values, int bar) {
  if (values.empty()) return std::nan("");
  if (bar >= 0 && bar < static_cast<int>(values.size())) return values[static_cast<std::size_t>(bar)];
  return values.back();
}

// The strict counterpart of value_at: a missing series or a bar outside it gives NaN and never a
// neighbouring value.
double at(const std::vector<double>* series, int bar) {
  return series && bar >= 0 && bar < static_cast<int>(series->size())
             ? (*series)[static_cast<std::size_t>(bar)]
             : std::nan("");
}

const std::vector<double>* attribute_series(const FormulaData& o, int key) {
  const auto it = o.attributeSeries.find(key);
  return it == o.attributeSeries.end() ? nullptr : &it->second;
}

std::string label_text(const FormulaData& o) {
  const auto it = o.attributeObjects.find(attribute_object::kInstrumentName);
  if (it == o.attributeObjects.end()) return {};
  // The pointer form of any_cast yields null for another stored type instead of throwing, so such
  // an entry counts as having no label.
  if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
  return {};
}

// " [O:.. H:.. L:.. C:.. Chg:.. %Chg:..]" of the bar (the last complete bar
// when it lies outside the series); empty without all four prices.
std::string price_entry(const FormulaData& o, int bar, const std::string& format) {
  const std::vector<double>& closes = o.values;
  const auto* opens = attribute_series(o, FormulaData::kOpenSeries);
  const auto* highs = attribute_series(o, FormulaData::kHighSeries);
  const auto* lows = attribute_series(o, FormulaData::kLowSeries);
  if (!opens || !highs || !lows) return {};
  // The shortest of the four series sets the limit, so the bar chosen exists in all of them. With
  // 5 complete bars, bar 9 becomes bar 4. If one series is empty, the bar becomes -1, its prices
  // read as NaN and the entry is empty.
  const int n = static_cast<int>(
      std::min({closes.size(), opens->size(), highs->size(), lows->size()}));
  const int b = bar >= 0 && bar < n ? bar : n - 1;
  const double open = at(opens, b), high = at(highs, b), low = at(lows, b), close = at(&closes, b);
  if (std::isnan(open) || std::isnan(high) || std::isnan(low) || std::isnan(close)) return {};
  std::string text = " [O:" + format_price(format, open) + " H:" + format_price(format, high) +
                     " L:" + format_price(format, low) + " C:" + format_price(format, close) +
                     " Chg:";
  std::string percentText;
  // The first bar has no previous close, so both change fields keep their labels but stay blank.
  if (b >= 1) {
    const double previous = at(&closes, b - 1);
    const double change = close - previous;
    // From 10 to 12 the change is 2 and the percentage 20.00. A previous close of 0 is reported as
    // 0 percent to avoid the division.
    const double percent = previous == 0 ? 0 : change / previous * 100;
    text += format_price(format, change);
    percentText = format_price("%.2f", percent);
  }
  return text + " %Chg:" + percentText + "]";
}

wxPoint px(float x, float y) { return to_pixel(PointF{x, y}); }

// Takes 20 off red, green and blue, stopping at 0 so that no channel borrows from the next, and
// keeps the alpha: 0xFF0A64FF becomes 0xFF0050EB.
ArgbColor darker_by_20(ArgbColor c) {
  auto channel = [&](int shift) {
    const int v = static_cast<int>((c >> shift) & 0xFF) - 20;
    return static_cast<ArgbColor>(std::max(v, 0)) << shift;
  };
  return (c & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

float pen_width(const FormulaData& o, const ChartTheme& theme) {
  return o.visualAttribute.widthIsDefault ? theme.LineWidth : o.visualAttribute.width;
}

}  // namespace

std::string market_price_format(int market) { return market == qv::MD ? "%.4f" : "%.3f"; }

// The format must take exactly one double, as market_price_format's do. NaN gives an empty text,
// and a result beyond 63 characters is cut.
std::string format_price(const std::string& format, double value) {
  if (std::isnan(value)) return {};
  char text[64];
  std::snprintf(text, sizeof text, format.c_str(), value);
  return text;
}

std::vector<CaptionEntry> caption_entries(const FormulaPanel& pane, int bar, int market,
                                          std::deque<CaptionItem>* items) {
  const ChartTheme& theme = *pane.GetTheme();
  const FormulaAxisX& axis = pane.AxisX();
  const std::string timeText = format_axis_time_label(axis.GetTime(bar), axis.GetDataCycle(), true);
  std::ostringstream cycle;
  cycle << axis.GetDataCycle();
  const std::string cycleText = " [" + cycle.str() + "]";
  const std::string format = market_price_format(market);

  std::vector<CaptionEntry> entries;
  // Remembers the formula last given a heading, so several outputs of one formula in a row share
  // it. The main formula and "Compare" get no heading.
  std::shared_ptr<Formula> lastLabelled;
  for (const auto& out : pane.GetOutputs()) {
    const FormulaData& o = *out;
    const VisualAttribute& va = o.visualAttribute;
    if (!va.visible) continue;
    const ArgbColor color = va.color.argb;
    const std::shared_ptr<Formula> formula = pane.GetFormulaOf(out);
    // Recorded before the theme's hide switches are looked at, so a visible output has its item
    // even when its text is suppressed.
    if (items) items->push_back({formula, out, bar, color, timeText});
    bool labelled = false;
    if (formula && formula != lastLabelled && formula->GetName() != FormulaPanel::kMainFormulaName &&
        formula->GetName() != "Compare") {
      lastLabelled = formula;
      if (!theme.HideLabel) {
        entries.push_back({formula->GetDescription(), color, true, 2});
        labelled = true;
      }
    }
    const bool price = is_price_series(o);
    std::string entry;
    if (va.valueMode == kValueLabelSymbol)
      entry = label_text(o);
    else if (va.valueMode != kValueLabelNone)
      entry = o.name;
    // A price series always gets the data cycle added and keeps its text under HideLabel; other
    // outputs lose their name there and show the bare value.
    if (price)
      entry += cycleText;
    else if (theme.HideLabel)
      entry.clear();
    if (va.valueMode != kValueLabelNone) {
      if (!price || va.stockStyle == kStockMountain || va.stockStyle == kStockCloseLine) {
        // Leaving here drops the output's name along with its value; an empty entry with a gap of
        // 5 stands in its place.
        if (!price && theme.HideValue) {
          entries.push_back({"", color, false, 5});
          continue;
        }
        const std::string value = format_price(format, value_at(o.values, bar));
        // An output named MA with value 12.5 reads "MA : 12.500"; without a name the separator is
        // left out as well.
        if (!entry.empty()) entry += " : ";
        entry += value;
      } else {
        entry += price_entry(o, bar, format);
      }
    }
    // When the entry is empty or names are hidden, a heading just added is still followed by a
    // gap, so the next text does not run into it.
    if (!entry.empty() && !theme.HideName)
      entries.push_back({entry, color, false, 7});
    else if (labelled)
      entries.push_back({"", color, false, 5});
  }
  return entries;
}

// The first line starts at the caption's corner, wrapped lines at the plot's left edge. The
// returned texts are in drawing order, and empty entries leave no text but still move the position
// on.
std::vector<PlacedCaptionText> place_caption_texts(
    const std::vector<CaptionEntry>& entries, const RectF& caption, const RectF& plot, bool wrap,
    const std::function<SizeF(const std::string&)>& measure) {
  std::vector<PlacedCaptionText> placed;
  float x = caption.X, y = caption.Y;
  auto place = [&](std::string text, ArgbColor color) {
    SizeF size = measure(text);
    // With the plot ending at 100, a text 30 wide at x 80 would reach 110 and moves to the next
    // line. The test against plot.X keeps a word wider than the whole plot where it is, since
    // another line would give it no more room.
    if (wrap && x + size.Width > plot.GetRight() && x != plot.X) {
      x = plot.X;
      y += size.Height;
      // A word's blank has nothing before it at a line's start.
      if (const std::size_t word = text.find_first_not_of(' '); word != 0 && word != std::string::npos) {
        text.erase(0, word);
        size.Width = measure(text).Width;
      }
    }
    placed.push_back({text, {x, y}, size.Width, color});
    x += size.Width;
  };
  for (const CaptionEntry& e : entries) {
    if (!e.text.empty()) {
      const float whole = measure(e.text).Width;
      // An entry that fits the plot's width is kept together and moves to the next line whole;
      // longer ones are split.
      if (!wrap || whole <= plot.GetRight() - plot.X) {
        place(e.text, e.color);
      } else {
        // Word by word, each word with the blank before it.
        for (std::size_t start = 0; start < e.text.size();) {
          // Skips the blanks at the start before looking for the next one, so "MA : 12" splits
          // into "MA", " :" and " 12". Blanks at the very end form a last piece, and the loop
          // always moves on.
          std::size_t end = e.text.find(' ', e.text.find_first_not_of(' ', start));
          if (end == std::string::npos) end = e.text.size();
          place(e.text.substr(start, end - start), e.color);
          start = end;
        }
      }
    }
    x += e.gapAfter;
  }
  return placed;
}

void FormulaPanel::Draw(PanePainter& painter) {
  DrawCloseBox(painter);
  const RectF& plot = GetPlotRect();
  // The boxes are placed first because the axis takes them as input, and painted last so that the
  // outputs cannot cover them.
  const std::vector<FormulaAxisY::PlacedBox> boxes = PlaceValueMarkers(painter);
  AxisX().Draw(painter, plot);
  AxisY().Draw(painter, plot, boxes);
  draw_pane_outputs(painter, *this);
  AxisY().DrawPlacedBoxes(painter, boxes);
}

void FormulaPanel::DrawOverlay(PanePainter& painter, PointF mouse, PointF snapped, int market) {
  // The mouse position is used when both snapped coordinates are NaN. If just X is NaN, the
  // comparisons below fail and no bar is found; if just Y is, the vertical line remains without
  // the horizontal one.
  const PointF point = std::isnan(snapped.X) && std::isnan(snapped.Y) ? mouse : snapped;
  const ChartTheme& theme = *GetTheme();
  kit::Canvas& canvas = painter.Canvas();
  const RectF& plot = GetPlotRect();

  // The crosshair and its axis boxes, which lie outside the plot.
  int bar = -1;
  const bool inside = point.Y > plot.Y && point.Y < plot.GetBottom();
  if (point.X >= plot.X && point.X <= plot.GetRight()) {
    const int first = GetFirstBar();
    // Keeps the bar within those shown: first 10 with 5 shown allows 10 to 14. The inner max keeps
    // the upper limit from falling below the lower one when no bar is shown, as clamp requires.
    bar = std::clamp(XToIndex(point.X), first, std::max(first, first + GetBarShown() - 1));
    const float cx = IndexToX(bar);
    canvas.SetPen(argb_to_colour(theme.CrosshairColor), 1, wxPENSTYLE_DOT);
    // The style is a set of bits: 1 for the vertical line, 2 for the horizontal one, 3 for both.
    if (theme.CrosshairStyle & 1) canvas.Line(px(cx, plot.Y + 1), px(cx, plot.GetBottom() - 1));
    if (inside && (theme.CrosshairStyle & 2))
      canvas.Line(px(plot.X - 1, point.Y), px(plot.GetRight() + 1, point.Y));
    if (GetTimeLabels()) AxisX().DrawCursorLabel(painter, bar, kCursorBoxColor);
    if (inside) AxisY().DrawCursorLabel(painter, AxisY().YToValue(point.Y), kCursorBoxColor);
  }

  // Set after the crosshair, because the axis boxes would be cut off by it. What follows stays
  // within the plot until the reset at the end.
  canvas.Clip(to_pixel(plot));
  // The caption line, wrapped within the plot when the theme asks for it.
  captionItems_.clear();
  const RectF& caption = GetCaptionRect();
  for (const PlacedCaptionText& text :
       place_caption_texts(caption_entries(*this, bar, market, &captionItems_), caption, plot,
                           theme.TrucLableValue != 0,
                           [&painter](const std::string& t) { return painter.MeasureText(t); }))
    painter.DrawText(text.text, text.at, text.color);

  // Marks on the outputs at the crosshair bar, pointing at the value axis.
  if (bar >= 0) {
    const float cx = IndexToX(bar);
    for (const auto& out : GetDrawnOutputs()) {
      const FormulaData& o = *out;
      if (!o.visualAttribute.visible || o.visualAttribute.valueMode == kValueLabelNone) continue;
      // Unlike the caption, which falls back to the last value, a series that ends before the bar
      // gets no mark.
      if (bar >= static_cast<int>(o.values.size())) continue;
      const double v = o.values[static_cast<std::size_t>(bar)];
      if (std::isnan(v)) continue;
      const float vy = AxisY().ValueToY(v);
      const float width = pen_width(o, theme);
      const wxColour colour = argb_to_colour(o.visualAttribute.color.argb);
      canvas.SetPen(colour, to_pixel(width));
      canvas.SetNoBrush();
      wxGraphicsPath circle = canvas.Context().CreatePath();
      // The radius is at least 3 and grows with thick lines, so a width of 10 gives 5.
      circle.AddCircle(cx, vy, std::max(3.0f, width / 2));
      canvas.Context().StrokePath(circle);
      const float p = plot.GetRight();
      canvas.SetNoPen();
      canvas.SetBrush(colour);
      // A triangle 5 pixels deep whose tip touches the plot's right edge at the value's height.
      canvas.Polygon({px(p, vy), px(p - 5, vy + 5), px(p - 5, vy - 5)});
    }
  }

  // The selected output's marks, one at least 20 pixels after another.
  if (selected_ && selected_->visualAttribute.visible) {
    const FormulaData& s = *selected_;
    const float size = s.visualAttribute.width + 5;
    canvas.SetPen(argb_to_colour(s.visualAttribute.color.argb), to_pixel(pen_width(s, theme)));
    canvas.SetNoBrush();
    float last = 0;
    bool any = false;
    for (const PointF& p : SeriesToPoints(s.values, GetFirstBar(), GetBarShown(), false)) {
      // With points at 30, 45 and 55, marks go to 30 and 55, since 45 is just 15 further on. The
      // first point is measured from 0.
      if (p.X - (any ? last : 0) <= 20) continue;
      canvas.Rectangle(to_pixel(RectF{p.X - size / 2, p.Y - size / 2, size, size}));
      last = p.X;
      any = true;
    }
  }

  if (selectedCount_ > 0) {
    const float left = IndexToX(selectedFirst_);
    // The right edge is the position of the bar after the selection: first 2 with count 4 fills
    // from bar 2 to bar 6.
    const float right = IndexToX(selectedFirst_ + selectedCount_);
    canvas.FillRect(to_pixel(RectF{left, plot.Y, right - left, plot.Height}),
                    argb_to_colour(theme.SelectionColor));
  }

  // The output under the mouse, drawn again emphasised.
  if (highlighted_ && highlighted_->visualAttribute.visible &&
      !highlighted_->IsEmptyRange(static_cast<std::size_t>(std::max(GetFirstBar(), 0)),
                                  static_cast<std::size_t>(std::max(GetBarShown(), 0)))) {
    // Negative bar numbers are raised to 0 in the test above, since as unsigned numbers they would
    // turn into huge positions. Lines are redrawn 2 wider and filled regions in a darker colour;
    // other kinds get no emphasis.
    const FormulaData& h = *highlighted_;
    if (h.drawKind == kDrawLine) {
      std::vector<wxPoint> line;
      for (const PointF& p : SeriesToPoints(h.values, GetFirstBar(), GetBarShown(), false))
        line.push_back(to_pixel(p));
      canvas.SetPen(argb_to_colour(h.visualAttribute.color.argb),
                    to_pixel(pen_width(h, theme) + 2));
      canvas.Polyline(line);
    } else if (h.drawKind == kDrawFillRgn) {
      canvas.SetNoPen();
      for (const RegionPolygon& polygon : RegionOf(h)) {
        std::vector<wxPoint> points;
        for (const PointF& p : polygon.points) points.push_back(to_pixel(p));
        canvas.SetBrush(argb_to_colour(darker_by_20(polygon.color)));
        canvas.Polygon(points, kit::Canvas::Fill::Alternate);  // as the region is drawn
      }
    }
  }
  // Lifts the clip so that later painting on the same canvas is not confined to this plot.
  canvas.ResetClip();
}

void FormulaPanel::DrawCloseBox(PanePainter& painter) const {
  const RectF& pane = GetRect();
  // Needs a pane more than three boxes wide and high, so that the box does not crowd a small one.
  if (!closeable_ || pane.Width <= 3 * kCloseBoxSize || pane.Height <= 3 * kCloseBoxSize) return;
  kit::Canvas& canvas = painter.Canvas();
  HighSpeedDrawing highSpeed(canvas);
  const ChartTheme& theme = *GetTheme();
  const float left = pane.GetRight() - kCloseBoxSize - 1, top = pane.Y;
  const float right = left + kCloseBoxSize, bottom = top + kCloseBoxSize;
  // Swaps the colour's alpha for 0x80, about half transparent, whatever the theme gave: 0xFF102030
  // becomes 0x80102030.
  canvas.SetPen(argb_to_colour((theme.LabelColor & 0x00FFFFFFu) | 0x80000000u));
  canvas.Line(px(left, bottom), px(right, top));
  canvas.Line(px(left, top), px(right, bottom));
  canvas.SetPen(argb_to_colour((theme.AxisColor & 0x00FFFFFFu) | 0x80000000u));
  canvas.SetNoBrush();
  canvas.Rectangle(to_pixel(RectF{left, top, kCloseBoxSize, kCloseBoxSize}));
}

std::vector<FormulaAxisY::PlacedBox> FormulaPanel::PlaceValueMarkers(PanePainter& painter) const {
  const ChartTheme& theme = *GetTheme();
  const int end = GetFirstBar() + GetBarShown();
  // Without a bar up to the end of the view there is nothing to mark, and marker mode 2 turns the
  // boxes off.
  if (end < 1 || theme.ValueMarkerMode == 2) return {};
  // Kept between calls to reuse its memory, one per thread, so it must be cleared first or boxes
  // from another pane would turn up here.
  thread_local std::vector<FormulaAxisY::ValueBox> boxes;
  boxes.clear();
  for (const auto& out : GetDrawnOutputs()) {
    const FormulaData& o = *out;
    const int mode = o.visualAttribute.valueMode;
    if (!o.visualAttribute.visible || (mode != 1 && mode != 2)) continue;
    double v;
    // Mode 0 marks the output's last value even when it is scrolled out of view. Otherwise the
    // last shown bar counts: first 10 with 5 shown reads bar 14. A series too short for that bar
    // gives NaN and gets no box.
    if (theme.ValueMarkerMode == 0)
      v = o.LastValue();
    else
      v = GetBarShown() == 0 ? std::nan("") : at(&static_cast<const std::vector<double>&>(o.values), end - 1);
    if (!std::isnan(v)) boxes.push_back({v, o.visualAttribute.color.argb});
  }
  return AxisY().PlaceValueBoxes(painter, boxes);
}
