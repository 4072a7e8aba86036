#include "kit/wx/thin_line_raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Table entries per pixel of distance: a step shifts a shade by at most
// one and a half levels.
constexpr int kProfileSteps = 128;
// Directions between along an axis (0) and the diagonal (kDirections).
constexpr int kDirections = 32;

// The share of a pixel within distance t on one side of a line through its
// centre, for a line whose normal is (sin θ, cos θ), 0 <= θ <= 45°: the
// pixel's square seen across the line spreads its area over -a .. a, evenly
// over -b .. b and falling off linearly beyond.
double ShareBelow(double t, double a, double b) {
  if (t <= -a) return 0;
  if (t >= a) return 1;
  const double height = 1 / (a + b);
  if (t < -b) return height * (t + a) * (t + a) / (2 * (a - b));
  if (t <= b) return height * (a - b) / 2 + height * (t + b);
  return 1 - ShareBelow(-t, a, b);
}

// The half extent of a pixel's square seen across a line of the direction.
double HalfSpread(double alongMajor, double alongMinor) {
  return (std::abs(alongMajor) + std::abs(alongMinor)) / 2;
}

// Cuts the segment to the box; false when none of it is inside.
bool ClipSegment(RasterPoint& from, RasterPoint& to, double left, double top, double right,
                 double bottom) {
  double t0 = 0, t1 = 1;
  const double dx = to.x - from.x, dy = to.y - from.y;
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
    return true;
  };
  if (!edge(-dx, from.x - left) || !edge(dx, right - from.x) || !edge(-dy, from.y - top) ||
      !edge(dy, bottom - from.y)) {
    return false;
  }
  const RasterPoint start = from;
  if (t1 < 1) to = {start.x + dx * t1, start.y + dy * t1};
  if (t0 > 0) from = {start.x + dx * t0, start.y + dy * t0};
  return true;
}

bool Finite(const RasterPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// On a pixel centre, and near enough for whole pixels in an int.
bool OnPixelCentre(double v) {
  constexpr double kFar = 1 << 30;
  return std::abs(v) < kFar && v - std::floor(v) == 0.5;
}

// The profile's row for a segment of direction (ua, ub), |ub| <= |ua|: the
// nearest of kDirections + 1 steps from along an axis to the diagonal.
// The tangents halfway between the steps find it by the slope alone; only
// a slope within rounding of one of them needs the angle itself, so the
// row is the one the angle gives.
int DirectionRow(double ua, double ub) {
  const double x = std::abs(ua), y = std::abs(ub);
  static const std::array<double, kDirections> kBounds = [] {
    std::array<double, kDirections> bounds{};
    for (int r = 0; r < kDirections; ++r) bounds[r] = std::tan((r + 0.5) * (kPi / 4) / kDirections);
    return bounds;
  }();
  // The bounds below each of kBuckets steps of slope, where the search for
  // a slope in that step starts: at most one bound lies in a step.
  constexpr int kBuckets = 1024;  // a power of two: slope * kBuckets is exact
  static const std::array<std::uint8_t, kBuckets + 1> kBelow = [] {
    std::array<std::uint8_t, kBuckets + 1> below{};
    for (int j = 0; j <= kBuckets; ++j) {
      const double slope = static_cast<double>(j) / kBuckets;
      below[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(
          std::lower_bound(kBounds.begin(), kBounds.end(), slope) - kBounds.begin());
    }
    return below;
  }();
  if (x > 0 && y <= x) {
    const double slope = y / x;
    // The bounds up to the slope, as upper_bound counts them.
    int row = kBelow[static_cast<std::size_t>(slope * kBuckets)];
    while (row < kDirections && kBounds[row] <= slope) ++row;
    constexpr double kNear = 1e-9;
    const bool nearLower = row > 0 && slope - kBounds[row - 1] <= kNear * kBounds[row - 1];
    const bool nearUpper = row < kDirections && kBounds[row] - slope <= kNear * kBounds[row];
    if (!nearLower && !nearUpper) return row;
  }
  return static_cast<int>(std::lround(std::atan2(y, x) / (kPi / 4) * kDirections));
}

}  // namespace

const ThinLineRasteriser::Profile& ThinLineRasteriser::ProfileFor(double width) {
  for (const Profile& p : profiles_)
    if (p.width == width) return p;
  // A few widths are kept; pens rarely change width within a frame.
  constexpr std::size_t kKeptWidths = 4;
  if (profiles_.size() >= kKeptWidths) profiles_.erase(profiles_.begin());
  Profile profile;
  profile.width = width;
  const double half = width / 2;
  profile.length = static_cast<int>(std::ceil((half + std::sqrt(0.5)) * kProfileSteps)) + 2;
  profile.rows.resize(static_cast<std::size_t>(profile.length) * (kDirections + 1));
  for (int row = 0; row <= kDirections; ++row) {
    const double angle = kPi / 4 * row / kDirections;
    const double a = (std::sin(angle) + std::cos(angle)) / 2;
    const double b = (std::cos(angle) - std::sin(angle)) / 2;
    for (int i = 0; i < profile.length; ++i) {
      const double d = static_cast<double>(i) / kProfileSteps;
      const double share = ShareBelow(d + half, a, b) - ShareBelow(d - half, a, b);
      profile.rows[static_cast<std::size_t>(row * profile.length + i)] =
          static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0, 1.0) * 255));
    }
  }
  // A lookup gives entry floor(distance * kProfileSteps + 0.5) below the
  // row's last entry, so a shade from distance (i + 0.5) / kProfileSteps on
  // is one of the zeros after the last nonzero entry i.
  constexpr double kHair = 1e-6;  // far above the rounding of a distance
  profile.shadedWithin.resize(kDirections + 1);
  for (int row = 0; row <= kDirections; ++row) {
    const std::uint8_t* shades = profile.rows.data() + row * profile.length;
    int last = profile.length - 2;
    while (last >= 0 && shades[last] == 0) --last;
    profile.shadedWithin[static_cast<std::size_t>(row)] = (last + 0.5) / kProfileSteps + kHair;
    // Along an axis between pixel centres every pixel lies a whole number
    // of pixels from the segment (or from its nearer end).
    if (row == 0) profile.wholeOnAxis = shades[0] == 0xFF && last < kProfileSteps;
  }
  // A round end's share of a pixel, by sampling, averaged over the
  // directions in which the pixel may lie from the end's centre.
  constexpr int kSamples = 16;
  constexpr int kEndDirections = 4;
  profile.end.resize(static_cast<std::size_t>(profile.length));
  for (int i = 0; i < profile.length; ++i) {
    const double d = static_cast<double>(i) / kProfileSteps;
    int inside = 0;
    for (int k = 0; k < kEndDirections; ++k) {
      const double angle = kPi / 4 * k / (kEndDirections - 1);
      const double cx = d * std::cos(angle), cy = d * std::sin(angle);
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (sx + 0.5) / kSamples - 0.5 + cx, y = (sy + 0.5) / kSamples - 0.5 + cy;
          if (x * x + y * y <= half * half) ++inside;
        }
      }
    }
    profile.end[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
        std::lround(255.0 * inside / (kSamples * kSamples * kEndDirections)));
  }
  profiles_.push_back(std::move(profile));
  return profiles_.back();
}

