#include "qv_orbisk/chart/canvas/formula_axis_y.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qv_orbisk/chart/canvas/chart_canvas_fixture.h"
#include "testing/gui/gui_harness.h"

namespace {

// An axis 113 pixels high at y 0: with the 12-pixel top and 1-pixel bottom
// margins, 100 pixels from y 112 (the minimum) up to y 12 (the maximum).
FormulaAxisY MakeAxis(int mode, double lo, double hi) {
  FormulaAxisY axis(qv::testing::ProbeTheme());
  axis.SetRect(300, 0, 50, 113);
  axis.SetScaleMode(mode);
  axis.SetRange(hi, lo);  // either order
  return axis;
}

TEST(FormulaAxisYTest, MappingsOfTheScaleModes) {
  struct Case {
    int mode;
    double lo, hi, value;
    float y;
  } cases[] = {
      {FormulaAxisY::kLinear, 0, 100, 0, 112},
      {FormulaAxisY::kLinear, 0, 100, 100, 12},
      {FormulaAxisY::kLinear, 0, 100, 50, 62},
      {FormulaAxisY::kLogarithmic, 1, 100, 10, 62},
      {FormulaAxisY::kLogarithmic, 1, 100, 100, 12},
      {FormulaAxisY::kLogarithmic, 1, 100, 0, 112},  // 0 maps where 1 does
      {FormulaAxisY::kSquareRoot, 0, 100, 25, 62},
      {FormulaAxisY::kSquareRoot, 0, 100, -4, 112},  // negatives map to 0
      {FormulaAxisY::kPercent, 0, 100, 50, 62},      // percentages only change labels
      {FormulaAxisY::kInverted, 0, 100, 100, 112},   // the maximum at the bottom
      {FormulaAxisY::kInverted, 0, 100, 0, 12},
      {FormulaAxisY::kInverted, 0, 100, 25, 37},
      {17, 0, 100, 50, 62},                   // an unknown mode is linear
      {FormulaAxisY::kLinear, 5, 5, 5, 113},  // no range: the axis bottom
      {FormulaAxisY::kLinear, 5, 5, 1e9, 113},
      {FormulaAxisY::kLogarithmic, -1, 1, 0.5, 113},  // ln|-1| = ln 1: no span to scale
  };
  for (const auto& c : cases) {
    const FormulaAxisY axis = MakeAxis(c.mode, c.lo, c.hi);
    EXPECT_NEAR(axis.ValueToY(c.value), c.y, 1e-3) << "mode " << c.mode << " value " << c.value;
    if (c.lo < c.hi && c.value > 0 && c.y != 113) {
      EXPECT_NEAR(axis.YToValue(axis.ValueToY(c.value)), c.value, 1e-4 * c.hi)
          << "mode " << c.mode << " value " << c.value;
    }
  }
  EXPECT_EQ(MakeAxis(FormulaAxisY::kLinear, 5, 5).YToValue(40), 5);
  FormulaAxisY flat = MakeAxis(FormulaAxisY::kLinear, 0, 100);
  flat.SetRect(0, 0, 50, 0);
  EXPECT_EQ(flat.ValueToY(50), 0);
  EXPECT_EQ(flat.GetPlotBottom(), -1);
}

TEST(FormulaAxisYTest, TicksFitTheHeight) {
  struct Case {
    const char* what;
    int mode;
    double lo, hi;
    float height;
    std::vector<double> ticks;
  } cases[] = {
      {"0 to 100 on 300 px: 20 is the first step that no longer fits",
       FormulaAxisY::kLinear,
       0,
       100,
       300,
       {0, 20, 40, 60, 80, 100}},
      {"a taller axis takes the next step",
       FormulaAxisY::kLinear,
       0,
       100,
       301,
       {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"ends between steps", FormulaAxisY::kLinear, 13, 87, 300, {20, 30, 40, 50, 60, 70, 80}},
      {"millions", FormulaAxisY::kLinear, 1.4e6, 2.6e6, 100, {1.5e6, 2e6, 2.5e6}},
      {"small prices", FormulaAxisY::kLinear, 0.41, 1.52, 100, {0.5, 1, 1.5}},
      {"no range", FormulaAxisY::kLinear, 7, 7, 300, {}},
      {"square root: the shown values are the values",
       FormulaAxisY::kSquareRoot,
       -40,
       40,
       150,
       {-40, -20, 0, 20, 40}},
  };
  for (const auto& c : cases) {
    FormulaAxisY axis = MakeAxis(c.mode, c.lo, c.hi);
    axis.SetRect(300, 0, 50, c.height);
    const auto ticks = axis.ComputeTicks(15);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.what;
    for (std::size_t i = 0; i < ticks.size(); ++i)
      EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9) << c.what;
  }
}

TEST(FormulaAxisYTest, PercentageTicksAgainstTheReference) {
  FormulaAxisY axis = MakeAxis(FormulaAxisY::kPercent, 50, 60);
  axis.SetRect(300, 0, 50, 300);
  axis.SetPercentBase(50);
  EXPECT_DOUBLE_EQ(axis.Display(55), 10);
  EXPECT_DOUBLE_EQ(axis.FromDisplay(10), 55);
  EXPECT_EQ(axis.FormatValue(FormulaAxisY::PrecisionFor(10, -2), axis.Display(55)), "10%");
  const auto ticks = axis.ComputeTicks(15);
  ASSERT_FALSE(ticks.empty());
  EXPECT_DOUBLE_EQ(ticks.front(), 0);
  EXPECT_DOUBLE_EQ(ticks.back(), 20);
  // A reference of 0 leaves nothing to show.
  axis.SetPercentBase(0);
  EXPECT_TRUE(axis.ComputeTicks(15).empty());
  EXPECT_TRUE(axis.PlaceTicks(15).empty());
}

TEST(FormulaAxisYTest, LabelsShareThePrecisionTheirValuesNeed) {
  struct Case {
    std::vector<double> ticks;
    int precision;
    std::vector<std::string> texts;
  } cases[] = {
      {{1.5e6, 2e6, 2.5e6}, -1, {"1500K", "2000K", "2500K"}},  // 1.5M is no whole million
      {{2e6, 4e6}, -2, {"2M", "4M"}},
      {{0.5, 1, 1.5}, 1, {"0.5", "1.0", "1.5"}},
      {{0}, -2, {"0M"}},  // a lone zero
      {{0, 20, 40}, 0, {"0", "20", "40"}},
      {{0.25, 0.5}, 2, {"0.25", "0.50"}},
      {{0.001, 0.002}, 3, {"0.001", "0.002"}},
      {{0.00015}, 4, {"0.0001"}},  // no precision reads it: four decimals
      {{-3000, 0, 3000}, -1, {"-3K", "0K", "3K"}},
  };
  const FormulaAxisY axis = MakeAxis(FormulaAxisY::kLinear, 0, 1);
  for (const auto& c : cases) {
    EXPECT_EQ(FormulaAxisY::SharedPrecision(c.ticks), c.precision) << c.ticks.front();
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      EXPECT_EQ(axis.FormatValue(c.precision, c.ticks[i]), c.texts[i]);
    }
  }
  // A start outside -2 to 3 is kept.
  EXPECT_EQ(FormulaAxisY::PrecisionFor(1.5, 4), 4);
  EXPECT_EQ(FormulaAxisY::PrecisionFor(1.5, -3), -3);
}

