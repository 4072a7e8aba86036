#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "qv_orbisk/chart/canvas/pane_draw_fixture.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/formula/builtin_attributes.h"

namespace {

using qv::testing::kProbeWhite;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const wxColour kUp(0, 128, 0), kDown(255, 0, 0), kBlack(0, 0, 0);

struct Bar {
  double open, high, low, close;
};

std::shared_ptr<FormulaData> Stock(const std::vector<Bar>& bars, int style) {
  std::vector<double> open, high, low, close;
  for (const Bar& b : bars) {
    open.push_back(b.open);
    high.push_back(b.high);
    low.push_back(b.low);
    close.push_back(b.close);
  }
  auto output = qv::testing::DrawnOutput(close, kDrawStock, 0xFF0000FF);
  output->attributeSeries[FormulaData::kOpenSeries] = open;
  output->attributeSeries[FormulaData::kHighSeries] = high;
  output->attributeSeries[FormulaData::kLowSeries] = low;
  output->visualAttribute.stockStyle = style;
  return output;
}

class PaneDrawPricesTest : public qv::testing::PaneDrawTest {
 protected:
  // The colour of the body at the bar's centre, between open and close.
  wxColour Body(int bar, const Bar& b) const { return AtBar(bar, (b.open + b.close) / 2); }
  // The wick just inside high, at the centre.
  wxColour Wick(int bar, const Bar& b) const { return At(X(bar), Y(b.high) + 2); }
};

TEST_F(PaneDrawPricesTest, CandlesInTheUpAndDownColoursAndADojiCross) {
  const std::vector<Bar> bars = {{20, 60, 10, 50}, {50, 70, 20, 30}, {40, 60, 20, 40}};
  Show({Stock(bars, kStockCandle)}, 3);
  Draw("pane_candles");
  EXPECT_EQ(Body(0, bars[0]), kUp);
  EXPECT_EQ(Wick(0, bars[0]), kUp);
  EXPECT_EQ(Body(1, bars[1]), kDown);
  EXPECT_EQ(Wick(1, bars[1]), kDown);
  EXPECT_TRUE(IsBackground(X(0), Y(65)));  // above the high
  // The body spans three quarters of the bar width.
  EXPECT_NEAR(RowRun(X(0), Y(35), kUp), 30.6 * 0.75, 1.5);
  // The doji is a cross in the theme's contrast colour: black on white, white
  // on black.
  EXPECT_EQ(AtBar(2, 40), kBlack);
  EXPECT_EQ(At(X(2) - 5, Y(40)), kBlack);
  EXPECT_EQ(Wick(2, bars[2]), kBlack);
  EXPECT_TRUE(IsBackground(X(2) - 5, Y(40) - 3));

  theme->BackgroundColor = 0xFF101010;
  Draw("pane_candles_dark");
  EXPECT_EQ(AtBar(2, 40), kProbeWhite);
  EXPECT_EQ(At(X(2) - 5, Y(40)), kProbeWhite);
  EXPECT_EQ(contrast_color(*theme), 0xFFFFFFFFu);
  theme->BackgroundColor = 0xFF808080;  // (128, 128, 128) is nearer to white
  EXPECT_EQ(contrast_color(*theme), 0xFF000000u);
}

TEST_F(PaneDrawPricesTest, ScriptColoursThemeBordersAndBarsWithoutPrices) {
  const std::vector<Bar> bars = {{20, 60, 10, 50}, {kNaN, kNaN, kNaN, kNaN}, {50, 70, 20, 30}};
  auto output = Stock(bars, kStockCandle);
  output->visualAttribute.upColor = OptionalColor(0xFF0000FF);
  theme->DownBorderColor = 0xFF000000;
  Show({output}, 3);
  Draw("pane_candles_script_colours");
  EXPECT_EQ(Body(0, bars[0]), qv::testing::kProbeBlue);
  EXPECT_EQ(Body(2, bars[2]), kDown);
  // The border pen outlines the falling body and draws its wick.
  EXPECT_EQ(Wick(2, bars[2]), kBlack);
  const int left = X(2) - RowRun(X(2), Y(40), kDown) / 2 - 1;
  EXPECT_EQ(At(left, Y(40)), kBlack);
  // Nothing at all for the bar without prices, not even at the plot's top.
  for (int y = 2; y < 200; y += 10) EXPECT_TRUE(IsBackground(X(1), y)) << y;
}

TEST_F(PaneDrawPricesTest, HollowCandlesFollowThePriorClose) {
  struct Case {
    const char* what;
    Bar bar;
    bool hollow;
    wxColour line;
  } cases[] = {
      {"up on the day, below the prior close: hollow, down colour", {30, 50, 25, 40}, true, kDown},
      {"up on the day and on the prior close: hollow, up colour", {45, 70, 40, 60}, true, kUp},
      {"down on the day, above the prior close: solid, up colour", {65, 70, 50, 55}, false, kUp},
      {"down on the day and on the prior close: solid, down colour",
       {45, 50, 20, 30},
       false,
       kDown},
  };
  for (const auto& c : cases) {
    const std::vector<Bar> bars = {{40, 55, 40, 50}, c.bar};
    Show({Stock(bars, kStockHollowCandle)}, 2);
    Draw("pane_hollow_candles");
    const wxColour middle = Body(1, c.bar);
    if (c.hollow) {
      EXPECT_EQ(middle, kProbeWhite) << c.what;
    } else {
      EXPECT_EQ(middle, c.line) << c.what;
    }
    EXPECT_EQ(Wick(1, c.bar), c.line) << c.what;
    EXPECT_EQ(AtBar(1, std::max(c.bar.open, c.bar.close)), c.line) << c.what;  // the outline
  }
}

TEST_F(PaneDrawPricesTest, OhlcBarsTickOpenLeftAndCloseRight) {
  const std::vector<Bar> bars = {{20, 60, 10, 50}, {50, 70, 20, 30}, {40, 40, 40, 40}};
  auto output = Stock(bars, kStockOhlcBars);
  Show({output}, 3);
  Draw("pane_ohlc_bars");
  EXPECT_EQ(At(X(0) - 5, Y(20)), kUp);  // open to the left
  EXPECT_EQ(At(X(0) + 5, Y(50)), kUp);  // close to the right
  EXPECT_TRUE(IsBackground(X(0) + 5, Y(20)));
  EXPECT_EQ(AtBar(0, 35), kUp);
  EXPECT_EQ(At(X(1) - 5, Y(50)), kDown);
  EXPECT_EQ(At(X(2) + 5, Y(40)), kBlack);  // unchanged: contrast colour

  // Per-bar border colours win; the no-colour entry takes the output's, and
  // a list shorter than the bars stops at its end.
  output->attributeObjects[attribute_object::kBorderColors] =
      std::vector<double>{static_cast<double>(0xFFFF00FFu), static_cast<double>(kNoArgbColor)};
  Draw("pane_ohlc_bar_colours");
  EXPECT_EQ(AtBar(0, 35), wxColour(255, 0, 255));
  EXPECT_EQ(AtBar(1, 45), qv::testing::kProbeBlue);
  EXPECT_EQ(At(X(2) + 5, Y(40)), qv::testing::kProbeBlue);

  // Series of different lengths draw nothing.
  output->attributeSeries[FormulaData::kOpenSeries].pop_back();
  Draw("pane_ohlc_mismatch");
  EXPECT_TRUE(IsBackground(X(0), Y(35)));
}

TEST_F(PaneDrawPricesTest, CandlesColouredPerBarByAnIndicator) {
  const std::vector<Bar> bars = {{20, 60, 10, 50}, {50, 70, 20, 30}, {20, 60, 10, 50}};
  auto output = Stock(bars, kStockCandle);
  output->attributeObjects[attribute_object::kFillColors] =
      std::vector<double>{static_cast<double>(0xFFFF00FFu), static_cast<double>(kNoArgbColor)};
  Show({output}, 3);
  Draw("pane_candles_per_bar");
  EXPECT_EQ(Body(0, bars[0]), wxColour(255, 0, 255));
  EXPECT_EQ(Wick(0, bars[0]), wxColour(255, 0, 255));
  // No entry: the theme's background inside, the theme's up colour for the
  // wick, whatever the direction.
  EXPECT_EQ(Body(1, bars[1]), kProbeWhite);
  EXPECT_EQ(Wick(1, bars[1]), kUp);
  EXPECT_EQ(Body(2, bars[2]), kProbeWhite);

  output->attributeObjects[attribute_object::kBorderColors] =
      std::vector<double>{static_cast<double>(0xFF0000FFu)};
  Draw("pane_candles_per_bar_borders");
  EXPECT_EQ(Wick(0, bars[0]), qv::testing::kProbeBlue);
  EXPECT_EQ(Body(0, bars[0]), wxColour(255, 0, 255));
  EXPECT_EQ(Wick(1, bars[1]), kUp);  // past the border list
}

TEST_F(PaneDrawPricesTest, HeikinAshiBarsByTheStandardFormulas) {
  const std::vector<Bar> bars = {{10, 14, 9, 12},  {12, 13, 8, 9},   {9, 15, 9, 14},
                                 {14, 16, 12, 15}, {15, 15, 10, 11}, {11, 12, 10, 11.5}};
  PriceBars input;
  for (const Bar& b : bars) {
    input.open.push_back(b.open);
    input.high.push_back(b.high);
    input.low.push_back(b.low);
    input.close.push_back(b.close);
  }
  const PriceBars ha = heikin_ashi_bars(input);
  double open = bars[0].open, close = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    if (i > 0) open = (open + close) / 2;
    close = (b.open + b.high + b.low + b.close) / 4;
    EXPECT_DOUBLE_EQ(ha.open[i], open) << i;
    EXPECT_DOUBLE_EQ(ha.close[i], close) << i;
    EXPECT_DOUBLE_EQ(ha.high[i], std::max({b.high, open, close})) << i;
    EXPECT_DOUBLE_EQ(ha.low[i], std::min({b.low, open, close})) << i;
  }
  // A bar without prices is skipped; the next starts again from its open.
  PriceBars gap = input;
  gap.close[2] = kNaN;
  const PriceBars after = heikin_ashi_bars(gap);
  EXPECT_TRUE(std::isnan(after.open[2]));
  EXPECT_DOUBLE_EQ(after.open[3], bars[3].open);