PixelBox ThinLineRasteriser::Stroke(const PixelImage& image, PixelBox clip,
                                    std::span<const RasterPoint> points, double width,
                                    std::uint32_t argb) {
  if (!image.data || image.width <= 0 || image.height <= 0 || image.stride < image.width * 4)
    return {};
  if (!(width > 0 && width <= kMaxWidth) || (argb >> 24) == 0) return {};
  clip.left = std::max(clip.left, 0);
  clip.top = std::max(clip.top, 0);
  clip.right = std::min(clip.right, image.width);
  clip.bottom = std::min(clip.bottom, image.height);
  if (clip.Empty() || points.empty()) return {};

  height_ = image.height;
  const std::size_t blocks =
      static_cast<std::size_t>((image.width + kBlock - 1) / kBlock) * image.height;
  if (coverage_.size() < blocks * kBlock) coverage_.resize(blocks * kBlock);
  if (blockTouched_.size() < blocks) blockTouched_.resize(blocks);

  image_ = image;
  opaque_ = (argb >> 24) == 0xFF;
  penPixel_ = argb;  // opaque: premultiplied it is the same
  painted_ = {image.width, image.height, 0, 0};
  const Profile& profile = ProfileFor(width);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= points.size(); ++i) {
    if (i < points.size() && Finite(points[i])) continue;
    if (i > start) StrokeRun(points.subspan(start, i - start), profile, clip);
    start = i + 1;
  }
  return Blend(image, argb);
}

