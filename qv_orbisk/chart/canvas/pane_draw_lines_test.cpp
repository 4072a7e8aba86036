#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/pane_draw_fixture.h"
#include "qv_orbisk/chart/canvas/pane_draw_styles.h"
#include "qv_orbisk/common/data_cycle.h"
#include "qv_orbisk/formula/builtin_attributes.h"

namespace {

using qv::testing::DrawnOutput;
using qv::testing::kProbeBlue;
using qv::testing::kProbeRed;
using qv::testing::kProbeWhite;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class PaneDrawLinesTest : public qv::testing::PaneDrawTest {};

TEST_F(PaneDrawLinesTest, LinesJoinAcrossGapsWhereSticksLeaveThem) {
  const std::vector<double> values = {20, 20, 20, kNaN, kNaN, 80, 80};
  auto line = DrawnOutput(values, kDrawLine);
  auto sticks = DrawnOutput(values, kDrawColorStick, 0xFF0000FF);
  Show({line}, 7);
  Draw("pane_line_across_gaps");
  // Straight from bar 2 (20) to bar 5 (80): halfway it stands at 50.
  const int midX = (X(2) + X(5)) / 2;
  bool inked = false;
  for (int dy = -2; dy <= 2; ++dy) inked |= At(midX, Y(50) + dy) == kProbeRed;
  EXPECT_TRUE(inked);
  EXPECT_EQ(AtBar(1, 20), kProbeRed);

  Show({sticks}, 7);
  Draw("pane_sticks_with_gaps");
  EXPECT_EQ(AtBar(2, 10), kProbeBlue);  // a stick from 0 up to 20
  EXPECT_EQ(AtBar(5, 60), kProbeBlue);
  for (int bar : {3, 4}) {
    for (double v : {1.0, 10.0, 50.0}) EXPECT_TRUE(IsBackground(X(bar), Y(v))) << bar << " " << v;
  }
}

TEST_F(PaneDrawLinesTest, PerBarColoursColourTheSegmentEndingAtTheirBar) {
  auto line = DrawnOutput({20, 40, 60, 80}, kDrawLine);
  line->visualAttribute.barColors1 = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
  Show({line}, 4);
  Draw("pane_line_colour_runs");
  auto colourBetween = [&](int a, int b) {
    const int x = (X(a) + X(b)) / 2;
    for (int dy = -2; dy <= 2; ++dy) {
      const wxColour c = At(x, Y(20.0 * (a + b) / 2 + 20) + dy);
      if (c != kProbeWhite) return c;
    }
    return kProbeWhite;
  };
  EXPECT_EQ(colourBetween(0, 1), kProbeRed);
  EXPECT_EQ(colourBetween(1, 2), kProbeBlue);
  EXPECT_EQ(colourBetween(2, 3), kProbeBlue);

  // Scrolled past the end of a shorter colour list: the output's own colour,
  // for lines and for sticks.
  auto scrolled = DrawnOutput({50, 50, 50, 50, 50, 50}, kDrawLine, 0xFF0000FF);
  scrolled->visualAttribute.barColors1 = {0xFFFF0000, 0xFFFF0000};
  auto sticks = DrawnOutput({20, 20, 20, 20, 20, 20}, kDrawColorStick, 0xFF0000FF);
  sticks->visualAttribute.barColors1 = scrolled->visualAttribute.barColors1;
  Show({scrolled, sticks}, 6, 0, 100, 3, 3);
  Draw("pane_line_colours_scrolled");
  EXPECT_EQ(At((X(3) + X(4)) / 2, Y(50)), kProbeBlue);
  EXPECT_EQ(AtBar(4, 10), kProbeBlue);
}

TEST_F(PaneDrawLinesTest, StickWidthsFollowTheBarWidthWithinTheirClamps) {
  struct Case {
    const char* what;
    float slot;
    int bars;
    int minWidth, maxWidth;
  } cases[] = {
      {"bar width 1.5: a line of one pixel", 1.5f, 200, 1, 1},
      {"bar width 30: half of it", 30, 6, 15, 16},
      {"bar width 300: clamped to 100", 300, 2, 100, 101},
  };
  for (const auto& c : cases) {
    // One stick in the middle, so that no neighbour touches it.
    std::vector<double> values(static_cast<std::size_t>(c.bars), kNaN);
    values[static_cast<std::size_t>(c.bars / 2)] = 50;
    auto sticks = DrawnOutput(values, kDrawVolStick, 0xFF0000FF);
    Show({sticks}, c.bars, 0, 100, 0, -1, c.slot);
    Draw("pane_stick_width");
    int run = 0;
    for (int dx = -1; dx <= 1 && run == 0; ++dx)
      run = RowRun(X(c.bars / 2) + dx, Y(25), kProbeBlue);
    EXPECT_GE(run, c.minWidth) << c.what;
    EXPECT_LE(run, c.maxWidth) << c.what;
  }
}

TEST_F(PaneDrawLinesTest, OnePixelSticksAreCrispWhateverTheSmoothing) {
  // Bar width 1.5: sticks one pixel wide, three side by side in two colours
  // and one alone.
  std::vector<double> values(200, kNaN);
  std::vector<std::uint32_t> colours(200, 0xFFFF0000);
  for (int bar : {50, 51, 52, 100}) values[static_cast<std::size_t>(bar)] = 50;
  colours[52] = colours[100] = 0xFF0000FF;
  std::vector<wxImage> shots;
  for (int smoothing : {0, 1}) {
    auto sticks = DrawnOutput(values, kDrawColorStick);
    sticks->visualAttribute.barColors1 = colours;
    sticks->visualAttribute.smoothOption = smoothing;
    Show({sticks}, 200, 0, 100, 0, -1, 1.5f);
    Draw("pane_thin_sticks");
    shots.push_back(shot);
    const int column = to_pixel(pane.IndexToX(100) - 0.5f);
    EXPECT_EQ(At(column, Y(25)), kProbeBlue) << smoothing;
    EXPECT_TRUE(IsBackground(column - 1, Y(25))) << smoothing;
    EXPECT_TRUE(IsBackground(column + 1, Y(25))) << smoothing;
    EXPECT_EQ(At(to_pixel(pane.IndexToX(50) - 0.5f), Y(25)), kProbeRed) << smoothing;
    EXPECT_EQ(At(to_pixel(pane.IndexToX(52) - 0.5f), Y(25)), kProbeBlue) << smoothing;
  }
  // The smoothed drawing is the same to the pixel.
  EXPECT_TRUE(std::equal(shots[0].GetData(),
                         shots[0].GetData() + 3 * shots[0].GetWidth() * shots[0].GetHeight(),
                         shots[1].GetData()));
}

TEST_F(PaneDrawLinesTest, StickLinesReachThePlotBottomAndCarryTheirLine) {
  auto output = DrawnOutput({30, 60, 40}, kDrawStickLine, 0xFF0000FF);
  Show({output}, 3);
  Draw("pane_stick_line");
  const int bottom = to_pixel(pane.GetPlotRect().GetBottom()) - 3;
  EXPECT_EQ(At(X(1), bottom), kProbeBlue);
  EXPECT_EQ(At(X(1), Y(50)), kProbeBlue);
  EXPECT_EQ(At(X(1), Y(70)), kProbeWhite);  // above the value
}

TEST_F(PaneDrawLinesTest, CrossesAndCirclesInsteadOfALine) {
  struct Case {
    float width;
    RectF box;
    int pen;
  } cases[] = {
      {4, {97.5f, 47.5f, 5, 6}, 3},
      {1, {99, 49, 2, 3}, 1},
      {10, {94.5f, 44.5f, 11, 12}, 3},
  };
  for (const auto& c : cases) {
    const RectF box = point_mark_rect({100, 50}, c.width);
    EXPECT_FLOAT_EQ(box.X, c.box.X) << c.width;
    EXPECT_FLOAT_EQ(box.Y, c.box.Y) << c.width;
    EXPECT_FLOAT_EQ(box.Width, c.box.Width) << c.width;
    EXPECT_FLOAT_EQ(box.Height, c.box.Height) << c.width;
    EXPECT_EQ(point_mark_pen(c.width), c.pen) << c.width;
  }

  auto circles = DrawnOutput({50, 50}, kDrawLine);
  circles->visualAttribute.lineStyle = kLineCircleDot;
  circles->visualAttribute.width = 10;
  circles->visualAttribute.widthIsDefault = false;
  Show({circles}, 2);
  Draw("pane_circle_dots");
  // A ring around each point, hollow inside, and no line between them.
  EXPECT_EQ(At(X(0) - 5, Y(50)), kProbeRed);
  EXPECT_EQ(At(X(0) + 5, Y(50)), kProbeRed);
  EXPECT_TRUE(IsBackground(X(0), Y(50)));
  EXPECT_TRUE(IsBackground(X(0) + 9, Y(50)));
  EXPECT_TRUE(IsBackground((X(0) + X(1)) / 2, Y(50)));

  circles->visualAttribute.lineStyle = kLineCrossDot;
  circles->visualAttribute.width = 4;
  Show({circles}, 2);
  Draw("pane_cross_dots");
  EXPECT_EQ(At(X(0), Y(50) - 2), kProbeRed);
  EXPECT_EQ(At(X(0) + 2, Y(50)), kProbeRed);
  EXPECT_TRUE(IsBackground(X(0) + 3, Y(50) - 3));
  EXPECT_TRUE(IsBackground((X(0) + X(1)) / 2, Y(50)));
}

TEST_F(PaneDrawLinesTest, AreasAndHorizontalLinesAreSeeThroughAndTheOutputKeepsItsValues) {
  auto area = DrawnOutput({50, 50, 50}, kDrawFillArea, 0xFF0000FF);
  Show({area}, 3);
  Draw("pane_fill_area");
  // Alpha 220 of blue over white: 35 of white left in red and green.
  const wxColour inside = AtBar(1, 25);
  EXPECT_NEAR(inside.Red(), 35, 2);
  EXPECT_EQ(inside.Blue(), 255);
  EXPECT_TRUE(IsBackground(X(1), Y(75)));

  // One value spans every shown bar, scrolled or not, at alpha 128 or less.
  auto level = DrawnOutput({60}, kDrawHorzLine, 0xFFFF0000);
  level->isSeries = false;
  Show({level}, 10, 0, 100, 4, 6);
  Draw("pane_horizontal_line");
  for (int bar = 4; bar < 10; ++bar) {
    const wxColour c = At(X(bar) + (bar == 4 ? 2 : 0), Y(60));
    EXPECT_EQ(c.Red(), 255) << bar;
    EXPECT_NEAR(c.Green(), 127, 2) << bar;
  }
  EXPECT_EQ(level->values.size(), 1u);
  EXPECT_EQ(level->visualAttribute.color.argb, 0xFFFF0000u);
}

TEST_F(PaneDrawLinesTest, RegionsFillEachAreaOnceAndLeaveConditionGaps) {
  auto region = DrawnOutput({80, 80, 20, 20, 80, 80}, kDrawFillRgn, 0xFFFF0000);
  region->attributeSeries[FormulaData::kSecondBoundarySeries] = {20, 20, 80, 80, 20, 20};
  region->attributeSeries[FormulaData::kConditionSeries] = {1, 1, 1, 1, 0, 1};
  region->visualAttribute.barColors1 = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
  Show({region}, 6);
  Draw("pane_fill_region");
  // Left of the crossing: red at alpha 64, blended once (191 of white left).
  const wxColour left = At(X(0) + 5, Y(50));
  EXPECT_EQ(left.Red(), 255);
  EXPECT_NEAR(left.Green(), 191, 2);
  // Right of the crossing, in the colour of its own first bar.
  const wxColour right = At(X(2) + 5, Y(50));
  EXPECT_EQ(right.Blue(), 255);
  EXPECT_NEAR(right.Red(), 191, 2);
  // Condition 0 at bar 4: no fill from bar 3 to bar 5.
  EXPECT_TRUE(IsBackground(X(4), Y(50)));
  EXPECT_TRUE(IsBackground(X(5), Y(50)));
}

TEST_F(PaneDrawLinesTest, SegmentLinesAreCarriedIntoTheNextPeriodOnACopy) {
  // Daily bars with a weekly cycle: the count cuts the values at bar 3
  // (Thursday 7 March); the week after starts at Monday 11 March (bar 5).
  auto output = DrawnOutput({10, 10, 30, 30, 99, 99}, kDrawSegmentLine);
  output->attributeSeries[FormulaData::kConditionSeries] = {1, 0, 1, 0, 1, 1};
  output->attributeObjects[14] = 4;
  output->attributeObjects[12] = 70.0;
  output->attributeObjects[10] = DataCycle{WEEK, 1};
  Show({output}, 14);
  const auto projected = project_segment_line(*output, pane, 14);
  const std::vector<double> values = {10, 10, 30, 30, 30, 70, 70, 70, 70};
  const std::vector<double> condition = {1, 0, 1, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(projected.values, values);
  EXPECT_EQ(projected.condition, condition);

  // Without a level the last value is the level; without a count nothing.
  auto plain = DrawnOutput({10, 20}, kDrawSegmentLine);
  plain->attributeObjects[14] = 2;
  Show({plain}, 6);
  EXPECT_EQ(project_segment_line(*plain, pane, 6).values,
            (std::vector<double>{10, 20, 20}));  // daily bars: each bar a new day
  plain->attributeObjects.erase(14);
  EXPECT_TRUE(project_segment_line(*plain, pane, 6).values.empty());

  Show({output}, 14);
  Draw("pane_segment_line");
  EXPECT_EQ(At(X(1), Y(10)), kProbeRed);
  EXPECT_EQ(At(X(3), Y(30)), kProbeRed);
  EXPECT_EQ(At(X(7), Y(70)), kProbeRed);
  EXPECT_TRUE(IsBackground(X(9) + 20, Y(70)));  // past the carried bars

  // A range that starts with a gap still ends its leftmost segment.
  auto gap = DrawnOutput({kNaN, 10, 10, 30, 30}, kDrawSegmentLine);
  gap->attributeSeries[FormulaData::kConditionSeries] = {1, 0, 0, 1, 0};
  gap->attributeObjects[14] = 5;
  Show({gap}, 5);
  Draw("pane_segment_line_gap");
  EXPECT_EQ(At(X(1), Y(10)), kProbeRed);
  EXPECT_TRUE(IsBackground(X(0), Y(10)));

  // The output is as the script left it.
  EXPECT_EQ(output->values.size(), 6u);
  EXPECT_EQ(output->attributeSeries[FormulaData::kConditionSeries].size(), 6u);
  EXPECT_EQ(output->attributeObjects.count(12), 1u);
  EXPECT_EQ(plain->attributeObjects.count(12), 0u);
}

TEST_F(PaneDrawLinesTest, DrawKindsThatDrawALineAndThoseThatDrawNothing) {
  struct Case {
    const char* what;
    int kind;
    bool visible;
    bool drawn;
  } cases[] = {
      {"kind 0 is a line", 0, true, true},
      {"LINE", kDrawLine, true, true},
      {"POLY", kDrawPoly, true, true},
      {"AXISY", kDrawAxisY, true, true},
      {"a colour carrier draws nothing", kDrawColorSeries, true, false},
      {"an unknown kind draws nothing", 99, true, false},
      {"an invisible line draws nothing", kDrawLine, false, false},
  };
  for (const auto& c : cases) {
    auto output = DrawnOutput({50, 50, 50}, c.kind);
    output->visualAttribute.visible = c.visible;
    Show({output}, 3);
    Draw("pane_draw_kind");
    EXPECT_EQ(AtBar(1, 50) == kProbeRed, c.drawn) << c.what;
  }
}

TEST_F(PaneDrawLinesTest, SmoothingPerOutputAndTheBorderAfter) {
  auto smooth = DrawnOutput({10, 90}, kDrawLine);
  smooth->visualAttribute.smoothOption = 1;
  Show({smooth}, 2);
  kit::Canvas::Smoothing after = kit::Canvas::Smoothing::HighSpeed;
  kit::OffscreenImage image({400, 300}, kProbeWhite);
  image.Draw([&](kit::Canvas& canvas) {
    canvas.SetSmoothing(kit::Canvas::Smoothing::AntiAlias);
    PanePainter painter(canvas, theme);
    canvas.SetSmoothing(kit::Canvas::Smoothing::HighSpeed);
    draw_pane_outputs(painter, pane);
    after = canvas.GetSmoothing();
  });
  EXPECT_EQ(after, kit::Canvas::Smoothing::HighSpeed);  // restored
  shot = image.Image();
  qv::testing::gui::SaveImage(shot, "pane_smoothing");
  // Blended edge pixels along the slanted line.
  int blended = 0;
  for (int x = X(0); x < X(1); ++x)
    for (int y = 0; y < 260; ++y) {
      const wxColour c = At(x, y);
      if (c.Red() == 255 && c.Green() > 20 && c.Green() < 235) ++blended;
    }
  EXPECT_GT(blended, 10);

  // The border: a top edge only with TopBorder 1.
  const wxRect plot = to_pixel(pane.GetPlotRect());
  for (int top : {1, 0}) {
    theme->TopBorder = top;
    Draw("pane_border");
    EXPECT_EQ(At(plot.x + plot.width / 2, plot.y) == *wxBLACK, top == 1) << top;
    EXPECT_EQ(At(plot.x, plot.y + plot.height / 2), *wxBLACK) << top;
    EXPECT_EQ(At(plot.x + plot.width - 1, plot.y + plot.height / 2), *wxBLACK) << top;
    EXPECT_EQ(At(plot.x + plot.width / 2, plot.y + plot.height - 1), *wxBLACK) << top;
  }
}

TEST_F(PaneDrawLinesTest, DecimationKeepsTheEndsAndExtremesOfEachPixelColumn) {
  // Points at x 10.0, 10.1, ... : ten to a whole-pixel column.
  auto run = [](std::vector<float> ys, float x0 = 10) {
    std::vector<PointF> points;
    for (std::size_t i = 0; i < ys.size(); ++i) {
      points.push_back({x0 + 0.1f * static_cast<float>(i) - 0.45f, ys[i]});
    }
    return points;
  };
  struct Case {
    const char* what;
    std::vector<float> ys;
    std::vector<float> kept;
  };
  const Case cases[] = {
      {"four points stay", {5, 1, 9, 3}, {5, 1, 9, 3}},
      {"first, highest, lowest, last", {5, 4, 1, 2, 3, 9, 8, 6, 7, 4}, {5, 1, 9, 4}},
      {"lowest before highest", {5, 6, 9, 8, 2, 1, 3, 4, 2, 5}, {5, 9, 1, 5}},
      {"the first is the highest", {0, 4, 5, 9, 6, 3, 7, 8, 2, 5}, {0, 9, 5}},
      {"the last is the lowest", {5, 4, 0, 2, 3, 6, 4, 8, 7, 9}, {5, 0, 9}},
      {"flat", {3, 3, 3, 3, 3, 3}, {3, 3}},
      {"the first of two lowest", {5, 9, 2, 9, 3, 4}, {5, 9, 2, 4}},
      {"the first of two highest", {5, 0, 7, 0, 3, 4}, {5, 0, 7, 4}},
  };
  for (const Case& c : cases) {
    std::vector<PointF> points = run(c.ys);
    decimate_line_columns(points);
    std::vector<float> kept;
    for (const PointF& p : points) kept.push_back(p.Y);
    EXPECT_EQ(kept, c.kept) << c.what;
  }
  // Two columns; colours stay with their points, the last colour standing
  // for the points past the list's end.
  std::vector<PointF> points = run({5, 4, 1, 2, 3, 9, 8, 6, 7, 4});
  for (const PointF& p : run({1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, 11)) points.push_back(p);
  std::vector<ArgbColor> colors = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  decimate_line_columns(points, &colors);
  // The second column's lowest point is its last: three points kept.
  EXPECT_EQ(points.size(), 7u);
  EXPECT_EQ(colors, (std::vector<ArgbColor>{0, 2, 5, 9, 10, 12, 12}));
  std::vector<ArgbColor> single = {7};
  points = run({5, 4, 1, 2, 3, 9, 8, 6, 7, 4});
  decimate_line_columns(points, &single);
  EXPECT_EQ(single, std::vector<ArgbColor>{7});
}

TEST_F(PaneDrawLinesTest, LinesSticksAndAreasOfCrowdedColumnsCoverWhatEveryPointCovers) {
  struct Case {
    const char* name;
    int kind;
    int smoothing;
    double offset;  // sticks from zero: values round zero show both ways
  };
  const Case cases[] = {
      {"line", kDrawLine, 0, 0},
      {"smoothed_line", kDrawLine, 1, 0},
      {"color_sticks", kDrawColorStick, 0, -50},
      {"vol_sticks", kDrawVolStick, 0, -30},
      {"area", kDrawFillArea, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("pane_columns_") + c.name;
    for (const bool dense : {false, true}) {
      const int bars = dense ? 4000 : 150;
      std::vector<double> values = qv::testing::SwingingValues(bars, 50 + c.offset);
      auto output = DrawnOutput(values, c.kind);
      output->visualAttribute.smoothOption = c.smoothing;
      Show({output}, bars, -50, 100, 0, -1, dense ? 0.1f : 1.5f);
      const qv::testing::PictureDifference d = DrawBothWays(name + (dense ? "_dense" : "_sparse"));
      EXPECT_GT(d.inked, 300);
      if (!dense) {
        // No column holds two points: the same picture.
        EXPECT_EQ(d.inked_in_one, 0);
        EXPECT_EQ(d.other_colour, 0);
      } else {
        EXPECT_LE(d.inked_in_one, d.inked / 50) << d.inked_in_one << " of " << d.inked;
      }
    }
  }
}

// Of the sticks from zero that share a pixel column, the one reaching
// highest and the one reaching lowest show, each in its bar's colour, the
// first of sticks that reach as far: found here bar by bar from the pane's
// own mapping, on every kind of value axis, over gaps and ties.
TEST_F(PaneDrawLinesTest, CrowdedStickColumnsShowTheirHighestAndLowestSticksInTheirColours) {
  constexpr int kBars = 400;
  const ArgbColor palette[] = {0xFFFF0000, 0xFF00A000, 0xFF0000FF, 0xFFA0A000};
  std::vector<double> values;
  std::vector<ArgbColor> colours;
  for (int i = 0; i < kBars; ++i) {
    // Whole values, so that many sticks of a column reach as far.
    values.push_back(i % 23 == 4 ? std::nan("") : std::round(30 * std::sin(i * 0.37) + (i % 7)));
    colours.push_back(palette[(i * 5 + i / 3) % 4]);
  }
  for (const int mode :
       {FormulaAxisY::kLinear, FormulaAxisY::kInverted, FormulaAxisY::kLogarithmic}) {
    SCOPED_TRACE(testing::Message() << "axis " << mode);
    auto output = DrawnOutput(values, kDrawColorStick);
    output->visualAttribute.barColors1 = colours;
    // The logarithmic axis folds the values below zero onto those above
    // (ties of y between bars of both signs) and puts zero at 1.
    const bool logarithmic = mode == FormulaAxisY::kLogarithmic;
    Show({output}, kBars, logarithmic ? 0.5 : -40, 45, 0, -1, 0.3f);
    pane.SetScaleMode(mode);
    Draw("pane_stick_columns_" + std::to_string(mode));
    const FormulaAxisY& axis = pane.AxisY();
    const int base = to_pixel(axis.ValueToY(0));
    int checked = 0;
    for (int i = 0; i < kBars;) {
      const auto column = [&](int bar) { return to_pixel(pane.IndexToX(bar) - 0.5f); };
      int next = i;
      int top = -1, bottom = -1;
      float topY = 0, bottomY = 0;
      for (; next < kBars && column(next) == column(i); ++next) {
        if (std::isnan(values[next])) continue;
        const float y = axis.ValueToY(values[next]);
        if (top < 0 || y < topY) top = next, topY = y;
        if (bottom < 0 || y > bottomY) bottom = next, bottomY = y;
      }
      // The end of the stick reaching highest above the base and of the
      // one reaching lowest below it, where no other stick of the column
      // is drawn.
      for (const auto& [bar, y] : {std::pair{top, topY}, {bottom, bottomY}}) {
        const bool above = bar == top;
        if (bar < 0 || (above ? to_pixel(y) > base - 2 : to_pixel(y) < base + 2)) continue;
        const int end = above ? to_pixel(y) + 1 : to_pixel(y);
        const RectF& plot = pane.GetPlotRect();
        if (end <= to_pixel(plot.Y) || end >= to_pixel(plot.GetBottom()) - 1) continue;
        EXPECT_EQ(At(column(i), end).GetRGB(),
                  argb_to_colour(colours[static_cast<std::size_t>(bar)]).GetRGB())
            << "column " << column(i) << ", bar " << bar;
        ++checked;
      }
      i = next;
    }
    EXPECT_GT(checked, 100);
  }
}

}  // namespace
