#include "kit/wx/thin_line_raster.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using kit::PixelBox;
using kit::PixelImage;
using kit::RasterPoint;
using Points = std::vector<RasterPoint>;

constexpr int kSize = 64;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An image surface filled with one colour, drawn on by cairo or by the
// rasteriser.
class Surface {
 public:
  explicit Surface(std::uint32_t background = 0xFFFFFFFF)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize)) {
    cairo_t* cr = cairo_create(surface_);
    SetColour(cr, background);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }
  ~Surface() { cairo_surface_destroy(surface_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  static void SetColour(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
  }

  // The toolkit's stroke: round ends and joins, default smoothing.
  void CairoStroke(const Points& points, double width, std::uint32_t argb, PixelBox clip) {
    cairo_t* cr = cairo_create(surface_);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    SetColour(cr, argb);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A point that is not finite starts a new line; a line of one point
    // is a dot.
    std::size_t run = 0;
    for (std::size_t i = 0; i <= points.size(); ++i) {
      if (i < points.size() && std::isfinite(points[i].x) && std::isfinite(points[i].y)) {
        if (run++ == 0)
          cairo_move_to(cr, points[i].x, points[i].y);
        else
          cairo_line_to(cr, points[i].x, points[i].y);
        continue;
      }
      if (run == 1) cairo_line_to(cr, points[i - 1].x, points[i - 1].y);
      run = 0;
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
  }

  PixelImage Image() {
    return {cairo_image_surface_get_data(surface_), kSize, kSize,
            cairo_image_surface_get_stride(surface_)};
  }

  std::uint32_t At(int x, int y) {
    std::uint32_t pixel;
    std::memcpy(&pixel, Image().data + y * Image().stride + x * 4, 4);
    return pixel;
  }

  // How much darker than white the pixel is, 0 .. 255 (the mean of its
  // colour channels).
  int Ink(int x, int y) {
    const std::uint32_t p = At(x, y);
    return 255 - static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
  }

 private:
  cairo_surface_t* surface_;
};

struct Difference {
  int largest = 0;     // per pixel and channel
  double inkOurs = 0;  // summed over the image
  double inkCairo = 0;
  int changedOutside = 0;     // pixels outside the clip that changed
  int changedOutsideBox = 0;  // pixels outside the box the rasteriser named
};

Difference Compare(Surface& ours, Surface& cairo, PixelBox clip, PixelBox changed = {}) {
  Difference d;
  Surface untouched;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const std::uint32_t a = ours.At(x, y), b = cairo.At(x, y);
      for (int shift = 0; shift < 32; shift += 8)
        d.largest = std::max(d.largest, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                 static_cast<int>((b >> shift) & 0xFF)));
      d.inkOurs += ours.Ink(x, y);
      d.inkCairo += cairo.Ink(x, y);
      const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      if (!inside && a != untouched.At(x, y)) ++d.changedOutside;
      const bool inBox =
          x >= changed.left && x < changed.right && y >= changed.top && y < changed.bottom;
      if (!inBox && a != untouched.At(x, y)) ++d.changedOutsideBox;
    }
  }
  return d;
}

const PixelBox kAll{0, 0, kSize, kSize};

// A chart's line: points on whole pixels, two or three to a column, moved
// by the half pixels the canvas and the toolkit add.
Points ChartLine() {
  Points points;
  for (int i = 0; i < 120; ++i) {
    const int x = 2 + i / 2;
    const int y = 32 + static_cast<int>(std::lround(20 * std::sin(i * 0.13) + 5 * std::cos(i)));
    points.push_back({x + 1.0, y + 1.0});
  }
  return points;
}

// A crowded chart's line as it is drawn: through pixel centres, a few
// points up and down each column and a step to the next column, steep and
// shallow, rising and falling.
Points ChartColumns() {
  Points points;
  for (int i = 0; i < 160; ++i) {
    const int x = 2 + i / 3;
    const int y =
        30 + static_cast<int>(std::lround(26 * std::sin(i * 0.21) + 4 * std::cos(i * 1.7)));
    points.push_back({x + 0.5, y + 0.5});
  }
  return points;
}