void ThinLineRasteriser::StrokeRun(std::span<const RasterPoint> run, const Profile& profile,
                                   PixelBox clip) {
  std::size_t last = run.size() - 1;
  while (last > 0 && run[last].x == run[0].x && run[last].y == run[0].y) --last;
  // Points repeated at the end change nothing.
  while (last > 0 && run[last - 1].x == run[last].x && run[last - 1].y == run[last].y) --last;
  if (last == 0) {
    StrokeSegment(run[0], run[0], profile, clip, true, true);  // a dot
    return;
  }
  RasterPoint from = run[0];
  bool first = true;
  for (std::size_t i = 1; i <= last; ++i) {
    if (run[i].x == from.x && run[i].y == from.y) continue;
    // Points that go up and down one vertical line (a chart's crowded pixel
    // column) cover just what one segment over their extent covers: round
    // joins make the union of the pieces that segment. Stroked once, each
    // pixel of the column is visited once instead of once a piece.
    std::size_t end = i;
    while (end < last && run[end + 1].x == from.x) ++end;
    if (!first && end > i && end < last && run[i].x == from.x) {
      double top = from.y, bottom = from.y;
      for (std::size_t k = i; k <= end; ++k) {
        top = std::min(top, run[k].y);
        bottom = std::max(bottom, run[k].y);
      }
      if (!StrokeAxisRun({from.x, top}, {from.x, bottom}, profile, clip))
        StrokeSegment({from.x, top}, {from.x, bottom}, profile, clip, false, false);
      from = run[end];
      i = end;
      continue;
    }
    const bool capped = first || i == last;
    if (capped || !(StrokeAxisRun(from, run[i], profile, clip) ||
                    StrokeKnownShape(from, run[i], profile, clip)))
      StrokeSegment(from, run[i], profile, clip, first, i == last);
    from = run[i];
    first = false;
  }
}

// A pixel's coverage only ever grows from zero where its block is listed
// (StrokeSegment's cover), so every
// pixel with some lies in a listed block: listing the blocks of all the
// pixels given a shade lists the same blocks as touching each pixel that
// had none, and the blend's result does not depend on their order.
void ThinLineRasteriser::CoverRows(int y0, int y1, int x0, int x1, const std::uint8_t* shades) {
  // Only the pixels with a shade (x1 - x0 < kBlock: in one or two blocks).
  while (x0 <= x1 && shades[0] == 0) {
    ++x0;
    ++shades;
  }
  while (x1 >= x0 && shades[x1 - x0] == 0) --x1;
  if (x0 > x1 || y0 > y1) return;
  const int n = x1 - x0 + 1;
  if (n == 1 && shades[0] == 0xFF && opaque_) {
    // A one-pixel opaque pen along pixel centres: the column in the pen's
    // colour.
    std::uint8_t* at = image_.data + static_cast<std::ptrdiff_t>(y0) * image_.stride +
                       static_cast<std::ptrdiff_t>(x0) * 4;
    for (int y = y0; y <= y1; ++y, at += image_.stride) std::memcpy(at, &penPixel_, 4);
    painted_.left = std::min(painted_.left, x0);
    painted_.right = std::max(painted_.right, x0 + 1);
    painted_.top = std::min(painted_.top, y0);
    painted_.bottom = std::max(painted_.bottom, y1 + 1);
    return;
  }
  const int blocks = x1 / kBlock - x0 / kBlock + 1;
  // Local copies: the byte stores below could alias the members.
  std::uint8_t* touched = blockTouched_.data();
  std::size_t listed = touched_.size();
  touched_.resize(listed + static_cast<std::size_t>(y1 - y0 + 1) * blocks);
  std::uint64_t* list = touched_.data();
  std::uint8_t* coverage = coverage_.data();
  const int column = x0 / kBlock;
  // Down a strip, a row's coverage and listing follow the row's above.
  if (n == 1) {
    // A one-pixel pen along pixel centres: one pixel a row.
    const std::uint8_t shade = shades[0];
    std::uint8_t* at = coverage + CoverageAt(x0, y0);
    std::size_t block = BlockAt(column, y0);
    for (int y = y0; y <= y1; ++y, at += kBlock, ++block) {
      if (*at < shade) *at = shade;
      if (touched[block]) continue;
      touched[block] = 1;
      list[listed++] = Listed(y, column);
    }
  } else {
    // The pixel's places in the first row (in one or two strips).
    std::size_t first[kBlock];
    for (int i = 0; i < n; ++i) first[i] = CoverageAt(x0 + i, y0);
    for (int y = y0; y <= y1; ++y) {
      const std::size_t down = static_cast<std::size_t>(y - y0) * kBlock;
      for (int i = 0; i < n; ++i) {
        std::uint8_t& held = coverage[first[i] + down];
        held = std::max(held, shades[i]);
      }
      for (int b = 0; b < blocks; ++b) {
        const std::size_t block = BlockAt(column + b, y0) + static_cast<std::size_t>(y - y0);
        if (touched[block]) continue;
        touched[block] = 1;
        list[listed++] = Listed(y, column + b);
      }
    }
  }
  touched_.resize(listed);
}