  Show({Stock(bars, kStockHeikinAshi)}, 6, 5, 20);
  Draw("pane_heikin_ashi");
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const int bar = static_cast<int>(i);
    const double middle = (ha.open[i] + ha.close[i]) / 2;
    const wxColour expected = ha.close[i] > ha.open[i] ? kUp : kDown;
    EXPECT_EQ(AtBar(bar, middle), expected) << i;
    EXPECT_EQ(At(X(bar), Y(ha.high[i]) + 1), expected) << i;
  }
}

TEST_F(PaneDrawPricesTest, VolumeProfileFillsFortyPercentAtItsPeak) {
  // Closes 10 .. 19 with the volume piled at 18 and 19.
  std::vector<double> closes, volumes;
  for (int i = 0; i < 10; ++i) {
    closes.push_back(10 + i);
    volumes.push_back(i >= 8 ? 500 : 100);
  }
  auto profile = qv::testing::DrawnOutput(closes, kDrawVolumeOverPrice, 0xFF0000FF);
  profile->attributeSeries[FormulaData::kVolumeSeries] = volumes;
  profile->attributeObjects[attribute_object::kCount] = 3;
  Show({profile}, 10, 10, 19);
  Draw("pane_volume_profile");
  const RectF& plot = pane.GetPlotRect();
  // Three bins of 3: 10..13 (300), 13..16 (300), 16..19 (100 + 100 + 500 + 500).
  const wxColour fill = At(to_pixel(plot.X) + 3, Y(18));
  EXPECT_EQ(fill.Blue(), 255);
  EXPECT_NEAR(fill.Red(), 127, 2);  // alpha capped at 128
  const int peak = RowRun(to_pixel(plot.X) + 3, Y(18), fill);
  EXPECT_NEAR(peak, plot.Width * 0.4, 2);
  EXPECT_NEAR(RowRun(to_pixel(plot.X) + 3, Y(11), fill), plot.Width * 0.4 * 300 / 1200, 2);
  // Gaps between the bins.
  EXPECT_TRUE(IsBackground(to_pixel(plot.X) + 3, Y(13)));

  struct Case {
    const char* what;
    std::vector<double> closes;
    std::any bins;
  } nothing[] = {
      {"only NaN values", std::vector<double>(10, kNaN), 3},
      {"no bins", closes, 0},
      {"bins of the wrong type", closes, 3.0},
  };
  for (const auto& c : nothing) {
    auto empty = qv::testing::DrawnOutput(c.closes, kDrawVolumeOverPrice, 0xFF0000FF);
    empty->attributeSeries[FormulaData::kVolumeSeries] = volumes;
    empty->attributeObjects[attribute_object::kCount] = c.bins;
    Show({empty}, 10, 10, 19);
    Draw("pane_volume_profile_nothing");
    EXPECT_TRUE(IsBackground(to_pixel(plot.X) + 3, Y(18))) << c.what;
  }

  // Equal values fill one bin; a short volume series counts what it holds.
  auto flat =
      qv::testing::DrawnOutput(std::vector<double>(10, 15), kDrawVolumeOverPrice, 0xFF0000FF);
  flat->attributeSeries[FormulaData::kVolumeSeries] = {100, 100};
  flat->attributeObjects[attribute_object::kCount] = 4;
  Show({flat}, 10, 10, 19);
  EXPECT_NO_THROW(Draw("pane_volume_profile_flat"));
}