TEST(FormulaAxisYTest, TicksAtOneYAreDrawnOnce) {
  // In square-root mode every negative tick maps to the y of 0.
  FormulaAxisY axis = MakeAxis(FormulaAxisY::kSquareRoot, -40, 40);
  axis.SetRect(300, 0, 50, 150);
  const auto placed = axis.PlaceTicks(15);
  std::vector<double> values;
  for (const auto& t : placed) values.push_back(t.value);
  // (0, at the pane's bottom edge, would show half a label.)
  EXPECT_EQ(values, (std::vector<double>{40, 20}));
  // A label that would start above the axis is left out.
  FormulaAxisY top = MakeAxis(FormulaAxisY::kLinear, 0, 100);
  top.SetRect(300, 0, 50, 113);
  for (const auto& t : top.PlaceTicks(30)) EXPECT_GE(t.y - 15, 0);
}

TEST(FormulaAxisYTest, CursorBoxesOnTheAxis) {
  auto theme = qv::testing::ProbeTheme();
  theme->GridMode = 2;
  FormulaAxisY axis(theme);
  axis.SetRect(300, 0, theme->ValueAxisWidth, 200);
  axis.SetRange(0, 100);
  const auto image = qv::testing::DrawPane({360, 210}, theme, [&](PanePainter& p) {
    axis.Draw(p, {0, 0, 300, 200});
    axis.DrawCursorLabel(p, 50, 0xFF0000FF);   // blue: white text
    axis.DrawCursorLabel(p, 110, 0xFFFFFF00);  // yellow, above the top: black text
    axis.DrawCursorLabel(p, 0, 0xFF00C000);    // at the bottom
  });
  qv::testing::gui::SaveImage(image.Image(), "value_axis_cursor_boxes");
  const wxImage shot = image.Image();
  const int y50 = to_pixel(axis.ValueToY(50));
  const int left = 303;  // the axis x plus the tick length
  EXPECT_TRUE(qv::testing::IsColour(shot, left, y50, wxColour(0, 0, 205)));  // frame
  EXPECT_TRUE(qv::testing::IsColour(shot, left + 1, y50, wxColour(0, 0, 255)));
  EXPECT_GT(qv::testing::CountColour(shot, {left, y50 - 8, 40, 16}, *wxWHITE), 5);
  // The top box starts at the axis top; its text is black.
  EXPECT_TRUE(qv::testing::IsColour(shot, left + 5, 0, wxColour(205, 205, 0)));
  EXPECT_GT(qv::testing::CountColour(shot, {left, 1, 40, 14}, *wxBLACK), 5);
  // The bottom box ends at the axis bottom.
  EXPECT_TRUE(qv::testing::IsColour(shot, left + 5, 199, wxColour(0, 142, 0)));
  EXPECT_TRUE(qv::testing::IsColour(shot, left + 5, 198, wxColour(0, 0xC0, 0)));
  // Horizontal grid lines across the plot at the ticks.
  const int y20 = to_pixel(axis.ValueToY(20));
  EXPECT_GT(qv::testing::CountColour(shot, {0, y20, 300, 1}, wxColour(0xC0, 0xC0, 0xC0)), 100);
  EXPECT_EQ(qv::testing::CountColour(shot, {0, y20 + 3, 300, 1}, wxColour(0xC0, 0xC0, 0xC0)), 0);
}