void ThinLineRasteriser::CoverColumns(int x0, int x1, int y0, int y1, const std::uint8_t* shades) {
  if (x0 > x1) return;
  const int blocks = x1 / kBlock - x0 / kBlock + 1;
  std::uint8_t* touched = blockTouched_.data();
  for (int y = y0; y <= y1; ++y) {
    const std::uint8_t shade = shades[y - y0];
    if (shade == 0) continue;
    if (shade == 0xFF && opaque_) {
      // Whole pixels of an opaque pen (see CoverRows).
      auto* at = reinterpret_cast<std::uint32_t*>(image_.data +
                                                  static_cast<std::ptrdiff_t>(y) * image_.stride);
      std::fill(at + x0, at + x1 + 1, penPixel_);
      painted_.left = std::min(painted_.left, x0);
      painted_.right = std::max(painted_.right, x1 + 1);
      painted_.top = std::min(painted_.top, y);
      painted_.bottom = std::max(painted_.bottom, y + 1);
      continue;
    }
    std::uint8_t* coverage = coverage_.data();
    for (int x = x0; x <= x1; ++x) {
      std::uint8_t& held = coverage[CoverageAt(x, y)];
      held = std::max(held, shade);
    }
    for (int b = 0; b < blocks; ++b) {
      const std::size_t block = BlockAt(x0 / kBlock + b, y);
      if (touched[block]) continue;
      touched[block] = 1;
      touched_.push_back(Listed(y, x0 / kBlock + b));
    }
  }
}

bool ThinLineRasteriser::StrokeAxisRun(RasterPoint from, RasterPoint to, const Profile& profile,
                                       PixelBox clip) {
  if (!profile.wholeOnAxis) return false;
  const bool vertical = from.x == to.x;
  if (!vertical && from.y != to.y) return false;
  if (!OnPixelCentre(from.x) || !OnPixelCentre(from.y) || !OnPixelCentre(to.x) ||
      !OnPixelCentre(to.y)) {
    return false;
  }
  const int x0 = static_cast<int>(std::floor(std::min(from.x, to.x)));
  const int x1 = static_cast<int>(std::floor(std::max(from.x, to.x)));
  const int y0 = static_cast<int>(std::floor(std::min(from.y, to.y)));
  const int y1 = static_cast<int>(std::floor(std::max(from.y, to.y)));
  if (x0 == x1 && y0 == y1) return false;  // a point: no axis
  const int left = std::max(x0, clip.left), right = std::min(x1, clip.right - 1);
  const int top = std::max(y0, clip.top), bottom = std::min(y1, clip.bottom - 1);
  if (left > right || top > bottom) return true;
  static constexpr std::uint8_t kWhole[] = {0xFF};
  if (vertical) {
    CoverRows(top, bottom, left, left, kWhole);
  } else {
    CoverColumns(left, right, top, top, kWhole);
  }
  return true;
}

// Inlined always: every pixel a stroke shades passes here.
[[gnu::always_inline]] inline void ThinLineRasteriser::Cover(std::uint8_t* coverage,
                                                             std::uint8_t* blockTouched,
                                                             std::size_t height,
                                                             std::vector<std::uint64_t>& touched,
                                                             int x, int y, std::uint8_t shade) {
  // Pixels within the image: x and y are never negative.
  const auto at = static_cast<std::size_t>(x);
  const std::size_t column = at / kBlock;
  const std::size_t block = column * height + static_cast<std::size_t>(y);
  std::uint8_t& held = coverage[block * kBlock + at % kBlock];
  held = std::max(held, shade);
  // Every pixel with some coverage lies in a listed block, so the first
  // one given a shade (never zero) in a block lists it: no test of the
  // coverage held, whose branch would go either way pixel by pixel.
  std::uint8_t& listed = blockTouched[block];
  if (!listed) {
    listed = 1;
    touched.push_back(Listed(y, static_cast<int>(column)));
  }
}