// Bars of a swinging price, each opening at the close before.
std::vector<Bar> SwingingBars(int n) {
  const std::vector<double> closes = qv::testing::SwingingValues(n);
  std::vector<Bar> bars;
  double open = closes.front();
  for (const double close : closes) {
    bars.push_back({open, std::max(open, close) + 0.8, std::min(open, close) - 0.8, close});
    open = close;
  }
  return bars;
}

TEST_F(PaneDrawPricesTest, BarsSharingAPixelColumnAreDrawnAsOne) {
  struct Case {
    const char* name;
    int style;
  };
  const Case cases[] = {
      {"ohlc", kStockOhlcBars},          {"candles", kStockCandle},
      {"heikin_ashi", kStockHeikinAshi}, {"hollow", kStockHollowCandle},
      {"close_line", kStockCloseLine},   {"mountain", kStockMountain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("pane_columns_") + c.name;
    // Fewer bars than pixel columns: no column holds two bars, so the
    // picture is the one of every bar drawn, pixel for pixel.
    Show({Stock(SwingingBars(150), c.style)}, 150, 0, 100, 0, -1, 1.5f);
    const qv::testing::PictureDifference sparse = DrawBothWays(name + "_sparse");
    EXPECT_GT(sparse.inked, 1000);
    EXPECT_EQ(sparse.inked_in_one, 0);
    EXPECT_EQ(sparse.other_colour, 0);
    // Ten bars a column: one bar a column covers what the ten cover, but
    // for the bodies of single bars that round into the column beside
    // their wick (a quarter of them at this width) and poke out of that
    // column's range; where a column's bars rise and fall the colour may be
    // the other one.
    Show({Stock(SwingingBars(4000), c.style)}, 4000, 0, 100, 0, -1, 0.1f);
    const qv::testing::PictureDifference dense = DrawBothWays(name + "_dense");
    EXPECT_GT(dense.inked, 1000);
    EXPECT_LE(dense.inked_in_one, dense.inked / 10) << dense.inked_in_one << " of " << dense.inked;
  }
}

}  // namespace