Points SubPixelWave() {
  Points points;
  for (int i = 0; i < 200; ++i) points.push_back({2 + i * 0.3, 30 + 12 * std::sin(i * 0.05)});
  return points;
}

Points Reversed(Points points) { return {points.rbegin(), points.rend()}; }

// The shading must follow cairo's stroke of the same line within a few
// levels, and its ink in all within a few per cent. Cairo samples a pixel
// in 15 rows, which alone puts its shades up to 8 levels off the share
// covered. Where segments meet at sharp corners, taking the larger
// coverage of the two shades lighter than their union (the chart's spikes).
TEST(ThinLineRasteriserTest, ShadesAsCairosStrokeOfTheSameLine) {
  const Points flat = {{2.5, 5.2}, {62.3, 17.9}};
  struct Case {
    const char* what;
    Points points;
    PixelBox clip = kAll;
    std::uint32_t argb = 0xFF000000;
    int levels = 20;  // the largest difference of a pixel
  } cases[] = {
      {"horizontal through pixel centres", {{3.5, 10.5}, {60.5, 10.5}}},
      {"horizontal on pixel edges", {{3, 10}, {60, 10}}},
      {"vertical", {{20.3, 2}, {20.3, 61}}},
      {"flat", flat},
      {"flat reversed", Reversed(flat)},
      {"steep", {{10.2, 2.1}, {19.7, 61.4}}},
      {"diagonal", {{4.5, 4.5}, {50.5, 50.5}}},
      {"diagonal upward", {{4, 60}, {60, 4}}},
      {"short sub-pixel segments", SubPixelWave()},
      {"a chart's line", ChartLine(), kAll, 0xFF000000, 128},
      {"a chart's line reversed", Reversed(ChartLine()), kAll, 0xFF000000, 128},
      {"a right-angled corner", {{5.5, 40.5}, {30.5, 40.5}, {30.5, 10.5}}, kAll, 0xFF000000, 60},
      // A chart's crowded pixel column: up and down one vertical line
      // between the lines to its neighbours, stroked as one segment over
      // its extent; at the line's ends the pieces keep their caps. At the
      // sharp corners the pieces shade lighter than cairo, as above.
      {"up and down one column",
       {{5.5, 30.5},
        {20.5, 30.5},
        {20.5, 5.5},
        {20.5, 58.5},
        {20.5, 12.5},
        {20.5, 40.5},
        {40.5, 44.5}},
       kAll,
       0xFF000000,
       80},
      {"up and down one column at both ends",
       {{12.3, 30.5},
        {12.3, 5.5},
        {12.3, 50.5},
        {40.5, 20.5},
        {50.5, 20.5},
        {50.5, 60.5},
        {50.5, 10.5}},
       kAll,
       0xFF000000,
       80},
      {"up and down a clipped column",
       {{2.5, 30.5}, {30.5, 30.5}, {30.5, -20.5}, {30.5, 90.5}, {30.5, 35.5}, {60.5, 35.5}},
       {8, 8, 50, 50},
       0xFF000000,
       80},
      {"beyond the clip on both ends", {{-30.3, -10.1}, {90.7, 70.6}}, {8, 8, 40, 40}},
      {"outside the clip", {{-30, 50}, {90, 50}}, {8, 8, 40, 40}},
      {"translucent", flat, kAll, 0x800000FF},
  };
  for (const Case& c : cases) {
    for (const double width : {1.0, 2.0}) {
      Surface ours, cairo;
      kit::ThinLineRasteriser rasteriser;
      const PixelBox changed = rasteriser.Stroke(ours.Image(), c.clip, c.points, width, c.argb);
      cairo.CairoStroke(c.points, width, c.argb, c.clip);
      const Difference d = Compare(ours, cairo, c.clip, changed);
      const std::string what = std::string(c.what) + ", width " + std::to_string(width);
      EXPECT_LE(d.largest, c.levels) << what;
      EXPECT_NEAR(d.inkOurs, d.inkCairo, 0.03 * d.inkCairo + 50) << what;
      EXPECT_EQ(d.changedOutside, 0) << what;
      EXPECT_EQ(d.changedOutsideBox, 0) << what;
    }
  }
}

