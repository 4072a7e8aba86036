/*
 * Draws a line from a bar to a text block that lists that bar's time, prices and volume. Point 0
 * is the anchor and snaps to the bar's low; point 1 is free and holds the text. Moving the anchor
 * raises TextDirty, and the next Draw with a provider composes Text again. Draw also records
 * LabelBox, which HitTest uses, so the text can be clicked only where it was last drawn.
 */
#include "qv_orbisk/chart/drawing/data_label_object.h"

#include <algorithm>
#include <cstdio>

#include "kit/prop_exchange.h"
#include "qv_orbisk/chart/drawing/bar_figure.h"
#include "qv_orbisk/chart/drawing/drawing_registry.h"
#include "qv_orbisk/chart/drawing/level_list.h"

namespace {

constexpr const char* kShowValue = "Show Value";
constexpr const char* kStartArrow = "Start Arrow";
constexpr const char* kEndArrow = "End Arrow";
constexpr int kDash = 1;

[[maybe_unused]] const int kDataLabelRegistered = register_drawing_object_type(
    "DataLabel", [] { return std::make_shared<DataLabelObject>(); }, "Data Label");

// 70 becomes "70.000"; a number too long for the buffer is cut off, not written past its end.
std::string three_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

DataLabelObject::DataLabelObject() : DrawingObjectBase(2) {
  LineColor = kDefaultLineColor;
  LineWidth = 1.0f;
}

// Only the three switches are added to the base settings. Text and LabelBox are not saved, because
// Draw produces them.
void DataLabelObject::DoPropExchange(kit::PropExchange& px, int mode) {
  DrawingObjectBase::DoPropExchange(px, mode);
  exchange_switch(px, "ShowValue", ShowValue, true);
  px.Exchange("StartArrow", StartArrow, false);
  px.Exchange("EndArrow", EndArrow, false);
}

// Any non-zero number turns a switch on. TextDirty is left alone because no switch changes what
// the text says.
void DataLabelObject::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kShowValue) {
    ShowValue = property_as_int(value) != 0;
  } else if (name == kStartArrow) {
    StartArrow = property_as_int(value) != 0;
  } else if (name == kEndArrow) {
    EndArrow = property_as_int(value) != 0;
  } else {
    DrawingObjectBase::SetProperty(name, value);
  }
}

PropertyValue DataLabelObject::GetProperty(const std::string& name) const {
  if (name == kShowValue) return ShowValue;
  // Returned as an int, so that it compares equal to the int a caller passed to SetProperty.
  if (name == kStartArrow) return StartArrow ? 1 : 0;
  if (name == kEndArrow) return EndArrow ? 1 : 0;
  return DrawingObjectBase::GetProperty(name);
}

std::vector<PropertyItem> DataLabelObject::GetProperties() const {
  std::vector<PropertyItem> items = DrawingObjectBase::GetProperties();
  items.push_back({kShowValue, ShowValue, BoolKind});
  items.push_back({kStartArrow, StartArrow ? 1 : 0, BoolKind});
  items.push_back({kEndArrow, EndArrow ? 1 : 0, BoolKind});
  return items;
}

// The bar is checked for being negative before the cast to an unsigned index. Without a provider,
// or beyond the last bar, the point stays exactly where it was clicked.
ValuePoint DataLabelObject::SnapToBarLow(float x, float y, const DataProviderPtr& provider) const {
  const int bar = ScreenXToBar(x);
  if (provider && bar >= 0) {
    std::vector<double> lowCopy;
    const auto& lows = read_bar_series(*provider, DataProvider::kLow, lowCopy);
    if (static_cast<std::size_t>(bar) < lows.size()) {
      return below_bar_low(*this, bar, lows[static_cast<std::size_t>(bar)]);
    }
  }
  return ScreenToData(x, y);
}

// An index out of range changes nothing but still returns true.
bool DataLabelObject::MovePoint(int index, float x, float y, bool,
                                const DataProviderPtr& provider) {
  if (index < 0 || index >= GetPointCount()) return true;
  const ValuePoint placed = index == 0 ? SnapToBarLow(x, y, provider) : ScreenToData(x, y);
  // The first click also fills the point that is still unset, so both ends coincide and Draw shows
  // nothing until point 1 is moved away.
  for (std::size_t i = 0; i < ValuePoints.size(); ++i) {
    if (static_cast<int>(i) == index || ValuePoints[i] == kUnsetValuePoint) ValuePoints[i] = placed;
  }
  TextDirty = true;
  return true;
}

