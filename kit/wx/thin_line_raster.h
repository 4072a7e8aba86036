#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kit {

// A point in the pixels of an image: pixel (x, y) spans x .. x + 1 and
// y .. y + 1, its centre at (x + 0.5, y + 0.5).
struct RasterPoint {
  double x = 0;
  double y = 0;
};

// The 32-bit pixels of an image surface of the drawing layer: premultiplied,
// alpha in the highest byte and blue in the lowest of each native-endian
// word, rows `stride` bytes apart.
struct PixelImage {
  std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// The pixels left <= x < right, top <= y < bottom.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  // The smallest box that holds both; an empty one adds nothing.
  PixelBox With(const PixelBox& other) const {
    if (other.Empty()) return *this;
    if (Empty()) return other;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
  }
};

// Strokes thin antialiased polylines straight into an image's pixels: the
// chart's smoothed lines of thousands of points cost several times less than
// a general-purpose stroke. Each pixel is shaded by the share of it the pen
// covers (a pen of round ends and joins), as a general stroke shades it to
// within a few levels. Where segments of one polyline meet or cross, a pixel
// takes the largest share any of them covers, so that vertices are not
// darkened twice; at sharp corners that shades a little lighter than the
// exact union of the segments.
class ThinLineRasteriser {
 public:
  // The widest pen it strokes; wider pens have joins this shading misses.
  static constexpr double kMaxWidth = 2;

  // Blends the polyline, `width` pixels wide (0 < width <= kMaxWidth), in
  // the colour (0xAARRGGBB, not premultiplied) over the pixels of the image
  // that lie within the clip. A point that is not finite ends the line
  // before it and starts a new one after it; a line of one point is a dot.
  // Returns the box of the pixels it changed (empty when none).
  PixelBox Stroke(const PixelImage& image, PixelBox clip, std::span<const RasterPoint> points,
                  double width, std::uint32_t argb);