// Points that are not finite split the line, huge ones are cut where they
// leave the view, and a run of one point is a dot: each drawn as cairo draws
// the same line, and nothing else disturbed.
TEST(ThinLineRasteriserTest, SplitsAtPointsThatAreNotFiniteAndCutsHugeOnes) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Points points;
    Points cairoPoints;  // empty: the same points
    int levels = 20;
    double inkShare = 0.03;
  } cases[] = {
      {"a point that is not a number",
       {{5, 10.5}, {30, 10.5}, {kNaN, 3}, {30, 40}, {50, 40.5}},
       {}},
      {"infinite coordinates",
       {{10.5, 10.5}, {30.5, 12.5}, {inf, 5}, {20.5, 20.5}, {40.5, 35.5}, {-inf, -inf}},
       {}},
      {"a line out to a huge point",
       {{10.5, 10.5}, {1e12 + 10.5, 5e11 + 10.5}},
       {{10.5, 10.5}, {210.5, 110.5}}},
      {"a line from a huge point round a corner",
       {{-3e15, 40.2}, {60.5, 40.2}, {60.5, 20.5}},
       {{-300, 40.2}, {60.5, 40.2}, {60.5, 20.5}},
       60},
      {"repeated points", {{8.5, 50.5}, {8.5, 50.5}, {40.5, 50.5}, {40.5, 50.5}, {40.5, 50.5}}, {}},
      // Cairo rounds a dot's end off in a few straight edges.
      {"dots", {{10.5, 10.5}, {kNaN, 0}, {40.5, 30.5}, {40.5, 30.5}}, {}, 30, 0.2},
  };
  for (const Case& c : cases) {
    Surface ours, cairo;
    kit::ThinLineRasteriser rasteriser;
    const PixelBox changed = rasteriser.Stroke(ours.Image(), kAll, c.points, 1, 0xFF000000);
    cairo.CairoStroke(c.cairoPoints.empty() ? c.points : c.cairoPoints, 1, 0xFF000000, kAll);
    const Difference d = Compare(ours, cairo, kAll, changed);
    EXPECT_LE(d.largest, c.levels) << c.what;
    EXPECT_NEAR(d.inkOurs, d.inkCairo, c.inkShare * d.inkCairo + 50) << c.what;
    EXPECT_GT(d.inkOurs, 300) << c.what;
    EXPECT_EQ(d.changedOutsideBox, 0) << c.what;
  }
}

// What it cannot draw it leaves untouched: no points, a pen of no width or
// one too wide, an invisible colour, a clip outside the image, an image
// whose rows are shorter than its width.
TEST(ThinLineRasteriserTest, DrawsNothingForWhatItCannotDraw) {
  const Points line = {{5, 5}, {50, 40}};
  struct Case {
    const char* what;
    Points points;
    double width;
    std::uint32_t argb;
    PixelBox clip;
    int stride;  // 0: the image's own
  } cases[] = {
      {"no points", {}, 1, 0xFF000000, kAll, 0},
      {"no width", line, 0, 0xFF000000, kAll, 0},
      {"too wide", line, 2.5, 0xFF000000, kAll, 0},
      {"not a width", line, kNaN, 0xFF000000, kAll, 0},
      {"transparent", line, 1, 0x00000000, kAll, 0},
      {"clip outside the image", line, 1, 0xFF000000, {70, 0, 90, 64}, 0},
      {"rows too short", line, 1, 0xFF000000, kAll, kSize},
  };
  for (const Case& c : cases) {
    Surface ours, untouched;
    kit::ThinLineRasteriser rasteriser;
    PixelImage image = ours.Image();
    if (c.stride) image.stride = c.stride;
    EXPECT_TRUE(rasteriser.Stroke(image, c.clip, c.points, c.width, c.argb).Empty()) << c.what;
    const Difference d = Compare(ours, untouched, kAll);
    EXPECT_EQ(d.largest, 0) << c.what;
  }
  // It draws again afterwards: nothing was left behind in its buffers, and
  // pens of many widths before leave the one-pixel pen's shading as it was.
  Surface ours, cairo, scratch;
  kit::ThinLineRasteriser rasteriser;
  for (const double width : {1.0, 0.5, 0.75, 1.25, 1.5, 1.75, 2.0})
    rasteriser.Stroke(scratch.Image(), kAll, line, width, 0xFF000000);
  rasteriser.Stroke(ours.Image(), kAll, line, 1, 0xFF000000);
  rasteriser.Stroke(ours.Image(), kAll, {{{5.5, 60.5}, {60.5, 60.5}}}, 1, 0xFF000000);
  cairo.CairoStroke(line, 1, 0xFF000000, kAll);
  cairo.CairoStroke({{5.5, 60.5}, {60.5, 60.5}}, 1, 0xFF000000, kAll);
  EXPECT_LE(Compare(ours, cairo, kAll).largest, 20);
}