// The anchor moves only when dx carries it onto another bar, and then snaps to that bar's low, so
// dy does not affect it. Past the end of the data it keeps its old height.
void DataLabelObject::MoveBy(float dx, float dy, const DataProviderPtr& provider) {
  const PointF anchor = DataToScreen(ValuePoints[0]);
  if (finite_point(anchor)) {
    const int to = ScreenXToBar(anchor.X + dx);
    if (to >= 0 && to != ScreenXToBar(anchor.X)) {
      ValuePoints[0] = SnapToBarLow(BarToScreenX(to), anchor.Y, provider);
      TextDirty = true;
    }
  }
  // The text end follows the full dx and dy, so it can move while the anchor stays on its bar.
  for (std::size_t i = 1; i < ValuePoints.size(); ++i) {
    const PointF screen = DataToScreen(ValuePoints[i]);
    ValuePoints[i] = ScreenToData(screen.X + dx, screen.Y + dy);
  }
}

bool DataLabelObject::HitTest(float x, float y, bool) const {
  const PointF p0 = DataToScreen(ValuePoints[0]);
  const PointF p1 = DataToScreen(ValuePoints[1]);
  return hit_segment({x, y}, p0, p1, LineWidth + 2) || rect_contains(LabelBox, x, y);
}

void DataLabelObject::Draw(FigurePainter& painter, const RectF&, bool selected,
                           const DataProviderPtr& provider, int, int) {
  const PointF p0 = DataToScreen(ValuePoints[0]);
  const PointF p1 = DataToScreen(ValuePoints[1]);
  if (!finite_point(p0) || !finite_point(p1) || same_screen_point(p0, p1)) return;
  const FigurePen pen = Pen();
  painter.DrawLine(pen, p0, p1);
  if (StartArrow) draw_open_arrow_head(painter, pen, p1, p0);
  if (EndArrow) draw_open_arrow_head(painter, pen, p0, p1);

  // Cleared before the returns below, so that a label which is switched off or has no data cannot
  // be hit at its old place.
  LabelBox = {};
  if (!ShowValue) return;
  // Text is reused until a point is placed or the anchor moves to another bar. Without a provider
  // the existing Text is drawn, which lets a copy show its label at once.
  if (TextDirty && provider) {
    std::vector<double> copies[6];
    const auto& close = read_bar_series(*provider, DataProvider::kClose, copies[0]);
    const auto& open = read_bar_series(*provider, DataProvider::kOpen, copies[1]);
    const auto& high = read_bar_series(*provider, DataProvider::kHigh, copies[2]);
    const auto& low = read_bar_series(*provider, DataProvider::kLow, copies[3]);
    const auto& volume = read_bar_series(*provider, DataProvider::kVolume, copies[4]);
    const auto& times = read_bar_series(*provider, DataProvider::kBarTime, copies[5]);
    const int bar = ScreenXToBar(p0.X);
    // Every series must reach the bar, so that a short one reads nothing
    // beyond its end.
    const std::size_t count =
        std::min({close.size(), open.size(), high.size(), low.size(), volume.size(), times.size()});
    // Leaves only the line on the pane. TextDirty stays raised, so the label appears at a later
    // draw once the data reaches this bar.
    if (bar < 0 || static_cast<std::size_t>(bar) >= count) return;
    const auto b = static_cast<std::size_t>(bar);
    // Six lines parted by "\r\n", the break at which the text block helpers split; the last line
    // has none.
    Text = painter.BarTimeLabel(times[b], provider->GetDataCycle()) + "\r\n" +
           "Open: " + three_decimals(open[b]) + "\r\n" + "High: " + three_decimals(high[b]) +
           "\r\n" + "Low: " + three_decimals(low[b]) + "\r\n" + "Close: " +
           three_decimals(close[b]) + "\r\n" + "Vol: " + three_decimals(volume[b]);
    TextDirty = false;
  }
  if (Text.empty() || !GetFont()) return;

  const SizeF size = measure_text_block(painter, Text, GetFont());
  // The text extends away from the line. With the anchor at x 100 and point 1 at 150 it starts at
  // 150; with the anchor at 200 and a text 60 wide it starts at 90 and ends at 150.
  const float labelX = p1.X > p0.X ? p1.X : p1.X - size.Width;
  // An alpha of 0x80 draws the text at about half the opacity of a solid colour.
  draw_text_block(painter, Text, {labelX, p1.Y}, with_alpha(LineColor, 0x80), GetFont());
  LabelBox = {labelX, p1.Y, size.Width, size.Height};
  if (selected) painter.DrawRect({LineColor, LineWidth, kDash}, LabelBox);
}

std::unique_ptr<DrawingObjectBase> DataLabelObject::Clone() const {
  return std::make_unique<DataLabelObject>(*this);
}

// Text, its dirty flag and the box are copied together, so the copy draws and hit-tests like the
// source before it has read any data.
void DataLabelObject::CopyFrom(const DrawingObjectBase& other) {
  const auto* label = dynamic_cast<const DataLabelObject*>(&other);
  if (!label) return;
  CopyBaseFrom(*label);
  ShowValue = label->ShowValue;
  StartArrow = label->StartArrow;
  EndArrow = label->EndArrow;
  TextDirty = label->TextDirty;
  Text = label->Text;
  LabelBox = label->LabelBox;
}