bool ThinLineRasteriser::StrokeKnownShape(RasterPoint from, RasterPoint to, const Profile& profile,
                                          PixelBox clip) {
  if (!OnPixelCentre(from.x) || !OnPixelCentre(from.y) || !OnPixelCentre(to.x) ||
      !OnPixelCentre(to.y)) {
    return false;
  }
  // Whole numbers, exactly.
  const double dx = to.x - from.x, dy = to.y - from.y;
  if (dx == 0 || dy == 0 || std::abs(dx) > kShapeReachX || std::abs(dy) > kShapeReachY)
    return false;
  // Ends within the clip: the segment is stroked whole, never cut, and
  // the clip only leaves out pixels.
  const auto inClip = [&](RasterPoint p) {
    return p.x >= clip.left && p.x <= clip.right && p.y >= clip.top && p.y <= clip.bottom;
  };
  if (!inClip(from) || !inClip(to)) return false;
  constexpr int kRows = 2 * kShapeReachY + 1;
  if (profile.shapes.empty())
    profile.shapes.resize(static_cast<std::size_t>((2 * kShapeReachX + 1) * kRows));
  Shape& shape = profile.shapes[static_cast<std::size_t>(
      (static_cast<int>(dx) + kShapeReachX) * kRows + static_cast<int>(dy) + kShapeReachY)];
  if (!shape.made) {
    // The same segment from the centre of pixel (0, 0), in a clip that
    // holds all it shades.
    constexpr int kAround = kShapeReachY + 8;
    recording_ = &shape.pixels;
    StrokeSegment({0.5, 0.5}, {0.5 + dx, 0.5 + dy}, profile, {-kAround, -kAround, kAround, kAround},
                  false, false);
    recording_ = nullptr;
    shape.box = {kAround, kAround, -kAround, -kAround};
    for (const ShapePixel& p : shape.pixels)
      shape.box = shape.box.With({p.x, p.y, p.x + 1, p.y + 1});
    shape.made = true;
  }
  const int x0 = static_cast<int>(std::floor(from.x)), y0 = static_cast<int>(std::floor(from.y));
  const bool inside = x0 + shape.box.left >= clip.left && x0 + shape.box.right <= clip.right &&
                      y0 + shape.box.top >= clip.top && y0 + shape.box.bottom <= clip.bottom;
  std::uint8_t* const coverage = coverage_.data();
  std::uint8_t* const blockTouched = blockTouched_.data();
  const std::size_t height = static_cast<std::size_t>(height_);
  for (const ShapePixel& p : shape.pixels) {
    const int x = x0 + p.x, y = y0 + p.y;
    if (!inside && (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)) continue;
    Cover(coverage, blockTouched, height, touched_, x, y, p.shade);
  }
  return true;
}

