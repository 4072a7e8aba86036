// The pixels of a chart's usual outputs drawn together: candles, smoothed
// averages (opaque, see-through and two pixels wide), volume sticks and
// coloured sticks from zero, with a few bars to a pixel column and with
// many, as a chart of years of daily bars shows them. The drawing is made
// faster over time; what it draws must stay the same pixel for pixel, so
// each picture is kept as a digest of its pixels. A deliberate change of
// the look records new digests (the test prints them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/pane_draw_fixture.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"

namespace {

// A price swinging hard, a cycle every few dozen bars, as the lines of a
// dense chart run steeply up and down their columns.
std::vector<double> Closes(int bars) {
  std::vector<double> closes;
  double price = 50;
  for (int i = 0; i < bars; ++i) {
    price += std::sin(i * 0.07) * 0.8 + std::cos(i * 0.31) * 0.5;
    closes.push_back(price);
  }
  return closes;
}

// The average of the `span` values up to each bar (NaN before the first
// full span), as a moving average's output holds it.
std::vector<double> Average(const std::vector<double>& values, int span) {
  std::vector<double> out(values.size(), std::nan(""));
  double sum = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    sum += values[i];
    if (i >= static_cast<std::size_t>(span)) sum -= values[i - static_cast<std::size_t>(span)];
    if (i + 1 >= static_cast<std::size_t>(span)) out[i] = sum / span;
  }
  return out;
}

std::shared_ptr<FormulaData> Line(std::vector<double> values, ArgbColor color, float width) {
  auto output = qv::testing::DrawnOutput(std::move(values), kDrawLine, color);
  output->visualAttribute.smoothOption = 1;
  if (width > 0) {
    output->visualAttribute.widthIsDefault = false;
    output->visualAttribute.width = width;
  }
  return output;
}

class PaneOutputsPictureTest : public qv::testing::PaneDrawTest {
 protected:
  // FNV-1a over the picture's red, green and blue bytes, row by row.
  std::uint64_t Digest() const {
    std::uint64_t digest = 14695981039346656037ull;
    const unsigned char* rgb = shot.GetData();
    const std::size_t bytes = static_cast<std::size_t>(shot.GetWidth()) * shot.GetHeight() * 3;
    for (std::size_t i = 0; i < bytes; ++i) digest = (digest ^ rgb[i]) * 1099511628211ull;
    return digest;
  }
};

TEST_F(PaneOutputsPictureTest, TheChartsOutputsKeepTheirPixels) {
  struct Case {
    const char* name;
    int bars;
    float slot;  // pixels a bar
    std::uint64_t prices, indicators;
  } cases[] = {
      {"sparse", 240, 2.5f, 18223806673635504195ull, 8427117255797654776ull},
      {"dense", 6000, 0.125f, 16775002456910176339ull, 1512688962858917913ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> closes = Closes(c.bars);
    std::vector<double> open, high, low;
    for (std::size_t i = 0; i < closes.size(); ++i) {
      const double o = i == 0 ? closes[0] : closes[i - 1];
      open.push_back(o);
      high.push_back(std::max(o, closes[i]) + 0.6);
      low.push_back(std::min(o, closes[i]) - 0.6);
    }
    auto stock = qv::testing::DrawnOutput(closes, kDrawStock, 0xFF0000FF);
    stock->attributeSeries[FormulaData::kOpenSeries] = open;
    stock->attributeSeries[FormulaData::kHighSeries] = high;
    stock->attributeSeries[FormulaData::kLowSeries] = low;
    stock->visualAttribute.stockStyle = kStockCandle;
    // The prices and their averages, over the range the prices span.
    double lowest = low[0], highest = high[0];
    for (std::size_t i = 0; i < closes.size(); ++i) {
      lowest = std::min(lowest, low[i]);
      highest = std::max(highest, high[i]);
    }
    Show({stock, Line(Average(closes, 10), 0xFFC00000, 0), Line(Average(closes, 50), 0xFF008000, 0),
          Line(Average(closes, 5), 0x800000FF, 0), Line(Average(closes, 30), 0xFF806000, 2)},
         c.bars, lowest, highest, 0, -1, c.slot);
    Draw(std::string("pane_picture_prices_") + c.name);
    const std::uint64_t prices = Digest();
    // Volume sticks with their average, and sticks round zero coloured by
    // their sign with two lines over them.
    const std::vector<double> trend = Average(closes, 20);
    std::vector<double> volume, swing;
    for (int i = 0; i < c.bars; ++i) {
      volume.push_back(40 + (i * 37) % 45);
      swing.push_back(closes[static_cast<std::size_t>(i)] -
                      trend[static_cast<std::size_t>(std::max(i, 19))]);
    }
    auto sticks = qv::testing::DrawnOutput(volume, kDrawVolStick, 0xFF0000FF);
    auto signs = qv::testing::DrawnOutput(swing, kDrawColorStick, 0xFF00A000);
    for (const double v : swing)
      signs->visualAttribute.barColors1.push_back(v < 0 ? 0xFFFF0000 : 0xFF00A000);
    Show({sticks, Line(Average(volume, 10), 0xFFFF0000, 0), signs,
          Line(Average(swing, 9), 0xFF0000C0, 0), Line(Average(swing, 3), 0xFFA000A0, 1.5f)},
         c.bars, -30, 90, 0, -1, c.slot);
    Draw(std::string("pane_picture_indicators_") + c.name);
    const std::uint64_t indicators = Digest();
    EXPECT_EQ(prices, c.prices) << "prices " << prices;
    EXPECT_EQ(indicators, c.indicators) << "indicators " << indicators;
  }
}

}  // namespace
