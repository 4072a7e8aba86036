#include "qv_orbisk/chart/drawing/cycle_object.h"

#include <gtest/gtest.h>

#include "qv_orbisk/chart/drawing/bar_figure_fixture.h"

namespace {

using qv::testing::FlatBars;
using qv::testing::LinearTranslator;
using qv::testing::PlaceFigure;
using qv::testing::RecordingPainter;

constexpr RectF kPane{0, 0, 2000, 400};

// Two pixels a bar, so that 200 bars fit; the bottom edge is at y 400.
std::shared_ptr<const ScreenTranslator> Pane() { return std::make_shared<LinearTranslator>(0, 2); }

std::shared_ptr<CycleBracketObject> Brackets(int first, int second, const DataProviderPtr& bars,
                                             std::shared_ptr<const ScreenTranslator> pane = Pane()) {
  auto cycle = PlaceFigure<CycleBracketObject>("CycleBrackets", {}, bars, pane);
  cycle->MovePoint(0, cycle->BarToScreenX(first), 17, true, bars);
  cycle->MovePoint(1, cycle->BarToScreenX(second), 33, true, bars);
  return cycle;
}

std::vector<int> FeetBars(CycleBracketObject& cycle, const DataProviderPtr& bars) {
  RecordingPainter painter;
  cycle.Draw(painter, kPane, false, bars, 0, 200);
  std::vector<int> feet;
  for (const ValuePoint& foot : cycle.GetBracketPoints()) {
    feet.push_back(cycle.ScreenXToBar(cycle.DataToScreen(foot).X));
  }
  return feet;
}

std::vector<int> Every(int from, int to, int step) {
  std::vector<int> bars;
  for (int b = from; b <= to; b += step) bars.push_back(b);
  return bars;
}

TEST(CycleBracketsTest, FeetRepeatThePeriodBothWays) {
  const auto bars = FlatBars(200);
  const struct {
    const char* name;
    int first, second;
    int right, left;
    std::vector<int> feet;
  } cases[] = {
      {"to the ends of the data", 100, 120, 0, 0, Every(0, 180, 20)},
      {"two right, one left", 100, 120, 2, 1, {80, 100, 120, 140}},
      {"second point before the first", 100, 80, 1, 0, Every(0, 120, 20)},
      {"negative counts set no limit", 100, 120, -1, -3, Every(0, 180, 20)},
      {"one-bar period", 5, 6, 0, 0, Every(0, 199, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cycle = Brackets(c.first, c.second, bars);
    cycle->SetProperty("Right Cycle Count", c.right);
    cycle->SetProperty("Left Cycle Count", c.left);
    EXPECT_EQ(FeetBars(*cycle, bars), c.feet);
    EXPECT_EQ(cycle->GetPeriod(), std::abs(c.second - c.first));
  }
}

TEST(CycleBracketsTest, ArchesStandOnTheBottomEdge) {
  const auto bars = FlatBars(200);
  auto cycle = Brackets(100, 120, bars);
  // Both points lie on bar centres at the bottom edge, whatever the clicks' heights.
  EXPECT_EQ(cycle->DataToScreen(cycle->GetValuePoints()[0]).Y, 400);
  EXPECT_EQ(cycle->DataToScreen(cycle->GetValuePoints()[1]).X, 240);
  FeetBars(*cycle, bars);
  // The arch of the foot at bar 100 (x 200) is 40 px wide: its outline is
  // hit, its inside and the empty lower half's inside are not.
  const struct {
    PointF at;
    bool hit;
  } cases[] = {{{220, 380}, true}, {{220, 381}, true}, {{220, 382}, false},
               {{200.5f, 400}, true}, {{220, 420}, true}, {{250, 300}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(cycle->HitTest(c.at.X, c.at.Y, false), c.hit) << c.at.X << "," << c.at.Y;
  }
  // The handles are the feet, lowest first.
  EXPECT_EQ(cycle->HitTestHandle(0, 400), 0);
  EXPECT_EQ(cycle->HitTestHandle(201, 402), 5);
  EXPECT_EQ(cycle->HitTestHandle(210, 400), -1);
  // Each arch the upper half of its circle, from 3 o'clock anticlockwise.
  RecordingPainter painter;
  cycle->Draw(painter, kPane, false, bars, 0, 200);
  ASSERT_EQ(painter.arcs.size(), 10u);
  const auto& arch = painter.arcs[5];
  EXPECT_EQ(arch.bounds.X, 200);
  EXPECT_EQ(arch.bounds.Y, 380);
  EXPECT_EQ(arch.bounds.Width, 40);
  EXPECT_EQ(arch.bounds.Height, 40);
  EXPECT_EQ(arch.startDegrees, 0);
  EXPECT_EQ(arch.sweepDegrees, -180);
  cycle->DrawHighlight(painter);
  EXPECT_EQ(painter.ellipses.size(), 10u);
}

TEST(CycleBracketsTest, PlacingAndEditing) {
  const auto bars = FlatBars(200);
  // The first click places point 0 only; nothing is drawn until the second.
  auto cycle = PlaceFigure<CycleBracketObject>("CycleBrackets", {{200.8f, 50}}, bars, Pane());
  EXPECT_EQ(cycle->GetValuePoints()[1], kUnsetValuePoint);
  EXPECT_TRUE(FeetBars(*cycle, bars).empty());
  cycle->MovePoint(1, 240.6f, 80, true, bars);
  EXPECT_EQ(FeetBars(*cycle, bars), Every(0, 180, 20));

  // "Period" moves point 1 from point 0.
  cycle->SetProperty("Period", 5);
  EXPECT_EQ(cycle->DataToScreen(cycle->GetValuePoints()[1]).X, 210);
  EXPECT_EQ(FeetBars(*cycle, bars), Every(0, 195, 5));
  // Dragging a foot (a bracket index) moves point 1 there: the new period.
  cycle->MovePoint(3, 150, 0, false, bars);
  EXPECT_EQ(FeetBars(*cycle, bars), Every(0, 175, 25));
  // A foot index out of reach changes nothing.
  cycle->MovePoint(99, 10, 0, false, bars);
  EXPECT_EQ(cycle->GetPeriod(), 25);
  // Moved by whole bars only (2 px a bar).
  cycle->MoveBy(0.8f, 50, bars);
  EXPECT_EQ(FeetBars(*cycle, bars), Every(0, 175, 25));
  cycle->MoveBy(2, 50, bars);
  EXPECT_EQ(FeetBars(*cycle, bars), Every(1, 176, 25));
}

TEST(CycleBracketsTest, BothPointsOnOneBarDrawTheFirstBracketOnly) {
  const auto bars = FlatBars(200);
  // The value axis rescaled between the two clicks: both points on bar 50
  // at different heights, a period of 0 bars.
  auto cycle = Brackets(50, 50, bars);
  auto other = std::make_shared<LinearTranslator>(0, 2, 0, 120);
  cycle->SetScreenTranslator(other);
  cycle->MovePoint(1, 100, 0, true, bars);
  cycle->SetScreenTranslator(Pane());
  EXPECT_EQ(FeetBars(*cycle, bars), (std::vector<int>{50}));
  EXPECT_EQ(cycle->GetPeriod(), 0);
}

TEST(CycleBracketsTest, RebuiltWhenTheValueAxisChanges) {
  const auto bars = FlatBars(200);
  auto cycle = Brackets(100, 120, bars);
  FeetBars(*cycle, bars);
  const double before = cycle->GetBracketPoints()[0].Y;
  // Scaled so that another value lies at the bottom edge: the feet follow.
  cycle->SetScreenTranslator(std::make_shared<LinearTranslator>(0, 2, 0, 100, 20));
  FeetBars(*cycle, bars);
  EXPECT_NE(cycle->GetBracketPoints()[0].Y, before);
  EXPECT_EQ(cycle->DataToScreen(cycle->GetBracketPoints()[0]).Y, 400);
}

}  // namespace