// Built for the wider instruction set too where the processor has it (the
// pixel lines' floors and ceilings in one instruction each): the same
// operations, the same shades.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void ThinLineRasteriser::StrokeSegment(RasterPoint from, RasterPoint to, const Profile& profile,
                                       PixelBox clip, bool capFrom, bool capTo) {
  // Walk the segment's longer axis (major) pixel line by pixel line; across
  // it (minor), visit the pixels whose centres may lie within reach.
  const bool steep = std::abs(to.y - from.y) > std::abs(to.x - from.x);
  // Along the major axis first, as `length` below is worked out.
  const double length0 =
      steep ? std::hypot(to.y - from.y, to.x - from.x) : std::hypot(to.x - from.x, to.y - from.y);
  const double ua = length0 > 0 ? (steep ? to.y - from.y : to.x - from.x) / length0 : 1;
  const double ub = length0 > 0 ? (steep ? to.x - from.x : to.y - from.y) / length0 : 0;
  const double half = profile.width / 2;
  const double spread = HalfSpread(ua, ub), flat = std::abs(std::abs(ua) - std::abs(ub)) / 2;
  const double reach = half + spread + 1.0 / kProfileSteps;
  // Far-off ends are cut where they no longer reach into the clip, which
  // keeps huge coordinates out of the pixel arithmetic below.
  const double margin = reach + 1;
  const double left = clip.left - margin, top = clip.top - margin, right = clip.right + margin,
               bottom = clip.bottom + margin;
  // A segment within the box is left whole (the cut would keep all of it:
  // the roundings keep the order of the coordinates), so its length stays
  // too: a chart's line is mostly such segments.
  const auto within = [&](RasterPoint p) {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  };
  const bool whole = within(from) && within(to);
  if (!whole && !ClipSegment(from, to, left, top, right, bottom)) return;
  const double a0 = steep ? from.y : from.x, b0 = steep ? from.x : from.y;
  const double a1 = steep ? to.y : to.x, b1 = steep ? to.x : to.y;
  const double length = whole ? length0 : std::hypot(a1 - a0, b1 - b0);
  const double slope = a1 != a0 ? (b1 - b0) / (a1 - a0) : 0;
  const double aMin = std::min(a0, a1), aMax = std::max(a0, a1);
  const int majorLo = steep ? clip.top : clip.left, majorHi = steep ? clip.bottom : clip.right;
  const int minorLo = steep ? clip.left : clip.top, minorHi = steep ? clip.right : clip.bottom;
  const int row = std::clamp(DirectionRow(ua, ub), 0, kDirections);
  const std::uint8_t* shades =
      profile.rows.data() + static_cast<std::ptrdiff_t>(row) * profile.length;
  // A segment without caps shades a pixel by the distance of its centre
  // from the segment (from the body or the nearer end), so only pixels
  // within `shaded` of it take some: each pixel line's range is narrowed
  // to those, which skips about half the pixels a chart's short segments
  // would visit.
  const bool plain = length > 0 && !capFrom && !capTo;
  const double shaded = profile.shadedWithin[static_cast<std::size_t>(row)];
  const double perUa = 1 / ua;
  const double limit = profile.length - 1;
  auto lookUp = [&](const std::uint8_t* table, double distance) -> std::uint32_t {
    const double step = distance * kProfileSteps + 0.5;
    return step >= limit ? 0 : table[static_cast<int>(step)];
  };
  // A pixel across a line's end: the line's shade over the share of the
  // pixel before the end, the round end's beyond it.
  auto capped = [&](double side, double inward, double toEnd) -> std::uint32_t {
    const double before = ShareBelow(inward, spread, flat);
    return static_cast<std::uint32_t>(std::lround(
        lookUp(shades, side) * before + lookUp(profile.end.data(), toEnd) * (1 - before)));
  };

  auto minorAt = [&](double a) { return b0 + (std::clamp(a, aMin, aMax) - a0) * slope; };
  // Raises a pixel's coverage to the shade, and lists its block for the
  // blend once. Every pixel a stroke reaches passes here, so it works on
  // local copies: the byte stores could alias the members, which would be
  // read again after each of them.
  std::uint8_t* const coverageOf = coverage_.data();
  std::uint8_t* const blockTouched = blockTouched_.data();
  const std::size_t height = static_cast<std::size_t>(height_);
  std::vector<ShapePixel>* const recording = recording_;
  const auto cover = [&](int x, int y, std::uint8_t shade) {
    if (recording) {
      recording->push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), shade});
    } else {
      Cover(coverageOf, blockTouched, height, touched_, x, y, shade);
    }
  };
  const int mFrom = std::max(majorLo, static_cast<int>(std::floor(aMin - reach)));
  const int mTo = std::min(majorHi - 1, static_cast<int>(std::floor(aMax + reach)));
  // Along an axis, the pixel lines well inside the segment (past its caps
  // and joins) all take the same shades, worked out once: a chart's
  // vertical column strokes are mostly such lines.
  constexpr int kStraightReach = 8;
  std::uint8_t straight[kStraightReach];
  int straightFrom = 0, straightTo = -1;
  double straightAlongLo = 0, straightAlongHi = -1;
  if (length > 0 && b1 == b0) {
    const int kFrom = std::max(minorLo, static_cast<int>(std::ceil(b0 - reach - 0.5)));
    const int kTo = std::min(minorHi - 1, static_cast<int>(std::floor(b0 + reach - 0.5)));
    if (kTo - kFrom < kStraightReach) {
      straightFrom = kFrom;
      straightTo = kTo;
      for (int k = kFrom; k <= kTo; ++k) {
        const double vb = k + 0.5 - b0;
        straight[k - kFrom] =
            static_cast<std::uint8_t>(std::min(lookUp(shades, std::abs(-vb * ua)), 255u));
      }
      straightAlongLo = spread;
      straightAlongHi = length - spread;
    }
  }
  // Whether pixel line m is one of those (they follow one another).
  const auto isStraight = [&](int m) {
    const double along = (m + 0.5 - a0) * ua;
    return along >= straightAlongLo && along <= straightAlongHi;
  };
  for (int m = mFrom; m <= mTo; ++m) {
    const double c = m + 0.5;
    const double va = c - a0;
    if (straightTo >= straightFrom && isStraight(m)) {
      // The last of them: along grows or falls with m by ua (±1) a line,
      // so it is found from where the range ends, checked line by line.
      const double guess = ua > 0 ? a0 + straightAlongHi - 0.5 : a0 - straightAlongLo - 0.5;
      int last = static_cast<int>(
          std::clamp(std::floor(guess), static_cast<double>(m), static_cast<double>(mTo)));
      while (last < mTo && isStraight(last + 1)) ++last;
      while (last > m && !isStraight(last)) --last;
      if (steep) {
        CoverRows(m, last, straightFrom, straightTo, straight);
      } else {
        CoverColumns(m, last, straightFrom, straightTo, straight);
      }
      m = last;
      continue;
    }
    const double side1 = minorAt(c - reach), side2 = minorAt(c + reach);
    const double lo = std::min(side1, side2) - reach, hi = std::max(side1, side2) + reach;
    int kFrom = std::max(minorLo, static_cast<int>(std::ceil(lo - 0.5)));
    int kTo = std::min(minorHi - 1, static_cast<int>(std::floor(hi - 0.5)));
    if (plain) {
      // Beyond an end the segment is farther than this line is from it.
      const double off = c < aMin ? aMin - c : c > aMax ? c - aMax : 0;
      if (off >= shaded) continue;
      // Within `shaded` of the segment's line: |va * ub - vb * ua| below it.
      // Multiplied by 1 / ua rather than divided, the band's ends move by
      // a rounding, far less than the hair `shaded` leaves: a pixel that
      // moves in or out takes no shade.
      const double bandLo = (va * ub - shaded) * perUa, bandHi = (va * ub + shaded) * perUa;
      double near = std::min(bandLo, bandHi) + b0, far = std::max(bandLo, bandHi) + b0;
      if (off > 0) {
        // Within reach of the part of the segment as near as that to the
        // line, across at most the rest of the distance.
        const double across = std::sqrt(shaded * shaded - off * off);
        const double s1 = minorAt(c - shaded), s2 = minorAt(c + shaded);
        near = std::max(near, std::min(s1, s2) - across);
        far = std::min(far, std::max(s1, s2) + across);
      }
      kFrom = std::max(kFrom, static_cast<int>(std::ceil(near - 0.5)));
      kTo = std::min(kTo, static_cast<int>(std::floor(far - 0.5)));
      // The shades of the cases below a plain segment reaches, in a loop
      // without the others' tests.
      for (int k = kFrom; k <= kTo; ++k) {
        const double vb = k + 0.5 - b0;
        const double along = va * ua + vb * ub;
        double distance;
        if (along <= 0) {
          distance = std::sqrt(va * va + vb * vb);
        } else if (along >= length) {
          const double wa = c - a1, wb = k + 0.5 - b1;
          distance = std::sqrt(wa * wa + wb * wb);
        } else {
          distance = std::abs(va * ub - vb * ua);
        }
        const std::uint32_t shade = lookUp(shades, distance);
        if (shade == 0) continue;
        const auto coverage = static_cast<std::uint8_t>(shade);  // the table's bytes
        if (steep)
          cover(k, m, coverage);
        else
          cover(m, k, coverage);
      }
      continue;
    }
    for (int k = kFrom; k <= kTo; ++k) {
      const double vb = k + 0.5 - b0;
      const double along = va * ua + vb * ub;
      const double side = std::abs(va * ub - vb * ua);
      std::uint32_t shade;
      if (length == 0) {
        shade = lookUp(profile.end.data(), std::sqrt(va * va + vb * vb));
      } else if (capFrom && along < spread && (!capTo || along < length / 2)) {
        shade = capped(side, along, std::sqrt(va * va + vb * vb));
      } else if (capTo && along > length - spread) {
        const double wa = c - a1, wb = k + 0.5 - b1;
        shade = capped(side, length - along, std::sqrt(wa * wa + wb * wb));
      } else if (along <= 0) {
        // Where segments meet, the pixels about the point are shaded by
        // their distance from it, as a round join covers them.
        shade = lookUp(shades, std::sqrt(va * va + vb * vb));
      } else if (along >= length) {
        const double wa = c - a1, wb = k + 0.5 - b1;
        shade = lookUp(shades, std::sqrt(wa * wa + wb * wb));
      } else {
        shade = lookUp(shades, side);
      }
      if (shade == 0) continue;
      const auto coverage = static_cast<std::uint8_t>(std::min(shade, 255u));
      if (steep)
        cover(k, m, coverage);
      else
        cover(m, k, coverage);
    }
  }
}