// A line turning through every direction, its segments a few pixels long.
Points Spiral() {
  Points points;
  for (int i = 0; i < 90; ++i) {
    const double r = 4 + i * 0.3, angle = i * 0.23;
    points.push_back({32.3 + r * std::cos(angle), 31.8 + r * std::sin(angle)});
  }
  return points;
}

// Straight strokes (a chart's crowded columns, rules and flat lines) are
// stroked row by row in batches, and a segment's pixels too far from it
// to take a shade are never visited; their pixels stay exactly those of
// the stroke worked out pixel by pixel, recorded here as a digest of each
// image: along and across pixel centres and off them, both ways, clipped,
// translucent, of the widths a chart uses, over pixels already drawn; and
// slanted lines of every direction, joins and ends.
TEST(ThinLineRasteriserTest, StrokesKeepTheirPixels) {
  struct Case {
    const char* what;
    Points points;
    PixelBox clip;
    std::uint64_t digest;
  } cases[] = {
      {"vertical through centres", {{10.5, 3.5}, {10.5, 60.5}}, kAll, 15968693416313091103ull},
      {"vertical upward off centre", {{31.7, 60.2}, {31.7, 2.9}}, kAll, 2485550384948225955ull},
      {"vertical on an edge, clipped",
       {{20, -30}, {20, 90}},
       {8, 10, 50, 50},
       4165601588446454992ull},
      {"vertical at the clip's side",
       {{8.2, 5.5}, {8.2, 40.5}},
       {8, 0, 64, 64},
       13434267256612381083ull},
      {"horizontal through centres", {{3.5, 10.5}, {60.5, 10.5}}, kAll, 2023705447040236531ull},
      {"horizontal leftward off centre", {{60.1, 33.3}, {1.6, 33.3}}, kAll, 9550767545889370835ull},
      {"horizontal clipped", {{-20, 40.5}, {80, 40.5}}, {5, 8, 45, 60}, 3915107597239032323ull},
      {"short vertical", {{12.5, 20.5}, {12.5, 23.5}}, kAll, 4061490720952643096ull},
      {"columns of a crowded chart",
       {{4.5, 30.5},
        {4.5, 10.5},
        {4.5, 50.5},
        {5.5, 44.5},
        {5.5, 8.5},
        {5.5, 60.5},
        {6.5, 20.5},
        {6.5, 33.5},
        {7.5, 40.5},
        {7.5, 2.5},
        {7.5, 55.5},
        {8.5, 30.5}},
       kAll,
       8196927980212587263ull},
      {"a chart's line", ChartLine(), kAll, 16995897077426285092ull},
      {"a chart's line clipped", ChartLine(), {10, 14, 50, 41}, 16106460193433486559ull},
      {"a crowded chart's columns", ChartColumns(), kAll, 6153430051741438601ull},
      {"a crowded chart's columns clipped",
       ChartColumns(),
       {9, 12, 47, 43},
       14724802407507613806ull},
      {"a wave off pixel centres", SubPixelWave(), kAll, 13600764847182066435ull},
      {"a spiral", Spiral(), kAll, 260119417581970630ull},
      {"a spiral backwards, clipped", Reversed(Spiral()), {6, 20, 58, 44}, 7844326374601409349ull},
      {"sharp turns",
       {{5.5, 5.5}, {30.2, 7.1}, {6.3, 9.9}, {9.1, 40.4}, {11.6, 6.2}, {58.8, 58.1}, {57.9, 20.3}},
       kAll,
       7142388427258040626ull},
  };
  for (const Case& c : cases) {
    std::uint64_t combined = 0;
    for (const double width : {1.0, 1.5, 2.0}) {
      for (const std::uint32_t argb : {0xFF102030u, 0x80FF0000u}) {
        Surface surface;
        kit::ThinLineRasteriser rasteriser;
        // A line drawn before, for the blend to meet.
        rasteriser.Stroke(surface.Image(), kAll, {{{2.5, 2.5}, {61.5, 61.5}}}, 1, 0xFF00A000);
        std::vector<std::uint32_t> before;
        for (int y = 0; y < kSize; ++y)
          for (int x = 0; x < kSize; ++x) before.push_back(surface.At(x, y));
        const PixelBox changed = rasteriser.Stroke(surface.Image(), c.clip, c.points, width, argb);
        // The box it returns holds every pixel it changed: the rest of the
        // surface is never shown anew.
        for (int y = 0; y < kSize; ++y) {
          for (int x = 0; x < kSize; ++x) {
            if (surface.At(x, y) == before[static_cast<std::size_t>(y * kSize + x)]) continue;
            EXPECT_TRUE(x >= changed.left && x < changed.right && y >= changed.top &&
                        y < changed.bottom)
                << c.what << ": pixel " << x << "," << y << " changed outside the box";
          }
        }
        std::uint64_t digest = 14695981039346656037ull;  // FNV-1a over the pixels
        for (int y = 0; y < kSize; ++y) {
          for (int x = 0; x < kSize; ++x) {
            const std::uint32_t pixel = surface.At(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
              digest = (digest ^ ((pixel >> shift) & 0xFF)) * 1099511628211ull;
            }
          }
        }
        combined = combined * 31 + digest;
      }
    }
    EXPECT_EQ(combined, c.digest) << c.what << ": " << combined;
  }
}

