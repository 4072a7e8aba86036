/*
 * Turns the pen, points and names of a chart figure into saved text and back, and does the point
 * work that figures share. On saving and on loading alike, DoPropExchange first writes the current
 * values as text and hands them to the exchange; after a load it parses whatever text came back.
 * Points are kept in data coordinates, so moving, handle hits and highlights first map them to the
 * screen through the translator. That pointer is never null: a placeholder stands in when a figure
 * has no pane.
 */
#include "qv_orbisk/chart/drawing/drawing_object.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "kit/prop_exchange.h"

namespace {

// The classic locale fixes the decimal point and leaves out digit grouping, so a file reads the
// same under other program locales. The default precision gives six digits: 1/3 becomes
// "0.333333".
template <typename T>
std::string stream_text(T value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

template <typename T>
T stream_read(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  T value{};
  // A failed read can leave a limit in the value, as "99999999999" does for an int, so failure
  // returns an explicit zero.
  if (!(in >> value)) return T{};
  return value;
}

const std::shared_ptr<const ScreenTranslator>& placeholder_translator() {
  // Built on first use and then shared by the figures that have no pane.
  static const std::shared_ptr<const ScreenTranslator> placeholder =
      std::make_shared<DummyScreenTranslator>();
  return placeholder;
}

// A stored width kept to what the pen and the editor can take.
float sane_width(double width) {
  // NaN is caught here because it would slip through comparisons. A width of -4 becomes 0.
  if (!std::isfinite(width) || width < 0) return 0;
  // The limit is applied before narrowing, as 1e300 does not fit a float.
  return static_cast<float>(std::min<double>(width, DrawingObjectBase::kMaxLineWidth));
}

}  // namespace

std::string stream_to_cstring(float value) { return stream_text(value); }
std::string stream_to_cstring(int value) { return stream_text(value); }
float text_to_width(const std::string& text) { return sane_width(stream_read<double>(text)); }
int stream_to_int(const std::string& text) { return stream_read<int>(text); }

std::uint32_t text_to_color(const std::string& text) {
  // The 64-bit read takes the full unsigned range, and the cast keeps the low 32 bits:
  // "4294967297" gives 1.
  return static_cast<std::uint32_t>(stream_read<unsigned long long>(text));
}

std::string coordinate_to_text(double value) {
  // The longest finite double needs 309 digits, a sign, a point, 8 decimals and the terminator,
  // 320 characters in all.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.8f", value);
  return buffer;
}

double text_to_coordinate(const std::string& text) {
  // As the C library's atof reads it (leading blanks, a sign, a number, then
  // anything), but in the C locale whatever the program's locale is.
  std::size_t start = text.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string::npos) return 0;
  // from_chars accepts a minus sign but no plus.
  if (text[start] == '+') ++start;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  (void)end;
  if (error == std::errc::invalid_argument) return 0;
  // "1e999" is out of range and "inf" parses as infinity; both end as NaN.
  if (error != std::errc() || !std::isfinite(value)) return std::nan("");
  return value;
}

DrawingObjectBase::DrawingObjectBase(int pointCount)
    : ValuePoints(static_cast<std::size_t>(std::max(pointCount, 0)), kUnsetValuePoint),
      translator_(placeholder_translator()) {}

void DrawingObjectBase::SetScreenTranslator(std::shared_ptr<const ScreenTranslator> translator) {
  translator_ = translator ? std::move(translator) : placeholder_translator();
}

void DrawingObjectBase::SetValuePoint(int index, const ValuePoint& point) {
  if (index >= 0 && index < GetPointCount()) ValuePoints[static_cast<std::size_t>(index)] = point;
}

void DrawingObjectBase::DoPropExchange(kit::PropExchange& px, int mode) {
  // Saving writes the points in every mode; loading reads them in mode 0 alone.
  if (px.IsStoring() || mode == 0) {
    kit::PropEnumerator points = px.GetEnumerator("ValuePoint");
    // Only as many stored entries as the figure has points are read, so a
    // list of any length costs no more than the figure itself.
    const std::size_t stored = points.Begin(ValuePoints.size());
    const std::size_t count = std::min(stored, ValuePoints.size());
    for (std::size_t i = 0; i < count; ++i) {
      auto entry = points.Item(i);
      // A missing entry leaves its point as it was.
      if (!entry) continue;
      ValuePoint& point = ValuePoints[i];
      std::string x = coordinate_to_text(point.X);
      std::string y = coordinate_to_text(point.Y);
      entry->Exchange("X", x, "0.0");
      entry->Exchange("Y", y, "0.0");
      if (px.IsLoading()) point = {text_to_coordinate(x), text_to_coordinate(y)};
    }
  }
  std::string width = stream_to_cstring(LineWidth);
  std::string color = std::to_string(LineColor);
  std::string style = stream_to_cstring(PenStyle);
  px.Exchange("LineWidth", width);
  px.Exchange("LineColor", color);
  px.Exchange("PenStyle", style);
  // Parsing back after a save would round the live values, for instance a width of 1/3 to
  // 0.333333.
  if (px.IsLoading()) {
    LineWidth = text_to_width(width);
    LineColor = text_to_color(color);
    PenStyle = stream_to_int(style);
    // The mark is not saved, so a loaded figure counts as one whose colour was not set, even if
    // the user had chosen it.
    ColorUnset = true;
  }
  px.Exchange("InstanceName", InstanceName);
  px.Exchange("Visibility", Visibility, true);
}