#if defined(__SSE2__)
namespace {

// Each 16-bit lane's x / 255, rounded, for x up to 255 * 255: the blend's
// division below, on eight lanes at once.
__m128i DivideLanes(__m128i x) {
  const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(0x80));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// The blend of the pen over the eight pixels at `pixels` (little-endian
// words), shares[i] for pixel i: the same arithmetic as Blend's pixel by
// pixel, channel by channel in 16-bit lanes, so the same bytes; a pixel of
// no share keeps its bytes (x * 255 / 255 is x).
void BlendBlock(std::uint8_t* pixels, std::uint64_t shares, std::uint32_t argb) {
  const __m128i zero = _mm_setzero_si128();
  __m128i k = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(shares)), zero);
  const auto alpha = static_cast<short>(argb >> 24);
  if (alpha != 255) k = DivideLanes(_mm_mullo_epi16(k, _mm_set1_epi16(alpha)));
  const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), k);
  // The pen at full strength, blue, green, red, alpha for two pixels.
  const auto channel = [&](int shift) { return static_cast<short>((argb >> shift) & 0xFF); };
  const __m128i pen = _mm_setr_epi16(channel(0), channel(8), channel(16), 255, channel(0),
                                     channel(8), channel(16), 255);
  // Two pixels' channels from lanes of their shares spread four to a pixel.
  const auto blendTwo = [&](__m128i channels, __m128i k4, __m128i rest4) {
    return DivideLanes(_mm_add_epi16(_mm_mullo_epi16(pen, k4), _mm_mullo_epi16(channels, rest4)));
  };
  const __m128i kLow = _mm_unpacklo_epi16(k, k), kHigh = _mm_unpackhi_epi16(k, k);
  const __m128i restLow = _mm_unpacklo_epi16(rest, rest), restHigh = _mm_unpackhi_epi16(rest, rest);
  const __m128i k4[4] = {_mm_unpacklo_epi32(kLow, kLow), _mm_unpackhi_epi32(kLow, kLow),
                         _mm_unpacklo_epi32(kHigh, kHigh), _mm_unpackhi_epi32(kHigh, kHigh)};
  const __m128i rest4[4] = {
      _mm_unpacklo_epi32(restLow, restLow), _mm_unpackhi_epi32(restLow, restLow),
      _mm_unpacklo_epi32(restHigh, restHigh), _mm_unpackhi_epi32(restHigh, restHigh)};
  for (int half = 0; half < 2; ++half) {
    // A half of no share keeps its pixels: a steep line shades two or
    // three pixels of a block.
    if (((shares >> (32 * half)) & 0xFFFFFFFFu) == 0) continue;
    auto* at = reinterpret_cast<__m128i*>(pixels + 16 * half);
    const __m128i four = _mm_loadu_si128(at);
    const __m128i first = blendTwo(_mm_unpacklo_epi8(four, zero), k4[2 * half], rest4[2 * half]);
    const __m128i second =
        blendTwo(_mm_unpackhi_epi8(four, zero), k4[2 * half + 1], rest4[2 * half + 1]);
    _mm_storeu_si128(at, _mm_packus_epi16(first, second));
  }
}

}  // namespace
#endif