// One rasteriser serves every image a thread draws on, of whatever shape,
// its coverage kept between strokes: each stroke must leave the pixels a
// rasteriser of its own would, on images taller than wide, wider than
// tall, and of widths that end inside a block of pixels, in turn.
TEST(ThinLineRasteriserTest, ImagesOfEveryShapeInTurnGetTheirOwnPixels) {
  struct Shape {
    int width, height;
  } shapes[] = {{64, 64}, {13, 200}, {200, 13}, {61, 37}, {9, 9}, {130, 71}};
  // A steep wave and a flat one, crossing the image's right edge.
  Points steep, flat;
  for (int i = 0; i < 90; ++i) {
    steep.push_back({1.5 + i * 1.6, 20 + 18 * std::sin(i * 0.9)});
    flat.push_back({0.7 + i * 2.3, 6 + 4 * std::sin(i * 0.11)});
  }
  auto draw = [&](kit::ThinLineRasteriser& rasteriser, const Shape& shape) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(shape.width) * shape.height,
                                      0xFFFFFFFF);
    const PixelImage image{reinterpret_cast<std::uint8_t*>(pixels.data()), shape.width,
                           shape.height, shape.width * 4};
    const PixelBox all{0, 0, shape.width, shape.height};
    rasteriser.Stroke(image, all, steep, 1, 0xFF203040);
    rasteriser.Stroke(image, all, flat, 1.5, 0x80C00000);
    return pixels;
  };
  kit::ThinLineRasteriser shared;
  for (int round = 0; round < 2; ++round) {
    for (const Shape& shape : shapes) {
      kit::ThinLineRasteriser own;
      EXPECT_EQ(draw(shared, shape), draw(own, shape))
          << shape.width << "x" << shape.height << ", round " << round;
    }
  }
}

}  // namespace