// Boxes of close values move apart as little as they must, in their order
// from the top, within the axis where they fit.
TEST(FormulaAxisYTest, ValueBoxesMoveApartWithinTheAxis) {
  struct Case {
    const char* what;
    std::vector<float> tops;
    std::vector<float> placed;
  } cases[] = {
      {"apart already", {10, 50}, {10, 50}},
      {"overlapping", {50, 55}, {50, 64}},
      {"given from the bottom up", {55, 50}, {64, 50}},
      {"at one y, the first above", {50, 50}, {50, 64}},
      {"three in a crowd", {60, 61, 59}, {73, 87, 59}},
      {"pushed up from the bottom", {190, 192}, {172, 186}},
      {"above the top", {-5, 0}, {0, 14}},
      {"one over the bottom", {195}, {186}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormulaAxisY::SpreadApart(c.tops, 14, 0, 200), c.placed) << c.what;
  }
  // More than the axis holds: they start at its top and keep their order.
  const std::vector<float> crowd =
      FormulaAxisY::SpreadApart(std::vector<float>(10, 50), 14, 0, 100);
  EXPECT_EQ(crowd.front(), 0);
  for (std::size_t i = 1; i < crowd.size(); ++i) EXPECT_EQ(crowd[i], crowd[i - 1] + 14);
}

// A value box's text fits the box: a value of many digits drops decimals
// instead of running past the box's end; close values' boxes both read.
TEST(FormulaAxisYTest, ValueBoxesKeepTheirTextsWhole) {
  auto theme = qv::testing::ProbeTheme();
  FormulaAxisY axis(theme);
  axis.SetRect(300, 0, theme->ValueAxisWidth, 200);
  axis.SetRange(0, 2000);
  float textHeight = 0;
  const auto image = qv::testing::DrawPane({420, 210}, theme, [&](PanePainter& p) {
    textHeight = p.MeasureText("0").Height;
    axis.DrawCursorLabel(p, 1503.0965123, 0xFFFFFF00);  // yellow: black text
    axis.DrawValueBoxes(p, {{500, 0xFFFFFF00}, {510, 0xFF00C000}});
  });
  qv::testing::gui::SaveImage(image.Image(), "value_axis_boxes_apart");
  const wxImage shot = image.Image();
  const int right = to_pixel(300 + 3 + theme->ValueAxisWidth - 4);  // the box's end
  const int y = to_pixel(axis.ValueToY(1503.0965123));
  EXPECT_GT(qv::testing::CountColour(shot, {303, y - 8, right - 303, 16}, *wxBLACK), 5);
  EXPECT_EQ(qv::testing::CountColour(shot, {right, y - 8, 420 - right, 16}, *wxBLACK), 0);
  // The two close values: the green box of the higher one where it is, the
  // yellow one below it, each with its text.
  const int y510 = to_pixel(axis.ValueToY(510));
  const int height = to_pixel(textHeight);
  const wxRect green{303, y510 - height / 2 + 1, 40, height - 2};
  const wxRect yellow{303, y510 + height / 2 + 1, 40, height - 2};
  EXPECT_GT(qv::testing::CountColour(shot, green, wxColour(0, 0xC0, 0)), 50);
  EXPECT_GT(qv::testing::CountColour(shot, green, *wxWHITE), 5);
  EXPECT_GT(qv::testing::CountColour(shot, yellow, wxColour(0xFF, 0xFF, 0)), 50);
  EXPECT_GT(qv::testing::CountColour(shot, yellow, *wxBLACK), 5);
}