 private:
  // A pixel a segment shades, from the pixel of the segment's first point.
  struct ShapePixel {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t shade = 0;
  };
  struct Shape {
    bool made = false;
    PixelBox box;  // of the pixels, from the first point's pixel
    std::vector<ShapePixel> pixels;
  };
  // The offsets whose shapes are kept: a chart's line steps from one pixel
  // column to the next.
  static constexpr int kShapeReachX = 4;
  static constexpr int kShapeReachY = 64;
  // The coverage a segment gives a pixel by the distance of the pixel's
  // centre from it, for segments of one direction: rows of kProfileSteps
  // entries per pixel of distance, one row per step of direction.
  struct Profile {
    double width = 0;
    int length = 0;  // entries in a row
    std::vector<std::uint8_t> rows;
    // Per row, the distance from which on its shades are all zero (with a
    // hair to spare for rounding): pixels that far from a segment's body
    // and ends are not visited.
    std::vector<double> shadedWithin;
    // The coverage of a round end centred at that distance, for the pixels
    // beyond a line's first and last points.
    std::vector<std::uint8_t> end;
    // Whether a pixel on a line along an axis takes the whole pen and one
    // a pixel or more away from it none (a pen one pixel wide).
    bool wholeOnAxis = false;
    // The shades a segment without caps from one pixel centre to another
    // gives, by the segment's offset in whole pixels (see StrokeKnownShape),
    // each worked out the first time a segment of that offset is stroked.
    mutable std::vector<Shape> shapes;
  };
  const Profile& ProfileFor(double width);
  void StrokeRun(std::span<const RasterPoint> run, const Profile& profile, PixelBox clip);
  // Caps round off the segment at a line's first or last point; other
  // ends meet the next segment.
  void StrokeSegment(RasterPoint from, RasterPoint to, const Profile& profile, PixelBox clip,
                     bool capFrom, bool capTo);
  // A segment without caps along a row or column from one pixel centre to
  // another, of a pen that is whole on its axis: it covers the pixels from
  // one end's to the other's wholly and no others, which is what the walk
  // of StrokeSegment gives them. False, doing nothing, for any other.
  bool StrokeAxisRun(RasterPoint from, RasterPoint to, const Profile& profile, PixelBox clip);
  // A segment without caps from one pixel centre to another, slanted, both
  // ends within the clip and its offset in whole pixels within the kept
  // reach: the pixels StrokeSegment shades for it are those it shades for
  // any segment of the same offset, moved (the shades depend on the
  // pixels' offsets from the ends alone, which are whole numbers, worked
  // out exactly). So they are worked out once per offset and copied: a
  // chart's line of thousands of short steep steps between its pixel
  // columns takes a few dozen offsets. False, doing nothing, for any other.
  bool StrokeKnownShape(RasterPoint from, RasterPoint to, const Profile& profile, PixelBox clip);
  // Raises the pixel's coverage to the shade and lists its block for the
  // blend once (the stroke's copies of the members: see StrokeSegment).
  static void Cover(std::uint8_t* coverage, std::uint8_t* blockTouched, std::size_t height,
                    std::vector<std::uint64_t>& touched, int x, int y, std::uint8_t shade);
  // Raises the coverage of pixels x0 .. x1 of rows y0 .. y1 to shade i for
  // pixel x0 + i, listing their blocks: the inner rows of a vertical stroke
  // in one batch.
  void CoverRows(int y0, int y1, int x0, int x1, const std::uint8_t* shades);
  // The same for columns x0 .. x1 of rows y0 .. y1, shade i for row y0 + i:
  // the inner columns of a horizontal stroke.
  void CoverColumns(int x0, int x1, int y0, int y1, const std::uint8_t* shades);
  // A listed block: its row and its place in the row, so that the blend
  // finds its pixels without a division.
  static std::uint64_t Listed(int y, int column) {
    return static_cast<std::uint64_t>(y) << 32 | static_cast<std::uint32_t>(column);
  }
  PixelBox Blend(const PixelImage& image, std::uint32_t argb);
  // Where a stroke covers whole pixels with an opaque pen, their colour is
  // the pen's whatever else covers them (the blend of the pen over itself
  // gives the pen), so they are written at once instead of through the
  // coverage and the blend: the stroke's image, the pen's pixel when the
  // pen is opaque, and the box of the pixels painted so.
  PixelImage image_;
  // While a shape is worked out, StrokeSegment lists its pixels here
  // instead of covering them.
  std::vector<ShapePixel>* recording_ = nullptr;
  bool opaque_ = false;
  std::uint32_t penPixel_ = 0;
  PixelBox painted_;

  std::vector<Profile> profiles_;
  // The coverage of each pixel of the image by the line being stroked,
  // zero outside it and everywhere between strokes; the blocks of pixels
  // of a row that hold some, so that blending visits only those. Both are
  // kept strip by strip, a strip being the blocks of one place in every
  // row, top to bottom: a block's coverage is one word, and a chart's
  // steep lines find the blocks they cover row after row side by side,
  // where in rows of the whole image each would be a row's width apart.
  std::vector<std::uint8_t> coverage_;
  std::vector<std::uint8_t> blockTouched_;
  std::vector<std::uint64_t> touched_;
  int height_ = 0;
  // Where a pixel's coverage is kept, and whether its block is listed.
  std::size_t CoverageAt(int x, int y) const {
    return (static_cast<std::size_t>(x / kBlock) * static_cast<std::size_t>(height_) +
            static_cast<std::size_t>(y)) *
               kBlock +
           static_cast<std::size_t>(x % kBlock);
  }
  std::size_t BlockAt(int column, int y) const {
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(height_) +
           static_cast<std::size_t>(y);
  }
  // Pixels of a row in a block, which blending visits or skips as one: a
  // chart's line crosses most rows in a few pixels.
  static constexpr int kBlock = 8;
};

}  // namespace kit