PixelBox ThinLineRasteriser::Blend(const PixelImage& image, std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  // The pen's colour at full strength, premultiplied, as two 16-bit lanes
  // of two channels each: alpha and green, red and blue.
  const std::uint32_t penAG = 0x00FF0000 | ((argb >> 8) & 0xFF), penRB = argb & 0x00FF00FF;
  // Each lane's x / 255, rounded, for x up to 255 * 255.
  auto divide = [](std::uint32_t lanes) {
    lanes += 0x00800080;
    return ((lanes + ((lanes >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  };
  PixelBox changed{image.width, image.height, 0, 0};
  for (const std::uint64_t listed : touched_) {
    const int y = static_cast<int>(listed >> 32);
    const int column = static_cast<int>(listed & 0xFFFFFFFFu);
    const std::size_t block = BlockAt(column, y);
    blockTouched_[block] = 0;
    const int x0 = column * kBlock;
    const int x1 = std::min(x0 + kBlock, image.width);
    std::uint8_t* cover = coverage_.data() + block * kBlock;
    std::uint8_t* row = image.data + static_cast<std::ptrdiff_t>(y) * image.stride;
    // The block's shares as the bytes of one word, pixel x0 + i in byte i:
    // the pixels with some are found by their bits, the others skipped.
    // A block past the image's right edge holds none beyond it.
    static_assert(kBlock == 8);
    std::uint64_t shares = 0;
    if (std::endian::native == std::endian::little) {
      std::memcpy(&shares, cover, kBlock);
    } else {
      for (int i = 0; i < kBlock; ++i) shares |= static_cast<std::uint64_t>(cover[i]) << (8 * i);
    }
    std::memset(cover, 0, kBlock);
    if (shares != 0) {
      changed.left = std::min(changed.left, x0 + std::countr_zero(shares) / 8);
      changed.right = std::max(changed.right, x0 + kBlock - std::countl_zero(shares) / 8);
    }
#if defined(__SSE2__)
    if (x1 - x0 == kBlock && std::endian::native == std::endian::little && shares != 0) {
      BlendBlock(row + x0 * 4, shares, argb);
      shares = 0;
    }
#endif
    while (shares != 0) {
      const int i = std::countr_zero(shares) / 8;
      const std::uint32_t c = static_cast<std::uint32_t>(shares >> (8 * i)) & 0xFF;
      shares &= ~(std::uint64_t{0xFF} << (8 * i));
      const int x = x0 + i;
      // Source over: the pen's colour at k of full strength over the rest
      // of the (premultiplied) pixel.
      const std::uint32_t k = alpha == 255 ? c : divide(c * alpha) & 0xFF, rest = 255 - k;
      std::uint32_t pixel;
      if (k == 255) {
        // Fully covered by an opaque pen: the blend below gives the pen.
        pixel = penAG << 8 | penRB;
      } else {
        std::memcpy(&pixel, row + x * 4, 4);
        const std::uint32_t ag = divide(penAG * k + ((pixel >> 8) & 0x00FF00FF) * rest);
        const std::uint32_t rb = divide(penRB * k + (pixel & 0x00FF00FF) * rest);
        pixel = ag << 8 | rb;
      }
      std::memcpy(row + x * 4, &pixel, 4);
    }
    changed.top = std::min(changed.top, y);
    changed.bottom = std::max(changed.bottom, y + 1);
  }
  touched_.clear();
  if (!painted_.Empty()) {
    changed.left = std::min(changed.left, painted_.left);
    changed.top = std::min(changed.top, painted_.top);
    changed.right = std::max(changed.right, painted_.right);
    changed.bottom = std::max(changed.bottom, painted_.bottom);
  }
  if (changed.Empty()) return {};
  return changed;
}

}  // namespace kit