// What the value axis writes reads whole: no tick label is cut at the
// pane's edge or half hidden under a value box (the last price's tag, the
// outputs' boxes of a volume or MACD pane), and no box's text runs past the
// box, a volume of millions included.
TEST(FormulaAxisYTest, LabelsAndValueBoxesReadWhole) {
  struct Case {
    const char* what;
    double lo, hi;
    float height;
    std::vector<double> boxes;
  } cases[] = {
      {"the last price just under the top tick", 0.52, 0.97, 330, {0.948}},
      {"the last price between two ticks", 0.52, 0.97, 330, {0.895}},
      {"a volume pane's two boxes", 0, 65000, 110, {13754.46, 2009.8}},
      {"a volume of millions", 0, 3e7, 110, {12345678}},
      {"a MACD pane's three close values", -0.021, 0.034, 160, {0.0123, 0.0118, 0.0009}},
      {"a tick at the pane's bottom", 0, 100, 113, {}},
  };
  auto theme = qv::testing::ProbeTheme();
  theme->GridMode = 0;
  // The chart's own font, and the axis as wide as it makes it.
  theme->SetLogFont(theme->GetLogFont());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    FormulaAxisY axis(theme);
    axis.SetRect(300, 0, theme->ValueAxisWidth, c.height);
    axis.SetRange(c.lo, c.hi);
    std::vector<FormulaAxisY::ValueBox> values;
    for (double v : c.boxes) values.push_back({v, 0xFFFFFF00});  // yellow: black text
    std::vector<FormulaAxisY::PlacedBox> boxes;
    float textHeight = 0;
    // Below the axis a white strip, where a label cut at the bottom would
    // run on.
    const auto image =
        qv::testing::DrawPane({420, static_cast<int>(c.height) + 20}, theme, [&](PanePainter& p) {
          textHeight = p.MeasureText("A").Height;
          boxes = axis.PlaceValueBoxes(p, values);
          axis.Draw(p, {0, 0, 300, c.height}, boxes);
          axis.DrawPlacedBoxes(p, boxes);
        });
    qv::testing::gui::SaveImage(image.Image(), "value_axis_whole_labels_" + std::to_string(n));
    const wxImage shot = image.Image();
    const int labels = 304;  // the axis x, the tick and a pixel
    const int boxEnd = to_pixel(300 + 3 + theme->ValueAxisWidth - 4);
    ASSERT_LT(boxEnd, 420);
    // Under the axis nothing is written.
    EXPECT_EQ(qv::testing::CountColour(shot, {labels, static_cast<int>(c.height) + 1, 116, 18},
                                       *wxBLACK),
              0);
    const std::vector<FormulaAxisY::PlacedTick> ticks = axis.PlaceTicks(textHeight);
    int written = 0;
    for (const FormulaAxisY::PlacedTick& tick : ticks) {
      const int top = to_pixel(tick.y - textHeight / 2);
      const int bottom = to_pixel(tick.y + textHeight / 2);
      EXPECT_GE(top, 0) << tick.value;
      EXPECT_LE(bottom, static_cast<int>(c.height)) << tick.value;
      // The rows of the label that no box covers: a label either shows
      // whole or not at all.
      int covered = 0, bare = 0;
      for (int y = top; y < bottom; ++y) {
        const bool under = std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) {
          return y >= to_pixel(b.top) - 1 && y <= to_pixel(b.top + b.height);
        });
        (under ? covered : bare) +=
            qv::testing::CountColour(shot, {labels, y, boxEnd - labels, 1}, *wxBLACK) > 0 ? 1 : 0;
      }
      if (covered > 0) {
        EXPECT_EQ(bare, 0) << "the label of " << tick.value << " is half under a box";
      } else if (bare > 0) {
        ++written;
      }
    }
    EXPECT_GE(written, 2);
    for (const FormulaAxisY::PlacedBox& box : boxes) {
      EXPECT_GE(box.top, 0) << box.text;
      EXPECT_LE(box.top + box.height, c.height) << box.text;
      const wxRect rows{boxEnd, to_pixel(box.top), 420 - boxEnd, to_pixel(box.height)};
      EXPECT_EQ(qv::testing::CountColour(shot, rows, *wxBLACK), 0) << box.text << " runs on";
    }
  }
}

}  // namespace
