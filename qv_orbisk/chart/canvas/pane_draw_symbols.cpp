// Icons, marker shapes and texts at the bars where an output's condition
// holds.
#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/log.h>

#include <any>
#include <cmath>
#include <string>

#include "kit/wx/canvas.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/chart/canvas/pane_geometry.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/formula/builtin_drawing.h"
#include "qv_orbisk/formula/builtin_elementwise.h"
#include "qv_orbisk/formula/formula_data.h"

namespace {

// Symbols are aligned as a 16-pixel box, but a marker shape is drawn 12 pixels wide and high
// inside it, so draw_shape_style moves the shape 2 pixels right of the box's left edge.
constexpr float kSymbolBox = 16;
constexpr int kShapeBox = 12;
constexpr double kPi = 3.14159265358979323846;

// Horizontal and vertical alignments of an output's attributes.
constexpr int kAlignRight = 1, kAlignLeft = 2;
// PaneGeometry::AutoScale tests the same values 1 and 2 as plain numbers when it makes room for
// texts and icons, so both places must change together.
constexpr int kAlignTop = 1, kAlignBottom = 2;

// A bar where the condition holds and the screen point of its value there.
struct ConditionPoint {
  // Index into the whole series, not an offset from the first drawn bar; draw_text_style looks up
  // its label with it.
  int bar = 0;
  PointF point;
};

// Masks the output's values with its condition, turns the drawn range into screen points and keeps
// the valid ones. An output without a condition series gives no marks at all.
std::vector<ConditionPoint> ConditionPoints(const PaneGeometry& pane, const FormulaData& output,
                                            int first, int count) {
  std::vector<ConditionPoint> marks;
  const auto it = output.attributeSeries.find(FormulaData::kConditionSeries);
  if (it == output.attributeSeries.end()) return marks;
  const std::vector<double> masked = output.MaskedValues(it->second);
  // Gaps must be kept: only then does point k belong to bar first + k. With first = 10 and a gap
  // at k = 1, the marks are bars 10 and 12; with the gaps dropped the second would be taken for
  // bar 11.
  const std::vector<PointF> points = pane.SeriesToPoints(masked, first, count, true);
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (!is_invalid_screen_point(points[k])) {
      marks.push_back({first + static_cast<int>(k), points[k]});
    }
  }
  return marks;
}

// The picture an icon output names: one of the program's pictures, or a
// picture file; an invalid bitmap when it cannot be had.
wxBitmap PictureBitmap(const FormulaPicture& picture) {
  wxImage image;
  // A picture id wins over a file name; with neither, the image stays invalid and the result is an
  // invalid bitmap.
  if (picture.iconId != 0) {
    if (auto bundle = kit::ResourceBundle::Current()) image = bundle->Picture(picture.iconId);
  } else if (!picture.fileName.empty()) {
    const wxString name = wxString::FromUTF8(picture.fileName);
    if (wxFileName::FileExists(name)) {
      // Picture files come as PNG, JPEG, GIF or bitmaps.
      if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
      // wxWidgets keeps the handlers in one list for the whole process and owns them, so each is
      // looked up before it is added. Bitmaps need none here, as that handler is installed by
      // default.
      if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
      if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
      wxLogNull quiet;  // an unreadable file draws nothing rather than a message box
      image.LoadFile(name);
    }
  }
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

}  // namespace

// The alignment names the side of the point on which the box lies: right puts the box's left edge
// on the point, top its bottom edge. Other values centre it. A 16 x 16 box at (100, 50) centred
// starts at (100 - 7.5, 50 - 8) = (92.5, 42).
PointF align_symbol(PointF at, float width, float height, int horizontal, int vertical) {
  const float dx = horizontal == kAlignRight  ? 0
                   : horizontal == kAlignLeft ? -width
                                              : -(width - 1) / 2;
  const float dy = vertical == kAlignTop ? -height : vertical == kAlignBottom ? 0 : -height / 2;
  return {at.X + dx, at.Y + dy};
}