void DrawingObjectBase::SetProperty(const std::string& name, const PropertyValue& value) {
  if (name == kLineColorProperty) {
    // A value of another type does not fail but reads as a fallback: black for a colour, 0 for a
    // width or style.
    LineColor = property_as_color(value);
    ColorUnset = false;
  } else if (name == kLineWidthProperty) {
    LineWidth = property_as_float(value);
  } else if (name == kLineStyleProperty) {
    PenStyle = property_as_int(value);
  }
}

PropertyValue DrawingObjectBase::GetProperty(const std::string& name) const {
  if (name == kLineColorProperty) return LineColor;
  if (name == kLineWidthProperty) return LineWidth;
  if (name == kLineStyleProperty) return PenStyle;
  return kOpaqueBlack;
}

std::vector<PropertyItem> DrawingObjectBase::GetProperties() const {
  return {{kLineColorProperty, LineColor, ColorKind},
          {kLineWidthProperty, LineWidth, FloatKind},
          {kLineStyleProperty, PenStyle, LineStyleKind}};
}

bool DrawingObjectBase::PlacePoint(int index, float x, float y) {
  if (index < 0 || index >= GetPointCount()) return false;
  const ValuePoint placed = ScreenToData(x, y);
  for (std::size_t i = 0; i < ValuePoints.size(); ++i) {
    // With two unset points, placing point 0 fills both; placing point 1 afterwards moves point 1
    // alone.
    if (static_cast<int>(i) == index || ValuePoints[i] == kUnsetValuePoint) {
      ValuePoints[i] = placed;
    }
  }
  return true;
}

void DrawingObjectBase::MoveBy(float dx, float dy, const DataProviderPtr&) {
  for (ValuePoint& point : ValuePoints) {
    // The offset is in pixels, so each point goes to the screen and back rather than being shifted
    // in data units.
    const PointF screen = DataToScreen(point);
    point = ScreenToData(screen.X + dx, screen.Y + dy);
  }
}

int DrawingObjectBase::HitTestHandle(float x, float y) const {
  static constexpr float kHandleReach = 4.0f;
  for (std::size_t i = 0; i < ValuePoints.size(); ++i) {
    const PointF screen = DataToScreen(ValuePoints[i]);
    if (is_invalid_screen_point(screen)) continue;
    // The comparison is strict, so a distance of exactly 4 misses. The first hit returns, even if
    // a later point is nearer.
    if (point_distance(screen, {x, y}) < kHandleReach) return static_cast<int>(i);
  }
  return -1;
}

void DrawingObjectBase::DrawHighlight(FigurePainter& painter) const {
  const FigurePen pen{LineColor, LineWidth, 0};
  // The circle grows with the pen: a width of 3 gives a diameter of 10, set back by 5 to centre it
  // on the point.
  const float d = LineWidth + 7;
  for (const ValuePoint& point : ValuePoints) {
    const PointF screen = DataToScreen(point);
    if (is_invalid_screen_point(screen)) continue;
    painter.DrawEllipse(pen, {screen.X - d / 2, screen.Y - d / 2, d, d});
  }
}

// Checks no class; callers do that first. Font and translator are shared with the source, not
// duplicated, and the point list takes the source's length.
void DrawingObjectBase::CopyBaseFrom(const DrawingObjectBase& other) {
  PenStyle = other.PenStyle;
  LineColor = other.LineColor;
  LineWidth = other.LineWidth;
  ColorUnset = other.ColorUnset;
  font_ = other.font_;
  translator_ = other.translator_;
  ValuePoints = other.ValuePoints;
  typeKey_ = other.typeKey_;
  InstanceName = other.InstanceName;
  Visibility = other.Visibility;
}
