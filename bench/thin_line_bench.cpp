// Smoothed thin lines as a chart draws them: five lines of 2,000 points each
// over 1260 pixels (two points to most columns, through pixel centres as the
// canvas puts them), stroked into a 1260x720 image surface. The
// yardstick is cairo's own antialiased stroke of the same lines (round ends
// and joins), run alternately with the kit's rasteriser; the ratio is
// cairo's time over the rasteriser's.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "kit/wx/thin_line_raster.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1260, kHeight = 720, kPoints = 2000, kLines = 5;

std::vector<std::vector<kit::RasterPoint>> ChartLines() {
  std::vector<std::vector<kit::RasterPoint>> lines;
  for (int l = 0; l < kLines; ++l) {
    std::vector<kit::RasterPoint> line;
    const double middle = 80 + l * 130, swing = 40 + l * 10;
    for (int i = 0; i < kPoints; ++i) {
      const int x = i * (kWidth - 1) / kPoints;
      const int y = static_cast<int>(
          std::lround(middle + swing * std::sin(i * 0.011 * (l + 1)) + 8 * std::sin(i * 0.37 + l)));
      line.push_back({x + 0.5, y + 0.5});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void BM_ThinLines(benchmark::State& state) {
  const double width = static_cast<double>(state.range(0));
  const auto lines = ChartLines();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  const kit::PixelImage image{cairo_image_surface_get_data(surface), kWidth, kHeight,
                              cairo_image_surface_get_stride(surface)};
  kit::ThinLineRasteriser rasteriser;
  Clock::duration byCairo{}, byRasteriser{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const auto& line : lines) {
      cairo_move_to(cr, line[0].x, line[0].y);
      for (const auto& p : line) cairo_line_to(cr, p.x, p.y);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto t1 = Clock::now();
    for (const auto& line : lines)
      rasteriser.Stroke(image, {0, 0, kWidth, kHeight}, line, width, 0xFF0000FF);
    cairo_surface_mark_dirty(surface);
    const auto t2 = Clock::now();
    byCairo += t1 - t0;
    byRasteriser += t2 - t1;
    benchmark::DoNotOptimize(image.data[0]);
  }
  cairo_surface_destroy(surface);
  auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["cairo_ms"] = ms(byCairo);
  state.counters["rasteriser_ms"] = ms(byRasteriser);
  state.counters["cairo_vs_rasteriser"] = std::chrono::duration<double>(byCairo).count() /
                                          std::chrono::duration<double>(byRasteriser).count();
}
BENCHMARK(BM_ThinLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