// The outlines are closed: their first point is repeated as the last one.
std::vector<PointF> shape_polygon(int shape, int left, int top) {
  const float l = static_cast<float>(left), t = static_cast<float>(top), m = t + 6;
  switch (shape) {
    case kShapeUpArrow:
      return {{l, m},          {l + 6, t},      {l + 12, m}, {l + 8, m},
              {l + 8, t + 12}, {l + 4, t + 12}, {l + 4, m},  {l, m}};
    case kShapeDownArrow:
      return {{l, m},     {l + 6, t + 12}, {l + 12, m}, {l + 8, m},
              {l + 8, t}, {l + 4, t},      {l + 4, m},  {l, m}};
    case kShapeUpTriangle:
      return {{l + 6, t}, {l + 12, t + 12}, {l, t + 12}, {l + 6, t}};
    case kShapeDownTriangle:
      return {{l, t}, {l + 12, t}, {l + 6, t + 12}, {l, t}};
    case kShapeSquare:
      return {{l, t}, {l + 12, t}, {l + 12, t + 12}, {l, t + 12}, {l, t}};
    case kShapeDiamond:
      return {{l + 6, t}, {l + 12, t + 6}, {l + 6, t + 12}, {l, t + 6}, {l + 6, t}};
    case kShapeStar: {
      std::vector<PointF> star;
      // Steps of 144 degrees visit every second corner of a pentagon, which gives a five-pointed
      // star in one stroke. The start at -90 degrees points up because y grows downwards, and k %
      // 5 makes the sixth point exactly the first.
      for (int k = 0; k <= 5; ++k) {
        const double angle = (-90.0 + 144.0 * (k % 5)) * kPi / 180.0;
        star.push_back({static_cast<float>(l + 6 + 6 * std::cos(angle)),
                        static_cast<float>(t + 6 + 6 * std::sin(angle))});
      }
      return star;
    }
    default:
      return {};
  }
}

void draw_icon_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                     int first, int count) {
  const auto it = output.attributeObjects.find(attribute_object::kPicture);
  if (it == output.attributeObjects.end()) return;
  // The pointer form of any_cast yields null for an object of another type instead of throwing, so
  // such an output draws nothing.
  const auto* picture = std::any_cast<FormulaPicturePtr>(&it->second);
  if (!picture || !*picture) return;
  // Loaded once per call and shared by the marks; nothing is kept between calls, so a changed
  // picture shows at the next draw.
  const wxBitmap bitmap = PictureBitmap(**picture);
  if (!bitmap.IsOk()) return;
  const VisualAttribute& style = output.visualAttribute;
  for (const ConditionPoint& mark : ConditionPoints(pane, output, first, count)) {
    const PointF at = align_symbol(mark.point, kSymbolBox, kSymbolBox, style.horizontalAlignment,
                                   style.verticalAlignment);
    painter.Canvas().Image(bitmap, to_pixel(RectF{at.X, at.Y, kSymbolBox, kSymbolBox}));
  }
}

void draw_shape_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                      int first, int count) {
  const VisualAttribute& style = output.visualAttribute;
  // This range test relies on the shape values running without holes from the up arrow to the
  // star.
  if (style.shape < kShapeUpArrow || style.shape > kShapeStar) return;
  kit::Canvas& canvas = painter.Canvas();
  canvas.SetNoPen();
  canvas.SetBrush(argb_to_colour(style.color.argb));
  std::vector<wxPoint> points;
  for (const ConditionPoint& mark : ConditionPoints(pane, output, first, count)) {
    const PointF at = align_symbol(mark.point, kSymbolBox, kSymbolBox, style.horizontalAlignment,
                                   style.verticalAlignment);
    // The casts cut off the fraction: a box at (92.5, 42) gives left = 94 and top = 40.
    const int left = static_cast<int>(at.X + 2), top = static_cast<int>(at.Y - 2);
    // The circle has to be caught here, since shape_polygon returns no outline for it.
    if (style.shape == kShapeCircle) {
      canvas.Ellipse({left, top, kShapeBox, kShapeBox});
      continue;
    }
    points.clear();
    for (const PointF& p : shape_polygon(style.shape, left, top)) points.push_back(to_pixel(p));
    // The star's outline crosses itself, so alternate filling leaves its centre empty and inks the
    // tips.
    canvas.Polygon(points, kit::Canvas::Fill::Alternate);
  }
}

void draw_text_style(PanePainter& painter, const PaneGeometry& pane, const FormulaData& output,
                     int first, int count) {
  const auto it = output.attributeObjects.find(kDrawTextObject);
  if (it == output.attributeObjects.end()) return;
  const ArgbColor color = output.visualAttribute.color.argb;
  // The text object is either one string for all marks or a series with a number per bar. The
  // string is tried first, and any other type ends without drawing.
  if (const auto* text = std::any_cast<std::string>(&it->second)) {
    if (text->empty()) return;
    for (const ConditionPoint& mark : ConditionPoints(pane, output, first, count)) {
      painter.DrawText(*text, mark.point, color);
    }
    return;
  }
  const auto* labels = std::any_cast<FormulaData>(&it->second);
  if (!labels) return;
  const std::vector<double>& values = labels->values;
  for (const ConditionPoint& mark : ConditionPoints(pane, output, first, count)) {
    // A label series may be shorter than the output; bars past its end get no text. The bar is
    // never negative, because SeriesToPoints gives no points for a negative first.
    if (static_cast<std::size_t>(mark.bar) >= values.size()) continue;
    painter.DrawText(format_number(values[static_cast<std::size_t>(mark.bar)], 3, false, false),
                     mark.point, color);
  }
}
